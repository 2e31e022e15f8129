"""Match reports, made from real matches and opened in headless Chromium.

Each page is served by a proxy of this test's own, which Chromium must use for
every request (loopback included): the test sees every request the page makes
and answers only the page itself. The DOM after the page's scripts ran is
compared with the record and with the library's motion, computed here through
the Python binding. Chromium runs in a session of its own with a temporary
profile, and the test ends every process of that session.
"""

import html.parser
import http.server
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.environ["CURLING_SOURCE_DIR"], "python"))
import curlsim  # noqa: E402

MATCH = os.environ["CURLING_MATCH"]
REPORT = os.environ["CURLING_REPORT"]
MOCK_PLAYER = os.environ["MOCK_PLAYER"]
BASELINE_GREEDY = os.environ["BASELINE_GREEDY"]
POWER_PLAY_PLAYER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                 "power_play_player.py")
CHROMIUM = shutil.which("chromium") or "chromium"
INTERVAL = 0.1  # the report's frame interval, seconds
MM = 0.003      # places must agree to a few millimetres
# How far the page's animation may put a stone from the library's place at
# any frame (m), and the largest page for a ten-end game (bytes).
ANIMATION_TOLERANCE = 0.002
LARGEST_PAGE = 400_000


class RecordingProxy(http.server.BaseHTTPRequestHandler):
    """Serves the page at /report.html and notes every request it receives."""
    page = b""
    requests = []

    def do_GET(self):  # noqa: N802 (the http.server name)
        RecordingProxy.requests.append((self.path, self.headers.get("Referer", ""),
                                        self.headers.get("Origin", "")))
        if self.path.split("#")[0].endswith("/report.html"):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(self.page)))
            self.end_headers()
            self.wfile.write(self.page)
        else:
            self.send_error(404)

    def do_CONNECT(self):  # noqa: N802
        RecordingProxy.requests.append(("CONNECT " + self.path, self.headers.get("Referer", ""),
                                        self.headers.get("Origin", "")))
        self.send_error(403)

    do_POST = do_HEAD = do_GET

    def log_message(self, *args):
        pass


class Dom(html.parser.HTMLParser):
    """The elements of a dumped DOM with their attributes, and the text of
    the record's script element."""

    def __init__(self, text):
        super().__init__()
        self.text = text
        self.elements = []
        self.record_text = None
        self._in_record = False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.elements.append((tag, attributes))
        self._in_record = tag == "script" and attributes.get("id") == "record"

    def handle_data(self, data):
        if self._in_record:
            self.record_text = (self.record_text or "") + data

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_record = False

    def with_class(self, name, tag=None):
        return [(t, a) for t, a in self.elements
                if name in a.get("class", "").split() and (tag is None or t == tag)]

    def by_id(self, name):
        return next(a for t, a in self.elements if a.get("id") == name)

    def text_of(self, element_id):
        parser = TextOf(element_id)
        parser.feed(self.text)
        return parser.text


