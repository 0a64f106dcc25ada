// One rule line as every back end needs it: the body's atoms with their source
// tables, variable columns and constants, the comparison and binding steps in
// body order, and the columns of the joined working tables that the head
// keeps. A plan exists only for a rule that can be evaluated: planning
// reports, once, what stops the rule, and then returns none. The evaluator
// executes a plan, the SQL script translates it.
#pragma once

#include <cstdint>
#include <forward_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/database.h"
#include "rules/rule_line.h"
#include "rules/schedule.h"
#include "text/name_positions.h"
#include "text/text_hash.h"

// An atom's terms as its plan reads them: the working columns (`wcols`, the
// positions of the variables among the terms, each a column of the working
// table), the constants that select the source's rows and, in the standard
// reading, the positions that must hold equal cells. The texts view the
// rule's text (or the plan's resolved names).
struct AtomReading {
  std::vector<std::string_view> terms;
  std::vector<int32_t> wcols;
  std::vector<std::pair<int32_t, std::string_view>> constants;
  // The standard reading only: pairs of term positions that hold one
  // variable, whose cells must be equal (the first position is in `wcols`,
  // the later one is not).
  std::vector<std::pair<int32_t, int32_t>> equal_columns;
};

// One body atom. Its working table has a column per variable, named after
// it; the constants select the source's rows. An atom of constants only adds
// no table: it is a test that the source holds a matching row. The plan
// keeps the atom's text and reads its terms from it when asked (read()), so
// that a long body of short atoms holds a few words per atom.
class AtomPlan {
 public:
  AtomPlan() = default;
  // `atom` views the rule line, which the plan's rule outlives; a negated
  // atom (the standard reading) is given without its "!".
  AtomPlan(const PieceView& atom, bool standard, bool negated);

  // The atom's text, and where it stands in its line.
  std::string_view text() const { return {text_start, text_length}; }
  PieceView piece() const { return {text(), column}; }
  // The terms, read from the text (or the renamed terms) afresh: costs the
  // atom's length.
  AtomReading read() const;
  // Reads the terms of `renamed` in place of the text's, in the same reading.
  void rename(std::vector<std::string_view> renamed);

  bool is_test() const { return test; }
  // The source's first column has no name and the atom leaves it in place
  // (its first term is a constant): the working table keeps no row and no
  // column name.
  bool unnamed() const { return no_names; }
  // The standard reading only: whether the atom is negated ("!").
  bool negated() const { return negation; }
  // Makes `source` the table that the atom reads.
  void read_from(const Table* source);
  // The names of the working table's columns.
  std::vector<std::string> column_names() const;

  // The table that the atom reads: read_from() sets it with what its first
  // column decides, a round of a fixpoint points it at a version of it.
  const Table* source = nullptr;

 private:
  const char* text_start = nullptr;
  // A negated atom's terms once an equality renamed one of its variables;
  // none for every other atom.
  std::unique_ptr<const std::vector<std::string_view>> renamed_terms;
  uint32_t text_length = 0;
  int32_t column = 0;
  bool standard = false;
  bool negation = false;
  bool test = false;
  bool no_names = false;
};

// A comparison or a binding of the body as a plan step: the text before its
// operator and the value after it view the rule's text (or a name the plan
// holds), so a long body of them holds no copy of its texts.
struct PlanStep {
  std::string_view column;
  std::string_view value;
  Operator op = Operator::none;
  int32_t number = 0;  // the value read as an integer
};

struct RulePlan {
  RulePlan() = default;
  RulePlan(RulePlan&&) = default;
  RulePlan& operator=(RulePlan&&) = default;
  // The negated atoms' terms may view `resolved_names`: a copy would view
  // the original's.
  RulePlan(const RulePlan&) = delete;
  RulePlan& operator=(const RulePlan&) = delete;

  const RuleLine* rule = nullptr;
  HeadProjection projection = HeadProjection::by_head_text;
  // The table the head derives.
  std::string table_name;
  std::vector<AtomPlan> atoms;
  // The comparisons (filters on the tables gathered so far) and the bindings
  // (one-row tables), in body order; items that do nothing are left out.
  std::vector<PlanStep> steps;
  // The columns of the left-to-right join of the working tables (the atoms'
  // in body order, then the bindings'), and those of them the head keeps.
  std::vector<std::string> joined_columns;
  std::vector<size_t> head_columns;
  // The head's terms, in order, for the projection by the head's variables:
  // the names of the result's columns (a constant's column is named by its
  // 1-based position in the head).
  std::vector<std::string> head_variables;

