#include "picture/graph_picture.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "diagnostics/evaluation_messages.h"
#include "picture/dot_text.h"
#include "picture/line_list.h"
#include "picture/name_index.h"
#include "rules/rule_index.h"
#include "rules/rule_plan.h"

namespace {

// Fill colours: what a node stands for, or what became of it.
constexpr char kStoredFill[] = "#cfe2f3";
constexpr char kEvaluatedFill[] = "#d9ead3";
constexpr char kNeverEvaluatedFill[] = "#eeeeee";
constexpr char kCycleFill[] = "#f4cccc";
// Line colours of a cycle and of an atom written unlike the head it meant.
constexpr char kCycleColour[] = "#cc0000";
constexpr char kTrapColour[] = "#e69138";

constexpr size_t kNoCycle = SIZE_MAX;

// What the walk did to one node; its texts are kept by the picture.
struct PictureNode {
  bool head = false;    // some rule's head is this text
  bool stored = false;  // the text names a stored table
  bool left = false;    // still in the graph when a cycle stopped the walk
  int step = 0;         // place among the steps that evaluate rules; 0 for none
  // The rule lines evaluated at that step, a run of the picture's step lines.
  uint32_t first_line = 0, line_count = 0;
  // The step's other lines, each skipped: how many, and where the notes of
  // the first few that the label shows start among the picture's notes.
  uint32_t first_skipped = 0, skipped_count = 0;
  const std::vector<int>* cycle_lines = nullptr;  // on a cycle: the lines of its edges
};

// A node's label names this many skipped lines, and counts the others.
constexpr size_t kMostSkipped = 8;

// An edge and the lines of its rules, a run of the picture's edge lines.
struct PictureEdge {
  uint32_t from, to;
  uint32_t first_line = 0, line_count = 0;
  bool in_cycle = false;
};

// An atom written unlike the head it meant: a dashed edge that leaves the
// ranks of the real edges alone.
std::string trap_look() {
  return std::string("style=dashed, color=\"") + kTrapColour + "\", fontcolor=\"" + kTrapColour +
         "\", penwidth=2, constraint=false, label=" + dot_quoted("written unlike\\nthis head");
}

std::string fill_of(const PictureNode& node) {
  if (node.cycle_lines) return kCycleFill;
  if (node.stored) return kStoredFill;
  if (node.line_count != 0) return kEvaluatedFill;
  return node.head ? kNeverEvaluatedFill : "";
}

// Shape, style and colours: a head is a rounded box (dashed when it names a
// stored table), a stored table a cylinder, any other atom an ellipse.
std::string node_look(const PictureNode& node) {
  const std::string fill = fill_of(node);
  std::string style = node.head ? "rounded" : "";
  if (!fill.empty()) style += style.empty() ? "filled" : ",filled";
  if (node.head && node.stored) style += ",dashed";
  std::string look = std::string("shape=") + (node.head ? "box" : node.stored ? "cylinder" : "ellipse");
  if (!style.empty()) look += ", style=\"" + style + "\"";
  if (!fill.empty()) look += ", fillcolor=\"" + fill + "\"";
  if (node.cycle_lines) look += std::string(", color=\"") + kCycleColour + "\"";
  return look;
}

// The lines under the atom text: what became of the node in the run, given
// the lines evaluated at its step and the notes of the first lines skipped.
std::vector<std::string> notes_of(const PictureNode& node, std::span<const int> lines,
                                  std::span<const std::string> skipped) {
  std::vector<std::string> notes;
  if (node.head && node.stored) notes.push_back("stored table: never evaluated");
  if (node.cycle_lines) {
    notes.push_back("in a cycle (" + line_list(*node.cycle_lines) + "): never evaluated");
  } else if (node.left) {
    notes.push_back("after a cycle: never evaluated");
  }
  if (node.step != 0) {
    notes.push_back("step " + std::to_string(node.step) + ": " +
                    (lines.empty() ? std::string("nothing evaluated") : line_list(lines)));
  }
  notes.insert(notes.end(), skipped.begin(), skipped.end());
  if (node.skipped_count > kMostSkipped) {
    const size_t more = node.skipped_count - kMostSkipped;
    notes.push_back("and " + std::to_string(more) + (more == 1 ? " more line" : " more lines") + " skipped");
  }
  if (node.head && !node.stored && !node.left && node.step == 0) {
    notes.push_back("text after its ')': never evaluated");
  }
  return notes;
}

void write_legend_node(std::ostream& out, const char* id, const PictureNode& sample, const char* label) {
  out << "    " << id << " [label=" << dot_quoted(label) << ", " << node_look(sample) << "];\n";
}

void write_legend_nodes(std::ostream& out) {
  PictureNode stored, head, atom, stored_head, never, cycle;
  stored.stored = true;
  head.head = true, head.step = 1, head.line_count = 1;
  stored_head.head = true, stored_head.stored = true;
  never.head = true;
  const std::vector<int> one_line{1};
  cycle.head = true, cycle.cycle_lines = &one_line;
  write_legend_node(out, "legend_stored", stored, "stored table");
  write_legend_node(out, "legend_head", head, "rule head\\nstep N: the lines evaluated");
  write_legend_node(out, "legend_atom", atom, "atom of no rule head\\nand no stored table");
  write_legend_node(out, "legend_stored_head", stored_head, "rule head that names\\na stored table");
  write_legend_node(out, "legend_never", never, "rule head never evaluated");
  write_legend_node(out, "legend_cycle", cycle, "rule head in a cycle");
}

void write_legend_edges(std::ostream& out) {
  out << "    legend_stored -> legend_head [label=\"line N: from a body atom\\nto its rule's head\"];\n"
      << "    legend_atom -> legend_head [" << trap_look() << "];\n"
      << "    legend_cycle -> legend_cycle [label=\"line N\", color=\"" << kCycleColour << "\", fontcolor=\""
      << kCycleColour
      << "\"];\n"
      // Invisible edges stack the heads that are never evaluated under the
      // others, so that the legend stays narrow.
      << "    legend_head -> legend_stored_head [style=invis];\n"
         "    legend_head -> legend_never [style=invis];\n"
         "    legend_stored_head -> legend_cycle [style=invis];\n";
}

// One sample of every kind of node and edge, in a box of its own.
void write_legend(std::ostream& out) {
  out << "  subgraph cluster_legend {\n"
         "    label=\"Legend (\xE2\x90\xA3 is a blank, \\\\\\\\ a backslash, \\\\xHH a byte)\";\n"
         "    color=\"#999999\";\n";
  write_legend_nodes(out);
  write_legend_edges(out);
  out << "  }\n";
}

// One body atom's part of an edge: from its node to its rule's head.
struct EdgeRead {
  uint32_t from, to;  // `to` becomes the edge's place once edges are found
  int line;
};

// The graph of a run as it was built, what the walk did to each node, and
// the atoms written unlike the head they meant. The lines of the edges and
// steps are kept in two lists, each edge's and each step's lines one run of
// them, so that a node or an edge costs a few words whatever its lines.
class Picture {
 public:
  Picture(const Database& db, const Program& program);
  // Records what the run does with one node.
  void record(const ScheduleStep& step, Database& db, Diagnostics& diagnostics, PendingRules& pending);
  // Marks the nodes a cycle left in the graph.
  void mark_left(const Schedule& schedule);
  void write(std::ostream& out) const;