def session_processes(session):
    """Pids of the live processes whose session is `session`."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[3]) == session and fields[0] != "Z":
            pids.append(int(entry))
    return pids


def open_in_chromium(page, fragment=""):
    """(dumped DOM, console lines, requests) of the page opened in Chromium.

    The requests are those made for the page: the page itself, and every
    request that names a page of the proxy's host as its referrer or origin.
    Chromium's own background requests (updates, the network clock) go through
    the proxy too, but come from no page; they are left out. PageRequests
    below shows that a page's request is seen."""
    RecordingProxy.page = page
    RecordingProxy.requests = []
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RecordingProxy)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    profile = tempfile.mkdtemp(prefix="report-chromium-")
    command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-default-apps", f"--user-data-dir={profile}",
               f"--proxy-server=http://127.0.0.1:{port}", "--proxy-bypass-list=<-loopback>",
               "--enable-logging=stderr", "--v=0", "--dump-dom",
               f"http://127.0.0.1:{port}/report.html{fragment}"]
    browser = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
    try:
        out, err = browser.communicate(timeout=90)
    finally:
        # Step: every process of Chromium's session ended, and none left.
        for pid in session_processes(browser.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if browser.poll() is None:
            browser.kill()
            browser.wait()
        deadline = time.monotonic() + 10
        while session_processes(browser.pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        left = session_processes(browser.pid)
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)
    assert not left, f"Chromium processes left behind: {left}"
    console = [line for line in err.splitlines() if "CONSOLE" in line]
    ours = f"http://127.0.0.1:{port}"
    from_page = [path for path, referrer, origin in RecordingProxy.requests
                 if path.startswith(ours) or path.startswith("/")
                 or referrer.startswith(ours) or origin.startswith(ours)]
    return Dom(out), console, from_page


def read_lines(path):
    with open(path, encoding="utf-8") as file:
        return [json.loads(line) for line in file]


def placement_of(lines, end):
    """An end's placement line (mixed doubles), or None."""
    return next((line for line in lines if line["type"] == "placement" and line["end"] == end),
                None)


def first_delivered(lines):
    """The first stone delivered in an end: 2 in mixed doubles, after its
    two positioned stones."""
    return 2 if lines[0]["options"].get("rules") == "mixed-doubles" else 0


def stone_teams(lines, end):
    """The team of each stone of an end: a delivered stone's thrower; a
    positioned stone's is that of the delivered stones of its parity."""
    teams = {line["shot"]: line["team"] for line in lines
             if line["type"] == "shot" and line["end"] == end}
    for stone in range(first_delivered(lines)):
        teams[stone] = teams[stone + 2]
    return teams


# The record's placements in people's words; a power play's side as drawn,
# the page showing the sheet's x as -x.
PLACEMENT_WORDS = {"house": "house", "guard": "guard", "powerplay": "power play"}
SIDE_WORDS = {"-": "to the right as drawn", "+": "to the left as drawn"}


def placement_words(lines, placement):
    """A placement line as the page says it in full."""
    decider = placement["decider"]
    names = lines[0].get("names", lines[0]["players"])  # names from format 3
    words = (f"{decider} ({names[decider]}) decided: "
             f"{PLACEMENT_WORDS[placement['placement']]}")
    if placement["side"]:
        words += f" {placement['side']}, the house stone {SIDE_WORDS[placement['side']]}"
    return words + f"; {placement['hammer']} has the hammer"


def state_before(lines, shots, index):
    """The recorded position before shot `index`: the shot before it in its
    end, or the end's opening (its placement's stones in mixed doubles)."""
    shot = shots[index]
    state = curlsim.GameState(current_end=shot["end"], shot_num=shot["shot"])
    if index > 0 and shots[index - 1]["end"] == shot["end"]:
        before = shots[index - 1]["stones"]
    else:
        placement = placement_of(lines, shot["end"])
        before = placement["stones"] if placement else []
    for i, (x, y) in enumerate(before):
        state.stones[i] = curlsim.StonePosition(x, y)
    return state


def motion_of(lines, shots, index):
    """(frames, events) of a recorded shot, played again through the binding."""
    shot = shots[index]
    state = state_before(lines, shots, index)
    played = shot["played"]
    velocity = curlsim.ShotVelocity(played["vx"], played["vy"], played["curl"])
    result, frames, events = curlsim.simulate_motion(state, velocity, INTERVAL)
    assert result >= 0
    return frames, events


def points_of(polyline):
    """A path's points back in sheet coordinates (the page draws x as -x)."""
    return [(-float(x), float(y)) for x, y in
            (pair.split(",") for pair in polyline["points"].split())]


class ReportOfMatch:
    """The checks shared by every played match: mixed into test cases."""
    match_args = []

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="report-test-")
        cls.record = os.path.join(cls.folder, "match.jsonl")
        cls.report = os.path.join(cls.folder, "match.html")
        started = time.monotonic()
        subprocess.run([MATCH, "--quiet", "--record", cls.record, "--report", cls.report,
                        *cls.match_args], check=True, capture_output=True, timeout=300)
        cls.match_seconds = time.monotonic() - started
        cls.lines = read_lines(cls.record)
        cls.shots = [line for line in cls.lines if line["type"] == "shot"]
        with open(cls.report, "rb") as file:
            cls.page = file.read()
        cls.dom, cls.console, cls.requests = open_in_chromium(cls.page)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_curling_report_writes_the_same_page(self):
        other = os.path.join(self.folder, "again.html")
        subprocess.run([REPORT, self.record, "-o", other], check=True, capture_output=True,
                       timeout=60)
        with open(other, "rb") as file:
            self.assertEqual(file.read(), self.page)

    def test_page_fetches_nothing_and_logs_nothing(self):
        self.assertEqual(len(self.requests), 1, self.requests)
        self.assertTrue(self.requests[0].endswith("/report.html"), self.requests)
        self.assertEqual(self.console, [])

    def test_record_is_embedded_whole_and_cannot_close_its_script(self):
        self.assertEqual(json.loads(self.dom.record_text), self.lines)
        self.assertNotIn("<", self.dom.record_text)

    def test_last_position_is_drawn_to_the_millimetre(self):
        last = self.shots[-1]
        info = self.dom.by_id("shot-info")
        self.assertEqual((int(info["data-end"]), int(info["data-shot"])),
                         (last["end"], last["shot"]))
        drawn = {int(a["data-stone"]): a for _, a in self.dom.with_class("stone")}
        in_play = {i: s for i, s in enumerate(last["stones"]) if s != [0, 0]}
        self.assertEqual(set(drawn), set(in_play))
        self.assertTrue(all(tag == "circle" for tag, _ in self.dom.with_class("stone")))
        teams = stone_teams(self.lines, last["end"])
        for i, (x, y) in in_play.items():
            circle = drawn[i]
            self.assertAlmostEqual(-float(circle["cx"]), x, delta=MM)
            self.assertAlmostEqual(float(circle["cy"]), y, delta=MM)
            self.assertAlmostEqual(float(circle["r"]), curlsim.STONE_RADIUS, delta=1e-9)
            self.assertIn("team-" + teams[i].lower(), circle["class"].split())
            self.assertEqual("positioned" in circle["class"].split(),
                             i < first_delivered(self.lines), i)

    def test_every_shot_replays_as_recorded(self):
        self.assertEqual(self.dom.text_of("agreement"),
                         f"All {len(self.shots)} shots replayed by the library end where the "
                         "record says.")

    def test_paths_of_the_last_shot_follow_the_library(self):
        index = len(self.shots) - 1
        frames, events = motion_of(self.lines, self.shots, index)
        moved = {i for i in range(16)
                 if any((f.stones[i].x, f.stones[i].y) != (frames[0].stones[i].x,
                                                           frames[0].stones[i].y)
                        for f in frames)}
        paths = {int(a["data-stone"]): points_of(a)
                 for t, a in self.dom.with_class("path") if t == "polyline"}
        self.assertEqual(set(paths), moved)
        removals = {e.stone: (e.x, e.y) for e in events if e.kind == curlsim.MOTION_REMOVAL}
        thrown = self.shots[index]["shot"]
        self.assertAlmostEqual(paths[thrown][0][1], curlsim.RELEASE_Y, delta=MM)
        for stone, points in paths.items():
            end = removals.get(stone, (frames[-1].stones[stone].x, frames[-1].stones[stone].y))
            self.assertAlmostEqual(points[-1][0], end[0], delta=MM)
            self.assertAlmostEqual(points[-1][1], end[1], delta=MM)
            # Every drawn point is where the library has the stone at some frame.
            positions = [(f.stones[stone].x, f.stones[stone].y) for f in frames]
            for point in points[::10]:
                self.assertLess(min(math.dist(point, p) for p in positions), MM)

    def test_page_is_interactive_within_a_second(self):
        body = next(a for t, a in self.dom.elements if t == "body")
        self.assertLess(float(body["data-ready-ms"]), 1000)


