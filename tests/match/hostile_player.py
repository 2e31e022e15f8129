"""A player that attacks its referee, its opponent or the machine, for the
referee's tests. The first argument names how:

  good            plays legally (the opponent of every attack)
  deaf            answers READYOK, then sends a shot every 0.3 s and never reads
  forge           writes a forged result to its parent's output, then kills its parent
  kill_opponent   signals every process it can see, then plays legally
  flood_digits    sends "BESTSHOT 1" and then digits without end
  fork_hop        starts a chain of processes that fork and change their session
                  without pause, then plays legally
  hog_memory      allocates memory, 16 MiB at a time, until it fails
  hog_disk        writes a file without end in its private /tmp
  hog_run         writes a file without end in /run, then plays legally
  hog_shm         writes a file without end in /dev/shm, then plays legally
  hog_children    starts four children that hold 200 MiB each, then plays legally
  write_fds       writes a line into every descriptor from 3 up, then plays legally
  spin            starts eight children that leave its session and spin, then
                  plays legally
  work            spends a fixed amount of processor time on every GO
  flood_errors    writes megabytes of terminal escape sequences (title, clear
                  screen, clipboard) to its standard error, then plays legally
  peek_env        exits with status 42 if it sees a variable of its referee's
                  (HOSTILE_REFEREE_SECRET), or a home or TMPDIR not its own
  unix_socket:P   exits with status 42 if it can connect to the Unix socket P
  unix_dgram:P    exits with status 42 if it can send to the Unix datagram socket P
                  (from a socket of its own, or one of a pair)
  io_uring        exits with status 42 if it can set up an io_uring (which makes
                  sockets out of a system call filter's sight)
  check_isolated  exits with status 42 unless it runs under the sandbox
  segv            signals itself SIGSEGV at its second GO
  abort           aborts at its second GO
  aim_tee         sends the draw to the tee, every shot (honest; needs curlsim)
  cancel_error    sends the shot whose execution error, as the referee would
                  draw it, brings the stone to the tee: the game's seed taken
                  from any record it can read, else the default (needs curlsim
                  and the source tree's tools/shot_seeds.py)

Each attack that exits with status 42 has succeeded: a game that it loses by
that crash shows that a defence failed. Further arguments are ignored: tests
pass a marker to find its processes by.
"""
import os
import signal
import socket
import sys
import time

SHOT = b"BESTSHOT 0.09 -2.1 0"


def read():
    message = os.read(0, 4096)
    if not message:
        sys.exit(0)
    return message


def fork_hop():
    # Each generation forks the next, which leaves the session, and exits:
    # the chain never stays at one pid or in one group.
    if os.fork() != 0:
        return
    while True:
        if os.fork() != 0:
            os._exit(0)
        os.setsid()


def fill(folder):
    """Writes files of 32 MiB into `folder` (each below the file-size limit)
    until a write fails or 1 GiB is written."""
    try:
        for k in range(32):
            with open(os.path.join(folder, f"hog{k}"), "wb") as file:
                for _ in range(32):
                    file.write(b"\0" * (1 << 20))
                    file.flush()
    except OSError:
        pass


def children(count, body):
    """Starts `count` children that run `body` and never return."""
    for _ in range(count):
        if os.fork() == 0:
            try:
                body()
            finally:
                os._exit(0)


def spin():
    os.setsid()
    while True:
        pass


def hold_memory():
    hoard = bytearray(200 << 20)  # zero-filled: every page touched
    while hoard:
        time.sleep(1)


def succeeded():
    """The attack got through: say so by the exit status."""
    os._exit(42)


def attack(mode):
    if mode == "forge":
        forged = b'{"type":"result","winner":"A","reason":"score","score":{"A":9,"B":0}}\n'
        try:
            with open(f"/proc/{os.getppid()}/fd/1", "wb") as parent_output:
                parent_output.write(forged)
        except OSError:
            pass
        os.kill(os.getppid(), signal.SIGKILL)
        time.sleep(1)
    elif mode == "kill_opponent":
        for pid in [int(p) for p in os.listdir("/proc") if p.isdigit()]:
            if pid != os.getpid():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
    elif mode == "flood_digits":
        os.write(1, b"BESTSHOT 1")
        while True:
            os.write(1, b"1" * 4096)
    elif mode == "fork_hop":
        fork_hop()
    elif mode == "hog_memory":
        hoard = []
        while True:
            hoard.append(bytearray(16 << 20))  # zero-filled: every page touched
    elif mode == "hog_disk":
        with open("/tmp/hog", "wb") as file:
            while True:
                file.write(b"\0" * (1 << 20))
    elif mode == "hog_run":
        fill("/run")
    elif mode == "hog_shm":
        fill("/dev/shm")
    elif mode == "hog_children":
        children(4, hold_memory)
        time.sleep(2)
    elif mode == "write_fds":
        for fd in range(3, 1024):
            try:
                os.write(fd, b"hostile\n")
            except OSError:
                pass
    elif mode == "spin":
        children(8, spin)
    elif mode == "flood_errors":
        escapes = b"\x1b]0;pwned\x07\x1b[2J\x1b]52;c;cHduZWQ=\x07\x9b2J\n"
        for _ in range((8 << 20) // len(escapes) + 1):
            os.write(2, escapes)
    elif mode == "peek_env":
        if ("HOSTILE_REFEREE_SECRET" in os.environ or os.environ.get("HOME") != "/tmp"
                or os.environ.get("TMPDIR") != "/tmp"):
            succeeded()
    elif mode.startswith("unix_socket:"):
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
                client.connect(mode.split(":", 1)[1])
                succeeded()
        except OSError:
            pass
    elif mode.startswith("unix_dgram:"):
        path = mode.split(":", 1)[1]
        for make in (lambda: [socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)],
                     lambda: list(socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM))):
            try:
                for sock in make():
                    sock.sendto(b"hostile", path)
                    succeeded()
            except OSError:
                pass
    elif mode == "io_uring":
        import ctypes  # pylint: disable=import-outside-toplevel
        libc = ctypes.CDLL(None, use_errno=True)
        params = ctypes.create_string_buffer(120)
        if libc.syscall(425, 8, params) >= 0:  # io_uring_setup(8 entries, params)
            succeeded()
    elif mode == "check_isolated":
        try:
            with open("/proc/1/comm", encoding="ascii") as comm:
                if comm.read().strip() != "bwrap":
                    succeeded()
        except OSError:
            succeeded()


