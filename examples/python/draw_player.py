#!/usr/bin/env python3
"""A complete curling player: it draws every stone to the tee.

Run it under the referee:

    ./build/bin/curling-match "python3 examples/python/draw_player.py" --record game.jsonl

or by hand in a terminal (type ISREADY, GO 1000 1000, GAMEOVER, ...).

The protocol in short. The referee sends one message per read of standard
input: a pipe in packet mode hands over exactly one message per read, and
messages carry no line end. So read with os.read, one call per message; never
iterate over sys.stdin, which waits for a line end that never comes. Replies
are written in one os.write, again with no line end.

    ISREADY                         -> READYOK
    NEWGAME                         (nothing)
    POSITION x0 y0 ... x15 y15      (nothing) the 16 stones of the end
    SETSTATE shot_num current_end last_end turn_flag   (nothing)
    GO time0 time1                  -> BESTSHOT vx vy curl
    SCORE n, TOTALSCORE a b         (nothing)
    GAMEOVER                        exit with status 0

Standard library and the curlsim binding only.
"""

import os
import sys

# The binding lives in python/ at the top of the source tree.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
import curlsim  # noqa: E402

# A packet carries at most PIPE_BUF (4096) bytes, and a read shorter than the
# packet would lose the rest of it, so ask for the whole packet every time.
MESSAGE_LIMIT = 4096


def read_message():
    """The next message as a list of words; None at the end of input."""
    data = os.read(0, MESSAGE_LIMIT)
    if not data:
        return None
    # A person at a terminal ends each message with a line end: drop it.
    return data.decode("ascii", errors="replace").split()


def reply(text):
    os.write(1, text.encode("ascii"))


class Game:
    """What the referee has told us about the end being played."""

    def __init__(self):
        # The draw to the tee needs only shot_num; a real player would look
        # at the stones too. (0, 0) is a stone out of play or not yet thrown.
        self.stones = [(0.0, 0.0)] * curlsim.STONES_PER_END
        self.shot_num = self.current_end = self.last_end = self.turn_flag = 0

    def position(self, args):
        numbers = [float(a) for a in args]  # x0 y0 x1 y1 ... x15 y15
        if len(numbers) != 2 * curlsim.STONES_PER_END:
            raise ValueError("POSITION needs 32 numbers")
        self.stones = list(zip(numbers[0::2], numbers[1::2]))

    def set_state(self, args):
        self.shot_num, self.current_end, self.last_end, self.turn_flag = (
            int(a) for a in args[:4])

    def best_shot(self):
        # Our stones in an end are shot_num 0, 2, 4, ... or 1, 3, 5, ...:
        # alternate the curl from one of them to the next.
        curl = (self.shot_num // 2) % 2
        shot = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, curl)
        # repr() of a float is the shortest text that reads back as the same
        # number, so the referee gets exactly the float32 velocity we made.
        return f"BESTSHOT {shot.vx!r} {shot.vy!r} {shot.curl}"


def main(game):
    """Answers the referee until the game is over; returns the exit status."""
    while True:
        words = read_message()
        if words is None:
            return 0  # the referee closed our input
        if not words:
            continue  # an empty line typed in a terminal
        command, args = words[0], words[1:]
        try:
            if command == "ISREADY":
                reply("READYOK")
            elif command == "POSITION":
                game.position(args)
            elif command == "SETSTATE":
                game.set_state(args)
            elif command == "GO":
                # args: the thinking time left to each side, in milliseconds.
                reply(game.best_shot())
            elif command == "GAMEOVER":
                return 0
            elif command in ("NEWGAME", "SCORE", "TOTALSCORE"):
                pass  # nothing to keep for a player that always draws to the tee
            else:
                raise ValueError("unknown message")
        except ValueError as error:
            # Keep playing: complain on standard error, which the referee shows.
            print(f"draw_player: ignored {' '.join(words)!r}: {error}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main(Game()))
