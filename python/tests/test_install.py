"""The installed package: `cmake --install` of component python lays out a package that imports
from its prefix, with its stub and marker, and the module exports nothing but its entry."""

import os
import shutil
import subprocess
import sys
import sysconfig

import pytest

import frc
from conftest import run


def exported_symbols(module):
    output = run(["nm", "-D", "--defined-only", module])
    return sorted(line.split()[-1] for line in output.splitlines() if line.strip())


@pytest.fixture
def build_dir():
    path = os.environ.get("FRC_BUILD_DIR")
    if not path or not shutil.which("cmake"):
        pytest.skip("no build tree named")
    return path


def test_the_module_exports_only_its_entry():
    if not shutil.which("nm"):
        pytest.skip("nm is not installed")
    assert exported_symbols(frc._frc.__file__) == ["PyInit__frc"]


def test_install_component_python(build_dir, tmp_path):
    prefix = tmp_path / "prefix"
    run(["cmake", "--install", build_dir, "--component", "python", "--prefix", prefix])
    version = sysconfig.get_python_version()
    package = prefix / "lib" / f"python{version}" / "site-packages" / "frc"
    names = sorted(p.name for p in package.iterdir())
    extensions = [name for name in names if name.startswith("_frc.")]
    assert len(extensions) == 1 and extensions[0].endswith(".so")
    assert [name for name in names if name not in extensions] == [
        "__init__.py", "__init__.pyi", "__main__.py", "_cluster.py", "_files.py", "_frame.py",
        "_media.py", "py.typed"]
    assert not (prefix / "include").exists(), "the python component holds the package alone"

    script = ("import frc, numpy; c = frc.Converter(16, 8, 'GRAY', 25, 50, progressive=True); "
              "print(frc.__file__, len(c.push(numpy.zeros(128, numpy.uint8)) + c.flush()))")
    environment = dict(os.environ, PYTHONPATH=str(package.parent))
    result = subprocess.run([sys.executable, "-c", script], env=environment, capture_output=True,
                            text=True, check=False, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    where, count = result.stdout.split()
    assert where.startswith(str(package))
    assert count == "2"
