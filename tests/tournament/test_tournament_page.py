"""The tournament page, from a real round robin with its records kept, opened
in headless Chromium: its tables say what the results file says (counted here
from the game lines), its rating list is the one `curling-tournament ratings`
gives, and every game links to a match report that was written and opens.
Chromium runs in a session of its own with a temporary profile, and the test
ends every process of that session.
"""
import html.parser
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

TOURNAMENT = os.environ["CURLING_TOURNAMENT"]
REPORT = os.environ["CURLING_REPORT"]
BIN = os.path.dirname(TOURNAMENT)
CHROMIUM = shutil.which("chromium") or "chromium"


class Tables(html.parser.HTMLParser):
    """The text of every cell of every table, by the table's id, and the
    links (href) in each row."""

    def __init__(self, text):
        super().__init__()
        self.tables, self.links, self.items = {}, {}, []
        self._table = None
        self._cell = None
        self._in_item = False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "table":
            self._table = attributes.get("id")
            self.tables[self._table] = []
            self.links[self._table] = []
        elif tag == "tr" and self._table:
            self.tables[self._table].append([])
            self.links[self._table].append(None)
        elif tag in ("td", "th") and self._table:
            self._cell = ""
        elif tag == "a" and self._table:
            self.links[self._table][-1] = attributes.get("href")
        elif tag == "li":
            self._in_item = True
            self.items.append("")

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._table and self._cell is not None:
            self.tables[self._table][-1].append(self._cell)
            self._cell = None
        elif tag == "table":
            self._table = None
        elif tag == "li":
            self._in_item = False

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data
        if self._in_item:
            self.items[-1] += data


def dump_dom(path):
    """The DOM of a local page after its scripts ran."""
    profile = tempfile.mkdtemp(prefix="tournament-chromium-")
    browser = subprocess.Popen(
        [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         f"--user-data-dir={profile}", "--dump-dom", "file://" + os.path.abspath(path)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        dom, _ = browser.communicate(timeout=120)
    finally:
        try:
            os.killpg(browser.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        browser.wait()
        shutil.rmtree(profile, ignore_errors=True)
    return dom


class TournamentPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        os.chmod(cls.folder, 0o755)  # players may run as a user of their own
        cls.results = os.path.join(cls.folder, "results.jsonl")
        cls.records = os.path.join(cls.folder, "records")
        players = [f"{name}={os.path.join(BIN, name)}"
                   for name in ("baseline-draw", "baseline-greedy", "curling-player")]
        subprocess.run([TOURNAMENT, "--quiet", "--games", "4", "--ends", "2", "--concurrency", "2",
                        "--results", cls.results, "--records", cls.records, *players],
                       check=True, stdout=subprocess.DEVNULL)
        cls.page = os.path.join(cls.folder, "page.html")
        made = subprocess.run([REPORT, cls.results, "--records", cls.records, "-o", cls.page],
                              capture_output=True, text=True)
        assert made.returncode == 0, made.stderr
        cls.dom = Tables(dump_dom(cls.page))
        with open(cls.results) as f:
            cls.games = [g for g in map(json.loads, f) if g["type"] == "game"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def rows(self, table):
        return self.dom.tables[table][1:]  # below the heading row

    def test_pairings_and_players_count_the_results_files_games(self):
        for row in self.rows("pairings"):
            first, second = row[0].split(" vs ")
            mine = [g for g in self.games if {g["A"], g["B"]} == {first, second}]
            wins = sum(g["winner"] != "none" and g[g["winner"]] == first for g in mine)
            losses = sum(g["winner"] != "none" and g[g["winner"]] == second for g in mine)
            self.assertEqual(row[1], str(len(mine)), row)
            self.assertEqual(row[2], f"{wins}-{len(mine) - wins - losses}-{losses}", row)
        players = self.rows("players")
        self.assertEqual(len(players), 3)
        scores = [float(r[3].rstrip("%")) for r in players]
        self.assertEqual(scores, sorted(scores, reverse=True))  # best first
        self.assertEqual(len(self.dom.items), 3)  # a verdict a pairing
        self.assertTrue(all(": " in item for item in self.dom.items))

    def test_rating_list_is_the_tournaments(self):
        listed = json.loads(subprocess.run([TOURNAMENT, "ratings", "--json", self.results],
                                           capture_output=True, text=True, check=True).stdout)
        rows = self.rows("ratings")
        self.assertEqual([r[1] for r in rows], [p["name"] for p in listed["players"]])
        for row, player in zip(rows, listed["players"]):
            self.assertEqual(int(row[2].replace("+", "")), round(player["elo"]), row)
            self.assertEqual(row[5], str(player["games"]))

    def test_every_game_links_to_its_written_report(self):
        rows, links = self.rows("games"), self.dom.links["games"][1:]
        self.assertEqual(len(rows), len(self.games))
        self.assertEqual([int(r[0]) for r in rows], list(range(1, len(self.games) + 1)))
        for row, link in zip(rows, links):
            self.assertIsNotNone(link, row)
            report = os.path.join(self.folder, link)
            self.assertTrue(os.path.isfile(report), link)
        first = Tables(dump_dom(os.path.join(self.folder, links[0])))
        self.assertIn("scoreboard", first.tables)  # a match report, drawn


if __name__ == "__main__":
    unittest.main()