class PageRequests(unittest.TestCase):
    """The proxy sees what a page fetches: without the page's policy, an
    image elsewhere is asked for."""

    def test_a_page_that_fetches_is_caught(self):
        page = (b"<!DOCTYPE html><html><body><img src='http://example.invalid/stone.png'>"
                b"<script>fetch('http://example.invalid/data.json').catch(() => {});</script>"
                b"</body></html>")
        _, _, requests = open_in_chromium(page)
        self.assertIn("http://example.invalid/stone.png", requests)
        self.assertIn("http://example.invalid/data.json", requests)


class PlayedOutMatch(ReportOfMatch, unittest.TestCase):
    match_args = ["--seed", "5"]

    def test_result_and_scoreboard(self):
        result = self.lines[-1]
        self.assertEqual(result["type"], "result")
        # One wording everywhere: the winner, then its score first.
        winner = result["winner"]
        loser = "B" if winner == "A" else "A"
        self.assertNotEqual(result["score"][winner], result["score"][loser])
        self.assertIn(f"{winner} wins {result['score'][winner]}-{result['score'][loser]}",
                      self.dom.text_of("result"))
        ends = [a for t, a in self.dom.elements if t == "th" and "end" in a.get("class", "")]
        self.assertEqual(len(ends), 10)

    def test_report_is_small(self):
        self.assertLess(len(self.page), LARGEST_PAGE)

    def test_shots_at_hostile_velocities_render_within_a_second(self):
        """The record's shots forged to velocities that no player of a game
        sends: each page takes no more than a second of processor time (the
        machine's load does not change that figure) and opens quietly."""
        cases = [
            ("forward at 3e38 m/s", {"vx": 0.0, "vy": 3e38, "curl": 0}),
            ("backward at 3e38 m/s", {"vx": 0.0, "vy": -3e38, "curl": 1}),
            ("sideways at 3e38 m/s", {"vx": 3e38, "vy": 0.0, "curl": 0}),
            ("the largest float each way",
             {"vx": 3.4028234663852886e38, "vy": 3.4028234663852886e38, "curl": 1}),
            ("forward at 1e6 m/s", {"vx": 0.0, "vy": 1e6, "curl": 0}),
        ]
        shots = [line for line in self.lines if line["type"] == "shot"]
        self.assertEqual(len(shots), 160)
        for name, velocity in cases:
            with self.subTest(name):
                forged = [dict(line, played=velocity, sent=velocity) if line["type"] == "shot"
                          else line for line in self.lines]
                record = os.path.join(self.folder, "forged.jsonl")
                output = os.path.join(self.folder, "forged.html")
                with open(record, "w", encoding="utf-8") as file:
                    file.write("".join(json.dumps(line) + "\n" for line in forged))
                status, seconds, errors = processor_time([REPORT, record, "-o", output])
                self.assertEqual(status, 0, errors)
                self.assertLess(seconds, 1.0)
                if name.startswith("forward at 3e38"):
                    with open(output, "rb") as file:
                        dom, console, requests = open_in_chromium(file.read())
                    self.assertEqual(console, [])
                    self.assertEqual(len(requests), 1)
                    info = dom.by_id("shot-info")
                    self.assertEqual((int(info["data-end"]), int(info["data-shot"])),
                                     (shots[-1]["end"], shots[-1]["shot"]))

    def test_fragment_opens_its_shot(self):
        target = next(s for s in self.shots if s["end"] == 2 and s["shot"] == 5)
        dom, console, requests = open_in_chromium(self.page, "#end=2&shot=5")
        info = dom.by_id("shot-info")
        self.assertEqual((info["data-end"], info["data-shot"]), ("2", "5"))
        drawn = {int(a["data-stone"]) for _, a in dom.with_class("stone")}
        self.assertEqual(drawn, {i for i, s in enumerate(target["stones"]) if s != [0, 0]})
        before = {int(a["data-stone"]) for _, a in dom.with_class("stone-before")}
        previous = self.shots[self.shots.index(target) - 1]["stones"]
        self.assertEqual(before, {i for i, s in enumerate(previous) if s != [0, 0]})
        self.assertEqual(console, [])
        self.assertEqual(len(requests), 1)


