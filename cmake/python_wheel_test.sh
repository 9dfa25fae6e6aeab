#!/usr/bin/env bash
# Builds the wheel of the source folder SRC with PYTHON, installs it into a
# fresh virtual environment and runs a smoke test and the pickling tests there,
# outside the source folder (so only the installed package can be imported).
#   cmake/python_wheel_test.sh SRC PYTHON
set -euo pipefail
src=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # in SRC, its build/ folder would be imported as the build module
unset PYTHONPATH
"$python" -m build --wheel --no-isolation --outdir "$work/dist" "$src" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; exit 1; }
wheel=$(ls "$work"/dist/lixbotra-*.whl)
"$python" -c 'import sys, zipfile; names = zipfile.ZipFile(sys.argv[1]).namelist(); print(*names, sep="\n")
assert any(n.startswith("lixbotra/liblixbotra") for n in names), "the wheel holds no module"' "$wheel"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --no-index --no-deps --quiet "$wheel"
cp "$src/python/tests/test_pickling.py" "$work/"
"$work/venv/bin/python" - <<'PY'
import sys, lixbotra
assert lixbotra.__file__.startswith(sys.prefix), lixbotra.__file__  # the venv's copy
print(lixbotra.__file__, lixbotra.module_path())
assert lixbotra.compged("kitten", "sitting") > 0
assert lixbotra.Stream("PCG64I", seed=1).next64() != 0
PY
"$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$work/test_pickling.py"
