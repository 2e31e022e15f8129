#!/usr/bin/env python3
"""Learns the value of a shot from simulated shots, with NumPy on one core.

    python3 examples/python/learn_shot_value.py --out value.npz

Each round draws a batch of random positions of the standard game (any
shot_num, stones scattered over the house and in front of it), one random
candidate shot for each (shot_value.candidates: draws over a grid, hits on
opponent stones), plays them all in one call into the library
(curlsim.simulate_batch) under the referee's execution error, each with its
own seed, and scores each end as if it stopped there. The network of
shot_value.Model learns that score from the candidate's features by gradient
descent. At the end it says how much better its choice of candidate scores
than a random one on fresh positions, and writes the weights for
value_player.py.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy as np  # noqa: E402

import curlrules  # noqa: E402
import curlsim  # noqa: E402
import shot_value  # noqa: E402
from curlsim import arrays  # noqa: E402


def random_position(rng):
    """(stones, shot_num): the stones thrown so far, each in play with
    probability 0.6 somewhere over the house or in front of it."""
    shot_num = int(rng.integers(0, 16))
    stones = [(0.0, 0.0)] * curlsim.STONES_PER_END
    placed = []
    for index in range(shot_num):
        if rng.random() >= 0.6:
            continue
        for _ in range(20):  # a spot clear of the stones placed
            x, y = rng.uniform(1.0, 3.75), rng.uniform(3.2, 9.0)
            if all((x - a) ** 2 + (y - b) ** 2 > (2.05 * curlsim.STONE_RADIUS) ** 2
                   for a, b in placed):
                stones[index] = (float(np.float32(x)), float(np.float32(y)))
                placed.append((x, y))
                break
    return stones, shot_num


def random_samples(rng, count, choose=None):
    """count positions with a candidate each: (positions, shot_nums, candidates, features).
    choose(stones, shot_num, options) picks the candidate; by default at random."""
    positions = np.zeros((count, 16, 2), np.float32)
    shot_nums = np.zeros(count, np.int32)
    chosen, rows = [], []
    # Random choices from a generator of their own: the same rng gives the
    # same positions whatever chooses.
    choice_rng = np.random.default_rng(int(rng.integers(2**63)))
    for i in range(count):
        stones, shot_num = random_position(rng)
        hammer_is_mine = shot_num % 2 == 1
        options = shot_value.candidates(stones, shot_num, hammer_is_mine)
        candidate = (options[int(choice_rng.integers(len(options)))] if choose is None
                     else choose(stones, shot_num, options))
        positions[i], shot_nums[i] = stones, shot_num
        chosen.append(candidate)
        rows.append(shot_value.features(stones, shot_num, hammer_is_mine, candidate))
    return positions, shot_nums, chosen, np.array(rows)


def play(rng, positions, shot_nums, chosen):
    """The thrower's score after each chosen shot, all played in one batch call."""
    x, y, curl, _ = zip(*chosen)
    shots = arrays.create_shots(x, y, curl)
    seeds = rng.integers(1, 2**32, len(chosen), dtype=np.uint32)
    after, results = curlsim.simulate_batch(positions, shot_nums, shots, shot_value.ERROR, seeds)
    assert (results != -1).all(), "every shot is one the library plays"
    # A void shot under the free guard zone: the position as before, the stone out.
    for i, shot_num in enumerate(shot_nums):
        before = [tuple(s) for s in positions[i]]
        if curlrules.breaks_free_guard_zone(curlrules.STANDARD, int(shot_num), before,
                                            [tuple(s) for s in after[i]]):
            after[i] = curlrules.voided_shot(before, int(shot_num))
    return shot_value.scores(after, shot_nums, shot_nums % 2 == 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default="value.npz", help="where to write the weights")
    parser.add_argument("--rounds", type=int, default=60, help="batches of simulated shots")
    parser.add_argument("--batch", type=int, default=2048, help="shots a batch")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    model = shot_value.Model(seed=0)
    start = time.perf_counter()
    simulated = 0
    for round_index in range(args.rounds):
        # 1. A batch of random positions and candidates, played in one call.
        positions, shot_nums, chosen, x = random_samples(rng, args.batch)
        target = play(rng, positions, shot_nums, chosen)
        simulated += len(target)
        if round_index == 0:
            model.mean, model.scale = x.mean(axis=0), x.std(axis=0) + 1e-6
        # 2. A few passes of minibatch gradient descent over it.
        for _ in range(3):
            order = rng.permutation(len(target))
            for first in range(0, len(order), 128):
                part = order[first:first + 128]
                loss = model.train_step(x[part], target[part], 0.05)
        if round_index % 10 == 9 or round_index == args.rounds - 1:
            print(f"round {round_index + 1}: {simulated} shots, loss {loss:.3f}, "
                  f"{time.perf_counter() - start:.0f} s", flush=True)
    model.save(args.out)
    # 3. Fresh positions: the model's choice against a random candidate's.
    def learned(stones, shot_num, options):  # pylint: disable=unused-argument
        return shot_value.best_candidate(model, stones, shot_num, shot_num % 2 == 1)

    for name, choose in (("random", None), ("learned", learned)):
        test_rng = np.random.default_rng(args.seed + 1000)  # the same positions and errors
        positions, shot_nums, chosen, _ = random_samples(test_rng, 2000, choose)
        points = play(test_rng, positions, shot_nums, chosen)
        print(f"{name} candidate: mean score if the end stopped {points.mean():+.3f} "
              f"(2000 fresh positions)")
    print(f"weights written to {args.out} after {time.perf_counter() - start:.0f} s")


if __name__ == "__main__":
    main()
