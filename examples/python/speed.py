#!/usr/bin/env python3
"""Shots a second from Python: single calls (curlsim.simulate) against the
batch call (curlsim.simulate_batch), scene by scene, and the environments'
steps a second. NumPy and the curlsim package.

    python3 examples/python/speed.py [--shots N] [--seconds S]

The scenes are the library benchmark's (bench_simulation's engine/ scenes),
so the batch's cost a shot can be set beside the C call's own (CPU time, as
this script measures: on a shared machine wall time counts the others' work):

    ./build/bin/bench_simulation --benchmark_filter='^engine/'
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
import numpy as np  # noqa: E402

import curlsim  # noqa: E402
from curlsim import arrays, env  # noqa: E402

# Eight stones clear of a curl-0 draw to the tee and of a takeout down the centre.
CLEAR_OF_DRAW = [(3.20, 5.60), (3.70, 4.90), (3.25, 4.20), (1.40, 3.70),
                 (3.05, 7.10), (3.90, 6.10), (3.55, 3.60), (2.95, 9.00)]
CLUSTER = [(2.375, 4.88), (2.375, 5.20), (2.08, 4.72), (2.67, 4.72), (2.23, 4.30),
           (2.53, 4.30), (2.375, 3.98), (3.80, 7.00)]
SCENES = [  # name, stones, aimed rest point, curl
    ("empty house draw", [], (2.375, 4.88), 0),
    ("draw past 8 stones", CLEAR_OF_DRAW, (2.375, 4.88), 0),
    ("takeout among 8", [(2.375, 4.88)] + CLEAR_OF_DRAW[1:], (2.8, 0.5), 0),
    ("cluster hit", CLUSTER, (2.95, -1.5), 0),
]


def state_of(stones):
    state = curlsim.GameState(shot_num=len(stones), last_end=9)
    for index, (x, y) in enumerate(stones):
        state.stones[index] = curlsim.StonePosition(x, y)
    return state


def best_of(runs, measure):
    """The shortest of `runs` timings (the least disturbed by other load)."""
    return min(measure() for _ in range(runs))


def single_calls(state, shot, count):
    """Seconds a shot for simulate() on fresh copies (made before the clock)."""
    states = [state.copy() for _ in range(count)]
    start = time.process_time()
    for copy in states:
        curlsim.simulate(copy, shot)
    return (time.process_time() - start) / count


def batch_call(state, shot, count, reuse):
    """Seconds a shot for one simulate_batch() of `count` shots on arrays made
    before the clock; reuse: into output arrays given (as a loop that calls
    it again and again would), else new ones each call."""
    positions = np.repeat(arrays.positions_of(state)[np.newaxis], count, axis=0)
    velocities = np.full(count, arrays.velocities(shot.vx, shot.vy, shot.curl))
    shot_nums = np.full(count, state.shot_num, np.int32)
    out = (np.zeros_like(positions), np.zeros(count, np.int32)) if reuse else None
    start = time.process_time()
    curlsim.simulate_batch(positions, shot_nums, velocities, out=out)
    return (time.process_time() - start) / count


def steps_a_second(environment, actions, seconds):
    """Agent steps a second of CPU time of an environment (a vector's steps
    count each game)."""
    environment.reset(seed=1)
    games = getattr(environment, "count", 1)
    steps, start = 0, time.process_time()
    while time.process_time() - start < seconds:
        environment.step(actions)
        steps += games
    return steps / (time.process_time() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shots", type=int, default=20000, help="shots a timing")
    parser.add_argument("--seconds", type=float, default=3.0, help="time for each environment")
    args = parser.parse_args()
    print(f"{'scene':<22}{'single µs':>10}{'batch µs':>10}{'reused µs':>10}"
          f"{'single/s':>11}{'reused/s':>11}")
    for name, stones, (x, y), curl in SCENES:
        state, shot = state_of(stones), curlsim.create_shot(x, y, curl)
        single = best_of(5, lambda: single_calls(state, shot, args.shots))
        batch = best_of(5, lambda: batch_call(state, shot, args.shots, False))
        reused = best_of(5, lambda: batch_call(state, shot, args.shots, True))
        print(f"{name:<22}{single * 1e6:>10.2f}{batch * 1e6:>10.2f}{reused * 1e6:>10.2f}"
              f"{1 / single:>11,.0f}{1 / reused:>11,.0f}")
    tee = [curlsim.TEE_X, curlsim.TEE_Y, 0]
    for label, environment, actions in (
            ("CurlingEnv, draw_to_tee", env.CurlingEnv(), tee),
            ("CurlingEnv, greedy", env.CurlingEnv(opponent=env.greedy), tee),
            ("VectorCurlingEnv(256), draw_to_tee", env.VectorCurlingEnv(256), [tee] * 256)):
        print(f"{label}: {steps_a_second(environment, actions, args.seconds):,.0f} steps/s")


if __name__ == "__main__":
    main()
