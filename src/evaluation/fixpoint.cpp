#include "evaluation/fixpoint.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <queue>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/evaluation_messages.h"
#include "evaluation/rule_evaluation.h"
#include "rules/recursive_order.h"

namespace {

// Where the visible rows of `table` end: past its header, even when a table
// without rows has none.
int32_t rows_end(const Table& table) { return std::max(table.get_matrix().visible_end(), 1); }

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

// The rows of `table` before row `end`, as a view that shares its cells.
Table rows_before(const Table& table, int32_t end) {
  Table view = table;
  view.get_matrix().set_x(end);
  return view;
}

bool shares_variable(const AtomPlan& atom, const std::unordered_set<std::string>& names) {
  const std::vector<std::string> columns = atom.column_names();
  return std::any_of(columns.begin(), columns.end(), [&names](const std::string& name) { return names.count(name); });
}

// The order in which a join takes a plan's atoms: the atoms `leading`
// (positions, in that order), then each time the first atom left that
// shares a variable with those before it (or else the first atom left). The
// atoms that share a variable wait in a queue by position, each entered
// once per variable, so a long body costs about its terms, not their square.
class AtomOrder {
 public:
  AtomOrder(const RulePlan& plan, const std::vector<size_t>& leading) : names(plan.atoms.size()), taken(names.size()) {
    for (size_t k = 0; k < names.size(); ++k) {
      names[k] = plan.atoms[k].column_names();
      for (const std::string& name : names[k]) atoms_of[name].push_back(k);
    }
    for (size_t k : leading) {
      if (k < names.size()) take(k);
    }
    while (order.size() < names.size()) take(next());
  }
  const std::vector<size_t>& positions() const { return order; }

 private:
  void take(size_t k) {
    taken[k] = true;
    order.push_back(k);
    for (const std::string& name : names[k]) {
      if (!joined.insert(name).second) continue;
      for (size_t j : atoms_of[name]) {
        if (!taken[j]) sharing.push(j);
      }
    }
  }
  size_t next() {
    while (!sharing.empty() && taken[sharing.top()]) sharing.pop();
    if (!sharing.empty()) return sharing.top();
    while (taken[first_left]) ++first_left;
    return first_left;
  }

