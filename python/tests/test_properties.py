"""Properties over generated inputs: a vectorised call gives each row's scalar call, a bit generator's state
round-trips at any point, and a pickled stream draws on as the original."""
import pickle
import warnings

import numpy as np
import pytest

import lixbotra

hypothesis = pytest.importorskip("hypothesis", reason="hypothesis (Debian: python3-hypothesis) is not installed")
from hypothesis import given, settings, strategies as st  # noqa: E402

METHODS = ["FRY2X32", "FRY2X64", "FRY4X64", "MH3", "MT1998", "MT32", "MT64", "MTHYBRID", "PCG32I", "PCG64I",
           "RANUNI", "SUBKEY32", "SUBKEY64", "XOR1024", "XOR128", "XOR4096", "XOR64", "XORGENS"]

# Latin-1 texts with the characters the functions treat apart: blanks, punctuation, case, digits.
texts = st.text(alphabet=st.sampled_from(list("aAbBzZ09 ,.-'\"éÉ\t")), max_size=12)
modifiers = st.sampled_from(["", "i", "l", "n", "il", "in", "iln", ":"])
cutoffs = st.one_of(st.none(), st.integers(min_value=1, max_value=800))
SETTINGS = settings(max_examples=60, deadline=None)


@SETTINGS
@given(rows=st.lists(st.tuples(texts, texts), min_size=1, max_size=8), cutoff=cutoffs, mods=modifiers)
def test_vectorised_compged_and_complev_are_each_rows_scalar_call(rows, cutoff, mods):
    a = np.array([r[0] for r in rows], dtype=object)
    b = np.array([r[1] for r in rows], dtype=object)
    extra = {} if cutoff is None else {"cutoff": cutoff}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lixbotra.Warning)
        for fn in (lixbotra.compged, lixbotra.complev):
            got = fn(a, b, modifiers=mods, **extra)
            assert got.tolist() == [fn(x, y, modifiers=mods, **extra) for x, y in rows]


@SETTINGS
@given(words=st.lists(texts, min_size=1, max_size=8), chars=st.sampled_from([" ", " ,", ",.-", "a"]),
       mods=st.sampled_from(["", "q", "s", "qs"]))
def test_vectorised_countw_is_each_rows_scalar_call(words, chars, mods):
    got = lixbotra.countw(np.array(words, dtype=object), chars=chars, modifiers=mods)
    assert got.tolist() == [lixbotra.countw(w, chars=chars, modifiers=mods) for w in words]


@SETTINGS
@given(method=st.sampled_from(METHODS), seed=st.integers(1, 2**64 - 1), before=st.integers(0, 3000),
       after=st.integers(1, 50))
def test_bit_generator_state_round_trips_anywhere(method, seed, before, after):
    bg = lixbotra.BitGenerator(method, seed=seed)
    bg.random_raw(before, output=False)
    saved = bg.state
    first = np.random.Generator(bg).random(after)
    bg.state = saved
    np.testing.assert_array_equal(np.random.Generator(bg).random(after), first)


@SETTINGS
@given(method=st.sampled_from(METHODS), seed=st.integers(1, 2**64 - 1), stream=st.integers(0, 7),
       before=st.integers(0, 3000))
def test_pickled_stream_draws_on(method, seed, stream, before):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", lixbotra.StreamWarning)  # methods without stream numbers say so
        s = lixbotra.Stream(method, seed=seed, stream=stream)
    s.skip(before, "next32")
    c = pickle.loads(pickle.dumps(s))
    np.testing.assert_array_equal(c.generator(9), s.generator(9))
    np.testing.assert_array_equal(c.next32(9), s.next32(9))
