#include "picture/table_picture.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "picture/dot_text.h"
#include "picture/line_list.h"
#include "rules/recursive_order.h"
#include "rules/rule_index.h"

namespace {

constexpr char kStoredFill[] = "#cfe2f3";
constexpr char kDerivedFill[] = "#d9ead3";
constexpr char kRecursiveFill[] = "#fff2cc";
constexpr char kRecursiveColour[] = "#b45f06";

// The steps a table's label names: a table that many rules derive, each its
// own step, shows the first few.
constexpr size_t kMostSteps = 8;

struct TableNode {
  std::string name;
  bool stored = false;
  bool recursive = false;
  std::vector<std::string> steps;  // "step K: line L", or "step K: to a fixpoint"
};

struct TableEdge {
  std::vector<int> lines;
};

// An edge from a table a body reads to the table its rule derives: whether
// the read is recursive (within a component) and whether it is negated.
using EdgeKey = std::tuple<size_t, size_t, bool, bool>;

class TablePicture {
 public:
  TablePicture(const Database& db, const RuleLines& rules, const Schedule& schedule)
      : db(db), negation_cycles(&schedule.negation_cycles) {
    for (const RuleLine& rule : rules) add_rule_tables(rule);
    for (size_t k = 0; k < schedule.steps.size(); ++k) add_component(schedule.steps[k], k + 1);
    for (const LeftOut& left : schedule.left_out) add_left_out(left);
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
    for (const auto& [step, members] : clusters) write_cluster(out, step, members);
    for (const auto& [key, edge] : edges) {
      const auto& [from, to, recursive, negated] = key;
      out << "  t" << from << " -> t" << to << " [label="
          << dot_quoted(line_list(edge.lines) + (recursive ? "\\nrecursive" : "") + (negated ? "\\nnegated" : ""));
      if (recursive && negated) {
        out << ", style=\"bold,dashed\", color=\"" << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour
            << "\"";
      } else if (recursive) {
        out << ", style=bold, color=\"" << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour << "\"";
      } else if (negated) {
        out << ", style=dashed";
      }
      out << "];\n";
    }
    out << "}\n";
  }

 private:
  size_t node(std::string_view name) {
    const auto [place, added] = node_of.emplace(std::string(name), nodes.size());
    if (added) nodes.push_back({std::string(name), db.find_table(name) != nullptr, false, {}});
    return place->second;
  }

  void add_rule_tables(const RuleLine& rule) {
    if (!rule.is_rule()) return;
    node(rule.table_name());
    for (const TableRead& read : tables_read(rule, RuleSemantics::recursive)) node(read.table);
  }

  // The edges of a rule's reads; `own` tells whether a table is one of the
  // rule's component.
  template <typename Own>
  void add_reads(const RuleLine& rule, Own&& own) {
    const size_t head = node(rule.table_name());
    for (const TableRead& read : tables_read(rule, RuleSemantics::recursive)) {
      std::vector<int>& edge_lines = edges[{node(read.table), head, own(read.table), read.negated}].lines;
      if (edge_lines.empty() || edge_lines.back() != rule.line) edge_lines.push_back(rule.line);
    }
  }

  void add_component(const ScheduleStep& component, size_t step) {
    std::vector<int> lines;
    for (const RuleLine* rule : component.rules) {
      lines.push_back(rule->line);
      add_reads(*rule,
                [&component](std::string_view table) { return component.recursive && component.derives(table); });
    }
    std::sort(lines.begin(), lines.end());
    // A step above the first stratum says so: a table it reads negated is
    // whole before it.
    const std::string stratum = component.stratum ? ", stratum " + std::to_string(component.stratum) : "";
    const std::string note = "step " + std::to_string(step) + stratum + ": " + line_list(lines);
    // A recursive component's lines are named once, on its box.
    for (const std::string& table : component.tables) {
      TableNode& derived = nodes[node(table)];
      derived.steps.push_back(component.recursive ? "step " + std::to_string(step) + stratum + ": to a fixpoint"
                                                  : note);
      if (!component.recursive) continue;
      derived.recursive = true;
      clusters[step].push_back(node(table));
    }
    if (component.recursive) cluster_notes[step] = note;
  }

  // A rule that a cycle through negation leaves out: its reads are drawn,
  // those of the cycle as recursive, and its table says why it has no step.
  void add_left_out(const LeftOut& left) {
    const bool in_cycle = left.reason == LeftOut::Reason::in_negation_cycle;
    if (!in_cycle && left.reason != LeftOut::Reason::after_negation_cycle) return;
    std::unordered_set<std::string> cycle_tables;
    if (in_cycle) {
      for (const RuleLine* rule : cycle_rules(left.cycle)) cycle_tables.emplace(rule->table_name());
    }
    add_reads(*left.rule,
              [&cycle_tables](std::string_view table) { return cycle_tables.count(std::string(table)) != 0; });
    nodes[node(left.rule->table_name())].steps.push_back(
        "line " + std::to_string(left.rule->line) +
        (in_cycle ? " left out: a cycle through negation" : " left out: reads a cycle through negation"));
  }
  const std::vector<const RuleLine*>& cycle_rules(size_t cycle) const { return negation_cycles->at(cycle).rules; }

  std::string node_line(size_t k) const {
    const TableNode& n = nodes[k];
    std::string label = dot_text(n.name);
    if (n.stored) label += "\\nstored table";
    if (!n.stored && n.steps.empty()) label += "\\nneither stored nor derived";
    for (size_t k = 0; k < n.steps.size() && k < kMostSteps; ++k) label += "\\n" + n.steps[k];
    if (n.steps.size() > kMostSteps) label += "\\nand " + std::to_string(n.steps.size() - kMostSteps) + " more steps";
    std::string look = n.stored ? std::string("shape=cylinder, style=filled, fillcolor=\"") + kStoredFill + "\""
                       : n.steps.empty() ? std::string("shape=ellipse")
                                         : std::string("shape=box, style=\"rounded,filled\", fillcolor=\"") +
                                               (n.recursive ? kRecursiveFill : kDerivedFill) + "\"";
    return std::string(1, 't') + std::to_string(k) + " [label=" + dot_quoted(label) + ", " + look + "];\n";
  }

  void write_cluster(std::ostream& out, size_t step, const std::vector<size_t>& members) const {
    out << "  subgraph cluster_step" << step
        << " {\n    label=" << dot_quoted("recursive component, " + cluster_notes.at(step)) << ";\n    color=\""
        << kRecursiveColour << "\";\n";
    for (size_t k : members) out << "    " << node_line(k);
    out << "  }\n";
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

  const Database& db;
  const std::vector<NegationCycle>* negation_cycles;
  std::vector<TableNode> nodes;  // in the order the rules first name them
  std::unordered_map<std::string, size_t> node_of;
  std::map<EdgeKey, TableEdge> edges;
  std::map<size_t, std::vector<size_t>> clusters;  // by step
  std::map<size_t, std::string> cluster_notes;
};

}  // namespace

void write_table_picture(const Database& db, const Program& program, std::ostream& out) {
  if (!program.read) return;
  TablePicture(db, program.rules, program.schedule).write(out);
}
