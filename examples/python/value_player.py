#!/usr/bin/env python3
"""A player that plays the candidate shot of highest learned value (see
learn_shot_value.py): with --weights FILE the trained network, with
--untrained the same network as it starts before training.

    ./build/bin/curling-match "python3 examples/python/value_player.py --weights value.npz"
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_player  # noqa: E402
import shot_value  # noqa: E402
from curlsim import player  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    choice = parser.add_mutually_exclusive_group(required=True)
    choice.add_argument("--weights", help="the weights learn_shot_value.py wrote")
    choice.add_argument("--untrained", action="store_true", help="the network before training")
    args = parser.parse_args()
    model = shot_value.Model(seed=0) if args.untrained else shot_value.Model.load(args.weights)

    def decide(game):
        # The side that throws the odd stones of an end holds its hammer.
        candidate = shot_value.best_candidate(model, game.stones, game.shot_num,
                                              game.shot_num % 2 == 1)
        return shot_value.velocity(candidate)

    return player.run(decide, draw_player.placement, name="value_player")


if __name__ == "__main__":
    sys.exit(main())
