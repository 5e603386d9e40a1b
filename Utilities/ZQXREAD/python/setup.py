# SPDX-License-Identifier: MIT
"""The pip build: CMake builds libzqxread from this source tree (only the
library, no download), and the package carries it beside its modules."""

import os
import re
import shlex
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", cmake.read()).group(1)


class BuildWithLibrary(build_py):
    """The modules, then the library built by CMake and a _location.py that loads it from beside them."""

    def run(self):
        super().run()
        build = os.path.abspath(os.path.join(self.get_finalized_command("build").build_temp, "cmake"))
        configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DZQX_BUILD_TESTS=OFF",
                     "-DZQX_BUILD_BENCH=OFF"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        # Extra CMake options, e.g. CMAKE_ARGS="-DCMAKE_CXX_COMPILER=g++-12".
        configure += shlex.split(os.environ.get("CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build, "--target", "zqxread", "--parallel", str(os.cpu_count() or 1)],
                       check=True)
        with open(os.path.join(build, "python", "library-file.txt"), encoding="utf-8") as listing:
            library, name = listing.read().split("\n")[:2]
        package = os.path.join(self.build_lib, "zqxread")
        shutil.copyfile(library, os.path.join(package, name))
        with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as version:
            version.write('"""The version of the package, that of the project."""\n'
                          f"__version__ = {project_version()!r}\n")
        with open(os.path.join(package, "_location.py"), "w", encoding="utf-8") as location:
            location.write('"""Where this copy of the module finds libzqxread: beside it."""\n'
                           "import os\n\n\n"
                           "def library_path():\n"
                           f"    return os.path.join(os.path.dirname(os.path.abspath(__file__)), {name!r})\n")


class WithLibrary(Distribution):
    """A wheel for this platform, since it carries a compiled library."""

    def has_ext_modules(self):
        return True


setup(version=project_version(), cmdclass={"build_py": BuildWithLibrary}, distclass=WithLibrary)
