"""Analysed match reports: a real game, analysed by the real curling-analyse
(a small search and few samples, to be quick), its report made with the
analysis and opened in headless Chromium.

A probe script, added to the page as served, clicks every point of the graph
of the chance to win in turn and notes what the page then shows: the shot
selected, its button's mark, the best shot's path and where the shot sent
would have come to rest with no execution error. Those are compared with the
analysis file and with the library's motion, computed here through the
Python binding.
"""

import json
import math
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from test_report import (BASELINE_GREEDY, LARGEST_PAGE, MATCH, MM, REPORT, Dom, curlsim,
                         open_in_chromium, read_lines, state_before)

ANALYSE = os.environ["CURLING_ANALYSE"]
ANALYSE_ARGS = ["--move-time", "5", "--samples", "8", "--quiet"]

PROBE = b"""<script>
(() => {
  const seen = [];
  const end = (kind) => {
    const rest = document.querySelector(`#sheet .${kind}-rest`);
    if (rest) return [-Number(rest.getAttribute("cx")), Number(rest.getAttribute("cy"))];
    return document.querySelector(`#sheet .${kind}-removal`) ? "removed" : null;
  };
  for (const point of document.querySelectorAll("#win-chart .win-point")) {
    point.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    const info = document.getElementById("shot-info");
    const best = document.querySelector("#sheet .best-path");
    seen.push({ index: Number(point.dataset.index), end: Number(info.dataset.end),
                shot: Number(info.dataset.shot),
                button: document.querySelector("#end-shots button.selected").dataset.mark,
                info_mark: info.querySelector("dd.mark").textContent,
                best_stone: best ? Number(best.dataset.stone) : null,
                best_end: end("best"), intended_end: end("intended") });
  }
  const probe = document.createElement("pre");
  probe.id = "probe";
  probe.textContent = JSON.stringify(seen);
  document.body.appendChild(probe);
})();
</script>"""


def flip(line, worth):
    """Team A's chance to win from an analysis line's thrower's view."""
    return line[worth]["win"] if line["team"] == "A" else 1 - line[worth]["win"]


def thrown_end(lines, shots, index, velocity):
    """Where the library has the thrown stone end (rest, or "removed") when
    the shot is thrown with `velocity` and no error from the recorded
    position before it."""
    shot = shots[index]
    state = state_before(lines, shots, index)
    v = curlsim.ShotVelocity(velocity["vx"], velocity["vy"], velocity["curl"])
    result, frames, events = curlsim.simulate_motion(state, v, 0.1)
    assert result >= 0
    if any(e.kind == curlsim.MOTION_REMOVAL and e.stone == shot["shot"] for e in events):
        return "removed"
    stone = frames[-1].stones[shot["shot"]]
    return (stone.x, stone.y) if (stone.x, stone.y) != (0, 0) else "removed"


def old_header(header, players):
    """The header as an analysis of format 1 wrote it: its players named, no
    digest of its record."""
    old = {key: value for key, value in header.items() if key != "record_digest"}
    return dict(old, format=1, players=players)


def percent(p):
    """As the page writes a chance: one decimal of a percent."""
    return f"{p * 100:.1f}%"


