#include "rules/rule_plan.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/evaluation_messages.h"
#include "text/console_texts.h"
#include "text/scanning.h"
#include "text/substring_index.h"

namespace {

// The working columns and constants of an atom as a plain run reads it.
void read_plain_terms(AtomReading& reading) {
  // Made to measure: a wide atom's lists are never held twice while they
  // grow.
  const auto constants = static_cast<size_t>(std::count_if(reading.terms.begin(), reading.terms.end(), is_constant));
  reading.constants.reserve(constants);
  reading.wcols.reserve(reading.terms.size() - constants);
  for (int32_t count = 0; count < static_cast<int32_t>(reading.terms.size()); ++count) {
    const std::string_view term = reading.terms[static_cast<size_t>(count)];
    if (is_constant(term)) {
      reading.constants.emplace_back(count, term);
    } else {
      reading.wcols.push_back(count);
    }
  }
}

// The same in the standard reading: a variable keeps the column of its first
// occurrence, its later ones must hold the same cell, and "_" takes none. A
// few terms find a variable's first occurrence among the working columns so
// far, many through a map: an atom is read afresh wherever it is used.
void read_standard_terms(AtomReading& reading) {
  constexpr size_t kFewTerms = 16;
  const bool many = reading.terms.size() > kFewTerms;
  std::unordered_map<std::string_view, int32_t> first;
  // The position of the first occurrence of variable `text`, now at `count`.
  const auto first_of = [&](std::string_view text, int32_t count) {
    if (many) return first.emplace(text, count).first->second;
    for (const int32_t wcol : reading.wcols) {
      if (reading.terms[static_cast<size_t>(wcol)] == text) return wcol;
    }
    return count;
  };
  reading.constants.reserve(
      static_cast<size_t>(std::count_if(reading.terms.begin(), reading.terms.end(),
                                        [](auto text) { return standard_term_kind(text) == Term::Kind::constant; })));
  for (int32_t count = 0; count < static_cast<int32_t>(reading.terms.size()); ++count) {
    const std::string_view text = reading.terms[static_cast<size_t>(count)];
    const Term::Kind kind = standard_term_kind(text);
    if (kind == Term::Kind::constant) {
      // The constant's cell is the term's text, or the text between its
      // double quotes.
      reading.constants.emplace_back(count, is_double_quoted(text) ? text.substr(1, text.size() - 2) : text);
    } else if (kind == Term::Kind::variable) {
      const int32_t seen = first_of(text, count);
      if (seen == count) {
        reading.wcols.push_back(count);
      } else {
        reading.equal_columns.emplace_back(seen, count);
      }
    }
  }
}

}  // namespace

AtomPlan::AtomPlan(const PieceView& atom, bool standard, bool negated)
    : text_start(atom.text.data()),
      text_length(static_cast<uint32_t>(atom.text.size())),
      column(atom.column),
      standard(standard),
      negation(negated) {
  test = read().wcols.empty();
}

AtomReading AtomPlan::read() const {
  AtomReading reading{renamed_terms ? *renamed_terms : atom_term_texts(text()), {}, {}, {}};
  if (standard) {
    read_standard_terms(reading);
  } else {
    read_plain_terms(reading);
  }
  return reading;
}

void AtomPlan::rename(std::vector<std::string_view> renamed) {
  renamed_terms = std::make_unique<const std::vector<std::string_view>>(std::move(renamed));
  test = read().wcols.empty();
}

std::vector<std::string> AtomPlan::column_names() const {
  const AtomReading reading = read();
  std::vector<std::string> names;
  names.reserve(reading.wcols.size());
  for (int32_t wcol : reading.wcols)
    names.push_back(no_names ? std::string() : std::string(reading.terms[static_cast<size_t>(wcol)]));
  return names;
}

void AtomPlan::read_from(const Table* source) {
  this->source = source;
  // The first column stays in place when no variable takes it.
  const AtomReading reading = read();
  no_names = !reading.terms.empty() && source->get_matrix().get(0, 0).empty() &&
             (reading.wcols.empty() || reading.wcols[0] != 0);
}

