// One rule into one table: each body atom of the rule's plan becomes a working
// table whose columns are named after its variables (constants select rows
// and drop their column), comparisons filter those tables or add one-row
// binding tables, the tables are joined left to right, and the head keeps the
// columns it names.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>

#include "database/database.h"
#include "evaluation/stable_tables.h"
#include "rules/rule_plan.h"

// The rule's table, printed between banners; nothing when the rule cannot be
// evaluated (the reason is reported). `pending`, when given, holds the rules
// still to come.
std::optional<Table> evaluate_rule(const Database& db, const RuleLine& rule, std::ostream& console,
                                   Diagnostics& diagnostics, const PendingRules* pending = nullptr,
                                   HeadProjection projection = HeadProjection::by_head_text);

// Prints a derived table between the banners of a result.
void print_result(std::ostream& console, const Table& result);

// The table of a plan over the tables it reads, printed to `console` between
// banners; a warning about its rows goes to `diagnostics`.
Table execute_plan(const RulePlan& plan, std::ostream& console, Diagnostics& diagnostics);
// The negated atoms' working tables, each with its index, kept across the
// evaluations of one step: a table read negated is whole before the step
// that reads it, so it does not change while the step lasts, and a fixpoint
// indexes it once, not once per round.
class NegatedTables {
 public:
  NegatedTables();
  ~NegatedTables();
  NegatedTables(const NegatedTables&) = delete;
  NegatedTables& operator=(const NegatedTables&) = delete;

  struct Entry;
  // The entry of a negated atom of a plan, made on its first use.
  const Entry& of(const AtomPlan& negation);

 private:
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries;
};

// Whether the atom's working table holds every row and column of its
// source, in their order: an index of the source is one of it.
bool reads_whole_rows(const AtomPlan& atom);

// The same table, not printed; `negated` keeps the negated atoms' tables
// for later evaluations of the step (none: they are made for this one).
Table compute_plan(const RulePlan& plan, Diagnostics& diagnostics, NegatedTables* negated = nullptr);
// Its set of rows: no join writes a row twice, so a result that many
// derivations give costs memory for its rows, not for its derivations. The
// working tables of atoms over stable tables, and their indexes, come from
// `stable` (and are kept there) when it is given. `held`, when given, holds
// rows that the result may leave out, as the table it is merged into holds
// them already: most of them are never written. `none_held`, when given,
// tells whether the result holds none of them.
Table compute_set(const RulePlan& plan, Diagnostics& diagnostics, StableTables* stable, NegatedTables* negated,
                  const RowSet* held, bool* none_held);
