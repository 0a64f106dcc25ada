#!/usr/bin/python3
"""End-to-end benchmark: datalog against sqlite3 and DuckDB.

    bench/e2e/run.py [--quick] [--runs R] [--workloads a,b] [--plot FILE]
                     [--sql [ENGINES]] [N ...]

--workloads recursive runs the recursive workloads (tc_dag, tc_chain,
same_generation, tc_nonlinear, tc_random_nonlinear, points_to, sg_tree,
reach, tc_left, reach_unblocked) with datalog --recursive beside WITH
RECURSIVE queries where those can do the same work (for the non-linear
closures, the linear closure, which has the same rows; points_to has no
peer).

For every size N and workload it generates the input (deterministic by
--seed, cached under --work), runs datalog (console to /dev/null, output to a
file) and the same work in the sqlite3 shell (in-memory database) and in
DuckDB through duckdb_peer.mjs, with one thread (duckdb) and with every core
(duckdb-all), R times each, alternating the engines, and prints the median
wall time and peak RSS of each with the ratios, then the targets they meet.
Every output file of every run is compared with datalog's first one; see
check_output for what "same" means; a run that exits with another status
than 0, or writes on stderr anything but the warnings its workload is meant
to give (the load workload's input has no rules), is marked FAILED. The
load workload also times cat writing the same bytes (input to output, and
the console dump to /dev/null).

--sql runs each workload also as the script of `datalog --sql=DIALECT`
(made once, untimed) in sqlite3, PostgreSQL and DuckDB (ENGINES, default
all three): sqlite3 < script, psql -X -q -A -t -f script on a private server
(tests/sql/private_postgres.sh, a fresh database per run, made untimed), and
node duckdb_script.mjs script; what each prints must be datalog's output
file. PostgreSQL's peak RSS is its server's, which GNU time does not see.

Standard library only. Setup installs what is missing: sqlite3 and gnuplot
from apt (as root), @duckdb/node-api under bench/e2e with npm; a peer that
cannot be set up is skipped with a note.
"""

import argparse
import filecmp
import glob
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import workloads

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
MiB = 1024 * 1024
TIME = "/usr/bin/time"
PEERS = ["sqlite3", "duckdb", "duckdb-all"]
# Peers above these sizes take minutes a run; --max-n changes them.
DEFAULT_MAX_N = "sqlite3=1000000,duckdb:chain=1000000,duckdb-all:chain=1000000"


