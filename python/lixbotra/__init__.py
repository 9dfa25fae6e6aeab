"""The lixbotra string functions and random streams, from Python.

Every call goes to the real lixbotra module through the substitute host, the
way ``lix eval`` and ``lix rng`` make it, so the answers are the host's:

    >>> import lixbotra
    >>> lixbotra.compged("kitten", "sitting")
    ...
    >>> s = lixbotra.Session(encoding="utf-8")
    >>> s.countw("a,b c", chars=" ,")
    3.0

Arguments: ``str`` (encoded in the session's encoding), ``bytes`` (as they
are), ``int`` and ``float`` (numbers) and ``None`` (the missing value). NumPy
arrays and pandas Series in place of scalars are broadcast like NumPy and give
an array (a Series with the index of the first Series argument).

Results: ``str`` for character results (``bytes`` with ``raw=True``), ``float``
for numbers, ``None`` for the missing value. An error status raises
:class:`Error`; a result that had to be cut is returned and a
:class:`TruncationWarning` issued. The package never prints.
"""

import functools
import inspect as _inspect
import numbers as _numbers
import operator as _operator
import os as _os
import threading
import warnings as _warnings
import weakref as _weakref
from collections import namedtuple

import numpy as _np

from . import _lixbotra as _native

__all__ = [
    "Session", "Stream", "BitGenerator", "Error", "EncodingError", "Warning", "TruncationWarning",
    "ModifierWarning", "StreamWarning", "Message", "default_session", "module_path", "FUNCTIONS", "OPERATIONS",
    "SLOTS",
]

StatusOk = 0
StatusMissingResult = 120833

Message = namedtuple("Message", "kind catalog number severity inserts text")
Message.__doc__ = """A message the module issued: kind ("catalog", "coded", "diagnostic" or
"line"), catalog (744 for catalog messages), number (the catalog number or
the 32-bit code), severity, inserts and the host's rendered text."""


class Error(Exception):
    """A call ended with an error status.

    Attributes: ``function``, ``status`` (the number, None for a fatal error),
    ``status_name``, ``marks`` (0-based indexes of the arguments the module
    marked, as ``lix eval --json`` gives them), ``arguments`` (the same as
    1-based argument numbers), ``names`` (the marked arguments by their
    Python names, such as ``"cutoff"``), ``messages`` (:class:`Message`
    list), ``row`` (the failing row of a vectorised call, else None) and
    ``faults`` (the damage the host found in its memory during the call, such
    as a write past the end of a block: then status is the call's own and may
    be 0).

    The text names the function, the row, the refused arguments with their
    values, and the module's messages, for example ``complev(): argument
    'cutoff' (0) refused [status 120836 invalid_argument]``.
    """

    def __init__(self, function, outcome, row=None, names=None, values=None):
        self.function = function
        self.status = outcome["status"]
        self.status_name = outcome["status_name"]
        self.marks = list(outcome["marks"])
        self.arguments = [m + 1 for m in self.marks]
        names = list(names or ())
        self.names = [names[m] if m < len(names) else f"argument {m + 1}" for m in self.marks]
        self.messages = [Message(*m) for m in outcome["messages"]]
        self.row = row
        self.faults = list(outcome.get("faults") or ())
        parts = []
        if self.names:
            shown = [f"'{n}'" + (f" ({_shown(values[m])})" if values is not None and m < len(values) else "")
                     for n, m in zip(self.names, self.marks)]
            parts.append(("argument " if len(shown) == 1 else "arguments ") + ", ".join(shown) + " refused")
        parts += [m.text for m in self.messages]
        for extra in (outcome.get("error"), _faults_text(self.faults)):
            if extra:
                parts.append(extra)
        if self.status is None:
            parts.append(f"fatal error {outcome.get('fatal')}")
        where = "" if row is None else f" (row {row})"
        state = "" if self.status is None else f" [status {self.status} {self.status_name}]"
        super().__init__(f"{function}(){where}: {'; '.join(parts) or self.status_name}{state}")


def _shown(value, most=40):
    """A value as an error message shows it: its repr, cut when long."""
    text = repr(value)
    return text if len(text) <= most else text[:most - 3] + "..."


