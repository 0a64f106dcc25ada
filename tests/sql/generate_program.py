#!/usr/bin/python3
"""Writes a random datalog input for the SQL checker, deterministic by seed.

    generate_program.py [--seed S] [--rules R] [--tables T] [--utf8] > input.txt

The program is meant to reach every corner where the program's semantics are
not SQL's: cells that read as integers in odd ways (blanks, signs, letters
after the digits, values past 32 bits), constants with quotes, empty cells
(so tables end early and merges pad), repeated variables, variables that
occur once, heads that keep columns by a substring test, bindings, all-
constant atoms, several rules for one table with different widths, body
atoms written unlike their heads, rules for stored tables, and texts that
SQL must quote with care (quotes, backslashes, semicolons, non-UTF-8 bytes).
Rules only read tables defined before them, so there is no cycle.
"""

import argparse
import random
import sys

VALUES = ["1", "2", "3", "5", "7", "10", "-3", " 7", "\t4", "007", "12abc", "+5", "- 5", "0", "00",
          "abc", "x", "y", "'a'", "'b'", "a b", "q'uote", "back\\slash", "back\\\\two", "semi;colon",
          "'; DROP TABLE t1; --", "(paren", "99999999999", "-2147483649", "2147483647", "-2147483648",
          "9", "10", "100", "B", "a", "\u00e9t\u00e9", "\xff\xfe", "Z", "#hash", "<-", "=5"]
VARIABLES = ["X", "Y", "Z", "W", "A", "B", "XY", "0", "abc"]
NUMBERS = [-2147483648, -5, -3, 0, 1, 3, 5, 7, 9, 10, 12, 100, 2147483647]


def cell(rng):
    return rng.choice(VALUES)


def stored_table(rng, index):
    width = rng.choice([1, 1, 2, 2, 2, 3, 3, 4, 6])
    columns = [rng.choice(["a", "b", "c", "", "n m", "c"]) + str(k) for k in range(width)]
    if rng.random() < 0.05:
        columns[0] = ""  # a first column without a name hides every row
        unnamed_first.add(f"s{index}")
    lines = []
    for _ in range(rng.randrange(0, 9)):
        cells = [cell(rng) for _ in range(width)]
        if width > 1 and rng.random() < 0.3:
            cells[rng.randrange(1, width)] = ""
        if rng.random() < 0.15:
            cells = cells[:rng.randrange(1, width + 1)]  # fewer cells than columns
        if rng.random() < 0.03:
            cells[0] = ""  # skipped by the loader, with an error
        if rng.random() < 0.05:
            cells[-1] += "\r"
        lines.append(",".join(cells))
    return f"s{index}", f"s{index}(" + ",".join(columns) + ")", width, lines


def term(rng):
    r = rng.random()
    if r < 0.7:
        return rng.choice(VARIABLES[:6])
    if r < 0.8:
        return rng.choice(VARIABLES[6:])
    return rng.choice(["1", "2", "5", "7", "'a'", "'b'", "-3", "12abc", "007"])


def is_constant(text):
    digits = text.lstrip(" \t\n\v\f\r").lstrip("+-")
    return text.startswith("'") or digits[:1].isdigit() and int("0" + "".join(
        c for c in digits[:len(digits) - len(digits.lstrip("0123456789"))])) != 0


unnamed_first = set()
# How many rules lie between a derived table and the stored ones, at most.
MAX_LEVEL = 3
levels = {}


def atom(rng, name, width, derived_heads):
    if name in derived_heads and rng.random() < 0.85:
        return rng.choice(derived_heads[name])  # written like a head, so ordered after it
    count = rng.randrange(1, width + 1) if rng.random() < 0.9 else width + 1
    terms = [term(rng) for _ in range(count)]
    if name in unnamed_first and is_constant(terms[0]):
        # Its rows would be hidden and its names lost, which a merge into the
        # result turns into names taken from rows: the script refuses that.
        terms[0] = "X"
    if name in derived_heads:
        # Written unlike every head, now and later: heads hold none of these.
        terms[rng.randrange(count)] = rng.choice(VARIABLES[6:] + ["5", "'a'"])
    return f"{name}(" + ",".join(terms) + ")"


