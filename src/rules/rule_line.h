// One line of the rule section, cut into its pieces once, so that the graph
// builder and the driver read every line alike: head, key (the line up to its
// first ")"), table name and body items, each with the column where it
// starts. The pieces are views of the one copy of the section's text that
// the lines share with the input (RuleLines), so a line costs a fixed 64
// bytes and an item 8. A line outside the rule syntax keeps the whole
// sentence that reports it in `problem` and is skipped by every reader; so
// is a comment, a line whose first character is "#", which no reader
// reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/text_lines.h"
#include "text/view_iterator.h"

// Where a body item stands in its line: its first byte (from 0) and its
// length, so that an item costs these 8 bytes beyond its text.
struct ItemSpan {
  uint32_t start = 0;
  uint32_t length = 0;
};

// The body items of one line, read as views of the line's text.
class RuleItems {
 public:
  // An item's place: the line's text and the item's span in it.
  struct Place {
    const char* line = nullptr;
    const ItemSpan* span = nullptr;
    std::string_view view() const { return {line + span->start, span->length}; }
    void next() { ++span; }
    bool operator==(const Place& other) const = default;
  };
  using Iterator = ViewIterator<Place>;

  RuleItems(const char* line, const ItemSpan* first, size_t count) : line(line), first(first), count(count) {}
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  std::string_view operator[](size_t k) const { return {line + first[k].start, first[k].length}; }
  std::string_view back() const { return (*this)[count - 1]; }
  Iterator begin() const { return Iterator({line, first}); }
  Iterator end() const { return Iterator({line, first + count}); }

 private:
  const char* line;
  const ItemSpan* first;
  size_t count;
};

// A line's pieces are views of the text it was cut from, and its items'
// places are kept by whoever cut it (RuleLines): both must outlive it.
class RuleLine {
 public:
  int line = 0;
  bool comment = false;
  int hash_column = 0;     // the "#" that ended the body, or 0
  int problem_column = 0;  // the item the problem is about, or 0

  // The whole line.
  std::string_view text() const { return {start, length}; }
  // The line before its first "<-" (all of it when it has none).
  std::string_view head() const { return {start, head_length}; }
  // The line up to and including its first ")" (all of it when it has none).
  std::string_view key() const { return {start, key_length}; }
  // The head before its first "(".
  std::string_view table_name() const { return {start, table_name_length}; }
  // The body items, in order.
  RuleItems items() const { return {start, first_item, item_count}; }
  // The 1-based column, in the line, where the k-th item starts.
  int item_column(size_t k) const { return static_cast<int>(first_item[k].start) + 1; }

  // Why the line is skipped; empty for a rule.
  std::string_view problem() const { return problem_text ? std::string_view(*problem_text) : std::string_view(); }
  bool is_rule() const { return !comment && !problem_text; }
  // Whether the head holds text after its first ")", so that it differs from
  // the key by which the driver finds the line.
  bool head_differs_from_key() const { return head_length != key_length; }

 private:
  friend class RuleLineCutter;
  const char* start = nullptr;
  const ItemSpan* first_item = nullptr;
  // Most lines are rules: a line that is none pays for its sentence alone.
  std::unique_ptr<const std::string> problem_text;
  uint32_t length = 0;
  uint32_t head_length = 0;
  uint32_t key_length = 0;
  uint32_t table_name_length = 0;
  uint32_t item_count = 0;
};

// Rule lines cut from lines of text that this value shares (the input keeps
// them too, for saving and for the diagnostics that show a line), with one
// store of all their items' places. Moving it keeps every line's views
// valid; it cannot be copied.
class RuleLines {
 public:
  RuleLines() = default;
  RuleLines(const RuleLines&) = delete;
  RuleLines& operator=(const RuleLines&) = delete;
  RuleLines(RuleLines&&) = default;
  RuleLines& operator=(RuleLines&&) = default;

  size_t size() const { return lines.size(); }
  bool empty() const { return lines.empty(); }
  const RuleLine& operator[](size_t k) const { return lines[k]; }
  const RuleLine& back() const { return lines.back(); }
  const RuleLine* begin() const { return lines.data(); }
  const RuleLine* end() const { return lines.data() + lines.size(); }
  const RuleLine* data() const { return lines.data(); }

 private:
  friend class RuleLineCutter;
  friend RuleLines cut_rule_lines(std::shared_ptr<const TextLines> texts, int first_line);
  std::shared_ptr<const TextLines> text;
  std::vector<std::unique_ptr<ItemSpan[]>> item_blocks;
  std::vector<RuleLine> lines;
};

// Which columns a rule's result has. By the head's text: every joined column
// whose name the head text contains, in the joined order (the plain run). By
// the head's variables: one column per head term, in the head's order, each a
// joined column of that name (the standard projection of --recursive).
enum class HeadProjection { by_head_text, by_head_variables };

enum class Operator { none, equal, less, less_equal, bigger, bigger_equal, not_equal };