  std::vector<std::vector<std::string>> names;
  std::unordered_map<std::string, std::vector<size_t>> atoms_of;
  std::vector<bool> taken;
  std::unordered_set<std::string> joined;
  std::priority_queue<size_t, std::vector<size_t>, std::greater<>> sharing;
  size_t first_left = 0;
  std::vector<size_t> order;
};

// Moves the atoms into the order `positions` (each position once), or with
// `back` from that order into the one they had before.
void reorder(std::vector<AtomPlan>& atoms, const std::vector<size_t>& positions, bool back) {
  std::vector<AtomPlan> moved(atoms.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    if (back) {
      moved[positions[i]] = std::move(atoms[i]);
    } else {
      moved[i] = std::move(atoms[positions[i]]);
    }
  }
  atoms = std::move(moved);
}

// The rows of the table an atom reads, before its constants select any.
int32_t rows_read(const AtomPlan& atom) { return atom.source->get_matrix().data_end(); }

// Atom j, then each stable atom that shares a variable with it and reads
// fewer than `rows` rows, in body order.
std::vector<size_t> narrowing_atoms(const RulePlan& plan, size_t j, int32_t rows, const StableTables& stable) {
  const std::vector<std::string> names = plan.atoms[j].column_names();
  const std::unordered_set<std::string> wide_names(names.begin(), names.end());
  std::vector<size_t> atoms{j};
  for (size_t s = 0; s < plan.atoms.size(); ++s) {
    const AtomPlan& atom = plan.atoms[s];
    if (s != j && stable.is_stable(atom) && rows_read(atom) < rows && shares_variable(atom, wide_names)) {
      atoms.push_back(s);
    }
  }
  return atoms;
}

// The atoms that lead the join of a round in which atom k reads the new
// rows. A join indexes its right side, and a stable table's index is made
// once for the component: the new rows lead and probe it. So do they probe
// a table of the component that an atom after theirs reads whole, with the
// new rows: its index grows with it, a round indexing only the rows added
// since. (For an atom before theirs, which reads the table without them,
// that index cost more than it saved where measured.) When the first atom
// that shares a variable with them reads a table of the component
// otherwise, and more rows than they are, it goes first, so that no round
// indexes a whole table it could have probed instead. The stable atoms
// that share a variable with it and read fewer rows than the new rows come
// next, before the new rows: they narrow the large table down through their
// indexes, made once, where the new rows would first multiply its rows by
// theirs.
std::vector<size_t> leading_atoms(const RulePlan& plan, size_t k, const StableTables& stable) {
  const std::vector<std::string> names = plan.atoms[k].column_names();
  const std::unordered_set<std::string> delta_names(names.begin(), names.end());
  const int32_t delta_rows = rows_read(plan.atoms[k]);
  for (size_t j = 0; j < plan.atoms.size(); ++j) {
    if (j == k || !shares_variable(plan.atoms[j], delta_names)) continue;
    if (stable.is_stable(plan.atoms[j])) return {k};
    std::vector<size_t> leading = narrowing_atoms(plan, j, delta_rows, stable);
    const bool probed = rows_read(plan.atoms[j]) <= delta_rows || (j > k && reads_whole_rows(plan.atoms[j]));
    if (leading.size() == 1 && probed) return {k};
    leading.push_back(k);
    return leading;
  }
  return {k};
}

// Whether an atom names some variable twice.
bool repeats_a_term(const AtomPlan& atom) {
  const std::vector<std::string> names = atom.column_names();
  return std::unordered_set<std::string>(names.begin(), names.end()).size() != names.size();
}

// Leaves out each atom written exactly like an atom before it: its working
// table is the earlier one's, and the join of a set with itself on every
// column is that set, so it adds nothing but a round's work per copy. An
// atom that names a variable twice stays, as the join then compares more
// columns than either copy alone.
void drop_repeated_atoms(RulePlan& plan) {
  std::unordered_set<std::string_view> written;
  std::vector<AtomPlan> kept;
  for (AtomPlan& atom : plan.atoms) {
    if (repeats_a_term(atom) || written.insert(atom.text()).second) kept.push_back(std::move(atom));
  }
  plan.atoms = std::move(kept);
}

// An atom over a table of the component: which plan, which of its atoms.
struct Reader {
  std::string_view table;
  size_t plan = 0;
  size_t atom = 0;
};

class Fixpoint {
 public:
  Fixpoint(Database& db, const ScheduleStep& component, std::ostream& console, Diagnostics& diagnostics,
           DerivedTables& derived)
      : db(db), component(component), console(console), diagnostics(diagnostics), derived(derived) {}

  void run() {
    try {
      ProgressLine& progress = diagnostics.progress();
      const int line = component.rules.front()->line;
      progress.phase({.name = "fixpoint round", .step = 1, .line = line});
      first_round();
      read_derived_tables();
      index_readers();
      for (int64_t round = 2; take_deltas(); ++round) {
        progress.phase(
            {.name = "fixpoint round", .step = round, .line = line, .unit = {"new row to join", "new rows to join"}});
        progress.advance(new_rows());
        next_round();
      }
    } catch (const std::length_error&) {
      leave_out_tables(message::fixpoint_too_large(component.tables));
      return;
    } catch (const std::bad_alloc&) {
      leave_out_tables(message::out_of_memory_in_fixpoint(component.tables));
      return;
    }
    finish();
  }

 private:
  // Every rule over the tables as they are; a rule that cannot be planned is
  // reported here, once, and takes no part in the later rounds.
  void first_round() {
    plans.reserve(component.rules.size());
    for (const RuleLine* rule : component.rules) {
      std::optional<RulePlan> plan =
          plan_rule(
              db, *rule,
              {.console = &console, .projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins.by_name},
              diagnostics)
              .plan;
      if (!plan) continue;
      drop_repeated_atoms(*plan);
      note_round_start(plan->table_name);
      bool new_rows = false;
      Table rows = evaluate_ordered(*plan, {0}, new_rows);
      if (store_result(db, diagnostics, *plan->rule, std::move(rows), derived, new_rows)) {
        plans.push_back(std::move(*plan));
      }
    }
  }