 private:
  void add_edges(const RuleLines& rules);
  void number_edges(std::vector<EdgeRead>& reads);
  void add_edge_lines(std::vector<EdgeRead>& reads);
  void collect_cycle_lines(const std::vector<size_t>& cycle_of, size_t cycles);
  std::string label_of(size_t k) const;
  void write_edges(std::ostream& out) const;

  NameIndex names;                 // the atom texts, in creation order
  std::vector<PictureNode> nodes;  // one per name
  std::vector<PictureEdge> edges;  // one per pair of nodes, in the order of the graph's edges
  std::vector<int> edge_lines;
  std::vector<int> step_lines;
  std::vector<std::string> skipped_notes;
  std::vector<std::pair<size_t, size_t>> traps;  // from an atom to the head it meant
  std::vector<std::vector<int>> cycle_lines;     // of each cycle, which its nodes point to
  int steps = 0;
};

Picture::Picture(const Database& db, const Program& program) : names(program.atoms), nodes(names.size()) {
  add_edges(program.rules);
  // Made once the edges' own lists are gone: both are as long as the rules.
  const RuleIndex index(program.rules);
  for (size_t k = 0; k < nodes.size(); ++k) {
    nodes[k].head = index.is_head(names.name(k));
    nodes[k].stored = db.find_table(atom_name(names.name(k))) != nullptr;
  }
  for (size_t from = 0; from < nodes.size(); ++from) {
    if (nodes[from].head) continue;
    if (const std::optional<std::string_view> meant = index.head_meant_by(names.name(from))) {
      traps.emplace_back(from, names.at(*meant));
    }
  }
}

// The reads of the rules' body atoms, by rule (so by line), then by atom;
// counted first, so that a long body's reads are never held twice.
std::vector<EdgeRead> edge_reads(const RuleLines& rules, const NameIndex& names) {
  size_t count = 0;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule())
      count += static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), is_table_atom));
  }
  std::vector<EdgeRead> reads;
  reads.reserve(count);
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    const auto head = static_cast<uint32_t>(names.at(rule.head()));
    for (const std::string_view item : rule.items()) {
      if (is_table_atom(item)) reads.push_back({static_cast<uint32_t>(names.at(item)), head, rule.line});
    }
  }
  return reads;
}