int32_t RulePlan::joined_position(std::string_view column) const {
  if (lookups && !lookups->positions.empty()) return lookups->positions.find(column, joined_columns);
  const auto found = std::find(joined_columns.begin(), joined_columns.end(), column);
  return found == joined_columns.end() ? -1 : static_cast<int32_t>(found - joined_columns.begin());
}

bool RulePlan::keeps(const std::string& column) const {
  if (kept_known) {
    const int32_t position = joined_position(column);
    if (position >= 0) return kept_at(static_cast<size_t>(position));
  }
  if (projection == HeadProjection::by_head_variables) {
    const auto is_source = [&column](const HeadTerm& term) { return !term.constant && term.source == column; };
    const std::vector<std::string>& late = late_columns();
    return std::any_of(head_terms.begin(), head_terms.end(), is_source) ||
           std::find(late.begin(), late.end(), column) != late.end();
  }
  return contains(rule->head(), column);
}

void RulePlan::index_joined_columns() {
  if (joined_columns.size() > kFewJoined) lookups_made().positions = NamePositions(joined_columns);
}

void RulePlan::set_kept(const std::vector<bool>& kept) {
  kept_known = true;
  kept_few = 0;
  if (lookups) lookups->kept.clear();
  if (kept.size() > kKeptBits) {
    lookups_made().kept = kept;
    return;
  }
  for (size_t k = 0; k < kept.size(); ++k) {
    if (kept[k]) kept_few |= uint64_t{1} << k;
  }
}

void RulePlan::keep_joined(size_t k) {
  if (lookups && !lookups->kept.empty()) {
    lookups->kept[k] = true;
  } else {
    kept_few |= uint64_t{1} << k;
  }
}

bool RulePlan::kept_at(size_t k) const {
  if (lookups && !lookups->kept.empty()) return lookups->kept[k];
  return (kept_few >> k) & 1U;
}

void RulePlan::set_late_columns(std::vector<std::string> columns) {
  if (!columns.empty() || lookups) lookups_made().late_columns = std::move(columns);
}

const std::vector<std::string>& RulePlan::late_columns() const {
  static const std::vector<std::string> none;
  return lookups ? lookups->late_columns : none;
}

RulePlan::Lookups& RulePlan::lookups_made() {
  if (!lookups) lookups = std::make_unique<Lookups>();
  return *lookups;
}

std::vector<int32_t> RulePlan::result_columns(const std::vector<std::string>& names) const {
  std::vector<int32_t> columns;
  if (projection == HeadProjection::by_head_text) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (keeps(names[i])) columns.push_back(static_cast<int32_t>(i));
    }
    return columns;
  }
  // Each variable takes the first column of its name, found by name: a wide
  // head over a wide table costs their widths, not their product.
  std::unordered_map<std::string_view, int32_t> first_of;
  for (size_t i = names.size(); i-- > 0;) first_of[names[i]] = static_cast<int32_t>(i);
  for (const HeadTerm& term : head_terms) {
    if (term.constant) continue;
    const auto found = first_of.find(term.source);
    if (found != first_of.end()) columns.push_back(found->second);
  }
  return columns;
}

bool RulePlan::has_late_forms() const {
  if (!tests.empty() || !negations.empty()) return true;
  for (size_t k = 0; k < head_terms.size(); ++k) {
    if (head_terms[k].constant || head_terms[k].source != head_variables[k]) return true;
  }
  return false;
}

bool atom_fits(const RuleLine& rule, const PieceView& atom, size_t terms, const Table& source,
               Diagnostics& diagnostics) {
  const std::string table_name(atom_name(atom.text));
  const auto count = static_cast<int64_t>(terms);
  const int32_t width = source.get_matrix().get_y();
  if (count > width) {
    diagnostics.error(rule.line, atom.column,
                      message::too_many_terms(std::string(atom.text), count, table_name, width));
    return false;
  }
  if (count < width)
    diagnostics.warning(rule.line, atom.column, message::fewer_terms(std::string(atom.text), count, table_name, width));
  return true;
}