def processor_time(command):
    """(exit status, processor seconds, standard error) of a command run to
    its end."""
    with tempfile.TemporaryFile() as errors:
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        return child.returncode, usage.ru_utime + usage.ru_stime, errors.read().decode()


# The library's frame k is at k intervals of its float interval, the last at
# the shot's end (the frame's own time).
LIBRARY_INTERVAL = struct.unpack("f", struct.pack("f", INTERVAL))[0]

# Added to a page as served: for every frame of every shot's motion in the
# library (the "library-frames" block), where the page's animation has each
# stone then, through the page's shotStonesAt; the farthest from the
# library's place, and the moments where one has a stone in play and the
# other not.
ANIMATION_PROBE = b"""<script>
(() => {
  const library = JSON.parse(document.getElementById("library-frames").textContent);
  const inPlay = (p) => Boolean(p) && !(p[0] === 0 && p[1] === 0);
  let farthest = 0, compared = 0;
  const unlike = [];
  library.forEach((frames, index) => {
    for (const [time, stones] of frames) {
      const shown = window.shotStonesAt(index, time);
      for (let i = 0; i < 16; ++i) {
        const place = [stones[2 * i], stones[2 * i + 1]];
        if (inPlay(place) !== inPlay(shown[i])) {
          unlike.push([index, time, i]);
        } else if (inPlay(place)) {
          farthest = Math.max(farthest, Math.hypot(shown[i][0] - place[0], shown[i][1] - place[1]));
          compared += 1;
        }
      }
    }
  });
  const probe = document.createElement("pre");
  probe.id = "probe";
  probe.textContent = JSON.stringify({ farthest, compared, unlike: unlike.slice(0, 10) });
  document.body.appendChild(probe);
})();
</script>"""


