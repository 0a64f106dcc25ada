// Runs an SQL script of `datalog --sql=duckdb` in DuckDB (an in-memory
// database, one thread), as sqlite3 and psql run theirs: every statement in
// order, and the rows of every query written to OUTPUT, one column's value
// and a line break per row.
//
//   node duckdb_script.mjs SCRIPT OUTPUT
//
// The statements are cut at the semicolons outside quotes and comments. A
// query of a table's rows is written by DuckDB's own CSV writer (COPY) into
// a scratch file that is then appended to OUTPUT, so that a million rows do
// not pass through JavaScript strings; the few other queries (the rule
// section, the header lines) are read as rows.
import fs from 'node:fs';
import path from 'node:path';
import { DuckDBInstance } from '@duckdb/node-api';

const [scriptFile, outFile] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const db = await instance.connect();
const out = fs.openSync(outFile, 'w');
const part = path.join(path.dirname(path.resolve(outFile)), `duckdb_part_${process.pid}.csv`);
const quote = (text) => `'${text.replaceAll("'", "''")}'`;

// The statements of the script, each without its semicolon.
function* statements(text) {
  let start = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === "'" || c === '"') {
      i = text.indexOf(c, i + 1);  // a doubled quote reads as two quoted texts
    } else if (c === '-' && text[i + 1] === '-') {
      i = text.indexOf('\n', i);
    } else if (c === ';') {
      yield text.slice(start, i);
      start = i + 1;
    }
    if (i < 0) break;
  }
}

function append(file) {
  const buffer = Buffer.alloc(1 << 20);
  const from = fs.openSync(file, 'r');
  for (let got; (got = fs.readSync(from, buffer, 0, buffer.length, null)) > 0;) fs.writeSync(out, buffer, 0, got);
  fs.closeSync(from);
}

for (const statement of statements(fs.readFileSync(scriptFile, 'utf8'))) {
  const sql = statement.replace(/^(\s|--[^\n]*\n)*/, '');
  if (!sql) continue;
  if (/^SELECT (c0|p0|CASE) /.test(sql)) {  // a table's rows; texts start SELECT '
    await db.run(`COPY (${sql}) TO ${quote(part)} (FORMAT csv, HEADER false, QUOTE '', ESCAPE '', DELIMITER ',')`);
    append(part);
  } else if (sql.startsWith('SELECT')) {
    const reader = await db.runAndReadAll(sql);
    for (const row of reader.getRows()) fs.writeSync(out, row[0] + '\n');
  } else {
    await db.run(sql);
  }
}
fs.closeSync(out);
fs.rmSync(part, { force: true });
