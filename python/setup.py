"""Installs the curlsim package and the curlrules module, with a copy of the
simulator library inside the package when one is built.

    python3 -m pip install --no-build-isolation ./python

The library copied is the one named by CURLSIM_LIBRARY, else the build
tree's (build/lib/libcurlsim.so next to this folder); without either the
package is installed alone and finds the library at run time (see curlsim).
"""

import os
import re
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)


def version():
    """The project's version, from the top CMakeLists.txt (its one home)."""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"project\([^)]*VERSION\s+([0-9.]+)", cmake.read())
    return match.group(1) if match else "0"


class BuildWithLibrary(build_py):
    """build_py, then the simulator library into the package."""

    def run(self):
        super().run()
        library = os.environ.get("CURLSIM_LIBRARY") or os.path.join(
            SOURCE_DIR, "build", "lib", "libcurlsim.so")
        if not os.path.exists(library):
            print(f"curlsim: no library at {library}: installing the package without a copy")
            return
        target = os.path.join(self.build_lib, "curlsim", "libcurlsim.so")
        shutil.copyfile(os.path.realpath(library), target)
        os.chmod(target, 0o755)


setup(
    version=version(),
    packages=["curlsim"],
    py_modules=["curlrules"],
    cmdclass={"build_py": BuildWithLibrary},
)
