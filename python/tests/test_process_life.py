"""The package over a process's life: many hosts at once, threads at exit, fork."""
import os
import signal
import subprocess
import sys

import pytest

import lixbotra
from conftest import lix_eval, lix_rng


def run_script(script, timeout=120):
    """Runs a Python script with warnings as errors; its exit status, output and errors. A script
    that outlives the timeout is ended with every process it started (a child that hangs among them)."""
    with subprocess.Popen([sys.executable, "-W", "error", "-c", script], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, start_new_session=True) as p:
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            out, err = p.communicate()
            return "timed out", out, err
    return p.returncode, out, err


def test_a_thousand_sessions_and_streams_live_at_once():
    # Each host answers from its own state: the sessions' cost tables, the
    # streams' seeds (drawn through the host's clock and processor queries).
    sessions = [lixbotra.Session() for _ in range(1000)]
    streams = [lixbotra.Stream("PCG64I", seed=0 if i % 2 else i + 1) for i in range(1000)]
    sessions[-1].compcost(swap=1)
    want = lix_eval(["COMPCOST('swap', 1)", "COMPGED('abc', 'acb')"])[1]["result"]
    assert sessions[-1].compged("abc", "acb") == want != sessions[0].compged("abc", "acb")
    assert sum(s.countw("a b") for s in sessions) == 2000
    for i in (0, 1, 998, 999):
        s = streams[i]
        assert s.next64(3).tolist() == lix_rng("PCG64I", "--seed", str(s.seed), "--op", "next64", "--count", "3")
    for s in sessions:
        s.close()


AT_EXIT = [
    # Sessions and streams left open, in threads' default sessions and in a
    # reference cycle.
    """
import threading, numpy as np, lixbotra
class Cycle:
    pass
c = Cycle()
c.self, c.session, c.stream = c, lixbotra.Session("utf-8"), lixbotra.Stream("MT64", seed=3)
c.gen = np.random.Generator(lixbotra.BitGenerator("PCG64I", seed=1))
c.gen.random(3)
lixbotra.countw("a b")
open_session = lixbotra.Session()
open_session.compged("abc", "abd")
threads = [threading.Thread(target=lambda: lixbotra.countw("x y")) for _ in range(3)]
for t in threads:
    t.start()
for t in threads:
    t.join()
del c
""",
    # The package's module outliving the last collection: the interpreter
    # sets its globals to None, those with an underscore first, and only
    # then do the default session and the streams it holds go.
    """
import lixbotra
lixbotra.countw("a b")
lixbotra._kept = [lixbotra.Stream("MT64", seed=1), lixbotra.Session()]
names = vars(lixbotra)
for name in [n for n in names if n.startswith("_") and not n.startswith("__")] + list(names):
    if name != "__builtins__":
        names[name] = None
""",
]


@pytest.mark.parametrize("script", AT_EXIT)
def test_the_package_prints_nothing_at_exit(script):
    assert run_script(script) == (0, "", "")


def test_daemon_threads_inside_calls_at_exit():
    # Threads end calls (short and long ones, through sessions, a stream and
    # its NumPy generator) while the interpreter finalizes, and ask for the
    # GIL back or wait for the stream's lock.
    script = """
import threading, time, numpy as np, lixbotra
texts = np.array(["ab" * 500, "abc" * 300] * 10, dtype=object)
bits = lixbotra.BitGenerator("MT64", seed=1)
gen = np.random.Generator(bits)
busy = threading.Barrier(9)
def work(kind):
    s = lixbotra.Session()
    busy.wait()
    while True:
        if kind == 0:
            s.compged(texts, "ba" * 250)
        elif kind == 1:
            bits.stream.next64(100000)
        elif kind == 2:
            gen.random(100000)
        else:
            s.countw("a b")
for kind in (0, 1, 2, 3) * 2:
    threading.Thread(target=work, args=(kind,), daemon=True).start()
busy.wait()
time.sleep(0.1)
"""
    for _ in range(3):
        assert run_script(script) == (0, "", "")


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no os.fork on this system")
def test_fork_and_a_fork_pool_while_threads_are_inside_calls():
    # The children call, draw through NumPy and through the stream, and make
    # sessions, while the parent's threads keep calling, drawing and making.
    script = """
import multiprocessing, os, threading, time, numpy as np, lixbotra
texts = np.array(["ab" * 300, "abc" * 200] * 20, dtype=object)
bits = lixbotra.BitGenerator("MT64", seed=7)
gen = np.random.Generator(bits)
hardware = lixbotra.BitGenerator("RDRAND") if lixbotra.Stream("RDRAND").method == "RDRAND" else bits
stop = threading.Event()
def calls():
    s = lixbotra.Session()
    while not stop.is_set():
        s.compged(texts, "ba" * 100)
        lixbotra.countw("a b")
def draws():
    while not stop.is_set():
        gen.random(50000)
        bits.stream.next64(20000)
        np.random.Generator(hardware).integers(0, 10, 1000)
def churn():
    while not stop.is_set():
        lixbotra.Session().countw("a")
        lixbotra.Stream("PCG64I", seed=3).next32(10)
threads = [threading.Thread(target=f) for f in (calls, calls, draws, draws, churn)]
for t in threads:
    t.start()
time.sleep(0.2)
def task(x):
    s = lixbotra.Session()
    return s.countw("a " * x) + len(gen.random(5)) + len(bits.stream.next64(2)) + s.compged("abc", "abd") // 100
for i in range(10):
    pid = os.fork()
    if pid == 0:
        os._exit(0 if task(3) == 11 else 3)
    assert os.waitpid(pid, 0)[1] == 0
with multiprocessing.get_context("fork").Pool(3) as pool:
    assert pool.map(task, range(1, 20)) == [x + 8 for x in range(1, 20)]
stop.set()
for t in threads:
    t.join()
"""
    assert run_script(script) == (0, "", "")
