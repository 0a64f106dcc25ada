#include "rules/rule_line.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "diagnostics/rule_messages.h"
#include "text/scanning.h"

namespace {

// An optional sign and at least one digit, nothing else.
bool is_integer_text(std::string_view text) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string_view::npos;
}

std::string_view text_before(std::string_view text, char stop) { return text.substr(0, text.find(stop)); }

// Why a binding cannot make its one-row table, or an empty string. The table
// must be saved and read back like any other: its column needs a name (an
// empty first column name hides every row), and neither the name nor the
// value may hold a delimiter of the file's cells.
std::string binding_problem(std::string_view item) {
  const Comparison binding = read_comparison(item);
  if (binding.op != Operator::equal || binding.number == 0) return {};
  if (binding.column.empty()) return message::binding_without_variable(item);
  if ((binding.column + binding.value).find_first_of(",)") != std::string::npos) {
    return message::binding_with_delimiter(item);
  }
  return {};
}

// Whether some term of an atom (see atom_terms) is empty, found without
// cutting the terms.
bool has_empty_term(std::string_view atom) {
  const size_t open = atom.find('(');
  const std::string_view rest = atom.substr(open + 1);
  const std::string_view param = rest.substr(0, rest.find(')'));
  return param.empty() || param.front() == ',' || param.back() == ',' || param.find(",,") != std::string_view::npos;
}

// Why a body item cannot stand in a rule, or an empty string.
std::string item_problem(std::string_view item) {
  if (item.empty()) return message::empty_item();
  if (!is_table_atom(item)) return binding_problem(item);
  if (item.find('(') == std::string_view::npos) return message::item_without_open_paren(item);
  if (has_empty_term(item)) return message::empty_term(item);
  return {};
}

std::string head_problem(std::string_view head) {
  const size_t open = head.find('(');
  if (open == std::string_view::npos) return message::head_without_open_paren(head);
  if (head.find(')', open) == std::string_view::npos) return message::head_without_close_paren(head);
  return {};
}

// Why a line with "<-" is no rule before its body items are looked at, or an
// empty string.
std::string head_or_body_problem(std::string_view head, std::string_view body) {
  if (std::string problem = head_problem(head); !problem.empty()) return problem;
  if (body.empty()) return message::empty_body();
  return {};
}

// Where the items of all lines are kept: in blocks that never move, so that a
// line's view of its items holds while later lines are cut. A long body gets
// a block of its own, the exact size; short ones share blocks, wasting at
// most the room of one short body at a block's end.
constexpr size_t kItemBlock = 4096;
constexpr size_t kOwnBlock = kItemBlock / 8;

// Calls visit(span) on the place of each item of `body`, which starts at
// byte `start` of the line, each checked as it is cut: the first that cannot
// stand in a rule is the last visited, and its problem and column are
// returned (none when every item can stand).
template <typename Visit>
std::pair<std::string, int> each_item(std::string_view body, size_t start, Visit&& visit) {
  for (size_t pos = 0;; ++pos) {
    const size_t at = start + pos;
    const std::string_view item = read_body_part(body, pos);
    visit(ItemSpan{static_cast<uint32_t>(at), static_cast<uint32_t>(item.size())});
    if (std::string found = item_problem(item); !found.empty()) return {std::move(found), static_cast<int>(at) + 1};
    if (pos >= body.size()) return {};
  }
}

}  // namespace

// Cuts lines into RuleLines, one at a time.
class RuleLineCutter {
 public:
  explicit RuleLineCutter(RuleLines& lines) : lines(lines) {}
  // Cuts the line `text` (a view of the lines' own copy) numbered `line`.
  void cut(std::string_view text, int line);

 private:
  void read_body(RuleLine& rule, size_t start);
  std::pair<std::string, int> cut_items(std::string_view body, size_t start, RuleLine& rule);
  ItemSpan* room_for(size_t count);

  RuleLines& lines;
  ItemSpan* shared = nullptr;  // the block that short bodies share
  size_t block_used = kItemBlock;
};

