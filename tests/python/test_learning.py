"""The learning example: a short training writes weights that its player
loads and plays a whole game with under the referee, every shot a candidate
of the position it was played in."""

import os
import sys
import tempfile
import unittest

from kit_support import DRAW_PLAYER, SOURCE_DIR, play_match, python_command, run

EXAMPLES = os.path.join(SOURCE_DIR, "examples", "python")
sys.path.insert(0, EXAMPLES)
import shot_value  # noqa: E402

import curlsim  # noqa: E402


class Learning(unittest.TestCase):
    def test_trained_weights_play_a_game_of_candidate_shots(self):
        with tempfile.TemporaryDirectory() as scratch:
            weights = os.path.join(scratch, "value.npz")
            status, out, err = run([sys.executable, os.path.join(EXAMPLES, "learn_shot_value.py"),
                                    "--rounds", "2", "--batch", "256", "--out", weights],
                                   timeout=300)
            self.assertEqual(status, 0, err)
            self.assertIn("learned candidate", out)
            value_player = python_command(
                f"{os.path.join(EXAMPLES, 'value_player.py')} --weights {weights}")
            lines = play_match(value_player, python_command(DRAW_PLAYER),
                               os.path.join(scratch, "game.jsonl"), "--ends", "2",
                               # An isolated player sees none of the host's /tmp.
                               "--isolation", "off", timeout=240)
        self.assertEqual(lines[-1]["type"], "result")
        self.assertNotIn("failed", lines[-1])
        shots = [line for line in lines if line.get("type") == "shot"]
        self.assertEqual(len(shots), 32)
        # Each of A's shots (the value player's) is one of the candidates of
        # the position before it: the previous shot's stones in that end.
        empty = [(0.0, 0.0)] * curlsim.STONES_PER_END
        before = {(shot["end"], shot["shot"] + 1): [tuple(s) for s in shot["stones"]]
                  for shot in shots}
        ours = [shot for shot in shots if shot["team"] == "A"]
        self.assertEqual(len(ours), 16)
        for shot in ours:
            stones = before.get((shot["end"], shot["shot"]), empty)
            options = {(c.vx, c.vy, c.curl) for c in map(
                shot_value.velocity,
                shot_value.candidates(stones, shot["shot"], shot["shot"] % 2 == 1))}
            sent = shot["sent"]
            self.assertIn((sent["vx"], sent["vy"], sent["curl"]), options, shot)

if __name__ == "__main__":
    unittest.main()
