#!/usr/bin/python3
"""Name matching and random draws with lixbotra on a Dask cluster.

    dask-scheduler &                       # or any running cluster
    dask-worker tcp://127.0.0.1:8786 &     # each worker needs lixbotra importable
    PYTHONPATH=build/python /usr/bin/python3 examples/dask_cluster.py tcp://127.0.0.1:8786

Scores pairs of names with COMPGED, counts their words with COUNTW and draws
one random stream per partition (the partition number is the stream number),
on the cluster, then does the same in this process and checks that every row
agrees: the workers' answers are the module's, as a host would give them.
"""
import argparse
import sys

import numpy as np
import pandas as pd
import dask.dataframe as dd
from distributed import Client

NAMES = ["Jon Smith", "John Smyth", "Ann-Marie, Lee", "Anne Marie Lee", "", "O'Brien", "OBrien", "Zoë Ng"]


def score(part, partition_info=None):
    """One partition: edit scores, word counts and draws of a stream numbered after the partition."""
    import lixbotra
    number = partition_info["number"] if partition_info else 0
    out = pd.DataFrame(index=part.index)
    out["ged"] = lixbotra.compged(part["a"], part["b"], modifiers="i")
    out["words"] = lixbotra.countw(part["a"], chars=" ,-")
    out["draw"] = lixbotra.Stream("FRY4X64", seed=2024, key=7, stream=number).uniform(len(part))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scheduler", help="the scheduler's address, e.g. tcp://127.0.0.1:8786")
    parser.add_argument("--rows", type=int, default=100_000)
    parser.add_argument("--partitions", type=int, default=8)
    args = parser.parse_args()

    rng = np.random.default_rng(5)
    data = pd.DataFrame({"a": rng.choice(NAMES, args.rows), "b": rng.choice(NAMES, args.rows)})
    ddf = dd.from_pandas(data, npartitions=args.partitions)
    meta = pd.DataFrame({"ged": pd.Series(dtype="f8"), "words": pd.Series(dtype="f8"),
                         "draw": pd.Series(dtype="f8")})
    with Client(args.scheduler) as client:
        got = ddf.map_partitions(score, meta=meta).compute(scheduler=client)
    want = pd.concat([score(ddf.get_partition(i).compute(scheduler="sync"), {"number": i})
                      for i in range(ddf.npartitions)])
    same = got.equals(want)
    print(got.describe().to_string())
    print(f"{len(got)} rows in {ddf.npartitions} partitions: "
          f"{'the same as' if same else 'DIFFERENT from'} one process")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
