"""Matching at table scale: queries against a list of choices, each pair
scored as the session's ``complev`` or ``compged`` scores it, by the
matching library (the texts prepared once, many choices scored at a time,
only the kept pairs stored), over ``workers`` threads with the GIL given up.

    >>> from lixbotra import process
    >>> process.extract("Jon Smith", ["John Smith", "JONES", "Jon Smyth"], limit=2)
    [('John Smith', 1.0, 0), ('Jon Smyth', 1.0, 2)]

Texts: ``str`` (encoded in the session's encoding) or ``bytes`` (as they
are); ``None``, NaN and pandas' NA are missing, and a missing text scores
as the empty text, as the scalar call scores it (the functions read a
missing argument as a text of length 0).

``scorer``: "complev" or "compged" (either case), or the function
``lixbotra.complev`` / ``lixbotra.compged``. ``compged`` scores with the
session's cost table (``compcost``). ``cutoff``: the functions' cutoff
argument; a pair scoring it or more is left out (the function answers the
cutoff itself for it). ``modifiers``: one modifier list (str) or several
(applied in order), as the functions take them. ``session``: the session
whose encoding and cost table are used (this thread's default session when
None).
"""

import numbers as _numbers
import warnings as _warnings

import numpy as _np

from . import _lixbotra as _native

__all__ = ["cdist", "extract", "extract_one", "match", "merge", "dask_match"]


def _lixbotra():
    import lixbotra
    return lixbotra


def _scorer(scorer):
    lix = _lixbotra()
    if scorer is lix.complev:
        return "complev"
    if scorer is lix.compged:
        return "compged"
    if isinstance(scorer, str) and scorer.lower() in ("complev", "compged"):
        return scorer.lower()
    raise ValueError(f"scorer must be \"complev\" or \"compged\" (or lixbotra.complev or lixbotra.compged), "
                     f"not {scorer!r}")


def _cutoff(cutoff):
    if cutoff is None:
        return None
    if isinstance(cutoff, (bool, _np.bool_)) or not isinstance(cutoff, _numbers.Real):
        raise TypeError(f"cutoff must be a number or None, not {type(cutoff).__name__}")
    return float(cutoff)


def _modifiers(modifiers):
    if modifiers is None:
        return []
    if isinstance(modifiers, str):
        return [modifiers]
    lists = list(modifiers)
    for m in lists:
        if not isinstance(m, str):
            raise TypeError(f"modifiers must be a str or a list of str, not a list holding {type(m).__name__}")
    return lists


def _session(session):
    return _lixbotra().default_session() if session is None else session


def _workers(workers):
    return _lixbotra()._workers(workers)


def _is_missing(v):
    if v is None:
        return True
    if isinstance(v, (float, _np.floating)):
        return v != v
    return type(v).__name__ in ("NAType", "NaTType")


def _texts(values, encoding, what):
    """The texts as bytes; a missing one as the empty text."""
    texts = []
    for v in values:
        if _is_missing(v):
            v = b""
        elif isinstance(v, str):
            v = v.encode(encoding)
        elif isinstance(v, (bytes, bytearray, memoryview)):
            v = bytes(v)
        else:
            raise TypeError(f"{what} must hold str, bytes or None, not {type(v).__name__}")
        texts.append(v)
    return texts


