"""A learned value of a shot: what the learning example trains and its player
plays. Standard library, NumPy and the curlsim package.

The player considers a fixed set of candidates in every position: draws over
a grid in and in front of the house, both curls, and a hit through each
opponent stone in play. A candidate is described by a few numbers (features)
about it and the position; a small network (one hidden layer of tanh units)
maps them to the value of playing it: the points the thrower's side would
score if the end stopped after the shot, under the execution error.
"""

import math

import numpy as np

import curlrules
import curlsim

FEATURES = 12
HIDDEN = 32

# Draws over the house and the guard area, both curls; hits aim this far
# behind the stone hit.
DRAW_TARGETS = [(x, y, curl) for x in np.linspace(1.45, 3.3, 6)
                for y in (3.7, 4.3, 4.88, 5.5, 6.5, 7.8) for curl in (0, 1)]
HIT_DEPTH = 6.0
ERROR = 0.145  # the referee's execution error unless --noise says otherwise


def teams(shot_num, hammer_is_mine):
    """(hammer, own team) in curlrules' letters, the thrower's side being the
    one that throws stone shot_num."""
    hammer = "A" if hammer_is_mine else "B"
    return hammer, curlrules.thrower_of(shot_num, hammer)


def candidates(stones, shot_num, hammer_is_mine):
    """[(x, y, curl, is_hit)] for a position: the draws, then hits on opponent stones."""
    hammer, own = teams(shot_num, hammer_is_mine)
    result = [(x, y, curl, 0) for x, y, curl in DRAW_TARGETS]
    for index in range(shot_num):
        if curlrules.thrower_of(index, hammer) != own and not curlrules.is_out_of_play(
                stones[index]):
            x, y = stones[index]
            result += [(x, y - HIT_DEPTH, 0, 1), (x, y - HIT_DEPTH, 1, 1)]
    return result


def features(stones, shot_num, hammer_is_mine, candidate):
    """The FEATURES numbers describing one candidate in one position."""
    hammer, own = teams(shot_num, hammer_is_mine)
    x, y, curl, is_hit = candidate
    aim_y = y + HIT_DEPTH if is_hit else y
    near = {True: 3.0, False: 3.0}  # nearest stone to the tee of each side (own: True)
    in_house = {True: 0, False: 0}
    closest = 3.0  # from the aimed point to any stone
    guards = 0  # stones between the aimed point and the hog line, near its line
    for index in range(shot_num):
        stone = stones[index]
        if curlrules.is_out_of_play(stone):
            continue
        mine = curlrules.thrower_of(index, hammer) == own
        distance = math.sqrt(curlrules.squared_tee_distance(stone))
        near[mine] = min(near[mine], distance)
        in_house[mine] += curlrules.in_house(stone)
        closest = min(closest, math.hypot(stone[0] - x, stone[1] - aim_y))
        if abs(stone[0] - x) < 0.3 and aim_y + 0.3 < stone[1] < curlsim.FAR_HOG_LINE_Y:
            guards += 1
    return [x - curlsim.TEE_X, aim_y - curlsim.TEE_Y,
            math.hypot(x - curlsim.TEE_X, aim_y - curlsim.TEE_Y), curl, is_hit,
            near[True], near[False], in_house[True] / 4.0, in_house[False] / 4.0,
            shot_num / 16.0, closest, guards]


def velocity(candidate):
    x, y, curl, _ = candidate
    return curlsim.create_shot(x, y, curl)


class Model:
    """features -> value: tanh(features @ w1 + b1) @ w2 + b2, on standardised features."""

    def __init__(self, seed=0):
        rng = np.random.default_rng(seed)
        self.mean = np.zeros(FEATURES)
        self.scale = np.ones(FEATURES)
        self.w1 = rng.normal(0.0, 1.0 / math.sqrt(FEATURES), (FEATURES, HIDDEN))
        self.b1 = np.zeros(HIDDEN)
        self.w2 = rng.normal(0.0, 1.0 / math.sqrt(HIDDEN), HIDDEN)
        self.b2 = 0.0

    def hidden(self, x):
        return np.tanh((x - self.mean) / self.scale @ self.w1 + self.b1)

    def predict(self, x):
        return self.hidden(np.asarray(x, float)) @ self.w2 + self.b2

    def train_step(self, x, target, rate):
        """One step of gradient descent on the mean squared error; returns it."""
        x = np.asarray(x, float)
        h = self.hidden(x)
        error = h @ self.w2 + self.b2 - target
        n = len(target)
        # Backpropagation through the two layers.
        grad_w2 = h.T @ error / n
        grad_b2 = error.mean()
        grad_h = np.outer(error, self.w2) * (1.0 - h * h)
        grad_w1 = ((x - self.mean) / self.scale).T @ grad_h / n
        grad_b1 = grad_h.mean(axis=0)
        self.w2 -= rate * grad_w2
        self.b2 -= rate * grad_b2
        self.w1 -= rate * grad_w1
        self.b1 -= rate * grad_b1
        return float((error * error).mean())

    def save(self, path):
        np.savez(path, mean=self.mean, scale=self.scale, w1=self.w1, b1=self.b1, w2=self.w2,
                 b2=self.b2)

    @classmethod
    def load(cls, path):
        model = cls()
        with np.load(path) as saved:
            model.mean, model.scale = saved["mean"], saved["scale"]
            model.w1, model.b1, model.w2 = saved["w1"], saved["b1"], saved["w2"]
            model.b2 = float(saved["b2"])
        return model


def best_candidate(model, stones, shot_num, hammer_is_mine):
    """The candidate with the highest predicted value."""
    options = candidates(stones, shot_num, hammer_is_mine)
    values = model.predict([features(stones, shot_num, hammer_is_mine, c) for c in options])
    return options[int(np.argmax(values))]


def scores(positions_after, shot_nums, hammer_is_mine):
    """The thrower's points if each end stopped after its shot (negative: the other side's)."""
    result = np.empty(len(shot_nums))
    for i, (stones, shot_num, mine) in enumerate(zip(positions_after, shot_nums,
                                                     hammer_is_mine)):
        hammer, own = teams(int(shot_num), bool(mine))
        score = curlrules.score_end([tuple(s) for s in stones], hammer)
        result[i] = score.points if score.scorer == own else -score.points
    return result

