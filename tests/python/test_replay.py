"""tools/replay.py on records made by curling-match: untouched, with one
coordinate changed, and on files that are not records."""

import json
import os
import shutil
import struct
import sys
import tempfile
import unittest

from kit_support import (GREEDY, PLAYER, RANDOM, REPLAY, TAKEOUT_PLAYER, play_match,
                         python_command, run)


def next_float32(value):
    """The float32 just above `value` (a positive, finite float32)."""
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    return struct.unpack("<f", struct.pack("<I", bits + 1))[0]


class Replay(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="replay-test-")
        # The bundled player against itself, with the execution error: the
        # velocities played differ from those sent.
        cls.noisy = os.path.join(cls.directory, "noisy.jsonl")
        cls.noisy_lines = play_match(PLAYER, PLAYER, cls.noisy, "--seed", "11")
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

        with_format = [dict(self.noisy_lines[0], format=1)] + self.noisy_lines[1:]
        # Format 2: a record from before the players' names.
        nameless = {k: v for k, v in self.noisy_lines[0].items() if k != "names"}
        format_2 = [dict(nameless, format=2)] + self.noisy_lines[1:]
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
                ("float32 text", self.write("short.jsonl", short_text), len(shots)),
                ("no result", self.write("cut.jsonl", no_result),
                 sum(1 for line in no_result if line["type"] == "shot"))]:
            with self.subTest(name):
                status, out, err = self.replay(path)
                self.assertEqual((status, err), (0, ""), out)
                self.assertIn(f"replays exactly ({count} shots", out)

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
                ("format 4", [dict(match, format=4)], "record format 4"),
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


if __name__ == "__main__":
    unittest.main()