// Each node's edges in the order the graph pass added them: by rule, then by
// atom; each edge labelled with the lines of the rules that made it, a line
// once however many of its atoms make the edge.
void Picture::add_edges(const RuleLines& rules) {
  std::vector<EdgeRead> reads = edge_reads(rules, names);
  number_edges(reads);
  add_edge_lines(reads);
}

// Adds an edge for each pair of nodes that a read joins, the edges of a node
// in the order of its reads, and points each read's `to` at its edge.
void Picture::number_edges(std::vector<EdgeRead>& reads) {
  // By node, in the order of the reads: they come by line, and a line is one
  // rule, whose reads of one node are alike, so sorting by (node, line) in
  // place keeps that order without the buffer of a stable sort.
  std::sort(reads.begin(), reads.end(),
            [](const EdgeRead& a, const EdgeRead& b) { return std::tie(a.from, a.line) < std::tie(b.from, b.line); });
  // The edge of each head from the node at hand, by a mark of that node.
  std::vector<uint32_t> marked_from(nodes.size(), UINT32_MAX), edge_to(nodes.size());
  // At most one edge per read: made at that size rather than by doubling.
  edges.reserve(reads.size());
  for (EdgeRead& read : reads) {
    if (marked_from[read.to] != read.from) {
      marked_from[read.to] = read.from;
      edge_to[read.to] = static_cast<uint32_t>(edges.size());
      edges.push_back({read.from, read.to});
    }
    read.to = edge_to[read.to];
  }
}

// Gives each edge the lines of its reads, in their order, each line once.
void Picture::add_edge_lines(std::vector<EdgeRead>& reads) {
  // By edge, then by line, as above.
  std::sort(reads.begin(), reads.end(),
            [](const EdgeRead& a, const EdgeRead& b) { return std::tie(a.to, a.line) < std::tie(b.to, b.line); });
  for (const EdgeRead& read : reads) {
    PictureEdge& edge = edges[read.to];
    if (edge.line_count != 0 && edge_lines.back() == read.line) continue;
    if (edge.line_count == 0) edge.first_line = static_cast<uint32_t>(edge_lines.size());
    edge_lines.push_back(read.line);
    ++edge.line_count;
  }
}

// What a skipped line's note says: the reason, in a few words.
std::string skipped_note(int line, const PlanFailure& failure) {
  const std::string table = std::string(1, '\'') + dot_text(failure.table) + "'";
  std::string why;
  switch (failure.reason) {
    case PlanFailure::Reason::missing_table:
      why = "table " + table + " does not exist";
      break;
    case PlanFailure::Reason::too_many_terms:
      why = "more terms than table " + table + " has columns";
      break;
    case PlanFailure::Reason::no_rows_to_take:
      why = "no table atom or binding";
      break;
    case PlanFailure::Reason::head_names_no_column:
      why = "its head names no column";
      break;
    case PlanFailure::Reason::unsafe_head_variable:
      why = "a head variable that no body column binds";
      break;
    case PlanFailure::Reason::unsafe_variable:
      why = "a compared or negated variable that no body column binds";
      break;
    case PlanFailure::Reason::unusable_binding:
      why = "a binding to a text no working table can hold";
      break;
    case PlanFailure::Reason::none:
      break;
  }
  return "line " + std::to_string(line) + " skipped: " + why;
}

// The header of a rule's result, which is all that the rules after it read
// of the table when nothing is evaluated; a later result is merged into it,
// with the run's warning when its width differs.
void add_result_header(Database& db, const RulePlan& plan, Diagnostics& diagnostics) {
  const auto width = static_cast<int64_t>(plan.head_columns.size());
  if (const Table* derived = db.find_table(plan.table_name)) {
    const int64_t have = derived->get_matrix().get_y();
    if (have != width) {
      diagnostics.warning(plan.rule->line,
                          message::merge_width_differs(std::string(plan.rule->text()), width, plan.table_name, have));
    }
    return;
  }
  std::vector<std::string> columns;
  for (const size_t column : plan.head_columns) columns.push_back(plan.joined_columns[column]);
  db.add_table(std::make_unique<Table>(Table::with_header(plan.table_name, columns)));
}

