#!/usr/bin/env python3
"""A test player that breaks the free guard zone: it takes out any opponent
stone standing in front of the house, whatever the shot number, and otherwise
draws to the tee. Under the referee such a shot early in an end is void, which
gives the tests real records with void shots in them, in both games (in mixed
doubles it takes out the positioned guard when it delivers second).

With --clear it takes out any opponent stone in play, throws its stone away
when there is none, and in mixed doubles places its stone on the guard
position: two of them play nothing but blank ends.

It is the example player with another choice of shot: the protocol loop and
the state come from curlsim.player, the draw and the placement from
examples/python/draw_player.py.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "examples", "python"))
import draw_player  # noqa: E402
from draw_player import curlrules, curlsim, player  # noqa: E402


def takeout(stones, shot_num, target):
    """A velocity that removes stones[target] from play, tried with the binding; or None."""
    state = curlsim.GameState(shot_num=shot_num)
    for index, (x, y) in enumerate(stones):
        state.stones[index] = curlsim.StonePosition(x, y)
    x, y = stones[target]
    for behind in (5.0, 10.0, 20.0):
        for step in range(0, 101):
            for side in (1, -1):
                for curl in (0, 1):
                    shot = curlsim.create_shot(x + side * step * 0.01, y - behind, curl)
                    trial = state.copy()
                    curlsim.simulate(trial, shot)
                    if (trial.stones[target].x, trial.stones[target].y) == (0.0, 0.0):
                        return shot
    return None


def targeted(stone, clear):
    if clear:
        return not curlrules.is_out_of_play(stone)
    return curlrules.in_free_guard_zone(stone)


def best_shot(game, clear):
    for index in range(game.shot_num):
        if index % 2 != game.shot_num % 2 and targeted(game.stones[index], clear):
            shot = takeout(game.stones, game.shot_num, index)
            if shot is not None:
                return shot
    if clear:
        # Short of the far hog line, touching nothing: out of play.
        return curlsim.create_shot(curlsim.TEE_X, curlsim.FAR_HOG_LINE_Y + 5.0, 0)
    return draw_player.best_shot(game)


def placement(game, end, mine, theirs, clear):
    if clear:
        return curlrules.GUARD
    return draw_player.placement(game, end, mine, theirs)


if __name__ == "__main__":
    CLEAR = sys.argv[1:] == ["--clear"]
    sys.exit(player.run(lambda game: best_shot(game, CLEAR),
                        lambda game, *counts: placement(game, *counts, CLEAR),
                        name="takeout_player"))
