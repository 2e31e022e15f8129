"""curlsim.record on records made by curling-match: every line handed on as
the file gives it, sorted by kind; the older formats' records read as theirs;
and damaged records refused with a ValueError naming the file and the line."""

import json
import os
import shutil
import sys
import tempfile
import unittest

from kit_support import GREEDY, RANDOM, SOURCE_DIR, play_match

sys.path.insert(0, os.path.join(SOURCE_DIR, "python"))
from curlsim import record  # noqa: E402


def of_type(lines, kind):
    return [line for line in lines if line["type"] == kind]


class ReadRecord(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="record-test-")
        cls.standard = os.path.join(cls.directory, "standard.jsonl")
        cls.standard_lines = play_match(GREEDY, RANDOM, cls.standard, "--ends", "2", "--seed", "5")
        cls.mixed = os.path.join(cls.directory, "mixed.jsonl")
        cls.mixed_lines = play_match(GREEDY, RANDOM, cls.mixed, "--rules", "mixed-doubles",
                                     "--ends", "2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory)

    def write(self, name, lines):
        path = os.path.join(self.directory, name)
        with open(path, "w", encoding="utf-8") as file:
            file.writelines(line if isinstance(line, str) else json.dumps(line) + "\n"
                            for line in lines)
        return path

    def test_a_record_from_the_referee_reads_line_by_line(self):
        for path, lines in [(self.standard, self.standard_lines),
                            (self.mixed, self.mixed_lines)]:
            with self.subTest(path):
                game = record.read(path)
                # Both players really played: each threw, and the game ended by its score.
                self.assertEqual({shot["team"] for shot in of_type(lines, "shot")}, {"A", "B"})
                self.assertEqual(lines[-1]["reason"], "score")
                self.assertEqual(game.format, record.FORMATS[-1])
                self.assertEqual(game.match, lines[0])
                self.assertEqual(game.rules, lines[0]["options"].get("rules"))
                self.assertEqual(game.names, lines[0]["names"])
                self.assertEqual(game.players, lines[0]["players"])
                self.assertEqual(game.options, lines[0]["options"])
                self.assertEqual(game.shots, of_type(lines, "shot"))
                self.assertEqual(game.ends, of_type(lines, "end"))
                self.assertEqual(game.placements, of_type(lines, "placement"))
                self.assertEqual(game.result, lines[-1])
                self.assertEqual(game.lines, list(enumerate(lines, start=1)))
                self.assertIsNone(game.start)
        self.assertEqual(len(record.read(self.mixed).placements),
                         len(of_type(self.mixed_lines, "end")))

    def test_older_formats_read_as_theirs(self):
        match = self.standard_lines[0]
        old_options = {k: v for k, v in match["options"].items() if k != "shot_seeds"}
        old_match = {k: v for k, v in match.items() if k not in ("names", "format")}
        old_match["options"] = old_options
        result = {k: v for k, v in self.standard_lines[-1].items()
                  if k not in ("shots", "tallies")}
        body = self.standard_lines[1:-1] + [result]
        # The players' command lines stand for their names before format 3.
        commands = {"A": "/bin/alpha --fast", "B": "/bin/beta"}
        for name, first, record_format, names in [
                ("no format: format 1", dict(old_match, players=commands), 1, commands),
                ("format 2", dict(old_match, format=2, players=commands), 2, commands),
                ("format 3", dict(old_match, format=3, names=match["names"]), 3, match["names"]),
                ("format 4", dict(match, format=4), 4, match["names"])]:
            with self.subTest(name):
                game = record.read(self.write("old.jsonl", [first] + body))
                self.assertEqual(game.format, record_format)
                self.assertEqual(game.names, names)
                self.assertEqual(game.rules, "standard")
                self.assertEqual(len(game.shots), len(of_type(body, "shot")))
                self.assertEqual(game.result, result)
        # Format 1 has no rule set: the standard game's.
        no_rules = {k: v for k, v in old_options.items() if k != "rules"}
        game = record.read(self.write("old.jsonl", [dict(old_match, options=no_rules)] + body))
        self.assertNotIn("rules", game.options)
        self.assertEqual(game.rules, "standard")

    def test_a_game_cut_short_has_no_result(self):
        cut = self.standard_lines[:7]
        game = record.read(self.write("cut.jsonl", cut))
        self.assertIsNone(game.result)
        self.assertEqual(game.shots, of_type(cut, "shot"))

    def test_damaged_records_are_refused_naming_file_and_line(self):
        lines = self.standard_lines
        shot = next(i for i, line in enumerate(lines) if line["type"] == "shot")
        end = next(i for i, line in enumerate(lines) if line["type"] == "end")

        def changed(index, change):
            copy = json.loads(json.dumps(lines))
            change(copy[index])
            return copy

        def without(index, key):
            return changed(index, lambda line: line.pop(key))

        cut_text = json.dumps(lines[shot])[:40] + "\n"
        for name, damaged, message in [
                ("empty", [], "not a match record: the file is empty"),
                ("a line cut in two", lines[:shot] + [cut_text] + lines[shot + 1:],
                 f"line {shot + 1} is not JSON"),
                ("no match line first", lines[1:], "the first line is not of type \"match\""),
                ("a format to come", changed(0, lambda line: line.update(format=6)),
                 "record format 6, but this reader reads formats 1 to 5 only"),
                ("a rule set unknown",
                 changed(0, lambda line: line["options"].update(rules="triples")),
                 "line 1: rules 'triples' are not a rule set"),
                ("no names in format 5", without(0, "names"),
                 "line 1 is not a match line (no \"names\")"),
                ("a shot of 15 stones",
                 changed(shot, lambda line: line["stones"].pop()),
                 f"line {shot + 1} is not a shot line (\"stones\" is not a list of 16"),
                ("a shot by team C", changed(shot, lambda line: line.update(team="C")),
                 f"line {shot + 1} is not a shot line (\"team\" is 'C', not A or B)"),
                ("a curl of 2",
                 changed(shot, lambda line: line["played"].update(curl=2)),
                 f"line {shot + 1} is not a shot line (\"curl\" is 2, not a whole number from "
                 "0 to 1)"),
                ("a void that is no truth value",
                 changed(shot, lambda line: line.update(void="yes")),
                 f"line {shot + 1} is not a shot line (\"void\" is not true or false)"),
                ("an end line without totals", without(end, "totals"),
                 f"line {end + 1} is not an end line (no \"totals\")"),
                ("a line of no known type", changed(shot, lambda line: line.update(type="pass")),
                 f"line {shot + 1}: unknown line type 'pass'"),
                ("a placement in the standard game",
                 changed(shot, lambda line: line.update(type="placement")),
                 f"line {shot + 1}: unknown line type 'placement'"),
                ("a line after the result", lines + [lines[shot]],
                 f"line {len(lines) + 1}: a line after the result line"),
                ("a result without its score", without(len(lines) - 1, "score"),
                 f"line {len(lines)} is not a result line (no \"score\")")]:
            with self.subTest(name):
                path = self.write("damaged.jsonl", damaged)
                with self.assertRaises(ValueError) as refused:
                    record.read(path)
                self.assertIsInstance(refused.exception, record.RecordError)
                self.assertEqual(str(refused.exception), f"{path}: {refused.exception.reason}")
                self.assertIn(message, refused.exception.reason)
        missing = os.path.join(self.directory, "missing.jsonl")
        with self.assertRaises(record.RecordError) as refused:
            record.read(missing)
        self.assertTrue(str(refused.exception).startswith(f"{missing}: cannot read it"))


if __name__ == "__main__":
    unittest.main()
