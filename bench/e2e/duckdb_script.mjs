// Runs an SQL script of `datalog --sql=duckdb` in DuckDB (an in-memory
// database, one thread), as sqlite3 and psql run theirs: every statement in
// order, and the rows of every query written to OUTPUT, one column's value
// and a line break per row.
//
//   node duckdb_script.mjs SCRIPT OUTPUT
import fs from 'node:fs';
import { DuckDBInstance, StatementType } from '@duckdb/node-api';

const [scriptFile, outFile] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const db = await instance.connect();
const out = fs.openSync(outFile, 'w');

const statements = await db.extractStatements(fs.readFileSync(scriptFile, 'utf8'));
for (let k = 0; k < statements.count; ++k) {
  const prepared = await statements.prepare(k);
  if (prepared.statementType !== StatementType.SELECT) {
    await prepared.run();
    continue;
  }
  const result = await prepared.stream();
  for (let chunk; (chunk = await result.fetchChunk()) && chunk.rowCount > 0;) {
    fs.writeSync(out, chunk.getColumnValues(0).join('\n') + '\n');
  }
}
fs.closeSync(out);
