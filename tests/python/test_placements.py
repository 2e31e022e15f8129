"""tools/placements.py and tools/end_scores.py --mixed-doubles on a folder of
small hand-made records: a mixed doubles game with a power play, a standard
game and an unfinished game, which both leave out."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.environ["CURLING_SOURCE_DIR"], "tools")


def record(rules, placements, points, reason="score"):
    lines = [{"type": "match", "format": 2, "players": {"A": "alpha", "B": "beta"},
              "options": {"ends": len(points["A"]), "rules": rules, "time_ms": 1000,
                          "noise": 0.145, "seed": 1}}]
    for end, (decider, placement, hammer) in enumerate(placements):
        lines.append({"type": "placement", "end": end, "decider": decider,
                      "placement": placement, "hammer": hammer, "power_plays": {"A": 1, "B": 1},
                      "stones": [[0, 0]] * 16})
    if reason is not None:
        score = {team: sum(points[team]) for team in points}
        lines.append({"type": "result", "winner": "A" if score["A"] > score["B"] else "B",
                      "reason": reason, "score": score, "points": points,
                      "time_ms": {"A": 0, "B": 0}})
    return "".join(json.dumps(line) + "\n" for line in lines)


class Placements(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="placements-test-")
        games = {
            # B takes the house and scores 2; A, deciding, takes its power
            # play and scores 3; B, deciding, takes the house and A steals 1.
            "game-1.jsonl": record("mixed-doubles",
                                   [("B", "house", "B"), ("A", "powerplay", "A"),
                                    ("B", "house", "B")],
                                   {"A": [0, 3, 1], "B": [2, 0, 0]}),
            "standard.jsonl": record("standard", [], {"A": [1], "B": [0]}),
            "unfinished.jsonl": record("mixed-doubles", [("B", "guard", "A")],
                                       {"A": [0], "B": [0]}, reason=None),
        }
        for name, text in games.items():
            with open(os.path.join(cls.folder, name), "w") as f:
                f.write(text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def tool(self, *args):
        done = subprocess.run([sys.executable, "-B", *args], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_counts_each_players_decisions_and_hammer_ends(self):
        out = self.tool(os.path.join(TOOLS, "placements.py"), self.folder)
        self.assertIn("1 mixed doubles games", out)
        alpha = out[out.index("alpha"):out.index("beta")]
        beta = out[out.index("beta"):]
        self.assertIn("deciding 1 ends: house 0.0%, guard 0.0%, power play 100.0%", alpha)
        self.assertIn("with the hammer and a power play: +3.00 (1 end)", alpha)
        self.assertIn("deciding 2 ends: house 100.0%, guard 0.0%, power play 0.0%", beta)
        # B's hammer ends: +2, then a steal of 1.
        self.assertIn("no power play:   +0.50 [", beta)

    def test_win_table_counts_split_by_power_play(self):
        out = self.tool(os.path.join(TOOLS, "end_scores.py"), "--mixed-doubles", self.folder)
        rows = [line for line in out.splitlines() if line.startswith("{")]
        counts = [json.loads(row.rstrip(",").replace("{", "[").replace("}", "]")) for row in rows]
        without, power_play = counts
        self.assertEqual(sum(without), 2)
        self.assertEqual(without[8 + 2], 1)   # B's two with the hammer
        self.assertEqual(without[8 - 1], 1)   # A's steal against B's hammer
        self.assertEqual(power_play[8 + 3], 1)
        self.assertEqual(sum(power_play), 1)


if __name__ == "__main__":
    unittest.main()