def note(text):
    print(f"note: {text}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------- setup

def apt_install(package):
    """Installs a Debian package; False where that cannot be done."""
    if os.geteuid() != 0 or not shutil.which("apt-get"):
        return False
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    if subprocess.run(["apt-get", "install", "-y", package], **quiet).returncode != 0:
        subprocess.run(["apt-get", "update"], **quiet)
        subprocess.run(["apt-get", "install", "-y", package], **quiet)
    return True


def ensure_tool(tool, package):
    if not shutil.which(tool):
        note(f"{tool} is missing; installing the Debian package {package}")
        apt_install(package)
    return shutil.which(tool) is not None


def ensure_duckdb():
    """The DuckDB peer needs node and @duckdb/node-api installed under bench/e2e."""
    if not shutil.which("node") and not ensure_tool("node", "nodejs"):
        return "node is not installed and cannot be"
    if os.path.isdir(os.path.join(HERE, "node_modules", "@duckdb", "node-api")):
        return None
    if not shutil.which("npm") and not ensure_tool("npm", "npm"):
        return "npm is not installed and cannot be"
    note("installing @duckdb/node-api under bench/e2e with npm")
    done = subprocess.run(["npm", "install", "--no-audit", "--no-fund"], cwd=HERE,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        return "npm install failed: " + done.stderr.strip().splitlines()[-1:][0]
    return None


def ensure_datalog(binary):
    """Builds the Release binary in build/perf unless a binary was given."""
    if binary:
        return binary
    build = os.path.join(REPO, "build", "perf")
    commands = [["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                 "-DDATALOG_TESTS=OFF"], ["cmake", "--build", build]]
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build, "datalog")


# ---------------------------------------------------------------- engines

def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def dot_argument(path):
    """A path as one argument of a sqlite3 dot command, blanks and all."""
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def sqlite_script(plan, output):
    """The sqlite3 shell script of a plan: import, evaluate, write OUTPUT."""
    lines = [".bail on", ".headers off"]
    for table in plan["stored"]:
        columns = ", ".join(f"c{j} TEXT" for j in range(table["width"]))
        lines += [f"CREATE TABLE {table['name']}({columns});",
                  f".import --csv {dot_argument(table['file'])} {table['name']}"]
    lines += [step["sql"] + ";" for step in plan["steps"] if step["only"] in (None, "sqlite3")]
    lines += [".mode list", ".separator ,", f".output {dot_argument(output)}"]
    if plan["rules"]:
        lines.append(f"SELECT {sql_text(chr(10).join(plan['rules']))};")
    for out in plan["outputs"]:
        # A one-value row prints as the value and a line break: the empty
        # line before the table, then its header line.
        lines.append(f"SELECT {sql_text(chr(10) + out['header'])};")
        lines.append(f"SELECT {', '.join(out['columns'])} FROM {out['table']} "
                     f"ORDER BY {', '.join(out['order'])};")
    lines.append(".output stdout")
    return "\n".join(lines) + "\n"


def measure(command, stdin_path=None, stdout=subprocess.DEVNULL, stderr_path=os.devnull):
    """Runs one command; returns (wall seconds, peak RSS bytes, exit status).

    The peak RSS comes from GNU time, not from wait4 here: Linux carries a
    process's peak RSS across fork and exec, so every child of this Python
    process would report at least Python's own size (about 17 MiB), whereas
    a child of time starts from time's 2 MiB or so."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    rss_file = stderr_path + ".rss"
    with open(stderr_path, "wb") as stderr:
        start = time.perf_counter()
        status = subprocess.run([TIME, "-q", "-f", "%M", "-o", rss_file] + command,
                                stdin=stdin, stdout=stdout, stderr=stderr).returncode
        wall = time.perf_counter() - start
    if stdin_path:
        stdin.close()
    with open(rss_file) as f:
        rss = int(f.read().split()[-1]) * 1024
    os.remove(rss_file)
    return wall, rss, status


class Engine:
    """How to run one engine: the command for an output path, its standard
    input, whether its standard output is the output, and what to do
    untimed before and after each run."""

    def __init__(self, name, command, stdin=None, prints=False, before=None, after=None):
        self.name, self.command, self.stdin, self.prints = name, command, stdin, prints
        self.before, self.after = before or (lambda: None), after or (lambda: None)


SQL_DIALECTS = {"sqlite3": "sqlite", "postgresql": "postgresql", "duckdb": "duckdb"}


class PrivatePostgres:
    """A private PostgreSQL server for the --sql engine, started once."""

    def __init__(self, work):
        self.folder = os.path.join(work, "postgres")
        self.tool = os.path.join(REPO, "tests", "sql", "private_postgres.sh")
        subprocess.run([self.tool, "stop", self.folder], stdout=subprocess.DEVNULL)
        subprocess.run([self.tool, "start", self.folder], check=True)
        self.env = dict(os.environ, PGHOST=self.folder)
        self.bin = sorted(glob.glob("/usr/lib/postgresql/*/bin"))[-1]
        self.database = "datalog_bench"

    def command(self, name, *arguments):
        return [os.path.join(self.bin, name), "-h", self.folder] + list(arguments)

    def fresh_database(self):
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        subprocess.run(self.command("dropdb", "--if-exists", self.database), **quiet)
        subprocess.run(self.command("createdb", "-T", "template0", "-E", "SQL_ASCII", "--locale=C",
                                    self.database), check=True)

    def stop(self):
        subprocess.run([self.tool, "stop", self.folder])


def sql_engines(folder, source, datalog, engines, postgres, options):
    """The --sql engines of one workload, each with its script made now."""
    made = []
    for engine in engines:
        script = os.path.join(folder, f"script_{engine}.sql")
        with open(script, "wb") as f:
            subprocess.run([datalog, f"--sql={SQL_DIALECTS[engine]}", *options, source], stdout=f, check=True)
        name = f"sql_{engine}"
        if engine == "sqlite3":
            made.append(Engine(name, lambda out: ["sqlite3", "-batch"], script, prints=True))
        elif engine == "postgresql":
            made.append(Engine(name, lambda out, s=script: postgres.command(
                "psql", "-X", "-q", "-A", "-t", "-d", postgres.database, "-f", s), prints=True,
                before=postgres.fresh_database))
        else:
            runner = os.path.join(HERE, "duckdb_script.mjs")
            made.append(Engine(name, lambda out, s=script: ["node", runner, s, out]))
    return made


# ---------------------------------------------------------------- checking

def read_tables(path):
    """Splits an output file into its rule section and {header: data lines}.
    No data line is empty (a row's first cell never is), so empty lines
    separate the tables."""
    with open(path, "rb") as f:
        blocks = f.read().split(b"\n\n")
    tables = {}
    for block in blocks[1:]:
        lines = block.rstrip(b"\n").split(b"\n")
        tables.setdefault(lines[0], []).append(lines[1:])
    return blocks[0], tables


def derived_rows(path, stored_headers):
    """The data lines of the tables that are not stored ones, read line by
    line: at ten million rows the file is too large to split in memory."""
    # The rule section comes first and ends at the first empty line.
    count, header, derived = 0, b"", False
    with open(path, "rb") as f:
        for line in f:
            if line == b"\n":
                header = None
            elif header is None:
                header = line.rstrip(b"\n")
                derived = header not in stored_headers
            elif derived:
                count += 1
    return count


def check_output(reference, path):
    """'same file' when the bytes are equal, the exact test since every
    engine writes the same layout and the same row order; otherwise says
    whether only the order differs (the same sorted rows per table) or which
    table's rows differ."""
    if filecmp.cmp(reference, path, shallow=False):
        return "same file"
    rules_a, a = read_tables(reference)
    rules_b, b = read_tables(path)
    if rules_a != rules_b or a.keys() != b.keys():
        return "DIFFERENT rule section or tables"
    for header in a:
        if sorted(map(sorted, a[header])) != sorted(map(sorted, b[header])):
            rows_a = sum(map(len, a[header]))
            rows_b = sum(map(len, b[header]))
            return f"DIFFERENT rows in {header.decode()}: {rows_a} vs {rows_b}"
    return "same rows, DIFFERENT order"


# ---------------------------------------------------------------- running

def generator_version():
    """A digest of the generator's source: a cached workload made by another
    version of it is made again."""
    with open(workloads.__file__, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def unexpected_stderr(path, expected):
    """Whether a run wrote anything on stderr besides the warnings that the
    workload is meant to give (datalog's "FILE: warning: TEXT" lines whose
    TEXT starts with one of `expected`, and its count of them)."""
    with open(path, "rb") as f:
        lines = f.read().decode(errors="replace").splitlines()
    warnings = [line for line in lines if any(f": warning: {w}" in line for w in expected)]
    count = len(warnings)
    summary = f"datalog: {count} warning{'s' if count != 1 else ''}"
    rest = [line for line in lines if line not in warnings]
    return rest != ([summary] if warnings else [])


def prepare(workload, n, seed, work):
    """Generates the workload once per (workload, N, seed) and generator."""
    folder = os.path.join(work, f"{workload}-{n}-s{seed}")
    done = os.path.join(folder, "complete")
    version = generator_version()
    if not os.path.exists(done) or open(done).read() != version:
        shutil.rmtree(folder, ignore_errors=True)
        start = time.perf_counter()
        workloads.make(workload, n, seed, folder)
        with open(done, "w") as f:
            f.write(version)
        note(f"generated {workload} N={n} in {time.perf_counter() - start:.1f} s")
    return folder


def skipped(engine, workload, n, max_n):
    """Whether --max-n leaves this engine out at this size."""
    limit = min(max_n.get(engine, n), max_n.get(f"{engine}:{workload}", n))
    return n > limit


def run_workload(workload, n, args, datalog, peers, postgres):
    folder = prepare(workload, n, args.seed, args.work)
    source = os.path.join(folder, "input.txt")
    with open(os.path.join(folder, "plan.json")) as f:
        plan = json.load(f)
    reference = os.path.join(folder, "reference.txt")
    dump = os.path.join(folder, "dump.txt")
    # An untimed run gives the reference output and the console transcript.
    options = plan.get("options", [])
    with open(dump, "wb") as console:
        _, _, status = measure([datalog, *options, source, reference], stdout=console,
                               stderr_path=os.path.join(folder, "stderr_datalog.txt"))
    if status != 0:
        note(f"{workload} N={n}: datalog exited with {status}; see {folder}/stderr_datalog.txt")

    outputs = {}
    engines = [Engine("datalog", lambda out: [datalog, *options, source, out])]
    peers = [p for p in peers if not skipped(p, workload, n, args.max_n) and plan.get("peers", True)]
    if "sqlite3" in peers:
        script = os.path.join(folder, "sqlite3.sql")
        with open(script, "w") as f:
            f.write(sqlite_script(plan, os.path.join(folder, "out_sqlite3.txt")))
        engines.append(Engine("sqlite3", lambda out: ["sqlite3", "-batch", ":memory:"], script))
    peer = os.path.join(HERE, "duckdb_peer.mjs")
    for name, threads in (("duckdb", 1), ("duckdb-all", os.cpu_count())):
        if name in peers:
            engines.append(Engine(name, lambda out, t=threads: ["node", peer, os.path.join(folder, "plan.json"),
                                                                out, folder, str(t)]))
    engines += sql_engines(folder, source, datalog, args.sql, postgres, options)
    if workload == "load":
        engines.append(Engine("cat", lambda out: ["sh", "-c", 'cat "$1" > "$2" && cat "$3" > /dev/null',
                                                  "sh", source, out, dump]))

    samples = {e.name: [] for e in engines}
    for run in range(args.runs):
        # Rotating the start spreads any warm-up or cache effect over all.
        for engine in engines[run % len(engines):] + engines[:run % len(engines)]:
            out = os.path.join(folder, f"out_{engine.name}.txt")
            err = os.path.join(folder, f"stderr_{engine.name}.txt")
            engine.before()
            with open(out, "wb") if engine.prints else open(os.devnull, "wb") as printed:
                wall, rss, status = measure(engine.command(out), engine.stdin, stdout=printed, stderr_path=err)
            engine.after()
            check = "same file" if engine.name == "cat" else check_output(reference, out)
            expected = plan.get("warnings", []) if engine.name == "datalog" else []
            if status != 0 or unexpected_stderr(err, expected):
                # Kept under the run's number: the next run writes err anew.
                failed = f"{err[:-len('.txt')]}.run{run + 1}.txt"
                shutil.copyfile(err, failed)
                check = f"FAILED (exit {status}, see {failed})"
            samples[engine.name].append((wall, rss, check))
            outputs[engine.name] = check if check != "same file" else outputs.get(engine.name, check)
            # At ten million rows each output is a gigabyte or more: only one
            # that differs is kept, to be looked at.
            if check == "same file":
                os.remove(out)
    result = {"workload": workload, "n": n, "rules": len(plan["rules"]),
              "output_bytes": os.path.getsize(reference)}
    stored_headers = {o["header"].encode() for o in plan["outputs"][:len(plan["stored"])]}
    result["derived_rows"] = derived_rows(reference, stored_headers)
    for name, runs in samples.items():
        result[name] = {"time": statistics.median(w for w, _, _ in runs),
                        "rss": statistics.median(r for _, r, _ in runs),
                        "times": [round(w, 4) for w, _, _ in runs],
                        "check": outputs[name]}
    if not args.keep:
        for path in (reference, dump):
            os.remove(path)
    return result


# ---------------------------------------------------------------- report

def ratio(a, b):
    return f"{a / b:.2f}" if a and b else "-"


def get(result, engine, key):
    return result.get(engine, {}).get(key)


def outputs_cell(result):
    """'same file' when every peer that ran wrote datalog's bytes."""
    checks = {e: get(result, e, "check") for e in PEERS if e in result}
    if not checks:
        return "-"
    if all(c == "same file" for c in checks.values()):
        return "same file"
    return "; ".join(f"{e}: {c}" for e, c in checks.items())


def report(results, n, runs):
    rows = [r for r in results if r["n"] == n]
    print(f"\nN = {n:,} (medians of {runs} runs; time in seconds, peak RSS in MiB)\n")
    print("| workload | rules | derived rows | datalog s | sqlite3 s | duckdb s | duckdb-all s "
          "| dl/sqlite3 | dl/duckdb | dl/duckdb-all | datalog MiB | sqlite3 MiB | duckdb MiB "
          "| duckdb-all MiB | RSS dl/duckdb | outputs |")
    print("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|")
    engines = ["datalog"] + PEERS
    for r in rows:
        cells = [r["workload"], f"{r['rules']:,}", f"{r['derived_rows']:,}"]
        cells += [f"{get(r, e, 'time'):.3f}" if get(r, e, "time") else "-" for e in engines]
        cells += [ratio(get(r, "datalog", "time"), get(r, e, "time")) for e in PEERS]
        cells += [f"{get(r, e, 'rss') / MiB:.0f}" if get(r, e, "rss") else "-" for e in engines]
        cells += [ratio(get(r, "datalog", "rss"), get(r, "duckdb", "rss")), outputs_cell(r)]
        print("| " + " | ".join(cells) + " |")
    for r in rows:
        if "cat" in r:
            print(f"\nload: cat writing the same {r['output_bytes'] / MiB:.0f} MiB output "
                  f"(and the console dump to /dev/null) takes {r['cat']['time']:.3f} s; "
                  f"datalog/cat = {ratio(r['datalog']['time'], r['cat']['time'])}")


def verdict(failing, total):
    return "met" if not failing else f"not met on {', '.join(failing)} (of {total})"


def time_ratio_verdict(rows, peer, bound):
    """Whether datalog's time is at most `bound` times the peer's on every
    workload where the peer ran, with the worst ratio."""
    timed = [r for r in rows if get(r, peer, "time")]
    if not timed:
        return None
    over = [f"{r['workload']} {r['datalog']['time'] / r[peer]['time']:.2f}" for r in timed
            if r["datalog"]["time"] > bound * r[peer]["time"]]
    return verdict(over, len(timed))


def rss_verdict(rows):
    measured = [r for r in rows if get(r, "duckdb", "rss")]
    heavy = [f"{r['workload']} {r['datalog']['rss'] / r['duckdb']['rss']:.2f}" for r in measured
             if r["datalog"]["rss"] > r["duckdb"]["rss"]]
    return verdict(heavy, len(measured)) if measured else None


def print_targets(title, lines):
    lines = [(target, status) for target, status in lines if status]
    if lines:
        print(f"\n{title}\n")
        for target, status in lines:
            print(f"- {target}: {status}")


# The workloads that the targets at N = 10,000,000 name.
LARGE_N_TARGETED = ["join", "union", "join_skew", "join_prefix", "join_zipf"]


def report_targets(results, n):
    """The targets at N = 1,000,000 on every workload: at most half of
    one-thread DuckDB's time and at most all-core DuckDB's, peak RSS at most
    one-thread DuckDB's, load within 5x of the I/O floor (cat). At any other
    size, the targets at N = 10,000,000: on the workloads LARGE_N_TARGETED
    names, at most half of one-thread DuckDB's time and peak RSS at most
    one-thread DuckDB's (peak RSS is also judged on every workload). The
    recursive workloads have targets of their own."""
    rows = [r for r in results if r["n"] == n and r["workload"] not in workloads.RECURSIVE_WORKLOADS]
    lines = []
    if n == 1_000_000:
        lines.append(("at most 1/2 of duckdb's time", time_ratio_verdict(rows, "duckdb", 0.5)))
        lines.append(("at most duckdb-all's time", time_ratio_verdict(rows, "duckdb-all", 1.0)))
    else:
        named = [r for r in rows if r["workload"] in LARGE_N_TARGETED]
        lines.append((f"{', '.join(LARGE_N_TARGETED)}: at most 1/2 of duckdb's time",
                      time_ratio_verdict(named, "duckdb", 0.5)))
        lines.append((f"{', '.join(LARGE_N_TARGETED)}: peak RSS at most duckdb's", rss_verdict(named)))
    lines.append(("peak RSS at most duckdb's", rss_verdict(rows)))
    for r in rows:
        if "cat" in r:
            times = r["datalog"]["time"] / r["cat"]["time"]
            lines.append(("load within 5x of cat", f"{'met' if times <= 5 else 'not met'} ({times:.2f}x)"))
    print_targets(f"Targets at N = {n:,}", lines)


def report_recursive_targets(results, n):
    """The targets of the recursive workloads at one size: at most 1/2 of
    one-thread DuckDB's time and 1/10 of sqlite3's, peak RSS at most
    DuckDB's (growth is in the table of growth)."""
    rows = [r for r in results if r["n"] == n and r["workload"] in workloads.RECURSIVE_WORKLOADS]
    print_targets(f"Targets of the recursive workloads at N = {n:,}",
                  [("at most 1/2 of duckdb's time", time_ratio_verdict(rows, "duckdb", 0.5)),
                   ("at most 1/10 of sqlite3's time", time_ratio_verdict(rows, "sqlite3", 0.1)),
                   ("peak RSS at most duckdb's", rss_verdict(rows))])


def report_sql(results, n, runs, engines):
    """The --sql engines beside datalog."""
    rows = [r for r in results if r["n"] == n]
    names = [f"sql_{e}" for e in engines]
    print(f"\nN = {n:,}, datalog --sql (medians of {runs} runs; time in seconds, peak RSS in MiB)\n")
    print("| workload | datalog s | " + " | ".join(f"{e} s" for e in engines) + " | " +
          " | ".join(f"dl/{e}" for e in engines) + " | datalog MiB | " +
          " | ".join(f"{e} MiB" for e in engines) + " | " + " | ".join(f"{e} output" for e in engines) + " |")
    print("|---|" + "--:|" * (2 + 3 * len(engines)) + "---|" * len(engines))
    for r in rows:
        def get(engine, key):
            return r.get(engine, {}).get(key)
        cells = [r["workload"], f"{get('datalog', 'time'):.3f}"]
        cells += [f"{get(e, 'time'):.3f}" if get(e, "time") else "-" for e in names]
        cells += [ratio(get("datalog", "time"), get(e, "time")) for e in names]
        cells += [f"{get('datalog', 'rss') / MiB:.0f}"]
        cells += ["-" if e == "sql_postgresql" or not get(e, "rss") else f"{get(e, 'rss') / MiB:.0f}" for e in names]
        cells += [get(e, "check") or "skipped" for e in names]
        print("| " + " | ".join(cells) + " |")


def report_growth(results, sizes):
    """Growth of datalog's figures between consecutive sizes; a tenfold step
    is held to 11x in time and 10.5x in peak RSS, and the verdict of the
    time target for each tenfold step."""
    if len(sizes) < 2:
        return
    print("\nGrowth of datalog's time (and peak RSS) between consecutive sizes\n")
    print("| workload | " + " | ".join(f"{a:,} -> {b:,}" for a, b in zip(sizes, sizes[1:])) + " |")
    print("|---|" + "--:|" * (len(sizes) - 1))
    by_key = {(r["workload"], r["n"]): r for r in results}
    for workload in dict.fromkeys(r["workload"] for r in results):
        cells = []
        for a, b in zip(sizes, sizes[1:]):
            ra, rb = by_key.get((workload, a)), by_key.get((workload, b))
            if not (ra and rb):
                cells.append("-")
                continue
            time_growth = rb["datalog"]["time"] / ra["datalog"]["time"]
            rss_growth = rb["datalog"]["rss"] / ra["datalog"]["rss"]
            over = b == 10 * a and (time_growth > 11 or rss_growth > 10.5)
            cells.append(f"{time_growth:.2f}x ({rss_growth:.2f}x){' over' if over else ''}")
        print(f"| {workload} | " + " | ".join(cells) + " |")
    for a, b in zip(sizes, sizes[1:]):
        if b != 10 * a:
            continue
        pairs = [(by_key[(w, a)], by_key[(w, b)]) for w, n in by_key if n == a and (w, b) in by_key]
        over = [f"{ra['workload']} {rb['datalog']['time'] / ra['datalog']['time']:.2f}x" for ra, rb in pairs
                if rb["datalog"]["time"] > 11 * ra["datalog"]["time"]]
        print_targets(f"Target from N = {a:,} to {b:,}",
                      [("time growth at most 11x", verdict(over, len(pairs)))])


def plot(results, path, workload="join"):
    """Time against N, log-log, one line per engine, drawn by gnuplot."""
    points = sorted((r for r in results if r["workload"] == workload), key=lambda r: r["n"])
    if len(points) < 2:
        note(f"--plot needs the {workload} workload at two sizes or more")
        return
    if not ensure_tool("gnuplot", "gnuplot-nox"):
        note("gnuplot is missing and cannot be installed; no plot")
        return
    engines = [e for e in ["datalog"] + PEERS if any(e in r for r in points)]
    # A peer left out at some size (--max-n) has a gap there.
    data = "".join(f"{r['n']} " + " ".join(f"{r[e]['time']:.5f}" if e in r else "-" for e in engines) + "\n"
                   for r in points)
    data_path = path + ".dat"
    with open(data_path, "w") as f:
        f.write(data)
    lines = ", ".join(f"'{data_path}' using 1:{k + 2} with linespoints lw 2 pt 7 title '{e}'"
                      for k, e in enumerate(engines))
    script = f"""set terminal pngcairo size 900,560 noenhanced font ',11'
set output '{path}'
set title '{workload} workload: p(X,Y)<-q(X,Z),r(Z,Y), wall time (median) against N rows per table'
set logscale xy
set xlabel 'N (rows in q and in r)'
set ylabel 'wall time, seconds'
set grid
set key top left
set datafile missing '-' 
set format x '%.0e'
plot {lines}
"""
    done = subprocess.run(["gnuplot"], input=script, text=True)
    os.remove(data_path)
    if done.returncode == 0:
        note(f"wrote {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sizes", nargs="*", type=int, help="sizes N (default 100000)")
    parser.add_argument("--quick", action="store_true", help="N = 2000, 3 runs: a smoke test")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per engine (default 5)")
    parser.add_argument("--workloads", default=",".join(workloads.WORKLOADS))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default=os.path.join(HERE, "work"), help="generated files")
    parser.add_argument("--datalog", help="binary to test (default: build build/perf and use it)")
    parser.add_argument("--peers", default=",".join(PEERS), help="peers to run")
    parser.add_argument("--max-n", dest="max_n_spec", default=DEFAULT_MAX_N,
                        help="ENGINE[:WORKLOAD]=N,...: skip a peer above N rows "
                             f"(default {DEFAULT_MAX_N})")
    parser.add_argument("--keep", action="store_true",
                        help="keep the reference output and the console dump of each workload")
    parser.add_argument("--plot", help="PNG file for the join workload's time against N")
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--sql", nargs="?", const="sqlite3,postgresql,duckdb", default="",
                        help="also run datalog --sql's scripts in these engines (default: all three)")
    args = parser.parse_args()
    if args.quick:
        args.sizes, args.runs = args.sizes or [2000], 3
    sizes = args.sizes or [100_000]
    chosen = args.workloads.replace("recursive", ",".join(workloads.RECURSIVE_WORKLOADS)).split(",")
    known = workloads.WORKLOADS + workloads.RECURSIVE_WORKLOADS
    for name in chosen:
        if name not in known:
            parser.error(f"unknown workload {name}; known: {', '.join(known)}, or recursive")

    if not os.path.exists(TIME):
        note("GNU time is missing; installing the Debian package time")
        apt_install("time")
    datalog = ensure_datalog(args.datalog)
    peers = args.peers.split(",") if args.peers else []
    if "sqlite3" in peers and not ensure_tool("sqlite3", "sqlite3"):
        note("sqlite3 is missing and cannot be installed: the sqlite3 peer is skipped")
        peers.remove("sqlite3")
    for peer in [p for p in peers if p not in PEERS]:
        parser.error(f"unknown peer {peer}; known: {', '.join(PEERS)}")
    duckdbs = [p for p in peers if p.startswith("duckdb")]
    if duckdbs:
        problem = ensure_duckdb()
        if problem:
            note(f"the DuckDB peers are skipped: {problem}")
            peers = [p for p in peers if p not in duckdbs]
    args.max_n = {}
    for spec in filter(None, args.max_n_spec.split(",")):
        key, _, value = spec.partition("=")
        args.max_n[key] = int(value)
    os.makedirs(args.work, exist_ok=True)
    args.sql = [e for e in args.sql.split(",") if e]
    for engine in args.sql:
        if engine not in SQL_DIALECTS:
            parser.error(f"unknown --sql engine {engine}; known: {', '.join(SQL_DIALECTS)}")
    if "sqlite3" in args.sql and not ensure_tool("sqlite3", "sqlite3"):
        parser.error("sqlite3 is missing and cannot be installed")
    if "duckdb" in args.sql and ensure_duckdb():
        parser.error(f"DuckDB cannot be set up: {ensure_duckdb()}")
    postgres = None
    if "postgresql" in args.sql:
        if not glob.glob("/usr/lib/postgresql/*/bin/pg_ctl") and not apt_install("postgresql"):
            parser.error("the PostgreSQL server is missing and cannot be installed")
        postgres = PrivatePostgres(args.work)
    try:
        results = run_all(sizes, chosen, args, datalog, peers, postgres)
    finally:
        if postgres:
            postgres.stop()
    print(f"\ndatalog: {datalog}; {args.runs} runs per engine, alternating; seed {args.seed}")
    for n in sizes:
        if peers:
            report(results, n, args.runs)
            report_targets(results, n)
            report_recursive_targets(results, n)
        if args.sql:
            report_sql(results, n, args.runs, args.sql)
    report_growth(results, sizes)
    for n in sizes:
        for peer in peers:
            left_out = [w for w in chosen if skipped(peer, w, n, args.max_n)]
            if left_out:
                note(f"{peer} was not run at N = {n:,} on {', '.join(left_out)} (--max-n)")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    if args.plot:
        plot(results, args.plot)


def run_all(sizes, chosen, args, datalog, peers, postgres):
    results = []
    for n in sizes:
        for workload in chosen:
            results.append(run_workload(workload, n, args, datalog, peers, postgres))
            r = results[-1]
            note(f"{workload} N={n}: " + ", ".join(f"{e} {r[e]['time']:.3f} s" for e in r
                                                    if isinstance(r[e], dict)))
    return results


if __name__ == "__main__":
    main()
