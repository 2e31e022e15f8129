#!/usr/bin/env python3
"""Checks that every program page's Options table lists exactly the options
of the program's --help.

The help snapshots in tests/cli/help/ are the programs' --help, byte for byte
(the command-line tests compare them with the programs). Each snapshot
belongs to one page of docs/programs/: the page named after the program, or
the page that PAGE_OF names. On a page, a heading whose text starts with
"Options" opens an options section, which runs to the next heading of the
same or a higher level; a table's first cell there names options in
backticks. A page with several programs names the program in each options
heading (`### Options of `curling-oracle search``); a page of one program
may leave it out. Each option missing from a page, and each one documented
that --help does not show, is named, and the check exits 1.

Usage: check_options.py [SOURCE_DIR]   (default: the tree this file is in)
       check_options.py --self-test    (a fixture with one fault each way)
"""

import pathlib
import re
import sys

# Snapshots whose page is not named after them, by the snapshot's name.
PAGE_OF = {
    "curling-tournament-ratings": "ratings.md",
    "curling-oracle": "last-stone.md",
    "curling-oracle-positions": "last-stone.md",
    "curling-oracle-search": "last-stone.md",
    "curling-regret": "last-stone.md",
    "baseline-draw": "baselines.md",
    "baseline-greedy": "baselines.md",
    "baseline-random": "baselines.md",
}

# An option as --help and the pages write it: -o, --output, --player-a.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
HEADING = re.compile(r"^(#+)\s+(.*)$")


def help_options(text):
    """The options a --help text shows: the first word of each line of its
    Options section (`-o,--output,--results FILE`), or, for a help without
    that section, the options its usage line names (`[--help | --version]`)."""
    options = set()
    in_options = False
    for line in text.splitlines():
        if re.match(r"^\S.*:$", line):
            in_options = line == "Options:"
            continue
        if in_options and re.match(r"^  -", line):
            options.update(OPTION.findall(line.split()[0]))
    if not options:
        for line in text.splitlines():
            if line.startswith("Usage:"):
                options.update(OPTION.findall(line))  # a program's name is no option
    return options


def page_sections(text):
    """Each options section of a page: {program or None: set of options}.
    None is a section whose heading names no program."""
    sections = {}
    current = None  # (level, program) of the options section being read
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            level, title = len(heading.group(1)), heading.group(2)
            if title.startswith("Options"):
                named = re.search(r"`([^`]+)`", title)
                program = named.group(1).replace(" ", "-") if named else None
                current = (level, program)
                sections.setdefault(program, set())
            elif current is not None and level <= current[0]:
                current = None
            continue
        if current is not None and line.startswith("|"):
            cells = re.split(r"(?<!\\)\|", line)  # a cell may hold an escaped \|
            first = cells[1] if len(cells) > 1 else ""
            for code in re.findall(r"`([^`]+)`", first):
                sections[current[1]].update(OPTION.findall(code))
    return sections


def compare(program, page_name, page_text, help_text):
    """The faults of one program's page against its help, as lines."""
    sections = page_sections(page_text)
    if program in sections:
        documented = sections[program]
    elif list(sections) == [None]:
        documented = sections[None]
    else:
        return [f"{page_name}: no options section for {program}"
                " (a heading 'Options of `PROGRAM`')"]
    shown = help_options(help_text)
    faults = [f"{page_name}: {option} of {program} is missing (--help shows it)"
              for option in sorted(shown - documented)]
    faults += [f"{page_name}: {option} is documented for {program}, but its --help has no such option"
               for option in sorted(documented - shown)]
    return faults


def check_tree(root):
    """Every snapshot against its page; the faults, as lines."""
    faults = []
    snapshots = sorted((root / "tests" / "cli" / "help").glob("*.txt"))
    if not snapshots:
        return [f"{root}/tests/cli/help: no help snapshots"]
    for snapshot in snapshots:
        program = snapshot.stem
        page = root / "docs" / "programs" / PAGE_OF.get(program, program + ".md")
        if not page.is_file():
            faults.append(f"{program}: no page {page.relative_to(root)}")
            continue
        faults += compare(program, str(page.relative_to(root)),
                          page.read_text(encoding="utf-8"),
                          snapshot.read_text(encoding="utf-8"))
    return faults


def self_test():
    """The fixture page leaves out --beta and documents --bogus; a check that
    does not name both faults, and nothing else, is broken."""
    fixtures = pathlib.Path(__file__).resolve().parent / "fixtures"
    help_text = (fixtures / "demo-help.txt").read_text(encoding="utf-8")
    page_text = (fixtures / "demo-page.md").read_text(encoding="utf-8")
    if help_options(help_text) != {"-h", "--help", "-a", "--alpha", "--beta", "--version"}:
        print("self-test: the fixture's --help read as", sorted(help_options(help_text)))
        return 1
    usage_only = "A player.\nUsage: demo-player [--help | --version]\n"
    if help_options(usage_only) != {"--help", "--version"}:
        print("self-test: a help of one usage line read as", sorted(help_options(usage_only)))
        return 1
    faults = compare("demo", "demo-page.md", page_text, help_text)
    expected = [
        "demo-page.md: --beta of demo is missing (--help shows it)",
        "demo-page.md: --bogus is documented for demo, but its --help has no such option",
    ]
    if faults != expected:
        print("self-test: expected faults for --beta and --bogus only, got:", *faults, sep="\n  ")
        return 1
    # A page that lists the right options in a section for another program
    # is no page for this one.
    other = page_text.replace("## Options", "## Options of `other`")
    if not compare("demo", "demo-page.md", other + "\n## Options of `more`\n", help_text):
        print("self-test: a page without the program's options section passed")
        return 1
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    faults = check_tree(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
