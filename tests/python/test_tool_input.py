"""The tools that read records and results files (tools/replay.py,
sample_situations.py, end_scores.py, placements.py) on files they cannot
read: each names the file and the line and exits 2, in one line, never with
a stack trace; and a value quoted from a file is cut short."""

import json
import os
import shutil
import sys
import tempfile
import unittest

from kit_support import SOURCE_DIR, run

TOOLS = os.path.join(SOURCE_DIR, "tools")
DEEP = "[" * 100000 + "]" * 100000
MATCH = {"type": "match", "format": 2, "players": {"A": "alpha", "B": "beta"},
         "options": {"ends": 1, "rules": "mixed-doubles", "time_ms": 1000, "noise": 0.145,
                     "seed": 1}}


def commands(path):
    """Each tool's command line that reads the record at `path` (or its folder)."""
    folder = os.path.dirname(path)
    return {"replay": [os.path.join(TOOLS, "replay.py"), path],
            "sample_situations": [os.path.join(TOOLS, "sample_situations.py"), path],
            "end_scores": [os.path.join(TOOLS, "end_scores.py"), path],
            "end_scores --mixed-doubles": [os.path.join(TOOLS, "end_scores.py"),
                                           "--mixed-doubles", folder],
            "placements": [os.path.join(TOOLS, "placements.py"), folder]}


class BadFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tool-input-test-")
        self.path = os.path.join(self.folder, "game.jsonl")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_tool(self, command, text):
        with open(self.path, "w", encoding="utf-8") as file:
            file.write(text)
        return run([sys.executable, "-B", *command], timeout=60)

    def assert_refused(self, status, out, err, message):
        self.assertEqual((status, out), (2, ""), err)
        self.assertNotIn("Traceback", err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertIn(f"{self.path}: ", err)
        self.assertIn(message, err)

    def test_lines_that_are_not_json_are_named(self):
        for name, text, message in [
                ("100000 brackets", DEEP + "\n", "line 1 is not JSON (nested deeper than this "
                                                 "tool reads)"),
                ("100000 brackets after the match line", json.dumps(MATCH) + "\n" + DEEP + "\n",
                 "line 2 is not JSON (nested deeper than this tool reads)"),
                ("objects nested 100000 deep", '{"a":' * 100000 + "1" + "}" * 100000 + "\n",
                 "line 1 is not JSON (nested deeper than this tool reads)"),
                ("a number of 5000 digits", '{"type":"match","format":' + "7" * 5000 + "}\n",
                 "line 1 is not JSON (a number of more digits than this tool reads)"),
                ("text", "Team  1  2\n", "line 1 is not JSON (Expecting value)")]:
            for tool, command in commands(self.path).items():
                with self.subTest(name, tool=tool):
                    self.assert_refused(*self.run_tool(command, text), message)

    def test_lines_without_their_fields_are_named(self):
        placement = {"type": "placement", "end": 0, "decider": "B", "placement": "house",
                     "hammer": "B", "power_plays": {"A": 1, "B": 1}, "stones": [[0, 0]] * 16}
        result = {"type": "result", "winner": "B", "reason": "score", "score": {"A": 0, "B": 2},
                  "points": {"A": [0], "B": [2]}, "time_ms": {"A": 0, "B": 0}}
        record = [MATCH, placement, result]
        for name, tools, lines, message in [
                ("a game line without points", ["end_scores"],
                 [{"type": "game", "reason": "score"}],
                 "line 1 is not a game line (KeyError('points'))"),
                ("a placement line without its end",
                 ["end_scores --mixed-doubles", "placements"],
                 [MATCH, {"type": "placement"}, result],
                 "line 2 is not a placement line (no \"end\")"),
                ("an end without its placement", ["end_scores --mixed-doubles", "placements"],
                 [MATCH, result], "not a record of a played-out game (KeyError(0))"),
                ("a match line without options", ["sample_situations", "replay"],
                 [{"type": "match"}], "line 1 is not a match line (no \"options\")"),
                ("points that are no numbers", ["end_scores --mixed-doubles", "placements"],
                 record[:2] + [dict(result, points={"A": ["x"], "B": [2]})],
                 "line 3 is not a result line (\"points\" of A is not a list of whole numbers)")]:
            text = "".join(json.dumps(line) + "\n" for line in lines)
            for tool in tools:
                with self.subTest(name, tool=tool):
                    self.assert_refused(*self.run_tool(commands(self.path)[tool], text), message)

    def test_a_value_quoted_from_the_file_is_cut_short(self):
        for name, match, message in [
                ("a rule set of 100000 letters", dict(MATCH, options={"rules": "x" * 100000}),
                 "line 1: rules 'xxxxxxxx"),
                ("a format nested 900 deep", dict(MATCH, format=json.loads("[" * 900 + "]" * 900)),
                 "record format [[[[[[[[")]:
            with self.subTest(name):
                status, out, err = self.run_tool(commands(self.path)["replay"],
                                                 json.dumps(match) + "\n")
                self.assert_refused(status, out, err, message)
                self.assertIn("...", err)
                self.assertLess(len(err), 300, err)


if __name__ == "__main__":
    unittest.main()
