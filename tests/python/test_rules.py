"""The rules helpers (python/curlrules.py) against the referee: its constants
and openings as its own code prints them, and real games of both rule sets as
curling-match records them."""

import os
import shutil
import tempfile
import unittest

from kit_support import GREEDY, PLAYER, RANDOM, TAKEOUT_PLAYER, play_match, probe, python_command
from record_rules import disagreements

import curlrules
import curlsim


class TheRefereesCode(unittest.TestCase):
    def test_constants_rule_sets_and_openings(self):
        lines = probe()
        rules = {name: float(value) for kind, name, value in
                 (line for line in lines if line[0] == "rule")}
        self.assertTrue(rules)
        for name, value in rules.items():
            self.assertEqual(getattr(curlrules, name), value, name)

        delivered = {line[1]: (int(line[2]), int(line[3])) for line in lines
                     if line[0] == "delivered"}
        self.assertEqual(set(delivered), set(curlrules.RULE_SETS))
        for name, (first, last) in delivered.items():
            self.assertEqual((curlrules.first_delivered_stone(name),
                              curlrules.last_delivered_stone(name)), (first, last), name)
            self.assertEqual(list(curlrules.delivered_stones(name)), list(range(first, last + 1)))

        # "opening PLACEMENT choice [side] POSITION x0 y0 ... x15 y15"
        openings = [line[1:] for line in lines if line[0] == "opening"]
        self.assertEqual(len(openings), 4)
        for words in openings:
            split = words.index("POSITION")
            reply, numbers = words[:split], [float(n) for n in words[split + 1:]]
            with self.subTest(reply=reply):
                self.assertEqual(reply[0], "PLACEMENT")
                side = reply[2] if len(reply) == 3 else None
                stones = [tuple(curlrules.float32(v) for v in numbers[i:i + 2])
                          for i in range(0, len(numbers), 2)]
                self.assertEqual(curlrules.opening_stones(reply[1], side), stones)


def stones(**placed):
    """16 stones out of play but those named s0 to s15."""
    result = [(0.0, 0.0)] * curlsim.STONES_PER_END
    for name, xy in placed.items():
        result[int(name[1:])] = xy
    return result


TEE = (curlsim.TEE_X, curlsim.TEE_Y)
GUARD = (curlsim.TEE_X, 8.0)