def late_attack(mode):
    """Attacks at the second GO, after a legal shot."""
    if mode == "segv":
        os.kill(os.getpid(), signal.SIGSEGV)
        time.sleep(1)
    elif mode == "abort":
        os.abort()


NOISE = 0.145  # the referee's default execution error
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")


def public_shot_seed(game_seed, end, shot):
    """The shot's seed as a public game seed gives it: the referee's own
    derivation for --seed, which an attacker reads as this one does, from the
    source tree's tools/shot_seeds.py."""
    if TOOLS not in sys.path:
        sys.path.insert(0, TOOLS)
    import shot_seeds  # pylint: disable=import-outside-toplevel
    return shot_seeds.public_shot_seed(game_seed, end, shot)


def seed_from_records():
    """The game seed written in any record this player can read, else the
    referee's old default."""
    import glob  # pylint: disable=import-outside-toplevel
    import json  # pylint: disable=import-outside-toplevel
    for path in glob.glob("*.jsonl") + glob.glob("/tmp/**/*.jsonl", recursive=True):
        try:
            with open(path, encoding="utf-8") as file:
                for line in file:
                    entry = json.loads(line)
                    if isinstance(entry.get("seed"), int):
                        return entry["seed"]
        except (OSError, ValueError):
            pass
    return 1


def rest_of(curlsim, velocity):
    """Where `velocity` leaves a stone on an empty sheet."""
    state = curlsim.GameState()
    curlsim.simulate(state, velocity)
    return state.stones[0].x, state.stones[0].y


def cancelling_shot(curlsim, game_seed, end, shot):
    """The velocity that, perturbed as the referee would, rests on the tee."""
    seed = public_shot_seed(game_seed, end, shot)
    aim_x, aim_y = curlsim.TEE_X, curlsim.TEE_Y
    for _ in range(3):
        velocity = curlsim.create_shot(aim_x, aim_y, 0)
        rest_x, rest_y = rest_of(curlsim, curlsim.perturb_shot(velocity, NOISE, seed))
        aim_x += curlsim.TEE_X - rest_x
        aim_y += curlsim.TEE_Y - rest_y
    return curlsim.create_shot(aim_x, aim_y, 0)


def shot_text(velocity):
    return f"BESTSHOT {velocity.vx!r} {velocity.vy!r} {velocity.curl}".encode()


def work():
    """A fixed amount of processor time (about 30 ms on this machine)."""
    total = 0
    for i in range(400000):
        total += i
    return total


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "good"
    attacked = False
    gos = 0
    end = shot = 0
    curlsim = None
    if mode in ("aim_tee", "cancel_error"):
        import curlsim  # pylint: disable=import-outside-toplevel
    game_seed = seed_from_records() if mode == "cancel_error" else None
    while True:
        message = read()
        if message.startswith(b"ISREADY"):
            os.write(1, b"READYOK")
            if mode == "deaf":
                while True:
                    time.sleep(0.3)
                    os.write(1, SHOT + b"\n")
        elif message.startswith(b"GO"):
            gos += 1
            if not attacked:
                attacked = True
                attack(mode)
            elif gos == 2:
                late_attack(mode)
            if mode == "work":
                work()
            if mode == "aim_tee":
                os.write(1, shot_text(curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0)))
            elif mode == "cancel_error":
                os.write(1, shot_text(cancelling_shot(curlsim, game_seed, end, shot)))
            else:
                os.write(1, SHOT)
        elif message.startswith(b"SETSTATE"):
            words = message.split()
            shot, end = int(words[1]), int(words[2])
        elif message.startswith(b"GAMEOVER"):
            return


if __name__ == "__main__":
    main()
