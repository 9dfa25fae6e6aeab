"""Streams, bit generators and sessions through pickle, deepcopy, process pools and a Dask cluster:
a copy draws and answers as the original would have."""
import copy
import multiprocessing
import pickle

import numpy as np
import pytest

import lixbotra

METHODS = ["FRY2X32", "FRY2X64", "FRY4X64", "MH3", "MT1998", "MT32", "MT64", "MTHYBRID", "PCG32I", "PCG64I",
           "RANUNI", "SUBKEY32", "SUBKEY64", "XOR1024", "XOR128", "XOR4096", "XOR64", "XORGENS"]

COPIES = {"pickle": lambda o: pickle.loads(pickle.dumps(o)), "deepcopy": copy.deepcopy}


def _draws(s):
    return [s.generator(5), s.next32(3), s.op("uniform", 4)]


def _same(a, b):
    for x, y in zip(a, b):
        np.testing.assert_array_equal(x, y)


@pytest.mark.filterwarnings("ignore::lixbotra.StreamWarning")  # methods without keys say the key is refused
@pytest.mark.parametrize("how", COPIES)
@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("drawn", [0, 1, 700])  # fresh, mid-block, past a table's regeneration
def test_stream_copy_draws_on(method, how, drawn):
    s = lixbotra.Stream(method, seed=12345, key=3, stream=2)
    s.skip(drawn, "next32")
    c = COPIES[how](s)
    assert (c.method, c.seed, c.key, c.stream) == (s.method, s.seed, s.key, s.stream)
    assert c.state_bytes == s.state_bytes
    _same(_draws(c), _draws(s))


def test_drawn_seed_and_seed_value_copy():
    s = lixbotra.Stream("PCG64I")  # a seed of 0 draws one
    assert s.seed != 0
    assert pickle.loads(pickle.dumps(s)).seed == s.seed
    v = lixbotra.Stream("MT64", seed_value=0.25, key_value=2.0)
    _same(_draws(pickle.loads(pickle.dumps(v))), _draws(v))


def test_state_bytes_of_another_size_are_refused():
    s = lixbotra.Stream("PCG64I", seed=1)
    with pytest.raises(ValueError, match="state bytes"):
        s.state_bytes = b"\0" * (len(s.state_bytes) + 1)


@pytest.mark.parametrize("how", COPIES)
def test_bit_generator_copy_draws_on(how):
    bg = lixbotra.BitGenerator("FRY4X64", seed=99, key=4)
    g = np.random.Generator(bg)
    g.random(10)
    c = COPIES[how](bg)
    assert isinstance(c, lixbotra.BitGenerator) and c.stream is not bg.stream
    np.testing.assert_array_equal(np.random.Generator(c).integers(0, 1000, 20), g.integers(0, 1000, 20))
    np.testing.assert_array_equal(np.random.Generator(c).random(7), g.random(7))


@pytest.mark.parametrize("how", COPIES)
def test_session_copy_keeps_costs(how):
    args = ("baboon", "baXboon")
    s = lixbotra.Session("utf-8", {"OSENV.KRO_RNG_METHOD": "PCG64I"}, "RNGSEED=42")
    fresh = COPIES[how](s)
    assert fresh.compged(*args) == s.compged(*args)
    s.compcost("delete", 7, "replace", 3)
    c = COPIES[how](s)
    assert c.encoding == "utf-8"
    assert c.compged(*args) == s.compged(*args) != fresh.compged(*args)
    assert c.call("COMPGED", *args) == s.call("COMPGED", *args)


def _first_draws(stream):
    return stream.generator(6).tolist()


@pytest.mark.parametrize("start", [m for m in ("fork", "spawn") if m in multiprocessing.get_all_start_methods()])
def test_streams_sent_to_a_pool_draw_as_here(start):
    streams = [lixbotra.Stream("FRY4X64", seed=2024, key=7, stream=n) for n in range(4)]
    for s in streams:
        s.skip(3)
    sent = [pickle.loads(pickle.dumps(s)) for s in streams]  # what the pool sends, kept here to compare
    with multiprocessing.get_context(start).Pool(2) as pool:
        got = pool.map(_first_draws, streams)
    assert got == [_first_draws(s) for s in sent]
    assert got == [_first_draws(s) for s in streams]


@pytest.mark.filterwarnings("ignore::DeprecationWarning")  # tornado, inside distributed
def test_streams_sent_to_dask_workers_draw_as_here():
    distributed = pytest.importorskip("distributed", reason="distributed (Debian: python3-distributed) is not installed")
    streams = [lixbotra.Stream("MT64", seed=5, stream=n) for n in range(4)]
    session = lixbotra.Session()
    session.compcost("delete", 9)
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        draws = client.gather(client.map(_first_draws, streams))
        answer = client.submit(lambda se: se.compged("abcd", "abd"), session).result()
    assert draws == [_first_draws(s) for s in streams]
    assert answer == session.compged("abcd", "abd")
