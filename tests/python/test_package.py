"""The curlsim package: the batch call with NumPy against single calls, the
binding without NumPy, and the package installed by pip into a virtual
environment of this Python."""

import os
import subprocess
import sys
import tempfile
import unittest

from kit_support import SOURCE_DIR, run

import numpy as np

import curlsim
from curlsim import arrays


def position(stones):
    """A (16, 2) float32 array with `stones` first, the rest (0, 0)."""
    result = np.zeros((16, 2), np.float32)
    for i, stone in enumerate(stones):
        result[i] = stone
    return result


# Positions before a shot: (shot_num, stones in play), and shots into them.
GUARDS_AND_HOUSE = [(2.3, 7.5), (2.5, 8.0), (2.375, 4.88), (2.0, 5.2), (2.8, 4.5), (1.9, 4.2)]
POSITIONS = [(0, []), (6, GUARDS_AND_HOUSE),
             (13, GUARDS_AND_HOUSE + [(1.5, 6.0), (3.2, 6.3), (2.375, 3.6), (2.6, 5.5)])]
TARGETS = [(curlsim.TEE_X, curlsim.TEE_Y, 0), (2.2, 7.0, 1), (2.375, 1.0, 0), (2.0, -3.0, 1)]
ERRORS_AND_SEEDS = [(0.0, 0), (0.145, 1), (0.145, 0xFFFFFFFF), (0.3, 77)]


def single_call(shot_num, stones, velocity, error, seed, time_limit_ms=-1):
    state = curlsim.GameState()
    state.shot_num = shot_num
    for i, (x, y) in enumerate(stones):
        state.stones[i] = curlsim.StonePosition(x, y)
    result = curlsim.simulate(state, velocity, error, seed, time_limit_ms)
    return result, bytes(state.stones)


class Batch(unittest.TestCase):
    def table(self):
        """Every position with every shot under every error and seed."""
        cases = []
        for shot_num, stones in POSITIONS:
            for x, y, curl in TARGETS:
                for error, seed in ERRORS_AND_SEEDS:
                    cases.append((shot_num, stones, curlsim.create_shot(x, y, curl), error, seed))
        return cases

    def test_every_shot_is_the_single_call_bit_for_bit(self):
        cases = self.table()
        positions = np.stack([position(stones) for _, stones, *_ in cases])
        before = positions.copy()
        velocities = arrays.velocities([c[2].vx for c in cases], [c[2].vy for c in cases],
                                       [c[2].curl for c in cases])
        for time_limit_ms in (-1, 12000):
            out, results = curlsim.simulate_batch(
                positions, [c[0] for c in cases], velocities, [c[3] for c in cases],
                [c[4] for c in cases], time_limit_ms)
            self.assertEqual((out.shape, out.dtype, results.shape, results.dtype),
                             ((len(cases), 16, 2), np.float32, (len(cases),), np.int32))
            if time_limit_ms == -1:
                self.assertTrue(np.any(results > 0), "some shots hit stones")
            for i, (shot_num, stones, velocity, error, seed) in enumerate(cases):
                result, stones_after = single_call(shot_num, stones, velocity, error, seed,
                                                   time_limit_ms)
                with self.subTest(case=i, time_limit_ms=time_limit_ms):
                    self.assertEqual(int(results[i]), result)
                    self.assertEqual(out[i].tobytes(), stones_after)
        self.assertTrue(np.array_equal(positions, before), "the input is not changed")
        # Into arrays given, the positions overwritten in place: the same bytes.
        expected = curlsim.simulate_batch(positions, [c[0] for c in cases], velocities,
                                          [c[3] for c in cases], [c[4] for c in cases])
        results = np.full(len(cases), 99, np.int32)
        returned = curlsim.simulate_batch(positions, [c[0] for c in cases], velocities,
                                          [c[3] for c in cases], [c[4] for c in cases],
                                          out=(positions, results))
        self.assertIs(returned[0], positions)
        self.assertEqual(positions.tobytes(), expected[0].tobytes())
        self.assertEqual(results.tolist(), expected[1].tolist())

    def test_numbers_broadcast_and_refused_shots_keep_their_stones(self):
        shot = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 1)
        positions = np.stack([position(GUARDS_AND_HOUSE)] * 4)
        shot_nums = [6, 16, 6, 6]  # the second cannot be thrown
        errors = [0.145, 0.145, 0.145, float("nan")]
        seeds = [3, 3, 0, 3]  # the third would draw from the shared generator
        out, results = curlsim.simulate_batch(positions, shot_nums, shot, errors, seeds)
        self.assertEqual(results[1:].tolist(), [-1, -1, -1])
        self.assertTrue(np.array_equal(out[1:], positions[1:]))
        self.assertEqual((int(results[0]), out[0].tobytes()),
                         single_call(6, GUARDS_AND_HOUSE, shot, 0.145, 3))

    def test_wrong_arguments_raise(self):
        shot = arrays.velocities(0.0, -2.4, 0)
        cases = [
            ("positions not (n, 16, 2)", ValueError, (np.zeros((2, 15, 2)), 0, shot, 0.0, 0, -1)),
            ("velocities of another dtype", TypeError, (np.zeros((2, 16, 2)), 0, [1.0], 0.0, 0,
                                                        -1)),
            ("a seed beyond 32 bits", ValueError, (np.zeros((1, 16, 2)), 0, shot, 0.1, 2**32, -1)),
            ("a time limit below -1", ValueError, (np.zeros((1, 16, 2)), 0, shot, 0.0, 0, -2)),
            ("errors of another length", ValueError, (np.zeros((2, 16, 2)), 0, shot, [0.1], 1,
                                                      -1)),
        ]
        for name, error, args in cases:
            with self.subTest(name), self.assertRaises(error):
                curlsim.simulate_batch(*args)

    def test_create_shots_and_positions_of_agree_with_the_binding(self):
        xs, ys, curls = [2.0, 2.375, 3.1], [4.0, 4.88, 7.5], [0, 1, 1]
        shots = arrays.create_shots(xs, ys, curls)
        for shot, x, y, curl in zip(shots, xs, ys, curls):
            single = curlsim.create_shot(x, y, curl)
            self.assertEqual(shot.tobytes()[:9], bytes(single)[:9])
        state = curlsim.GameState()
        curlsim.simulate(state, curlsim.create_shot(2.0, 4.0, 0))
        self.assertEqual(arrays.positions_of(state).tobytes(), bytes(state.stones))


