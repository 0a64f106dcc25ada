"""Workloads of the end-to-end benchmark, deterministic by seed.

Each workload is written twice: as one datalog input file, and as a plan for
the SQL peers (one data file per stored table, holding exactly the table's
data lines, plus the SQL that does the same work).

The SQL must give the same output file byte for byte, so it models what the
program does, not just the relational meaning of a rule:
- every derived table is materialised with "order columns" (the row numbers
  of the source rows, s1, s2, ...) that give the row order the rules produce:
  a join lists left rows in order and, within one, the right rows in order;
- several rules for one table are merged like the program merges them: the
  first result is stored whole, every later one adds only the rows that the
  table does not hold yet, its own duplicates included;
- derived tables are written sorted by their first column, stably, which is
  ORDER BY c0 (byte order in both engines) and then the order columns;
- a comparison reads a cell as an integer; the generated cells that take
  part in comparisons are plain decimal numbers, where CAST(c AS INTEGER)
  reads exactly what atoi reads.
"""

import itertools
import json
import os
import random
import shutil

# Added to a source row number so that the rows a later rule adds sort after
# those of earlier rules in the union workload (rowids stay far below it).
RULE_STRIDE = 10_000_000_000

WORKLOADS = ["load", "join", "join3", "select", "union", "filters", "join_long", "join_skew",
             "join_prefix", "join_zipf", "product", "chain"]
# Run with datalog --recursive, beside WITH RECURSIVE in the peers; not run
# unless asked for (--workloads recursive).
RECURSIVE_WORKLOADS = ["tc_dag", "tc_chain", "same_generation", "tc_nonlinear", "tc_random_nonlinear", "points_to",
                       "sg_tree", "reach", "tc_left", "reach_unblocked"]

# Rows written to a data file per write call: large tables are never held
# whole as one text.
WRITE_CHUNK = 100_000

# Variables per module in the points_to workload: its facts stay inside one.
POINTS_TO_MODULE = 500


class Plan:
    """The datalog input and the SQL plan of one workload, written to `folder`
    as it is made: each stored table goes to its data file at once, so that
    generating ten million rows holds no more than one table's columns."""

    def __init__(self, name, n, folder):
        self.name = name
        self.n = n
        self.folder = folder
        self.rules = []     # rule lines of the datalog input
        self.stored = []    # {"name", "header", "width", "file"}
        self.steps = []     # {"sql": ..., "only": engine or None}
        self.outputs = []   # {"header", "table", "columns", "order", "small"}
        self.options = []   # datalog's options, such as --recursive
        self.peers = True   # whether the SQL peers can do the same work
        self.warnings = []  # the start of each warning datalog is meant to give
        os.makedirs(folder, exist_ok=True)

    def table(self, name, columns, rows):
        """A stored table; `rows` is any iterable of rows (lists of texts)."""
        data = os.path.join(self.folder, f"table_{name}.csv")
        count = 0
        with open(data, "w", newline="\n") as f:
            rows = iter(rows)
            while chunk := list(itertools.islice(rows, WRITE_CHUNK)):
                f.write("".join(",".join(row) + "\n" for row in chunk))
                count += len(chunk)
        header = f"{name}({','.join(columns)})"
        self.stored.append({"name": name, "header": header, "width": len(columns), "file": data})
        self.outputs.append({"header": header, "table": name,
                             "columns": [f"c{j}" for j in range(len(columns))],
                             "order": ["rowid"], "small": count < 1000})

    def sql(self, text, only=None):
        self.steps.append({"sql": text, "only": only})

    def derived(self, header, table, width, order, small=False):
        """A derived table in the order the program writes them: first column,
        then the order columns (the stable sort)."""
        self.outputs.append({"header": header, "table": table,
                             "columns": [f"c{j}" for j in range(width)],
                             "order": ["c0"] + order, "small": small})

    def write(self):
        """Writes input.txt (the rules, then each table's header and data
        file) and plan.json."""
        with open(os.path.join(self.folder, "input.txt"), "wb") as f:
            f.write("".join(rule + "\n" for rule in self.rules).encode())
            for table in self.stored:
                f.write(f"\n{table['header']}\n".encode())
                with open(table["file"], "rb") as data:
                    shutil.copyfileobj(data, f, 1 << 20)
        stored = [{k: t[k] for k in ("name", "width", "file")} for t in self.stored]
        plan = {"workload": self.name, "n": self.n, "rules": self.rules, "stored": stored,
                "steps": self.steps, "outputs": self.outputs, "options": self.options,
                "peers": self.peers, "warnings": self.warnings}
        with open(os.path.join(self.folder, "plan.json"), "w") as f:
            json.dump(plan, f, indent=1)