  // The plans read the tables that the first round derived where the empty
  // stand-ins stood; an atom with more terms than its table has columns ends
  // its rule, as in a plain run (reported).
  // The plans kept move up in place, so no second vector of them is held.
  void read_derived_tables() {
    size_t kept = 0;
    for (RulePlan& plan : plans) {
      if (!reads_derived_tables(plan)) continue;
      if (&plans[kept] != &plan) plans[kept] = std::move(plan);
      ++kept;
    }
    plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(kept), plans.end());
    // No round looks a stand-in up by name again; the atoms over a table that
    // no rule derived still read its stand-in, which stays.
    stand_ins.by_name = StandIns();
  }

  bool reads_derived_tables(RulePlan& plan) {
    for (AtomPlan& atom : plan.atoms) {
      const auto stand_in = stand_ins.by_name.find(atom_name(atom.text()));
      if (stand_in == stand_ins.by_name.end() || atom.source != stand_in->second) continue;
      const Table* table = db.find_table(stand_in->first);
      // No rule derived it: it stays empty.
      if (!table) continue;
      if (!atom_fits(*plan.rule, atom.piece(), atom.read().terms.size(), *table, diagnostics)) return false;
      atom.read_from(table);
    }
    return true;
  }

  // For each table of the component, the atoms of the plans that read it, as
  // (plan, atom) positions: a round visits only the readers of the tables
  // that gained rows, so a long chain of rules, one table a round, costs what
  // it derives and not the rules times the rounds. One list sorted by table,
  // whose names view the rules' text, holds a few words per atom where a map
  // of lists held a node, a key and a list per table.
  void index_readers() {
    size_t atoms = 0;
    for (const RulePlan& plan : plans) atoms += plan.atoms.size();
    readers.reserve(atoms);
    for (size_t r = 0; r < plans.size(); ++r) {
      for (size_t k = 0; k < plans[r].atoms.size(); ++k) {
        const std::string_view table = atom_name(plans[r].atoms[k].text());
        if (component.derives(table)) readers.push_back({table, r, k});
      }
    }
    std::sort(readers.begin(), readers.end(), [](const Reader& a, const Reader& b) { return a.table < b.table; });
  }

  // The readers of the table `name`, found by halving the sorted list.
  std::pair<std::vector<Reader>::const_iterator, std::vector<Reader>::const_iterator> readers_of(
      std::string_view name) const {
    const auto before = [](const Reader& reader, std::string_view table) { return reader.table < table; };
    const auto after = [](std::string_view table, const Reader& reader) { return table < reader.table; };
    const auto first = std::lower_bound(readers.begin(), readers.end(), name, before);
    return {first, std::upper_bound(first, readers.end(), name, after)};
  }

  // Each rule once per atom over a table of the component with new rows,
  // that atom reading only them, in the order of the rules and their atoms.
  void next_round() {
    std::vector<std::pair<size_t, size_t>> reading;
    for (const auto& [table, delta] : deltas) {
      // New rows behind an empty first cell are no rows to read.
      if (delta.get_matrix().visible_end() <= 1) continue;
      const auto [first, last] = readers_of(table);
      for (auto reader = first; reader != last; ++reader) reading.emplace_back(reader->plan, reader->atom);
    }
    std::sort(reading.begin(), reading.end());
    for (const auto& [r, k] : reading) {
      note_round_start(plans[r].table_name);
      bool new_rows = false;
      Table rows = compute_version(plans[r], k, new_rows);
      store_result(db, diagnostics, *plans[r].rule, std::move(rows), derived, new_rows);
    }
  }