class EncodingError(UnicodeEncodeError):
    """A text argument that the session's encoding cannot hold (or that is
    not text at all: a lone surrogate). A :class:`UnicodeEncodeError` with
    the codec's attributes, and ``function``, ``argument`` (its Python name)
    and ``row`` (of a vectorised call, else None). The text says what to do:
    a Latin-1 session takes ``Session(encoding="utf-8")`` for other text.
    """

    def __init__(self, function, argument, row, cause, session_encoding):
        super().__init__(cause.encoding, cause.object, cause.start, cause.end, cause.reason)
        self.function = function
        self.argument = argument
        self.row = row
        where = f"{function}() argument '{argument}'" + ("" if row is None else f" (row {row})")
        bad = cause.object[cause.start:cause.end]
        if any(0xD800 <= ord(c) <= 0xDFFF for c in bad):
            hint = "a lone surrogate is not a character: pass the text's bytes, or mend the text"
        elif session_encoding != "utf-8":
            hint = (f"the session's encoding ({session_encoding}) cannot hold it:"
                    ' use Session(encoding="utf-8"), or pass bytes')
        else:
            hint = "pass bytes"
        self._text = f"{where}: {UnicodeEncodeError.__str__(cause)}; {hint}"

    def __str__(self):
        return self._text


def _encoding_error(function, error, session_encoding, row_label=None):
    """An EncodingError for the UnicodeEncodeError the native layer raised
    (which names the argument, and the row of a vectorised call); other
    errors as they are."""
    argument = getattr(error, "lix_argument", None)
    if argument is None:
        return error
    row = getattr(error, "lix_row", None)
    if row is not None and row_label is not None:
        row = row_label(row)
    return EncodingError(function, argument, row, error, session_encoding)


def _faults_text(faults):
    return "the host found damage: " + "; ".join(faults) if faults else ""


class Warning(UserWarning):  # noqa: A001 - the package's own warning class
    """A message the module issued on a call that still gave its result.

    Attributes: ``function``, ``messages`` (:class:`Message` list) and
    ``rows`` (for a vectorised call, how many rows issued such messages).
    """

    def __init__(self, function, messages, rows=None):
        self.function = function
        self.messages = list(messages)
        self.rows = rows
        text = "; ".join(m.text for m in self.messages)
        more = "" if rows is None else f" ({rows} rows)"
        super().__init__(f"{function}: {text}{more}")


class TruncationWarning(Warning):
    """The result did not fit and was cut (messages 8, 27, 28, 29)."""


class ModifierWarning(Warning):
    """A modifier letter the function does not know was ignored."""


class StreamWarning(Warning):
    """A stream was made with another method, seed or key than asked."""


def _warning_class(message):
    if message.kind == "catalog" and message.number in (8, 27, 28, 29):
        return TruncationWarning
    if (message.kind == "catalog" and message.number == 6) or message.kind == "diagnostic":
        return ModifierWarning
    return Warning


def _warn(function, messages, rows=None, stacklevel=4):
    """One warning for each class of the messages."""
    by_class = {}
    for m in messages:
        by_class.setdefault(_warning_class(m), []).append(m)
    for cls, group in by_class.items():
        _warnings.warn(cls(function, group, rows), stacklevel=stacklevel)


# The functions by their Python names, built from the module's slot table
# (_native.slots(), module/slot_table.h) for its function-form slots that
# have one: the entry, the required parameters, the optional ones (also
# keywords), the name of the variadic pieces, the kind each parameter must
# have where a value of the other kind would be read as another argument,
# the optional parameter that each one read by position needs before it,
# whether the optional arguments are told apart by kind (and then the role
# a number plays among them), the name of the keywords that give repeated
# pairs (compcost's operation=cost) and the result ("numeric", "character"
# or None).
_Fn = namedtuple("_Fn", "entry required optional variadic kinds needs by_kind number_role keywords result")
_TEXT = "text"
_NUMBER = "number"

SLOTS = tuple(_native.slots())


