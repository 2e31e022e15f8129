#!/usr/bin/env python3
"""A test player that breaks the free guard zone: it takes out any opponent
stone standing in front of the house, whatever the shot number, and otherwise
draws to the tee. Under the referee such a shot early in an end is void, which
gives the replay tool's tests a real record with void shots in it.

It is the example player with another choice of shot: the protocol loop and
the state come from examples/python/draw_player.py.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "examples", "python"))
import draw_player  # noqa: E402
from draw_player import curlsim  # noqa: E402


def in_free_guard_zone(x, y):
    squared = (x - curlsim.TEE_X) ** 2 + (y - curlsim.TEE_Y) ** 2
    return (x, y) != (0.0, 0.0) and y >= curlsim.TEE_Y and squared >= curlsim.IN_HOUSE_LIMIT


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


class TakeoutGame(draw_player.Game):
    def best_shot(self):
        for index in range(self.shot_num):
            if index % 2 != self.shot_num % 2 and in_free_guard_zone(*self.stones[index]):
                shot = takeout(self.stones, self.shot_num, index)
                if shot is not None:
                    return f"BESTSHOT {shot.vx!r} {shot.vy!r} {shot.curl}"
        return super().best_shot()


if __name__ == "__main__":
    sys.exit(draw_player.main(TakeoutGame()))