  // Points the plan's atoms at what its version k reads: atom k at the new
  // rows, each other atom over a table of the component at a view of the
  // table (kept in `views`) as the round found it. Gives each atom whose
  // source it replaced, with that source.
  std::vector<std::pair<size_t, const Table*>> read_version(RulePlan& plan, size_t k,
                                                            std::vector<std::unique_ptr<Table>>& views) {
    std::vector<std::pair<size_t, const Table*>> replaced;
    for (size_t j = 0; j < plan.atoms.size(); ++j) {
      AtomPlan& atom = plan.atoms[j];
      const std::string_view name = atom_name(atom.text());
      const std::optional<std::pair<int32_t, int32_t>> bounds = bounds_of(name);
      const Table* source = atom.source;
      if (j == k) {
        // next_round reads only the atoms over tables with new rows.
        atom.source = &deltas.find(name)->second;
      } else if (bounds && source == db.find_table(name)) {
        atom.source = view_before(*source, j < k ? bounds->first : bounds->second, views);
      }
      if (atom.source != source) replaced.emplace_back(j, source);
    }
    return replaced;
  }

  // A view of the rows of `source` before `end`, kept in `views`.
  const Table* view_before(const Table& source, int32_t end, std::vector<std::unique_ptr<Table>>& views) {
    views.push_back(std::make_unique<Table>(rows_before(source, end)));
    const Table* view = views.back().get();
    // A table cut short by an empty first cell reads fewer rows than its
    // index would hold.
    if (view->get_matrix().data_end() == end) stable.growing().read_as(view, source, end);
    return view;
  }

  // The result of plan's version in which atom k reads the new rows. The
  // other atoms over tables of the component read those tables as the round
  // found them: the atoms before k without the new rows, the atoms after it
  // with them. So a derivation from rows that are all older than the round
  // is made in exactly one version of one round, and none from the rows the
  // round adds, which the next round reads as new. `new_rows` is set as
  // compute() sets it.
  Table compute_version(RulePlan& plan, size_t k, bool& new_rows) {
    std::vector<std::unique_ptr<Table>> views;
    const std::vector<std::pair<size_t, const Table*>> replaced = read_version(plan, k, views);
    // The views share the tables' cells: they end before the result is
    // merged, which would otherwise copy them.
    Table rows = evaluate_ordered(plan, leading_atoms(plan, k, stable), new_rows);
    for (const auto& [j, source] : replaced) plan.atoms[j].source = source;
    stable.growing().forget_views();
    return rows;
  }

  // Evaluates the plan with its atoms in the order the join takes them, the
  // atoms `leading` first (see AtomOrder), and then puts them back, without
  // a copy of the plan, which costs a wide rule its terms again. The result
  // is a set of rows, so the order decides only what the join costs: an atom
  // that would join on nothing waits while another one joins on a variable.
  // A limit met on the way ends the whole component, whose plans are then
  // read no more.
  Table evaluate_ordered(RulePlan& plan, const std::vector<size_t>& leading, bool& new_rows) {
    const std::vector<size_t> positions = AtomOrder(plan, leading).positions();
    reorder(plan.atoms, positions, false);
    Table rows = compute(plan, new_rows);
    reorder(plan.atoms, positions, true);
    return rows;
  }

  // The plan's result; `new_rows` tells whether none of its rows is in its
  // table already, so that merging it need not look them up. That holds
  // only until another result is merged into the table.
  Table compute(const RulePlan& plan, bool& new_rows) {
    new_rows = false;
    return derived.as_sets ? compute_set(plan, diagnostics, &stable, &negated, held_rows(plan.table_name), &new_rows)
                           : compute_plan(plan, diagnostics, &negated);
  }

  // For a table of the component, the end of its rows before the new ones
  // of the round, and the end of those; none for another table. A table
  // that the last round left as it was has no new rows: both are where its
  // rows ended when the round began, which its first merge of this round
  // noted, or which they still are. Found when asked for, a round costs the
  // tables it reads, not every table of the component.
  std::optional<std::pair<int32_t, int32_t>> bounds_of(std::string_view name) const {
    const auto bounds = round_bounds.find(name);
    if (bounds != round_bounds.end()) return bounds->second;
    const Table* table = component_table(name);
    if (!table) return std::nullopt;
    const auto start = round_start.find(name);
    const int32_t end = start != round_start.end() ? start->second : rows_end(*table);
    return std::pair{end, end};
  }

