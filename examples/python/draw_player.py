#!/usr/bin/env python3
"""A complete curling player: it draws every stone to the tee. It plays the
standard game and mixed doubles.

Run it under the referee:

    ./build/bin/curling-match "python3 examples/python/draw_player.py" --record game.jsonl
    ./build/bin/curling-match "python3 examples/python/draw_player.py" --rules mixed-doubles

or by hand in a terminal (type ISREADY, GO 1000 1000, GAMEOVER, ...).

The protocol loop (reading the referee's messages, keeping the state,
replying) is curlsim.player.run; this file holds only the player's choices:
the shot on GO and, in mixed doubles, the placement on PLACE.

Standard library, the curlsim package and its rules helpers (curlrules) only.
"""

import os
import sys

# The package lives in python/ at the top of the source tree (or is installed:
# pip install ./python).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
import curlrules  # noqa: E402
import curlsim  # noqa: E402
from curlsim import player  # noqa: E402


def best_shot(game):
    # Our stones in an end are every other shot_num (of 0 to 15, or of 2
    # to 11 in mixed doubles): alternate the curl from one to the next.
    curl = (game.shot_num // 2) % 2
    return curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, curl)


def placement(game, end, mine, theirs):  # pylint: disable=unused-argument
    """Where our positioned stone goes in this mixed doubles end; theirs: the
    opponent's power plays."""
    # Either way we hold the hammer. Behind in the score, we spend our power
    # play: it moves both positioned stones off the centre line, which
    # clears the path of our draws to the tee for more stones to count.
    if mine > 0 and game.other_points > game.own_points:
        return f"{curlrules.POWER_PLAY} -"
    return curlrules.HOUSE


if __name__ == "__main__":
    sys.exit(player.run(best_shot, placement, name="draw_player"))
