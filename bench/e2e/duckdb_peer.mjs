// The DuckDB peer of the end-to-end benchmark: runs one workload's plan
// (plan.json, written by workloads.py) in an in-memory database with THREADS
// threads (default 1), and writes every table to OUTPUT in the program's
// output layout.
//
//   node duckdb_peer.mjs PLAN OUTPUT SCRATCH_DIR [THREADS]
//
// Large tables are written by DuckDB's own CSV writer (COPY) into a scratch
// file that is then appended to OUTPUT in 1 MiB pieces, so neither the rows
// nor the file pass through JavaScript strings or sit whole in memory. Small
// tables (the chain workload has 10,000 of 10 rows) are read as rows instead,
// since one COPY per table would cost more than the rows themselves.
import fs from 'node:fs';
import path from 'node:path';
import { DuckDBInstance } from '@duckdb/node-api';

const [planFile, outFile, scratch, threads = '1'] = process.argv.slice(2);
const plan = JSON.parse(fs.readFileSync(planFile, 'utf8'));

const instance = await DuckDBInstance.create(':memory:', { threads });
const db = await instance.connect();

const quote = (text) => `'${text.replaceAll("'", "''")}'`;

for (const table of plan.stored) {
  const columns = Array.from({ length: table.width }, (_, j) => `'c${j}': 'VARCHAR'`).join(', ');
  // No quoting, no type detection: every cell is read as the text it is.
  await db.run(`CREATE TABLE ${table.name} AS SELECT * FROM read_csv(${quote(table.file)}, ` +
               `header = false, delim = ',', quote = '', escape = '', auto_detect = false, ` +
               `columns = {${columns}})`);
}
for (const step of plan.steps) {
  if (!step.only || step.only === 'duckdb') await db.run(step.sql);
}

const out = fs.openSync(outFile, 'w');
fs.writeSync(out, plan.rules.map((rule) => rule + '\n').join(''));
const part = path.join(scratch, 'duckdb_part.csv');
const buffer = Buffer.alloc(1 << 20);
for (const output of plan.outputs) {
  fs.writeSync(out, `\n${output.header}\n`);
  // A stored table is read in insertion order: DuckDB keeps it for queries
  // without ORDER BY (preserve_insertion_order is on by default).
  const order = output.order.length === 1 && output.order[0] === 'rowid'
    ? '' : ` ORDER BY ${output.order.join(', ')}`;
  const query = `SELECT ${output.columns.join(', ')} FROM ${output.table}${order}`;
  if (output.small) {
    const reader = await db.runAndReadAll(query);
    const lines = reader.getRows().map((row) => row.join(',') + '\n');
    fs.writeSync(out, lines.join(''));
    continue;
  }
  await db.run(`COPY (${query}) TO ${quote(part)} (FORMAT csv, HEADER false, DELIMITER ',', QUOTE '')`);
  const from = fs.openSync(part, 'r');
  for (let got; (got = fs.readSync(from, buffer, 0, buffer.length, null)) > 0;) {
    fs.writeSync(out, buffer, 0, got);
  }
  fs.closeSync(from);
}
fs.closeSync(out);
fs.rmSync(part, { force: true });
