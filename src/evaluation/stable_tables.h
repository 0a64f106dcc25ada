// The working tables of body atoms over tables that do not change during a
// fixpoint (stored tables, and those that earlier steps derived), and the
// join indexes built on them: made once for a component and read in each of
// its rounds, so that a round costs what its new rows join, not the size of
// the tables it reads. A kept table and its indexes stay as they were made.
// Beside them it keeps the indexes of the component's own tables, which grow
// with them (growing_indexes.h), for the same joins.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/growing_indexes.h"
#include "rules/rule_plan.h"
#include "rules/schedule.h"
#include "table/row_index.h"
#include "table/table.h"

class StableTables {
 public:
  // The tables that do change are those `component` derives: its own.
  explicit StableTables(const ScheduleStep& component) : component(component) {}

  // Whether the atom reads a table that does not change.
  bool is_stable(const AtomPlan& atom) const;
  // The working table kept for `atom`, or null.
  const Table* find(const AtomPlan& atom) const;
  // Keeps `working` as the working table of `atom`; returns the kept one.
  const Table& keep(const AtomPlan& atom, Table working);
  // The index of `table`, one kept here, on `columns`, built when first
  // asked for.
  const RowIndex& index(const Table& table, const std::vector<int32_t>& columns);
  // The indexes of the tables that do change.
  GrowingIndexes& growing() { return growing_indexes; }

 private:
  using AtomKey = std::pair<const Table*, std::string_view>;  // the source and the atom's text
  const ScheduleStep& component;
  std::map<AtomKey, std::unique_ptr<Table>> working;
  std::map<std::pair<const Table*, std::vector<int32_t>>, std::unique_ptr<RowIndex>> indexes;
  GrowingIndexes growing_indexes;
};
