"""lixbotra.BitGenerator as a numpy.random.BitGenerator: state, raw outputs, spawning, seeding."""
import numpy as np
import pytest

import lixbotra

METHODS = ["FRY2X32", "FRY4X64", "MT1998", "MT64", "PCG32I", "PCG64I", "RANUNI", "SUBKEY64", "XOR4096", "XORGENS"]
WIDTHS = {"RANUNI": 31, "FRY2X32": 32, "MT1998": 32, "PCG32I": 32}


@pytest.mark.parametrize("method", METHODS)
def test_is_numpy_bit_generator_with_state_that_round_trips(method):
    bg = lixbotra.BitGenerator(method, seed=77)
    assert isinstance(bg, np.random.BitGenerator)
    g = np.random.Generator(bg)
    assert g.bit_generator is bg and bg.lock is bg.stream._native.lock
    g.random(3)
    saved = bg.state
    assert saved["method"] == method and saved["seed"] == 77
    first = (g.integers(0, 2**63, 5), g.standard_normal(4), bg.random_raw(3))
    bg.state = saved
    again = (g.integers(0, 2**63, 5), g.standard_normal(4), bg.random_raw(3))
    for a, b in zip(first, again):
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("method", METHODS)
def test_random_raw_gives_native_outputs(method):
    bg = lixbotra.BitGenerator(method, seed=5)
    twin = lixbotra.Stream(method, seed=5)
    width = WIDTHS.get(method, 64)
    raw = bg.random_raw((2, 3))
    assert raw.dtype == np.uint64 and raw.shape == (2, 3)
    want = twin.next64(6) if width == 64 else twin.next32(6).astype(np.uint64)
    np.testing.assert_array_equal(raw.reshape(-1), want)
    assert int(raw.max()) < 2**width
    assert isinstance(bg.random_raw(), int)
    assert bg.random_raw(4, output=False) is None
    twin.skip(5, "next64" if width == 64 else "next32")
    assert bg.random_raw() == (twin.next64() if width == 64 else twin.next32())  # the 1 and the 4 were drawn


def test_state_of_another_method_is_refused():
    with pytest.raises(ValueError, match="cannot be set"):
        lixbotra.BitGenerator("MT64", seed=1).state = lixbotra.BitGenerator("PCG64I", seed=1).state
    with pytest.raises(TypeError):
        lixbotra.BitGenerator("MT64", seed=1).state = {"method": "MT64"}


def test_seed_sequence_and_spawn():
    seq = np.random.SeedSequence(1234)
    bg = lixbotra.BitGenerator("PCG64I", seq, key=5)
    assert bg.seed_seq is seq
    assert bg.stream.seed == int(seq.generate_state(1, np.uint64)[0])
    same = lixbotra.BitGenerator("PCG64I", np.random.SeedSequence(1234), key=5)
    assert bg.random_raw() == same.random_raw()
    children = bg.spawn(3)
    assert [c.stream.key for c in children] == [5, 5, 5]
    assert len({c.stream.seed for c in children} | {bg.stream.seed}) == 4
    redo = lixbotra.BitGenerator("PCG64I", np.random.SeedSequence(1234), key=5).spawn(3)
    assert [c.random_raw() for c in children] == [c.random_raw() for c in redo]
    assert lixbotra.BitGenerator("MT64", 9).seed_seq.entropy == 9