namespace {

// What planning one rule needs besides the database.
struct Planning {
  const RuleLine& rule;
  Diagnostics& diagnostics;
  const PlanOptions& options;
  PlanFailure& failure;

  // Reports why the rule cannot be evaluated, and keeps the reason.
  void fail(int column, const std::string& message, PlanFailure::Reason reason, const std::string& table = {}) const {
    diagnostics.error(rule.line, column, message);
    failure = {reason, table};
  }
};

// Why a table the atom reads is not there: a rule derives it later (the
// atom, written unlike its head, is not ordered after it), or the nearest
// name of a table that is.
std::string missing_table(const Database& db, const Planning& planning, const PieceView& atom) {
  const std::string table_name(atom_name(atom.text));
  const RuleLine* later = planning.options.pending ? planning.options.pending->deriving(table_name) : nullptr;
  if (later)
    return message::missing_table_derived_later(table_name, std::string(atom.text), later->line,
                                                std::string(later->head()));
  // The search for a hint costs much on many long names; it is made only
  // while a message with a hint is still shown (any hint words it alike).
  const std::string any_hint = table_name + "?";
  const bool hint_shown =
      planning.diagnostics.would_show("error", message::missing_table(table_name, std::string(atom.text), any_hint));
  return message::missing_table(
      table_name, std::string(atom.text),
      hint_shown ? db.similar_table_name(table_name, planning.diagnostics.search_budget()) : std::string());
}

// The source table of an atom, checked against the atom's terms; null (with
// the reason reported at the atom's column) when the rule cannot use it.
const Table* atom_source(const Database& db, const Planning& planning, const PieceView& atom, size_t terms) {
  const std::string table_name(atom_name(atom.text));
  const Table* source = db.find_table(table_name);
  const StandIns* stand_ins = planning.options.stand_ins;
  if (!source && stand_ins) {
    // A stand-in is as wide as the widest atom that reads it: the atom is
    // checked against the table that takes its place.
    const auto stand_in = stand_ins->find(table_name);
    if (stand_in != stand_ins->end()) return stand_in->second;
  }
  if (!source) {
    planning.fail(atom.column, missing_table(db, planning, atom), PlanFailure::Reason::missing_table, table_name);
    return nullptr;
  }
  if (!atom_fits(planning.rule, atom, terms, *source, planning.diagnostics)) {
    planning.failure = {PlanFailure::Reason::too_many_terms, table_name};
    return nullptr;
  }
  return source;
}

// The plan of an atom, whose text and terms view the rule line; a negated
// one (standard reading) is given without its "!".
std::optional<AtomPlan> plan_atom(const Database& db, const Planning& planning, const PieceView& atom, bool standard,
                                  bool negated = false) {
  AtomPlan plan(atom, standard, negated);
  const Table* source = atom_source(db, planning, atom, plan.read().terms.size());
  if (!source) return std::nullopt;
  plan.read_from(source);
  return plan;
}

// The view of `text` within `side`, the piece of the rule line it was read
// from (the piece itself, or the text between its quotes); a text the piece
// does not hold is kept by the plan.
std::string_view view_within(RulePlan& plan, std::string_view side, const std::string& text) {
  const size_t at = side.find(text);
  if (at == std::string_view::npos) return plan.resolved_names.emplace_front(text);
  return side.substr(at, text.size());
}

// The step of a comparison read from `item`: its column is the item's text
// before the operator, its value the text after it.
PlanStep step_of(std::string_view item, const Comparison& comparison) {
  return {item.substr(0, comparison.column.size()), item.substr(item.size() - comparison.value.size()), comparison.op,
          comparison.number};
}

// An equality of a variable and a constant binds the variable to the
// constant's cell, as a plain binding does; `item` is the equality's text.
std::optional<PlanStep> as_binding(RulePlan& plan, const TermComparison& test, std::string_view item,
                                   const Comparison& comparison) {
  if (test.op != Operator::equal) return std::nullopt;
  const bool left = test.left.is_variable();
  const Term* variable = left ? &test.left : &test.right;
  const Term* constant = left ? &test.right : &test.left;
  if (!variable->is_variable() || !constant->is_constant()) return std::nullopt;
  const PlanStep sides = step_of(item, comparison);
  return PlanStep{view_within(plan, left ? sides.column : sides.value, variable->text),
                  view_within(plan, left ? sides.value : sides.column, constant->text), Operator::equal,
                  read_integer(constant->text)};
}

// Why a binding's text can stand in no working table, or nothing: a cell
// ends at ')' when a data line is read, so no saved row could hold it, and
// a row whose first cell is empty ends its table, so the binding's one row
// would be gone before the join.
std::string unusable_binding(const PlanStep& binding, std::string_view item) {
  if (binding.value.find(')') != std::string::npos) return message::binding_holds_no_cell(std::string(item));
  if (binding.value.empty()) return message::binding_to_empty_text(std::string(item));
  return {};
}

// Whether an item may be a comparison: every operator has one of these.
bool has_operator_sign(std::string_view item) { return item.find_first_of("=<>") != std::string_view::npos; }

// The comparison of two terms at item k (standard reading): a binding step
// of the plan or, when it binds nothing, one of `tests`. False when the
// binding can stand in no table (reported).
bool plan_term_comparison(const Planning& planning, size_t k, const Comparison& comparison, RulePlan& plan,
                          std::vector<TermComparison>& tests) {
  const RuleLine& rule = planning.rule;
  const std::string_view item = rule.items()[k];
  const int right_column = rule.item_column(k) + static_cast<int>(item.size() - comparison.value.size());
  TermComparison test{read_compared_term(comparison.column), comparison.op, read_compared_term(comparison.value),
                      rule.item_column(k), right_column};
  const std::optional<PlanStep> binding = as_binding(plan, test, item, comparison);
  if (!binding) {
    tests.push_back(std::move(test));
    return true;
  }
  if (const std::string problem = unusable_binding(*binding, item); !problem.empty()) {
    planning.fail(test.left.is_variable() ? test.right_column : test.column, problem,
                  PlanFailure::Reason::unusable_binding);
    return false;
  }
  plan.steps.push_back(*binding);
  return true;
}

// The comparison items that act, in body order, into the plan's steps: a
// binding whose value reads as 0 binds nothing, and an item with no operator
// only shows its text. In the standard reading, a comparison of two terms
// goes to `tests` (with the columns of the line where it and its right side
// stand) instead. False when a binding can stand in no table (reported).
bool plan_steps(const Planning& planning, bool standard, RulePlan& plan, std::vector<TermComparison>& tests) {
  const RuleLine& rule = planning.rule;
  std::ostream* console = planning.options.console;
  const std::unordered_set<std::string_view> variables =
      standard ? standard_variables(rule) : std::unordered_set<std::string_view>();
  // Reserved for every item that may act, a long body's steps are never held
  // twice while their vector grows.
  plan.steps.reserve(static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), [](auto item) {
    return !is_table_atom(item) && has_operator_sign(item);
  })));
  for (size_t k = 0; k < rule.items().size(); ++k) {
    const std::string_view item = rule.items()[k];
    if (is_table_atom(item)) continue;
    const Comparison comparison = standard ? read_standard_comparison(item) : read_comparison(item);
    if (comparison.op == Operator::none) {
      if (console) *console << console_text::kNoOperator;
    } else if (standard && is_term_comparison(comparison, variables)) {
      if (!plan_term_comparison(planning, k, comparison, plan, tests)) return false;
    } else if (comparison.op != Operator::equal || comparison.number != 0) {
      plan.steps.push_back(step_of(item, comparison));
    }
  }
  return true;
}

