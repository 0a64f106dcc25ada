#!/usr/bin/env python3
"""Rule sections whose cost once grew faster than their bytes, at growing
sizes, through the run, --graph and --sql alike, each plainly and with
--recursive.

Each shape is one rule section (and the few tables it reads); each is run at
every size and in every mode, and judged at its largest size:
- near-linear: from the smaller size to the largest, time grows at most 1.5
  times as fast as the rule section's bytes;
- at most 2 s per MiB of rule text;
- at most 16 bytes of peak memory per byte of rule text beyond what the same
  tables under a one-atom rule take (tables and results are not counted); the
  peaks are read by GNU time (/usr/bin/time), see measure().

This is a benchmark, not a test: its figures depend on the machine.

usage: run.py [--binary build/release/datalog] [--sizes 262144,1048576]
              [--shapes bindings,atoms,head,near_names,items,fan,cycle,wide_chain,...] [--work DIR]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

MiB = 1 << 20
SECONDS_PER_MIB = 2.0
BYTES_PER_BYTE = 16
GROWTH_SLACK = 1.5
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None
MODES = ["run", "recursive", "graph", "graph_recursive", "sql", "sql_recursive"]


def bindings(size):
    """One rule of `,X=5`: each binding a one-row table, joined in turn."""
    return "p(X)<-t(X)" + ",X=5" * (size // 4), "t(X)\n1\n"


def atoms(size):
    """One rule of `,t(X)`: a join per atom."""
    return "p(X)<-t(X)" + ",t(X)" * (size // 5), "t(X)\n1\n"


def head(size):
    """A head of `c` ten times as long as the body's count of variables, each
    a column the head's substring test must look for."""
    count = max(size // 80, 1)
    variables = ",".join(f"t(V{k})" for k in range(count))
    return "p(" + "c" * (size - len(variables) - 6) + ")<-" + variables, "t(X)\n1\n"


def near_names(size):
    """Rules whose one atom misses a 1 KB table name by one byte, as many
    rules as tables: each missing table looks for a similar name."""
    count = max(size // 1030, 1)
    names = [f"n{k:06d}" + "x" * 1017 for k in range(count)]
    rules = "\n".join(f"r{k}(X)<-{name[:-1]}y(X)" for k, name in enumerate(names))
    return rules, "".join(f"{name}(X)\n1\n\n" for name in names)


def items(size):
    """One rule of `,a`: items with no operator, each only shown."""
    return "p(X)<-t(X)" + ",a" * (size // 2), "t(X)\n1\n"


def fan(size):
    """Half the rules derive `q`, the other half read it: as many dependencies
    as rules, where a dependency per pair of rules would be their square."""
    count = max(size // 32, 1)
    deriving = "\n".join(f"q(X)<-t(X),X>{k}" for k in range(count))
    reading = "\n".join(f"r{k}(X)<-q(X)" for k in range(count))
    return deriving + "\n" + reading, "t(X)\n1\n"


def cycle(size):
    """One cycle of rules, each reading the next one's table, entered from a
    stored table: one recursive component of as many rules and tables."""
    count = max(size // 20, 2)
    rules = [f"p{k}(X)<-p{k + 1}(X)" for k in range(count - 1)]
    rules.append(f"p{count - 1}(X)<-p0(X)")
    rules.append("p0(X)<-t(X)")
    return "\n".join(rules), "t(X)\n1\n"


def wide_join(size):
    """One rule joining two atoms on all their variables: the join matches
    its columns by name, where comparing every pair costs the width's
    square."""
    count = max(size // 16, 1)
    variables = ",".join(f"V{k}" for k in range(count))
    table = "(" + ",".join(f"c{k}" for k in range(count)) + ")\n" + ",".join("1" for _ in range(count)) + "\n"
    return f"p(V0)<-t({variables}),u({variables})", "t" + table + "\nu" + table


def wide_head(size):
    """A recursive rule whose head names every variable of its wide body:
    each head variable finds its column by name, where a search of all the
    columns costs the width's square."""
    count = max(size // 16, 1)
    variables = ",".join(f"V{k}" for k in range(count))
    table = "t(" + ",".join(f"c{k}" for k in range(count)) + ")\n" + ",".join("1" for _ in range(count)) + "\n"
    return f"p({variables})<-t({variables})\np({variables})<-p({variables})", table


def constants(size):
    """One atom of `,1`: its rows are selected by all its constants in one
    pass, where a selection per constant copies the header each time."""
    count = max(size // 2, 1)
    return "p(X)<-t(X" + ",1" * count + ")", "t(" + ",".join(f"c{k}" for k in range(count + 1)) + ")\nyes" + ",1" * count + "\n"


def comparisons(size):
    """One rule of `,X>k`, each a different test of one column: each filter
    is kept once, found in a set, where a search of the filters kept so far
    costs their square in the script."""
    parts, length = [], 0
    while length < size:
        parts.append(f",X>{len(parts)}")
        length += len(parts[-1])
    return "p(X)<-t(X)" + "".join(parts), "t(X)\n1\n"


def wide_chain(size):
    """One rule of one-row atoms with distinct variables under a head that
    keeps them all: the result is one row, where joining the atoms one at a
    time would write it again, one column wider, at every atom."""
    count = max(size // 18, 1)
    variables = ",".join(f"V{k}" for k in range(count))
    return f"p({variables})<-" + ",".join(f"t(V{k})" for k in range(count)), "t(X)\n1\n"


SHAPES = {"bindings": bindings, "atoms": atoms, "head": head, "near_names": near_names, "items": items, "fan": fan,
          "cycle": cycle, "wide_join": wide_join, "wide_head": wide_head, "constants": constants,
          "comparisons": comparisons, "wide_chain": wide_chain}


def measure(command):
    """Seconds and peak resident bytes of one run of `command`. The peak is
    read by GNU time when it is installed: a child started from this script
    inherits its resident pages up to its exec, which the kernel counts in
    the child's peak, so that a run smaller than this script (and the input
    it holds) would read as large as it."""
    start = time.monotonic()
    with tempfile.NamedTemporaryFile() as peak_file:
        timed = [GNU_TIME, "-f", "%M", "-o", peak_file.name, *command] if GNU_TIME else command
        process = subprocess.Popen(timed, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL)
        _, _, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
        if GNU_TIME:
            return seconds, int(open(peak_file.name).read().split()[-1]) * 1024
    return seconds, usage.ru_maxrss * 1024


def command_of(binary, mode, input_path, output_path):
    view, _, recursive = mode.partition("_")
    options = ["--recursive"] if recursive or view == "recursive" else []
    if view in ("run", "recursive"):
        return [binary, "--quiet", *options, input_path, output_path]
    return [binary, "--" + view, *options, input_path]


def write_input(path, rules, tables):
    with open(path, "w") as f:
        f.write(rules + "\n\n" + tables)


def measure_shape(binary, shape, size, mode, work):
    """Time, rule bytes and memory beyond the baseline of one shape."""
    rules, tables = SHAPES[shape](size)
    input_path = os.path.join(work, f"{shape}_{size}.txt")
    baseline_path = os.path.join(work, f"{shape}_{size}_baseline.txt")
    output_path = os.path.join(work, "output.txt")
    write_input(input_path, rules, tables)
    write_input(baseline_path, "p(X)<-t(X)", tables)
    seconds, peak = measure(command_of(binary, mode, input_path, output_path))
    _, baseline = measure(command_of(binary, mode, baseline_path, output_path))
    os.remove(input_path)
    os.remove(baseline_path)
    return seconds, len(rules), max(peak - baseline, 0)


def verdict(results):
    """The judgement of one shape in one mode from its (size, seconds, rule
    bytes, extra memory) at each size, the largest last."""
    _, seconds, rule_bytes, extra = results[-1]
    failures = []
    if len(results) > 1:
        _, small_seconds, small_bytes, _ = results[0]
        growth = seconds / max(small_seconds, 0.01)
        if growth > GROWTH_SLACK * rule_bytes / small_bytes:
            failures.append(f"time grows {growth:.1f}x for {rule_bytes / small_bytes:.1f}x the bytes")
    if seconds / (rule_bytes / MiB) > SECONDS_PER_MIB:
        failures.append(f"{seconds / (rule_bytes / MiB):.2f} s per MiB")
    if extra / rule_bytes > BYTES_PER_BYTE:
        failures.append(f"{extra / rule_bytes:.1f} bytes of memory per byte")
    return "ok" if not failures else "FAILS: " + "; ".join(failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/release/datalog")
    parser.add_argument("--sizes", default=f"{MiB // 4},{MiB}")
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    if not GNU_TIME:
        print("no /usr/bin/time (GNU time): each peak includes what this script holds", file=sys.stderr)
    binary = os.path.abspath(args.binary)
    sizes = sorted(int(size) for size in args.sizes.split(","))
    work = args.work or tempfile.mkdtemp(prefix="datalog_rule_text_")
    failed = False
    print(f"| shape | mode | {' | '.join(f'{size / MiB:g} MiB' for size in sizes)} | verdict |")
    print("|---|---|" + "---|" * len(sizes) + "---|")
    for shape in args.shapes.split(","):
        for mode in MODES:
            results = [(size, *measure_shape(binary, shape, size, mode, work)) for size in sizes]
            cells = [f"{seconds:.2f} s, {extra / rule_bytes:.1f} B/B" for _, seconds, rule_bytes, extra in results]
            judged = verdict(results)
            failed = failed or judged != "ok"
            print(f"| {shape} | {mode} | {' | '.join(cells)} | {judged} |", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
