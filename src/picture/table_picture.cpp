#include "picture/table_picture.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "picture/dot_text.h"
#include "picture/line_list.h"
#include "rules/graph_pass.h"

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

class TablePicture {
 public:
  TablePicture(const Database& db, const std::vector<RuleLine>& rules, const std::vector<ScheduleStep>& components)
      : db(db) {
    for (const RuleLine& rule : rules) add_rule_tables(rule);
    for (size_t k = 0; k < components.size(); ++k) add_component(components[k], k + 1);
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
      const auto& [from, to, recursive] = key;
      out << "  t" << from << " -> t" << to
          << " [label=" << dot_quoted(line_list(edge.lines) + (recursive ? "\\nrecursive" : ""));
      if (recursive)
        out << ", style=bold, color=\"" << kRecursiveColour << "\", fontcolor=\"" << kRecursiveColour << "\"";
      out << "];\n";
    }
    out << "}\n";
  }

 private:
  size_t node(const std::string& name) {
    const auto [place, added] = node_of.emplace(name, nodes.size());
    if (added) nodes.push_back({name, db.find_table(name) != nullptr, false, {}});
    return place->second;
  }

  void add_rule_tables(const RuleLine& rule) {
    if (!rule.is_rule()) return;
    node(rule.table_name);
    for (const std::string& atom : table_atoms(rule)) node(atom_name(atom));
  }

  void add_component(const ScheduleStep& component, size_t step) {
    std::vector<int> lines;
    for (const RuleLine* rule : component.rules) {
      lines.push_back(rule->line);
      const size_t head = node(rule->table_name);
      for (const std::string& atom : table_atoms(*rule)) {
        const bool recursive = component.recursive && component.derives(atom_name(atom));
        std::vector<int>& edge_lines = edges[{node(atom_name(atom)), head, recursive}].lines;
        if (edge_lines.empty() || edge_lines.back() != rule->line) edge_lines.push_back(rule->line);
      }
    }
    std::sort(lines.begin(), lines.end());
    const std::string note = "step " + std::to_string(step) + ": " + line_list(lines);
    // A recursive component's lines are named once, on its box.
    for (const std::string& table : component.tables) {
      TableNode& derived = nodes[node(table)];
      derived.steps.push_back(component.recursive ? "step " + std::to_string(step) + ": to a fixpoint" : note);
      if (!component.recursive) continue;
      derived.recursive = true;
      clusters[step].push_back(node(table));
    }
    if (component.recursive) cluster_notes[step] = note;
  }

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
        << "  }\n";
  }

  const Database& db;
  std::vector<TableNode> nodes;  // in the order the rules first name them
  std::unordered_map<std::string, size_t> node_of;
  std::map<std::tuple<size_t, size_t, bool>, TableEdge> edges;
  std::map<size_t, std::vector<size_t>> clusters;  // by step
  std::map<size_t, std::string> cluster_notes;
};

}  // namespace

void write_table_picture(const Database& db, const Program& program, std::ostream& out) {
  if (!program.read) return;
  TablePicture(db, program.rules, program.schedule.steps).write(out);
}
