#!/usr/bin/env python3
"""Checks the lists of the product's folders against the layers' table.

The product's folders are listed once, in LAYERS (tools/check_layers.py).
Two other places name them and must agree, each folder missing or extra
reported by name:
  - the top-level CMakeLists.txt: its add_subdirectory calls outside any
    if() are the product's build, and must name every layer that has a
    CMakeLists.txt of its own; no add_subdirectory anywhere in the file may
    name a folder that is neither a layer nor one of the tests, benchmarks,
    fuzz targets or examples;
  - .clang-tidy: HeaderFilterRegex's (a|b|...) group names every layer, and
    nothing else.
The documentation's layer table and code map are checked against the same
table by tests/docs/check_docs.py.
Exit status: 0 the lists agree, 1 a list disagrees, 2 bad usage.
"""
import pathlib
import re
import sys

from check_layers import HEADERS_ONLY, LAYERS, UNCHECKED

ADD_SUBDIRECTORY = re.compile(r"^\s*add_subdirectory\(\s*([^\s)]+)")
OPENS_BLOCK = re.compile(r"^\s*(if|foreach|while|function|macro)\s*\(")
CLOSES_BLOCK = re.compile(r"^\s*(endif|endforeach|endwhile|endfunction|endmacro)\s*\(")
FILTER_GROUP = re.compile(r"\(([\w|-]+)\)")


def lacks(where: str, names: set[str]) -> list[str]:
    return [f"{where}: lacks {name}/, a layer in tools/check_layers.py" for name in sorted(names)]


def extra(where: str, names: set[str], what: str) -> list[str]:
    return [f"{where}: names {name}/, which is not {what}" for name in sorted(names)]


def check_cmake(root: pathlib.Path) -> list[str]:
    # Step 1. Each add_subdirectory's top folder, and whether it is outside
    # every block (the product's build) or inside one (tests, fuzz builds).
    product, anywhere = set(), set()
    depth = 0
    for line in (root / "CMakeLists.txt").read_text().splitlines():
        line = line.split("#", 1)[0]
        if CLOSES_BLOCK.match(line):
            depth -= 1
        elif OPENS_BLOCK.match(line):
            depth += 1
        match = ADD_SUBDIRECTORY.match(line)
        if match:
            top = match.group(1).split("/", 1)[0]
            anywhere.add(top)
            if depth == 0:
                product.add(top)
    # Step 2. The product's build against the layers built by their own
    # CMakeLists.txt; the folders of tests and examples are not layers.
    built = set(LAYERS) - HEADERS_ONLY
    where = "CMakeLists.txt (add_subdirectory)"
    return lacks(where, built - product) + \
        extra(where, anywhere - UNCHECKED - built,
              "a layer with a CMakeLists.txt in tools/check_layers.py")


def check_tidy(root: pathlib.Path) -> list[str]:
    for line in (root / ".clang-tidy").read_text().splitlines():
        if line.startswith("HeaderFilterRegex:"):
            group = FILTER_GROUP.search(line)
            if group:
                named = set(group.group(1).split("|"))
                where = ".clang-tidy (HeaderFilterRegex)"
                return lacks(where, set(LAYERS) - named) + \
                    extra(where, named - set(LAYERS), "a layer in tools/check_layers.py")
    return [".clang-tidy: no HeaderFilterRegex with a (folder|folder|...) group"]


def main(argv: list[str]) -> int:
    if len(argv) != 2 or argv[1].startswith("-"):
        print("usage: check_folder_lists.py SOURCE_ROOT", file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    if not (root / "CMakeLists.txt").is_file() or not (root / ".clang-tidy").is_file():
        print(f"check_folder_lists.py: {root} has no CMakeLists.txt or .clang-tidy",
              file=sys.stderr)
        return 2
    errors = check_cmake(root) + check_tidy(root)
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} folder list difference(s) from the layers", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