def _function_of(row):
    required, optional, repeated, kinds, needs = [], [], [], {}, {}
    previous = None
    for p in row["parameters"]:
        name = p["python"]
        if p["conditional"]:
            continue  # passed as the first of the repeated arguments
        if p["repeated"]:
            repeated.append(p)
            continue
        (optional if p["optional"] else required).append(name)
        if p["kind_checked"]:
            kinds[name] = p["kind"]
        if p["needs_previous"] and previous is not None:
            needs[name] = previous
        if p["optional"]:
            previous = name
    by_kind = row["optional_by_kind"]
    role = next((p for p in optional if kinds.get(p) == _NUMBER), None) if by_kind else None
    return _Fn(row["name"], tuple(required), tuple(optional), repeated[0]["python"] if repeated else None, kinds,
               needs, by_kind, role, repeated[-1]["name"] + "s" if row["keyword_pairs"] and repeated else None,
               row["result"])


FUNCTIONS = {row["python"]: _function_of(row) for row in SLOTS if row["python"] and row["form"] == "function"}


def _is_number(v):
    return isinstance(v, (_numbers.Number, _np.number, _np.bool_))


def _check_kind(name, fn, param, v):
    kind = fn.kinds.get(param)
    if kind is None or v is None:
        return
    if _is_vector(v):
        dtype = getattr(v, "dtype", None)
        if dtype is not None and dtype.kind in "fiubc":
            wrong = "numbers" if kind == _TEXT else None
        else:
            items = _np.asarray(v, dtype=object).ravel()
            if kind == _TEXT:
                wrong = "numbers" if any(_is_number(x) for x in items) else None
            else:
                wrong = "texts" if any(isinstance(x, (str, bytes, bytearray)) for x in items) else None
        if wrong is not None:
            raise TypeError(f"{name}() argument '{param}' must hold {'texts' if kind == _TEXT else 'numbers'}"
                            f" or None, not {wrong}")
        return
    if kind == _TEXT and _is_number(v):
        raise TypeError(f"{name}() argument '{param}' must be str or bytes (modifier letters), not "
                        f"{type(v).__name__}" + ("" if fn.number_role is None else
                                                 f": a number here would act as the {fn.number_role}"))
    if kind == _NUMBER and isinstance(v, (str, bytes, bytearray)):
        raise TypeError(f"{name}() argument '{param}' must be a number or None, not {type(v).__name__}:"
                        " modifier letters go in 'modifiers'")


def _arguments(name, fn, args, kwargs):
    """The host arguments of a call and their names, in the order the entry reads them."""
    params = fn.required + fn.optional
    values = {}
    extra = []
    if fn.variadic is None and len(args) > len(params):
        raise TypeError(f"{name}() takes at most {len(params)} arguments ({len(args)} given)")
    for i, v in enumerate(args):
        if i < len(params):
            values[params[i]] = v
        else:
            extra.append(v)
    costs = {}
    for key, v in kwargs.items():
        if key in params:
            if key in values:
                raise TypeError(f"{name}() got multiple values for argument '{key}'")
            values[key] = v
        elif fn.keywords is not None:
            costs[key.upper()] = v
        else:
            raise TypeError(f"{name}() got an unexpected keyword argument '{key}'")
    missing = [p for p in fn.required if p not in values]
    if missing:
        raise TypeError(f"{name}() missing required argument '{missing[0]}'")
    for p, v in values.items():
        _check_kind(name, fn, p, v)
    for p in fn.optional:
        need = fn.needs.get(p)
        if p in values and need is not None and need not in values:
            raise TypeError(f"{name}() argument '{p}' needs '{need}' before it")
    names = [p for p in params if p in values]
    out = [values[p] for p in names]
    for i, v in enumerate(extra, start=len(names) + 1):
        out.append(v)
        names.append(f"{fn.variadic} {i}")
    for op, cost in costs.items():
        out += [op, cost]
        names += [f"operation {op}", f"cost of {op}"]
    return out, names


def _is_vector(v):
    return isinstance(v, _np.ndarray) or type(v).__name__ in ("Series", "Index") and hasattr(v, "to_numpy")


