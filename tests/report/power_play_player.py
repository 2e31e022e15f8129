#!/usr/bin/env python3
"""A mixed doubles test player: another player that takes its power play.

    power_play_player.py SIDE PLAYER [ARGUMENT...]

It runs PLAYER and passes the referee's messages on to it one by one; PLAYER's
replies go straight to the referee. Only "PLACE end mine theirs" with a power
play of its own to use (mine > 0) it answers itself: "PLACEMENT powerplay
SIDE". The game is otherwise PLAYER's, which gives a real game with a power
play in it.
"""

import os
import subprocess
import sys

# A packet carries at most PIPE_BUF bytes; one read takes one whole message.
MESSAGE_LIMIT = 4096


def main():
    side, command = sys.argv[1], sys.argv[2:]
    if side not in ("-", "+") or not command:
        print(__doc__, file=sys.stderr)
        return 2
    # Step 1. PLAYER reads from a pipe in packet mode, as from the referee:
    # one message a read, however close together they are written.
    read_end, write_end = os.pipe2(os.O_DIRECT)
    player = subprocess.Popen(command, stdin=read_end)
    os.close(read_end)
    # Step 2. Every message passed on, but a PLACE that can take a power play.
    while True:
        message = os.read(0, MESSAGE_LIMIT)
        if not message:
            break
        words = message.split()
        if len(words) == 4 and words[0] == b"PLACE" and int(words[2]) > 0:
            os.write(1, b"PLACEMENT powerplay " + side.encode("ascii"))
            continue
        try:
            os.write(write_end, message)
        except BrokenPipeError:
            break  # PLAYER has gone: the referee sees it in its replies
    os.close(write_end)
    return player.wait()


if __name__ == "__main__":
    sys.exit(main())
