#include "evaluation/fixpoint.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "evaluation/rule_evaluation.h"
#include "rules/recursive_order.h"

namespace {

// The rows of `table` from row `from` on, as a table of their own with the
// same header; a copy, so that later merges into `table` never copy it.
Table rows_from(const Table& table, int32_t from) {
  const Matrix& grid = table.get_matrix();
  const int32_t end = grid.visible_end();
  const int32_t rows = std::max(end - from, 0);
  Table delta(table.get_name());
  delta.get_matrix().set_size(rows + 1, grid.get_y());
  delta.get_matrix().copy_cells(0, 0, grid, 0, 0, grid.get_y());
  for (int32_t i = 0; i < rows; ++i) delta.get_matrix().copy_cells(i + 1, 0, grid, from + i, 0, grid.get_y());
  return delta;
}

bool shares_variable(const AtomPlan& atom, const std::unordered_set<std::string>& names) {
  const std::vector<std::string> columns = atom.column_names();
  return std::any_of(columns.begin(), columns.end(), [&names](const std::string& name) { return names.count(name); });
}

// Puts the plan's atoms in the order the join takes them: the atoms
// `leading` (positions, in that order), then each time the first atom left
// that shares a variable with those before it (or else the first atom
// left). The result is a set of rows, so the order decides only what the
// join costs: an atom that would join on nothing waits while another one
// joins on a variable.
void order_atoms(RulePlan& plan, const std::vector<size_t>& leading) {
  std::vector<AtomPlan> left = std::move(plan.atoms);
  plan.atoms.clear();
  std::unordered_set<std::string> joined;
  for (size_t k : leading) {
    for (const std::string& name : left[k].column_names()) joined.insert(name);
    plan.atoms.push_back(left[k]);
  }
  std::vector<size_t> positions(leading);
  std::sort(positions.begin(), positions.end());
  for (size_t k = positions.size(); k-- > 0;) left.erase(left.begin() + static_cast<std::ptrdiff_t>(positions[k]));
  while (!left.empty()) {
    const auto shares = std::find_if(left.begin(), left.end(),
                                     [&joined](const AtomPlan& atom) { return shares_variable(atom, joined); });
    const size_t next = shares == left.end() ? 0 : static_cast<size_t>(shares - left.begin());
    for (const std::string& name : left[next].column_names()) joined.insert(name);
    plan.atoms.push_back(std::move(left[next]));
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(next));
  }
}

// The atoms that lead the join of a round in which atom k reads the new
// rows. A join indexes its right side: when the first atom that shares a
// variable with the new rows reads more rows than they are, it goes first
// and the new rows second, so that no round indexes a whole table it could
// have probed instead.
std::vector<size_t> leading_atoms(const RulePlan& plan, size_t k) {
  const std::vector<std::string> names = plan.atoms[k].column_names();
  const std::unordered_set<std::string> delta_names(names.begin(), names.end());
  for (size_t j = 0; j < plan.atoms.size(); ++j) {
    if (j == k || !shares_variable(plan.atoms[j], delta_names)) continue;
    const bool larger = plan.atoms[j].source->get_matrix().data_end() > plan.atoms[k].source->get_matrix().data_end();
    return larger ? std::vector<size_t>{j, k} : std::vector<size_t>{k};
  }
  return {k};
}

class Fixpoint {
 public:
  Fixpoint(Database& db, const ScheduleStep& component, std::ostream& console, Diagnostics& diagnostics,
           DerivedTables& derived)
      : db(db), component(component), console(console), diagnostics(diagnostics), derived(derived) {}

  void run() {
    first_round();
    read_derived_tables();
    while (take_deltas()) next_round();
    finish();
  }

 private:
  // Every rule over the tables as they are; a rule that cannot be planned is
  // reported here, once, and takes no part in the later rounds.
  void first_round() {
    start_round();
    for (const RuleLine* rule : component.rules) {
      std::optional<RulePlan> plan =
          plan_rule(
              db, *rule,
              {.console = &console, .projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins.by_name},
              diagnostics)
              .plan;
      if (!plan) continue;
      RulePlan joined = *plan;
      order_atoms(joined, {0});
      if (evaluate(joined)) plans.push_back(std::move(*plan));
    }
  }