def _as_array(v, name, function):
    """A vector argument as a NumPy array the native loop reads: float64 or object."""
    if not isinstance(v, _np.ndarray):  # pandas
        if v.dtype.kind in "fiub":
            v = v.to_numpy(dtype=_np.float64, na_value=_np.nan)
        else:
            v = v.to_numpy(dtype=object, na_value=None)
    if v.dtype.kind in "fiub":
        return v.astype(_np.float64, copy=False)
    if v.dtype.kind in "OUS":
        return v.astype(object, copy=False)
    raise TypeError(f"{function}() argument '{name}' must be an array of str, bytes, numbers or None,"
                    f" not of {v.dtype}")


class Session:
    """One host session, as ``lix eval`` has: its encoding ("latin1" or
    "utf-8"), named host settings (``{"OSENV.KRO_RNG_METHOD": "PCG64I"}``;
    int, float or str each) and the start-up option text (``"RNGSEED=42"``: blank-separated
    words, ``NAME=VALUE`` where a value is needed).

    Sessions are independent: a cost table set by ``compcost`` stays in its
    session. Sessions of one encoding, settings and options share a host,
    each with a session of its own on it. A session serves any number of
    threads at once. A call over arrays takes ``workers=N`` (default 1; -1:
    every core) and splits its rows over N threads, with the same results,
    warnings and errors as one.

    ``close()`` (or the end of a ``with`` block, or the session's collection)
    ends the host; damage the host finds in its memory then is issued as a
    RuntimeWarning. Damage found during a call raises :class:`Error`.
    """

    def __init__(self, encoding="latin1", settings=None, options=None):
        if not isinstance(encoding, str):
            raise TypeError(f"encoding must be a str (\"latin1\" or \"utf-8\"), not {type(encoding).__name__}")
        if options is not None and not isinstance(options, str):
            raise TypeError(f"options must be a str or None, not {type(options).__name__}")
        self._native = _native.Session(encoding, dict(settings or {}), options)
        self._settings = dict(settings or {})
        self._options = options
        self._costs = None  # the last compcost call: (entry, values, names)

    def __reduce__(self):
        # A copy is a new session of the same encoding, settings and options
        # whose cost table is set by the same compcost call (each call sets
        # the whole table, so the last one is all it takes).
        return _restored_session, (self.encoding, self._settings, self._options, self._costs)

    @property
    def encoding(self):
        return self._native.encoding

    def close(self):
        """Ends the session's host; calls are refused afterwards."""
        native = getattr(self, "_native", None)  # absent when __init__ failed
        if native is not None:
            _warn_faults("closing the session", native.close())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # Also at the interpreter's exit, when the module's globals may be
        # gone: nothing is printed from here.
        native = self.__dict__.get("_native")
        if native is None:
            return
        try:
            faults = native.close()
            if faults:
                _warn_faults("closing the session", faults)
        except Exception:
            pass

    def call(self, name, *args, raw=False, workers=1):
        """Calls an entry by the name lix knows it by (``"COMPGED"``,
        ``"NameLiteral"``; case-blind) with positional arguments."""
        values = list(args)
        return self._dispatch(name, name, values, [f"argument {i + 1}" for i in range(len(values))], raw,
                              _workers(workers))

    def _call(self, name, args, kwargs):
        raw = bool(kwargs.pop("raw", False))
        workers = _workers(kwargs.pop("workers", 1))
        fn = FUNCTIONS[name]
        values, names = _arguments(name, fn, args, kwargs)
        return self._dispatch(name, fn.entry, values, names, raw, workers)

    def _dispatch(self, name, entry, values, names, raw, workers=1):
        if entry.upper() == "COMPCOST" and not any(_is_vector(v) for v in values):
            self._costs = (entry, list(values), list(names))
        if any(_is_vector(v) for v in values):
            return self._call_many(name, entry, values, names, raw, workers)
        try:
            outcome = self._native.call(entry, values, names, raw)
        except UnicodeEncodeError as e:
            raise _encoding_error(name, e, self._native.encoding) from None
        return _finish(name, outcome, names, values)

    def _call_many(self, name, entry, values, names, raw, workers=1):
        index = None
        for v in values:
            if index is None and type(v).__name__ == "Series":
                index = v.index
        arrays = [_as_array(v, n, name) if _is_vector(v) else v for v, n in zip(values, names)]
        shape = _np.broadcast_shapes(*[a.shape for a in arrays if isinstance(a, _np.ndarray)])
        count = int(_np.prod(shape, dtype=_np.int64))
        flat = [_np.broadcast_to(a, shape).reshape(-1) if isinstance(a, _np.ndarray) else a for a in arrays]
        try:
            out = self._native.call_many(entry, flat, names, count, raw, workers)
        except UnicodeEncodeError as e:
            raise _encoding_error(name, e, self._native.encoding,
                                  lambda row: _row_label(row, shape, index)) from None
        failed = out["failed_row"]
        if failed is not None:
            note = dict(out["notes"][-1], faults=out["faults"])
            row_values = [a[failed] if isinstance(a, _np.ndarray) else a for a in flat]
            raise Error(name, note, row=_row_label(failed, shape, index), names=names, values=row_values)
        if out["faults"]:
            raise Error(name, {"status": StatusOk, "status_name": "ok", "marks": [], "messages": [],
                               "faults": out["faults"]})
        messages = [Message(*m) for note in out["notes"] for m in note["messages"]]
        if messages:
            first = {}
            for m in messages:
                first.setdefault((_warning_class(m), m.number), m)
            _warn(name, list(first.values()), rows=out["noted"])
        result = out["result"]
        if result is None:
            return None
        result = result.reshape(shape)
        if index is not None and result.ndim == 1 and len(index) == len(result):
            import pandas
            return pandas.Series(result, index=index, name=name)
        return result