class AnimationFollowsTheLibrary(unittest.TestCase):
    """Two ends with takeouts: at every frame of every shot in the library,
    the page's animation has the same stones in play, each within
    ANIMATION_TOLERANCE of the library's place."""

    def test_every_frame_of_every_shot(self):
        folder = tempfile.mkdtemp(prefix="report-animation-")
        try:
            record, report = (os.path.join(folder, name) for name in ("a.jsonl", "a.html"))
            subprocess.run([MATCH, "--quiet", "--ends", "2", "--seed", "5", "--record", record,
                            "--report", report], check=True, capture_output=True, timeout=300)
            lines = read_lines(record)
            shots = [line for line in lines if line["type"] == "shot"]
            self.assertEqual(len(shots), 32)  # both players started and played
            library = []
            collisions = 0
            for index in range(len(shots)):
                frames, events = motion_of(lines, shots, index)
                collisions += sum(e.kind == curlsim.MOTION_COLLISION for e in events)
                library.append([[f.time if k == len(frames) - 1 else k * LIBRARY_INTERVAL,
                                 [c for s in f.stones for c in (s.x, s.y)]]
                                for k, f in enumerate(frames)])
            self.assertGreater(collisions, 0, "no stone hit another: choose another seed")
            with open(report, "rb") as file:
                page = file.read()
            block = (b'<script type="application/json" id="library-frames">' +
                     json.dumps(library).encode() + b"</script>")
            dom, console, _ = open_in_chromium(page.replace(b"</body>",
                                                            block + ANIMATION_PROBE + b"</body>"))
            self.assertEqual(console, [])
            probe = json.loads(dom.text_of("probe"))
            self.assertEqual(probe["unlike"], [])
            self.assertGreater(probe["compared"], 32 * 100)
            self.assertLessEqual(probe["farthest"], ANIMATION_TOLERANCE + 1e-6)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class FailedPlayerMatch(ReportOfMatch, unittest.TestCase):
    """Player B, named by a path that holds '</script><!--', exits midway."""

    @classmethod
    def setUpClass(cls):
        cls.player_folder = tempfile.mkdtemp(prefix="report-player-")
        os.chmod(cls.player_folder, 0o755)  # an isolated player's user must reach it
        # A folder "mock<" holding "script><!--player": the path reads
        # ".../mock</script><!--player".
        os.mkdir(os.path.join(cls.player_folder, "mock<"))
        hostile = os.path.join(cls.player_folder, "mock</script><!--player")
        os.symlink(MOCK_PLAYER, hostile)
        # Its name, given too, holds the same text (a default name is the file's name alone).
        cls.match_args = ["-b", f"'{hostile}' exit_midway", "--name-b", "</script><!--player",
                          "--ends", "2"]
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.player_folder, ignore_errors=True)

    def test_failure_is_said_in_plain_words(self):
        result = self.lines[-1]
        self.assertEqual((result["reason"], result["failed"]), ("crash", "B"))
        words = self.dom.text_of("result")
        self.assertIn("A wins", words)
        self.assertIn("crashed", words)
        self.assertIn("</script><!--player", words)