def _values(values, what):
    """A list of the values of a list, tuple, NumPy array or pandas Series."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{what} must be a sequence of texts, not a single {type(values).__name__}")
    if type(values).__name__ == "Series":
        return values.tolist()
    if isinstance(values, _np.ndarray):
        if values.ndim != 1:
            raise ValueError(f"{what} must be one-dimensional")
        return values.tolist()
    return list(values)


def _warn_ignored(scorer, letters):
    """A ModifierWarning for the letters the function ignores, as its scalar call gives."""
    lix = _lixbotra()
    messages = [lix.Message("diagnostic", None, None, None, (letter, scorer.upper()),
                            f"The modifier \"{letter}\" in the {scorer.upper()} function is not valid. "
                            "The following modifiers can be used: I, L, N, and :.") for letter in letters]
    if messages:
        _warnings.warn(lix.ModifierWarning(scorer, messages), stacklevel=4)


def _best(queries, choices, k, cutoff, scorer, modifiers, workers, session):
    """(indices, distances) of shape (len(queries), k): indices into the choices."""
    session = _session(session)
    k = int(k)
    if k < 1:
        raise ValueError(f"k must be 1 or more, not {k}")
    scorer, cutoff, modifiers, workers = _scorer(scorer), _cutoff(cutoff), _modifiers(modifiers), _workers(workers)
    q = _texts(_values(queries, "queries"), session.encoding, "queries")
    c = _texts(_values(choices, "choices"), session.encoding, "choices")
    indices, distances, ignored = _native.match_best(session._native, q, c, scorer, cutoff, modifiers, k, workers)
    _warn_ignored(scorer, ignored)
    return indices, distances


def cdist(queries, choices, scorer="complev", cutoff=None, modifiers=None, workers=1, dtype=_np.float64,
          session=None):
    """Every query's score against every choice: a (len(queries), len(choices))
    matrix, each cell the scalar call's answer (the cutoff where the pair
    scores it or more)."""
    session = _session(session)
    scorer, cutoff, modifiers, workers = _scorer(scorer), _cutoff(cutoff), _modifiers(modifiers), _workers(workers)
    q = _texts(_values(queries, "queries"), session.encoding, "queries")
    c = _texts(_values(choices, "choices"), session.encoding, "choices")
    scores, ignored = _native.match_scores(session._native, q, c, scorer, cutoff, modifiers, workers)
    _warn_ignored(scorer, ignored)
    return scores.astype(dtype, copy=False)


def match(queries, choices, k=1, cutoff=None, scorer="complev", modifiers=None, workers=1, session=None):
    """The best k choices of every query, best first (ties in choice order):
    (indices, distances), arrays of shape (len(queries), k); -1 and NaN where
    fewer than k choices were kept (a cutoff, fewer choices than k)."""
    return _best(queries, choices, k, cutoff, scorer, modifiers, workers, session)


def extract(query, choices, limit=5, cutoff=None, scorer="complev", modifiers=None, session=None):
    """The best `limit` choices for one query: a list of (choice, distance,
    index), best first; index is the place in the choices, or the label for a
    pandas Series. ``limit=None``: every choice kept."""
    values = _values(choices, "choices")
    if limit is None:
        limit = max(len(values), 1)
    indices, distances = _best([query], values, limit, cutoff, scorer, modifiers, 1, session)
    labels = choices.index if type(choices).__name__ == "Series" else None
    out = []
    for i, d in zip(indices[0], distances[0]):
        if i < 0:
            break
        out.append((values[i], float(d), labels[i] if labels is not None else int(i)))
    return out


def extract_one(query, choices, cutoff=None, scorer="complev", modifiers=None, session=None):
    """The best choice for one query as (choice, distance, index), or None."""
    best = extract(query, choices, 1, cutoff, scorer, modifiers, session)
    return best[0] if best else None


def merge(left, right, left_on, right_on, scorer="complev", cutoff=None, k=1, modifiers=None, workers=1,
          session=None, suffixes=("_x", "_y"), distance="distance"):
    """The best k rows of `right` for every row of `left` (matching
    left[left_on] against right[right_on]) within the cutoff, as
    ``pandas.merge`` joins them: left's columns, right's columns (suffixes on
    clashing names) and a `distance` column; left rows without a match are
    left out."""
    import pandas as pd
    indices, distances = _best(left[left_on], right[right_on], k, cutoff, scorer, modifiers, workers, session)
    rows, ranks = _np.nonzero(indices >= 0)
    lpart = left.iloc[rows].reset_index(drop=True)
    rpart = right.iloc[indices[rows, ranks]].reset_index(drop=True)
    clash = set(lpart.columns) & set(rpart.columns)
    lpart = lpart.rename(columns={c: f"{c}{suffixes[0]}" for c in clash})
    rpart = rpart.rename(columns={c: f"{c}{suffixes[1]}" for c in clash})
    out = pd.concat([lpart, rpart], axis=1)
    out[distance] = distances[rows, ranks]
    return out


def _match_part(part, choices, k, cutoff, scorer, modifiers, session_args, costs):
    import pandas as pd
    session = None
    if session_args is not None or costs:
        session = _lixbotra().Session(*(session_args or ()))
    try:
        if costs:
            session.compcost(**costs)
        indices, distances = _best(part, choices, k, cutoff, scorer, modifiers, 1, session)
    finally:
        if session is not None:
            session.close()
    out = pd.DataFrame(index=part.index)
    for r in range(k):
        out[f"index_{r}"] = indices[:, r]
        out[f"distance_{r}"] = distances[:, r]
    return out


def dask_match(series, choices, k=1, cutoff=None, scorer="complev", modifiers=None, session=None, costs=None,
               client=None):
    """:func:`match` over a Dask Series, a partition at a time: a Dask
    DataFrame with the series' index and the columns index_0, distance_0,
    ..., index_{k-1}, distance_{k-1}. The choices are sent to each worker
    once (scattered to every worker with `client`, else as one delayed
    value). A Session does not travel: `session` is None (each worker's
    default session) or ``(encoding, settings, options)`` of the session to
    open for each partition, and `costs` the keyword pairs handed to its
    ``compcost`` (``{"insert": 50}``) for compged."""
    import pandas as pd
    import dask
    choices = _values(choices, "choices")
    k = int(k)
    if k < 1:
        raise ValueError(f"k must be 1 or more, not {k}")
    scorer, cutoff, modifiers = _scorer(scorer), _cutoff(cutoff), _modifiers(modifiers)
    if session is not None and not isinstance(session, tuple):
        raise TypeError("session must be None or (encoding, settings, options): a Session does not travel")
    if costs is not None and not isinstance(costs, dict):
        raise TypeError("costs must be a dict of compcost's keyword pairs, such as {\"insert\": 50}")
    # One object for the whole list (a list given to scatter would be scattered item by item).
    shared = client.scatter([choices], broadcast=True)[0] if client is not None else dask.delayed(choices)
    meta = pd.DataFrame({name: pd.Series(dtype="i8" if name.startswith("index") else "f8")
                         for r in range(k) for name in (f"index_{r}", f"distance_{r}")})
    return series.map_partitions(_match_part, shared, k, cutoff, scorer, modifiers, session, costs,
                                 meta=meta)
