"""The environments' contract with the Gymnasium API: types and shapes, the
same episode from the same seed, terminated at the end of the game, rewards
that are the ends' scores; and the vectorised one against the single one."""

import math
import unittest

import kit_support  # noqa: F401  (puts python/ on the path)

import numpy as np

import curlrules
import curlsim
from curlsim import env


def episode(environment, seed, actions):
    """Every (observation, reward, terminated, truncated) of one game."""
    observation, info = environment.reset(seed=seed)
    steps = [(observation, 0.0, False, False)]
    assert isinstance(info, dict)
    for action in actions:
        observation, reward, terminated, truncated, info = environment.step(action)
        steps.append((observation, reward, terminated, truncated))
        if terminated:
            break
    return steps


def sampled_actions(space, seed, count=40):
    rng = np.random.default_rng(seed)
    return [space.sample(rng) for _ in range(count)]


class Contract(unittest.TestCase):
    CASES = [  # opponent, ends, action kind
        (env.draw_to_tee, 1, "target"),
        (env.greedy, 1, "target"),
        (env.draw_to_tee, 2, "velocity"),
    ]

    def test_types_shapes_and_termination(self):
        for opponent, ends, action in self.CASES:
            with self.subTest(opponent=opponent.__name__, ends=ends, action=action):
                environment = env.CurlingEnv(opponent=opponent, ends=ends, action=action)
                self.assertEqual(environment.action_space.shape, (3,))
                steps = episode(environment, 5, sampled_actions(environment.action_space, 5))
                for observation, reward, terminated, truncated in steps:
                    self.assertEqual((observation.shape, observation.dtype),
                                     ((env.OBSERVATION_SIZE,), np.float32))
                    self.assertTrue(environment.observation_space.contains(observation))
                    self.assertIsInstance(reward, float)
                    self.assertIsInstance(terminated, bool)
                    self.assertFalse(truncated)
                # The agent throws 8 stones an end; only the last step terminates.
                self.assertEqual(len(steps) - 1, 8 * ends)
                self.assertEqual([s[2] for s in steps], [False] * (8 * ends) + [True])
                # Rewards come at the ends and add up to the margin.
                rewards = [s[1] for s in steps]
                self.assertEqual([r for i, r in enumerate(rewards) if i % 8], [0.0] * (7 * ends))
                self.assertEqual(sum(rewards), steps[-1][0][35])

    def test_the_same_seed_gives_the_same_episode(self):
        environment = env.CurlingEnv(opponent=env.greedy)
        actions = sampled_actions(environment.action_space, 9)
        first, again, other = (episode(environment, seed, actions) for seed in (1, 1, 2))
        as_bytes = [[o.tobytes() for o, *_ in e] for e in (first, again, other)]
        self.assertEqual(as_bytes[0], as_bytes[1])
        self.assertNotEqual(as_bytes[0], as_bytes[2])

    def test_the_vector_restarts_finished_games_and_keeps_their_last_observation(self):
        vector = env.VectorCurlingEnv(3, ends=1)
        observations, _ = vector.reset(seed=4)
        self.assertEqual(observations.shape, (3, env.OBSERVATION_SIZE))
        rng = np.random.default_rng(0)
        for step in range(8):
            observations, rewards, terminated, truncated, info = vector.step(
                vector.action_space.sample(rng))
            self.assertEqual((rewards.shape, terminated.shape, truncated.shape), ((3,), (3,), (3,)))
            self.assertEqual(terminated.tolist(), [step == 7] * 3)
        self.assertTrue(np.array_equal(info["final_observation"][:, 35], rewards))
        self.assertTrue(np.all(observations[:, :33] == 0.0), "new games, agent to throw")


class Refusals(unittest.TestCase):
    def test_arguments_that_would_play_another_game_are_refused(self):
        # ends=0 never terminates; error=nan voids every shot; ends=11 has no
        # room in a record; count=0 steps nothing.
        for name, kwargs, message in [
                ("no ends", {"ends": 0}, "ends 0 is not a whole number from 1 to 10"),
                ("more ends than a game has", {"ends": curlrules.MAX_ENDS + 1},
                 "ends 11 is not a whole number from 1 to 10"),
                ("half an end", {"ends": 1.5}, "ends 1.5 is not a whole number"),
                ("an error of NaN", {"error": math.nan},
                 "error nan is not a finite number of metres from 0"),
                ("an infinite error", {"error": math.inf}, "error inf is not a finite number"),
                ("an error beyond float32", {"error": 1e39}, "error 1e+39 is not a finite number"),
                ("a negative error", {"error": -0.1}, "error -0.1 is not a finite number"),
                ("no games", {"count": 0}, "count 0 is not a whole number from 1"),
                ("an opponent that is no policy", {"opponent": "greedy"},
                 "opponent must be a policy(state, hammer_is_mine), not 'greedy'"),
                ("an unknown action kind", {"action": "speed"},
                 "action must be one of ['target', 'velocity'], not 'speed'")]:
            with self.subTest(name):
                with self.assertRaises(ValueError) as refused:
                    env.VectorCurlingEnv(**dict({"count": 2}, **kwargs))
                self.assertIn(message, str(refused.exception))
        # The ends from 1 to the most a game has, and an exact shot, are games.
        for ends, error in [(1, 0.0), (curlrules.MAX_ENDS, 0.145)]:
            with self.subTest(ends=ends, error=error):
                environment = env.CurlingEnv(ends=ends, error=error)
                self.assertEqual(environment.reset(seed=1)[0].shape, (env.OBSERVATION_SIZE,))

    def test_steps_that_cannot_be_played_are_refused(self):
        def nan_policy(state, hammer_is_mine):  # pylint: disable=unused-argument
            return curlsim.ShotVelocity(math.nan, -2.5, 0)

        for name, environment, action, message in [
                ("a target of NaN", env.CurlingEnv(), [math.nan, 4.5, 0],
                 "step: the action of game 0, [nan, 4.5, 0.0], is not finite"),
                ("a velocity beyond float32", env.CurlingEnv(action="velocity"), [0.0, -1e39, 1],
                 "step: the action of game 0, [0.0, -inf, 1.0], is not finite"),
                ("four numbers", env.CurlingEnv(), [2.0, 4.0, 0.0, 1.0],
                 "step: actions of shape (1, 4), where (1, 3) are due"),
                ("an opponent that plays NaN", env.CurlingEnv(opponent=nan_policy),
                 [2.375, 4.88, 0],
                 "opponent nan_policy played ShotVelocity(nan, -2.5, 0): not a "
                 "curlsim.ShotVelocity of finite numbers")]:
            with self.subTest(name):
                environment.reset(seed=3)
                with self.assertRaises(ValueError) as refused:
                    environment.step(action)
                self.assertIn(message, str(refused.exception))


if __name__ == "__main__":
    unittest.main()
