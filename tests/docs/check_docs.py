#!/usr/bin/env python3
"""Checks the documentation: README.md and every page under docs/.

- Every relative link (Markdown `[text](path)`, `[text](path#anchor)`,
  images, reference definitions and HTML src/href) points to a file or folder
  of the tree, and an anchor to a heading of the Markdown file it names, by
  GitHub's rule for heading anchors. Links in code are not links.
- The README has at most README_MAX_LINES lines, each page fewer than
  PAGE_LIMIT_LINES.
- Every page is reached from the README in at most MAX_CLICKS links.
- The layer table of docs/design/architecture.md is tools/check_layers.py's,
  and its code map names every top-level folder of the tree.

Prints one line per fault, `FILE:LINE: what`, and exits 1 when there is any;
0 when clean; 2 on bad usage.
"""
import collections
import importlib.util
import pathlib
import re
import subprocess
import sys

README_MAX_LINES = 250
PAGE_LIMIT_LINES = 400  # a page must be shorter than this
MAX_CLICKS = 2  # README -> a reader's page -> the page it points to
ARCHITECTURE = "docs/design/architecture.md"

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
HTML_LINK = re.compile(r"\b(?:src|href)=\"([^\"]*)\"")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
TABLE_FOLDER = re.compile(r"^\|\s*`([^`]+)/`\s*\|")


def slug(heading: str) -> str:
    """GitHub's anchor of a heading: its text (links and code marks dropped),
    lower case, punctuation dropped but '-' and '_', each space a '-'."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link shows its text
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in "-_ ")
    return text.replace(" ", "-")


def prose_lines(text: str):
    """(line number, line) of the lines outside fenced code, with code spans
    blanked out so that what they quote is not taken for a link."""
    in_fence = None
    for number, line in enumerate(text.splitlines(), 1):
        fence = FENCE.match(line)
        if fence:
            if in_fence is None:
                in_fence = fence.group(1)
            elif fence.group(1) == in_fence:
                in_fence = None
            continue
        if in_fence is None:
            yield number, CODE_SPAN.sub(lambda m: "`" * len(m.group(0)), line)


def anchors(text: str) -> set[str]:
    """The anchors of a Markdown file's headings; a repeated one gets -1, -2, ..."""
    seen = collections.Counter()
    found = set()
    in_fence = None
    for line in text.splitlines():
        fence = FENCE.match(line)
        if fence:
            in_fence = fence.group(1) if in_fence is None else (
                None if fence.group(1) == in_fence else in_fence)
            continue
        heading = HEADING.match(line) if in_fence is None else None
        if heading:
            base = slug(heading.group(2))
            found.add(base if seen[base] == 0 else f"{base}-{seen[base]}")
            seen[base] += 1
    return found


def links(text: str):
    """(line number, target) of every link of a Markdown text."""
    for number, line in prose_lines(text):
        definition = REFERENCE_DEFINITION.match(line)
        if definition:
            yield number, definition.group(1)
            continue
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        for match in HTML_LINK.finditer(line):
            yield number, match.group(1)


def pages(root: pathlib.Path) -> list[pathlib.Path]:
    """README.md and every Markdown page under docs/, as paths from the root."""
    found = [pathlib.Path("README.md")]
    found += sorted(p.relative_to(root) for p in (root / "docs").rglob("*.md"))
    return found


