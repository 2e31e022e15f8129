"""The ctypes binding: the records' layouts against the compiler's, and the
four functions against what the library promises."""

import ctypes
import math
import os
import subprocess
import sys
import unittest

from kit_support import SOURCE_DIR, probe

import curlsim


class Layout(unittest.TestCase):
    def test_records_match_the_c_layout(self):
        c_fields = {}
        for kind, name, *numbers in probe():
            with self.subTest(name):
                if kind == "record":
                    record = getattr(curlsim, name)
                    self.assertEqual((ctypes.sizeof(record), ctypes.alignment(record)),
                                     tuple(map(int, numbers)), "size, alignment")
                elif kind == "field":
                    record_name, field = name.split(".")
                    c_fields.setdefault(record_name, []).append(field)
                    descriptor = getattr(getattr(curlsim, record_name), field)
                    self.assertEqual((descriptor.offset, descriptor.size),
                                     tuple(map(int, numbers)), "offset, size")
        self.assertEqual(set(c_fields),
                         {"StonePosition", "GameState", "ShotTarget", "ShotVelocity",
                          "MotionFrame", "MotionEvent"})
        for record_name, fields in c_fields.items():
            python_fields = [f[0] for f in getattr(curlsim, record_name)._fields_]
            self.assertEqual(python_fields, fields, record_name)

    def test_sheet_constants_match_the_c_header(self):
        constants = {name: float(value) for kind, name, value in
                     (line for line in probe() if line[0] == "constant")}
        exported = {name for name in curlsim.__all__ if name.isupper() and name != "LIBRARY_PATH"}
        self.assertEqual(set(constants), exported)
        for name, value in constants.items():
            python_value = getattr(curlsim, name)
            if name == "IN_HOUSE_LIMIT":  # a float32 in C
                python_value = ctypes.c_float(python_value).value
            self.assertEqual(python_value, value, name)


def state_with_stones(shot_num, *stones):
    state = curlsim.GameState(shot_num=shot_num, current_end=3, last_end=9)
    for index, (x, y) in enumerate(stones):
        state.stones[index] = curlsim.StonePosition(x, y)
    return state


