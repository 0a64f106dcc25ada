#include "sql/sql_fixpoint.h"

#include <algorithm>
#include <unordered_map>

#include "sql/sql_set_query.h"
#include "text/scanning.h"
#include "text/text_hash.h"

namespace {

std::string cells(size_t width) {
  std::string out;
  for (size_t k = 0; k < width; ++k) out += (k ? ", c" : "c") + std::to_string(k);
  return out;
}

size_t width_of(const FixpointTable& table) { return table.relation->may_be_empty.size(); }

std::string delta_table(size_t i) { return "datalog_delta" + std::to_string(i + 1); }
std::string new_table(size_t i) { return "datalog_new" + std::to_string(i + 1); }

// A statement run through EXECUTE, so that it is planned for the tables as
// they are in this round, not as they were in the first one.
std::string executed(const std::string& statement, const char* indent = "    ") {
  return indent + ("EXECUTE $q$" + statement) + "$q$;\n";
}

// No atom reads the delta: the first round.
constexpr size_t kNoDelta = static_cast<size_t>(-1);

class Block {
 public:
  Block(const std::vector<RulePlan>& plans, const FixpointComponent& component, const SqlRelations& tables)
      : plans(plans), component(component), tables(tables) {
    // The first of equally named tables, as a search from the front finds it.
    for (size_t i = 0; i < component.tables.size(); ++i) position.emplace(component.tables[i].name, i);
  }

  void write(std::ostream& out) const {
    out << "DO $datalog$\nBEGIN\n" << guard();
    for (size_t i = 0; i < component.tables.size(); ++i) {
      const std::string definitions = column_definitions(width_of(component.tables[i]));
      out << "  CREATE TEMP TABLE " << delta_table(i) << " (" << definitions << ");\n";
      out << "  CREATE TEMP TABLE " << new_table(i) << " (" << definitions << ");\n";
    }
    out << "  -- The first round: every rule over the whole tables.\n";
    for (const RulePlan& plan : plans) out << insert_new(plan, kNoDelta, "  ");
    out << "  LOOP\n    -- The rows that no table holds yet, each once, are the new rows.\n";
    for (size_t i = 0; i < component.tables.size(); ++i) out << take_delta(i);
    out << "    EXIT WHEN " << no_delta() << ";\n";
    for (size_t i = 0; i < component.tables.size(); ++i) {
      const std::string columns = cells(width_of(component.tables[i]));
      out << "    INSERT INTO " << component.tables[i].relation->sql_table << " (ord, " << columns << ") SELECT 0, "
          << columns << " FROM " << delta_table(i) << ";\n";
    }
    out << "    -- Each rule once per atom over a table of the component, that atom reading the new rows.\n";
    for (const RulePlan& plan : plans) {
      for (size_t k = 0; k < plan.atoms.size(); ++k) {
        if (table_of(plan.atoms[k])) out << insert_new(plan, k);
      }
    }
    out << "  END LOOP;\n";
    for (size_t i = 0; i < component.tables.size(); ++i) {
      out << "  DROP TABLE " << delta_table(i) << ";\n  DROP TABLE " << new_table(i) << ";\n";
    }
    out << "END\n$datalog$;\n";
  }

 private:
  static std::string column_definitions(size_t width) {
    std::string out;
    for (size_t k = 0; k < width; ++k) out += (k ? ", c" : "c") + std::to_string(k) + " TEXT";
    return out;
  }

  // The position among the component's tables of the table of this name.
  std::optional<size_t> position_of(std::string_view name) const {
    const auto found = position.find(name);
    if (found == position.end()) return std::nullopt;
    return found->second;
  }
  // The position of the table the atom reads.
  std::optional<size_t> table_of(const AtomPlan& atom) const { return position_of(atom_name(atom.text())); }

  // The rule's rows into the new rows of its table; atom `delta` (or none,
  // kNoDelta) reads the previous round's new rows.
  std::string insert_new(const RulePlan& plan, size_t delta, const char* indent = "    ") const {
    std::vector<std::string> sources;
    for (size_t k = 0; k < plan.atoms.size(); ++k) {
      const std::optional<size_t> own = table_of(plan.atoms[k]);
      if (own && k == delta) {
        sources.push_back(delta_table(*own));
      } else {
        sources.push_back(own ? component.tables[*own].relation->sql_table : tables.of(plan.atoms[k].source).sql_table);
      }
    }
    const size_t i = *position_of(plan.table_name);
    return executed("INSERT INTO " + new_table(i) + " (" + cells(width_of(component.tables[i])) + ") " +
                        set_query(plan, sources, tables, SqlDialect::postgresql),
                    indent);
  }

  static std::string take_delta(size_t i, const FixpointTable& table) {
    const std::string columns = cells(width_of(table));
    return "    DELETE FROM " + delta_table(i) + ";\n" +
           executed("INSERT INTO " + delta_table(i) + " (" + columns + ") SELECT " + columns + " FROM " + new_table(i) +
                    " EXCEPT SELECT " + columns + " FROM " + table.relation->sql_table) +
           "    DELETE FROM " + new_table(i) + ";\n";
  }
  std::string take_delta(size_t i) const { return take_delta(i, component.tables[i]); }

  std::string no_delta() const {
    std::string out;
    for (size_t i = 0; i < component.tables.size(); ++i) {
      out += (i ? " AND " : "") + std::string("NOT EXISTS (SELECT 1 FROM ") + delta_table(i) + ")";
    }
    return out;
  }

  // Stops the block where a table it reads holds an empty cell.
  std::string guard() const {
    if (component.guarded.empty()) return "";
    std::string condition;
    for (const auto& [table, width] : component.guarded) {
      std::string empty;
      for (size_t k = 0; k < width; ++k) empty += (k ? " OR c" : "c") + std::to_string(k) + " = ''";
      condition +=
          (condition.empty() ? "" : " OR ") + std::string("EXISTS (SELECT 1 FROM ") + table + " WHERE " + empty + ")";
    }
    std::string lines;
    for (int line : component.lines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    return "  IF " + condition + " THEN\n    RAISE EXCEPTION 'the recursive rules on line" +
           (component.lines.size() == 1 ? " " : "s ") + lines +
           " read a table that holds an empty cell, where a run ends the table; this script cannot evaluate them';\n"
           "  END IF;\n";
  }

  const std::vector<RulePlan>& plans;
  const FixpointComponent& component;
  const SqlRelations& tables;
  TextMap<size_t> position;
};

}  // namespace

void write_fixpoint_block(const std::vector<RulePlan>& plans, const FixpointComponent& component,
                          const SqlRelations& tables, std::ostream& out) {
  Block(plans, component, tables).write(out);
}
