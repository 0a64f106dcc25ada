// One line of the rule section, cut into its pieces once, so that the graph
// builder and the driver read every line alike: head, key (the line up to its
// first ")"), table name and body items, each with the column where it
// starts. A line outside the rule syntax keeps the whole sentence that
// reports it in `problem` and is skipped by every reader; so is a comment, a
// line whose first character is "#", which no reader reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct RuleLine {
  std::string text;
  int line = 0;
  bool comment = false;
  std::string head;        // before the first "<-"
  std::string key;         // up to and including the line's first ")"
  std::string table_name;  // the head before its first "("
  std::vector<std::string> items;
  std::vector<int> item_columns;  // 1-based, in the line, one per item
  int hash_column = 0;            // the "#" that ended the body, or 0
  std::string problem;            // why the line is skipped; empty for a rule
  int problem_column = 0;         // the item the problem is about, or 0

  bool is_rule() const { return !comment && problem.empty(); }
  // Whether the head holds text after its first ")", so that it differs from
  // the key by which the driver finds the line.
  bool head_differs_from_key() const { return head != key; }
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

// Cuts a line of the rule section; line is its number in the file.
RuleLine read_rule_line(std::string text, int line);
// Whether a body item is a table atom: its last character is ")".
bool is_table_atom(const std::string& item);
// The table name of an atom: its text before the first "(".
std::string atom_name(const std::string& atom);
// The terms of an atom: its text between the first "(" and the first ")",
// cut at every ",".
std::vector<std::string> atom_terms(const std::string& atom);
// The same terms with their columns, for an atom that starts at `column`.
std::vector<Piece> atom_term_pieces(const std::string& atom, int column);
// The same as views of `atom`.
std::vector<PieceView> atom_term_views(std::string_view atom, int column);
// Reads a comparison item; the first of ">=", "<=", ">", "<", "=" found
// anywhere in it decides the operator.
Comparison read_comparison(const std::string& item);
// Whether a text is written in double quotes, which are not part of it.
bool is_double_quoted(std::string_view text);
// What one term is in the standard reading.
Term::Kind standard_term_kind(std::string_view text);
// Reads one term in the standard reading.
Term read_standard_term(const std::string& text);
// Reads one side of a comparison in the standard reading: as a term, but a
// number (a sign and digits, 0 too) is always a constant.
Term read_compared_term(const std::string& text);
// Whether a body item is a negated table atom: "!" and then a table atom.
bool is_negated_atom(const std::string& item);
// Reads a comparison item in the standard reading: as read_comparison, with
// "!=" between "<=" and ">".
Comparison read_standard_comparison(const std::string& item);
// The variables of a rule in the standard reading: those of its atoms
// (negated ones too) and its head, the left sides of its comparisons, and
// the right sides that stand in two comparisons.
std::unordered_set<std::string> standard_variables(const RuleLine& rule);
// Whether a comparison item, read in the standard reading, is one that only
// that reading has, a comparison of two terms (see cells_compare): a "!=",
// or a right side that is a quoted constant or one of the rule's
// `variables` (and no number). The others mean what they mean in a plain
// run: a test against a number reads the cell as an integer, and a stray
// name or a mistyped operator's rest is read and reported as there.
bool is_term_comparison(const Comparison& comparison, const std::unordered_set<std::string>& variables);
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