class Package(unittest.TestCase):
    def test_the_binding_works_without_numpy(self):
        # A finder that refuses numpy, as on a machine without it.
        code = "\n".join([
            "import sys",
            "class NoNumpy:",
            "    def find_spec(self, name, path=None, target=None):",
            "        if name.split('.')[0] == 'numpy': raise ImportError('no numpy here')",
            "sys.meta_path.insert(0, NoNumpy())",
            "import curlsim, curlrules",
            "state = curlsim.GameState()",
            "curlsim.simulate(state, curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0))",
            "print(curlrules.score_end(state.stones, 'B'))",
            "try:",
            "    curlsim.simulate_batch(None, 0, None)",
            "except ImportError as error:",
            "    print('batch:', error)",
        ])
        environment = dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "python"))
        done = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True,
                              text=True, timeout=60, check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(),
                         ["EndScore(scorer='A', points=1)", "batch: no numpy here"])

    def test_pip_installs_it_with_the_library_into_a_virtual_environment(self):
        with tempfile.TemporaryDirectory() as scratch:
            venv = os.path.join(scratch, "venv")
            status, _, err = run([sys.executable, "-m", "venv", "--system-site-packages", venv],
                                 timeout=120)
            self.assertEqual(status, 0, err)
            python = os.path.join(venv, "bin", "python")
            status, _, err = run([python, "-m", "pip", "install", "--no-build-isolation",
                                  "--no-index", "--quiet", os.path.join(SOURCE_DIR, "python")],
                                 timeout=300)
            self.assertEqual(status, 0, err)
            # Outside the source tree, with no variable naming the library.
            code = ("import curlsim, curlrules, curlsim.player; print(curlsim.LIBRARY_PATH); "
                    "state = curlsim.GameState(); "
                    "print(curlsim.simulate(state, curlsim.create_shot(2.0, 4.0, 0)))")
            environment = {k: v for k, v in os.environ.items()
                           if k not in ("CURLSIM_LIBRARY", "PYTHONPATH")}
            done = subprocess.run([python, "-c", code], env=environment, cwd=scratch,
                                  capture_output=True, text=True, timeout=60, check=False)
            self.assertEqual(done.returncode, 0, done.stderr)
            library, result = done.stdout.split()
            self.assertTrue(library.startswith(venv), library)
            self.assertEqual(result, "0")


if __name__ == "__main__":
    unittest.main()