class Functions(unittest.TestCase):
    def test_a_created_shot_rests_on_its_target(self):
        targets = [(curlsim.TEE_X, curlsim.TEE_Y, 0), (curlsim.TEE_X, curlsim.TEE_Y, 1),
                   (1.6, 6.2, 0), (3.1, 3.9, 1)]
        for x, y, curl in targets:
            with self.subTest(target=(x, y), curl=curl):
                velocity = curlsim.create_shot(x, y, curl)
                self.assertEqual(velocity.curl, curl)
                self.assertLess(velocity.vy, 0)  # toward the house
                state = curlsim.GameState()
                self.assertEqual(curlsim.simulate(state, velocity), 0)
                self.assertEqual(state.shot_num, 1)
                rest = state.stones[0]
                self.assertLess(math.hypot(rest.x - x, rest.y - y), 1e-4, (rest.x, rest.y))

    def test_perturbed_shot_played_exactly_gives_the_same_bytes(self):
        aim = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y + 0.3, 1)
        # A stone near the tee and a guard, so that some errors lead to collisions.
        start = state_with_stones(2, (2.4, 4.7), (2.2, 7.5))
        played_velocities = set()
        for error, seed in [(0.145, 1), (0.145, 987654321), (0.5, 2**32 - 1), (0.03, 42)]:
            with self.subTest(error=error, seed=seed):
                played = curlsim.perturb_shot(aim, error, seed)
                self.assertNotEqual((played.vx, played.vy), (aim.vx, aim.vy))
                self.assertEqual(played.curl, aim.curl)
                played_velocities.add((played.vx, played.vy))

                with_error, exact = start.copy(), start.copy()
                self.assertEqual(curlsim.simulate(with_error, aim, error, seed),
                                 curlsim.simulate(exact, played, 0.0, 0))
                self.assertEqual(bytes(with_error), bytes(exact))
                self.assertNotEqual(bytes(exact), bytes(start))
        self.assertEqual(len(played_velocities), 4)

    def test_refused_arguments(self):
        aim = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0)
        # simulate returns -1 and leaves the state as it was.
        for shot_num, velocity, error, limit in [
                (16, aim, 0.0, -1), (-1, aim, 0.0, -1),
                (0, curlsim.ShotVelocity(math.nan, -2.0, 0), 0.0, -1),
                (0, aim, 0.0, -2)]:
            with self.subTest(shot_num=shot_num, velocity=velocity, error=error, limit=limit):
                state = state_with_stones(shot_num, (2.4, 4.7))
                before = bytes(state)
                self.assertEqual(curlsim.simulate(state, velocity, error, 5, limit), -1)
                self.assertEqual(bytes(state), before)
        with self.assertRaises(ValueError):
            curlsim.create_shot(math.inf, 4.88, 0)
        with self.assertRaises(ValueError):
            curlsim.perturb_shot(aim, -1.0, 5)
        with self.assertRaises(ValueError):
            curlsim.simulate(curlsim.GameState(), aim, 0.1, 2**32)

    def test_values_ctypes_would_wrap_are_refused(self):
        # Each would reach the library as another value: a curl of 256 as 0,
        # the other curl; a time limit of 2**32 - 1 as -1, no limit at all.
        aim = curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0)
        state = state_with_stones(3, (2.4, 4.7))
        before = bytes(state)
        velocity = curlsim.ShotVelocity(0.0, -2.4, 1)
        for name, call, message in [
                ("create_shot curl 300", lambda: curlsim.create_shot(2.0, 4.0, 300),
                 "create_shot: curl 300 is not 0 or 1"),
                ("create_shot curl 256", lambda: curlsim.create_shot(2.0, 4.0, 256),
                 "create_shot: curl 256 is not 0 or 1"),
                ("create_shot curl 0.5", lambda: curlsim.create_shot(2.0, 4.0, 0.5),
                 "create_shot: curl 0.5 is not 0 or 1"),
                ("create_shot beyond float32", lambda: curlsim.create_shot(1e39, 4.0, 0),
                 "create_shot: target (1e+39, 4.0) is not finite as float32 metres"),
                ("a velocity of curl 256", lambda: curlsim.ShotVelocity(0.0, -2.4, 256),
                 "ShotVelocity: curl 256 is not 0 or 1"),
                ("a curl set to 2", lambda: setattr(velocity, "curl", 2),
                 "ShotVelocity: curl 2 is not 0 or 1"),
                ("a shot_num beyond 32 bits", lambda: setattr(state, "shot_num", 2**32 + 3),
                 "GameState: shot_num 4294967299 is not a whole number from -2147483648 to "
                 "2147483647"),
                ("simulate's time limit beyond 32 bits",
                 lambda: curlsim.simulate(state, aim, 0.0, 0, 2**32 - 1),
                 "simulate: time_limit_ms 4294967295 is not a whole number"),
                ("simulate's seed 1.5", lambda: curlsim.simulate(state, aim, 0.1, 1.5),
                 "simulate: seed 1.5 is not a whole number from 0 to 4294967295"),
                ("simulate_motion's time limit",
                 lambda: curlsim.simulate_motion(state, aim, 0.1, 0.0, 0, 2**31),
                 "simulate_motion: time_limit_ms 2147483648 is not a whole number"),
                ("simulate_motion's seed", lambda: curlsim.simulate_motion(state, aim, 0.1, 0.1, -1),
                 "simulate_motion: seed -1 is not a whole number"),
                ("simulate's error negative", lambda: curlsim.simulate(state, aim, -0.1, 5),
                 "simulate: error -0.1 is not a finite number of metres from 0"),
                ("simulate's error infinite", lambda: curlsim.simulate(state, aim, math.inf, 5),
                 "simulate: error inf is not a finite number of metres from 0"),
                ("perturb_shot's error NaN", lambda: curlsim.perturb_shot(aim, math.nan, 5),
                 "perturb_shot: error nan is not a finite number of metres from 0"),
                ("perturb_shot's velocity NaN",
                 lambda: curlsim.perturb_shot(curlsim.ShotVelocity(math.nan, -2.0, 0), 0.1, 5),
                 "perturb_shot: velocity ShotVelocity(nan, -2.0, 0) is not finite")]:
            with self.subTest(name):
                with self.assertRaises(ValueError) as refused:
                    call()
                self.assertIn(message, str(refused.exception))
                self.assertEqual(bytes(state), before, "nothing played")
                self.assertEqual(velocity.curl, 1)
        with self.assertRaisesRegex(TypeError, "simulate: velocity must be a curlsim.ShotVelocity"):
            curlsim.simulate(state, (0.0, -2.4, 0))
        # The forms of 0 and 1 that mean them still do.
        for curl in (True, 1.0, 1, ctypes.c_uint8(1).value):
            with self.subTest(curl=curl):
                self.assertEqual(curlsim.create_shot(2.0, 4.0, curl).curl, 1)
                self.assertEqual(curlsim.ShotVelocity(0.0, -2.4, curl).curl, 1)

    def test_time_limit_stops_the_stone_on_its_way(self):
        state = curlsim.GameState()
        curlsim.simulate(state, curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, 0),
                         time_limit_ms=5000)
        self.assertGreater(state.stones[0].y, curlsim.FAR_HOG_LINE_Y)  # still far from home
        self.assertLess(state.stones[0].y, curlsim.RELEASE_Y)

    def test_motion_is_the_shot_that_simulate_plays(self):
        # A hit on a stone on the tee: the struck stone stays in the house, the
        # thrown one runs on out of play. The buffers start too small for it.
        state = state_with_stones(1, (curlsim.TEE_X, curlsim.TEE_Y))
        shot = curlsim.create_shot(curlsim.TEE_X, 2.0, 1)
        expected = state.copy()
        expected_result = curlsim.simulate(expected, shot)
        result, frames, events = curlsim.simulate_motion(state, shot, 0.01)
        self.assertEqual(result, expected_result)
        self.assertEqual(bytes(state), bytes(expected))
        self.assertGreater(len(frames), 512)
        self.assertEqual(bytes(frames[-1].stones), bytes(expected.stones))
        self.assertEqual(frames[0].stones[1].y, ctypes.c_float(curlsim.RELEASE_Y).value)
        kinds = [(event.kind, event.stone) for event in events]
        self.assertEqual(kinds, [(curlsim.MOTION_COLLISION, 0), (curlsim.MOTION_REST, 0),
                                 (curlsim.MOTION_REMOVAL, 1)])
        self.assertEqual(curlsim.simulate_motion(state, shot, 0.0), (-1, [], []))

    def test_library_path_from_the_environment(self):
        code = "import curlsim; print(curlsim.LIBRARY_PATH)"
        python_dir = os.path.join(SOURCE_DIR, "python")
        environment = dict(os.environ, PYTHONPATH=python_dir, CURLSIM_LIBRARY="/nonexistent.so")
        failed = subprocess.run([sys.executable, "-c", code], env=environment,
                                capture_output=True, text=True, timeout=30)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn("ImportError: curlsim: cannot load the simulator library /nonexistent.so",
                      failed.stderr)
        # Without it: build/lib next to python/ (named also when it cannot be loaded).
        del environment["CURLSIM_LIBRARY"]
        default = subprocess.run([sys.executable, "-c", code], env=environment,
                                 capture_output=True, text=True, timeout=30)
        self.assertIn(os.path.join(os.path.realpath(SOURCE_DIR), "build/lib/libcurlsim.so"),
                      default.stdout + default.stderr)


if __name__ == "__main__":
    unittest.main()