class MixedDoublesMatch(ReportOfMatch, unittest.TestCase):
    """Mixed doubles, baseline-greedy against itself, B taking its power play
    (to the + side) when it first decides. This seed's game has a void shot
    and an extra end."""
    match_args = ["--rules", "mixed-doubles", "--ends", "2", "--seed", "1", BASELINE_GREEDY,
                  f"{sys.executable} {POWER_PLAY_PLAYER} + {BASELINE_GREEDY}"]

    def placement_words(self, placement):
        return placement_words(self.lines, placement)

    def test_scoreboard_has_every_end_and_its_placement(self):
        placements = [line for line in self.lines if line["type"] == "placement"]
        ends = [line for line in self.lines if line["type"] == "end"]
        self.assertIn("powerplay", [p["placement"] for p in placements])
        self.assertGreater(len(ends), 2, "the game has no extra end: choose another seed")
        heads = [a for t, a in self.dom.elements if t == "th" and "end" in a.get("class", "")]
        self.assertEqual(len(heads), len(ends))
        cells = {int(a["data-end"]): a for _, a in self.dom.with_class("placement", "td")}
        self.assertEqual(set(cells), {p["end"] for p in placements})
        for placement in placements:
            with self.subTest(end=placement["end"]):
                cell = cells[placement["end"]]
                self.assertEqual(cell["title"], self.placement_words(placement))
                self.assertEqual("power-play" in cell["class"].split(),
                                 placement["placement"] == "powerplay")
        self.assertIn("positioned before the end", self.dom.text_of("legend"))

    def test_each_end_opens_with_its_positioned_stones_and_placement(self):
        for placement in (line for line in self.lines if line["type"] == "placement"):
            end = placement["end"]
            with self.subTest(end=end):
                dom, console, _ = open_in_chromium(self.page, f"#end={end}&shot=2")
                self.assertEqual(console, [])
                info = dom.by_id("shot-info")
                self.assertEqual((info["data-end"], info["data-shot"]), (str(end), "2"))
                self.assertIn(f"End {end + 1}, shot 3 (delivery 1 of 10)", dom.text_of("shot-info"))
                # Before the first delivery: the two positioned stones, where placed.
                teams = stone_teams(self.lines, end)
                before = {int(a["data-stone"]): a for _, a in dom.with_class("stone-before")}
                self.assertEqual(set(before), {0, 1})
                for stone, circle in before.items():
                    x, y = placement["stones"][stone]
                    self.assertAlmostEqual(-float(circle["cx"]), x, delta=MM)
                    self.assertAlmostEqual(float(circle["cy"]), y, delta=MM)
                    self.assertIn("positioned", circle["class"].split())
                    self.assertIn("team-" + teams[stone].lower(), circle["class"].split())
                thrown = [int(a["data-stone"]) for _, a in dom.with_class("thrown")]
                self.assertEqual(thrown, [2])
                # The end's shots: the delivered stones only, under its placement.
                self.assertTrue(dom.text_of("end-shots").startswith(
                    "Placement: " + self.placement_words(placement)), dom.text_of("end-shots"))
                buttons = [a["title"] for t, a in dom.elements
                           if t == "button" and a.get("title", "").startswith("shot ")]
                self.assertEqual(buttons, [f"shot {s}: {teams[s - 1]}" for s in range(3, 13)])

    def test_void_shots_are_shown_void(self):
        void = [shot for shot in self.shots if shot["void"]]
        self.assertTrue(void, "the game has no void shot: choose another seed")
        for shot in void:
            with self.subTest(end=shot["end"], shot=shot["shot"]):
                dom, _, _ = open_in_chromium(self.page, f"#end={shot['end']}&shot={shot['shot']}")
                self.assertIn("yes: it broke the free guard zone", dom.text_of("shot-info"))
                drawn = {int(a["data-stone"]) for _, a in dom.with_class("stone")}
                self.assertEqual(drawn, {i for i, s in enumerate(shot["stones"]) if s != [0, 0]})


