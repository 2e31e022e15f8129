"""tools/check_folder_lists.py on small trees built from the layers' table,
each with one list drifted: the folder missing or extra must be named, and
the run must fail.

Usage: test_folder_lists.py SOURCE_ROOT
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE_ROOT = pathlib.Path(sys.argv.pop(1))
sys.path.insert(0, str(SOURCE_ROOT / "tools"))
from check_layers import HEADERS_ONLY, LAYERS  # noqa: E402

CHECK = SOURCE_ROOT / "tools" / "check_folder_lists.py"
BUILT = sorted(set(LAYERS) - HEADERS_ONLY)


def cmake_lists(product: list[str], fuzz_only: list[str] = ()) -> str:
    """A top-level CMakeLists.txt: a fuzz build's block, the product's
    folders, then the tests' and benchmarks' blocks."""
    lines = ["if(CURLING_FUZZERS_ONLY)"]
    lines += [f"  add_subdirectory({name})" for name in fuzz_only]
    lines += ["  add_subdirectory(fuzz)", "  return()", "endif()"]
    lines += [f"add_subdirectory({name})" for name in product]
    lines += ["add_subdirectory(examples)  # add_subdirectory(commented)",
              "if(CURLING_TESTS)", "  add_subdirectory(tests/support)", "endif()",
              "if(CURLING_BENCH)", "  add_subdirectory(bench)", "endif()"]
    return "\n".join(lines) + "\n"


def tidy(names: list[str]) -> str:
    return "Checks: '-*'\nHeaderFilterRegex: '^/.*/(" + "|".join(names) + ")/'\n"


class FolderLists(unittest.TestCase):
    def run_check(self, cmake: str, clang_tidy: str):
        with tempfile.TemporaryDirectory() as root:
            tree = pathlib.Path(root)
            (tree / "CMakeLists.txt").write_text(cmake)
            (tree / ".clang-tidy").write_text(clang_tidy)
            return subprocess.run([sys.executable, str(CHECK), root], capture_output=True,
                                  text=True, timeout=60)

    def test_lists_that_agree_pass(self):
        done = self.run_check(cmake_lists(BUILT, fuzz_only=["rules"]), tidy(sorted(LAYERS)))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "")

    def test_a_drifted_list_names_the_folder(self):
        # (what drifted, CMakeLists.txt, .clang-tidy, the line expected)
        without_ai = [name for name in BUILT if name != "ai"]
        cases = [
            ("a layer not built", cmake_lists(without_ai), tidy(sorted(LAYERS)),
             "CMakeLists.txt (add_subdirectory): lacks ai/"),
            ("a layer built only by the fuzz build", cmake_lists(without_ai, fuzz_only=["ai"]),
             tidy(sorted(LAYERS)), "CMakeLists.txt (add_subdirectory): lacks ai/"),
            ("a folder built that is no layer", cmake_lists(BUILT + ["widgets"]),
             tidy(sorted(LAYERS)), "CMakeLists.txt (add_subdirectory): names widgets/"),
            ("a header-only layer given a build", cmake_lists(BUILT, fuzz_only=["sim"]),
             tidy(sorted(LAYERS)), "CMakeLists.txt (add_subdirectory): names sim/"),
            ("tidy without a layer", cmake_lists(BUILT),
             tidy([name for name in sorted(LAYERS) if name != "analysis"]),
             ".clang-tidy (HeaderFilterRegex): lacks analysis/"),
            ("tidy naming a folder that is no layer", cmake_lists(BUILT),
             tidy(sorted(LAYERS) + ["tools"]),
             ".clang-tidy (HeaderFilterRegex): names tools/"),
        ]
        for what, cmake, clang_tidy, expected in cases:
            with self.subTest(what):
                done = self.run_check(cmake, clang_tidy)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                found = done.stdout.splitlines()
                self.assertEqual(len(found), 1, done.stdout)
                self.assertTrue(found[0].startswith(expected), found[0])

    def test_bad_usage_exits_2(self):
        for args in ([], ["--help"], ["/nonexistent-source-root"]):
            with self.subTest(args=args):
                done = subprocess.run([sys.executable, str(CHECK)] + args, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("check_folder_lists.py", done.stderr)


if __name__ == "__main__":
    unittest.main()
