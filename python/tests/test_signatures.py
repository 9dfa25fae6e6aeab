"""The string functions' signatures and the type stub, against the module's slot table."""
import importlib.util
import inspect
from pathlib import Path

import numpy as np
import pytest

import lixbotra

PYTHON = Path(__file__).resolve().parents[1]


def _rows():
    return [row for row in lixbotra.SLOTS if row["python"] and row["form"] == "function"]


def test_the_table_has_every_slot_and_each_function_once():
    assert len(lixbotra.SLOTS) == 40
    assert [row["slot"] for row in lixbotra.SLOTS] == list(range(1, len(lixbotra.SLOTS) + 1))
    names = [row["python"] for row in _rows()]
    assert len(names) == len(set(names)) == len(lixbotra.FUNCTIONS)
    assert set(names) == set(lixbotra.FUNCTIONS)
    for name in names:
        assert name in lixbotra.__all__ and callable(getattr(lixbotra.Session, name))


# A few signatures as a reader sees them: positional dependence, kinds
# told apart by type, a conditional argument, variadic pieces and keyword pairs.
@pytest.mark.parametrize("name, text", [
    ("compged", "(text1, text2, cutoff=None, modifiers=None, *, raw=False, workers=1)"),
    ("countw", "(text, chars=None, modifiers=None, *, raw=False, workers=1)"),
    ("findw", "(text, word, chars=None, modifiers=None, start=None, *, raw=False, workers=1)"),
    ("catq", "(modifiers, *items, raw=False, workers=1)"),
    ("catx", "(separator, *pieces, raw=False, workers=1)"),
    ("compcost", "(*arguments, raw=False, workers=1, **costs)"),
    ("first_char", "(text, *, raw=False, workers=1)"),
])
def test_signatures_read_as_written(name, text):
    assert str(inspect.signature(getattr(lixbotra, name))) == text
    assert str(inspect.signature(getattr(lixbotra.Session(), name))) == text
    assert str(inspect.signature(getattr(lixbotra.Session, name))) == "(self, " + text[1:]


@pytest.mark.parametrize("row", _rows(), ids=lambda row: row["python"])
def test_signature_follows_the_table(row):
    P = inspect.Parameter
    want = []
    for p in row["parameters"]:
        if p["conditional"] or (p["repeated"] and any(k == P.VAR_POSITIONAL for _, k, _ in want)):
            continue
        if p["repeated"]:
            want.append((p["python"] + "s", P.VAR_POSITIONAL, P.empty))
        else:
            want.append((p["python"], P.POSITIONAL_OR_KEYWORD, None if p["optional"] else P.empty))
    want += [("raw", P.KEYWORD_ONLY, False), ("workers", P.KEYWORD_ONLY, 1)]
    if row["keyword_pairs"]:
        want.append(([p for p in row["parameters"] if p["repeated"]][-1]["name"] + "s", P.VAR_KEYWORD, P.empty))
    got = [(p.name, p.kind, p.default) for p in inspect.signature(getattr(lixbotra, row["python"])).parameters.values()]
    assert got == want


def test_calls_bind_as_their_signatures_say():
    s = lixbotra.Session()
    assert s.countw(text="a,b c", chars=",", modifiers="s") == s.countw("a,b c", ",", "s")
    assert s.findw("one two", "two", start=1, workers=1) == 5
    assert lixbotra.compged("ab", "a", workers=1) == s.compged("ab", "a")
    assert list(s.complev(np.array(["ab", "b"], dtype=object), "a", workers=1)) == [1, 1]
    with pytest.raises(TypeError, match="'modifiers' needs 'chars'"):
        s.countw("a b", modifiers="q")


def test_stub_is_the_one_the_table_gives():
    found = importlib.util.spec_from_file_location("lixbotra_stub", PYTHON / "stub.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    written = (PYTHON / "lixbotra" / "__init__.pyi").read_text(encoding="utf-8")
    assert written == module.stub(lixbotra), \
        "python/lixbotra/__init__.pyi is stale: PYTHONPATH=build/python python3 python/stub.py > it"