def _restored_session(encoding, settings, options, costs):
    session = Session(encoding, settings, options)
    if costs is not None:
        entry, values, names = costs
        session._costs = costs
        session._native.call(entry, values, names, False)  # a failed call leaves the table as it was here
    return session


def _workers(workers):
    """The workers= of a call: a count of threads, or -1 for every core."""
    if isinstance(workers, (bool, _np.bool_)) or not hasattr(type(workers), "__index__"):
        raise TypeError(f"workers must be an int (a count of threads, or -1 for every core), not "
                        f"{type(workers).__name__}")
    workers = _operator.index(workers)
    if workers == 0 or workers < -1:
        raise ValueError(f"workers must be 1 or more, or -1 for every core, not {workers}")
    return workers


def _row_label(row, shape, index):
    if index is not None and len(shape) == 1 and len(index) == shape[0]:
        return index[row]
    if len(shape) <= 1:
        return row
    return tuple(int(i) for i in _np.unravel_index(row, shape))


def _finish(name, outcome, names, values):
    """The result of one call, or its Error; warnings for the messages of a call that gave its result."""
    status = outcome["status"]
    messages = [Message(*m) for m in outcome["messages"]]
    if outcome.get("error") or outcome.get("faults") or status is None:
        raise Error(name, outcome, names=names, values=values)
    if status in (StatusOk, StatusMissingResult) or outcome["cut"]:
        if messages:
            _warn(name, messages)
        return outcome["result"]
    raise Error(name, outcome, names=names, values=values)


def _warn_faults(what, faults):
    if faults:
        _warnings.warn(RuntimeWarning(f"{what}: {_faults_text(faults)}"), stacklevel=3)


def _signature(fn, method):
    """The signature of a function of the table: its required and optional
    parameters, its variadic pieces, then the keywords raw and workers (the
    threads a vectorised call may use) and compcost's costs."""
    P = _inspect.Parameter
    params = [P("self", P.POSITIONAL_OR_KEYWORD)] if method else []
    params += [P(p, P.POSITIONAL_OR_KEYWORD) for p in fn.required]
    params += [P(p, P.POSITIONAL_OR_KEYWORD, default=None) for p in fn.optional]
    if fn.variadic is not None:
        params.append(P(fn.variadic + "s", P.VAR_POSITIONAL))
    params += [P("raw", P.KEYWORD_ONLY, default=False), P("workers", P.KEYWORD_ONLY, default=1)]
    if fn.keywords is not None:
        params.append(P(fn.keywords, P.VAR_KEYWORD))
    return _inspect.Signature(params)


def _method(name, fn):
    def call(self, *args, **kwargs):
        return self._call(name, args, kwargs)

    call.__name__ = name
    call.__qualname__ = f"Session.{name}"
    call.__signature__ = _signature(fn, method=True)
    call.__doc__ = f"{name}{_signature(fn, method=False)}: the module's {fn.entry}."
    return call


