"""lixbotra.process: every matching call gives what the scalar calls give."""
import numpy as np
import pandas as pd
import pytest

import lixbotra
from lixbotra import process

PARTS = ["jon", "john", "smith", "smyth", "ann", "anne", "marie", "lee", "o'brien", "ng", "mc", "donald"]


def names(count, seed):
    """Name-like texts: a few parts, mixed case, sometimes leading or trailing blanks."""
    rng = np.random.default_rng(seed)
    out = []
    for _ in range(count):
        text = " ".join(rng.choice(PARTS, rng.integers(1, 4)))
        text = "".join(ch.upper() if rng.random() < 0.3 else ch for ch in text)
        out.append(" " * int(rng.integers(0, 2)) + text + " " * int(rng.integers(0, 2)))
    return out


QUERIES, CHOICES = names(12, 1), names(40, 2)

# (scorer, cutoff, modifiers)
CASES = [
    ("complev", None, None),
    ("complev", 3, None),
    ("complev", 4, "i"),
    ("complev", None, "ln"),
    ("complev", 5, ":i"),
    ("compged", None, None),
    ("compged", 300, "il"),
    ("compged", None, ":"),
]


def scalar_matrix(session, scorer, cutoff, modifiers, queries=QUERIES, choices=CHOICES):
    """The scalar function over every pair (broadcast, a call a pair)."""
    q = np.array(queries, dtype=object)[:, None]
    c = np.array(choices, dtype=object)[None, :]
    given = {"cutoff": cutoff, "modifiers": modifiers}
    return getattr(session, scorer)(q, c, **{k: v for k, v in given.items() if v is not None})


def best_of(matrix, k, cutoff):
    """Each row's best k (lowest score, ties in column order) below the cutoff."""
    indices = np.full((len(matrix), k), -1)
    distances = np.full((len(matrix), k), np.nan)
    for r, row in enumerate(matrix):
        keep = [j for j in np.argsort(row, kind="stable") if not np.isnan(row[j])
                and (cutoff is None or row[j] < cutoff)][:k]
        indices[r, :len(keep)] = keep
        distances[r, :len(keep)] = row[keep]
    return indices, distances


@pytest.fixture(scope="module")
def costly():
    """A session whose COMPGED costs were changed."""
    s = lixbotra.Session()
    s.compcost("insert", 50, "delete", 70, "replace", 30)
    yield s
    s.close()


@pytest.mark.parametrize("scorer,cutoff,modifiers", CASES)
def test_every_call_equals_the_scalar_calls(scorer, cutoff, modifiers):
    session = lixbotra.default_session()
    want = scalar_matrix(session, scorer, cutoff, modifiers)
    for workers in (1, 2):
        got = process.cdist(QUERIES, CHOICES, scorer, cutoff, modifiers, workers=workers)
        np.testing.assert_array_equal(got, want)
    for k in (1, 3):
        want_ix, want_d = best_of(want, k, cutoff)
        for workers in (1, 2):
            ix, d = process.match(QUERIES, CHOICES, k, cutoff, scorer, modifiers, workers=workers)
            np.testing.assert_array_equal(ix, want_ix)
            np.testing.assert_array_equal(d, want_d)
    for i, q in enumerate(QUERIES[:4]):
        ix, d = best_of(want[i:i + 1], 5, cutoff)
        expect = [(CHOICES[j], float(v), int(j)) for j, v in zip(ix[0], d[0]) if j >= 0]
        assert process.extract(q, CHOICES, 5, cutoff, scorer, modifiers) == expect
        assert process.extract_one(q, CHOICES, cutoff, scorer, modifiers) == (expect[0] if expect else None)


def test_compged_scores_with_the_sessions_costs(costly):
    want = scalar_matrix(costly, "compged", None, None)
    assert not np.array_equal(want, scalar_matrix(lixbotra.Session(), "compged", None, None))
    for scorer in ("compged", "COMPGED", lixbotra.compged):
        np.testing.assert_array_equal(process.cdist(QUERIES, CHOICES, scorer, session=costly), want)
    ix, d = process.match(QUERIES, CHOICES, 2, 200, "compged", session=costly)
    want_ix, want_d = best_of(want, 2, 200)
    np.testing.assert_array_equal(ix, want_ix)
    np.testing.assert_array_equal(d, want_d)


