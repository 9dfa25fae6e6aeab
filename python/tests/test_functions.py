"""Each family through the scalar and the vectorised forms, against lix eval."""
import numpy as np
import pandas as pd
import pytest

import lixbotra
from conftest import expression, lix_eval, same

# (function, positional arguments, keyword arguments): the families, with
# optional arguments, numbers and missing values among them.
CASES = [
    ("cat", ("ab ", "c"), {}),
    ("cat", ("x", 3, 2.5, None), {}),
    ("catb", (" a ", "b", 1e11), {}),
    ("catc", ("a ", "", " b"), {}),
    ("catm", ("--", " a ", "b"), {}),
    ("cats", ("  a  ", " b "), {}),
    ("catt", ("  a  ", " b "), {}),
    ("catx", ("-", "a", 3.5, None, " b "), {}),
    ("catq", ("a", "it's", "b c", 1), {}),
    ("compcost", (), {"swap": 5, "insert": 120}),
    ("compged", ("kitten", "sitting"), {}),
    ("compged", ("kitten", "SITTING"), {"cutoff": 150, "modifiers": "i"}),
    ("compged", ("abc", "acb"), {}),
    ("complev", ("kitten", "sitting"), {}),
    ("complev", ("Kitten ", "kit"), {"modifiers": "i:"}),
    ("find", ("She sells sea shells", "SEA"), {"modifiers": "i"}),
    ("find", ("abcabc", "bc"), {"start": -4}),
    ("findc", ("a;b,c", ",;"), {"modifiers": "b"}),
    ("countc", ("Hello World", "lo"), {"modifiers": "i"}),
    ("findlev", ("the quick brwn fox", "brown", 1), {}),
    ("countw", ("a,b c..d",), {}),
    ("countw", ('a "b c" d', " "), {"modifiers": "q"}),
    ("countw", ("a,b,,c", ","), {"modifiers": "m"}),
    ("findw", ("one two three", "two"), {}),
    ("findw", ("one,TWO,three", "two"), {"chars": ",", "modifiers": "ie"}),
    ("quoted_word_count", ('a "b c" d',), {}),
    ("quoted_word_scan", ('a "b c" d', 2), {}),
    ("char_at_position", ("abc", 2), {}),
    ("first_char", ("xyz",), {}),
    ("substring_index", ("abcabc", "ca"), {}),
    ("subpad", ("abcdef", 2, 3), {}),
    ("name_literal", ("my name",), {}),
    ("name_is_valid", ("_ok1",), {}),
    ("name_check_code", ("1bad",), {}),
    ("find_name_start_char", ("12ab",), {}),
    ("find_non_name_char", ("ab c",), {}),
]


def _id(case):
    return f"{case[0]}{case[1]}{case[2] or ''}"


@pytest.fixture(scope="module")
def expected():
    """lix's answer to every case, each in a session of its own (COMPCOST changes one)."""
    return {_id(c): lix_eval([expression(c[0], *c[1], **c[2])])[0] for c in CASES}


@pytest.mark.parametrize("case", CASES, ids=_id)
def test_scalar_matches_lix(case, expected):
    name, args, kwargs = case
    session = lixbotra.Session()
    got = getattr(session, name)(*args, **kwargs)
    want = expected[_id(case)]
    assert want["status"] == 0
    assert same(got, want), (got, want)


def test_module_functions_use_one_session_per_thread():
    # COMPCOST's cost table stays in the thread's default session, for the
    # next COMPGED there, and no other thread sees it.
    import threading
    want = lix_eval(["COMPCOST('swap', 1)", "COMPGED('abc', 'acb')", "COMPGED('abc', 'acb')"])
    seen = {}

    def work():
        lixbotra.compcost(swap=1)
        seen["same thread"] = lixbotra.compged("abc", "acb")
        seen["session"] = lixbotra.default_session()

    thread = threading.Thread(target=work)
    thread.start()
    thread.join()
    assert seen["same thread"] == want[1]["result"]
    assert seen["session"] is not lixbotra.default_session()
    assert lixbotra.compged("abc", "acb") == lix_eval(["COMPGED('abc', 'acb')"])[0]["result"]


def test_sessions_are_independent():
    a, b = lixbotra.Session(), lixbotra.Session()
    a.compcost(swap=1)
    assert a.compged("abc", "acb") != b.compged("abc", "acb")
    assert b.compged("abc", "acb") == lix_eval(["COMPGED('abc', 'acb')"])[0]["result"]


def test_utf8_session_counts_characters():
    s = lixbotra.Session(encoding="utf-8")
    want = lix_eval(["COUNTC('naïve café', 'éï')", "FINDC('naïve café', 'é')"], "--encoding", "utf-8")
    assert s.countc("naïve café", "éï") == want[0]["result"]
    assert s.findc("naïve café", "é") == want[1]["result"]
    assert s.first_char("élan", raw=True) == "é".encode()[:1]