class AnalysedReport(unittest.TestCase):
    """One end of baseline-greedy against the bundled player, each with a
    name, analysed."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="analysed-report-")
        cls.record = os.path.join(cls.folder, "game.jsonl")
        cls.analysis = os.path.join(cls.folder, "game.analysis.jsonl")
        report = os.path.join(cls.folder, "game.html")
        subprocess.run([MATCH, "--quiet", "--ends", "1", "--seed", "3", "--record", cls.record,
                        "-a", BASELINE_GREEDY, "--name-a", "greedy", "--name-b", "bundled"],
                       check=True, capture_output=True, timeout=120)
        subprocess.run([ANALYSE, cls.record, *ANALYSE_ARGS], check=True, capture_output=True,
                       timeout=120)
        done = subprocess.run([REPORT, cls.record, "--analysis", cls.analysis, "-o", report],
                              capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        cls.lines = read_lines(cls.record)
        cls.shots = [line for line in cls.lines if line["type"] == "shot"]
        analysis = read_lines(cls.analysis)
        cls.header, cls.judged, cls.summary = analysis[0], analysis[1:-1], analysis[-1]
        with open(report, "rb") as file:
            cls.page = file.read()
        probed = cls.page.replace(b"</body>", PROBE + b"</body>")
        cls.dom, cls.console, cls.requests = open_in_chromium(probed)
        cls.probe = json.loads(cls.dom.text_of("probe"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_page_is_quiet_and_fetches_nothing(self):
        self.assertEqual(self.console, [])
        self.assertEqual(len(self.requests), 1, self.requests)

    def test_graph_has_a_point_per_shot_and_the_end_with_the_files_chances(self):
        points = [a for _, a in self.dom.with_class("win-point")]
        self.assertEqual(len(points), len(self.shots))
        for i, (point, line) in enumerate(zip(points, self.judged)):
            with self.subTest(shot=i):
                self.assertEqual(int(point["data-index"]), i)
                self.assertAlmostEqual(float(point["data-win"]), flip(line, "before"), places=9)
                self.assertEqual(point["data-mark"], line["mark"])
                self.assertIn("mark-" + line["mark"], point["class"].split())
        ends = [a for _, a in self.dom.with_class("win-end")]
        self.assertEqual(len(ends), 1)
        self.assertAlmostEqual(float(ends[0]["data-win"]), flip(self.judged[-1], "after"),
                               places=9)

    def test_clicking_a_point_selects_its_shot_with_its_mark(self):
        self.assertEqual([p["index"] for p in self.probe], list(range(len(self.shots))))
        for seen, shot, line in zip(self.probe, self.shots, self.judged):
            with self.subTest(end=shot["end"], shot=shot["shot"]):
                self.assertEqual((seen["end"], seen["shot"]), (shot["end"], shot["shot"]))
                self.assertEqual((seen["button"], seen["info_mark"]), (line["mark"], line["mark"]))

    def test_best_shot_is_drawn_where_it_differs_from_the_shot_sent(self):
        differing = [i for i, line in enumerate(self.judged) if not line["best"]["sent"]]
        self.assertTrue(differing, "every shot sent was the best: choose another seed")
        for i, (seen, line) in enumerate(zip(self.probe, self.judged)):
            with self.subTest(shot=i):
                if line["best"]["sent"]:
                    self.assertIsNone(seen["best_stone"])
                    self.assertIsNone(seen["best_end"])
                    continue
                self.assertEqual(seen["best_stone"], self.shots[i]["shot"])
                self.assert_same_end(seen["best_end"], thrown_end(
                    self.lines, self.shots, i, line["best"]["velocity"]))

    def test_where_each_shot_sent_would_rest_without_error_is_drawn(self):
        for i, seen in enumerate(self.probe):
            with self.subTest(shot=i):
                self.assert_same_end(seen["intended_end"], thrown_end(
                    self.lines, self.shots, i, self.shots[i]["sent"]))

    def test_summary_and_thresholds_are_the_files(self):
        rows = {a["data-team"] for t, a in self.dom.elements if t == "tr" and "data-team" in a}
        self.assertEqual(rows, {"A", "B"})
        text = self.dom.text_of("analysis-summary")
        for team in ("A", "B"):
            player = self.summary["players"][team]
            with self.subTest(team=team):
                row = f"{team} {player['player']}" + "".join(
                    str(v) for v in (player["shots"], percent(player["mean_loss_win"]),
                                     f"{player['mean_loss_points']:.3f}", player["inaccuracies"],
                                     player["mistakes"], player["blunders"]))
                self.assertIn(row, text)
        legend = self.dom.text_of("marks-legend")
        for mark, limit in self.header["thresholds"].items():
            self.assertIn(f"{mark} ", legend)
            self.assertIn(percent(limit), legend)

    def test_an_analysis_of_this_record_is_taken_whatever_its_players_are_called(self):
        """The record's content decides; an older analysis, which named its
        players instead, may name them by name or by command line."""
        with open(self.analysis, encoding="utf-8") as file:
            text = file.read().splitlines()
        header = json.loads(text[0])
        self.assertEqual(header["players"], {"A": "greedy", "B": "bundled"})
        commands = self.lines[0]["players"]
        self.assertNotEqual(commands, header["players"])
        cases = [
            ("as written", text[0]),
            ("other names", json.dumps(dict(header, players={"A": "x", "B": "y"}))),
            ("older, by name", json.dumps(old_header(header, header["players"]))),
            ("older, by command line", json.dumps(old_header(header, commands))),
        ]
        for name, first in cases:
            with self.subTest(name):
                analysis = os.path.join(self.folder, "taken.analysis.jsonl")
                with open(analysis, "w", encoding="utf-8") as file:
                    file.write("".join(line + "\n" for line in [first] + text[1:]))
                output = os.path.join(self.folder, "taken.html")
                done = subprocess.run([REPORT, self.record, "--analysis", analysis, "-o", output],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(output, "rb") as file:
                    self.assertIn(b'id="analysis"', file.read())

    def assert_same_end(self, drawn, library):
        if library == "removed":
            self.assertEqual(drawn, "removed")
            return
        self.assertIsInstance(drawn, list)
        self.assertLess(math.dist(drawn, library), MM)

    def test_an_analysis_of_another_record_is_refused(self):
        with open(self.analysis, encoding="utf-8") as file:
            text = file.read().splitlines()
        shot_line = json.loads(text[1])
        other_team = "B" if shot_line["team"] == "A" else "A"
        header = json.loads(text[0])
        # A copy of the record, under another name: the same shots, another record.
        copy = os.path.join(self.folder, "copy.jsonl")
        shutil.copyfile(self.record, copy)
        cases = [
            ("a copy", copy, text, "it analysed " + self.record),
            ("a shot's team", self.record,
             [text[0], json.dumps(dict(shot_line, team=other_team))] + text[2:],
             "its shot 1 is end 1 shot 1 by " + other_team),
            ("a shot less", self.record, text[:-2] + text[-1:],
             f"it stops before the record's shot {len(self.shots)}"),
            ("another record's content", self.record,
             [json.dumps(dict(header, record_digest="0123456789abcdef"))] + text[1:],
             "it analysed a record of other shots or options (its digest 0123456789abcdef"),
            ("an older analysis of other players", self.record,
             [json.dumps(old_header(header, {"A": "x", "B": "y"}))] + text[1:],
             "its players are"),
            ("not an analysis", self.record, [json.dumps(self.lines[0])],
             "line 1: not the header of a game's analysis"),
            ("a summary without its counts", self.record,
             text[:-1] + [text[-1].replace('"blunders"', '"howlers"')],
             f"line {len(text)}: not an analysis's summary"),
        ]
        for name, record, lines, message in cases:
            with self.subTest(name):
                analysis = os.path.join(self.folder, "case.analysis.jsonl")
                with open(analysis, "w", encoding="utf-8") as file:
                    file.write("".join(line + "\n" for line in lines))
                output = os.path.join(self.folder, "case.html")
                done = subprocess.run([REPORT, record, "--analysis", analysis, "-o", output],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(output))


class MatchWithAnalysis(unittest.TestCase):
    """curling-match --report --analyse, without --record: the game analysed
    from a record of its own in a temporary folder, removed after; the
    analysis beside the report."""

    def test_match_writes_the_analysed_report(self):
        folder = tempfile.mkdtemp(prefix="analysed-match-")
        try:
            report = os.path.join(folder, "m.html")
            scratch = os.path.join(folder, "tmp")
            os.mkdir(scratch)
            started = time.monotonic()
            subprocess.run([MATCH, "--quiet", "--ends", "1", "-a", BASELINE_GREEDY, "--report",
                            report, "--analyse", "--analyse-move-time", "5"],
                           check=True, capture_output=True, timeout=300,
                           env=dict(os.environ, TMPDIR=scratch))
            seconds = time.monotonic() - started
            self.assertEqual(os.listdir(scratch), [])
            analysis = read_lines(os.path.join(folder, "m.analysis.jsonl"))
            self.assertEqual(analysis[0]["players"]["A"], os.path.basename(BASELINE_GREEDY))
            self.assertTrue(analysis[0]["record"].startswith(scratch + "/"), analysis[0])
            with open(report, "rb") as file:
                dom, console, _ = open_in_chromium(file.read())
            self.assertEqual(console, [])
            points = [a for _, a in dom.with_class("win-point")]
            self.assertEqual([p["data-mark"] for p in points],
                             [line["mark"] for line in analysis[1:-1]])
            self.assertEqual(len(dom.with_class("win-end")), 1)
            self.assertLess(seconds, 60)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class TenEndAnalysedPage(unittest.TestCase):
    """A ten-end game with its analysis: one self-contained page within
    LARGEST_PAGE bytes that shows every shot's mark."""

    def test_page_is_small_and_whole(self):
        folder = tempfile.mkdtemp(prefix="analysed-ten-ends-")
        try:
            record, report = (os.path.join(folder, name) for name in ("t.jsonl", "t.html"))
            subprocess.run([MATCH, "--quiet", "--seed", "1", "--record", record, "--report",
                            report, "--analyse", "--analyse-move-time", "5"],
                           check=True, capture_output=True, timeout=600)
            shots = [line for line in read_lines(record) if line["type"] == "shot"]
            self.assertEqual(len(shots), 160)  # both players started and played ten ends
            with open(report, "rb") as file:
                page = file.read()
            self.assertLessEqual(len(page), LARGEST_PAGE)
            dom, console, requests = open_in_chromium(page)
            self.assertEqual(console, [])
            self.assertEqual(len(requests), 1, requests)
            self.assertEqual(len(dom.with_class("win-point")), 160)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
