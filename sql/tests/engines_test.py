#!/usr/bin/env python3
"""Calls every string function through an SQL engine and through lix eval
--json in the same run, and compares the answers; draws random streams
through the engine and through lix rng. Exit status 77: the engine is not
there (the test is skipped).

  engines_test.py sqlite --lix LIX --sqlite SHELL --extension LIB
  engines_test.py postgres --lix LIX --build BUILD --pg-bindir DIR --pg-pkglibdir DIR --pg-sharedir DIR
      [--encoding UTF8|LATIN1]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
CUT_MESSAGES = {27, 28, 29}


TEST_NAME = "sql"


def skip(reason):
    """Reports the test as skipped, in the words scripts/skipped reads."""
    print("engines_test.py: Skipped\n%s\n[  SKIPPED ] %s (0 ms)" % (reason, TEST_NAME))
    return SKIP


def read_calls(engine):
    calls = []
    with open(os.path.join(HERE, "calls.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            only = None
            m = re.match(r"^(.*?)\s+#\s*(\w+)\s*$", line)
            if m:
                line, only = m.group(1), m.group(2)
            if only is None or only == engine:
                calls.append(line)
    return calls


def tokens(call):
    """The call's name and its arguments as (kind, text): kind is text, hex, number or missing."""
    m = re.match(r"^\s*(\w+)\s*\((.*)\)\s*$", call)
    name, rest = m.group(1), m.group(2)
    args, i = [], 0
    while i < len(rest):
        c = rest[i]
        if c in " ,":
            i += 1
        elif c == "'":
            j, text = i + 1, ""
            while True:
                if rest[j] == "'" and j + 1 < len(rest) and rest[j + 1] == "'":
                    text += "'"
                    j += 2
                elif rest[j] == "'":
                    j += 1
                    break
                else:
                    text += rest[j]
                    j += 1
            if j < len(rest) and rest[j] in "xX":
                args.append(("hex", text))
                j += 1
            else:
                args.append(("text", text))
            i = j
        else:
            j = i
            while j < len(rest) and rest[j] not in ", ":
                j += 1
            word = rest[i:j]
            args.append(("missing", None) if word == "." else ("number", word))
            i = j
    return name, args


def sql_literal(kind, text, engine):
    if kind == "text":
        return "'" + text.replace("'", "''") + "'"
    if kind == "hex":
        return ("X'%s'" if engine == "sqlite" else "convert_from('\\x%s'::bytea, 'UTF8')") % text
    if kind == "missing":
        return "NULL"
    return text


def uncovered(lix, calls):
    """The entries lix info lists that no call of the table reaches: each must be tried in the engine."""
    info = json.loads(subprocess.run([lix, "info", "--json"], capture_output=True, check=True).stdout)
    names = {slot["name"].lower() for slot in info["slots"]}
    called = {tokens(c)[0].lower() for c in calls}
    missing = sorted(names - called)
    if missing:
        print("MISMATCH no call of sql/tests/calls.txt tries %s" % ", ".join(missing))
    return len(missing)


