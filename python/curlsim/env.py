"""Environments with the Gymnasium API (reset, step), without Gymnasium: the
agent plays one end, or a game of several, of the standard game against an
opponent policy. Needs NumPy.

    env = CurlingEnv(opponent=greedy, ends=1)
    observation, info = env.reset(seed=1)
    observation, reward, terminated, truncated, info = env.step([2.375, 4.88, 0])

The agent is team "A", the opponent "B"; B holds the hammer of the first end,
then the hammer goes by the score. A game has 1 to curlrules.MAX_ENDS ends,
and no extra end. Every shot is played with the execution error `error`
(metres, finite, from 0), each drawn from its own seed, and both sides'
shots go through the batch call (VectorCurlingEnv steps many games in one
call a shot). A void shot under the free guard zone is taken back as the
referee takes it.

Action: a float32 array of 3. action="target": (x, y, curl), the rest point
aimed at with nothing in the way; action="velocity": (vx, vy, curl). curl is
1 for a value of 0.5 or more, else 0. Every number must be finite.

Observation: a float32 array of 36: the 16 stones' x and y (0, 0 out of play),
then shot_num, the end, 1 if the agent holds the hammer, and the agent's score
less the opponent's. Reward: the agent's points less the opponent's, given at
the end of each end. terminated: after the last end; truncated: never.

Opponent policies: policy(state, hammer_is_mine) -> ShotVelocity, given the
position as a curlsim.GameState. draw_to_tee and greedy ship here.
"""

import ctypes

import numpy as np

import curlrules
import curlsim
from curlsim import arrays, checks

__all__ = ["Box", "CurlingEnv", "VectorCurlingEnv", "draw_to_tee", "greedy", "OBSERVATION_SIZE"]

OBSERVATION_SIZE = 36
AGENT, OPPONENT = "A", "B"


class Box:
    """A space of float32 arrays between low and high, as Gymnasium's Box."""

    def __init__(self, low, high):
        self.low = np.asarray(low, np.float32)
        self.high = np.asarray(high, np.float32)
        self.shape = self.low.shape
        self.dtype = np.dtype(np.float32)

    def sample(self, rng):
        return rng.uniform(self.low, self.high).astype(np.float32)

    def contains(self, value):
        value = np.asarray(value)
        return (value.shape == self.shape and bool(np.all(value >= self.low))
                and bool(np.all(value <= self.high)))

    def __repr__(self):
        return f"Box({self.low.tolist()}, {self.high.tolist()})"


_ACTION_SPACES = {
    # A rest point anywhere across the sheet, from behind the back line to the hog line.
    "target": Box([0.0, 0.0, 0.0], [curlsim.SHEET_WIDTH, curlsim.FAR_HOG_LINE_Y, 1.0]),
    "velocity": Box([-1.0, -5.0, 0.0], [1.0, 0.0, 1.0]),
}
_OBSERVATION_SPACE = Box(
    [0.0] * 32 + [0.0, 0.0, 0.0, -80.0],
    [max(curlsim.SHEET_WIDTH, curlsim.RELEASE_Y)] * 32 + [16.0, 100.0, 1.0, 80.0])


