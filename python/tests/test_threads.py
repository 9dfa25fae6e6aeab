"""Threads: vectorised calls split over workers, calls of many threads at once, streams shared by
threads, hosts of several configurations in turn, and fork while calls run."""
import os
import threading
import warnings

import numpy as np
import pytest

import lixbotra
from test_process_life import run_script


def name_pairs(count, seed=11):
    """count pairs of name-like texts: distinct names of 5 to 20 bytes, each against a variant with up
    to two typing errors, picked at random."""
    rng = np.random.default_rng(seed)
    letters = np.frombuffer(b"abcdefghijklmnopqrstuvwxyz    ", dtype="S1")
    names, variants = [], []
    for _ in range(2048):
        name = bytearray(b"".join(rng.choice(letters, int(rng.integers(5, 21)))))
        name[0:1] = name[0:1].upper()
        other = bytearray(name)
        for _ in range(int(rng.integers(3))):
            at = int(rng.integers(len(other)))
            other[at:at + 1] = bytes(rng.choice(letters)) if rng.integers(2) else b""
        names.append(name.decode().strip() or "X")
        variants.append(other.decode().strip())
    picks = rng.integers(len(names), size=count)
    return np.array(names, dtype=object)[picks], np.array(variants, dtype=object)[picks]


MILLION = name_pairs(1_000_000)


@pytest.mark.parametrize("function, kwargs", [
    ("compged", {}),
    ("complev", {}),
    ("compged", {"cutoff": 250, "modifiers": "i"}),
    ("complev", {"cutoff": 2, "modifiers": "il"}),
])
def test_a_million_name_pairs_answer_the_same_with_two_workers(function, kwargs):
    first, second = MILLION
    one = getattr(lixbotra, function)(first, second, **kwargs)
    two = getattr(lixbotra, function)(first, second, workers=2, **kwargs)
    np.testing.assert_array_equal(one, two)
    assert np.isfinite(one).all()