ItemSpan* RuleLineCutter::room_for(size_t count) {
  auto& blocks = lines.item_blocks;
  if (count >= kOwnBlock) return blocks.emplace_back(std::make_unique_for_overwrite<ItemSpan[]>(count)).get();
  if (block_used + count > kItemBlock) {
    shared = blocks.emplace_back(std::make_unique_for_overwrite<ItemSpan[]>(kItemBlock)).get();
    block_used = 0;
  }
  block_used += count;
  return shared + block_used - count;
}

// Cuts the body, which starts at byte `start` of the line, into the rule's
// items, each checked as it is cut: the first that cannot stand in a rule
// ends the cutting, so that a line of a million empty items costs no more
// than its bytes. Returns that item's problem and column. The items are
// counted first and then written into their room, so that a long body's
// places are never held twice.
std::pair<std::string, int> RuleLineCutter::cut_items(std::string_view body, size_t start, RuleLine& rule) {
  size_t count = 0;
  std::pair<std::string, int> problem = each_item(body, start, [&count](ItemSpan) { ++count; });
  ItemSpan* room = room_for(count);
  rule.first_item = room;
  rule.item_count = static_cast<uint32_t>(count);
  each_item(body, start, [&room](ItemSpan span) { *room++ = span; });
  return problem;
}

// The body, from byte `start` up to the first "#", cut into items and checked.
void RuleLineCutter::read_body(RuleLine& rule, size_t start) {
  const std::string_view text = rule.text();
  const std::string_view body = text_before(text.substr(start), '#');
  const size_t hash = text.find('#', start);
  if (hash != std::string_view::npos) rule.hash_column = static_cast<int>(hash) + 1;
  std::pair<std::string, int> problem{head_or_body_problem(rule.head(), body), 0};
  if (problem.first.empty()) problem = cut_items(body, start, rule);
  if (!problem.first.empty()) {
    rule.problem_text = std::make_unique<const std::string>(message::rule_skipped(problem.first));
    rule.problem_column = problem.second;
  }
}

void RuleLineCutter::cut(std::string_view text, int line) {
  // Every place in a line is kept in 32 bits.
  if (text.size() > UINT32_MAX) throw std::length_error("rule line too long");
  RuleLine& rule = lines.lines.emplace_back();
  rule.start = text.data();
  rule.length = static_cast<uint32_t>(text.size());
  rule.line = line;
  if (!text.empty() && text[0] == '#') {
    rule.comment = true;
    return;
  }
  const size_t arrow = text.find("<-");
  rule.head_length = static_cast<uint32_t>(std::min(arrow, text.size()));
  const size_t close = text.find(')');
  rule.key_length = static_cast<uint32_t>(close == std::string_view::npos ? text.size() : close + 1);
  rule.table_name_length = static_cast<uint32_t>(text_before(rule.head(), '(').size());
  if (arrow == std::string_view::npos) {
    rule.problem_text = std::make_unique<const std::string>(message::rule_skipped(message::no_arrow()));
  } else {
    read_body(rule, arrow + 2);
  }
}

RuleLines cut_rule_lines(std::shared_ptr<const TextLines> texts, int first_line) {
  RuleLines lines;
  lines.lines.reserve(texts->size());
  RuleLineCutter cutter(lines);
  for (const std::string_view text : *texts) cutter.cut(text, first_line++);
  lines.text = std::move(texts);
  return lines;
}

bool is_table_atom(std::string_view item) { return !item.empty() && item.back() == ')'; }

std::string_view atom_name(std::string_view atom) { return text_before(atom, '('); }

namespace {

// The text of an atom's terms: after the "(" at `open`, up to the first ")".
std::string_view terms_text(std::string_view atom, size_t open) {
  const std::string_view after = atom.substr(open + 1);
  return after.substr(0, after.find(')'));
}

// How many terms that text holds: one more than its commas. Reserved up
// front, a long atom's terms are not copied again as their list grows.
size_t term_count(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1; }

}  // namespace

std::vector<std::string_view> atom_term_texts(std::string_view atom) {
  const size_t open = atom.find('(');
  if (open == std::string::npos) return {};
  const std::string_view param = terms_text(atom, open);
  std::vector<std::string_view> terms;
  terms.reserve(term_count(param));
  for (size_t pos = 0; pos <= param.size(); ++pos) terms.push_back(read_term(param, pos));
  return terms;
}