// Plans each rule of the step as a run would evaluate it, so that the
// picture shows what the run skips and the diagnostics are the run's.
void Picture::record(const ScheduleStep& step, Database& db, Diagnostics& diagnostics, PendingRules& pending) {
  PictureNode& node = nodes[names.at(step.node)];
  node.step = ++steps;
  node.first_line = static_cast<uint32_t>(step_lines.size());
  node.first_skipped = static_cast<uint32_t>(skipped_notes.size());
  for (const RuleLine* rule : step.rules) {
    pending.take(*rule);
    const PlanResult planned = plan_rule(db, *rule, {.pending = &pending}, diagnostics);
    if (!planned.plan) {
      if (node.skipped_count++ < kMostSkipped) skipped_notes.push_back(skipped_note(rule->line, planned.failure));
      continue;
    }
    step_lines.push_back(rule->line);
    ++node.line_count;
    add_result_header(db, *planned.plan, diagnostics);
  }
}

void Picture::mark_left(const Schedule& schedule) {
  for (const std::string_view name : schedule.left_behind) nodes[names.at(name)].left = true;
  std::vector<size_t> cycle_of(nodes.size(), kNoCycle);
  const std::vector<std::vector<std::string_view>>& cycles = schedule.cycles;
  for (size_t c = 0; c < cycles.size(); ++c) {
    for (const std::string_view name : cycles[c]) cycle_of[names.at(name)] = c;
  }
  collect_cycle_lines(cycle_of, cycles.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (cycle_of[k] != kNoCycle) nodes[k].cycle_lines = &cycle_lines[cycle_of[k]];
  }
}

// Marks the edges within each cycle and gathers their lines, once per cycle.
void Picture::collect_cycle_lines(const std::vector<size_t>& cycle_of, size_t cycles) {
  cycle_lines.assign(cycles, {});
  for (PictureEdge& edge : edges) {
    const size_t c = cycle_of[edge.from];
    if (c == kNoCycle || cycle_of[edge.to] != c) continue;
    edge.in_cycle = true;
    const auto lines = edge_lines.begin() + edge.first_line;
    cycle_lines[c].insert(cycle_lines[c].end(), lines, lines + edge.line_count);
  }
  for (std::vector<int>& lines : cycle_lines) {
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  }
}

void Picture::write_edges(std::ostream& out) const {
  for (const PictureEdge& edge : edges) {
    out << "  n" << edge.from + 1 << " -> n" << edge.to + 1
        << " [label=" << dot_quoted(line_list(std::span(edge_lines).subspan(edge.first_line, edge.line_count)));
    if (edge.in_cycle) out << ", color=\"" << kCycleColour << "\", fontcolor=\"" << kCycleColour << "\"";
    out << "];\n";
  }
  for (const auto& [atom, head] : traps) {
    out << "  n" << atom + 1 << " -> n" << head + 1 << " [" << trap_look() << "];\n";
  }
}

// The node's atom text and its notes; its number is its place plus one.
std::string Picture::label_of(size_t k) const {
  const PictureNode& node = nodes[k];
  const std::span<const int> lines = std::span(step_lines).subspan(node.first_line, node.line_count);
  const std::span<const std::string> skipped =
      std::span(skipped_notes).subspan(node.first_skipped, std::min<size_t>(node.skipped_count, kMostSkipped));
  std::string label = dot_text(names.name(k));
  for (const std::string& note : notes_of(node, lines, skipped)) label += "\\n" + note;
  return label;
}

void Picture::write(std::ostream& out) const {
  out << "digraph rules {\n"
         "  graph [charset=\"UTF-8\", rankdir=TB];\n"
         "  node [fontsize=11];\n"
         "  edge [fontsize=9];\n";
  write_legend(out);
  for (size_t k = 0; k < nodes.size(); ++k) {
    out << "  n" << k + 1 << " [label=" << dot_quoted(label_of(k)) << ", " << node_look(nodes[k]) << "];\n";
  }
  write_edges(out);
  out << "}\n";
}

}  // namespace

void write_graph_picture(Database& db, const Program& program, Diagnostics& diagnostics, std::ostream& out) {
  if (!program.read) return;
  Picture picture(db, program);
  PendingRules pending(program.schedule);
  for (const ScheduleStep& step : program.schedule.steps) picture.record(step, db, diagnostics, pending);
  report_cycles(program, diagnostics);
  if (!program.schedule.complete()) picture.mark_left(program.schedule);
  picture.write(out);
}
