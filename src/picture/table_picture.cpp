#include "picture/table_picture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "picture/dot_text.h"
#include "picture/line_list.h"
#include "picture/name_index.h"
#include "rules/recursive_order.h"

namespace {

constexpr char kStoredFill[] = "#cfe2f3";
constexpr char kDerivedFill[] = "#d9ead3";
constexpr char kRecursiveFill[] = "#fff2cc";
constexpr char kRecursiveColour[] = "#b45f06";

// The steps a table's label names: a table that many rules derive, each its
// own step, shows the first few.
constexpr size_t kMostSteps = 8;

struct TableNode {
  bool stored = false;
  bool recursive = false;
  uint32_t step_count = 0;  // the notes of its steps, of which the first few are kept
  uint32_t first_note = 0;  // where they start among the picture's notes
};

// One line of a table's label: a step that derives it (`of` is the step's
// place in the schedule) or a rule left out (its place among those).
struct StepNote {
  uint32_t node;
  uint32_t of;
  bool left_out;
};

// One table atom of a rule: from the table it reads to the table the rule
// derives, whether the read is recursive (within a component) and whether
// it is negated.
struct EdgeRead {
  uint32_t from, to;
  bool recursive, negated;
  int line;

  auto key() const { return std::tie(from, to, recursive, negated); }
  bool operator==(const EdgeRead&) const = default;
};

// Every table the rules name, in the order they first name them; a name
// repeated right after itself (a long body reading one table) is kept once.
std::vector<std::string_view> tables_named(const RuleLines& rules) {
  std::vector<std::string_view> names;
  const auto add = [&names](std::string_view name) {
    if (names.empty() || names.back() != name) names.push_back(name);
  };
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    add(rule.table_name());
    for (const std::string_view item : rule.items()) {
      if (const std::optional<TableRead> read = table_read(item, RuleSemantics::recursive)) add(read->table);
    }
  }
  return names;
}

// "step K", and the stratum of a step above the first: a table it reads
// negated is whole before it.
std::string step_name(const ScheduleStep& component, size_t step) {
  std::string name = "step " + std::to_string(step);
  if (component.stratum) name += ", stratum " + std::to_string(component.stratum);
  return name;
}

// The step and the lines of its rules, in file order.
std::string component_note(const ScheduleStep& component, size_t step) {
  std::vector<int> lines;
  for (const RuleLine* rule : component.rules) lines.push_back(rule->line);
  std::sort(lines.begin(), lines.end());
  return step_name(component, step) + ": " + line_list(lines);
}

// The picture's nodes and edges, each a few words: the texts are the rules'
// own, the notes and the lines of labels are made as they are written.
class TablePicture {
 public:
  TablePicture(const Database& db, const RuleLines& rules, const Schedule& schedule)
      : schedule(schedule), names(tables_named(rules)), nodes(names.size()) {
    for (size_t k = 0; k < nodes.size(); ++k) nodes[k].stored = db.find_table(names.name(k)) != nullptr;
    for (size_t k = 0; k < schedule.steps.size(); ++k) add_component(k);
    for (size_t k = 0; k < schedule.left_out.size(); ++k) add_left_out(k);
    sort_notes();
    // Each edge's reads together, in the order they were drawn, a line once
    // where one rule reads the table twice: a rule's reads come together, so
    // they stay together in their edge's.
    std::stable_sort(reads.begin(), reads.end(),
                     [](const EdgeRead& a, const EdgeRead& b) { return a.key() < b.key(); });
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
  }

  void write(std::ostream& out) const {
    out << "digraph tables {\n"
           "  graph [charset=\"UTF-8\", rankdir=TB];\n"
           "  node [fontsize=11];\n"
           "  edge [fontsize=9];\n";
    write_legend(out);
    for (size_t k = 0; k < nodes.size(); ++k) {
      if (!nodes[k].recursive) out << "  " << node_line(k);
    }
    for (size_t k = 0; k < schedule.steps.size(); ++k) {
      if (schedule.steps[k].recursive) write_cluster(out, k);
    }
    for (size_t first = 0, next = 0; first < reads.size(); first = next) {
      std::vector<int> lines;
      for (next = first; next < reads.size() && reads[next].key() == reads[first].key(); ++next) {
        lines.push_back(reads[next].line);
      }
      write_edge(out, reads[first], lines);
    }
    out << "}\n";
  }