class MixedDoublesGuard(unittest.TestCase):
    """B decides the only end with a guard: its stone is the guard, A's takes
    the house, and A has the hammer."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="report-guard-")
        record, report = (os.path.join(cls.folder, name) for name in ("g.jsonl", "g.html"))
        subprocess.run([MATCH, "--quiet", "--rules", "mixed-doubles", "--ends", "1", "--record",
                        record, "--report", report, "-a", BASELINE_GREEDY,
                        "-b", f"{MOCK_PLAYER} md_guard"],
                       check=True, capture_output=True, timeout=300)
        cls.lines = read_lines(record)
        with open(report, "rb") as file:
            cls.dom, cls.console, _ = open_in_chromium(file.read(), "#end=0&shot=2")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_guard_placement_and_its_stones(self):
        self.assertEqual(self.console, [])
        placement = placement_of(self.lines, 0)
        self.assertEqual((placement["decider"], placement["placement"], placement["hammer"]),
                         ("B", "guard", "A"))
        cell = next(a for _, a in self.dom.with_class("placement", "td"))
        self.assertEqual(cell["title"], placement_words(self.lines, placement))
        teams = stone_teams(self.lines, 0)
        self.assertEqual((teams[0], teams[1]), ("B", "A"))
        before = {int(a["data-stone"]): a["class"].split()
                  for _, a in self.dom.with_class("stone-before")}
        self.assertEqual(before, {0: ["stone-before", "team-b", "positioned"],
                                  1: ["stone-before", "team-a", "positioned"]})


class TextOf(html.parser.HTMLParser):
    """The text inside the element with an id."""

    def __init__(self, element_id):
        super().__init__()
        self.element_id = element_id
        self.depth = 0
        self.text = ""

    def handle_starttag(self, tag, attrs):
        if self.depth or dict(attrs).get("id") == self.element_id:
            self.depth += 1

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.text += data


class UnfinishedAndBrokenRecords(unittest.TestCase):
    """Records cut short are shown; files that are not records are refused."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="report-records-")
        cls.record = os.path.join(cls.folder, "match.jsonl")
        subprocess.run([MATCH, "--quiet", "--ends", "1", "--record", cls.record], check=True,
                       capture_output=True, timeout=300)
        with open(cls.record, encoding="utf-8") as file:
            cls.text = file.read().splitlines()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def report_of(self, lines):
        path = os.path.join(self.folder, "case.jsonl")
        with open(path, "w", encoding="utf-8") as file:
            file.write("".join(line + "\n" for line in lines))
        output = os.path.join(self.folder, "case.html")
        if os.path.exists(output):
            os.remove(output)
        return subprocess.run([REPORT, path], capture_output=True, text=True, timeout=60), output

    def test_record_without_its_result_is_shown_unfinished(self):
        cut = [line for line in self.text if json.loads(line)["type"] != "result"][:10]
        done, output = self.report_of(cut)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip(), output)
        with open(output, "rb") as file:
            dom, console, _ = open_in_chromium(file.read())
        self.assertEqual(console, [])
        self.assertIn("Unfinished", dom.text_of("result"))
        info = dom.by_id("shot-info")
        self.assertEqual((info["data-end"], info["data-shot"]), ("0", "8"))

    def test_what_is_not_a_record_is_refused_naming_the_line(self):
        match, shot = self.text[0], json.loads(self.text[1])
        def with_shot(**changes):
            return json.dumps(dict(shot, **changes))
        cases = [
            ([], "empty"),
            (["not json"], "line 1: not JSON"),
            ([self.text[1]], "line 1: the first line is not the match line"),
            ([match.replace('"format":5', '"format":6')], "line 1: record format 6"),
            ([match, with_shot(stones=[[0, 0]] * 15)], "line 2: \"stones\""),
            ([match, with_shot(void="no")], "line 2: \"void\""),
            ([match, with_shot(played={"vx": "1", "vy": 0, "curl": 0})], "line 2: \"vx\""),
            ([match, with_shot(shot=3)], "line 2: end 1 shot 4 is out of order"),
            ([match, self.text[1], "[1, 2]"], "line 3: not a JSON object"),
            ([match, '{"type": "comment"}'], "line 2: unknown line type"),
            # Input that once crashed the page writer or grew without bound.
            ([match, "[" * 100000 + "]" * 100000], "line 2: nested deeper than 32 levels"),
            ([match, '"' + "x" * (1 << 20) + '"'], "line 2: longer than 1048576 bytes"),
            ([match] + [self.text[1]] * 20000, "larger than 4194304 bytes"),
        ]
        # How the shots' seeds were made, and each seed against it. The game
        # of this record drew a secret: its second last line gives it.
        shots = [line for line in self.text if json.loads(line)["type"] == "shot"]
        secret, result = json.loads(self.text[-2]), self.text[-1]
        self.assertEqual(secret["type"], "secret")
        options = json.loads(match)["options"]
        public = json.dumps(dict(json.loads(match), options=dict(options, shot_seeds="public",
                                                                  seed=1)))
        def with_seeds(seeds):
            return json.dumps(dict(secret, seeds=seeds))
        after = len(shots) + 2
        cases += [
            ([match.replace('"secret"', '"hidden"')], "line 1: \"shot_seeds\" \"hidden\""),
            ([match.replace('"shot_seeds":"secret"', '"shot_seeds":"secret","seed":1')],
             "line 1: a \"seed\" in a game of secret shot seeds"),
            ([match.replace('"shot_seeds":"secret"', '"shot_seeds":"public"')],
             "line 1: no \"seed\""),
            ([match, with_shot(seed=1)], "line 2: a shot seed in a game of secret shot seeds"),
            ([public, with_shot(seed=1)], "line 2: the seed of end 1 shot 1 is not the one its "
                                          "game seed 1 gives"),
            ([match, self.text[1], result], "line 3: a result before the secret line"),
            ([match] + shots + [with_seeds(secret["seeds"][:-1])],
             f"line {after}: \"seeds\" is not a list of one seed for each of the {len(shots)}"),
            ([match] + shots + [with_seeds(secret["seeds"][:3] + [1] + secret["seeds"][4:])],
             f"line {after}: the seed of end 1 shot 4 is not the one the secret gives"),
            ([match] + shots + [json.dumps(dict(secret, secret="00" * 15))],
             f"line {after}: \"secret\" is not 32 hex digits"),
            ([match] + shots + [self.text[-2], self.text[1]],
             f"line {after + 1}: a line after the secret line but the result"),
            ([public, self.text[-2]], "line 2: unknown line type \"secret\""),
        ]
        for lines, message in cases:
            with self.subTest(message):
                done, output = self.report_of(lines)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