std::vector<std::string> atom_terms(std::string_view atom) {
  const std::vector<std::string_view> texts = atom_term_texts(atom);
  return {texts.begin(), texts.end()};
}

std::vector<PieceView> atom_term_views(std::string_view atom, int column) {
  std::vector<PieceView> pieces;
  const size_t open = atom.find('(');
  if (open == std::string::npos) return pieces;
  const std::string_view after = atom.substr(open + 1);
  const std::string_view param = after.substr(0, after.find(')'));
  pieces.reserve(term_count(param));
  for (size_t pos = 0; pos <= param.size(); ++pos) {
    const int at = column + static_cast<int>(open + 1 + pos);
    pieces.push_back({read_term(param, pos), at});
  }
  return pieces;
}

std::vector<Piece> atom_term_pieces(std::string_view atom, int column) {
  const std::vector<PieceView> views = atom_term_views(atom, column);
  std::vector<Piece> pieces;
  pieces.reserve(views.size());
  for (const PieceView& view : views) pieces.push_back({std::string(view.text), view.column});
  return pieces;
}

Comparison read_comparison(std::string_view item) {
  static const std::array<std::pair<const char*, Operator>, 5> operators{{
      {">=", Operator::bigger_equal},
      {"<=", Operator::less_equal},
      {">", Operator::bigger},
      {"<", Operator::less},
      {"=", Operator::equal},
  }};
  Comparison comparison;
  for (const auto& [symbol, op] : operators) {
    const size_t at = item.find(symbol);
    if (at == std::string::npos) continue;
    comparison.op = op;
    comparison.column = item.substr(0, at);
    comparison.value = item.substr(at + std::char_traits<char>::length(symbol));
    comparison.number = read_integer(comparison.value);
    break;
  }
  return comparison;
}

bool order_holds(int32_t cell, Operator op, int32_t number) {
  switch (op) {
    case Operator::less:
      return cell < number;
    case Operator::less_equal:
      return cell <= number;
    case Operator::bigger:
      return cell > number;
    default:
      return cell >= number;
  }
}

bool is_double_quoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

Term::Kind standard_term_kind(std::string_view text) {
  if (text == "_") return Term::Kind::anonymous;
  if (is_double_quoted(text) || is_constant(text)) return Term::Kind::constant;
  return Term::Kind::variable;
}

Term read_standard_term(std::string_view text) {
  const Term::Kind kind = standard_term_kind(text);
  if (kind == Term::Kind::constant && is_double_quoted(text))
    return {kind, std::string(text.substr(1, text.size() - 2))};
  return {kind, std::string(text)};
}

Term read_compared_term(std::string_view text) {
  if (is_integer_text(text)) return {Term::Kind::constant, std::string(text)};
  return read_standard_term(text);
}

bool is_negated_atom(std::string_view item) { return item.size() > 1 && item[0] == '!' && is_table_atom(item); }

Comparison read_standard_comparison(std::string_view item) {
  const size_t not_equal = item.find("!=");
  Comparison comparison = read_comparison(item);
  const bool before_others = comparison.op == Operator::equal || comparison.op == Operator::none;
  if (not_equal == std::string::npos || !before_others) return comparison;
  comparison.op = Operator::not_equal;
  comparison.column = item.substr(0, not_equal);
  comparison.value = item.substr(not_equal + 2);
  comparison.number = read_integer(comparison.value);
  return comparison;
}

namespace {

// The comparison of two integer texts of any length: -1, 0 or 1.
int compare_integers(std::string_view left, std::string_view right) {
  const auto negative = [](std::string_view text) { return text[0] == '-'; };
  const auto magnitude = [](std::string_view text) {
    const size_t sign = text[0] == '+' || text[0] == '-' ? 1 : 0;
    const size_t first = text.find_first_not_of('0', sign);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
  };
  const std::string_view a = magnitude(left);
  const std::string_view b = magnitude(right);
  // Zero has no sign.
  const bool a_negative = negative(left) && !a.empty();
  const bool b_negative = negative(right) && !b.empty();
  if (a_negative != b_negative) return a_negative ? -1 : 1;
  int by_magnitude = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
  by_magnitude = by_magnitude < 0 ? -1 : (by_magnitude > 0 ? 1 : 0);
  return a_negative ? -by_magnitude : by_magnitude;
}

}  // namespace