def test_texts_missing_and_bytes_and_utf8():
    queries = ["Zoë Ng", None, b"jon", float("nan")]
    choices = ["zoe ng", None, "Zoë", b"john"]
    with lixbotra.Session(encoding="utf-8") as s:
        want = scalar_matrix(s, "complev", None, "i", queries, choices)
        got = process.cdist(queries, choices, lixbotra.complev, modifiers="i", session=s)
        np.testing.assert_array_equal(got, want)
        # Missing texts score as the empty text, as the scalar call scores them.
        assert got[1].tolist() == got[3].tolist() == [6, 0, 4, 4]
        ix, d = process.match(np.array(queries, dtype=object), pd.Series(choices), 2, modifiers="i", session=s)
        assert ix.tolist() == best_of(want, 2, None)[0].tolist() == [[0, 2], [1, 2], [3, 1], [1, 2]]
    # Latin-1: the same text gives other bytes, and the scores of its bytes.
    assert process.cdist(["Zoë"], [b"Zo\xeb", "Zoë".encode()])[0].tolist() == [0.0, 2.0]


def test_series_labels_and_nothing_within_the_cutoff():
    choices = pd.Series(["John Smith", "JONES", "Jon Smyth", None], index=["a", "b", "c", "d"])
    assert process.extract("Jon Smith", choices, limit=2) == [("John Smith", 1.0, "a"), ("Jon Smyth", 1.0, "c")]
    assert process.extract_one("jones", choices, modifiers="i") == ("JONES", 0.0, "b")
    assert process.extract_one("xyzzy plugh", choices, cutoff=3) is None
    # A missing choice scores as the empty text; limit=None keeps every choice.
    every = process.extract("Jon", choices, limit=None)
    assert every[0] == (None, 3.0, "d") and sorted(label for *_, label in every) == ["a", "b", "c", "d"]


def test_merge_as_pandas_joins():
    left = pd.DataFrame({"name": ["Jon Smith", "Ann Lee", "Zed"], "id": [1, 2, 3]}, index=[10, 11, 12])
    right = pd.DataFrame({"name": ["John Smith", "Anne Lee", "Jon Smyth"], "id": [7, 8, 9], "city": list("xyz")})
    got = process.merge(left, right, left_on="name", right_on="name", cutoff=3, k=2)
    assert list(got.columns) == ["name_x", "id_x", "name_y", "id_y", "city", "distance"]
    assert got.values.tolist() == [
        ["Jon Smith", 1, "John Smith", 7, "x", 1.0],
        ["Jon Smith", 1, "Jon Smyth", 9, "z", 1.0],
        ["Ann Lee", 2, "Anne Lee", 8, "y", 1.0],
    ]


def test_unknown_modifier_letters_warn_as_the_scalar_call():
    with pytest.warns(lixbotra.ModifierWarning) as scalar:
        want = lixbotra.complev("ab", "AB", modifiers="ix")
    with pytest.warns(lixbotra.ModifierWarning) as matched:
        got = process.cdist(["ab"], ["AB"], modifiers="ix")
    assert got[0, 0] == want == 0
    assert str(matched[0].message) == str(scalar[0].message)


@pytest.mark.parametrize("call,match", [
    (lambda: process.cdist(["a"], ["b"], scorer="jaro"), "scorer must be"),
    (lambda: process.cdist(["a"], ["b"], scorer=lixbotra.countw), "scorer must be"),
    (lambda: process.match(["a"], ["b"], cutoff=0), "120836"),
    (lambda: process.extract("a", ["b"], cutoff=1.5), "120836"),
    (lambda: process.cdist(["a"], ["b"], cutoff=float("nan")), "120836"),
    (lambda: process.match(["a"], ["b"], k=0), "k must be"),
])
def test_refusals(call, match):
    with pytest.raises(ValueError, match=match):
        call()


def test_sessions_refused_as_their_scalar_calls_are():
    failed = lixbotra.Session()
    with pytest.raises(lixbotra.Error):
        failed.compcost("insert", 5, "bogus", 1)
    # Without valid costs compged answers the missing value for every pair.
    assert failed.compged("a", "b") is None
    assert np.isnan(process.cdist(["a", "b"], ["b"], "compged", session=failed)).all()
    assert process.extract("a", ["a", "b"], scorer="compged", session=failed) == []
    assert process.cdist(["a"], ["b"], "complev", session=failed)[0, 0] == 1
    failed.close()
    with pytest.raises(ValueError, match="closed"):
        process.match(["a"], ["b"], session=failed)