def _function(name, fn):
    def call(*args, **kwargs):
        return default_session()._call(name, args, kwargs)

    call.__name__ = name
    call.__signature__ = _signature(fn, method=False)
    call.__doc__ = f"{name}{call.__signature__}: the module's {fn.entry}. In this thread's default Latin-1 session."
    return call


def module_path():
    """The lixbotra module the package drives: $LIXBOTRA_MODULE when set, else
    the module installed beside the package, else (for the package of a build
    folder) the module of that build. Raises RuntimeError when there is none."""
    return _native.module_path()


_local = threading.local()


def default_session():
    """This thread's default session (Latin-1, no settings), made on first use."""
    session = getattr(_local, "session", None)
    if session is None:
        session = _local.session = Session()
    return session


for _name, _fn in FUNCTIONS.items():
    setattr(Session, _name, _method(_name, _fn))
    globals()[_name] = _function(_name, _fn)
    __all__.append(_name)
del _name, _fn


# ---------------------------------------------------------------- streams

OPERATIONS = tuple(_native.operation_names())


class Stream:
    """A fresh random stream of the module, initialised once, as ``lix rng``
    makes it: ``Stream("FRY4X64", seed=12345, key=9, stream=3)``. A seed of 0
    draws one (``.seed`` tells which).

    Draws: ``next32(n)``, ``next64(n)``, ``uniform(n)``, ``generator(n)`` (the
    stream's generator entry, what ``lix rng`` prints by default) and every
    operation by name, as ``op("uniform53Open", n)`` or ``uniform53Open(n)``.
    With n, a NumPy array; without, one value. When the stream could not be
    made as asked (an unknown method, a key out of range, ...) ``status`` is
    not 0 and a :class:`StreamWarning` is issued.
    """

    def __init__(self, method, seed=0, key=0, stream=0, *, seed_value=0.0, key_value=0.0, settings=None,
                 options=None):
        self._make(method, seed, key, stream, seed_value, key_value, settings, options)
        if self._native.status != 0:
            _warnings.warn(StreamWarning(f"Stream({method!r})", self.messages or [
                Message("stream", 0, self._native.status, 0, [],
                        f"drawing from {self._native.method} (stream status 0x{self._native.status:08x})")]),
                stacklevel=2)

    def _make(self, method, seed, key, stream, seed_value, key_value, settings, options):
        if not isinstance(method, str):
            raise TypeError(f"method must be a str, such as \"PCG64I\", not {type(method).__name__}")
        if options is not None and not isinstance(options, str):
            raise TypeError(f"options must be a str or None, not {type(options).__name__}")
        seed, key, stream = _unsigned64("seed", seed), _unsigned64("key", key), _unsigned64("stream", stream)
        self._native = _native.Stream(method, seed, key, stream, float(seed_value), float(key_value),
                                      dict(settings or {}), options)
        # What a copy is made from: a drawn seed as drawn.
        self._made = dict(method=method, seed=seed or (self._native.seed if not seed_value else 0), key=key,
                          stream=stream, seed_value=float(seed_value), key_value=float(key_value),
                          settings=dict(settings or {}), options=options)
        _streams.add(self)

    method = property(lambda self: self._native.method, doc="The method drawn from.")
    status = property(lambda self: self._native.status, doc="The stream's first problem code, 0 when none.")
    seed = property(lambda self: self._native.seed)
    key = property(lambda self: self._native.key)
    stream = property(lambda self: self._native.stream)

    @property
    def messages(self):
        """The messages the stream issued while it was made."""
        return [Message(*m) for m in self._native.messages]

    def op(self, name, n=None):
        """n draws of the operation name (one value when n is None)."""
        if n is None:
            return self._native.draw(name, 1)[0].item()
        return self._native.draw(name, _count(n))

    def next32(self, n=None):
        return self.op("next32", n)

    def next64(self, n=None):
        return self.op("next64", n)

    def uniform(self, n=None):
        return self.op("uniform", n)

    def generator(self, n=None):
        return self.op("generator", n)

    def skip(self, n, op="generator"):
        """Throws away n draws of op."""
        self._native.skip(op, _count(n))

    @property
    def state_bytes(self):
        """The method's state area as it stands: its state words, the position
        in them included (bytes; empty for a method without state)."""
        return self._native.state_bytes()

    @state_bytes.setter
    def state_bytes(self, value):
        self._native.set_state_bytes(bytes(value))

    def __reduce__(self):
        # A copy is the stream made again as this one was, its state area
        # then set to this one's: it draws on from where this one stands.
        return _restored_stream, (self._made, self.state_bytes)

    def __getattr__(self, name):
        if name.startswith("__") or "_native" not in self.__dict__:
            raise AttributeError(name)
        if name in OPERATIONS:
            return functools.partial(self.op, name)
        raise AttributeError(name)

    def __del__(self):
        # Nothing draws any more (a BitGenerator's capsule keeps its stream):
        # the host can end and say what it found. Also at the interpreter's
        # exit, when the module's globals may be gone: nothing is printed
        # from here.
        native = self.__dict__.get("_native")
        if native is None:
            return
        try:
            method = native.method
            faults = native.finish()
            if faults:
                _warn_faults(f"finishing the {method} stream", faults)
        except Exception:
            pass

    def __repr__(self):
        return f"<lixbotra.Stream {self.method} seed={self.seed} key={self.key} stream={self.stream}>"