def lix_answers(lix, calls, tmp):
    path = os.path.join(tmp, "calls.lix")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(calls) + "\n")
    run = subprocess.run([lix, "eval", "--json", "--encoding", "utf-8", "--input-encoding", "utf-8", "-f", path],
                         capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    lines = [json.loads(l) for l in run.stdout.decode("utf-8").splitlines() if l.strip()]
    if len(lines) != len(calls):
        sys.exit("lix eval gave %d answers for %d calls:\n%s" % (len(lines), len(calls), run.stderr.decode()))
    return lines


def expected(answer):
    """('value', v), ('null',) or ('error', [message texts]) with the warnings."""
    status = answer.get("status_name")
    messages = [m["text"] for m in answer.get("messages", [])]
    numbers = {m.get("number") for m in answer.get("messages", []) if "catalog" in m}
    if status == "ok" and "result" not in answer:
        return ("none",), messages
    if status == "ok":
        result = answer.get("result")
        return ("null",) if result is None else ("value", result), messages
    if status == "missing_result":
        return ("null",), messages
    if status == "invalid_argument" and "result" in answer and messages and numbers <= CUT_MESSAGES \
            and all("catalog" in m for m in answer["messages"]):
        return ("value", answer["result"]), messages
    return ("error", messages), []


def same_value(want, got):
    if isinstance(want, (int, float)):
        try:
            return float(got) == float(want)
        except (TypeError, ValueError):
            return False
    return got == want


def compare(calls, answers, outcomes):
    """outcomes: per call ('value', v) / ('null',) / ('error', text), and the warnings text."""
    failures = 0
    for call, answer, (got, warnings) in zip(calls, answers, outcomes):
        (want, want_warnings) = expected(answer)
        # A function with no result: SQLite's NULL, PostgreSQL's void (as text, empty).
        if want[0] == "none":
            want = ("null",) if got[0] == "null" else ("value", "")
        ok = want[0] == got[0]
        if ok and want[0] == "value":
            ok = same_value(want[1], got[1])
        if ok and want[0] == "error":
            ok = all(m in got[1] for m in want[1]) and tokens(call)[0].lower() + "()" in got[1]
            # The arguments the module marked are named.
            ok = ok and (not answer.get("marks") or "refused" in got[1])
        if ok:
            ok = all(w in warnings for w in want_warnings)
        if not ok:
            failures += 1
            print("MISMATCH %s\n  lix: %s\n  sql: %s (warnings: %r)" % (call, json.dumps(answer)[:300],
                                                                      str(got)[:300], warnings[:300]))
    print("%d calls compared, %d mismatches" % (len(calls), failures))
    return failures


RANDOM_CASES = [
    ("MT64", 42, 5, {}),
    ("MTHYBRID", 7, 3, {"op": "next32"}),
    ("PCG64I", 99, 4, {"key": 3, "stream": 2, "op": "next64"}),
    ("FRY4X64", 1, 3, {"stream": 5, "op": "uniform53Open"}),
    ("XOR128", 12345, 3, {"skip": 2}),
]


def lix_rng(lix, method, seed, n, extra):
    cmd = [lix, "rng", method, "--seed", str(seed), "--count", str(n)]
    for k in ("key", "stream", "op", "skip"):
        if k in extra:
            cmd += ["--" + k, str(extra[k])]
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.split()


# ---------------------------------------------------------------- SQLite

def run_sqlite(opts, tmp):
    if not shutil.which(opts.sqlite) or not os.path.exists(opts.extension):
        return skip("the sqlite3 shell or the extension is missing")
    calls = read_calls("sqlite")
    answers = lix_answers(opts.lix, calls, tmp)
    script = [".bail off", ".headers off", ".mode list", ".load " + opts.extension]
    for call in calls:
        name, args = tokens(call)
        sql = "%s(%s)" % (name.lower(), ", ".join(sql_literal(k, t, "sqlite") for k, t in args))
        script.append("SELECT '#R ' || typeof(r) || ' ' || quote(r) FROM (SELECT %s AS r);" % sql)
        script.append("SELECT '#M ' || coalesce(replace(lixbotra_messages(), char(10), ' | '), '');")
        script.append("SELECT '#END';")
    for method, seed, n, extra in RANDOM_CASES:
        args = [f"'{method}'", str(seed), str(n), str(extra.get("key", 0)), str(extra.get("stream", 0)),
                "'%s'" % extra.get("op", "generator"), str(extra.get("skip", 0))]
        script.append("SELECT '#X ' || text FROM lixbotra_random(%s);" % ", ".join(args))
        script.append("SELECT '#END';")
    # The named form of the arguments, and the messages of a stream made with another method.
    script.append("SELECT '#X ' || text FROM lixbotra_random WHERE method = 'MT64' AND seed = 42 AND n = 5;")
    script.append("SELECT '#END';")
    path = os.path.join(tmp, "calls.sql")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(script) + "\n")
    shell = [opts.sqlite, "-batch", ":memory:"]
    if shutil.which("stdbuf"):
        shell = ["stdbuf", "-oL", "-eL"] + shell
    run = subprocess.run(shell, stdin=open(path, "rb"), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    blocks, current = [], []
    for line in run.stdout.decode("utf-8").splitlines():
        if line == "#END":
            blocks.append(current)
            current = []
        else:
            current.append(line)
    if len(blocks) != len(calls) + len(RANDOM_CASES) + 1:
        print(run.stdout.decode("utf-8")[:3000])
        sys.exit("the sqlite3 shell gave %d answers for %d statements" % (len(blocks), len(calls)))
    outcomes = []
    for block in blocks[:len(calls)]:
        result = [l for l in block if l.startswith("#R ")]
        messages = " ".join(l[3:] for l in block if l.startswith("#M "))
        errors = " ".join(l for l in block if not l.startswith("#"))
        if result:
            _, kind, value = result[0].split(" ", 2)
            if kind == "null":
                outcomes.append((("null",), messages))
            elif kind == "text":
                outcomes.append((("value", value[1:-1].replace("''", "'")), messages))
            else:
                outcomes.append((("value", value), messages))
        else:
            outcomes.append((("error", errors), messages))
    failures = compare(calls, answers, outcomes) + uncovered(opts.lix, calls)
    for (method, seed, n, extra), block in zip(RANDOM_CASES + [("MT64", 42, 5, {})], blocks[len(calls):]):
        got = [l[3:] for l in block if l.startswith("#X ")]
        want = lix_rng(opts.lix, method, seed, n, extra)
        if got != want:
            failures += 1
            print("MISMATCH lixbotra_random(%s, %s, %s, %r)\n  lix rng: %s\n  sql: %s" % (method, seed, n, extra,
                                                                                         want, block))
    failures += check_sqlite_behaviour(opts)
    failures += check_sqlite_installed(opts, tmp)
    return 1 if failures else 0


def check_sqlite_installed(opts, tmp):
    """The extension cmake --install puts beside the module loads that module."""
    if not opts.build:
        return 0
    prefix = os.path.join(tmp, "installed")
    for component in ("module", "sqlite"):
        subprocess.run([opts.cmake, "--install", opts.build, "--prefix", prefix, "--component", component],
                       check=True, stdout=subprocess.DEVNULL)
    found = [os.path.join(d, f) for d, _, files in os.walk(prefix) for f in files if f.startswith("liblixbotra_sqlite")]
    env = dict(os.environ)
    env.pop("LIXBOTRA_MODULE", None)
    run = subprocess.run([opts.sqlite, "-batch", ":memory:", ".load " + found[0] if found else "",
                          "SELECT complev('kitten', 'sitting');"], capture_output=True, text=True, env=env)
    if not found or run.stdout.strip() != "3":
        print("MISMATCH the installed SQLite extension (%s): %s %s" % (found, run.stdout, run.stderr))
        return 1
    return 0


# Statements run one by one in the sqlite3 shell, and what their output
# (standard error included) must hold.
SQLITE_BEHAVIOUR = [
    # Argument counts as each function takes them.
    ("SELECT complev('a');", "wrong number of arguments to function complev()"),
    ("SELECT complev('a', 'b', 1, 'i', 2);", "wrong number of arguments to function complev()"),
    ("SELECT catm();", "catm() takes at least 1 arguments"),
    # The functions of one text: NULL gives NULL, a number its text.
    ("SELECT quote(firstchar(NULL)), firstchar(42), nameliteral(X'612062');", "NULL|4|\"a b\"N"),
    # Deterministic functions may index a table; COMPGED, which reads the
    # cost table, may not.
    ("CREATE TABLE t(a TEXT); CREATE INDEX i ON t(complev(a, 'x')); INSERT INTO t VALUES ('y'); "
     "SELECT count(*) FROM t;", "1"),
    ("CREATE TABLE t(a TEXT); CREATE INDEX i ON t(compged(a, 'x'));",
     "non-deterministic functions prohibited in index expressions"),
    # The messages of the last call: none after a call without any, the error after a failed one.
    ("SELECT complev('a', 'b', 0); SELECT lixbotra_messages();", "complev(): argument 'cutoff' refused"),
    ("SELECT complev('a', 'b', 'z'); SELECT complev('a', 'b'); SELECT quote(lixbotra_messages());", "NULL"),
    # The stream's messages when it is made with another method.
    ("SELECT count(*) FROM lixbotra_random('NOSUCH', 1, 2); SELECT lixbotra_messages();",
     "drawing from MTHYBRID (stream status 0x8c7fe80b)"),
    ("SELECT * FROM lixbotra_random('MT64', 1, 2, 0, 0, 'nosuch');", "lixbotra_random(): no operation nosuch"),
    ("SELECT * FROM lixbotra_random WHERE n = 3;", "lixbotra_random() needs a method"),
]


def check_sqlite_behaviour(opts):
    failures = 0
    for statements, want in SQLITE_BEHAVIOUR:
        run = subprocess.run([opts.sqlite, "-batch", ":memory:", ".load " + opts.extension] + statements.split("; "),
                             capture_output=True, text=True)
        got = (run.stdout + run.stderr).strip()
        if want not in got:
            failures += 1
            print("MISMATCH %s\n  want: %s\n  got: %s" % (statements, want, got))
    return failures


# ---------------------------------------------------------------- PostgreSQL

def pg_call(call):
    """The call in PostgreSQL's terms: optional arguments by name, matched to
    the parameters of their kind in order."""
    name, args = tokens(call)
    sig = PG_SIGNATURES.get(name.lower())
    literals = [sql_literal(k, t, "postgres") for k, t in args]
    if sig is None:
        return "%s(%s)" % (name.lower(), ", ".join(literals))
    params, optional = sig
    out = literals[:len(params)]
    free = list(optional)
    for (kind, _), lit in zip(args[len(params):], literals[len(params):]):
        want = "number" if kind == "number" else "text"
        for i, (pname, pkind) in enumerate(free):
            if pkind == want or kind == "missing":
                out.append('"%s" => %s' % (pname, lit))
                del free[i]
                break
    return "%s(%s)" % (name.lower(), ", ".join(out))


# Functions whose optional arguments go by name: required parameters, optional (name, kind).
PG_SIGNATURES = {
    "compged": (["text1", "text2"], [("cutoff", "number"), ("modifiers", "text")]),
    "complev": (["text1", "text2"], [("cutoff", "number"), ("modifiers", "text")]),
    "find": (["text", "substring"], [("modifiers", "text"), ("start", "number")]),
    "findc": (["text", "chars"], [("modifiers", "text"), ("start", "number")]),
    "findlev": (["text", "word", "n"], [("start", "number"), ("modifiers", "text")]),
    "findw": (["text", "word"], [("chars", "text"), ("modifiers", "text"), ("start", "number")]),
}


def run_postgres(opts, tmp):
    if not all(os.path.exists(os.path.join(opts.pg_bindir, b)) for b in ("postgres", "initdb", "pg_ctl")):
        return skip("the PostgreSQL server (Debian: postgresql-15) is not in %s" % opts.pg_bindir)
    os.chmod(tmp, 0o755)
    root = os.path.join(tmp, "root")
    usr = os.path.join(root, "usr")
    # The extension and the module, installed as cmake --install puts them.
    for component in ("module", "postgres"):
        subprocess.run([opts.cmake, "--install", opts.build, "--prefix", usr, "--component", component],
                       check=True, stdout=subprocess.DEVNULL)
    # A server of our own that finds its files (and the extension) under root/:
    # PostgreSQL finds its share and library folders relative to its program.
    def under(path):
        return os.path.join(root, os.path.relpath(path, "/"))
    bindir, pkglibdir, sharedir = under(opts.pg_bindir), under(opts.pg_pkglibdir), under(opts.pg_sharedir)
    os.makedirs(bindir, exist_ok=True)
    for b in ("postgres", "initdb", "pg_ctl"):
        shutil.copy2(os.path.join(opts.pg_bindir, b), bindir)
    for src, dst in ((opts.pg_pkglibdir, pkglibdir), (opts.pg_sharedir, sharedir),
                     (os.path.join(opts.pg_sharedir, "extension"), os.path.join(sharedir, "extension"))):
        os.makedirs(dst, exist_ok=True)
        for entry in os.listdir(src):
            target = os.path.join(dst, entry)
            if not os.path.lexists(target):
                os.symlink(os.path.join(src, entry), target)
    for dirpath, dirnames, filenames in os.walk(tmp):
        for d in dirnames:
            os.chmod(os.path.join(dirpath, d), 0o755)
    data, sockets = os.path.join(tmp, "data"), os.path.join(tmp, "sockets")
    os.makedirs(sockets)
    # The server refuses to run as root: as root it runs as nobody.
    user = []
    if os.geteuid() == 0:
        import pwd
        nobody = pwd.getpwnam("nobody")
        os.makedirs(data)
        for d in (data, sockets):
            os.chown(d, nobody.pw_uid, nobody.pw_gid)
        user = ["setpriv", "--reuid", str(nobody.pw_uid), "--regid", str(nobody.pw_gid), "--clear-groups"]
    env = dict(os.environ, LC_ALL="C", HOME=tmp)
    env.pop("PGDATA", None)
    log = os.path.join(sockets, "server.log")
    subprocess.run(user + [os.path.join(bindir, "initdb"), "-D", data, "-E", opts.encoding, "--locale=C",
                           "-A", "trust", "-U", "lix"], check=True, stdout=subprocess.DEVNULL, env=env)
    subprocess.run(user + [os.path.join(bindir, "pg_ctl"), "-D", data, "-l", log, "-w", "-o",
                           "-c listen_addresses='' -c unix_socket_directories='%s' -p 5439" % sockets, "start"],
                   check=True, stdout=subprocess.DEVNULL, env=env)
    try:
        return check_postgres(opts, tmp, sockets, env)
    finally:
        subprocess.run(user + [os.path.join(bindir, "pg_ctl"), "-D", data, "-m", "fast", "-w", "stop"],
                       stdout=subprocess.DEVNULL, env=env)
        if os.path.exists(log) and os.environ.get("LIX_SQL_SHOW_LOG"):
            print(open(log).read())


def psql(opts, sockets, env, script, db="lix"):
    psql_bin = shutil.which("psql") or os.path.join(opts.pg_bindir, "psql")
    run = subprocess.run([psql_bin, "-X", "-A", "-t", "-q", "-h", sockets, "-p", "5439", "-U", "lix", "-d", db,
                          "-v", "ON_ERROR_STOP=0"], input=script.encode("utf-8"), capture_output=True, env=env)
    return run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def check_postgres(opts, tmp, sockets, env):
    failures = 0
    client = dict(env, PGCLIENTENCODING="UTF8")
    out, err = psql(opts, sockets, client, "CREATE DATABASE lix TEMPLATE template0 ENCODING '%s' LC_COLLATE 'C' "
                    "LC_CTYPE 'C';\nCREATE DATABASE other TEMPLATE template0 ENCODING 'SQL_ASCII';\n" % opts.encoding,
                    db="postgres")
    # Another encoding is refused with a clear message.
    out, err = psql(opts, sockets, client, "CREATE EXTENSION lixbotra;\n", db="other")
    if "UTF8 or LATIN1" not in err:
        failures += 1
        print("MISMATCH CREATE EXTENSION in a SQL_ASCII database: %r" % err)
    utf8 = opts.encoding == "UTF8"
    calls = [c for c in read_calls("postgres") if utf8 or all(ord(ch) < 256 for ch in c)]
    answers = lix_answers(opts.lix, calls, tmp) if utf8 else lix_answers_latin1(opts.lix, calls, tmp)
    script = ["CREATE EXTENSION lixbotra;",
              "SET client_min_messages = warning;",
              """CREATE FUNCTION pg_temp.try(q text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE r text;
BEGIN
  EXECUTE 'SELECT (' || q || ')::text' INTO r;
  RETURN CASE WHEN r IS NULL THEN 'N:' ELSE 'V:' || replace(r, E'\\n', '\\n') END;
EXCEPTION WHEN others THEN
  RETURN 'E:' || SQLSTATE || ':' || SQLERRM;
END $$;"""]
    for call in calls:
        q = pg_call(call)
        script.append("SELECT '#R ' || pg_temp.try(%s);" % ("'" + q.replace("'", "''") + "'"))
    for method, seed, n, extra in RANDOM_CASES:
        named = "".join(", %s => %s" % (k, ("'%s'" % v) if k == "op" else v) for k, v in extra.items())
        script.append("SELECT '#X ' || text FROM lixbotra_random('%s', %s, %s%s);" % (method, seed, n, named))
        script.append("SELECT '#END';")
    out, err = psql(opts, sockets, client, "\n".join(script) + "\n")
    lines = out.splitlines()
    results = [l[3:] for l in lines if l.startswith("#R ")]
    if len(results) != len(calls):
        print(out[:3000], err[:3000])
        sys.exit("psql gave %d answers for %d calls" % (len(results), len(calls)))
    outcomes = []
    for r in results:
        if r.startswith("N:"):
            outcomes.append((("null",), err))
        elif r.startswith("V:"):
            outcomes.append((("value", r[2:]), err))
        else:
            outcomes.append((("error", r[2:]), err))
    failures += compare(calls, answers, outcomes) + uncovered(opts.lix, calls)
    # Invalid arguments are errors of class 22 (data exception).
    for call, answer, (got, _) in zip(calls, answers, outcomes):
        if got[0] == "error" and answer.get("status_name") == "invalid_argument" and not got[1].startswith("22023:"):
            failures += 1
            print("MISMATCH %s: SQLSTATE of %r" % (call, got[1]))
    rows, block = [], []
    for l in lines:
        if l == "#END":
            rows.append(block)
            block = []
        elif l.startswith("#X "):
            block.append(l[3:])
    for (method, seed, n, extra), got in zip(RANDOM_CASES, rows):
        want = lix_rng(opts.lix, method, seed, n, extra)
        if got != want:
            failures += 1
            print("MISMATCH lixbotra_random(%s, %s, %s, %r)\n  lix rng: %s\n  sql: %s" % (method, seed, n, extra,
                                                                                         want, got))
    failures += check_pg_behaviour(opts, sockets, client)
    return 1 if failures else 0


def lix_answers_latin1(lix, calls, tmp):
    path = os.path.join(tmp, "calls-latin1.lix")
    with open(path, "w", encoding="latin-1") as f:
        f.write("\n".join(calls) + "\n")
    run = subprocess.run([lix, "eval", "--json", "--encoding", "latin1", "--input-encoding", "latin1", "-f", path],
                         capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    lines = [json.loads(l) for l in run.stdout.decode("utf-8").splitlines() if l.strip()]
    if len(lines) != len(calls):
        sys.exit("lix eval gave %d answers for %d calls:\n%s" % (len(lines), len(calls), run.stderr.decode()))
    return lines


# Statements whose psql output (errors and warnings included) is compared as it stands.
PG_BEHAVIOUR = [
    # NULL: the missing value, or NULL for the functions of one text.
    ("SELECT complev(NULL, 'abc');", "3"),
    ("SELECT firstchar(NULL) IS NULL;", "t"),
    ("SELECT find('abc', 'b', start => NULL);", "2"),
    # A cut result is returned with a warning.
    ("SELECT length(subpad('abc', 1, 40000));", "WARNING:  subpad(): "),
    ("SELECT complev('a', 'b', modifiers => 'z');", "WARNING:  complev(): "),
    # Invalid arguments: the function, the argument and the module's message.
    ("SELECT complev('a', 'b', 2.5);", "ERROR:  complev(): argument 'cutoff' refused"),
    ("SELECT compcost('insert', 'x');", "ERROR:  compcost(): argument 'argument 2' refused: "),
    ("SELECT cat(VARIADIC ARRAY['a', 'b']);", "ERROR:  give the arguments one by one"),
    ("SELECT provolatile::text || ' ' || proparallel::text FROM pg_proc WHERE proname = 'compged';", "v r"),
    ("SELECT provolatile::text || ' ' || proparallel::text FROM pg_proc WHERE proname = 'compcost' LIMIT 1;", "v u"),
    ("SELECT provolatile::text || ' ' || proparallel::text FROM pg_proc WHERE proname = 'complev';", "i s"),
]


def check_pg_behaviour(opts, sockets, env):
    failures = 0
    for statement, want in PG_BEHAVIOUR:
        out, err = psql(opts, sockets, env, statement + "\n")
        text = (out + err).strip()
        if want not in text:
            failures += 1
            print("MISMATCH %s\n  want: %s\n  got: %s" % (statement, want, text))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine", choices=["sqlite", "postgres"])
    parser.add_argument("--lix", required=True)
    parser.add_argument("--sqlite")
    parser.add_argument("--extension")
    parser.add_argument("--build")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--pg-bindir")
    parser.add_argument("--pg-pkglibdir")
    parser.add_argument("--pg-sharedir")
    parser.add_argument("--encoding", default="UTF8")
    parser.add_argument("--missing", help="the engine was not built, for this reason: skip")
    opts = parser.parse_args()
    global TEST_NAME
    TEST_NAME = "sql.sqlite" if opts.engine == "sqlite" else "sql.postgres." + opts.encoding
    if opts.missing:
        return skip(opts.missing)
    with tempfile.TemporaryDirectory(prefix="lixsql-") as tmp:
        if opts.engine == "sqlite":
            return run_sqlite(opts, tmp)
        return run_postgres(opts, tmp)


if __name__ == "__main__":
    sys.exit(main())