// A body item that is no table atom: COLUMN OP NUMBER.
struct Comparison {
  Operator op = Operator::none;
  std::string column;  // the text before the operator
  std::string value;   // the text after it, as written
  int32_t number = 0;  // the value read as an integer
};

// A piece of a line and the 1-based column where it starts.
struct Piece {
  std::string text;
  int column = 0;
};

// A piece of a line as a view of the text it was cut from, which must
// outlive it: what a pass that only looks at the pieces keeps.
struct PieceView {
  std::string_view text;
  int column = 0;
};

// A term as the standard reading of --recursive takes it: "_" is anonymous,
// a fresh variable at each occurrence; a double-quoted text is the constant
// of the text between the quotes; a constant of the plain reading (a single
// quote first, or a nonzero integer) is the constant of its whole text;
// every other text is a variable of that name.
struct Term {
  enum class Kind { variable, constant, anonymous };
  Kind kind = Kind::variable;
  std::string text;  // the variable's name, or the constant's cell

  bool is_variable() const { return kind == Kind::variable; }
  bool is_constant() const { return kind == Kind::constant; }
};

// A comparison that only the standard reading has: two terms and an
// operator, where `=` and `!=` compare the cells' texts exactly and the
// order operators compare integers when both cells are integers, else the
// cells' bytes.
struct TermComparison {
  Term left;
  Operator op = Operator::none;
  Term right;
  int column = 0;        // of the item, in the line
  int right_column = 0;  // of the right side, in the line
};

// Cuts lines of the rule section, numbered on from `first_line`.
RuleLines cut_rule_lines(std::shared_ptr<const TextLines> texts, int first_line = 1);
// Whether a body item is a table atom: its last character is ")".
bool is_table_atom(std::string_view item);
// The table name of an atom: its text before the first "(", a view of it.
std::string_view atom_name(std::string_view atom);
// The terms of an atom: its text between the first "(" and the first ")",
// cut at every ",".
std::vector<std::string> atom_terms(std::string_view atom);
// The same as views of `atom`.
std::vector<std::string_view> atom_term_texts(std::string_view atom);
// Calls `visit` with each of the same terms, as a view of `atom`, and the
// offset in `atom` where it starts. No list of them is made: an atom may
// hold a great many, mostly constants that no caller keeps.
void for_each_term(std::string_view atom, const std::function<void(std::string_view, size_t)>& visit);
// The same terms with their columns, for an atom that starts at `column`.
std::vector<Piece> atom_term_pieces(std::string_view atom, int column);
// The same as views of `atom`.
std::vector<PieceView> atom_term_views(std::string_view atom, int column);
// Reads a comparison item; the first of ">=", "<=", ">", "<", "=" found
// anywhere in it decides the operator.
Comparison read_comparison(std::string_view item);
// The column and the value of a comparison that was read from `item`, as
// views of it: the text before the operator and the text after it.
std::string_view compared_column(std::string_view item, const Comparison& comparison);
std::string_view compared_value(std::string_view item, const Comparison& comparison);
// Whether a text is written in double quotes, which are not part of it.
bool is_double_quoted(std::string_view text);
// What one term is in the standard reading.
Term::Kind standard_term_kind(std::string_view text);
// Reads one term in the standard reading.
Term read_standard_term(std::string_view text);
// Reads one side of a comparison in the standard reading: as a term, but a
// number (a sign and digits, 0 too) is always a constant.
Term read_compared_term(std::string_view text);
// Whether a body item is a negated table atom: "!" and then a table atom.
bool is_negated_atom(std::string_view item);
// Reads a comparison item in the standard reading: as read_comparison, with
// "!=" between "<=" and ">".
Comparison read_standard_comparison(std::string_view item);
// The variables of a rule in the standard reading: those of its atoms
// (negated ones too) and its head, the left sides of its comparisons, and
// the right sides that stand in two comparisons. The names view the rule's
// text, which must outlive them.
std::unordered_set<std::string_view> standard_variables(const RuleLine& rule);
// Whether a comparison item, read in the standard reading, is one that only
// that reading has, a comparison of two terms (see cells_compare): a "!=",
// or a right side that is a quoted constant or one of the rule's
// `variables` (and no number). The others mean what they mean in a plain
// run: a test against a number reads the cell as an integer, and a stray
// name or a mistyped operator's rest is read and reported as there.
bool is_term_comparison(const Comparison& comparison, const std::unordered_set<std::string_view>& variables);
// The first piece of a rule line (in the order head, body items) that uses
// a form only the standard reading has: a negated atom, "_", a
// double-quoted term, a variable twice in one atom, a comparison of two
// terms, or a constant in the head. A term is given as its atom (or head)
// at the term's column. The column is 0 when the line has none.
Piece first_standard_form(const RuleLine& rule);
// Whether `left op right` holds between two cells: texts exactly for "=" and
// "!=", integers when both cells are integers (an optional sign and digits,
// nothing else), else bytes.
bool cells_compare(std::string_view left, Operator op, std::string_view right);

// Whether `cell` passes the order test `op` (less, less_equal, bigger or
// bigger_equal) against `number`.
bool order_holds(int32_t cell, Operator op, int32_t number);