def _restored_stream(made, state):
    # The original warned of its status when it was made; its copy is quiet.
    stream = Stream.__new__(Stream)
    stream._make(**made)
    stream.state_bytes = state
    return stream


def _count(n):
    n = int(n)
    if not 0 <= n < 2**64:
        raise ValueError(f"a count must be from 0 to 2**64 - 1, not {n}")
    return n


def _unsigned64(what, v):
    """A seed, key or stream number: an int of 0 to 2**64 - 1."""
    if isinstance(v, (bool, _np.bool_)) or not hasattr(type(v), "__index__"):
        hint = f" (a number goes in {what}_value=)" if what in ("seed", "key") and _is_number(v) else ""
        raise TypeError(f"{what} must be an int from 0 to 2**64 - 1, not {type(v).__name__}{hint}")
    v = _operator.index(v)
    if not 0 <= v < 2**64:
        zero = {"seed": "0 draws one", "key": "0 for none", "stream": "0 for none"}[what]
        raise ValueError(f"{what} must be from 0 to 2**64 - 1 ({zero}), not {v}")
    return v


# The live streams, for fork (below).
_streams = _weakref.WeakSet()


class BitGenerator(_np.random.BitGenerator):
    """A module stream as a NumPy bit generator:
    ``numpy.random.Generator(lixbotra.BitGenerator("PCG64I", seed=42))``.
    Takes the arguments of :class:`Stream`; ``.stream`` is that stream.
    NumPy's draws are made from the method's native outputs: 64-bit integers
    are next64 where the outputs have 64 bits, else the top 64 bits of
    outputs joined (first highest: two of a 32-bit method, three of RANUNI's
    31-bit ones); 32-bit integers are next32 (a 64-bit method's is the top
    half of one output), RANUNI's the top 32 bits of two outputs joined.
    Doubles are the method's 53-bit ones of [0, 1) (uniform53ClosedOpen), or
    for a method without them the top 53 bits of outputs joined times 2**-53.
    So every method gives uniform doubles of [0, 1) and uniform integers.
    ``lock`` is the stream's own: draws through NumPy and through ``.stream``
    take turns.

    A subclass of ``numpy.random.BitGenerator``. ``seed`` is an int or a
    ``numpy.random.SeedSequence``: a SeedSequence gives the seed as the first
    64-bit word of its ``generate_state(1, numpy.uint64)`` (1 when that word
    is 0); key and stream number stay as given. ``spawn(n)`` gives n bit
    generators of the same method, key, stream number and settings, seeded
    so from the children of this one's SeedSequence (``seed_seq``; for an
    int seed, ``SeedSequence(seed)``). ``state`` is a dict (method, seed,
    key, stream, and the method's state area as ``"state"`` bytes) that can
    be set back on a bit generator of the same method. ``random_raw``
    gives native outputs (31, 32 or 64 bits) as uint64. The ``ctypes`` and
    ``cffi`` interfaces of the base class are not offered.
    """

    def __init__(self, method, seed=0, key=0, stream=0, **options):
        seed_seq = seed if isinstance(seed, _np.random.SeedSequence) else None
        super().__init__(seed_seq if seed_seq is not None else _np.random.SeedSequence(_unsigned64("seed", seed)))
        if seed_seq is not None:
            seed = int(seed_seq.generate_state(1, _np.uint64)[0]) or 1
        self._take(Stream(method, seed, key, stream, **options))

    def _take(self, stream):
        self.stream = stream
        # NumPy's Generator draws through its own copy of what the capsule
        # holds: the capsule keeps the stream alive as long as it lives.
        self._capsule = stream._native.capsule(stream)

    @property
    def capsule(self):
        return self._capsule

    @property
    def lock(self):
        # The stream's lock, in place of the base class's own.
        return self.stream._native.lock

    @property
    def seed_seq(self):
        return self._seed_seq  # set by the base class

    @property
    def state(self):
        made = self.stream._made
        return {"bit_generator": "lixbotra.BitGenerator", "method": self.stream.method, "seed": self.stream.seed,
                "key": self.stream.key, "stream": self.stream.stream, "settings": dict(made["settings"]),
                "options": made["options"], "state": self.stream.state_bytes}

    @state.setter
    def state(self, value):
        if not isinstance(value, dict) or value.get("bit_generator") != "lixbotra.BitGenerator":
            raise TypeError("state must be a dict of a lixbotra.BitGenerator's state")
        if value.get("method") != self.stream.method:
            raise ValueError(f"a state of {value.get('method')} cannot be set on a {self.stream.method} bit generator")
        self.stream.state_bytes = value["state"]

    def random_raw(self, size=None, output=True):
        """Native outputs of the method (31, 32 or 64 bits) as uint64: one
        int for size None, else an array of that shape; None when output
        is False (the draws are made all the same)."""
        op = "next64" if self.stream._native.output_bits == 64 else "next32"
        count = 1 if size is None else int(_np.prod(size, dtype=_np.int64))
        draws = self.stream._native.draw(op, _count(count)).astype(_np.uint64, copy=False)
        if not output:
            return None
        return int(draws[0]) if size is None else draws.reshape(size)

    def spawn(self, n_children):
        """n_children bit generators of this one's method, key, stream number
        and settings, each seeded from a child of this one's SeedSequence."""
        made = self.stream._made
        options = {k: made[k] for k in ("seed_value", "key_value", "settings", "options")}
        return [BitGenerator(made["method"], child, made["key"], made["stream"], **options)
                for child in self._seed_seq.spawn(n_children)]

    def __reduce__(self):
        return _restored_bit_generator, (self.stream, self._seed_seq)