  // The plans read the tables that the first round derived where the empty
  // stand-ins stood; an atom with more terms than its table has columns ends
  // its rule, as in a plain run (reported).
  void read_derived_tables() {
    std::vector<RulePlan> kept;
    for (RulePlan& plan : plans) {
      if (reads_derived_tables(plan)) kept.push_back(std::move(plan));
    }
    plans = std::move(kept);
  }

  bool reads_derived_tables(RulePlan& plan) {
    for (AtomPlan& atom : plan.atoms) {
      const auto stand_in = stand_ins.by_name.find(atom_name(atom.atom.text));
      if (stand_in == stand_ins.by_name.end() || atom.source != stand_in->second) continue;
      const Table* table = db.find_table(stand_in->first);
      // No rule derived it: it stays empty.
      if (!table) continue;
      if (!atom_fits(*plan.rule, atom.atom, atom.terms.size(), *table, diagnostics)) return false;
      atom.read_from(table);
    }
    return true;
  }

  // Each rule once per atom over a table of the component with new rows,
  // that atom reading only them.
  void next_round() {
    start_round();
    std::vector<bool> failed(plans.size(), false);
    for (size_t r = 0; r < plans.size(); ++r) {
      for (size_t k = 0; k < plans[r].atoms.size() && !failed[r]; ++k) {
        const auto delta = deltas.find(atom_name(plans[r].atoms[k].atom.text));
        if (delta == deltas.end() || delta->second.get_matrix().visible_end() <= 1) continue;
        RulePlan reading_delta = plans[r];
        reading_delta.atoms[k].source = &delta->second;
        order_atoms(reading_delta, leading_atoms(reading_delta, k));
        failed[r] = !evaluate(reading_delta);
      }
    }
    // A rule past a limit is reported once and evaluated no more.
    for (size_t r = plans.size(); r-- > 0;) {
      if (failed[r]) plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(r));
    }
  }

  bool evaluate(const RulePlan& plan) {
    return within_limits(diagnostics, *plan.rule,
                         [&] { store_result(db, diagnostics, *plan.rule, compute_plan(plan, diagnostics), derived); });
  }

  // Where the rows that this round adds to each table will start.
  void start_round() {
    round_start.clear();
    for (const std::string& name : component.tables) {
      const Table* table = db.find_table(name);
      round_start[name] = table ? std::max(table->get_matrix().visible_end(), 1) : 1;
    }
  }

  // The rows the round added, for the next round; false when there are none.
  bool take_deltas() {
    deltas.clear();
    bool added = false;
    for (const std::string& name : component.tables) {
      const Table* table = db.find_table(name);
      if (!table || table->get_matrix().visible_end() <= round_start[name]) continue;
      deltas.emplace(name, rows_from(*table, round_start[name]));
      added = true;
    }
    return added;
  }

  // Each table of the component becomes a sorted set and is printed once.
  void finish() {
    for (const std::string& name : component.tables) {
      Table* table = db.find_table(name);
      if (!table) continue;
      table->sort_rows_as_set();
      // The set indexed the rows by their places, which the sort changed.
      derived.rows.erase(table);
      derived.sets.insert(table);
      print_result(console, *table);
    }
  }

  Database& db;
  const ScheduleStep& component;
  std::ostream& console;
  Diagnostics& diagnostics;
  DerivedTables& derived;
  const StandInTables stand_ins{stand_ins_for(component, db)};
  std::vector<RulePlan> plans;
  std::unordered_map<std::string, int32_t> round_start;
  std::unordered_map<std::string, Table> deltas;
};

}  // namespace

void evaluate_to_fixpoint(Database& db, const ScheduleStep& component, std::ostream& console, Diagnostics& diagnostics,
                          DerivedTables& derived) {
  Fixpoint(db, component, console, diagnostics, derived).run();
}
