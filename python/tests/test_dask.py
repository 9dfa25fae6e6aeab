"""The package on a Dask cluster of worker processes gives what one process gives."""
import numpy as np
import pandas as pd
import pytest

distributed = pytest.importorskip("distributed", reason="distributed (Debian: python3-distributed) is not installed")
dd = pytest.importorskip("dask.dataframe", reason="dask.dataframe (Debian: python3-dask) is not installed")

pytestmark = pytest.mark.filterwarnings("ignore::DeprecationWarning")  # tornado, inside distributed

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


def frame(rows):
    rng = np.random.default_rng(5)
    return pd.DataFrame({"a": rng.choice(NAMES, rows), "b": rng.choice(NAMES, rows)})


def test_cluster_matches_one_process():
    data = frame(400)
    parts = 4
    ddf = dd.from_pandas(data, npartitions=parts)
    meta = pd.DataFrame({"ged": pd.Series(dtype="f8"), "words": pd.Series(dtype="f8"),
                         "draw": pd.Series(dtype="f8")})
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        got = ddf.map_partitions(score, meta=meta).compute(scheduler=client)
        pids = set(client.run(lambda: __import__("os").getpid()).values())
    assert len(pids) == 2
    want = pd.concat([score(ddf.get_partition(i).compute(scheduler="sync"), {"number": i})
                      for i in range(parts)])
    pd.testing.assert_frame_equal(got, want)
    assert got["draw"].nunique() == len(got)


# (scattered choices, scorer, cutoff, costs)
@pytest.mark.parametrize("scattered,scorer,cutoff,costs", [
    (True, "complev", 6, None),
    (False, "complev", 6, None),
    (True, "compged", 500, {"insert": 50, "replace": 30}),
])
def test_dask_match_equals_one_process(scattered, scorer, cutoff, costs):
    import lixbotra
    from lixbotra import process
    data = frame(300)
    choices = NAMES + ["Jon Smyth", "Anne Lee", None]
    ddf = dd.from_pandas(data, npartitions=4)
    with distributed.LocalCluster(n_workers=2, processes=False, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        got = process.dask_match(ddf["a"], choices, k=2, cutoff=cutoff, scorer=scorer, modifiers="i",
                                 session=("utf-8", {}, None), costs=costs,
                                 client=client if scattered else None).compute(scheduler=client)
    with lixbotra.Session("utf-8") as s:
        if costs:
            s.compcost(**costs)
        ix, d = process.match(data["a"], choices, 2, cutoff, scorer, modifiers="i", session=s)
    want = pd.DataFrame({"index_0": ix[:, 0], "distance_0": d[:, 0], "index_1": ix[:, 1], "distance_1": d[:, 1]},
                        index=data.index)
    pd.testing.assert_frame_equal(got, want)
