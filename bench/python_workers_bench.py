#!/usr/bin/python3
"""Vectorised COMPGED and COMPLEV from Python, on one thread and on several, against the FunctionTable.

    cmake --preset bench && cmake --build --preset bench --target compged_pairs_bench lixbotra
    cmake --build build --target lixbotra_python
    PYTHONPATH=build/python /usr/bin/python3 bench/python_workers_bench.py [--pairs N] [--workers 2]

Over N name pairs (a million by default; those of bench/python_compged.py, which the C++ side reads
from a file): the package's vectorised call with workers=1 and with workers=W, and the same calls made
from C++ through the FunctionTable (compged_pairs_bench), all on the benchmark build's module. Aims:
workers=2 at least 1.8 times as fast as workers=1 (on two free cores); workers=1 within 1.2 times the
FunctionTable's cost for COMPGED, within 1.3 for COMPLEV. Best of --runs runs each. The FunctionTable's
cost is Google Benchmark's, in processor time; workers=1 is compared in processor time too (on a busy
machine the wall clock counts other processes' turns), the speed-up in wall-clock time.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from python_compged import ROOT, best_of, name_pairs, use_benchmark_build  # noqa: E402 - the same pairs as that benchmark


def function_table_costs(harness, pairs):
    """Seconds a call of COMPGED and of COMPLEV through the FunctionTable, over the pairs."""
    with tempfile.NamedTemporaryFile("w", encoding="latin-1", suffix=".tsv", delete=False) as f:
        f.writelines(f"{a}\t{b}\n" for a, b in pairs)
        pairs_file = f.name
    try:
        out = subprocess.run([str(harness), "--benchmark_format=json"], check=True, capture_output=True,
                             text=True, env={**os.environ, "LIX_BENCH_PAIRS": pairs_file}).stdout
    finally:
        os.unlink(pairs_file)
    costs = {}
    for b in json.loads(out)["benchmarks"]:
        entry = "compged" if b["name"].startswith("BM_CompgedPairs") else "complev"
        costs[entry] = 1 / b["items_per_second"]
    return costs


def main():
    parser = argparse.ArgumentParser(description="Vectorised calls on one and several threads.")
    parser.add_argument("--pairs", type=int, default=1_000_000)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--bench-dir", default=str(ROOT / "build-bench"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    harness = use_benchmark_build(Path(args.bench_dir))
    import lixbotra

    pairs = name_pairs(args.pairs)
    cpp = function_table_costs(harness, pairs)
    first = np.array([a for a, _ in pairs], dtype=object)
    second = np.array([b for _, b in pairs], dtype=object)
    session = lixbotra.Session()
    aims = {"compged": 1.2, "complev": 1.3}
    for name in ("compged", "complev"):
        fn = getattr(session, name)
        assert (fn(first, second) == fn(first, second, workers=args.workers)).all()
        cpu = best_of(args.runs, lambda: fn(first, second), clock=time.process_time) / len(pairs)
        one = best_of(args.runs, lambda: fn(first, second)) / len(pairs)
        many = best_of(args.runs, lambda: fn(first, second, workers=args.workers)) / len(pairs)
        print(f"{name.upper()}, {len(pairs)} name pairs: FunctionTable {cpp[name] * 1e9:.0f} ns a call; "
              f"Python workers=1 {cpu * 1e9:.0f} ns processor time (ratio {cpu / cpp[name]:.2f}, "
              f"aim {aims[name]}); wall clock workers=1 {one * 1e9:.0f} ns, workers={args.workers} "
              f"{many * 1e9:.0f} ns (speed-up {one / many:.2f}, aim 1.8)")


if __name__ == "__main__":
    main()
