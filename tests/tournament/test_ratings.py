"""curling-tournament ratings as a user runs it, on round robins of the
baselines: its list agrees with a maximum-likelihood fit computed here
independently (numerical derivatives, straight from the game lines), pools
runs and counts a tournament's games once, and refuses files that cannot be
rated together.

usage: test_ratings.py TOURNAMENT DRAW RANDOM GREEDY PLAYER
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOURNAMENT, DRAW, RANDOM, GREEDY, PLAYER = sys.argv[1:6]
ELO_PER_NATURAL = 400.0 / math.log(10.0)


def play(folder, name, players, *options):
    path = os.path.join(folder, name)
    subprocess.run([TOURNAMENT, "--quiet", "--concurrency", "2", "--results", path, *options,
                    *players], check=True, stdout=subprocess.DEVNULL)
    return path


def ratings(*args):
    return subprocess.run([TOURNAMENT, "ratings", *args], capture_output=True, text=True)


def games_of(path):
    with open(path) as f:
        lines = [json.loads(line) for line in f]
    return [g for g in lines if g["type"] == "game"]


def independent_fit(games, names, anchor, virtual_games=2.0):
    """The model's maximum likelihood by Newton's method on numerical
    derivatives: strengths (Elo / ELO_PER_NATURAL), the hammer of B in the
    first end, and log nu; virtual games half won by each side of a pairing
    that met, and as many between equals half won by the hammer."""
    free = [n for n in names if n != anchor]
    met = {tuple(sorted((g["A"], g["B"]))) for g in games}
    any_draw = any(g["winner"] == "none" for g in games)

    def log_likelihood(x):
        theta = {anchor: 0.0, **{n: x[i] for i, n in enumerate(free)}}
        h = x[len(free)]
        nu = math.exp(x[len(free) + 1]) if any_draw else 0.0

        def probabilities(first, second, second_has_hammer):
            a = math.exp(theta[first])
            b = math.exp(theta[second] + (h if second_has_hammer else 0.0))
            d = nu * math.sqrt(a * b)
            z = a + b + d
            return a / z, b / z, d / z

        total = 0.0
        for g in games:
            p_a, p_b, p_d = probabilities(g["A"], g["B"], True)
            total += math.log({"A": p_a, "B": p_b, "none": p_d}[g["winner"]])
        for first, second in met:
            p_first, p_second, _ = probabilities(first, second, False)
            total += virtual_games / 2 * (math.log(p_first) + math.log(p_second))
        # The hammer's own virtual games between equals, half won with it.
        with_hammer = 1.0 / (1.0 + math.exp(-h))
        total += virtual_games / 2 * (math.log(with_hammer) + math.log(1.0 - with_hammer))
        return total

    size = len(free) + (2 if any_draw else 1)
    x = [0.0] * size
    if any_draw:
        x[-1] = math.log(0.2)
    eps = 1e-4
    for _ in range(100):
        def shifted(*moves):
            y = list(x)
            for i, step in moves:
                y[i] += step
            return log_likelihood(y)

        base = log_likelihood(x)
        grad = [(shifted((i, eps)) - shifted((i, -eps))) / (2 * eps) for i in range(size)]
        hess = [[(shifted((i, eps), (j, eps)) - shifted((i, eps), (j, -eps))
                  - shifted((i, -eps), (j, eps)) + shifted((i, -eps), (j, -eps))) / (4 * eps * eps)
                 for j in range(size)] for i in range(size)]
        # Solve -hess * step = grad by Gaussian elimination.
        m = [[-hess[i][j] for j in range(size)] + [grad[i]] for i in range(size)]
        for c in range(size):
            pivot = max(range(c, size), key=lambda r: abs(m[r][c]))
            m[c], m[pivot] = m[pivot], m[c]
            for r in range(size):
                if r != c:
                    f = m[r][c] / m[c][c]
                    m[r] = [m[r][k] - f * m[c][k] for k in range(size + 1)]
        step = [m[i][size] / m[i][i] for i in range(size)]
        scale = 1.0
        while scale > 1e-8 and log_likelihood([x[i] + scale * step[i] for i in range(size)]) < base:
            scale /= 2
        x = [x[i] + scale * step[i] for i in range(size)]
        if max(abs(scale * s) for s in step) < 1e-9:
            break
    elo = {anchor: 0.0, **{n: ELO_PER_NATURAL * x[i] for i, n in enumerate(free)}}
    return elo, ELO_PER_NATURAL * x[len(free)], (math.exp(x[-1]) if any_draw else 0.0)


class Ratings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        os.chmod(cls.folder, 0o755)  # players may run as a user of their own
        four = ["draw=" + DRAW, "random=" + RANDOM, "greedy=" + GREEDY, "player=" + PLAYER]
        cls.first = play(cls.folder, "first.jsonl", four, "--games", "8", "--ends", "2",
                         "--seed", "1")
        cls.second = play(cls.folder, "second.jsonl", four[:2] + four[3:], "--games", "6",
                          "--ends", "2", "--seed", "2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_list_agrees_with_an_independent_fit_of_the_pooled_games(self):
        done = ratings("--json", "--anchor", "player", self.first, self.second)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = json.loads(done.stdout)
        games = games_of(self.first) + games_of(self.second)
        self.assertEqual(out["games"], len(games))
        names = ["draw", "random", "greedy", "player"]
        elo, hammer, nu = independent_fit(games, names, "player")
        listed = {p["name"]: p for p in out["players"]}
        for name in names:
            self.assertAlmostEqual(listed[name]["elo"], elo[name], delta=0.5, msg=name)
        self.assertAlmostEqual(out["model"]["hammer_elo"], hammer, delta=0.5)
        self.assertAlmostEqual(out["model"]["draw_nu"], nu, delta=1e-3)
        # Sorted, each with its games and score, its interval around it.
        ranked = [p["elo"] for p in out["players"]]
        self.assertEqual(ranked, sorted(ranked, reverse=True))
        for p in out["players"]:
            mine = [g for g in games if p["name"] in (g["A"], g["B"])]
            self.assertEqual(p["games"], len(mine))
            self.assertLessEqual(p["lower"], p["elo"] + 1e-9)
            self.assertGreaterEqual(p["upper"], p["elo"] - 1e-9)
        self.assertIsNone(out["players"][-1]["los_next"])

    def test_one_tournament_twice_counts_once_and_the_table_reads(self):
        copy = os.path.join(self.folder, "copy.jsonl")
        shutil.copy(self.first, copy)
        done = ratings("--json", self.first, copy)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(json.loads(done.stdout)["games"], len(games_of(self.first)))
        text = ratings("--bootstrap", "50", self.first)
        self.assertEqual(text.returncode, 0, text.stderr)
        self.assertIn("anchored on draw at 0", text.stdout)
        self.assertIn("Rank", text.stdout)

    def test_two_copies_of_one_deterministic_player_share_one_rank(self):
        # Without noise, the draw baseline against itself: every pair split
        # one game each; the greedy one plays both copies alike.
        path = play(self.folder, "copies.jsonl",
                    ["a=" + DRAW, "b=" + DRAW, "c=" + GREEDY],
                    "--games", "4", "--ends", "1", "--noise", "0", "--seed", "1")
        games = games_of(path)
        # Every game was played out by players that threw their stones.
        self.assertEqual(len(games), 12)
        self.assertTrue(all(g["reason"] == "score" and len(g["points"]["A"]) == 1 for g in games))
        with open(path) as f:
            table = [json.loads(line) for line in f][-1]
        copies = [r for r in table["pairings"] if {r["first"], r["second"]} == {"a", "b"}]
        self.assertEqual(copies[0]["pentanomial"], [0, 0, 2, 0, 0])  # every pair 1/2-1/2
        done = ratings("--json", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        players = json.loads(done.stdout)["players"]
        listed = {p["name"]: p for p in players}
        self.assertEqual(listed["a"]["rank"], listed["b"]["rank"])
        self.assertEqual(listed["a"]["elo"], listed["b"]["elo"])
        order = [p["name"] for p in players]
        first_copy = "a" if order.index("a") < order.index("b") else "b"
        self.assertEqual(listed[first_copy]["los_next"], 0.5)
        text = ratings(path)
        self.assertIn("50.0%", text.stdout)

    def test_files_that_cannot_be_rated_together_are_refused(self):
        other_ends = play(self.folder, "three-ends.jsonl", ["draw=" + DRAW, "random=" + RANDOM],
                          "--games", "2", "--ends", "3")
        renamed = play(self.folder, "renamed.jsonl", ["draw=" + RANDOM, "greedy=" + GREEDY],
                       "--games", "2", "--ends", "2")
        apart = play(self.folder, "apart.jsonl", ["x=" + GREEDY, "y=" + PLAYER],
                     "--games", "2", "--ends", "2")
        for files, words in [([self.first, other_ends], "another game"),
                             ([self.first, renamed], "the name draw stands for"),
                             ([self.second, apart], "not all joined by games"),
                             ([self.first, "--anchor", "nobody"], "--anchor nobody")]:
            done = ratings(*files)
            self.assertEqual(done.returncode, 2, files)
            self.assertIn(words, done.stderr)
            self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
