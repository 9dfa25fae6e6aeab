"""Errors, warnings and wrong arguments: reported as Python reports them, the session usable after."""
import subprocess
import sys
import threading
import warnings

import numpy as np
import pandas as pd
import pytest

import lixbotra
from conftest import lix_eval


def test_error_carries_status_marks_and_messages():
    s = lixbotra.Session()
    with pytest.raises(lixbotra.Error) as caught:
        s.compcost("insert", 5, "bogus", 1)
    e = caught.value
    want = lix_eval(["COMPCOST('insert', 5, 'bogus', 1)"])[0]
    assert (e.status, e.status_name, e.marks) == (want["status"], want["status_name"], want["marks"])
    assert e.arguments == [m + 1 for m in want["marks"]]
    assert [(m.catalog, m.number, m.text) for m in e.messages] == \
        [(m["catalog"], m["number"], m["text"]) for m in want["messages"]]
    assert e.function == "compcost" and e.row is None
    assert s.complev("kitten", "sitting") == 3


@pytest.mark.parametrize("name, args", [
    ("char_at_position", ("abc", None)),
    ("subpad", ("abc", None)),
    ("complev", ("abc", None)),
    ("countw", (None,)),
    ("find", ("abc", "b", "", None)),
])
def test_missing_values_as_lix_has_them(name, args):
    from conftest import expression, same
    want = lix_eval([expression(name, *args)])[0]
    if want["status"] == 0 or want["status_name"] == "missing_result":
        assert same(getattr(lixbotra, name)(*args), want)
    else:
        with pytest.raises(lixbotra.Error) as caught:
            getattr(lixbotra, name)(*args)
        assert caught.value.marks == want["marks"]


@pytest.mark.parametrize("call, argument", [
    (lambda: lixbotra.compged("a", object()), "text2"),
    (lambda: lixbotra.countw("a", chars=["x"]), "chars"),
    (lambda: lixbotra.catx("-", "a", {}), "piece 3"),
    (lambda: lixbotra.findc(np.array(["a", "b"]), np.array([1 + 2j, 3j])), "chars"),
])
def test_wrong_types_name_the_argument(call, argument):
    with pytest.raises(TypeError, match=f"'{argument}'"):
        call()


@pytest.mark.parametrize("call", [
    lambda: lixbotra.compged("a"),
    lambda: lixbotra.compged("a", "b", 1, "i", "extra"),
    lambda: lixbotra.compged("a", "b", cutof=1),
    lambda: lixbotra.countw("a", modifiers="q"),
])
def test_wrong_calls_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_unencodable_text_raises_and_leaves_the_session_usable():
    s = lixbotra.Session()
    with pytest.raises(UnicodeEncodeError):
        s.countc("price in \u20ac", "\u20ac")
    assert s.countc("caf\xe9", "\xe9") == 1
    assert lixbotra.Session(encoding="utf-8").countc("price in \u20ac", "\u20ac") == 1


def test_cut_result_is_returned_with_a_truncation_warning(record_warnings):
    s = lixbotra.Session()
    result = s.cat("x" * 20000, "y" * 20000)
    assert result == "x" * 20000 + "y" * 12767
    (w,) = record_warnings
    assert issubclass(w.category, lixbotra.TruncationWarning)
    assert w.message.messages[0].number == 28
    assert s.cat("a", "b") == "ab"


def test_unknown_modifier_warns(record_warnings):
    assert lixbotra.countc("abc", "a", "z") == 1
    assert [w.category for w in record_warnings] == [lixbotra.ModifierWarning]
    assert record_warnings[0].message.messages[0].number == 6


def test_vectorised_error_names_the_row_and_warnings_are_summed(record_warnings):
    s = lixbotra.Session()
    with pytest.raises(lixbotra.Error) as caught:
        s.compcost(np.array(["insert", "bogus", "delete"], dtype=object), 5)
    assert caught.value.row == 1
    got = s.countc(np.array(["abc", "aaa", "b"]), "a", "z")
    assert list(got) == [1, 3, 0]
    (w,) = record_warnings
    assert w.category is lixbotra.ModifierWarning and w.message.rows == 3
    assert s.countc("a", "a") == 1


def test_vectorised_cut_results_are_returned_and_rows_with_errors_stop_the_run(record_warnings):
    s = lixbotra.Session()
    long = "x" * 20000
    got = s.cat(np.array([long, "a", long], dtype=object), long)
    assert [len(g) for g in got] == [32767, 20001, 32767]
    (w,) = record_warnings
    assert w.category is lixbotra.TruncationWarning and w.message.rows == 2
    with pytest.raises(lixbotra.Error) as caught:
        s.char_at_position("abc", np.array([1.0, 2.0, np.nan, 1.0]))
    want = lix_eval(["CharAtPosition('abc', .)"])[0]
    assert (caught.value.row, caught.value.status, caught.value.marks) == (2, want["status"], want["marks"])