std::string_view compared_column(std::string_view item, const Comparison& comparison) {
  return item.substr(0, comparison.column.size());
}

std::string_view compared_value(std::string_view item, const Comparison& comparison) {
  return item.substr(item.size() - comparison.value.size());
}

void for_each_term(std::string_view atom, const std::function<void(std::string_view, size_t)>& visit) {
  const size_t open = atom.find('(');
  if (open == std::string::npos) return;
  const std::string_view param = terms_text(atom, open);
  for (size_t pos = 0; pos <= param.size(); ++pos) {
    const size_t start = pos;
    visit(read_term(param, pos), open + 1 + start);
  }
}

std::unordered_set<std::string_view> standard_variables(const RuleLine& rule) {
  std::unordered_set<std::string_view> variables;
  const auto add_terms = [&variables](std::string_view atom) {
    for_each_term(atom, [&variables](std::string_view term, size_t) {
      if (standard_term_kind(term) == Term::Kind::variable) variables.insert(term);
    });
  };
  add_terms(rule.head());
  // A right side names a variable when it stands in two comparisons: once,
  // it is more likely a stray name or a mistyped operator's rest.
  std::unordered_set<std::string_view> right_sides;
  for (const std::string_view item : rule.items()) {
    if (is_table_atom(item)) {
      add_terms(item);
      continue;
    }
    const Comparison comparison = read_standard_comparison(item);
    variables.insert(compared_column(item, comparison));
    const std::string_view value = compared_value(item, comparison);
    if (!right_sides.insert(value).second && standard_term_kind(value) == Term::Kind::variable) {
      variables.insert(value);
    }
  }
  return variables;
}

bool is_term_comparison(const Comparison& comparison, const std::unordered_set<std::string_view>& variables) {
  if (comparison.op == Operator::not_equal) return true;
  if (comparison.op == Operator::none || comparison.value.empty()) return false;
  if (comparison.value[0] == '\'' || is_double_quoted(comparison.value)) return true;
  // A number is read as in a plain run (an integer test, or a binding), even
  // where an atom has a variable of that name ("0").
  return !is_integer_text(comparison.value) && variables.count(comparison.value) != 0;
}

bool cells_compare(std::string_view left, Operator op, std::string_view right) {
  if (op == Operator::equal) return left == right;
  if (op == Operator::not_equal) return left != right;
  const int order = is_integer_text(left) && is_integer_text(right) ? compare_integers(left, right)
                    : left.compare(right) < 0                       ? -1
                    : left == right                                 ? 0
                                                                    : 1;
  switch (op) {
    case Operator::less:
      return order < 0;
    case Operator::less_equal:
      return order <= 0;
    case Operator::bigger:
      return order > 0;
    default:
      return order >= 0;
  }
}

namespace {

// The atom, at the column of its first term that only the standard reading
// reads as it is written: "_", a double-quoted text, or a variable the
// second time.
std::optional<Piece> standard_term(std::string_view atom, int column) {
  std::unordered_set<std::string> variables;
  for (const Piece& term : atom_term_pieces(atom, column)) {
    const Term read = read_standard_term(term.text);
    const bool repeated = read.is_variable() && !variables.insert(read.text).second;
    if (read.kind == Term::Kind::anonymous || is_double_quoted(term.text) || repeated)
      return Piece{std::string(atom), term.column};
  }
  return std::nullopt;
}

}  // namespace

Piece first_standard_form(const RuleLine& rule) {
  for (const Piece& term : atom_term_pieces(rule.head(), 1)) {
    if (read_standard_term(term.text).is_constant()) return {std::string(rule.head()), term.column};
  }
  const std::unordered_set<std::string_view> variables = standard_variables(rule);
  const RuleItems items = rule.items();
  for (size_t k = 0; k < items.size(); ++k) {
    const std::string_view item = items[k];
    const int column = rule.item_column(k);
    if (!is_table_atom(item)) {
      if (is_term_comparison(read_standard_comparison(item), variables)) return {std::string(item), column};
    } else if (is_negated_atom(item)) {
      return {std::string(item), column};
    } else if (std::optional<Piece> term = standard_term(item, column)) {
      return *term;
    }
  }
  return {};
}
