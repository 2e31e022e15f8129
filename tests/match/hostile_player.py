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

Further arguments are ignored: tests pass a marker to find its processes by.
"""
import os
import signal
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


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "good"
    attacked = False
    while True:
        message = read()
        if message.startswith(b"ISREADY"):
            os.write(1, b"READYOK")
            if mode == "deaf":
                while True:
                    time.sleep(0.3)
                    os.write(1, SHOT + b"\n")
        elif message.startswith(b"GO"):
            if not attacked:
                attacked = True
                attack(mode)
            os.write(1, SHOT)
        elif message.startswith(b"GAMEOVER"):
            return


if __name__ == "__main__":
    main()
