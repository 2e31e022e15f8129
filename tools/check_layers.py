#!/usr/bin/env python3
"""Checks that includes run down the layers, never up or across.

Each top-level folder is one concept; LAYERS lists, from the bottom up, the
folders that each may include besides itself. LAYERS is the one list of the
product's folders: tools/check_folder_lists.py checks the build and the tidy
checks against it. An include of a folder that is
not listed for the including file's folder is an error: the file, the line
and the two folders. Tests, benchmarks, fuzz targets and examples may include
anything and are not checked, nor is a build tree of any name (a folder that
holds a CMakeCache.txt).

Each folder's code is also in the namespace of the folder's name: the
outermost named namespace a file opens is FOLDER or FOLDER::something, and a
file that opens none is a program's main (a C header has none either).
Exit status: 0 clean, 1 errors, 2 bad usage.
"""
import pathlib
import re
import sys

# From the bottom up: what each folder may include.
LAYERS = {
    "include": set(),  # the library's public C header (curlsim/)
    "sim": {"include"},  # where players have always included it
    "seeds": set(),  # where each shot's execution error comes from
    "stats": set(),  # means and standard errors of samples, paired or not
    "rules": {"include", "sim", "seeds"},
    "physics": {"include", "seeds", "rules"},  # libcurlsim behind the header
    "protocol": {"include", "rules"},
    "process": {"protocol"},
    "cli": {"include"},
    "options": {"include", "seeds", "rules", "cli"},  # a game's options, for match and tournament
    "record": {"include", "seeds", "rules", "options", "protocol", "cli"},
    "report": {"include", "rules", "protocol", "record", "cli"},
    "match": {"include", "seeds", "rules", "options", "protocol", "process", "record", "report",
              "cli"},
    "tournament": {"include", "seeds", "rules", "options", "protocol", "process", "record",
                   "report", "cli"},
    "player": {"include", "rules", "protocol"},  # curling-player
    "kit": {"include", "rules", "protocol"},
    "tactics": {"include", "rules"},
    "baselines": {"include", "rules", "kit", "tactics", "cli"},
    "ai": {"include", "seeds", "rules", "protocol", "kit", "tactics", "cli"},
    "analysis": {"include", "stats", "rules", "physics", "record", "ai", "cli"},
    "regret": {"include", "stats", "rules", "physics", "protocol", "process", "record", "cli"},
}
# Folders whose headers other folders' build compiles: no CMakeLists.txt of
# their own.
HEADERS_ONLY = {"include", "sim"}
# Tests, benchmarks, fuzz targets, examples, the Python package, the docs and
# the cluster scripts may include anything. Any other folder that is not a
# layer (tools/, cmake/, suites/, experiments/) holds no C or C++: a source
# there is an error.
UNCHECKED = {"tests", "bench", "fuzz", "examples", "python", "docs", "cluster"}
# Build trees under the names the presets and make targets give them (a build
# tree of another name is found by its CMakeCache.txt).
BUILD_TREES = {"build", "build-asan", "build-tsan", "build-tidy", "build-ref", "build-play"}
SOURCES = {".h", ".hpp", ".c", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(included: str) -> str:
    # "curlsim/simulator.h" is include/curlsim/simulator.h.
    first = included.split("/", 1)[0]
    return "include" if first == "curlsim" else first


def sources(root: pathlib.Path):
    """The product's C and C++ files: every folder's but the unchecked ones and
    build trees."""
    for path in sorted(root.rglob("*")):
        rel = path.relative_to(root)
        top = rel.parts[0]
        if path.suffix not in SOURCES or top in UNCHECKED | BUILD_TREES or len(rel.parts) < 2:
            continue
        if (root / top / "CMakeCache.txt").exists():
            continue  # a build tree of any name, such as a worktree's own
        yield path


def check(root: pathlib.Path) -> list[str]:
    errors = []
    for path in sources(root):
        rel = path.relative_to(root)
        top = rel.parts[0]
        if top not in LAYERS:
            errors.append(f"{rel}: folder {top}/ has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            used = folder_of(match.group(1))
            if used != top and used not in LAYERS[top]:
                errors.append(f"{rel}:{number}: {top}/ includes {used}/ ({match.group(1)})")
    return errors


NAMESPACE_OPENS = re.compile(r"^namespace ([A-Za-z_][\w:]*) \{")
NAMESPACE_CLOSES = re.compile(r"^\}\s*// namespace ([A-Za-z_][\w:]*)")
FORWARD_DECLARATION = re.compile(r"^(class|struct) \w+;$")
PROGRAM_MAIN = re.compile(r"^int main\(", re.M)


def only_declares(lines: list[str]) -> bool:
    """Whether another folder's namespace, opened here, only declares its
    classes ahead (so that a header need not include theirs)."""
    for line in lines:
        if NAMESPACE_CLOSES.match(line):
            return True
        if line.strip() and not FORWARD_DECLARATION.match(line):
            return False
    return False


def check_namespaces(root: pathlib.Path) -> list[str]:
    errors = []
    for path in sources(root):
        rel = path.relative_to(root)
        top = rel.parts[0]
        if top in HEADERS_ONLY or top not in LAYERS:
            continue
        if path.suffix == ".inc":
            continue  # a fragment, included inside its includer's namespace
        text = path.read_text(errors="replace")
        lines = text.splitlines()
        depth = opened = 0
        for number, line in enumerate(lines, 1):
            if match := NAMESPACE_OPENS.match(line):
                name = match.group(1)
                if depth == 0 and name != top and not name.startswith(top + "::") \
                        and not only_declares(lines[number:]):
                    errors.append(f"{rel}:{number}: namespace {name} in {top}/, whose code is in"
                                  f" namespace {top}")
                depth += 1
                opened += 1
            elif NAMESPACE_CLOSES.match(line) and depth > 0:
                depth -= 1
        if opened == 0 and not PROGRAM_MAIN.search(text) and 'extern "C"' not in text:
            errors.append(f"{rel}: no namespace {top} (only a program's main and the library's"
                          " C exports may have none)")
    return errors


def main(argv: list[str]) -> int:
    if len(argv) != 2 or argv[1].startswith("-"):
        print("usage: check_layers.py SOURCE_ROOT", file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    includes, namespaces = check(root), check_namespaces(root)
    for error in includes + namespaces:
        print(error)
    if includes:
        print(f"{len(includes)} include(s) against the layers", file=sys.stderr)
    if namespaces:
        print(f"{len(namespaces)} file(s) outside their folder's namespace", file=sys.stderr)
    return 1 if includes or namespaces else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