 private:
  // The edges of a rule's reads, each of a table (plain or negated) once:
  // its edge shows the line once however often the rule reads the table.
  // `own` tells whether a table is one of the rule's component.
  template <typename Own>
  void add_reads(const RuleLine& rule, Own&& own) {
    const auto head = static_cast<uint32_t>(names.at(rule.table_name()));
    if (read_by_line.empty()) read_by_line.assign(2 * nodes.size(), 0);
    for (const std::string_view item : rule.items()) {
      const std::optional<TableRead> read = table_read(item, RuleSemantics::recursive);
      if (!read) continue;
      const auto from = static_cast<uint32_t>(names.at(read->table));
      int& last_line = read_by_line[2 * from + (read->negated ? 1 : 0)];
      if (last_line == rule.line) continue;
      last_line = rule.line;
      reads.push_back({from, head, own(read->table), read->negated, rule.line});
    }
  }

  void add_note(std::string_view table, size_t of, bool left_out) {
    const auto node = static_cast<uint32_t>(names.at(table));
    if (nodes[node].step_count++ < kMostSteps) notes.push_back({node, static_cast<uint32_t>(of), left_out});
  }

  void add_component(size_t k) {
    const ScheduleStep& component = schedule.steps[k];
    for (const RuleLine* rule : component.rules) {
      add_reads(*rule,
                [&component](std::string_view table) { return component.recursive && component.derives(table); });
    }
    for (const std::string& table : component.tables) {
      add_note(table, k, false);
      if (component.recursive) nodes[names.at(table)].recursive = true;
    }
  }

  // A rule that a cycle through negation leaves out: its reads are drawn,
  // those of the cycle as recursive, and its table says why it has no step.
  void add_left_out(size_t k) {
    const LeftOut& left = schedule.left_out[k];
    const bool in_cycle = left.reason == LeftOut::Reason::in_negation_cycle;
    if (!in_cycle && left.reason != LeftOut::Reason::after_negation_cycle) return;
    const std::unordered_set<std::string_view>* cycle = in_cycle ? &tables_of_cycle(left.cycle) : nullptr;
    add_reads(*left.rule, [cycle](std::string_view table) { return cycle && cycle->count(table) != 0; });
    add_note(left.rule->table_name(), k, true);
  }

  // The tables of a cycle through negation, found once for all its rules.
  const std::unordered_set<std::string_view>& tables_of_cycle(size_t cycle) {
    if (cycle_tables.size() <= cycle) cycle_tables.resize(schedule.negation_cycles.size());
    std::unordered_set<std::string_view>& tables = cycle_tables[cycle];
    if (tables.empty()) {
      for (const RuleLine* rule : schedule.negation_cycles.at(cycle).rules) tables.insert(rule->table_name());
    }
    return tables;
  }

  // Each table's notes together, in the order they were added.
  void sort_notes() {
    std::stable_sort(notes.begin(), notes.end(), [](const StepNote& a, const StepNote& b) { return a.node < b.node; });
    for (size_t k = notes.size(); k-- > 0;) nodes[notes[k].node].first_note = static_cast<uint32_t>(k);
  }

  std::string note_text(const StepNote& note) const {
    if (note.left_out) {
      const LeftOut& left = schedule.left_out[note.of];
      return "line " + std::to_string(left.rule->line) +
             (left.reason == LeftOut::Reason::in_negation_cycle ? " left out: a cycle through negation"
                                                                : " left out: reads a cycle through negation");
    }
    const ScheduleStep& component = schedule.steps[note.of];
    if (component.recursive) return step_name(component, note.of + 1) + ": to a fixpoint";
    return component_note(component, note.of + 1);
  }