// A join keeps the left side's columns and adds the right side's that the
// left has no column of that name for; `left` holds the names so far. A name
// the right side holds twice is added twice, as the join keeps both columns.
void join_names(std::vector<std::string>& joined, std::unordered_set<std::string>& left,
                const std::vector<std::string>& right) {
  const size_t before = joined.size();
  for (const std::string& name : right) {
    if (!left.contains(name)) joined.push_back(name);
  }
  left.insert(joined.begin() + static_cast<std::ptrdiff_t>(before), joined.end());
}

void plan_joined_columns(RulePlan& plan) {
  std::unordered_set<std::string> names;
  for (const AtomPlan& atom : plan.atoms) {
    if (!atom.is_test()) join_names(plan.joined_columns, names, atom.column_names());
  }
  for (const PlanStep& step : plan.steps) {
    if (step.op == Operator::equal) join_names(plan.joined_columns, names, {std::string(step.column)});
  }
}

// The joined columns that a plain run keeps: those whose names the head's
// text holds.
void plan_kept_by_head_text(RulePlan& plan) {
  const std::vector<std::string_view> columns(plan.joined_columns.begin(), plan.joined_columns.end());
  plan.set_kept(occurrences_of(plan.rule->head(), columns));
}

// The head's terms, each read without the blanks at its ends (which warn by
// themselves); an empty term gives no column.
std::vector<Piece> head_variables(const RuleLine& rule) {
  std::vector<Piece> variables;
  for (const Piece& term : atom_term_pieces(rule.head(), 1)) {
    std::string variable(without_blanks(term.text));
    if (!variable.empty()) variables.push_back({std::move(variable), term.column});
  }
  return variables;
}

