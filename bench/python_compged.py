#!/usr/bin/python3
"""What the Python package costs over what a host pays.

    cmake --preset bench && cmake --build --preset bench --target compged_pairs_bench lixbotra
    cmake --build build --target lixbotra_python
    PYTHONPATH=build/python /usr/bin/python3 bench/python_compged.py [--pairs N] [--bench-dir build-bench]

1. COMPGED over N name pairs (a million by default): the package's vectorised
   call against the same calls made from C++ through the FunctionTable
   (compged_pairs_bench over the same pairs), both on the benchmark build's
   module. The aim is a ratio within 1.3.
2. numpy.random.Generator.random(10_000_000) on lixbotra's PCG64I against
   NumPy's own PCG64. The aim is a ratio within 2.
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

ROOT = Path(__file__).resolve().parents[1]


def name_pairs(count, seed=17):
    """Names of 5 to 20 letters and blanks, each against a copy with up to three edits."""
    rng = np.random.default_rng(seed)
    letters = np.array(list("abcdefghijklmnopqrstuvwxyz"))
    distinct = []
    for _ in range(4096):
        name = list(rng.choice(letters, rng.integers(5, 19)))
        for i in range(1, len(name)):
            if rng.integers(7) == 0:
                name[i] = " "
        name[0] = name[0].upper()
        other = list(name)
        for _ in range(rng.integers(4)):
            at = int(rng.integers(len(other)))
            kind = int(rng.integers(4))
            if kind == 0:
                other[at] = str(rng.choice(letters))
            elif kind == 1 and at + 1 < len(other):
                other[at], other[at + 1] = other[at + 1], other[at]
            elif kind == 2:
                other.insert(at, other[at])
            elif len(other) > 1:
                del other[at]
        distinct.append(("".join(name).rstrip(), "".join(other)[:20].rstrip()))
    picks = rng.integers(len(distinct), size=count)
    return [distinct[i] for i in picks]


def best_of(runs, fn, clock=time.perf_counter):
    times = []
    for _ in range(runs):
        start = clock()
        fn()
        times.append(clock() - start)
    return min(times)


def use_benchmark_build(bench_dir):
    """The benchmark build's FunctionTable harness; the package is pointed at
    that build's module, so both sides run the same code."""
    module = bench_dir / "lib" / "liblixbotra.so"
    harness = bench_dir / "bin" / "compged_pairs_bench"
    for path in (module, harness):
        if not path.exists():
            sys.exit(f"{path} is missing: build the bench preset's compged_pairs_bench and lixbotra")
    os.environ["LIXBOTRA_MODULE"] = str(module)
    return harness


def main():
    parser = argparse.ArgumentParser(description="The Python package against the FunctionTable.")
    parser.add_argument("--pairs", type=int, default=1_000_000)
    parser.add_argument("--bench-dir", default=str(ROOT / "build-bench"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    harness = use_benchmark_build(Path(args.bench_dir))
    import lixbotra

    pairs = name_pairs(args.pairs)
    with tempfile.NamedTemporaryFile("w", encoding="latin-1", suffix=".tsv", delete=False) as f:
        f.writelines(f"{a}\t{b}\n" for a, b in pairs)
        pairs_file = f.name
    try:
        out = subprocess.run([str(harness), "--benchmark_format=json"], check=True, capture_output=True,
                             text=True, env={**os.environ, "LIX_BENCH_PAIRS": pairs_file}).stdout
    finally:
        os.unlink(pairs_file)
    per_call_cpp = 1 / json.loads(out)["benchmarks"][0]["items_per_second"]

    first = np.array([a for a, _ in pairs], dtype=object)
    second = np.array([b for _, b in pairs], dtype=object)
    session = lixbotra.Session()
    per_call_py = best_of(args.runs, lambda: session.compged(first, second)) / len(pairs)
    print(f"COMPGED, {len(pairs)} name pairs: Python {per_call_py * 1e9:.0f} ns a call, "
          f"FunctionTable {per_call_cpp * 1e9:.0f} ns, ratio {per_call_py / per_call_cpp:.2f} (aim 1.3)")

    count = 10_000_000
    ours = np.random.Generator(lixbotra.BitGenerator("PCG64I", seed=42))
    theirs = np.random.Generator(np.random.PCG64(42))
    t_ours = best_of(args.runs, lambda: ours.random(count))
    t_theirs = best_of(args.runs, lambda: theirs.random(count))
    print(f"Generator.random({count}): PCG64I {t_ours * 1e3:.0f} ms, NumPy PCG64 {t_theirs * 1e3:.0f} ms, "
          f"ratio {t_ours / t_theirs:.2f} (aim 2)")


if __name__ == "__main__":
    main()