def comparison(rng):
    variable = rng.choice(VARIABLES[:6])
    op = rng.choice([">", "<", ">=", "<=", "=", "="])
    if op == "=":
        return variable + "=" + rng.choice(["5", "7", "007", " 3", "-2", "'a'", "0", "Y", "5\r"])
    return variable + op + str(rng.choice(NUMBERS))


def rule(rng, index, tables, derived_heads, readable):
    """One rule for a new or an earlier derived table, over earlier tables."""
    existing = [name for name in derived_heads if rng.random() < 0.02]
    if existing and rng.random() < 0.5:
        name = existing[0]
    elif rng.random() < 0.01:
        name = rng.choice(tables)[0]  # a rule for a stored table is never evaluated
    else:
        name = f"d{index}"
    # A rule for an earlier table reads only what that table's first rule
    # could: anything later may depend on the table, and close a cycle.
    sources = [table for table in readable.get(name, tables) if table[0] != name]
    # Products of products grow without bound: a body reads at most one
    # derived table of a level below the last, and then one stored table.
    stored = [table for table in sources if table[0].startswith("s")]
    derived = [table for table in sources if levels.get(table[0], 0) < MAX_LEVEL and not table[0].startswith("s")]
    if derived and rng.random() < 0.5:
        picked = [rng.choice(derived)] + rng.sample(stored, rng.choice([0, 1]))
    else:
        picked = [rng.choice(stored) for _ in range(rng.choice([1, 1, 2, 2, 3]))]
    rng.shuffle(picked)
    body = [atom(rng, source, width, derived_heads) for source, width in picked]
    level = 1 + max(levels.get(source, 0) for source, _ in picked)
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3])):
        body.insert(rng.randrange(len(body) + 1), comparison(rng))
    variables = [v for v in VARIABLES[:6] if any(v in item for item in body)] or ["X"]
    head_vars = rng.sample(variables, rng.randrange(1, len(variables) + 1))
    head = f"{name}(" + ",".join(head_vars) + ")"
    if rng.random() < 0.05:
        head = f"{name}{head_vars[0]}(" + ",".join(head_vars[1:] or ["Q"]) + ")"
    return head, head + "<-" + ",".join(body), level


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rules", type=int, default=3000)
    parser.add_argument("--tables", type=int, default=40)
    parser.add_argument("--utf8", action="store_true", help="only UTF-8 texts (DuckDB holds no others)")
    args = parser.parse_args()
    if args.utf8:
        VALUES.remove("\xff\xfe")
    rng = random.Random(args.seed)
    stored = [stored_table(rng, k) for k in range(1, args.tables + 1)]
    tables = [(name, width) for name, _, width, _ in stored]
    derived_heads = {}
    readable = {}
    lines = []
    for index in range(1, args.rules + 1):
        head, line, level = rule(rng, index, tables, derived_heads, readable)
        lines.append(line)
        name = head[:head.index("(")]
        if name.startswith("d"):
            if name not in derived_heads:
                readable[name] = list(tables)
                levels[name] = level
                # Later rules may read it: its width is that of its first head.
                tables.append((name, head.count(",") + 1))
            derived_heads.setdefault(name, []).append(head)
        # Keep later bodies from piling products of products on each other.
        if len(tables) > args.tables + 60:
            tables.pop(args.tables + rng.randrange(len(tables) - args.tables))
    text = "\n".join(lines) + "\n\n" + "\n\n".join(header + "\n" + "".join(row + "\n" for row in rows)
                                                     for _, header, _, rows in stored)
    # The two characters U+00FF U+00FE stand for the bytes 0xff 0xfe, which
    # are no UTF-8.
    sys.stdout.buffer.write(text.encode("utf-8").replace("\u00ff\u00fe".encode(), b"\xff\xfe"))


if __name__ == "__main__":
    main()
