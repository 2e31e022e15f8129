#!/usr/bin/env python3
"""The documentation check on small trees with known faults: each fault is
reported, on its line, and a clean tree passes."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_docs  # noqa: E402

CHECKER = HERE / "check_docs.py"


def write_tree(root: pathlib.Path, files: dict[str, str]) -> None:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run_checker(root: pathlib.Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-B", str(CHECKER), str(root)], capture_output=True,
                          text=True, check=False)


class Slugs(unittest.TestCase):
    def test_headings_give_githubs_anchors(self):
        cases = [
            ("The sheet", "the-sheet"),
            ("Trying it: `--log`, standard error and replay",
             "trying-it---log-standard-error-and-replay"),
            ("`curling-ai`'s search", "curling-ais-search"),
            ("Mixed doubles (`--rules mixed-doubles`)", "mixed-doubles---rules-mixed-doubles"),
            ("snake_case and CAPITALS", "snake_case-and-capitals"),
            ("[A link](page.md) in a heading", "a-link-in-a-heading"),
            ("Rules: 1.5 m, 0–15", "rules-15-m-015"),
        ]
        for heading, expected in cases:
            with self.subTest(heading=heading):
                self.assertEqual(check_docs.slug(heading), expected)

    def test_repeated_headings_are_numbered_and_code_has_none(self):
        text = "# Usage\n\n## Usage\n\n```\n# not a heading\n```\n\n## Usage\n"
        self.assertEqual(check_docs.anchors(text), {"usage", "usage-1", "usage-2"})


class Links(unittest.TestCase):
    def test_every_kind_of_link_is_found_and_code_is_not_a_link(self):
        text = "\n".join([
            "See [the page](a.md) and ![a picture](img/p.png \"title\").",  # 1
            "[`code` in the text](b.md#part), `[not](a link.md)` here.",  # 2
            "```",  # 3
            "[inside a fence](c.md)",  # 4
            "```",  # 5
            "[ref]: d.md",  # 6
            '<img src="e.svg"> and [outside](https://example.org/x).',  # 7
        ])
        self.assertEqual(sorted(check_docs.links(text)), [
            (1, "a.md"), (1, "img/p.png"), (2, "b.md#part"), (6, "d.md"), (7, "e.svg"),
            (7, "https://example.org/x")])


class Trees(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.directory.name)

    def tearDown(self):
        self.directory.cleanup()

    def test_a_clean_tree_passes(self):
        write_tree(self.root, {
            "README.md": "# Project\n\n[Guide](docs/guide.md#first-steps), [top](#project)\n",
            "docs/guide.md": "# Guide\n\n## First steps\n\n![sheet](sheet.svg) "
                             "[more](deeper/more.md) [back](../README.md#project)\n",
            "docs/sheet.svg": "<svg/>",
            "docs/deeper/more.md": "# More\n",
        })
        result = run_checker(self.root)
        self.assertEqual((result.returncode, result.stdout), (0, ""), result.stderr)

    def test_each_fault_is_reported_on_its_line(self):
        write_tree(self.root, {
            "README.md": "\n".join([
                "# Project",  # 1
                "[good](docs/a.md#kept-heading)",  # 2
                "[bad anchor](docs/a.md#gone-heading) and [bad file](docs/missing.md)",  # 3
                "![bad image](docs/missing.png) [here](#no-such-heading)",  # 4
                "[long](docs/long.md) [up](../outside.md) [root](/docs/a.md)",  # 5
            ]) + "\n",
            "docs/a.md": "# A\n\n## Kept heading\n\n[far](b.md)\n",
            "docs/b.md": "# B\n\n[farther](c.md)\n",
            "docs/c.md": "# C, three links away\n",
            "docs/orphan.md": "# Nobody links here\n",
            "docs/long.md": "line\n" * check_docs.PAGE_LIMIT_LINES,
        })
        result = run_checker(self.root)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted(result.stdout.splitlines()), sorted([
            "README.md:3: link docs/a.md#gone-heading: docs/a.md has no heading with the "
            "anchor #gone-heading",
            "README.md:3: link docs/missing.md: no such file docs/missing.md",
            "README.md:4: link docs/missing.png: no such file docs/missing.png",
            "README.md:4: link #no-such-heading: README.md has no heading with the anchor "
            "#no-such-heading",
            "README.md:5: link ../outside.md: points outside the tree",
            "README.md:5: link /docs/a.md: an absolute path (write it relative)",
            f"docs/long.md:{check_docs.PAGE_LIMIT_LINES}: {check_docs.PAGE_LIMIT_LINES} lines: "
            f"a page has fewer than {check_docs.PAGE_LIMIT_LINES}",
            "docs/c.md:1: not reached from README.md in 2 links or fewer",
            "docs/orphan.md:1: not reached from README.md in 2 links or fewer",
        ]))

    def test_a_long_readme_is_reported(self):
        lines = check_docs.README_MAX_LINES + 1
        write_tree(self.root, {"README.md": "# Project\n" + "text\n" * (lines - 1)})
        result = run_checker(self.root)
        self.assertEqual(result.stdout.splitlines(), [
            f"README.md:{lines}: {lines} lines: the README has at most "
            f"{check_docs.README_MAX_LINES}"])

    def test_the_layer_table_and_code_map_follow_the_tree(self):
        write_tree(self.root, {
            "README.md": "# Project\n\n[Architecture](docs/design/architecture.md)\n",
            "tools/check_layers.py": 'LAYERS = {"low": set(), "high": {"low"}, "tools": set()}\n',
            "low/x.h": "", "high/y.h": "",
            "docs/design/architecture.md": "\n".join([
                "# Architecture",  # 1
                "## The layers",  # 2
                "| Folder | May include |",  # 3
                "|---|---|",  # 4
                "| `low/` | nothing |",  # 5
                "| `high/` | `low`, `tools` |",  # 6
                "| `gone/` | nothing |",  # 7
                "## The code map",  # 8
                "| Folder | What |",  # 9
                "|---|---|",  # 10
                "| `low/` | the bottom |",  # 11
                "| `docs/` | the pages |",  # 12
                "| `tools/` | the checks |",  # 13
                "| `moved/` | gone since |",  # 14
            ]) + "\n",
        })
        faults = check_docs.Checker(self.root).run()
        self.assertEqual(sorted(faults), sorted([
            "docs/design/architecture.md:1: the layer table has no row for tools/ "
            "(tools/check_layers.py has one)",
            "docs/design/architecture.md:6: high/ may include low in tools/check_layers.py",
            "docs/design/architecture.md:7: gone/ is not in tools/check_layers.py's layers",
            "docs/design/architecture.md:1: the code map has no row for the folder high/",
            "docs/design/architecture.md:14: the code map names moved/, which does not exist",
        ]))

    def test_bad_usage_exits_2(self):
        result = subprocess.run([sys.executable, "-B", str(CHECKER)], capture_output=True,
                                text=True, check=False)
        self.assertEqual(result.returncode, 2)
        result = run_checker(self.root / "nowhere")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no README.md", result.stderr)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONDONTWRITEBYTECODE", "1")
    unittest.main()