  // The forms of the standard reading (the projection by the head's
  // variables); all empty in a plain run.
  // The negated atoms: the rows of the joined table that one of them
  // matches are dropped. Every variable of theirs is a joined column.
  std::vector<AtomPlan> negations;
  // The comparisons of two terms, tested on the joined table; every
  // variable of theirs is a joined column.
  std::vector<TermComparison> tests;
  // One per head term: the joined column it takes its cells from, or, when
  // `constant` is set, the cell it writes in every row.
  struct HeadTerm {
    std::string source;
    bool constant = false;
  };
  std::vector<HeadTerm> head_terms;
  // The variables that an equality renamed in a negated atom or a step,
  // which its terms or column view: a list's names stay in place as it grows
  // and moves, and an empty one, as in most plans, costs a pointer.
  std::forward_list<std::string> resolved_names;

  // Whether the rule uses a form that acts after the joins: a test, a
  // negation, a head constant or a head column renamed.
  bool has_late_forms() const;

  // Whether the result takes a column of this name: by the head's text, a
  // substring test, not a match of whole variables; by the head's
  // variables, whether it is one of them.
  bool keeps(const std::string& column) const;
  // The positions among `names` (a working table's columns) of the result's
  // columns, in the result's order.
  std::vector<int32_t> result_columns(const std::vector<std::string>& names) const;

  // The answer of keeps() for every joined column, found once: bit k
  // answers for joined_columns[k] (the first of its name). A plan of many
  // joined columns finds a name's position through an index; one of at
  // most kFewJoined (most plans, which then hold no index) compares them.
  static constexpr size_t kFewJoined = 16;
  // Sets the answers, one per joined column.
  void set_kept(const std::vector<bool>& kept);
  // Makes joined column k one that the result takes.
  void keep_joined(size_t k);
  // The position of a joined column of this name, or -1.
  int32_t joined_position(std::string_view column) const;
  // Makes the index of the joined columns, when they are many.
  void index_joined_columns();
  // Sets the joined columns that the tests and negations read after the
  // joins (sorted).
  void set_late_columns(std::vector<std::string> columns);
  // Those columns; none for most plans.
  const std::vector<std::string>& late_columns() const;

 private:
  // The answers fit in one word for up to kKeptBits joined columns, as in
  // nearly every plan; a component of many rules holds all its plans.
  static constexpr size_t kKeptBits = 64;
  // What few plans need, made on first need: the answers past kKeptBits
  // joined columns, the index of the joined columns and the late columns.
  struct Lookups {
    std::vector<bool> kept;
    NamePositions positions;
    std::vector<std::string> late_columns;
  };
  Lookups& lookups_made();
  bool kept_at(size_t k) const;

  std::unique_ptr<Lookups> lookups;
  uint64_t kept_few = 0;
  bool kept_known = false;
};

// Whether `atom`, of `terms` terms, can read `source`: more terms than the
// table has columns is an error, fewer a warning, both at the atom's column.
bool atom_fits(const RuleLine& rule, const PieceView& atom, size_t terms, const Table& source,
               Diagnostics& diagnostics);

// Tables that stand in, by name, for tables the database does not hold yet.
using StandIns = TextMap<const Table*>;

// Why a rule has no plan, for a back end that shows it (the picture).
struct PlanFailure {
  enum class Reason {
    none,
    missing_table,
    too_many_terms,
    no_rows_to_take,
    head_names_no_column,
    unsafe_head_variable,
    unsafe_variable,
    unusable_binding
  };
  Reason reason = Reason::none;
  std::string table;  // the table an atom reads, for the first two
};

// How a rule is planned, besides the catalog it reads.
struct PlanOptions {
  // Where items with no operator write their console text, as the run's
  // transcript shows them; none for a back end that shows no transcript.
  std::ostream* console = nullptr;
  // The rules still to come, so that a missing table can name the later rule
  // that derives it; none where no later rule can derive it.
  const PendingRules* pending = nullptr;
  // Which columns the result has.
  HeadProjection projection = HeadProjection::by_head_text;
  // Tables that stand in for tables the catalog lacks; none for none.
  const StandIns* stand_ins = nullptr;
};

// A plan, or why the rule has none.
struct PlanResult {
  std::optional<RulePlan> plan;
  // Without a plan: the reason, reported already.
  PlanFailure failure;
};

// The plan of `rule` over the tables `catalog` holds now (or, for a name it
// lacks, the one the options' stand-ins give), or the reason the rule cannot
// be evaluated, reported to `diagnostics`. A "did you mean" hint spends from
// the diagnostics' search budget.
PlanResult plan_rule(const Database& catalog, const RuleLine& rule, const PlanOptions& options,
                     Diagnostics& diagnostics);
