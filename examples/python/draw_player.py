#!/usr/bin/env python3
"""A complete curling player: it draws every stone to the tee. It plays the
standard game and mixed doubles.

Run it under the referee:

    ./build/bin/curling-match "python3 examples/python/draw_player.py" --record game.jsonl
    ./build/bin/curling-match "python3 examples/python/draw_player.py" --rules mixed-doubles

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

Mixed doubles adds two messages (a standard game never sees them):

    RULES mixed-doubles             -> RULESOK (other rules: exit with status 1)
    PLACE end mine theirs           -> PLACEMENT house, or PLACEMENT powerplay -

Standard library, the curlsim binding and its rules helpers (curlrules) only.
"""

import os
import sys

# The binding lives in python/ at the top of the source tree.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
import curlrules  # noqa: E402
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


class UnsupportedRules(Exception):
    """RULES named a rule set this player does not play."""


class Game:
    """What the referee has told us about the game and the end being played."""

    def __init__(self):
        # The draw to the tee needs only shot_num; a real player would look
        # at the stones too. (0, 0) is a stone out of play or not yet thrown.
        self.stones = [(0.0, 0.0)] * curlsim.STONES_PER_END
        self.shot_num = self.current_end = self.last_end = self.turn_flag = 0
        self.new_game()

    def new_game(self):
        # The referee sends RULES only for rules other than the standard game's.
        self.rules = curlrules.STANDARD
        self.own_points = self.other_points = 0

    def agree_rules(self, args):
        if len(args) != 1 or args[0] not in curlrules.RULE_SETS:
            raise UnsupportedRules()
        self.rules = args[0]

    def score(self, args):
        (points,) = (int(a) for a in args)  # this end's, from our view: negative, theirs
        if points > 0:
            self.own_points += points
        else:
            self.other_points -= points

    def placement(self, args):
        """Where our positioned stone goes in this mixed doubles end."""
        if self.rules != curlrules.MIXED_DOUBLES:
            raise ValueError("PLACE outside mixed doubles")
        end, mine, theirs = (int(a) for a in args)  # theirs: the opponent's power plays
        if min(end, mine, theirs) < 0:
            raise ValueError("PLACE needs three counts from 0")
        # Either way we hold the hammer. Behind in the score, we spend our power
        # play: it moves both positioned stones off the centre line, which
        # clears the path of our draws to the tee for more stones to count.
        if mine > 0 and self.other_points > self.own_points:
            return f"PLACEMENT {curlrules.POWER_PLAY} -"
        return f"PLACEMENT {curlrules.HOUSE}"

    def position(self, args):
        numbers = [float(a) for a in args]  # x0 y0 x1 y1 ... x15 y15
        if len(numbers) != 2 * curlsim.STONES_PER_END:
            raise ValueError("POSITION needs 32 numbers")
        self.stones = list(zip(numbers[0::2], numbers[1::2]))

    def set_state(self, args):
        self.shot_num, self.current_end, self.last_end, self.turn_flag = (
            int(a) for a in args[:4])

    def best_shot(self):
        # Our stones in an end are every other shot_num (of 0 to 15, or of 2
        # to 11 in mixed doubles): alternate the curl from one to the next.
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
            elif command == "NEWGAME":
                game.new_game()
            elif command == "RULES":
                game.agree_rules(args)
                reply("RULESOK")
            elif command == "PLACE":
                # args: the end from 0, then the power plays we and our opponent can use.
                reply(game.placement(args))
            elif command == "SCORE":
                game.score(args)
            elif command == "TOTALSCORE":
                pass  # the game is over: nothing to keep
            else:
                raise ValueError("unknown message")
        except UnsupportedRules:
            # As the C++ kit does: say so, and exit; the referee ends the game.
            print(f"draw_player: rules not played by this player: {' '.join(words)}",
                  file=sys.stderr)
            return 1
        except ValueError as error:
            # Keep playing: complain on standard error, which the referee shows.
            print(f"draw_player: ignored {' '.join(words)!r}: {error}", file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main(Game()))