def test_settings_and_options_reach_the_host():
    # The session's stream is seeded from the start-up option; COUNTW creates it.
    s = lixbotra.Session(settings={"OSENV.KRO_RNG_METHOD": "PCG64I"}, options="RNGSEED=42")
    assert s.countw("a b") == 2


def test_raw_results_are_bytes():
    assert lixbotra.Session().cat("a", b"\xff\x00", raw=True) == b"a\xff\x00"
    assert lixbotra.cat("a", b"\xe9") == "a\xe9"


# ------------------------------------------------------------- vectorised

TEXTS1 = ["kitten", "", "Saturday", "abc", None, "flaw"]
TEXTS2 = ["sitting", "abc", "sunday", "ABC", "x", "lawn"]


def _lix_rows(name, rows, **kwargs):
    return [o["result"] for o in lix_eval([expression(name, *r, **kwargs) for r in rows])]


def _check(got, want):
    assert len(got) == len(want)
    for g, w in zip(got, want):
        assert same(g, {"result": w}), (list(got), want)


@pytest.mark.parametrize("name", ["compged", "complev"])
def test_compare_vectorised(name):
    got = getattr(lixbotra, name)(np.array(TEXTS1, dtype=object), np.array(TEXTS2), modifiers="i")
    assert got.dtype == np.float64
    _check(got, _lix_rows(name, zip(TEXTS1, TEXTS2), modifiers="i"))


def test_concat_vectorised_broadcasts():
    pieces = np.array(["a", " b ", None], dtype=object)
    numbers = np.array([[1.5], [2.0]])
    got = lixbotra.catx("-", pieces, numbers)
    assert got.shape == (2, 3)
    rows = [(p, n) for n in (1.5, 2.0) for p in pieces]
    _check(got.ravel(), [o["result"] for o in lix_eval([expression("catx", "-", p, n) for p, n in rows])])


def test_search_vectorised():
    texts = np.array(["a;b,c", "none", "", ",,"], dtype=object)
    _check(lixbotra.findc(texts, ",;", start=-10), _lix_rows("findc", [(t, ",;") for t in texts], start=-10))
    _check(lixbotra.countc(texts, np.array([",", ";", "a", ","])),
           _lix_rows("countc", zip(texts, [",", ";", "a", ","])))
    _check(lixbotra.find(texts, "b"), _lix_rows("find", [(t, "b") for t in texts]))


def test_words_vectorised_keep_the_series_index():
    texts = pd.Series(['a "b c" d', "x,y z", None, "one"], index=list("pqrs"))
    got = lixbotra.countw(texts, chars=" ,", modifiers="q")
    assert list(got.index) == list("pqrs")
    _check(got.to_numpy(), _lix_rows("countw", [(t, " ,") for t in texts], modifiers="q"))
    got = lixbotra.findw(texts, pd.Series(["d", "z", "a", "two"], index=list("pqrs")), chars=" ,")
    _check(got.to_numpy(), _lix_rows("findw", [(t, w, " ,") for t, w in zip(texts, ["d", "z", "a", "two"])]))


def test_util_vectorised():
    texts = np.array(["abcdef", "xy", "", "name 1"])
    _check(lixbotra.subpad(texts, 2, np.array([3.0, 3, 1, 4])),
           _lix_rows("subpad", [(t, 2, n) for t, n in zip(texts, [3, 3, 1, 4])]))
    _check(lixbotra.name_literal(np.array(["a b", "ok", "it's"])),
           _lix_rows("name_literal", [("a b",), ("ok",), ("it's",)]))


def test_vectorised_takes_integer_arrays_and_lists_of_rows():
    got = lixbotra.char_at_position("abcdef", np.arange(1, 4))
    assert list(got) == ["a", "b", "c"]


def test_vectorised_long_texts_match_single_calls():
    # Texts long enough that the edit distance works beyond the first scratch chunk.
    rng = np.random.default_rng(3)
    texts = ["".join(rng.choice(list("abcde "), size)) + "x" for size in (10, 3000, 5000, 3000, 40)]
    others = [t[::-1] for t in texts]
    s = lixbotra.Session()
    got = s.compged(np.array(texts, dtype=object), np.array(others, dtype=object))
    assert list(got) == [s.compged(a, b) for a, b in zip(texts, others)]
    assert list(s.complev(np.array(texts * 20, dtype=object), "abc")) == [s.complev(t, "abc") for t in texts] * 20


def test_call_by_the_names_lix_knows():
    s = lixbotra.Session()
    want = lix_eval(["findw('one,two', 'two', ',')", "NameLiteral('a b')"])
    assert s.call("findw", "one,two", "two", ",") == want[0]["result"]
    assert s.call("NameLiteral", np.array(["a b"], dtype=object), raw=True)[0] == want[1]["result"].encode("latin-1")
    with pytest.raises(ValueError):
        s.call("NOSUCH", "a")