def draw_to_tee(state, hammer_is_mine):  # pylint: disable=unused-argument
    """Every stone drawn to the tee, curls alternating."""
    return curlsim.create_shot(curlsim.TEE_X, curlsim.TEE_Y, (state.shot_num // 2) % 2)


# The greedy policy's candidates: draws over the house and guards, both curls.
_GREEDY_TARGETS = [(x, y, curl) for x in np.linspace(1.4, 3.35, 7)
                   for y in (3.6, 4.3, 4.88, 5.5, 6.4, 8.0) for curl in (0, 1)]


def greedy(state, hammer_is_mine):
    """The candidate draw (and the takeouts of opponent stones) that leaves
    the best score for its side if the end stopped now, played without error."""
    # Teams from the thrower's view: "A" the policy's own.
    hammer = "A" if hammer_is_mine else "B"
    me_team = "A"
    targets = list(_GREEDY_TARGETS)
    for index in range(state.shot_num):
        x, y = state.stones[index]
        if curlrules.thrower_of(index, hammer) != me_team and not curlrules.is_out_of_play((x, y)):
            targets += [(x, y - 8.0, 0), (x, y - 8.0, 1)]  # a hit through it
    shots = arrays.create_shots(*zip(*targets))
    start = np.broadcast_to(arrays.positions_of(state), (len(targets), 16, 2))
    after, _ = curlsim.simulate_batch(start, state.shot_num, shots)
    best, best_value = 0, -np.inf
    for i, stones in enumerate(after):
        score = curlrules.score_end([tuple(s) for s in stones], hammer)
        value = score.points if score.scorer == me_team else -score.points
        if value > best_value:
            best, best_value = i, value
    vx, vy, curl = shots[best].tolist()
    return curlsim.ShotVelocity(vx, vy, curl)


class VectorCurlingEnv:
    """n games stepped together; a finished game starts again at once (its
    last observation in info["final_observation"], as Gymnasium's vector
    environments do)."""

    def __init__(self, count, opponent=draw_to_tee, ends=1, error=0.145, action="target"):
        # 1. Arguments that would play another game than asked, or none that ends.
        if action not in _ACTION_SPACES:
            raise ValueError(f"action must be one of {sorted(_ACTION_SPACES)}, not {action!r}")
        if not callable(opponent):
            raise ValueError(f"opponent must be a policy(state, hammer_is_mine), "
                             f"not {opponent!r}")
        self.count = checks.whole_number(count, 1, checks.integer_range(ctypes.c_int32)[1],
                                         "count")
        self.ends = checks.whole_number(ends, 1, curlrules.MAX_ENDS, "ends")
        self.error = checks.execution_error(error, "error")
        self.opponent = opponent
        # 2. The spaces, and every game at its start.
        self.action_kind = action
        self.single_action_space = _ACTION_SPACES[action]
        self.single_observation_space = _OBSERVATION_SPACE
        self.action_space = Box(np.broadcast_to(self.single_action_space.low, (count, 3)),
                                np.broadcast_to(self.single_action_space.high, (count, 3)))
        self.observation_space = Box(
            np.broadcast_to(_OBSERVATION_SPACE.low, (count, OBSERVATION_SIZE)),
            np.broadcast_to(_OBSERVATION_SPACE.high, (count, OBSERVATION_SIZE)))
        self._rng = np.random.default_rng()
        # Each game's state: its position, the end, the score and the hammer.
        self._positions = np.zeros((count, 16, 2), np.float32)
        self._shot_nums = np.zeros(count, np.int32)
        self._end = np.zeros(count, np.int32)
        self._margin = np.zeros(count, np.int32)  # the agent's points less the opponent's
        self._hammer = [curlrules.FIRST_HAMMER] * count
        self._rewards = np.zeros(count, np.float32)  # this step's
        self._done = np.zeros(count, bool)  # finished in this step
        self._new_games(np.arange(count))

    # --- Gymnasium's API ----------------------------------------------------

    def reset(self, seed=None):
        """(observations, info): n new games; `seed` fixes every episode after."""
        if seed is not None:
            self._rng = np.random.default_rng(seed)
        self._new_games(np.arange(self.count))
        self._play_opponents()
        return self._observations(), {}

    def step(self, actions):
        """(observations, rewards, terminated, truncated, info) after the
        agent's shot in every game and the opponent's replies."""
        actions = self._checked(actions)
        self._rewards = np.zeros(self.count, np.float32)
        self._done = np.zeros(self.count, bool)
        # 1. The agent's shots, all in one call.
        self._play(np.arange(self.count), self._velocities(actions))
        # 2. The opponent's, until the agent is to throw or the game is over.
        self._play_opponents()
        # 3. Finished games: their last observation kept, then new games.
        observations = self._observations()
        rewards, terminated = self._rewards.copy(), self._done.copy()
        info = {}
        if terminated.any():
            info["final_observation"] = observations.copy()
            self._new_games(np.flatnonzero(terminated))
            self._play_opponents()
            observations = self._observations()
        truncated = np.zeros(self.count, bool)
        return observations, rewards, terminated, truncated, info

    # --- The games ----------------------------------------------------------

    def _checked(self, actions):
        """The actions as a (count, 3) float32 array, each number finite."""
        with np.errstate(over="ignore"):  # a number beyond float32 is refused just below
            actions = np.asarray(actions, np.float32)
        if actions.shape != (self.count, 3):
            raise ValueError(f"step: actions of shape {actions.shape}, where ({self.count}, 3) "
                             "are due: three numbers for each game")
        wrong = ~np.isfinite(actions)
        if wrong.any():
            game = int(np.argwhere(wrong)[0][0])
            raise ValueError(f"step: the action of game {game}, {actions[game].tolist()}, "
                             "is not finite (as float32)")
        return actions

    def _new_games(self, games):
        self._positions[games] = 0.0
        self._done[games] = False
        self._shot_nums[games] = 0
        self._end[games] = 0
        self._margin[games] = 0
        for game in games:
            self._hammer[game] = curlrules.FIRST_HAMMER

    def _to_throw(self, game):
        return curlrules.thrower_of(int(self._shot_nums[game]), self._hammer[game])

    def _velocities(self, actions):
        curls = (actions[:, 2] >= 0.5).astype(np.uint8)
        if self.action_kind == "velocity":
            return arrays.velocities(actions[:, 0], actions[:, 1], curls)
        return arrays.create_shots(actions[:, 0], actions[:, 1], curls)

    def _play_opponents(self):
        while True:
            games = [g for g in range(self.count)
                     if not self._done[g] and self._to_throw(g) == OPPONENT]
            if not games:
                return
            shots = [self._opponent_shot(g) for g in games]
            self._play(np.array(games), arrays.velocities([s.vx for s in shots],
                                                          [s.vy for s in shots],
                                                          [s.curl for s in shots]))

    def _opponent_shot(self, game):
        shot = self.opponent(self._state(game), self._hammer[game] == OPPONENT)
        if not (isinstance(shot, curlsim.ShotVelocity) and np.isfinite([shot.vx, shot.vy]).all()):
            raise ValueError(f"opponent {getattr(self.opponent, '__name__', self.opponent)} "
                             f"played {shot!r}: not a curlsim.ShotVelocity of finite numbers")
        return shot

    def _state(self, game):
        state = curlsim.GameState(shot_num=int(self._shot_nums[game]),
                                  current_end=int(self._end[game]), last_end=self.ends - 1)
        curlsim.ctypes.memmove(state.stones, self._positions[game].tobytes(), 128)
        return state

    def _play(self, games, velocities):
        """One shot in each of `games`, in one call; then the void shots and ends."""
        # 1. The shots, each with its own seed.
        seeds = self._rng.integers(1, 2**32, len(games), dtype=np.uint32)
        before = self._positions[games]
        after, results = curlsim.simulate_batch(before, self._shot_nums[games], velocities,
                                                self.error, seeds)
        assert np.all(results != -1), "a shot refused: every argument was checked before"
        # 2. The free guard zone, then the end's score once its last stone rests.
        for k, game in enumerate(games):
            shot = int(self._shot_nums[game])
            stones_before = [tuple(s) for s in before[k]]
            stones_after = [tuple(s) for s in after[k]]
            if curlrules.breaks_free_guard_zone(curlrules.STANDARD, shot, stones_before,
                                                stones_after):
                stones_after = curlrules.voided_shot(stones_before, shot)
            self._positions[game] = stones_after
            self._shot_nums[game] = shot + 1
            if shot + 1 == curlsim.STONES_PER_END:
                self._finish_end(game)

    def _finish_end(self, game):
        score = curlrules.score_end([tuple(s) for s in self._positions[game]], self._hammer[game])
        points = score.points if score.scorer == AGENT else -score.points
        self._rewards[game] += points
        self._margin[game] += points
        self._hammer[game] = curlrules.hammer_after(self._hammer[game], score)
        self._end[game] += 1
        self._positions[game] = 0.0
        self._shot_nums[game] = 0
        if self._end[game] == self.ends:
            self._done[game] = True

    def _observations(self):
        observations = np.empty((self.count, OBSERVATION_SIZE), np.float32)
        observations[:, :32] = self._positions.reshape(self.count, 32)
        observations[:, 32] = self._shot_nums
        observations[:, 33] = self._end
        observations[:, 34] = [hammer == AGENT for hammer in self._hammer]
        observations[:, 35] = self._margin
        return observations


class CurlingEnv:
    """One game: the same as a VectorCurlingEnv of one, without the batch axis."""

    def __init__(self, opponent=draw_to_tee, ends=1, error=0.145, action="target"):
        self._vector = VectorCurlingEnv(1, opponent, ends, error, action)
        self.action_space = self._vector.single_action_space
        self.observation_space = self._vector.single_observation_space

    def reset(self, seed=None):
        observations, info = self._vector.reset(seed=seed)
        return observations[0], info

    def step(self, action):
        observations, rewards, terminated, truncated, info = self._vector.step(
            np.asarray(action)[np.newaxis])
        if terminated[0]:
            observation = info["final_observation"][0]
        else:
            observation = observations[0]
        return observation, float(rewards[0]), bool(terminated[0]), bool(truncated[0]), {}
