// A recursive component as PostgreSQL's PL/pgSQL: the semi-naive fixpoint
// that a run computes, in one DO block. Each table of the component has a
// table of new rows and one of the previous round's new rows (the delta); a
// first round evaluates every rule over the whole tables, each later round
// every rule once per atom over a table of the component, that atom reading
// the delta; a round's rows that the table does not hold yet, each once,
// are the next delta and join the table; a round that adds no row ends the
// loop. Every query is planned anew in each round (EXECUTE), as the tables
// grow. The block holds no '$' but its own quotes: a literal of the
// PostgreSQL dialect writes that byte as an escape.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "rules/rule_plan.h"
#include "sql/sql_rule.h"

// One table of the component, as the script holds it.
struct FixpointTable {
  std::string name;
  const SqlRelation* relation = nullptr;
};

// What the block reads and where its rules come from.
struct FixpointComponent {
  // Its tables that exist, in the component's order; every atom of `plans`
  // that names one of them reads it.
  std::vector<FixpointTable> tables;
  // The SQL tables it reads whose cells may be empty, with their widths: the
  // block stops with an error when one of them holds an empty cell, which a
  // set query cannot read as a run does.
  std::vector<std::pair<std::string, size_t>> guarded;
  // The rule lines, sorted, for the error.
  std::vector<int> lines;
};

// Writes the DO block that brings the component's tables to their fixpoint
// (with their rows in no particular order, duplicates included) to `out`,
// as it is made: a component of many rules makes a long block. Its
// statements are indented within it, so that no line of it starts with a
// CREATE or a DROP.
void write_fixpoint_block(const std::vector<RulePlan>& plans, const FixpointComponent& component,
                          const SqlRelations& tables, std::ostream& out);