  std::string node_line(size_t k) const {
    const TableNode& n = nodes[k];
    std::string label = dot_text(names.name(k));
    if (n.stored) label += "\\nstored table";
    if (!n.stored && n.step_count == 0) label += "\\nneither stored nor derived";
    const size_t shown = std::min<size_t>(n.step_count, kMostSteps);
    for (const StepNote& note : std::span(notes).subspan(n.first_note, shown)) label += "\\n" + note_text(note);
    if (n.step_count > kMostSteps) label += "\\nand " + std::to_string(n.step_count - kMostSteps) + " more steps";
    std::string look = n.stored ? std::string("shape=cylinder, style=filled, fillcolor=\"") + kStoredFill + "\""
                       : n.step_count == 0 ? std::string("shape=ellipse")
                                           : std::string("shape=box, style=\"rounded,filled\", fillcolor=\"") +
                                                 (n.recursive ? kRecursiveFill : kDerivedFill) + "\"";
    return std::string(1, 't') + std::to_string(k) + " [label=" + dot_quoted(label) + ", " + look + "];\n";
  }

  // A recursive component's box, which names its lines once.
  void write_cluster(std::ostream& out, size_t k) const {
    const ScheduleStep& component = schedule.steps[k];
    out << "  subgraph cluster_step" << k + 1
        << " {\n    label=" << dot_quoted("recursive component, " + component_note(component, k + 1))
        << ";\n    color=\"" << kRecursiveColour << "\";\n";
    for (const std::string& table : component.tables) out << "    " << node_line(names.at(table));
    out << "  }\n";
  }

  static void write_edge(std::ostream& out, const EdgeRead& edge, const std::vector<int>& lines) {
    const bool recursive = edge.recursive, negated = edge.negated;
    out << "  t" << edge.from << " -> t" << edge.to << " [label="
        << dot_quoted(line_list(lines) + (recursive ? "\\nrecursive" : "") + (negated ? "\\nnegated" : ""));
    if (recursive && negated) {
      out << ", style=\"bold,dashed\", color=\"" << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour << "\"";
    } else if (recursive) {
      out << ", style=bold, color=\"" << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour << "\"";
    } else if (negated) {
      out << ", style=dashed";
    }
    out << "];\n";
  }

  static void write_legend(std::ostream& out) {
    out << "  subgraph cluster_legend {\n"
           "    label=\"Legend (\xE2\x90\xA3 is a blank, \\\\\\\\ a backslash, \\\\xHH a byte)\";\n"
           "    color=\"#999999\";\n"
        << "    legend_stored [label=\"stored table\", shape=cylinder, style=filled, fillcolor=\"" << kStoredFill
        << "\"];\n"
        << "    legend_derived [label=\"derived table\\nstep N: its lines\", shape=box, style=\"rounded,filled\", "
           "fillcolor=\""
        << kDerivedFill << "\"];\n"
        << "    legend_recursive [label=\"table of a recursive\\ncomponent (a box)\", shape=box, "
           "style=\"rounded,filled\", fillcolor=\""
        << kRecursiveFill << "\"];\n"
        << "    legend_stored -> legend_derived [label=\"line N: the rule\\nreads, derives\"];\n"
        << "    legend_recursive -> legend_recursive [label=\"line N\\nrecursive\", style=bold, color=\""
        << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour << "\"];\n"
        << "    legend_stored -> legend_recursive [label=\"line N\\nnegated: read whole,\\nits step first\", "
           "style=dashed];\n"
        << "  }\n";
  }

  const Schedule& schedule;
  NameIndex names;                // the tables, in the order the rules first name them
  std::vector<TableNode> nodes;   // one per name
  std::vector<StepNote> notes;    // by table, then in the order of the steps
  std::vector<EdgeRead> reads;    // by edge, then in the order the edges were drawn
  std::vector<int> read_by_line;  // per table and negation, the last line whose read it drew
  std::vector<std::unordered_set<std::string_view>> cycle_tables;  // of each cycle through negation
};

}  // namespace

void write_table_picture(const Database& db, const Program& program, std::ostream& out) {
  if (!program.read) return;
  TablePicture(db, program.rules, program.schedule).write(out);
}