  // The table `name` when the component derives it and it was derived, or
  // null.
  const Table* component_table(std::string_view name) const {
    const Table* table = db.find_table(name);
    return table && derived.names.count(name) && component.derives(name) ? table : nullptr;
  }

  // Notes where the rows that this round adds to the table `name` start,
  // before the first result of the round is merged into it.
  void note_round_start(const std::string& name) {
    if (round_start.count(name)) return;
    const Table* table = db.find_table(name);
    round_start[name] = table ? rows_end(*table) : 1;
  }

  // The rows that the table `name`, derived before, holds: a result merged
  // into it need not hold them. Null when there is no such table.
  const RowSet* held_rows(const std::string& name) {
    Table* table = db.find_table(name);
    if (!table || !derived.names.count(name)) return nullptr;
    return &derived.rows_of(*table);
  }

  // The component's tables are incomplete: each is left out of the database
  // (and so from what the rules after it read), then `message` reports it.
  void leave_out_tables(const std::string& message) {
    deltas.clear();
    stable.growing().clear();
    for (const std::string& name : component.tables) leave_out(name);
    diagnostics.error(component.rules.front()->line, message);
  }

  void leave_out(const std::string& name) {
    derived.left_out.insert(name);
    Table* table = db.find_table(name);
    if (!table || !derived.names.count(name)) return;
    derived.forget(table);
    db.remove_table(table);
  }

  // How many rows the last round added.
  int64_t new_rows() const {
    int64_t rows = 0;
    for (const auto& [name, delta] : deltas) rows += delta.get_matrix().visible_end() - 1;
    return rows;
  }

  // The rows the round added to the tables it merged into, for the next
  // round; false when there are none.
  bool take_deltas() {
    // Fresh maps rather than cleared ones: clearing a map goes over every
    // bucket it ever had, and the first round may touch every table.
    deltas = decltype(deltas)();
    round_bounds = decltype(round_bounds)();
    // Only the tables the round merged into can have new rows.
    for (const auto& [name, start] : round_start) {
      const Table* table = component_table(name);
      if (!table) continue;
      const int32_t end = rows_end(*table);
      const int32_t old_end = std::min(start, end);
      round_bounds[name] = {old_end, end};
      if (old_end < end) deltas.emplace(name, rows_from(*table, old_end));
    }
    round_start = decltype(round_start)();
    return !deltas.empty();
  }

  // Each table of the component becomes a sorted set and is printed once;
  // one that memory runs out for on the way is left out, with its error.
  void finish() {
    // The sort moves the rows that the indexes name.
    stable.growing().clear();
    for (const std::string& name : component.tables) {
      Table* table = db.find_table(name);
      if (!table || !derived.names.count(name)) continue;
      try {
        // The set indexed the rows by their places, which the sort changes.
        derived.rows.erase(table);
        // A set already: the sort drops nothing, so a repeat that a round let
        // in would show.
        table->sort_rows_by_whole_row();
        derived.sets.insert(table);
        print_result(console, *table);
      } catch (const std::bad_alloc&) {
        const int line = derived.first_line(table);
        leave_out(name);
        diagnostics.error(line, message::out_of_memory_finishing(name));
      }
    }
  }

  Database& db;
  const ScheduleStep& component;
  std::ostream& console;
  Diagnostics& diagnostics;
  DerivedTables& derived;
  StandInTables stand_ins{stand_ins_for(component, db)};
  StableTables stable{component};
  std::vector<RulePlan> plans;
  // The tables the rules read negated, indexed once for every round.
  NegatedTables negated;
  std::vector<Reader> readers;
  // Where the rows that the round adds to each table it merged into start.
  TextMap<int32_t> round_start;
  TextMap<Table> deltas;
  // For each table of the component that the last round merged into, the
  // end of its rows before the new ones of the round, and the end of those
  // (see bounds_of).
  TextMap<std::pair<int32_t, int32_t>> round_bounds;
};

}  // namespace

void evaluate_to_fixpoint(Database& db, const ScheduleStep& component, std::ostream& console, Diagnostics& diagnostics,
                          DerivedTables& derived) {
  Fixpoint(db, component, console, diagnostics, derived).run();
}
