"""tools/replay.py on records made by curling-match: untouched, with one
coordinate or one seed changed, and on files that are not records; and the
seeds of tools/shot_seeds.py, as curling-match makes them."""

import json
import os
import shutil
import struct
import sys
import tempfile
import unittest

from kit_support import (GREEDY, PLAYER, RANDOM, REPLAY, SOURCE_DIR, TAKEOUT_PLAYER, play_match,
                         python_command, run)

sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import shot_seeds  # noqa: E402


def next_float32(value):
    """The float32 just above `value` (a positive, finite float32)."""
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    return struct.unpack("<f", struct.pack("<I", bits + 1))[0]


class Replay(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="replay-test-")
        # The bundled player against itself, with the execution error: the
        # velocities played differ from those sent; with a public seed, and
        # with a secret one (the default).
        cls.noisy = os.path.join(cls.directory, "noisy.jsonl")
        cls.noisy_lines = play_match(PLAYER, PLAYER, cls.noisy, "--seed", "11")
        cls.secret = os.path.join(cls.directory, "secret.jsonl")
        cls.secret_lines = play_match(PLAYER, PLAYER, cls.secret, "--ends", "3")
        # A player that takes out guards in the free guard zone, so some shots are void.
        cls.voids = os.path.join(cls.directory, "voids.jsonl")
        cls.void_lines = play_match(PLAYER, python_command(TAKEOUT_PLAYER), cls.voids,
                                    "--noise", "0", "--ends", "2")
        # Mixed doubles: each end opens with its two positioned stones.
        cls.mixed = os.path.join(cls.directory, "mixed.jsonl")
        cls.mixed_lines = play_match(GREEDY, RANDOM, cls.mixed, "--rules", "mixed-doubles",
                                     "--seed", "3")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def replay(self, path):
        return run([sys.executable, REPLAY, path], timeout=60)

    def write(self, name, lines):
        path = os.path.join(self.directory, name)
        with open(path, "w", encoding="utf-8") as file:
            file.writelines(line if isinstance(line, str) else json.dumps(line) + "\n"
                            for line in lines)
        return path

    def test_records_from_the_referee_replay_exactly(self):
        shots = [line for line in self.noisy_lines if line["type"] == "shot"]
        self.assertTrue(any(s["played"] != s["sent"] for s in shots))
        self.assertTrue(any(line["type"] == "shot" and line["void"] for line in self.void_lines))

        # Formats 1 to 3: before the record said how its seeds were made.
        old_options = {k: v for k, v in self.noisy_lines[0]["options"].items()
                       if k != "shot_seeds"}
        old_match = dict(self.noisy_lines[0], options=old_options)
        with_format = [dict(old_match, format=1)] + self.noisy_lines[1:]
        # Format 2: a record from before the players' names.
        nameless = {k: v for k, v in old_match.items() if k != "names"}
        format_2 = [dict(nameless, format=2)] + self.noisy_lines[1:]
        format_3 = [dict(old_match, format=3)] + self.noisy_lines[1:]
        no_result = self.noisy_lines[:40]  # as a killed match leaves it
        # Positions written as the shortest text of their float32 value, as a
        # writer other than the referee may: equal once read as float32.
        short_text = [dict(line, stones=[[float(f"{v:.9g}") for v in xy] for xy in line["stones"]])
                      if line["type"] == "shot" else line for line in self.noisy_lines]
        self.assertNotEqual(short_text, self.noisy_lines)
        for name, path, count in [
                ("noisy", self.noisy, len(shots)),
                ("void shots", self.voids, sum(1 for l in self.void_lines if l["type"] == "shot")),
                ("format 1", self.write("format.jsonl", with_format), len(shots)),
                ("format 2", self.write("format2.jsonl", format_2), len(shots)),
                ("format 3", self.write("format3.jsonl", format_3), len(shots)),
                ("float32 text", self.write("short.jsonl", short_text), len(shots)),
                ("no result", self.write("cut.jsonl", no_result),
                 sum(1 for line in no_result if line["type"] == "shot"))]:
            with self.subTest(name):
                status, out, err = self.replay(path)
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn(f"replays exactly ({count} shots", out)

    def test_every_seed_is_checked_against_its_derivation(self):
        secret_shots = sum(1 for line in self.secret_lines if line["type"] == "shot")
        self.assertEqual(self.secret_lines[-2]["type"], "secret")
        for name, path, shots, said in [
                ("public", self.noisy, self.noisy_lines, "every seed the one its public seed gives"),
                ("secret", self.secret, self.secret_lines, "every seed the one its secret gives")]:
            with self.subTest(name):
                status, out, err = self.replay(path)
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn(said, out)
        # Cut short before its secret line: nothing to check its seeds against.
        cut = self.secret_lines[:20]
        status, out, err = self.replay(self.write("secret-cut.jsonl", cut))
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn("cut short before its secret line", out)

        def changed(lines, index, change):
            lines = json.loads(json.dumps(lines))
            change(lines[index])
            return lines

        def bump_listed(line):
            line["seeds"][5] += 1

        def bump_seed(line):
            line["seed"] += 1

        def bump_sent(line):
            line["sent"]["vx"] += 0.001

        public_shot = next(i for i, line in enumerate(self.noisy_lines) if line["type"] == "shot"
                           and (line["end"], line["shot"]) == (0, 5))
        secret_shot = next(i for i, line in enumerate(self.secret_lines) if line["type"] == "shot"
                           and (line["end"], line["shot"]) == (0, 5))
        for name, lines, message in [
                ("a listed seed changed", changed(self.secret_lines, -2, bump_listed),
                 "end 1 shot 6: seed"),
                ("a public seed changed", changed(self.noisy_lines, public_shot, bump_seed),
                 "end 1 shot 6: seed"),
                ("a seed on a secret game's shot line",
                 changed(self.secret_lines, secret_shot, lambda line: line.update(seed=1)),
                 "end 1 shot 6: a seed on the shot line"),
                ("a velocity sent that its seed does not play as recorded",
                 changed(self.secret_lines, secret_shot, bump_sent), "end 1 shot 6: played"),
                ("a seed too few", changed(self.secret_lines, -2, lambda line: line["seeds"].pop()),
                 f"the secret line lists {secret_shots - 1} seeds for {secret_shots} shots")]:
            with self.subTest(name):
                status, out, err = self.replay(self.write("seeds.jsonl", lines))
                self.assertEqual((status, err), (1, ""), out)
                self.assertTrue(out.startswith(message), out)

    def test_a_game_from_a_situation_replays_from_its_stones(self):
        # The position before the seventh stone of the noisy game's second end.
        first_end = next(line for line in self.noisy_lines if line["type"] == "end")
        sixth = next(line for line in self.noisy_lines
                     if line["type"] == "shot" and line["end"] == 1 and line["shot"] == 5)
        situation = {"name": "noisy end 2 shot 7", "rules": "standard", "end": 1,
                     "score": first_end["totals"], "hammer": first_end["next_hammer"],
                     "clock_ms": {"A": 100000, "B": 100000}, "shot": 6,
                     "stones": sixth["stones"]}
        start = self.write("situation.jsonl", [situation])
        record = os.path.join(self.directory, "started.jsonl")
        lines = play_match(GREEDY, RANDOM, record, "--start", start, "--ends", "3")
        self.assertEqual(lines[0]["start"]["stones"], sixth["stones"])
        shots = [line for line in lines if line["type"] == "shot"]
        self.assertEqual((shots[0]["end"], shots[0]["shot"]), (1, 6))
        status, out, err = self.replay(record)
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn(f"replays exactly ({len(shots)} shots", out)

    def test_mixed_doubles_replays_from_each_ends_placement(self):
        lines = self.mixed_lines
        shots = [line for line in lines if line["type"] == "shot"]
        ends = len([line for line in lines if line["type"] == "placement"])
        self.assertGreaterEqual(ends, 8)
        self.assertEqual(len(shots), 10 * ends)
        status, out, err = self.replay(self.mixed)
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn(f"replays exactly ({len(shots)} shots in {ends} ends)", out)

        # The house stone of the first end moved by 1 cm: its first shot that
        # touches it, or the first at all, no longer matches.
        moved = json.loads(json.dumps(lines))
        first_placement = next(i for i, line in enumerate(moved) if line["type"] == "placement")
        moved[first_placement]["stones"][1][1] += 0.01
        status, out, err = self.replay(self.write("moved.jsonl", moved))
        self.assertEqual(status, 1, out + err)
        self.assertTrue(out.startswith("end 1 shot 3: the stones differ"), out)
        self.assertIn("stone 1: ", out)

        # An end without its placement line before its first shot.
        missing = [line for i, line in enumerate(lines) if i != first_placement]
        status, out, err = self.replay(self.write("missing.jsonl", missing))
        self.assertEqual((status, out), (2, ""))
        self.assertIn("end 1 has no placement line before its first shot", err)

    def test_a_changed_coordinate_is_named(self):
        lines = self.noisy_lines
        shot_lines = [i for i, line in enumerate(lines) if line["type"] == "shot"]
        # A shot late in an end, a stone in play in it, and an empty place.
        index = next(i for i in shot_lines[40:] if lines[i]["shot"] >= 8
                     and lines[i]["stones"][3] != [0, 0])
        empty = lines[index]["stones"].index([0, 0])
        x, y = lines[index]["stones"][3]
        for change, stone, position, apart in [
                ("one float32 step in x", 3, [next_float32(x), y], "e-07 m apart"),
                ("1 cm in y", 3, [x, y + 0.01], "0.01 m apart"),
                ("a stone where there is none", empty, [2.0, 5.0], "5.39 m apart")]:
            with self.subTest(change):
                changed = json.loads(json.dumps(lines))
                changed[index]["stones"][stone] = position
                status, out, err = self.replay(self.write("changed.jsonl", changed))
                self.assertEqual(status, 1, out + err)
                end, shot = lines[index]["end"], lines[index]["shot"]
                self.assertTrue(out.startswith(f"end {end + 1} shot {shot + 1}: the stones differ"), out)
                self.assertIn(f"stone {stone}: ", out)
                self.assertIn(apart, out)

    def test_files_that_are_not_records(self):
        match, first_shot = self.noisy_lines[0], self.noisy_lines[1]
        no_stones = {k: v for k, v in first_shot.items() if k != "stones"}
        for name, lines, message in [
                ("empty", [], "the file is empty"),
                ("text", ["Team  1  2\n"], "line 1 is not JSON"),
                ("no match line", [first_shot], "the first line is not of type \"match\""),
                ("format 6", [dict(match, format=6)], "record format 6"),
                ("shot seeds of no derivation",
                 [dict(match, options=dict(match["options"], shot_seeds="hidden"))],
                 "\"shot_seeds\" is neither"),
                ("a secret game with a seed",
                 [dict(match, options=dict(match["options"], shot_seeds="secret"))],
                 "\"shot_seeds\" is neither"),
                ("a secret line in a public game",
                 [match, first_shot, self.secret_lines[-2]], "a secret line where none was due"),
                ("shot without stones", [match, no_stones], "line 2 is not a shot line"),
                ("shot out of order", [match, first_shot, first_shot],
                 "line 3: end 1 shot 1 where end 1 shot 2 was due")]:
            with self.subTest(name):
                status, out, err = self.replay(self.write("bad.jsonl", lines))
                self.assertEqual((status, out), (2, ""))
                self.assertEqual(err.count("\n"), 1, err)
                self.assertIn(message, err)
        status, out, err = self.replay(os.path.join(self.directory, "missing.jsonl"))
        self.assertEqual((status, out), (2, ""))
        self.assertIn("cannot read it", err)


