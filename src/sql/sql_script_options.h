// What a user asks of the SQL script: the engine it is written for, and
// whether the stored tables' rows go into it. Kept apart from the script's
// writer, so that reading the command line needs nothing of the database.
#pragma once

#include "sql/sql_dialect.h"

struct SqlScriptOptions {
  SqlDialect dialect = SqlDialect::portable;
  // Leaves out the stored tables' creation and rows: they sit in the engine.
  bool rules_only = false;
};
