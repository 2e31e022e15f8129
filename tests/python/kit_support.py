"""What the Python kit's tests share: the paths CMake passes in, and a way to
run a program that always ends it (and what it started) before returning."""

import json
import os
import signal
import subprocess
import sys

SOURCE_DIR = os.environ["CURLING_SOURCE_DIR"]
MATCH = os.environ.get("CURLING_MATCH", "")
GREEDY = os.path.join(os.path.dirname(MATCH), "baseline-greedy")
RANDOM = os.path.join(os.path.dirname(MATCH), "baseline-random")
PLAYER = os.environ.get("CURLING_PLAYER", "")
LAYOUT_PROBE = os.environ.get("CURLING_LAYOUT_PROBE", "")

DRAW_PLAYER = os.path.join(SOURCE_DIR, "examples", "python", "draw_player.py")
REPLAY = os.path.join(SOURCE_DIR, "tools", "replay.py")
TAKEOUT_PLAYER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "takeout_player.py")

sys.path.insert(0, os.path.join(SOURCE_DIR, "python"))


def probe():
    """The layout probe's lines, split into words."""
    out = subprocess.run([LAYOUT_PROBE], check=True, capture_output=True, text=True,
                         timeout=30).stdout
    return [line.split() for line in out.splitlines()]


def python_command(script):
    """A player command line that runs `script` with the Python running the tests."""
    return f"{sys.executable} {script}"


def session_members(session):
    """Ids of the processes in a session (the players keep the referee's)."""
    members = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue  # not a process, or gone
        if int(fields[3]) == session:  # after the name: state, ppid, pgrp, session
            members.append(int(entry))
    return members


def run(args, timeout):
    """Runs a program to its end; (exit status, stdout, stderr) as text.

    The program gets a session of its own. If it outlives `timeout`, it is
    asked to stop (SIGTERM), then it and every process left in its session
    are killed, and the test fails.
    """
    process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.terminate()
        try:
            process.communicate(timeout=3)
        except subprocess.TimeoutExpired:
            pass
        for pid in session_members(process.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # ended meanwhile
        process.kill()
        process.communicate()
        raise AssertionError(f"{args[0]} did not finish within {timeout} s") from None
    return process.returncode, out, err


def play_match(player_a, player_b, record, *options, timeout=120):
    """Plays one game with curling-match; returns the record's lines as objects."""
    # Isolated players get a clean environment: the library under test is
    # passed on by name.
    status, out, err = run([MATCH, player_a, player_b, "--record", record, "--quiet",
                            "--player-env", "CURLSIM_LIBRARY", *options], timeout)
    if status != 0:
        raise AssertionError(f"curling-match exited {status}\n{out}{err}")
    with open(record, encoding="utf-8") as file:
        return [json.loads(line) for line in file]
