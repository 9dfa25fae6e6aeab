"""Streams against lix rng, and the NumPy bit generator."""
import gc
import threading
import warnings
import weakref

import numpy as np
import pytest

import lixbotra
from conftest import lix_rng

DETERMINISTIC = ["FRY2X32", "FRY2X64", "FRY4X64", "MH3", "MT1998", "MT32", "MT64", "MTHYBRID", "PCG32I",
                 "PCG64I", "RANUNI", "SUBKEY32", "SUBKEY64", "XOR1024", "XOR128", "XOR4096", "XOR64", "XORGENS"]


WIDTHS = {"RANUNI": 31, "FRY2X32": 32, "MT1998": 32, "MT32": 32, "MTHYBRID": 32, "PCG32I": 32, "SUBKEY32": 32}


def _has_rdrand():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return lixbotra.Stream("RDRAND").method == "RDRAND"  # else the fallback method


HAS_RDRAND = _has_rdrand()
NO_RDRAND = "the processor has no RDRAND instruction (RDRAND falls back to another method here)"
METHODS = DETERMINISTIC + [pytest.param("RDRAND", marks=pytest.mark.skipif(not HAS_RDRAND, reason=NO_RDRAND))]


def _options(seed, key, stream):
    return ["--seed", str(seed), "--key", str(key), "--stream", str(stream)]


@pytest.mark.parametrize("method", DETERMINISTIC)
def test_every_method_draws_what_lix_rng_prints(method):
    key = 0 if method in ("MH3", "RANUNI") or method.startswith("XOR") else 9
    options = ["--seed", "12345", "--key", str(key), "--stream", "3"]
    s = lixbotra.Stream(method, seed=12345, key=key, stream=3)
    assert s.status == 0 and (s.seed, s.key, s.stream) == (12345, key, 3)
    assert list(s.generator(5)) == lix_rng(method, *options, "--count", "5")
    for op in ("next32", "next64", "uniform"):
        t = lixbotra.Stream(method, seed=12345, key=key, stream=3)
        assert list(t.op(op, 4)) == lix_rng(method, *options, "--op", op, "--count", "4"), op


@pytest.mark.parametrize("op", ["uniform", "uniformFull", "uniform53OpenOdd", "uniform64Closed", "next64"])
def test_operations_by_name_and_skip(op):
    s = lixbotra.Stream("FRY4X64", seed=12345, key=9, stream=3)
    s.skip(7, op=op)
    want = lix_rng("FRY4X64", *_options(12345, 9, 3), "--op", op, "--skip", "7", "--count", "3")
    assert list(getattr(s, op)(3)) == want
    one = lixbotra.Stream("FRY4X64", seed=12345, key=9, stream=3).op(op)
    assert isinstance(one, float if op != "next64" else int)


def test_result_types_and_one_value():
    s = lixbotra.Stream("PCG64I", seed=42)
    assert s.next32(3).dtype == np.uint32 and s.next64(3).dtype == np.uint64 and s.uniform(3).dtype == np.float64
    assert isinstance(s.next64(), int) and s.next64(0).shape == (0,)
    with pytest.raises(AttributeError):
        s.no_such_operation
    with pytest.raises(ValueError):
        s.op("no_such_operation", 1)
    with pytest.raises(ValueError):
        s.next32(-1)


def test_a_fallback_warns_and_draws_what_lix_draws(record_warnings):
    s = lixbotra.Stream("NOSUCH", seed=5)
    assert s.method == "MTHYBRID" and s.status == 0x8C7FE80B
    assert [w.category for w in record_warnings] == [lixbotra.StreamWarning]
    assert list(s.generator(3)) == lix_rng("NOSUCH", "--seed", "5", "--count", "3")


def test_drawn_seed_is_shown():
    s = lixbotra.Stream("MT64")
    assert s.seed != 0
    assert list(s.next64(2)) == lix_rng("MT64", "--seed", str(s.seed), "--op", "next64", "--count", "2")


def test_settings_and_options_are_taken():
    s = lixbotra.Stream("PCG64I", seed=3, settings={"OSENV.KRO_RNG_SEVERITY": 0}, options="RNGSEED=1")
    assert list(s.generator(2)) == lix_rng("PCG64I", "--seed", "3", "--set", "OSENV.KRO_RNG_SEVERITY=0",
                                           "--options", "RNGSEED=1", "--count", "2")


