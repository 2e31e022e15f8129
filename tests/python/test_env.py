"""The environments' contract with the Gymnasium API: types and shapes, the
same episode from the same seed, terminated at the end of the game, rewards
that are the ends' scores; and the vectorised one against the single one."""

import unittest

import kit_support  # noqa: F401  (puts python/ on the path)

import numpy as np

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


if __name__ == "__main__":
    unittest.main()
