"""The protocol loop of a player: read the referee's messages, keep the game's
state, answer with the player's own choices.

    from curlsim import player

    def decide(game):                  # on GO: the shot to play
        return curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0)

    sys.exit(player.run(decide))

decide(game) returns a curlsim.ShotVelocity or a (vx, vy, curl) triple;
place(game, end, mine, theirs), for mixed doubles, returns the words after
PLACEMENT ("house", "guard", "powerplay -" ...); without it the player keeps
the house. `game` is a Game: the stones, shot_num, current_end, last_end,
turn_flag of the position, the rule set, and the points of each side so far.

The protocol in short. The referee sends one message per read of standard
input (a pipe in packet mode hands over exactly one message per read, with no
line end), so the loop reads with os.read, one call per message, and writes
each reply in one os.write, again with no line end.

    ISREADY                         -> READYOK
    NEWGAME                         (nothing)
    POSITION x0 y0 ... x15 y15      (nothing) the 16 stones of the end
    SETSTATE shot_num current_end last_end turn_flag   (nothing)
    GO time0 time1                  -> BESTSHOT vx vy curl
    SCORE n, TOTALSCORE a b         (nothing)
    GAMEOVER                        exit with status 0
    RULES mixed-doubles             -> RULESOK (other rules: exit with status 1)
    PLACE end mine theirs           -> PLACEMENT ...
"""

import os
import sys

import curlrules
import curlsim
from curlsim import checks

__all__ = ["Game", "UnsupportedRules", "shot_reply", "read_message", "reply", "run"]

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
    """What the referee has told the player about the game and the end being played."""

    def __init__(self):
        # (0, 0) is a stone out of play or not yet thrown.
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

    def position(self, args):
        numbers = [float(a) for a in args]  # x0 y0 x1 y1 ... x15 y15
        if len(numbers) != 2 * curlsim.STONES_PER_END:
            raise ValueError("POSITION needs 32 numbers")
        self.stones = list(zip(numbers[0::2], numbers[1::2]))

    def set_state(self, args):
        self.shot_num, self.current_end, self.last_end, self.turn_flag = (
            int(a) for a in args[:4])

    def place_counts(self, args):
        """PLACE's end, our power plays and the opponent's, checked."""
        if self.rules != curlrules.MIXED_DOUBLES:
            raise ValueError("PLACE outside mixed doubles")
        end, mine, theirs = (int(a) for a in args)
        if min(end, mine, theirs) < 0:
            raise ValueError("PLACE needs three counts from 0")
        return end, mine, theirs

    def state(self):
        """The position as a curlsim.GameState, to try shots on."""
        state = curlsim.GameState(shot_num=self.shot_num, current_end=self.current_end,
                                  last_end=self.last_end, turn_flag=self.turn_flag)
        for index, (x, y) in enumerate(self.stones):
            state.stones[index] = curlsim.StonePosition(x, y)
        return state


def shot_reply(shot):
    """BESTSHOT for a ShotVelocity or a (vx, vy, curl) triple; ValueError for
    a curl other than 0 or 1 (int() would send 0.7 as 0, the other curl)."""
    vx, vy, curl = (shot.vx, shot.vy, shot.curl) if isinstance(shot, curlsim.ShotVelocity) \
        else shot
    # repr() of a float is the shortest text that reads back as the same
    # number, so the referee gets exactly the float32 velocity given.
    return f"BESTSHOT {float(vx)!r} {float(vy)!r} {checks.curl(curl, 'shot_reply: curl')}"


def _keep_the_house(game, end, mine, theirs):  # pylint: disable=unused-argument
    return curlrules.HOUSE


def run(decide, place=_keep_the_house, game=None, name=None):
    """Answers the referee until the game is over; returns the exit status.

    decide(game) -> the shot; place(game, end, mine, theirs) -> the
    placement's words. game: a Game (or a subclass) to keep the state in.
    name: how complaints on standard error begin (the script's name).
    """
    game = Game() if game is None else game
    name = name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
    while True:
        # 1. The next message; the end of input ends the game.
        words = read_message()
        if words is None:
            return 0  # the referee closed our input
        if not words:
            continue  # an empty line typed in a terminal
        command, args = words[0], words[1:]
        # 2. Its effect on the state, and the reply.
        try:
            if command == "ISREADY":
                reply("READYOK")
            elif command == "POSITION":
                game.position(args)
            elif command == "SETSTATE":
                game.set_state(args)
            elif command == "GO":
                # args: the thinking time left to each side, in milliseconds.
                reply(shot_reply(decide(game)))
            elif command == "GAMEOVER":
                return 0
            elif command == "NEWGAME":
                game.new_game()
            elif command == "RULES":
                game.agree_rules(args)
                reply("RULESOK")
            elif command == "PLACE":
                reply(f"PLACEMENT {place(game, *game.place_counts(args))}")
            elif command == "SCORE":
                game.score(args)
            elif command == "TOTALSCORE":
                pass  # the game is over: nothing to keep
            else:
                raise ValueError("unknown message")
        except UnsupportedRules:
            # Say so, and exit; the referee ends the game.
            print(f"{name}: rules not played by this player: {' '.join(words)}",
                  file=sys.stderr)
            return 1
        except ValueError as error:
            # Keep playing: complain on standard error, which the referee shows.
            print(f"{name}: ignored {' '.join(words)!r}: {error}", file=sys.stderr)
