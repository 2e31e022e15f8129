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
        errors = [0.145, 0.145, 0.145, 0.145]
        seeds = [3, 3, 0, 3]  # the third would draw from the shared generator
        velocities = arrays.velocities([shot.vx] * 4, [shot.vy] * 4, [shot.curl] * 4)
        velocities["vx"][3] = float("nan")
        out, results = curlsim.simulate_batch(positions, shot_nums, velocities, errors, seeds)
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

    def test_output_arrays_the_library_cannot_write_are_refused(self):
        shot = arrays.velocities(0.0, -2.4, 0)
        positions = np.stack([position(GUARDS_AND_HOUSE)] * 4)
        results = np.full(4, 99, np.int32)
        with tempfile.NamedTemporaryFile() as file:
            file.write(bytes(positions.nbytes))
            file.flush()
            mapped = np.memmap(file.name, np.float32, "r", shape=positions.shape)
            frozen = np.zeros(4, np.int32)
            frozen.flags.writeable = False
            wider = np.zeros((5, 16, 2), np.float32)
            cases = [
                ("a read-only memory map", (mapped, results), "out positions is read-only"),
                ("read-only results", (np.zeros_like(positions), frozen),
                 "out results is read-only"),
                ("float64 positions", (np.zeros(positions.shape), results),
                 "out positions must be of dtype float32, not float64"),
                ("big-endian positions", (np.zeros(positions.shape, ">f4"), results),
                 "out positions must be of dtype float32, not >f4"),
                ("int64 results", (np.zeros_like(positions), np.zeros(4, np.int64)),
                 "out results must be of dtype int32, not int64"),
                ("too few positions", (np.zeros((3, 16, 2), np.float32), results),
                 "out positions must have shape (4, 16, 2), not (3, 16, 2)"),
                ("every other position", (np.zeros((8, 16, 2), np.float32)[::2], results),
                 "out positions must be C-contiguous"),
                ("a list", (positions.tolist(), results),
                 "out positions must be a NumPy array, not list"),
                ("one array", np.zeros_like(positions),
                 "out must be a pair (positions_after, results)"),
                ("positions one shot on", (wider[1:], results),
                 "out positions shares memory with positions (out positions may only be "
                 "positions itself)"),
                ("results inside the positions", (np.zeros_like(positions),
                                                  positions[0, :2].reshape(-1).view(np.int32)),
                 "out results shares memory with positions"),
            ]
            for name, out, message in cases:
                with self.subTest(name):
                    given = wider[:4] if name == "positions one shot on" else positions
                    kept = given.tobytes()
                    with self.assertRaises(ValueError) as refused:
                        curlsim.simulate_batch(given, 6, shot, out=out)
                    self.assertIn(message, str(refused.exception))
                    self.assertEqual(given.tobytes(), kept)
                    self.assertEqual(results.tolist(), [99] * 4, "nothing written")

    def test_values_numpy_would_cast_are_refused(self):
        # Each would be played as another value: a shot_num of 2**32 + 6 as 6,
        # a curl of 256 as 0, a seed of 2**32 + 1 as 1.
        shot = arrays.velocities(0.0, -2.4, 0)
        shot_velocity = curlsim.ShotVelocity(0.0, -2.4, 0)
        positions = np.zeros((2, 16, 2), np.float32)
        hand_made = np.zeros(2, arrays.VELOCITY_DTYPE)
        hand_made["curl"] = [1, 2]
        for name, call, message in [
                ("velocities of curl 300", lambda: arrays.velocities(0.0, -2.4, 300),
                 "velocities: curl 300 is not 0 or 1"),
                ("velocities of curl -1", lambda: arrays.velocities([0.0, 0.1], -2.4, [0, -1]),
                 "velocities: curl -1 is not 0 or 1"),
                ("create_shots of curl 0.7", lambda: arrays.create_shots(2.0, 4.0, [1, 0.7]),
                 "create_shots: curl 0.7 is not 0 or 1"),
                ("a velocity array of curl 2", lambda: curlsim.simulate_batch(positions, 0,
                                                                              hand_made),
                 "simulate_batch: velocities' curl 2 is not 0 or 1"),
                ("shot_nums beyond 32 bits",
                 lambda: curlsim.simulate_batch(positions, [0, 2**32 + 6], shot),
                 "simulate_batch: shot_nums 4294967302 is not a whole number"),
                ("shot_nums 6.5", lambda: curlsim.simulate_batch(positions, [0, 6.5], shot),
                 "simulate_batch: shot_nums 6.5 is not a whole number"),
                ("seeds beyond 32 bits",
                 lambda: curlsim.simulate_batch(positions, 0, shot, 0.1, [1, 2**32 + 1]),
                 "simulate_batch: seeds 4294967297 is not a whole number from 0 to 4294967295"),
                ("seeds beyond 64 bits",
                 lambda: curlsim.simulate_batch(positions, 0, shot, 0.1, [1, 2**64]),
                 "simulate_batch: seeds 18446744073709551616 is not a whole number"),
                ("seeds 1.5", lambda: curlsim.simulate_batch(positions, 0, shot, 0.1, 1.5),
                 "simulate_batch: seeds 1.5 is not a whole number"),
                ("a time limit beyond 32 bits",
                 lambda: curlsim.simulate_batch(positions, 0, shot, 0.0, 0, 2**32 - 1),
                 "simulate_batch: time_limit_ms 4294967295 is not a whole number"),
                ("shot_nums of another length",
                 lambda: curlsim.simulate_batch(positions, [0, 1, 2], shot),
                 "simulate_batch: shot_nums must be one number or 2 of them, not (3,)"),
                ("an error NaN", lambda: curlsim.simulate_batch(positions, 0, shot,
                                                                [0.1, float("nan")], 1),
                 "simulate_batch: errors nan is not a finite number of metres from 0"),
                ("an error for all, infinite",
                 lambda: curlsim.simulate_batch(positions, 0, shot, float("inf"), 1),
                 "simulate_batch: errors inf is not a finite number of metres from 0"),
                ("an error beyond float32",
                 lambda: curlsim.simulate_batch(positions, 0, shot, [0.1, 1e39], 1),
                 "simulate_batch: errors 1e+39 is not a finite number of metres from 0"),
                ("a negative error", lambda: curlsim.simulate_batch(positions, 0, shot,
                                                                    [-0.1, 0.1], 1),
                 "simulate_batch: errors -0.1 is not a finite number of metres from 0"),
                ("simulate's error NaN",
                 lambda: curlsim.simulate(curlsim.GameState(), shot_velocity, float("nan"), 1),
                 "simulate: error nan is not a finite number of metres from 0")]:
            with self.subTest(name):
                with self.assertRaises(ValueError) as refused:
                    call()
                self.assertIn(message, str(refused.exception))
        # Whole numbers held as floats (an observation's shot_num) are the numbers.
        out, results = curlsim.simulate_batch(positions, np.array([0.0, 1.0]), shot)
        self.assertEqual(results.tolist(), [0, 0])
        self.assertEqual(out[:, :2].tolist(), [[out[0, 0].tolist(), [0.0, 0.0]],
                                               [[0.0, 0.0], out[0, 0].tolist()]])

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