// The variables of the standard reading that an equality with a variable
// gives a value (Y in X=Y, when X has one and Y none), each with the
// variable whose cells it takes.
using Aliases = std::unordered_map<std::string, std::string>;

std::string resolved(const Aliases& aliases, const std::string& variable) {
  const auto found = aliases.find(variable);
  return found == aliases.end() ? variable : found->second;
}

void resolve(const Aliases& aliases, Term& term) {
  if (term.is_variable()) term.text = resolved(aliases, term.text);
}

// Takes from the tests each equality of two variables of which one has a
// value (a joined column) and the other none: the other becomes an alias of
// it, until no such equality is left.
Aliases take_aliases(std::vector<TermComparison>& tests, std::unordered_set<std::string>& bound) {
  Aliases aliases;
  for (bool changed = true; changed;) {
    changed = false;
    for (auto test = tests.begin(); test != tests.end();) {
      const bool both_variables = test->left.is_variable() && test->right.is_variable();
      const bool left = bound.count(test->left.text) != 0, right = bound.count(test->right.text) != 0;
      if (test->op != Operator::equal || !both_variables || left == right) {
        ++test;
        continue;
      }
      const std::string& from = left ? test->left.text : test->right.text;
      const std::string& to = left ? test->right.text : test->left.text;
      aliases[to] = resolved(aliases, from);
      bound.insert(to);
      test = tests.erase(test);
      changed = true;
    }
  }
  return aliases;
}

// Every variable of a test must have a value: the first that has none is
// reported at its column, and the rule is unsafe.
bool tests_are_safe(const Planning& planning, std::vector<TermComparison>& tests, const Aliases& aliases,
                    const std::unordered_set<std::string>& bound) {
  for (TermComparison& test : tests) {
    for (const auto& [term, column] : {std::pair{&test.left, test.column}, std::pair{&test.right, test.right_column}}) {
      if (term->kind == Term::Kind::constant) continue;
      resolve(aliases, *term);
      if (term->kind == Term::Kind::anonymous || !bound.count(term->text)) {
        planning.fail(column, message::unsafe_compared_variable(term->text), PlanFailure::Reason::unsafe_variable);
        return false;
      }
    }
  }
  return true;
}

