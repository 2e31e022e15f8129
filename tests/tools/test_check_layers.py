"""tools/check_layers.py on a small tree: the includes that run against the
layers and the files outside their folder's namespace must each be named,
and what is allowed must pass.

Usage: test_check_layers.py SOURCE_ROOT
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = pathlib.Path(sys.argv.pop(1))
CHECK = SOURCE_ROOT / "tools" / "check_layers.py"

# file -> (text, the fault it holds or None)
TREE = {
    "rules/game.h": ("namespace rules {\nnamespace sheet {\n}  // namespace sheet\n"
                     "}  // namespace rules\n", None),
    "rules/sheet.h": ("namespace rules::sheet {\n}  // namespace rules::sheet\n", None),
    "rules/score.h": ("namespace referee {\nint Score();\n}  // namespace referee\n",
                      "rules/score.h:1: namespace referee in rules/"),
    "rules/helper.cpp": ("namespace {\nint Helper() { return 1; }\n}  // namespace\n",
                         "rules/helper.cpp: no namespace rules"),
    "match/game.h": ('#include "rules/game.h"\nnamespace record {\nclass RecordSink;\n'
                     "}  // namespace record\n\nnamespace match {\n}  // namespace match\n", None),
    "match/main.cpp": ('#include "match/game.h"\nint main() { return 0; }\n', None),
    "match/after.h": ("namespace match {\n}  // namespace match\nnamespace record {\n"
                      "int Wrong();\n}  // namespace record\n", "match/after.h:3: namespace record in match/"),
    "match/other.h": ("namespace record {\nint Wrong();\n}  // namespace record\n",
                      "match/other.h:1: namespace record in match/"),
    "tournament/run.cpp": ('#include "match/game.h"\nnamespace tournament {\n'
                           "}  // namespace tournament\n",
                           "tournament/run.cpp:1: tournament/ includes match/"),
    "physics/exports.cpp": ('extern "C" {\nint curl_version() { return 1; }\n}\n', None),
    "ai/end_scores.inc": ("{0.5, 0.25},\n", None),
}


class CheckLayers(unittest.TestCase):
    def test_each_fault_is_named_and_the_rest_passes(self):
        with tempfile.TemporaryDirectory() as root:
            for name, (text, _) in TREE.items():
                path = pathlib.Path(root) / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            run = subprocess.run([sys.executable, "-B", str(CHECK), root],
                                 capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)
        lines = run.stdout.splitlines()
        faults = [fault for _, fault in TREE.values() if fault]
        for fault in faults:
            self.assertTrue(any(line.startswith(fault) for line in lines),
                            f"{fault!r} not in {lines}")
        self.assertEqual(len(lines), len(faults), lines)

    def test_the_project_passes(self):
        run = subprocess.run([sys.executable, "-B", str(CHECK), str(SOURCE_ROOT)],
                             capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout), (0, ""), run.stderr)


if __name__ == "__main__":
    unittest.main()