def _restored_bit_generator(stream, seed_seq):
    bg = BitGenerator.__new__(BitGenerator)
    _np.random.BitGenerator.__init__(bg, seed_seq)
    bg._take(stream)
    return bg


# ------------------------------------------------------------------- fork
#
# A thread may be drawing from a stream while another forks: the child must
# neither wait for a stream's lock that no thread of its own will give back
# nor find a stream half way through a draw. Before a fork every live
# stream's lock is taken (each waits for the draw in progress); after it the
# parent and the child give them back, and the child also frees the locks of
# streams made meanwhile. (The native layer holds the module lock across the
# fork and makes the sessions' locks anew in the child.)
_fork = threading.local()  # the streams whose locks a forking thread took


def _before_fork():
    # The streams are held until after the fork: one collected meanwhile
    # would wait for its own lock.
    _fork.streams = streams = list(_streams)
    for stream in streams:
        stream._native.lock.acquire()


def _after_fork_in_parent():
    streams, _fork.streams = getattr(_fork, "streams", None) or [], []
    for stream in streams:
        stream._native.lock.release()


def _after_fork_in_child():
    _after_fork_in_parent()
    for stream in list(_streams):
        lock = stream._native.lock
        if lock.locked():
            lock.release()


if hasattr(_os, "register_at_fork"):
    _os.register_at_fork(before=_before_fork, after_in_parent=_after_fork_in_parent,
                         after_in_child=_after_fork_in_child)

from . import process  # noqa: E402 - matching at table scale, over the names above
