#include "evaluation/stable_tables.h"

bool StableTables::is_stable(const AtomPlan& atom) const { return !component.derives(atom_name(atom.text())); }

const Table* StableTables::find(const AtomPlan& atom) const {
  const auto found = working.find({atom.source, atom.text()});
  return found == working.end() ? nullptr : found->second.get();
}

const Table& StableTables::keep(const AtomPlan& atom, Table table) {
  auto& kept = working[{atom.source, atom.text()}];
  kept = std::make_unique<Table>(std::move(table));
  return *kept;
}

const RowIndex& StableTables::index(const Table& table, const std::vector<int32_t>& columns) {
  auto& kept = indexes[{&table, columns}];
  if (!kept) kept = table.index_on(columns);
  return *kept;
}
