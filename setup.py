"""Builds the package's native part with the project's CMake: the extension
_lixbotra and the module it drives, both installed into the package folder
(the extension finds the module beside itself)."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        stage = Path(self.build_temp).resolve() / "stage"
        target = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                     "-DLIX_BUILD_PYTHON=ON", "-DLIX_BUILD_TESTS=OFF", "-DLIX_BUILD_TOOLS=OFF",
                     f"-DPython3_EXECUTABLE={sys.executable}",
                     "-DLIX_INSTALL_PYTHONDIR=package", "-DLIX_INSTALL_MODULEDIR=package/lixbotra"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "lixbotra_python", "lixbotra"], check=True)
        shutil.rmtree(stage, ignore_errors=True)
        for component in ("module", "python"):
            subprocess.run(["cmake", "--install", str(build), "--prefix", str(stage), "--component", component],
                           check=True)
        target.mkdir(parents=True, exist_ok=True)
        for f in (stage / "package" / "lixbotra").iterdir():
            if f.suffix in (".so", ".dll", ".pyd"):
                shutil.copy2(f, target / f.name)


# build/ is the CMake preset's folder: setuptools works in build-python/.
setup(ext_modules=[Extension("lixbotra._lixbotra", sources=[])], cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": "build-python"}}, zip_safe=False)