def test_unknown_encoding_and_settings():
    with pytest.raises(ValueError):
        lixbotra.Session(encoding="ebcdic")
    with pytest.raises(TypeError):
        lixbotra.Session(settings={"OSENV.KRO_RNG_METHOD": ["x"]})


def test_sessions_in_threads_do_not_mix():
    # The same UTF-8 bytes in a Latin-1 and a UTF-8 session, used from threads
    # at once: the first counts bytes, the second characters.
    latin, utf8 = lixbotra.Session(), lixbotra.Session(encoding="utf-8")
    text = "\xe9t\xe9 \xe0 caf\xe9".encode()
    texts = np.array([text] * 2000, dtype=object)
    want = {latin: lix_eval(["COUNTC('%s'x, 'c3a9'x)" % text.hex()])[0]["result"],
            utf8: lix_eval(["COUNTC('%s'x, 'c3a9'x)" % text.hex()], "--encoding", "utf-8")[0]["result"]}
    assert want[latin] != want[utf8]
    failures = []

    def run(session):
        for _ in range(5):
            got = session.countc(texts, "\xe9".encode())
            if not (got == want[session]).all():
                failures.append(session.encoding)

    threads = [threading.Thread(target=run, args=(s,)) for s in (latin, utf8, latin, utf8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    assert latin.countc(text, "\xe9".encode()) == want[latin]


def test_warnings_filter_error_raises():
    with warnings.catch_warnings():
        warnings.simplefilter("error", lixbotra.TruncationWarning)
        with pytest.raises(lixbotra.TruncationWarning):
            lixbotra.cat("x" * 40000)


class _DamagedHost:
    """A native session whose host found damage: on each call and at close."""

    encoding = "latin-1"
    fault = "pool 1: write past the end of a 16 bytes block"

    def call(self, name, args, names, raw):
        return {"status": 0, "status_name": "ok", "result": 1.0, "marks": [], "messages": [], "cut": False,
                "faults": [self.fault]}

    def call_many(self, name, args, names, n, raw, workers=1):
        return {"result": np.ones(n), "notes": [], "noted": 0,
                "failed_row": None, "faults": [self.fault]}

    closed = False

    def close(self):
        closed, self.closed = self.closed, True
        return [] if closed else [self.fault]


def test_damage_the_host_finds_raises_on_the_call_and_warns_at_close(record_warnings):
    s = lixbotra.Session()
    s._native.close()
    s._native = _DamagedHost()
    for call in (lambda: s.countw("a b"), lambda: s.countw(np.array(["a", "b"], dtype=object))):
        with pytest.raises(lixbotra.Error, match="damage") as caught:
            call()
        assert caught.value.faults == [_DamagedHost.fault] and caught.value.status == 0
    s.close()
    assert [(w.category, _DamagedHost.fault in str(w.message)) for w in record_warnings] == [(RuntimeWarning, True)]


def test_a_closed_session_refuses_calls():
    with lixbotra.Session() as s:
        assert s.countw("a b") == 2
    with pytest.raises(ValueError, match="closed"):
        s.countw("a b")
    s.close()  # again: nothing more to say


def test_the_package_never_prints():
    # Long texts make the edit distance take separate scratch blocks; the
    # sessions, streams and generators end by close and by collection.
    script = """
import gc, numpy as np, lixbotra
texts = ["ab" * 4000, "abc" * 3000]
s = lixbotra.Session()
s.compged(texts[0], texts[1])
s.compged(np.array(texts, dtype=object), "ba" * 3000)
s.close()
lixbotra.compged(texts[0], texts[1])
with lixbotra.Session("utf-8") as u:
    u.countw(np.array(["a b", None], dtype=object))
gen = np.random.Generator(lixbotra.BitGenerator("PCG64I", seed=1))
gen.random(10)
lixbotra.Stream("MT64", seed=3).next64(4)
del s, u, gen
gc.collect()
"""
    done = subprocess.run([sys.executable, "-W", "error", "-c", script], capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


SERIES = pd.Series(["a", "Dvo\u0159\xe1k"], index=["x", "y"])


@pytest.mark.parametrize("call, error, texts", [
    # The function, the argument by its Python name and value, the row, the module's message, the status.
    (lambda: lixbotra.complev("a", "b", 0), lixbotra.Error,
     ["complev(): argument 'cutoff' (0) refused", "[status 120836 invalid_argument]"]),
    (lambda: lixbotra.Session().compcost("insert", 5, "bogus", 1), lixbotra.Error,
     ["compcost():", "'argument 3' ('bogus') refused", "names no known operation: 'bogus'."]),
    (lambda: lixbotra.char_at_position("abc", np.array([1.0, np.nan])), lixbotra.Error,
     ["char_at_position() (row 1): argument 'position' (nan) refused"]),
    (lambda: lixbotra.complev(pd.Series(["a", "b"], index=["p", "q"]), "b", np.array([1.0, 0.0])), lixbotra.Error,
     ["complev() (row q): argument 'cutoff' (0.0) refused"]),
    # Text the session's encoding cannot hold: where, and what to do.
    (lambda: lixbotra.complev("Dvo\u0159\xe1k", "Dvorak"), lixbotra.EncodingError,
     ["complev() argument 'text1':", "'\\u0159' in position 3", 'use Session(encoding="utf-8")']),
    (lambda: lixbotra.countc(np.array(["a", "\u20ac"], dtype=object), "a"), lixbotra.EncodingError,
     ["countc() argument 'text' (row 1):", 'Session(encoding="utf-8")']),
    (lambda: lixbotra.complev("a", SERIES), lixbotra.EncodingError, ["complev() argument 'text2' (row y):"]),
    (lambda: lixbotra.Session("utf-8").findc("ab\ud800", "a"), lixbotra.EncodingError,
     ["findc() argument 'text':", "a lone surrogate is not a character"]),
    # Settings a host cannot take.
    (lambda: lixbotra.Session(settings={"X": 2**70}), ValueError, ["setting X:", "does not fit a 64-bit integer"]),
    (lambda: lixbotra.Session(settings={"X": "a\ud800"}), ValueError, ["setting X holds a lone surrogate"]),
    (lambda: lixbotra.Session(settings={"X\udc80": 1}), ValueError, ["a setting name holds a lone surrogate"]),
    (lambda: lixbotra.Session(settings={1: 1}), TypeError, ["setting names must be str, not int"]),
    (lambda: lixbotra.Session(encoding=8), TypeError, ["encoding must be a str"]),
    # An argument of the wrong kind where the function tells them apart by type.
    (lambda: lixbotra.compged("a", "b", modifiers=3), TypeError,
     ["compged() argument 'modifiers' must be str or bytes", "would act as the cutoff"]),
    (lambda: lixbotra.find("abc", "b", modifiers=2.0), TypeError, ["find() argument 'modifiers'", "as the start"]),
    (lambda: lixbotra.countc("abc", "b", np.int64(1)), TypeError, ["countc() argument 'modifiers'"]),
    (lambda: lixbotra.compged("a", "b", cutoff="i"), TypeError,
     ["compged() argument 'cutoff' must be a number or None, not str"]),
    (lambda: lixbotra.findw("a b", "b", " ", start="e"), TypeError, ["findw() argument 'start'"]),
    (lambda: lixbotra.complev(np.array(["a"]), "b", modifiers=np.array([1.0])), TypeError,
     ["complev() argument 'modifiers' must hold texts or None, not numbers"]),
    (lambda: lixbotra.complev(np.array(["a", "b"]), "b", modifiers=np.array(["i", 1], dtype=object)), TypeError,
     ["must hold texts or None, not numbers"]),
])
def test_errors_say_where_and_what(call, error, texts):
    with pytest.raises(error) as caught:
        call()
    for text in texts:
        assert text in str(caught.value)


def test_error_attributes_name_the_arguments_and_keep_the_types_callers_catch():
    with pytest.raises(lixbotra.Error) as caught:
        lixbotra.complev("a", "b", 0)
    assert (caught.value.names, caught.value.marks, caught.value.arguments) == (["cutoff"], [2], [3])
    with pytest.raises(UnicodeEncodeError) as caught:
        lixbotra.countc(SERIES, "a")
    e = caught.value
    assert isinstance(e, lixbotra.EncodingError)
    assert (e.function, e.argument, e.row, e.encoding, e.start, e.end) == ("countc", "text", "y", "latin-1", 3, 4)
    # Modifiers given as text, a cutoff as a number and None still go as they did.
    want = lix_eval(["COMPGED('a', 'B', 'i')", "COMPGED('a', 'B', 150, 'i')", "FIND('abcb', 'b', 3)"])
    s = lixbotra.Session()
    assert s.compged("a", "B", modifiers="i") == want[0]["result"]
    assert s.compged("a", "B", 150, "i") == want[1]["result"]
    assert s.find("abcb", "b", start=3) == want[2]["result"]