def test_a_method_without_53_bit_doubles_still_serves_numpy():
    gen = np.random.Generator(lixbotra.BitGenerator("MT1998", seed=11))
    top = lixbotra.Stream("MT1998", seed=11).next64(3) >> np.uint64(11)
    assert list(gen.random(3)) == list(top.astype(np.float64) * 2.0**-53)


@pytest.mark.parametrize("method", ["PCG64I", "FRY4X64"])
def test_numpy_generator_draws_the_streams_numbers(method):
    gen = np.random.Generator(lixbotra.BitGenerator(method, seed=42, key=1))
    raw = lixbotra.Stream(method, seed=42, key=1)
    assert list(gen.random(5)) == list(raw.op("uniform53ClosedOpen", 5))
    assert gen.bit_generator.stream.method == method
    again = np.random.Generator(lixbotra.BitGenerator(method, seed=42, key=1))
    assert (again.integers(0, 1000, 50) == np.random.Generator(
        lixbotra.BitGenerator(method, seed=42, key=1)).integers(0, 1000, 50)).all()
    x = gen.random(100_000)
    assert 0 <= x.min() and x.max() < 1 and abs(x.mean() - 0.5) < 0.01
    assert abs(gen.standard_normal(100_000).std() - 1) < 0.02


def test_numpy_generator_from_threads():
    gen = np.random.Generator(lixbotra.BitGenerator("MT64", seed=7))
    out = []
    threads = [threading.Thread(target=lambda: out.append(gen.random(10_000))) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    together = np.sort(np.concatenate(out))
    alone = np.sort(np.random.Generator(lixbotra.BitGenerator("MT64", seed=7)).random(40_000))
    assert (together == alone).all()


def test_stream_and_its_numpy_generator_take_turns_from_threads():
    # The full 64-bit range hands out next64 itself, so both ways draw the
    # same outputs: together they must be one run's outputs, each once.
    bits = lixbotra.BitGenerator("FRY4X64", seed=7, key=1)
    gen = np.random.Generator(bits)
    rounds, size = 500, 2000
    out = []

    def through_numpy():
        for _ in range(rounds):
            out.append(gen.integers(0, 2**64 - 1, size=size, dtype=np.uint64, endpoint=True))

    def through_stream():
        for _ in range(rounds):
            out.append(bits.stream.next64(size))

    threads = [threading.Thread(target=through_numpy), threading.Thread(target=through_stream)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    together = np.sort(np.concatenate(out))
    alone = np.sort(lixbotra.Stream("FRY4X64", seed=7, key=1).next64(2 * rounds * size))
    assert (together == alone).all()


@pytest.mark.parametrize("op", [op for op in lixbotra.OPERATIONS if op != "uniformNative"])  # RDRAND has the rest
@pytest.mark.skipif(not HAS_RDRAND, reason=NO_RDRAND)
def test_rdrand_draws_from_the_processor_through_every_operation(op):
    # Each draw asks the host's processor query; a stream without its host drew 0.
    values = lixbotra.Stream("RDRAND").op(op, 64)
    assert len(set(values.tolist())) > 60, values
    if values.dtype == np.float64:
        assert ((values >= 0) & (values <= 1)).all()


def _joined(outputs, width, bits):
    """The top `bits` bits of each group of native outputs joined, the first highest."""
    per = -(-bits // width)
    out = []
    for i in range(0, len(outputs) - per + 1, per):
        v = 0
        for x in outputs[i:i + per]:
            v = (v << width) | int(x)
        out.append(v >> (per * width - bits))
    return out


def _bits(method, **kwargs):
    return lixbotra.BitGenerator(method, seed=12345, key=0 if method in ("MH3", "RANUNI") or
                                 method.startswith("XOR") else 9, **kwargs)


@pytest.mark.parametrize("method", DETERMINISTIC)
def test_numpy_draws_are_made_from_the_native_outputs(method):
    # NumPy's 64-bit, 32-bit and double draws against the stream's own outputs.
    width = WIDTHS.get(method, 64)
    full64 = dict(low=0, high=2**64 - 1, endpoint=True, dtype=np.uint64)
    full32 = dict(low=0, high=2**32 - 1, endpoint=True, dtype=np.uint32)
    n = 50
    got64 = np.random.Generator(_bits(method)).integers(size=n, **full64).tolist()
    got32 = np.random.Generator(_bits(method)).integers(size=n, **full32).tolist()
    doubles = np.random.Generator(_bits(method)).random(n).tolist()
    stream = lambda: _bits(method).stream  # noqa: E731 - a fresh stream each time
    if width == 64:
        assert got64 == stream().next64(n).tolist()
        assert got32 == stream().next32(n).tolist()
        assert doubles == stream().op("uniform53ClosedOpen", n).tolist()
    else:
        outputs = stream().next32(3 * n).tolist()
        assert got64 == _joined(outputs, width, 64)[:n]
        assert got32 == (outputs[:n] if width == 32 else _joined(outputs, width, 32)[:n])
        assert doubles == [v * 2.0**-53 for v in _joined(outputs, width, 53)[:n]]


@pytest.mark.skipif(not HAS_RDRAND, reason=NO_RDRAND)
def test_numpy_draws_from_rdrand():
    gen = np.random.Generator(lixbotra.BitGenerator("RDRAND"))
    small = gen.integers(0, 1000, 200)
    assert ((0 <= small) & (small < 1000)).all() and len(set(small.tolist())) > 100
    assert len(set(gen.integers(0, 2**64 - 1, 50, dtype=np.uint64, endpoint=True).tolist())) == 50
    assert len(set(gen.integers(0, 2**32 - 1, 50, dtype=np.uint32, endpoint=True).tolist())) > 45
    assert len(set(gen.random(50).tolist())) == 50


ARITHMETIC = ("an arithmetic sequence stepping by its key (at most 2**10 or 2**20): 10**6 draws cover a sliver"
              " of its range")


@pytest.mark.parametrize("method", [pytest.param(m, marks=pytest.mark.skip(ARITHMETIC))
                                    if m in ("SUBKEY32", "SUBKEY64") else m for m in METHODS])
def test_numpy_doubles_and_integers_are_uniform_for_every_method(method):
    # RANUNI's 31-bit outputs once made doubles of [0, 0.5) with mean 0.25.
    bits = lixbotra.BitGenerator(method) if method == "RDRAND" else _bits(method)
    gen = np.random.Generator(bits)
    x = gen.random(10**6)
    assert 0 <= x.min() and x.max() < 1
    assert abs(x.mean() - 0.5) < 0.002 and x.max() > 0.9999
    quarters = np.bincount((x * 4).astype(np.int64), minlength=4) / len(x)  # the top two bits
    assert np.abs(quarters - 0.25).max() < 0.003, quarters
    for dtype, top in ((np.uint64, 63), (np.uint32, 31)):
        v = gen.integers(0, np.iinfo(dtype).max, 10**5, dtype=dtype, endpoint=True)
        share = ((v >> dtype(top)) & dtype(1)).mean()
        assert abs(share - 0.5) < 0.01, (dtype, share)


def test_a_generator_outlives_the_stream_it_was_given():
    bits = lixbotra.BitGenerator("PCG64I", seed=42)
    gen = np.random.Generator(bits)
    alive = weakref.ref(bits.stream)
    want = np.random.Generator(lixbotra.BitGenerator("PCG64I", seed=42)).random(1000)
    del bits.stream, bits
    gc.collect()
    assert alive() is not None
    assert (gen.random(1000) == want).all()
    del gen
    gc.collect()
    assert alive() is None  # and the stream's host ended with it


@pytest.mark.parametrize("arguments, error, text", [
    ({"seed": 2**70}, ValueError, "seed must be from 0 to 2**64 - 1"),
    ({"seed": -1}, ValueError, "seed must be from 0 to 2**64 - 1"),
    ({"key": 2**64}, ValueError, "key must be from 0 to 2**64 - 1"),
    ({"stream": -5}, ValueError, "stream must be from 0 to 2**64 - 1"),
    ({"seed": 1.5}, TypeError, "seed_value="),
    ({"seed": "42"}, TypeError, "seed must be an int"),
])
def test_seeds_out_of_range_say_what_they_may_be(arguments, error, text):
    with pytest.raises(error) as caught:
        lixbotra.Stream("PCG64I", **arguments)
    assert text in str(caught.value)
    assert lixbotra.Stream("PCG64I", seed=2**64 - 1, key=np.uint64(3)).seed == 2**64 - 1


@pytest.mark.parametrize("draw, text", [
    (lambda s: s.next32(2**63), "at most"),
    (lambda s: s.uniform(2**64), "from 0 to 2**64 - 1"),
    (lambda s: s.skip(2**64), "from 0 to 2**64 - 1"),
    (lambda s: s.next64(-1), "from 0 to 2**64 - 1"),
])
def test_counts_out_of_range_say_so(draw, text):
    s = lixbotra.Stream("PCG64I", seed=1)
    with pytest.raises(ValueError, match=text.replace("*", r"\*")):
        draw(s)
    assert s.next64(1)[0] == lixbotra.Stream("PCG64I", seed=1).next64()