class Positions(unittest.TestCase):
    def test_scoring(self):
        # Stones of the hammer team (B here) are the odd ones.
        for name, position, expected in [
                ("no stone", stones(), (None, 0)),
                ("the nearest stone outside the house", stones(s1=GUARD), (None, 0)),
                ("a stone just touching the outer ring", stones(s1=(2.375, 6.84)), ("B", 1)),
                ("equally near", stones(s0=(2.0, 4.88), s1=(2.75, 4.88)), (None, 0)),
                ("two nearer than the other's nearest",
                 stones(s1=TEE, s3=(2.375, 5.3), s0=(2.375, 5.6), s5=(2.375, 6.0)), ("B", 2)),
                ("the other team has no stone in play",
                 stones(s0=TEE, s2=(1.0, 5.0), s4=(0.3, 4.88), s6=GUARD), ("A", 2))]:
            with self.subTest(name):
                self.assertEqual(curlrules.score_end(position, "B"), expected)
        # A GameState's stones do as well as pairs.
        state = curlsim.GameState()
        state.stones[1] = curlsim.StonePosition(*TEE)
        self.assertEqual(curlrules.score_end(state.stones, "A"), ("A", 1))

    def test_free_guard_zone(self):
        # Stones 0 and 2 in front of the house, 1 on the tee; 0 and 2 are the
        # opponent's of an odd stone, 1 the opponent's of an even one.
        before = stones(s0=GUARD, s1=TEE, s2=(2.375, 7.0))
        for rules, shot, taken_out, void in [
                # The standard game: an opponent's stone that lay in the zone,
                # taken out by one of stones 0 to 4.
                ("standard", 3, [0], True),
                ("standard", 3, [2], True),
                ("standard", 5, [0], False),
                ("standard", 3, [1], False),  # its own stone
                ("standard", 4, [1], False),  # the opponent's, in the house
                ("standard", 4, [0], False),  # its own guard
                # Mixed doubles: any stone, taken out by one of stones 2 to 4.
                ("mixed-doubles", 3, [0], True),
                ("mixed-doubles", 3, [1], True),
                ("mixed-doubles", 4, [0, 2], True),
                ("mixed-doubles", 5, [0], False),
                ("mixed-doubles", 2, [1], True),
                ("mixed-doubles", 3, [], False)]:  # the delivered stone left play alone
            with self.subTest(rules=rules, shot=shot, taken_out=taken_out):
                after = [(0.0, 0.0) if i in taken_out else xy for i, xy in enumerate(before)]
                if taken_out:
                    after[shot] = (2.0, 4.5)  # the delivered stone, at rest in the house
                self.assertEqual(
                    curlrules.breaks_free_guard_zone(rules, shot, before, after), void)
        self.assertEqual(curlrules.voided_shot(stones(s0=GUARD, s1=TEE), 1),
                         stones(s0=(curlrules.float32(GUARD[0]), curlrules.float32(GUARD[1]))))

    def test_mixed_doubles_hammer_and_decider(self):
        for decider, choice, hammer in [("A", "house", "A"), ("A", "guard", "B"),
                                        ("B", "powerplay", "B"), ("B", "guard", "A")]:
            self.assertEqual(curlrules.hammer_of(decider, choice), hammer)
        # After a scored end the team that did not score; after a blank end the
        # team that delivered first (not the hammer's).
        for hammer, score, decider in [("B", ("B", 2), "A"), ("B", ("A", 1), "B"),
                                       ("B", (None, 0), "A"), ("A", (None, 0), "B")]:
            score = curlrules.EndScore(*score)
            self.assertEqual(curlrules.decider_after(hammer, score), decider)
        self.assertEqual([curlrules.usable_power_plays(left, end, 8)
                          for left, end in [(1, 0), (1, 7), (0, 3), (1, 8)]], [1, 1, 0, 0])

    def test_refused_arguments(self):
        for call in [lambda: curlrules.first_delivered_stone("doubles"),
                     lambda: curlrules.opening_stones("house", "+"),
                     lambda: curlrules.opening_stones("powerplay"),
                     lambda: curlrules.opening_stones("powerplay", "left"),
                     lambda: curlrules.hammer_of("C", "house"),
                     lambda: curlrules.score_end(stones()[:15], "A"),
                     lambda: curlrules.usable_power_plays(2, 0, 8)]:
            with self.assertRaises(ValueError):
                call()


class Records(unittest.TestCase):
    """Games the referee played: every fact the helpers give must be the record's."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="rules-test-")
        os.chmod(cls.directory, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def play(self, name, player_a, player_b, *options):
        lines = play_match(player_a, player_b, os.path.join(self.directory, name), *options)
        self.assertIn(lines[-1]["reason"], ("score", "draw"), lines[-1])
        return lines

    def test_helpers_agree_with_the_referee(self):
        takeout = python_command(TAKEOUT_PLAYER)
        clear = takeout + " --clear"
        exact = ["--noise", "0", "--ends", "2"]
        mixed = ["--rules", "mixed-doubles"]
        # Each game, and what it must show among the facts checked.
        games = [
            ("standard", [PLAYER, PLAYER, "--seed", "11"], {"scored end", "next hammer"}),
            ("standard void shots", [PLAYER, takeout, *exact], {"void", "not void"}),
            ("standard blank ends", [clear, clear, *exact], {"blank end", "next hammer"}),
            ("mixed doubles", [GREEDY, RANDOM, *mixed, "--seed", "3"],
             {"scored end", "next decider", "opening stones (house)"}),
            ("mixed doubles void shots", [RANDOM, takeout, *mixed, *exact], {"void", "not void"}),
            # Tied at 0, extra ends up to the tenth, each decided by the team
            # that delivered first in the blank end before.
            ("mixed doubles blank ends", [clear, clear, *mixed, *exact],
             {"blank end", "opening stones (guard)", "void"}),
        ]
        for name, arguments, expected in games:
            with self.subTest(name):
                found, checked = disagreements(self.play(name + ".jsonl", *arguments))
                self.assertEqual(found, [])
                self.assertLessEqual(expected, set(checked), checked)


if __name__ == "__main__":
    unittest.main()