// Plans the negated atoms, each variable replaced by the variable whose
// cells it takes; every variable must have a value, else the first that has
// none is reported at its column.
bool plan_negations(const Database& db, const Planning& planning, RulePlan& plan, const Aliases& aliases,
                    const std::unordered_set<std::string>& bound) {
  const RuleLine& rule = planning.rule;
  for (size_t k = 0; k < rule.items().size(); ++k) {
    if (!is_negated_atom(rule.items()[k])) continue;
    const PieceView atom{rule.items()[k].substr(1), rule.item_column(k) + 1};
    std::optional<AtomPlan> negation = plan_atom(db, planning, atom, true, true);
    if (!negation) return false;
    // An alias may make two variables one: the terms are read again.
    std::vector<std::string_view> terms = negation->read().terms;
    bool renamed = false;
    for (std::string_view& term : terms) {
      const auto alias = aliases.find(std::string(term));
      if (standard_term_kind(term) != Term::Kind::variable || alias == aliases.end()) continue;
      term = plan.resolved_names.emplace_front(alias->second);
      renamed = true;
    }
    if (renamed) negation->rename(std::move(terms));
    const AtomReading reading = negation->read();
    const std::vector<Piece> pieces = atom_term_pieces(atom.text, atom.column);
    for (int32_t column : reading.wcols) {
      if (bound.count(std::string(reading.terms[static_cast<size_t>(column)]))) continue;
      const Piece& term = pieces[static_cast<size_t>(column)];
      planning.fail(term.column, message::unsafe_negated_variable(term.text, std::string(atom.text)),
                    PlanFailure::Reason::unsafe_variable);
      return false;
    }
    plan.negations.push_back(std::move(*negation));
  }
  return true;
}

// A rule is safe when every head variable gets a value from the body: the
// first one that gets none is reported at its column. In the standard
// reading a head constant writes its cell, and its column is named by its
// position.
bool check_safe(const Planning& planning, RulePlan& plan, const Aliases& aliases) {
  const std::unordered_set<std::string_view> joined(plan.joined_columns.begin(), plan.joined_columns.end());
  const std::vector<Piece> variables = head_variables(*plan.rule);
  for (size_t k = 0; k < variables.size(); ++k) {
    const Piece& variable = variables[k];
    const Term term = read_standard_term(variable.text);
    if (term.is_constant()) {
      plan.head_terms.push_back({term.text, true});
      plan.head_variables.push_back(std::to_string(k + 1));
      continue;
    }
    const std::string source = resolved(aliases, variable.text);
    if (term.kind == Term::Kind::anonymous || joined.count(source) == 0) {
      planning.fail(variable.column, message::unsafe_head_variable(variable.text),
                    PlanFailure::Reason::unsafe_head_variable);
      return false;
    }
    plan.head_terms.push_back({source, false});
    plan.head_variables.push_back(variable.text);
  }
  return true;
}

// Whether a head has terms, each a constant of the standard reading.
bool constants_only(std::string_view head) {
  const std::vector<std::string> terms = atom_terms(head);
  return !terms.empty() && std::all_of(terms.begin(), terms.end(),
                                       [](const std::string& term) { return read_standard_term(term).is_constant(); });
}

// The joined columns that tests and negations read.
void find_late_columns(RulePlan& plan) {
  std::unordered_set<std::string> late;
  for (const TermComparison& test : plan.tests) {
    for (const Term* term : {&test.left, &test.right}) {
      if (term->is_variable()) late.insert(term->text);
    }
  }
  for (const AtomPlan& negation : plan.negations) {
    for (const std::string& name : negation.column_names()) late.insert(name);
  }
  std::vector<std::string> columns(late.begin(), late.end());
  std::sort(columns.begin(), columns.end());
  plan.set_late_columns(std::move(columns));
}