def outcome(call):
    """What a call gave: its result, or its error's text, row and marks; and the warnings it issued."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            got = call()
            result = ("result", got.tolist() if isinstance(got, np.ndarray) else got)
        except lixbotra.Error as e:
            result = ("error", str(e), e.row, e.marks, [m.text for m in e.messages])
    return result, [(w.category, str(w.message)) for w in caught]


def rows_with(value, at, count=20000, fill=None):
    column = np.full(count, fill, dtype=object)
    column[list(at)] = value
    return column


# Rows that warn, rows that fail, character results cut: the first failing row ends every run,
# and the warnings count the rows that warned before it, whatever the number of workers.
ROW_CASES = {
    "warnings in many rows": lambda w: lixbotra.cat(rows_with("x" * 40000, range(0, 20000, 7), fill="ab"),
                                                    workers=w),
    "one row refused": lambda w: lixbotra.complev(MILLION[0][:20000], MILLION[1][:20000],
                                                  np.where(np.arange(20000) == 15001, 0.0, 5.0), workers=w),
    "warnings then a refused row": lambda w: lixbotra.compged(
        MILLION[0][:20000], MILLION[1][:20000], rows_with(-1.0, [12000, 19000], fill=1000.0),
        rows_with("q", range(0, 20000, 3), fill="i"), workers=w),
    "character results": lambda w: lixbotra.catx(", ", MILLION[0][:30000], MILLION[1][:30000], workers=w),
    "fewer rows than a worker takes": lambda w: lixbotra.countw(np.array(["a b", "c"], dtype=object), workers=w),
}


@pytest.mark.parametrize("case", ROW_CASES, ids=list(ROW_CASES))
def test_workers_give_the_same_results_warnings_and_errors(case):
    call = ROW_CASES[case]
    alone = outcome(lambda: call(1))
    for workers in (2, 3, -1):
        assert outcome(lambda: call(workers)) == alone, workers


@pytest.mark.parametrize("workers, error", [
    (0, ValueError), (-2, ValueError), (1.5, TypeError), ("2", TypeError), (True, TypeError), (None, TypeError),
])
def test_workers_must_be_a_count(workers, error):
    with pytest.raises(error, match="workers"):
        lixbotra.countw(np.array(["a b"], dtype=object), workers=workers)
    with pytest.raises(error, match="workers"):
        lixbotra.countw("a b", workers=workers)


def on_threads(count, work):
    """Runs work(t) on count threads started together; their results, or the first exception."""
    start = threading.Barrier(count)
    results = [None] * count
    failures = []

    def run(t):
        start.wait()
        try:
            results[t] = work(t)
        except BaseException as e:  # noqa: B036 - handed to the test's thread
            failures.append(e)

    threads = [threading.Thread(target=run, args=(t,)) for t in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise failures[0]
    return results


def test_module_functions_from_threads_at_once_answer_as_one_thread():
    first, second = (a[:50000] for a in MILLION)
    calls = [
        lambda: lixbotra.compged(first, second).tolist(),
        lambda: lixbotra.complev(first, second, workers=2).tolist(),
        lambda: [lixbotra.countw(f"{a} {b}") for a, b in zip(first[:300], second[:300])],
        lambda: lixbotra.cats(first[:20000], second[:20000]).tolist(),
    ]
    alone = [call() for call in calls]
    got = on_threads(8, lambda t: [calls[(t + k) % len(calls)]() for k in range(len(calls))])
    for t, answers in enumerate(got):
        assert answers == [alone[(t + k) % len(calls)] for k in range(len(calls))]


def test_a_stream_shared_by_two_threads_draws_its_one_sequence():
    # Each draw is a run of the stream's sequence; together the two threads' runs are all of it.
    want = lixbotra.Stream("PCG64I", seed=5).next64(200 * 1000).tolist()
    shared = lixbotra.Stream("PCG64I", seed=5)
    bits = lixbotra.BitGenerator("PCG64I", seed=5)
    gen = np.random.Generator(bits)
    runs = on_threads(2, lambda t: [shared.next64(1000).tolist() for _ in range(100)])
    starts = {}
    for run in runs[0] + runs[1]:
        at = want.index(run[0])
        assert want[at:at + 1000] == run
        starts[at] = run
    assert sorted(starts) == list(range(0, 200 * 1000, 1000))
    # Through NumPy and the stream at once: every value drawn once.
    drawn = on_threads(2, lambda t: [(gen.integers(0, 2**63, 500) if t else bits.stream.next64(500)).tolist()
                                     for _ in range(40)])
    assert len({v for d in drawn for run in d for v in run}) == 2 * 40 * 500


def test_sessions_of_other_settings_alternately_from_two_threads():
    # Hosts of several configurations live at once; each call answers from its session's host.
    kinds = [
        lambda: lixbotra.Session(),
        lambda: lixbotra.Session("utf-8"),
        lambda: lixbotra.Session(options="RNGSEED=42", settings={"OSENV.KRO_RNG_METHOD": "PCG64I"}),
    ]
    sessions = [make() for make in kinds]
    sessions[2].compcost(swap=1)
    texts = np.array(["naïve café", "abc acb", "élan vital"] * 2000, dtype=object)

    def answers(s):
        return (s.countc(texts, "éï").tolist(), s.compged(texts, "acb abc", workers=2).tolist(),
                s.findc("naïve café", "é"))

    alone = [answers(s) for s in sessions]
    assert alone[0] != alone[1] and alone[0][1] != alone[2][1]
    got = on_threads(2, lambda t: [answers(sessions[(t + k) % 3]) for k in range(12)])
    for t in range(2):
        assert got[t] == [alone[(t + k) % 3] for k in range(12)]


def test_many_sessions_of_one_configuration_keep_their_own_cost_tables():
    sessions = [lixbotra.Session() for _ in range(64)]
    for i, s in enumerate(sessions):
        s.compcost(swap=i % 5 + 1)
    want = [lixbotra.Session().compged("abc", "acb")] + [s.compged("abc", "acb") for s in sessions]
    got = on_threads(4, lambda t: [s.compged(np.array(["abc"] * 3000, dtype=object), "acb", workers=2)[-1]
                                   for s in sessions])
    for answers in got:
        assert answers == want[1:]
    assert len(set(want)) > 2
    for s in sessions:
        s.close()


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no os.fork on this system")
def test_fork_while_threads_run_vectorised_calls_of_two_hosts():
    # Threads split runs over workers through two hosts in turn while the process forks; the children
    # answer through both hosts.
    script = """
import multiprocessing, os, threading, numpy as np, lixbotra
texts = np.array(["kitten sitting", "flaw lawn"] * 5000, dtype=object)
hosts = [lixbotra.Session(), lixbotra.Session("utf-8")]
want = [s.compged(texts, "sitting kitten").tolist() for s in hosts]
stop = threading.Event()
def calls(t):
    while not stop.is_set():
        s = hosts[t % 2]
        assert s.compged(texts, "sitting kitten", workers=2).tolist() == want[t % 2]
        lixbotra.complev(texts, "abc", workers=2)
threads = [threading.Thread(target=calls, args=(t,)) for t in range(4)]
for t in threads:
    t.start()
def task(x):
    return [s.compged(texts[:x + 1], "sitting kitten", workers=2).tolist() for s in hosts] == \\
        [w[:x + 1] for w in want]
for i in range(10):
    pid = os.fork()
    if pid == 0:
        os._exit(0 if task(i) and lixbotra.Session().countw("a b") == 2 else 3)
    assert os.waitpid(pid, 0)[1] == 0
with multiprocessing.get_context("fork").Pool(3) as pool:
    assert all(pool.map(task, range(12)))
stop.set()
for t in threads:
    t.join()
"""
    assert run_script(script) == (0, "", "")