def numbers(rng, count, below):
    return [str(rng.randrange(below)) for _ in range(count)]


def words(rng, count):
    letters = "abcdefghijklmnopqrstuvwxyz"
    return ["".join(rng.choices(letters, k=rng.randrange(3, 11))) for _ in range(count)]


def load(n, rng, folder):
    """4 tables of n rows and 4 columns, no rules: load, dump and save."""
    plan = Plan("load", n, folder)
    # An input without rules is copied, which datalog says as a warning.
    plan.warnings.append("the input has tables but no rules")
    for t in range(1, 5):
        cols = [numbers(rng, n, 10**9), words(rng, n), numbers(rng, n, 1000), words(rng, n)]
        plan.table(f"t{t}", ["a", "b", "c", "d"], zip(*cols))
    return plan


def join(n, rng, folder):
    """q(a,b) and r(b,c) of n rows, keys drawn from n values: about one match
    per row (some none, some several), and repeated X values, so the order
    columns decide the order of equal first cells."""
    plan = Plan("join", n, folder)
    plan.rules.append("p(X,Y)<-q(X,Z),r(Z,Y)")
    plan.table("q", ["a", "b"], zip(numbers(rng, n, 10 * n), numbers(rng, n, n)))
    plan.table("r", ["b", "c"], zip(numbers(rng, n, n), numbers(rng, n, 10 * n)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, r.c1 AS c1, q.rowid AS s1, r.rowid AS s2 "
             "FROM q JOIN r ON q.c1 = r.c0")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def join3(n, rng, folder):
    """A chain of three joins with a filter on the last atom: about 0.9 n rows."""
    plan = Plan("join3", n, folder)
    plan.rules.append("p(X,W)<-q(X,Y),r(Y,Z),s(Z,W),W<900")
    plan.table("q", ["a", "b"], zip(numbers(rng, n, 10 * n), numbers(rng, n, n)))
    plan.table("r", ["b", "c"], zip(numbers(rng, n, n), numbers(rng, n, n)))
    plan.table("s", ["c", "d"], zip(numbers(rng, n, n), numbers(rng, n, 1000)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, s.c1 AS c1, q.rowid AS s1, r.rowid AS s2, "
             "s.rowid AS s3 FROM q JOIN r ON q.c1 = r.c0 JOIN s ON r.c1 = s.c0 "
             "WHERE CAST(s.c1 AS INTEGER) < 900")
    plan.derived("p(X,W)", "p", 2, ["s1", "s2", "s3"])
    return plan


def select(n, rng, folder):
    """One n-row table; five rules with integer and quoted constants and
    comparisons, from 2.5% to 90% of the rows each."""
    plan = Plan("select", n, folder)
    cols = [numbers(rng, n, 10 * n), [str(rng.randrange(1, 21)) for _ in range(n)],
            [f"'t{rng.randrange(10)}'" for _ in range(n)], numbers(rng, n, 1000)]
    plan.table("e", ["a", "b", "c", "d"], zip(*cols))
    rules = [
        # rule, kept columns of e, SQL condition
        ("s1(X,W)<-e(X,7,Y,W)", ["c0", "c3"], "c1 = '7'"),
        ("s2(X,D)<-e(X,B,'t3',D),D>=500", ["c0", "c3"],
         "c2 = '''t3''' AND CAST(c3 AS INTEGER) >= 500"),
        ("s3(X,B,D)<-e(X,B,C,D),B>15,D<100", ["c0", "c1", "c3"],
         "CAST(c1 AS INTEGER) > 15 AND CAST(c3 AS INTEGER) < 100"),
        ("s4(X,C)<-e(X,12,C,D),D<=499", ["c0", "c2"], "c1 = '12' AND CAST(c3 AS INTEGER) <= 499"),
        ("s5(X,D)<-e(X,B,C,D),D>99", ["c0", "c3"], "CAST(c3 AS INTEGER) > 99"),
    ]
    for rule, kept, condition in rules:
        name = rule[:2]
        plan.rules.append(rule)
        select_list = ", ".join(f"{c} AS c{k}" for k, c in enumerate(kept))
        plan.sql(f"CREATE TABLE {name} AS SELECT {select_list}, rowid AS s1 FROM e WHERE {condition}")
        plan.derived(rule[:rule.index("<-")], name, len(kept), ["s1"])
    return plan


def union(n, rng, folder):
    """20 rules for one table m, each selecting a band of 250 of the 1000
    values of column b; the bands overlap, so each row is selected by about 8
    rules and most right rows are dropped. Every 20th row repeats the (a, c)
    cells of an earlier row, so one rule's result holds duplicates that stay."""
    plan = Plan("union", n, folder)
    a, c = numbers(rng, n, 10 * n), numbers(rng, n, 10 * n)
    for i in range(20, n, 20):
        j = rng.randrange(i)
        a[i], c[i] = a[j], c[j]
    cols = [a, numbers(rng, n, 1000), c, words(rng, n)]
    plan.table("u", ["a", "b", "c", "d"], zip(*cols))
    merged_bands(plan, "m(X,Y)", lambda lo, hi: f"u(X,B,Y,W),B>={lo},B<{hi}", "u", ["c0", "c2"], "c1")
    return plan


def merged_bands(plan, head, body_of, source, columns, band_column):
    """20 rules head<-body_of(lo, hi) for one table m, rule k keeping the rows
    of `source` whose integer column `band_column` lies in [30 k, 30 k + 250):
    of 1000 values, the bands overlap, so each row passes about 8 rules.
    `columns` are the source columns m keeps.

    The program stores the first result whole, and each later rule adds the
    rows of its result that m lacks before the rule, its own duplicates
    included. So the rows of one key (the kept cells) all enter m from the
    first rule that any of them passes, and from that rule alone: m is one
    query, each row kept if it passes the first band of its key, numbered
    rowid + that band's index x RULE_STRIDE."""
    bands = []
    for k in range(20):
        lo, hi = 30 * k, 30 * k + 250
        plan.rules.append(f"{head}<-{body_of(lo, hi)}")
        bands.append(f"v >= {lo} AND v < {hi}")
    first_band = "CASE " + " ".join(f"WHEN {b} THEN {k}" for k, b in enumerate(bands)) + " END"
    passes_key_band = "CASE key_band " + " ".join(f"WHEN {k} THEN {b}" for k, b in enumerate(bands)) + " END"
    kept = ", ".join(f"{c} AS c{k}" for k, c in enumerate(columns))
    key = ", ".join(f"c{k}" for k in range(len(columns)))
    plan.sql(f"CREATE TABLE m AS SELECT {key}, rowid_ + key_band * {RULE_STRIDE} AS s1 FROM ("
             f"SELECT *, MIN(band) OVER (PARTITION BY {key}) AS key_band FROM ("
             f"SELECT {kept}, rowid AS rowid_, v, {first_band} AS band FROM ("
             f"SELECT *, rowid, CAST({band_column} AS INTEGER) AS v FROM {source}))) "
             f"WHERE {passes_key_band}")
    plan.derived(head, "m", len(columns), ["s1"])


def filters(n, rng, folder):
    """20 rules m(X,Y)<-v(X,Y),Y>=lo,Y<hi over one table of two integer
    columns, in the bands of union: most rows a later rule finds are in m
    already. Every 4th row repeats an earlier row whole, so each rule's
    result holds duplicates of its own, which stay."""
    plan = Plan("filters", n, folder)
    a, b = numbers(rng, n, 10 * n), numbers(rng, n, 1000)
    for i in range(4, n, 4):
        j = rng.randrange(i)
        a[i], b[i] = a[j], b[j]
    plan.table("v", ["a", "b"], zip(a, b))
    merged_bands(plan, "m(X,Y)", lambda lo, hi: f"v(X,Y),Y>={lo},Y<{hi}", "v", ["c0", "c1"], "c1")
    return plan


def long_texts(rng, count):
    """Texts of 24 to 40 bytes, past the 15 a cell keeps inline: hex digits
    of random numbers, distinct but for a chance of 2^-96."""
    return [f"{rng.getrandbits(160):040x}"[:rng.randrange(24, 41)] for _ in range(count)]


def join_long(n, rng, folder):
    """The join workload on long texts: q(a,b) and r(b,c) of n rows whose
    keys (b, drawn from n texts) and values are 24 to 40 bytes each."""
    plan = Plan("join_long", n, folder)
    plan.rules.append("p(X,Y)<-q(X,Z),r(Z,Y)")
    keys = long_texts(rng, n)
    plan.table("q", ["a", "b"], zip(long_texts(rng, n), [keys[rng.randrange(n)] for _ in range(n)]))
    plan.table("r", ["b", "c"], zip([keys[rng.randrange(n)] for _ in range(n)], long_texts(rng, n)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, r.c1 AS c1, q.rowid AS s1, r.rowid AS s2 "
             "FROM q JOIN r ON q.c1 = r.c0")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def join_skew(n, rng, folder):
    """A join where a few keys match a large share of the other table: half
    of r's n rows carry one of 5 hot keys, the rest keys drawn from n values;
    q draws its keys from those n values and holds each hot key 3 times. The
    hot keys give 3 x n/2 rows, the rest about n/2: about 2 n rows."""
    plan = Plan("join_skew", n, folder)
    plan.rules.append("p(X,Y)<-q(X,Z),r(Z,Y)")
    hot = [f"h{k}" for k in range(5)]
    q_keys = numbers(rng, n, n)
    for key in hot:
        for _ in range(3):
            q_keys[rng.randrange(n)] = key
    r_keys = [hot[rng.randrange(5)] if rng.random() < 0.5 else str(rng.randrange(n)) for _ in range(n)]
    plan.table("q", ["a", "b"], zip(numbers(rng, n, 10 * n), q_keys))
    plan.table("r", ["b", "c"], zip(r_keys, numbers(rng, n, 10 * n)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, r.c1 AS c1, q.rowid AS s1, r.rowid AS s2 "
             "FROM q JOIN r ON q.c1 = r.c0")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def prefixed(rng, word, count, below):
    """Identifiers as real keys often are: one word (the shared prefix) and
    a decimal number below `below`."""
    return [f"{word}{rng.randrange(below)}" for _ in range(count)]


def join_prefix(n, rng, folder):
    """The join workload on texts that share a long prefix: every cell is a
    column's word of 8 to 16 bytes and a number, as in join (a from 10 n
    values, keys from n, c from 10 n). The derived table is sorted on texts
    whose first 16 bytes are all the same."""
    plan = Plan("join_prefix", n, folder)
    plan.rules.append("p(X,Y)<-q(X,Z),r(Z,Y)")
    a = prefixed(rng, "customer/record/", n, 10 * n)
    plan.table("q", ["a", "b"], zip(a, prefixed(rng, "product-key:", n, n)))
    plan.table("r", ["b", "c"], zip(prefixed(rng, "product-key:", n, n), prefixed(rng, "invoice#", n, 10 * n)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, r.c1 AS c1, q.rowid AS s1, r.rowid AS s2 "
             "FROM q JOIN r ON q.c1 = r.c0")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def zipf_keys(rng, count, keys, exponent=1.1):
    """`count` draws from `keys` distinct values (numbers below 10 x keys),
    the k-th most frequent drawn with weight k^-exponent."""
    values = rng.sample(range(10 * keys), keys)
    weights = itertools.accumulate(k ** -exponent for k in range(1, keys + 1))
    return [str(v) for v in rng.choices(values, cum_weights=list(weights), k=count)]


def join_zipf(n, rng, folder):
    """A join on keys drawn from a Zipf law: r's n keys follow exponent 1.1
    over n/10 keys, so many keys are warm (the hottest holds about 13% of r,
    the hundredth some 0.1%), not a few hot; q's n keys are drawn evenly
    from the same 10 x n/10 = n values, so each key of r meets about one q
    row: about n rows, most from warm keys."""
    plan = Plan("join_zipf", n, folder)
    plan.rules.append("p(X,Y)<-q(X,Z),r(Z,Y)")
    keys = max(1, n // 10)
    plan.table("q", ["a", "b"], zip(numbers(rng, n, 10 * n), numbers(rng, n, 10 * keys)))
    plan.table("r", ["b", "c"], zip(zipf_keys(rng, n, keys), numbers(rng, n, 10 * n)))
    plan.sql("CREATE TABLE p AS SELECT q.c0 AS c0, r.c1 AS c1, q.rowid AS s1, r.rowid AS s2 "
             "FROM q JOIN r ON q.c1 = r.c0")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def product(n, rng, folder):
    """Two tables of about sqrt(n) rows without a shared variable."""
    plan = Plan("product", n, folder)
    k = max(1, round(n ** 0.5))
    plan.rules.append("p(X,Y)<-a(X),b(Y)")
    plan.table("a", ["x"], [[v] for v in numbers(rng, k, k)])
    plan.table("b", ["y"], [[v] for v in numbers(rng, k, 10 * n)])
    plan.sql("CREATE TABLE p AS SELECT a.c0 AS c0, b.c0 AS c1, a.rowid AS s1, b.rowid AS s2 "
             "FROM a CROSS JOIN b")
    plan.derived("p(X,Y)", "p", 2, ["s1", "s2"])
    return plan


def chain(n, rng, folder):
    """n/100 rules c1 <- base, c2 <- c1, ... over a 10-row table. The rules
    are written last first, so the order comes from the dependency graph;
    the program evaluates, and writes, c1 first."""
    plan = Plan("chain", n, folder)
    count = max(1, n // 100)
    plan.table("base", ["x", "y"], [[str(rng.randrange(5)), str(rng.randrange(100))] for _ in range(10)])
    for k in range(count, 0, -1):
        body = "base(X,Y)" if k == 1 else f"c{k - 1}(X,Y)"
        plan.rules.append(f"c{k}(X,Y)<-{body}")
    plan.sql("CREATE TABLE c1 AS SELECT c0, c1, rowid AS s1 FROM base")
    plan.derived("c1(X,Y)", "c1", 2, ["s1"], small=True)
    for k in range(2, count + 1):
        plan.sql(f"CREATE TABLE c{k} AS SELECT c0, c1, s1 FROM c{k - 1}")
        plan.derived(f"c{k}(X,Y)", f"c{k}", 2, ["s1"], small=True)
    return plan


def closure_plan(name, n, folder, edges, recursive_rule="tc(X,Y)<-e(X,Z),tc(Z,Y)"):
    """tc(X,Y), the transitive closure of the edges e(X,Y), with --recursive;
    a set, written in the order of the whole row. The peers compute it by
    the linear rule, whatever `recursive_rule` datalog is given."""
    plan = Plan(name, n, folder)
    plan.options = ["--recursive"]
    plan.rules += ["tc(X,Y)<-e(X,Y)", recursive_rule]
    plan.table("e", ["x", "y"], edges)
    plan.sql("CREATE TABLE tc AS WITH RECURSIVE r(c0, c1) AS (SELECT c0, c1 FROM e "
             "UNION SELECT e.c0, r.c1 FROM e JOIN r ON e.c1 = r.c0) SELECT c0, c1 FROM r")
    plan.derived("tc(X,Y)", "tc", 2, ["c1"])
    return plan


def dag_block(rng, size):
    """A random DAG on nodes 0..size-1 (each node with about 1.5 edges to
    later ones) and the number of pairs of its transitive closure."""
    edges = set()
    for i in range(size - 1):
        for _ in range(1 + (rng.random() < 0.5)):
            edges.add((i, rng.randrange(i + 1, size)))
    reach = [0] * size
    for i in range(size - 1, -1, -1):
        for a, b in edges:
            if a == i:
                reach[i] |= reach[b] | (1 << b)
    return sorted(edges), sum(bin(r).count("1") for r in reach)


def tc_dag(n, rng, folder):
    """The closure of a random DAG, made of blocks of 32 nodes, with about n
    pairs: paths of many lengths, and many rounds."""
    return closure_plan("tc_dag", n, folder, dag_edges(n, rng))


def tc_nonlinear(n, rng, folder):
    """The closure of tc_dag's graph by the non-linear rule, which joins the
    closure with itself: beyond WITH RECURSIVE, a fixpoint of PL/pgSQL in the
    PostgreSQL script."""
    return closure_plan("tc_nonlinear", n, folder, dag_edges(n, rng), "tc(X,Z)<-tc(X,Y),tc(Y,Z)")


def dag_edges(n, rng):
    """The edges of a random DAG of blocks of 32 nodes whose closure has
    about n pairs."""
    names = list(range(10 * n))
    rng.shuffle(names)
    edges, pairs, start = [], 0, 0
    while pairs < n:
        block, closure = dag_block(rng, 32)
        edges += [[f"v{names[start + a]}", f"v{names[start + b]}"] for a, b in block]
        pairs += closure
        start += 32
    rng.shuffle(edges)
    return edges


def tc_chain(n, rng, folder):
    """The closure of one chain of sqrt(n) nodes: about n/2 pairs in sqrt(n)
    rounds, each adding a few rows."""
    k = max(2, round(n ** 0.5))
    edges = [[f"v{i}", f"v{i + 1}"] for i in range(k - 1)]
    rng.shuffle(edges)
    return closure_plan("tc_chain", n, folder, edges)


def same_generation_plan(plan, rng, rows):
    """The stored par(child, parent) rows, shuffled, and the SQL of the
    same-generation rules."""
    rng.shuffle(rows)
    plan.table("par", ["child", "parent"], rows)
    plan.sql("CREATE TABLE sg AS WITH RECURSIVE r(c0, c1) AS (SELECT a.c0, b.c0 FROM par a JOIN par b "
             "ON a.c1 = b.c1 UNION SELECT a.c0, b.c0 FROM r JOIN par a ON a.c1 = r.c0 JOIN par b "
             "ON b.c1 = r.c1) SELECT c0, c1 FROM r")
    plan.derived("sg(X,Y)", "sg", 2, ["c1"])
    return plan


def same_generation(n, rng, folder):
    """sg(X,Y) over a forest of random trees of 24 nodes: every two nodes at
    one depth of a tree, about n pairs."""
    plan = Plan("same_generation", n, folder)
    plan.options = ["--recursive"]
    plan.rules += ["sg(X,Y)<-par(X,P),par(Y,P)", "sg(X,Y)<-par(X,P),par(Y,Q),sg(P,Q)"]
    rows, pairs, start = [], 0, 0
    while pairs < n:
        depth = [0]
        for k in range(1, 24):
            parent = rng.randrange(k)
            depth.append(depth[parent] + 1)
            rows.append([f"v{start + k}", f"v{start + parent}"])
        pairs += sum(depth.count(d) ** 2 for d in range(1, max(depth) + 1))
        start += 24
    return same_generation_plan(plan, rng, rows)


def random_edges(rng, nodes, count):
    """`count` distinct random edges between `nodes` nodes, no loops."""
    edges = set()
    while len(edges) < count:
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a != b:
            edges.add((a, b))
    return [[f"v{a}", f"v{b}"] for a, b in sorted(edges, key=lambda e: rng.random())]


def tc_random_nonlinear(n, rng, folder):
    """The non-linear closure t(X,Z)<-t(X,Y),t(Y,Z) of a random graph of
    n/50 edges over n/50 nodes (20,000 of each at N = 1,000,000)."""
    nodes = max(10, n // 50)
    return closure_plan("tc_random_nonlinear", n, folder, random_edges(rng, nodes, nodes),
                        "tc(X,Z)<-tc(X,Y),tc(Y,Z)")


def tc_left(n, rng, folder):
    """The left-linear closure tc(X,Y)<-tc(X,Z),e(Z,Y) of a random graph of
    3 edges a node, whose closure has about the square of its nodes: 1,500
    nodes and 4,500 edges at N = 1,000,000, sqrt(2) times the nodes when N
    doubles."""
    nodes = max(10, round(1500 * (n / 1_000_000) ** 0.5))
    return closure_plan("tc_left", n, folder, random_edges(rng, nodes, 3 * nodes), "tc(X,Y)<-tc(X,Z),e(Z,Y)")


def points_to(n, rng, folder):
    """Andersen's points-to analysis: pt and the heap's hpt, mutually
    recursive, over address-of, assign, load and store facts on n/100
    variables (10,000 variables, 10,000 address-of, 11,000 assign, 2,500
    load and 2,500 store facts at N = 1,000,000). No SQL peer: WITH RECURSIVE
    takes one recursive table.

    The facts have the shape of a real program's: its variables fall into
    modules of POINTS_TO_MODULE consecutive variables, and every fact links
    two variables of one module (drawn uniformly inside it), as pointers
    mostly flow between the variables of one function or file. So a variable
    points to objects of its own module only: about 1.2 million pt rows at
    N = 1,000,000, growing linearly with N. Uniform facts over all variables
    instead join everything with everything through the heap, a result far
    denser than any program's."""
    plan = Plan("points_to", n, folder)
    plan.options = ["--recursive"]
    plan.peers = False
    plan.rules += ["pt(V,O)<-addr(V,O)", "pt(V,O)<-assign(V,W),pt(W,O)", "pt(V,O)<-load(V,W),pt(W,P),hpt(P,O)",
                   "hpt(P,O)<-store(V,W),pt(V,P),pt(W,O)"]
    variables = max(10, n // 100)

    def facts(count, itself=False):
        """`count` distinct pairs inside one module; a pair of a variable
        with itself only where `itself` (an address-of may name its own)."""
        pairs = set()
        while len(pairs) < count:
            a = rng.randrange(variables)
            first = a - a % POINTS_TO_MODULE
            b = rng.randrange(first, min(variables, first + POINTS_TO_MODULE))
            if itself or a != b:
                pairs.add((a, b))
        return [[f"x{a}", f"x{b}"] for a, b in sorted(pairs, key=lambda p: rng.random())]

    plan.table("addr", ["v", "o"], facts(variables, itself=True))
    plan.table("assign", ["v", "w"], facts(variables * 11 // 10))
    plan.table("load", ["v", "w"], facts(variables // 4))
    plan.table("store", ["v", "w"], facts(variables // 4))
    for table in ("pt", "hpt"):
        plan.derived(f"{table}(V,O)" if table == "pt" else "hpt(P,O)", table, 2, ["c1"])
    return plan


def sg_tree(n, rng, folder):
    """Same generation over one random tree of n/5 nodes (200,000 at
    N = 1,000,000): each node's parent is one of the 20 nodes before it, so
    the tree is about n/50 levels deep and each level about 10 nodes wide;
    as many rounds as levels."""
    plan = Plan("sg_tree", n, folder)
    plan.options = ["--recursive"]
    plan.rules += ["sg(X,Y)<-par(X,P),par(Y,P)", "sg(X,Y)<-par(X,P),par(Y,Q),sg(P,Q)"]
    nodes = max(10, n // 5)
    rows = [[f"v{k}", f"v{rng.randrange(max(0, k - 20), k)}"] for k in range(1, nodes)]
    return same_generation_plan(plan, rng, rows)


def reach(n, rng, folder):
    """The nodes reachable from one node over n random edges between n/2
    nodes (1,000,000 edges at N = 1,000,000)."""
    plan = Plan("reach", n, folder)
    plan.options = ["--recursive"]
    plan.rules += ["reach(X)<-start(X)", "reach(Y)<-reach(X),e(X,Y)"]
    nodes = max(10, n // 2)
    plan.table("start", ["x"], [["v0"]])
    plan.table("e", ["x", "y"], random_edges(rng, nodes, n))
    plan.sql("CREATE TABLE reach AS WITH RECURSIVE r(c0) AS (SELECT c0 FROM start "
             "UNION SELECT e.c1 FROM e JOIN r ON e.c0 = r.c0) SELECT c0 FROM r")
    plan.derived("reach(X)", "reach", 1, [])
    return plan


def reach_unblocked(n, rng, folder):
    """Negation in two strata over reach's graph: the nodes reachable from
    one node over n random edges between n/2 nodes without passing a
    blocked node (a tenth of them, drawn at random), read negated inside
    the recursion; then, in the next stratum, the nodes it does not reach,
    the complement of the recursive table."""
    plan = Plan("reach_unblocked", n, folder)
    plan.options = ["--recursive"]
    plan.rules += ["reach(X)<-start(X)", "reach(Y)<-reach(X),e(X,Y),!blocked(Y)", "unreached(X)<-node(X),!reach(X)"]
    nodes = max(10, n // 2)
    plan.table("start", ["x"], [["v0"]])
    plan.table("node", ["x"], [[f"v{k}"] for k in range(nodes)])
    plan.table("blocked", ["x"], [[f"v{k}"] for k in sorted(rng.sample(range(1, nodes), nodes // 10))])
    plan.table("e", ["x", "y"], random_edges(rng, nodes, n))
    # NOT IN over a subquery that reads no outer column is looked up in a
    # temporary index, where a correlated NOT EXISTS scans the table for
    # every row (no cell is NULL, so the two agree).
    plan.sql("CREATE TABLE reach AS WITH RECURSIVE r(c0) AS (SELECT c0 FROM start "
             "UNION SELECT e.c1 FROM e JOIN r ON e.c0 = r.c0 "
             "WHERE e.c1 NOT IN (SELECT c0 FROM blocked)) SELECT c0 FROM r")
    plan.sql("CREATE TABLE unreached AS SELECT c0 FROM node WHERE c0 NOT IN (SELECT c0 FROM reach)")
    plan.derived("reach(X)", "reach", 1, [])
    plan.derived("unreached(X)", "unreached", 1, [])
    return plan


def make(name, n, seed, folder):
    """Generates workload `name` at size n into `folder`."""
    # One stream per workload and size, so adding a workload changes no other.
    rng = random.Random(f"{seed}/{name}/{n}")
    globals()[name](n, rng, folder).write()