// The forms of the standard reading, once the atoms and the steps are
// planned: the aliases, the tests, the negations and the head. False when
// the rule is unsafe (reported).
bool plan_standard_forms(const Database& db, const Planning& planning, RulePlan& plan,
                         std::vector<TermComparison> tests) {
  std::unordered_set<std::string> bound(plan.joined_columns.begin(), plan.joined_columns.end());
  const Aliases aliases = take_aliases(tests, bound);
  if (!tests_are_safe(planning, tests, aliases, bound)) return false;
  plan.tests = std::move(tests);
  // A test against a number filters the column its variable takes.
  for (PlanStep& step : plan.steps) {
    if (step.op == Operator::equal) continue;
    const auto alias = aliases.find(std::string(step.column));
    if (alias != aliases.end()) step.column = plan.resolved_names.emplace_front(alias->second);
  }
  if (!plan_negations(db, planning, plan, aliases, bound)) return false;
  if (!check_safe(planning, plan, aliases)) return false;
  find_late_columns(plan);
  plan.index_joined_columns();
  plan.set_kept(std::vector<bool>(plan.joined_columns.size(), false));
  const auto keep = [&plan](const std::string& column) {
    if (const int32_t position = plan.joined_position(column); position >= 0) {
      plan.keep_joined(static_cast<size_t>(position));
    }
  };
  for (const RulePlan::HeadTerm& term : plan.head_terms) {
    if (!term.constant) keep(term.source);
  }
  for (const std::string& column : plan.late_columns()) keep(column);
  return true;
}

// The plans of the body's atoms (in the standard reading, those not
// negated), in body order; false once one has none (reported).
bool plan_atoms(const Database& db, const Planning& planning, bool standard, RulePlan& plan) {
  const RuleLine& rule = planning.rule;
  const auto is_planned_atom = [standard](std::string_view item) {
    return is_table_atom(item) && !(standard && is_negated_atom(item));
  };
  // Reserved at once, a long body's atoms are never held twice while their
  // vector grows.
  plan.atoms.reserve(static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), is_planned_atom)));
  for (size_t k = 0; k < rule.items().size(); ++k) {
    if (!is_planned_atom(rule.items()[k])) continue;
    std::optional<AtomPlan> atom = plan_atom(db, planning, {rule.items()[k], rule.item_column(k)}, standard);
    if (!atom) return false;
    plan.atoms.push_back(std::move(*atom));
  }
  return true;
}

// The plan, or none once a reason is reported.
std::optional<RulePlan> plan_of(const Database& db, const Planning& planning) {
  const RuleLine& rule = planning.rule;
  RulePlan plan;
  plan.rule = &rule;
  plan.projection = planning.options.projection;
  const HeadProjection projection = plan.projection;
  plan.table_name = atom_name(rule.head());
  const bool standard = projection == HeadProjection::by_head_variables;
  if (!plan_atoms(db, planning, standard, plan)) return std::nullopt;
  std::vector<TermComparison> tests;
  if (!plan_steps(planning, standard, plan, tests)) return std::nullopt;
  plan_joined_columns(plan);
  // In the standard reading a head of constants only needs no column: its
  // one row holds when the body does.
  if (plan.joined_columns.empty() && !(standard && constants_only(rule.head()))) {
    planning.fail(0, message::no_rows_to_take(), PlanFailure::Reason::no_rows_to_take);
    return std::nullopt;
  }
  if (!standard) {
    plan.index_joined_columns();
    plan_kept_by_head_text(plan);
  } else if (!plan_standard_forms(db, planning, plan, std::move(tests))) {
    return std::nullopt;
  }
  for (int32_t column : plan.result_columns(plan.joined_columns)) {
    plan.head_columns.push_back(static_cast<size_t>(column));
  }
  // In the standard reading a head of constants only takes no column.
  if (plan.head_columns.empty() && plan.head_terms.empty()) {
    planning.fail(0, message::head_names_no_column(std::string(rule.head())),
                  PlanFailure::Reason::head_names_no_column);
    return std::nullopt;
  }
  return plan;
}

}  // namespace

PlanResult plan_rule(const Database& catalog, const RuleLine& rule, const PlanOptions& options,
                     Diagnostics& diagnostics) {
  PlanResult result;
  result.plan = plan_of(catalog, {rule, diagnostics, options, result.failure});
  return result;
}