class ShotSeeds(unittest.TestCase):
    # SipHash-2-4 under the key 00 01 .. 0f of the messages 00 01 .. n-1: its
    # authors' reference vectors for n = 0, 1, 7, 8, 15 and 63, as numbers.
    VECTORS = {0: 0x726fdb47dd0e0e31, 1: 0x74f839c593dc67fd, 7: 0xab0200f58b01d137, 8: 0x93f5f5799a932462,
               15: 0xa129ca6149be45e5, 63: 0x958a324ceb064572}

    def test_siphash_gives_its_authors_reference_vectors(self):
        key = bytes(range(16))
        for length, expected in self.VECTORS.items():
            with self.subTest(length=length):
                self.assertEqual(shot_seeds.siphash24(key, bytes(range(length))), expected)

    def test_both_derivations_give_curling_match_s_seeds(self):
        # The values its own tests pin (tests/seeds/seeds_test.cpp).
        key = bytes(range(16))
        for name, seed, expected in [
                ("public", shot_seeds.public_shot_seed(1, 0, 0), 1153489756),
                ("public", shot_seeds.public_shot_seed(7, 9, 15), 2982158454),
                ("secret", shot_seeds.secret_shot_seed(key, 0, 0), 4176247979),
                ("secret", shot_seeds.secret_shot_seed(key, 9, 15), 2983927584),
                ("secret", shot_seeds.secret_shot_seed(key, 12, 3), 3805260710)]:
            with self.subTest(name, expected=expected):
                self.assertEqual(seed, expected)

    def test_the_mixer_gives_curling_match_s_public_seeds_for_a_whole_game(self):
        # Pinned by curling-match's own tests (tests/seeds/mixer_golden_test.cpp):
        # odd seeds, and every shot of a game folded, so that no end or shot escapes.
        self.assertEqual(shot_seeds.public_shot_seed(1, 9, 15), 2928208886)
        self.assertEqual(shot_seeds.public_shot_seed((1 << 64) - 1, 7, 11), 256543848)
        folded = 0
        for end in range(10):
            for shot in range(16):
                folded = (folded * 31 + shot_seeds.public_shot_seed(42, end, shot)) & shot_seeds.MASK
        self.assertEqual(folded, 0xB4C117599F9BE6C7)


if __name__ == "__main__":
    unittest.main()