class Checker:
    def __init__(self, root: pathlib.Path):
        self.root = root.resolve()
        self.faults: list[str] = []
        self.texts: dict[pathlib.Path, str] = {}
        self.graph: dict[pathlib.Path, set[pathlib.Path]] = {}

    def fault(self, page: pathlib.Path, line: int, what: str) -> None:
        self.faults.append(f"{page.as_posix()}:{line}: {what}")

    def text_of(self, page: pathlib.Path) -> str:
        if page not in self.texts:
            self.texts[page] = (self.root / page).read_text(encoding="utf-8", errors="replace")
        return self.texts[page]

    def check_link(self, page: pathlib.Path, line: int, target: str) -> None:
        # Step 1. Links out of the tree, and empty ones, are not checked.
        if not target or SCHEME.match(target) or target.startswith("//"):
            return
        path_part, _, anchor = target.partition("#")
        path_part = path_part.split("?", 1)[0]
        # Step 2. The file: relative to the page, inside the tree, existing.
        if path_part:
            if path_part.startswith("/"):
                self.fault(page, line, f"link {target}: an absolute path (write it relative)")
                return
            resolved = ((self.root / page).parent / path_part).resolve()
            try:
                linked = resolved.relative_to(self.root)
            except ValueError:
                self.fault(page, line, f"link {target}: points outside the tree")
                return
            if not resolved.exists():
                self.fault(page, line, f"link {target}: no such file {linked.as_posix()}")
                return
        else:
            linked = page
        if linked.suffix == ".md":
            self.graph[page].add(linked)
        # Step 3. The anchor: a heading of the Markdown file it names.
        if anchor and linked.suffix == ".md" and (self.root / linked).is_file():
            if anchor not in anchors(self.text_of(linked)):
                self.fault(page, line, f"link {target}: {linked.as_posix()} has no heading "
                           f"with the anchor #{anchor}")

    def check_lengths(self, page: pathlib.Path) -> None:
        count = len(self.text_of(page).splitlines())
        if page == pathlib.Path("README.md"):
            if count > README_MAX_LINES:
                self.fault(page, count, f"{count} lines: the README has at most {README_MAX_LINES}")
        elif count >= PAGE_LIMIT_LINES:
            self.fault(page, count, f"{count} lines: a page has fewer than {PAGE_LIMIT_LINES}")

    def check_reached(self, all_pages: list[pathlib.Path]) -> None:
        # Breadth first from the README, MAX_CLICKS links deep.
        start = pathlib.Path("README.md")
        depth = {start: 0}
        queue = collections.deque([start])
        while queue:
            page = queue.popleft()
            if depth[page] == MAX_CLICKS:
                continue
            for linked in sorted(self.graph.get(page, ())):
                if linked not in depth:
                    depth[linked] = depth[page] + 1
                    queue.append(linked)
        for page in all_pages:
            if page not in depth:
                self.fault(page, 1, f"not reached from README.md in {MAX_CLICKS} links or fewer")

    def run(self) -> list[str]:
        all_pages = pages(self.root)
        for page in all_pages:
            self.graph[page] = set()
            self.check_lengths(page)
            for line, target in links(self.text_of(page)):
                self.check_link(page, line, target)
        self.check_reached(all_pages)
        if (self.root / ARCHITECTURE).is_file() and (self.root / "tools/check_layers.py").is_file():
            self.check_architecture()
        return self.faults

    def check_architecture(self) -> None:
        page = pathlib.Path(ARCHITECTURE)
        layers = load_layers(self.root / "tools/check_layers.py")
        # Step 1. The layer table: a row a folder, what it may include.
        table = {}
        map_folders = {}
        section = None
        for number, line in enumerate(self.text_of(page).splitlines(), 1):
            if line.startswith("## "):
                section = line[3:].strip().lower()
            row = TABLE_FOLDER.match(line)
            if not row:
                continue
            folder = row.group(1)
            if section == "the layers":
                cells = line.strip().strip("|").split("|")
                table[folder] = (number, set(re.findall(r"`([^`]+)`", cells[1])))
            elif section == "the code map":
                map_folders.setdefault(folder.split("/", 1)[0], number)
        for folder, allowed in layers.items():
            if folder not in table:
                self.fault(page, 1, f"the layer table has no row for {folder}/ "
                           "(tools/check_layers.py has one)")
            elif table[folder][1] != allowed:
                shown = ", ".join(sorted(allowed)) or "nothing"
                self.fault(page, table[folder][0], f"{folder}/ may include {shown} "
                           "in tools/check_layers.py")
        for folder, (number, _) in table.items():
            if folder not in layers:
                self.fault(page, number, f"{folder}/ is not in tools/check_layers.py's layers")
        # Step 2. The code map: every top-level folder of the tree.
        for folder in sorted(top_level_folders(self.root) - set(map_folders)):
            self.fault(page, 1, f"the code map has no row for the folder {folder}/")
        for folder, number in sorted(map_folders.items()):
            if not (self.root / folder).is_dir():
                self.fault(page, number, f"the code map names {folder}/, which does not exist")


def load_layers(script: pathlib.Path) -> dict[str, set[str]]:
    spec = importlib.util.spec_from_file_location("check_layers", script)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.LAYERS


def top_level_folders(root: pathlib.Path) -> set[str]:
    """The folders that the tree's files lie in at the top: git's when it
    knows them (a working copy holds build trees and scratch folders too)."""
    try:
        listed = subprocess.run(["git", "-C", str(root), "ls-files"], capture_output=True,
                                text=True, check=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        listed = []
    if listed:
        return {path.split("/", 1)[0] for path in listed if "/" in path}
    return {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith(".git")
            and not p.name.startswith("build")}


def main(argv: list[str]) -> int:
    if len(argv) != 2 or argv[1].startswith("-"):
        print("usage: check_docs.py SOURCE_ROOT", file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    if not (root / "README.md").is_file():
        print(f"check_docs.py: {root}: no README.md", file=sys.stderr)
        return 2
    faults = Checker(root).run()
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in the documentation", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
