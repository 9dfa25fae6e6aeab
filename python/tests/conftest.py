"""Shared helpers: the lix command of the build (LIX, set by CTest) as the reference."""
import json
import math
import os
import subprocess
from pathlib import Path

import pytest

import lixbotra

LIX = os.environ.get("LIX") or str(Path(__file__).resolve().parents[2] / "build" / "bin" / "lix")


def lix(*args, input=None):
    """Runs lix and returns its standard output; a usage error fails the test."""
    done = subprocess.run([LIX, *args], input=input, capture_output=True, text=True, encoding="utf-8")
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def lix_eval(expressions, *options):
    """The lix eval --json objects of the expressions, all in one session."""
    out = lix("eval", "--json", *options, "-f", "-", input="".join(e + "\n" for e in expressions))
    return [json.loads(line) for line in out.splitlines()]


def lix_rng(method, *options):
    """What lix rng prints, as Python numbers."""
    return [float(x) if any(c in x for c in ".en") else int(x) for x in lix("rng", method, *options).split()]


def quote(value):
    """A Python argument as lix writes it."""
    if value is None:
        return "."
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    if isinstance(value, bytes):
        return "'" + value.hex() + "'x"
    return repr(float(value))


def expression(name, *args, **kwargs):
    """The lix expression of lixbotra.NAME(*args, **kwargs), in the entry's argument order."""
    fn = lixbotra.FUNCTIONS[name]
    values, _ = lixbotra._arguments(name, fn, args, kwargs)
    return f"{fn.entry}({', '.join(quote(v) for v in values)})"


def same(python_value, lix_object):
    """Whether a lixbotra result equals the result of a lix eval --json object."""
    expected = lix_object.get("result")
    if expected is None or python_value is None:
        return expected is None and (python_value is None or
                                     (isinstance(python_value, float) and math.isnan(python_value)))
    return python_value == expected


@pytest.fixture
def record_warnings():
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        yield caught
