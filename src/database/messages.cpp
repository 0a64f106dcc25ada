#include "database/messages.h"

#include <algorithm>

#include "text/scanning.h"

namespace message {

// The plural is the noun plus a plain "s", so a noun with an irregular plural does not fit here.
// The noun may be a phrase, as long as its last word takes the "s": 3 and "input line" give "3
// input lines".
std::string count_of(int64_t count, const std::string& noun) {
  // Exactly 1 takes the singular; 0 gives "0 rows".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Works byte by byte, and the result for one byte never depends on its neighbours; escaped_width()
// relies on that when it measures a text one byte at a time. A backslash in the text is not
// doubled, so the result is meant for reading, not for turning back into the original bytes.
std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // A lower bound only, since an escape takes two or four characters for one byte; the string
  // grows when there are any.
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed. Without the conversion, bytes from 0x80 up would be negative
    // there, would count as control characters, and would index kHex out of range.
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole; 0x7f (DEL) is the one
    // control character above the blank in ASCII and needs its own test.
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      // The high four bits pick the first digit and the low four the second: 0x1b gives 1 and 11,
      // so "\x1b".
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

// Unlike quoted(), this adds no quotes and never cuts, so a long path stays complete. Only the
// exact path "-" stands for standard input; "./-" is an ordinary file.
std::string file_label(const std::string& path) { return path == "-" ? "<stdin>" : escaped(path); }

namespace {

// The bytes of an input text that a message quotes.
constexpr size_t kQuotedBytes = 80;

// The length of `text` cut to at most `limit` bytes, not inside a UTF-8
// character.
size_t cut_length(std::string_view text, size_t limit) {
  // The caller must pass a text longer than `limit`, because text[limit], the first byte left out,
  // is read to see whether the cut falls inside a character. `limit` must be at least 3, or the
  // unsigned `limit - 3` wraps around. Three steps back are enough, as a UTF-8 character has at
  // most three continuation bytes: with limit 80 and a four-byte character at 78 to 81, the loop
  // goes from 80 to 79 to 78 and cuts before it.
  size_t length = limit;
  const auto continuation = [&](size_t k) { return (static_cast<unsigned char>(text[k]) & 0xc0) == 0x80; };
  while (length > limit - 3 && continuation(length)) --length;
  // Still on a continuation byte after three steps, the text is not valid UTF-8 here, so there is
  // no character to keep whole and the cut falls at the limit itself.
  return continuation(length) ? limit : length;
}

// A text as every message quotes it; a long one is cut and says so.
std::string quoted(std::string_view text) {
  // The size counts input bytes before escaping, so the quoted text can be longer than 80
  // characters: 80 NUL bytes become 320. Returning here for exactly 80 bytes also keeps the
  // precondition of cut_length(), which needs a longer text.
  if (text.size() <= kQuotedBytes) return "'" + escaped(text) + "'";
  // The cut comes before the escaping, so it cannot split an escape such as "\x1b". The total
  // tells the original length: a text of 200 bytes ends in "... (cut; 200 bytes in all)".
  return "'" + escaped(text.substr(0, cut_length(text, kQuotedBytes))) + "'... (cut; " +
         count_of(static_cast<int64_t>(text.size()), "byte") + " in all)";
}

// "a", "a or b", "a, b or c".
std::string joined_or(const std::vector<std::string>& words) {
  // The words go in as passed, without quotes; an empty list gives an empty string.
  std::string out;
  for (size_t k = 0; k < words.size(); ++k) {
    // The test for the first word must come before the test for the last: a single word is both,
    // and would otherwise start with " or ".
    out += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
  }
  return out;
}

// UTF-8 continuation bytes have the top bits 10, that is, the values 0x80 to 0xbf. A byte for
// which this is false starts a character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The terminal columns that `text` takes once escaped: a UTF-8 character
// takes one, an escape its length.
size_t escaped_width(std::string_view text) {
  size_t width = 0;
  for (const char c : text) {
    // A character is counted at its first byte and its continuation bytes add nothing. A letter
    // adds 1, a tab 2 for "\t", and the byte 0x1b 4 for "\x1b", just as escaped() writes them.
    if (!is_continuation(c)) width += escaped(std::string_view(&c, 1)).size();
  }
  return width;
}

// `at` moved back to the start of the UTF-8 character that holds it.
size_t character_start(std::string_view text, size_t at) {
  while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
  // An `at` equal to the size of the text comes back unchanged, because the loop tests the bound
  // before it reads text[at]; source_excerpt() passes that value when its window reaches the end
  // of the line.
  return at;
}

// A char array, not a std::string: in a chain of '+' it needs a std::string to its left, since two
// character arrays cannot be added. The messages put it between parentheses.
const char kBlanksArePartOfNames[] = "blanks are part of names";

// Only the blank and the tab count here, and an empty text has no blank end.
bool begins_with_blank(const std::string& text) {
  return !text.empty() && (text.front() == ' ' || text.front() == '\t');
}

// "begins with a blank" or "ends in a blank", whichever end holds one.
std::string blank_end(const std::string& text) {
  // The caller must know already that one end holds a blank: a text that does not begin with one
  // is said to end in one, without a test. With blanks at both ends, the beginning is named.
  return begins_with_blank(text) ? "begins with a blank" : "ends in a blank";
}

// The shared ending of the two messages about a head that differs from its key. It is a clause
// without a final mark, so head_differs_by_blank() can add its advice after it.
std::string never_evaluated_or_with(const std::string& key, bool key_is_node) {
  return key_is_node ? "it is evaluated with the rules for " + quoted(key)
                     : "nothing is written " + quoted(key) + ", so it is never evaluated";
}

// Brings its own "; ", so it goes straight after a finished clause, and a further hint may follow
// it, as in missing_table().
std::string skipped(const std::string& what) { return "; the " + what + " is skipped"; }

// The end of an error about a part of a rule line that the run ignores.
const char kEvaluatedWithout[] = "; the rule is evaluated without it";

// States only the mismatch; each caller adds what becomes of the line, because some lines are
// skipped and others are kept without their extra cells.
std::string data_line_shape(int64_t cells, const std::string& table, int64_t columns) {
  return "data line has " + count_of(cells, "cell") + " but table " + quoted(table) + " has " +
         count_of(columns, "column");
}

}  // namespace

// Both output lines start with a margin of the same width, and the caret's offset is measured on
// the escaped text as printed, not on the input bytes; otherwise a tab or a control character
// before the column would shift the caret.
std::string source_excerpt(std::string_view text, int line, int column) {
  // `column` counts bytes from 1. A column beyond the end of the line is brought back to the end,
  // which puts the caret just after the last character.
  const size_t at = std::min(static_cast<size_t>(column - 1), text.size());
  size_t start = 0, end = text.size();
  // A long line is shown through a window of about 80 bytes that starts 40 before the column, or
  // at 0 when the column is nearer the start. With 200 ASCII bytes and column 101, `at` is 100 and
  // the window runs from 60 to 140. Both ends move back to the start of a character, so none is
  // shown in part; `start` never passes `at`, which the subtraction for the caret needs.
  if (text.size() > kQuotedBytes) {
    start = character_start(text, at > kQuotedBytes / 2 ? at - kQuotedBytes / 2 : 0);
    end = character_start(text, std::min(text.size(), start + kQuotedBytes));
  }
  // Kept in a variable because its three characters also push the caret to the right.
  const std::string before = start > 0 ? "..." : "";
  const std::string gutter = std::to_string(line);
  // At least five columns wide, so excerpts for lines up to 99999 align with each other; a longer
  // line number widens the margin of both lines.
  const std::string margin(std::max<size_t>(gutter.size(), 5), ' ');
  return margin.substr(gutter.size()) + gutter + " | " + before + escaped(text.substr(start, end - start)) +
         (end < text.size() ? "..." : "") + "\n" + margin + " | " +
         std::string(before.size() + escaped_width(text.substr(start, at - start)), ' ') + "^\n";
}

std::string usage() { return "usage: datalog [OPTION]... INPUT OUTPUT, or datalog (--graph or --sql) INPUT"; }

std::string try_help() { return "Try 'datalog --help'."; }

// `operands` is inserted as passed, so it must be a readable phrase.
std::string missing_operands(const std::string& operands) { return "datalog: error: missing " + operands; }

std::string view_takes_no_output(const std::string& option) {
  return "datalog: error: " + option + " takes no OUTPUT: it writes to standard output";
}

// The dialect appears twice: quoted as the operand that was given, and bare within the option, so
// that the option can be typed as shown.
std::string dialect_as_operand(const std::string& dialect) {
  return "datalog: error: --sql takes no OUTPUT: for the dialect " + quoted(dialect) + ", write --sql=" + dialect;
}

std::string graph_with_sql() { return "datalog: error: --graph and --sql cannot be combined: choose one"; }

std::string unknown_option(const std::string& option) { return "datalog: error: unknown option " + quoted(option); }

std::string unknown_dialect(const std::string& dialect) {
  return "datalog: error: unknown SQL dialect " + quoted(dialect) + "; the dialects are sqlite, postgresql and duckdb";
}

std::string output_is_dash() {
  return "datalog: error: OUTPUT cannot be '-': standard output carries the console transcript";
}

// Every argument brings its own blank before it, which is why the fixed text ends directly at the
// colon: "ignored: 'a' 'b'".
std::string arguments_ignored(const std::vector<std::string>& arguments) {
  std::string list;
  for (const std::string& argument : arguments) list.append(" ").append(quoted(argument));
  return "datalog: warning: arguments after OUTPUT are ignored:" + list;
}

std::string internal_failure(const std::string& what) { return "datalog: error: " + what; }

std::string cannot_write_console(const std::string& reason) {
  return "datalog: error: cannot write the console transcript to standard output: " + reason;
}

std::string console_closed() {
  return "datalog: error: standard output was closed, so the console transcript stops there; the run went on "
         "without it";
}

// At least one count should be positive, as two zeros leave nothing after "datalog: ". The comma
// depends on whether the errors were written: 1 and 2 give "1 error, 2 warnings", while 0 and 2
// give "2 warnings".
std::string closing_count(int64_t errors, int64_t warnings) {
  std::string counts;
  if (errors > 0) counts = count_of(errors, "error");
  if (warnings > 0) counts += (counts.empty() ? "" : ", ") + count_of(warnings, "warning");
  return "datalog: " + counts;
}

std::string input_empty() { return "the input has no rules and no tables"; }

std::string input_without_tables() {
  return "the input has rules but no tables (the tables follow the rules after an empty line)";
}

std::string input_without_rules() {
  return "the input has tables but no rules (the rules stand above the first empty line); the tables are only "
         "copied";
}

std::string cannot_open_input() { return "cannot open input file"; }

std::string cannot_read_input() { return "cannot read input file"; }

std::string cannot_create_output() { return "cannot create output file"; }

std::string output_through_foreign_link() {
  return "the output file is reached through a symbolic link that another user owns in a sticky directory "
         "anyone may write, which the system's rule for protected links does not follow; the file it leads to "
         "is left as it was";
}

std::string cannot_make_replacement() {
  return "cannot create the new output file in its directory, to replace the old one";
}

std::string cannot_write_output() { return "cannot write output file"; }

std::string cannot_replace_output() { return "cannot put the new output file in place of the old one"; }

std::string evaluation_needs_input_again() { return "evaluation stopped: the input file cannot be read again"; }

std::string cannot_write_graph() { return "cannot write the graph of its rules to standard output"; }

std::string cannot_write_script() { return "cannot write the SQL script to standard output"; }

// "Skipped above" refers to diagnostics printed earlier, so this message makes sense only after
// them.
std::string in_place_would_lose_lines(int64_t lines) {
  return "the output file is the input file, and the " + count_of(lines, "input line") +
         " skipped above would be lost from it: the file is left as it was; write the output to another file";
}

std::string in_place_would_change_lines(int64_t lines, int first_line) {
  return "the output file is the input file, and saving would change the text of " + count_of(lines, "input line") +
         ", the first at line " + std::to_string(first_line) +
         " (cells added, dropped or cut at ')', or text after a header's ')'): the file is left as it was; write "
         "the output to another file";
}

std::string in_table(const std::string& table) { return "in table " + quoted(table); }

std::string in_rule_section() { return "in the rule section"; }

// The severity becomes part of the noun so that count_of() puts the plural at its end: 3 and
// "warning" give "3 more warnings". `scope` is a phrase such as in_table() or in_rule_section()
// returns.
std::string not_shown(int64_t count, const std::string& severity, int line, const std::string& scope) {
  return "not shown: " + count_of(count, "more " + severity) + " like the one at line " + std::to_string(line) + " " +
         scope;
}

std::string out_of_memory_loading() {
  return "memory ran out while loading the tables; the output file is not written";
}

std::string header_without_open_paren() { return "table header has no '('" + skipped("table"); }

std::string header_without_close_paren() { return "table header has no ')' after its '('" + skipped("table"); }

std::string header_text_after_close_paren(const std::string& text) {
  return "the table header ends at its first ')': the text " + quoted(text) + " after it is ignored and not saved";
}

std::string first_column_unnamed(const std::string& table) {
  return "the first column of table " + quoted(table) +
         " has no name, which hides every row; its data lines are skipped";
}

std::string data_line_starts_empty() { return "data line starts with an empty cell" + skipped("line"); }

std::string rule_in_table_section() {
  return "a rule line in the table section (rules stand above the first empty line); it is skipped "
         "with its data lines";
}

// The two variants below add a hint to this text, so all three begin alike. For 5 cells, table p
// and 3 columns it reads "data line has 5 cells but table 'p' has 3 columns; the line is skipped".
std::string data_line_too_wide(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + skipped("line");
}

std::string data_line_too_wide_like_header(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_too_wide(cells, table, columns) +
         "; it looks like a table header: is an empty line missing before this table?";
}

std::string data_line_too_wide_with_quote(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_too_wide(cells, table, columns) + "; quotes do not protect a ',': every ',' ends a cell";
}

// Built on data_line_shape() and not on data_line_too_wide(), because this line is kept and only
// its surplus empty cells go.
std::string data_line_empty_extras_dropped(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + "; the empty cells after the last column are dropped";
}

std::string data_line_like_header(const std::string& table) {
  return "data line looks like a table header, but it is read as a row of table " + quoted(table) +
         ": is an empty line missing before this table?";
}

std::string data_line_close_paren() { return "')' ends a cell, as ',' does: the row is saved with ',' in its place"; }

// Completes a bare problem clause, such as no_arrow() or empty_body() returns. no_arrow_in_block()
// already says that its lines are skipped and needs no such ending.
std::string rule_skipped(const std::string& problem) { return problem + skipped("line"); }

std::string no_arrow() { return "rule line has no '<-'"; }

std::string no_arrow_but_colon_dash() { return "rule line has no '<-': write '<-' for ':-'"; }

std::string no_arrow_in_block(int first, int last) {
  return "the rule lines " + std::to_string(first) + " to " + std::to_string(last) +
         " have no '<-'; they are skipped: is an empty line missing between the rules and the tables?";
}

std::string head_without_open_paren(const std::string& head) { return "rule head " + quoted(head) + " has no '('"; }

std::string head_without_close_paren(const std::string& head) { return "rule head " + quoted(head) + " has no ')'"; }

std::string empty_body() { return "rule has an empty body"; }

std::string empty_item() { return "empty body item (a doubled, leading or trailing ',')"; }

std::string item_without_open_paren(const std::string& item) {
  return "body item " + quoted(item) + " ends in ')' but has no '('";
}

std::string empty_term(const std::string& atom) { return "empty term in body atom " + quoted(atom); }

std::string binding_without_variable(const std::string& item) {
  return "binding " + quoted(item) + " has no variable before its '='";
}

std::string binding_with_delimiter(const std::string& item) {
  return "binding " + quoted(item) + " holds ',' or ')', which no column name or cell can hold";
}

std::string head_name_with_blank(const std::string& head, const std::string& table) {
  return "the head " + quoted(head) + " derives the table " + quoted(table) + ", whose name " + blank_end(table) +
         " (" + kBlanksArePartOfNames + ")";
}

// The case of only blanks is tested first; blank_end() would otherwise call such a term one that
// begins with a blank, and the message would contrast it with an empty name.
std::string term_with_blank(const std::string& term, const std::string& atom) {
  const std::string what = without_blanks(term).empty()
                               ? " is only blanks"
                               : " " + blank_end(term) + ", so it is not " + quoted(without_blanks(term));
  return "term " + quoted(term) + " of " + quoted(atom) + what + " (" + kBlanksArePartOfNames + ")";
}

std::string head_differs_from_key(const std::string& head, const std::string& key, bool key_is_node) {
  return "text between the head's ')' and '<-' makes the head " + quoted(head) + " differ from its key " + quoted(key) +
         ": " + never_evaluated_or_with(key, key_is_node);
}

std::string head_differs_by_blank(const std::string& head, const std::string& key, bool key_is_node) {
  return "the blank between the head's ')' and '<-' is part of the head " + quoted(head) +
         ", which therefore differs from its key " + quoted(key) + ": " + never_evaluated_or_with(key, key_is_node) +
         "; write ')<-' without a blank";
}

std::string head_names_stored_table(const std::string& table) {
  return "rule derives the stored table " + quoted(table) + ", which rules never change: it is not evaluated";
}

std::string atom_name_with_blank(const std::string& atom, const std::string& table) {
  return "body atom " + quoted(atom) + " reads the table " + quoted(table) + ", whose name " + blank_end(table) + " (" +
         kBlanksArePartOfNames + ")";
}

std::string term_reads_as_zero(const std::string& term, const std::string& atom) {
  return "term " + quoted(term) + " of " + quoted(atom) +
         " reads as 0, which is no constant: it is a variable of that name, which any cell matches";
}

std::string atom_text_after_close(const std::string& atom, const std::string& ignored) {
  return "body atom " + quoted(atom) + " ends at its first ')', so the text " + quoted(ignored) +
         " after it is ignored (is a ',' missing?)" + kEvaluatedWithout;
}

std::string item_ends_with_blank(const std::string& item) {
  return "body item " + quoted(item) + " ends in a blank, so it is no table atom (" + kBlanksArePartOfNames +
         "); it has no effect" + kEvaluatedWithout;
}

std::string item_ends_with_period(const std::string& item) {
  return "body item " + quoted(item) + " ends in '.', so it is no table atom and has no effect" + kEvaluatedWithout +
         ": drop the '.'";
}

// `spoils_atom` decides whether the blank costs the rule its last item. If it does, the message
// says that the rule is evaluated without the item; if not, only the advice follows.
std::string blank_before_comment(const std::string& item, bool spoils_atom) {
  return "'#' ends the body, but the blank before it is part of the last item " + quoted(item) +
         (spoils_atom ? ", which therefore is no table atom and has no effect" + std::string(kEvaluatedWithout)
                      : std::string()) +
         "; write '#' right after the item";
}

std::string item_without_operator(const std::string& item) {
  return "body item " + quoted(item) + " is no table atom and has no operator; it has no effect" + kEvaluatedWithout;
}

std::string unknown_operator(const std::string& item, const std::string& op) {
  return "comparison " + quoted(item) + " uses " + quoted(op) +
         ", which is no operator (the operators are '>', '>=', '<', '<=' and '='); it has no effect" +
         kEvaluatedWithout;
}

std::string comparison_column_with_blank(const std::string& item, const std::string& column) {
  return "comparison " + quoted(item) + " tests the column " + quoted(column) + ", blank included (" +
         kBlanksArePartOfNames + "), which the rule does not have; it has no effect" + kEvaluatedWithout;
}

std::string comparison_column_missing(const std::string& item, const std::string& column) {
  return "comparison " + quoted(item) + " tests the column " + quoted(column) +
         ", which no table atom or earlier binding of the rule has; it has no effect" + kEvaluatedWithout;
}

// `reads_as` comes from the caller and is not worked out from `value` here, so it must be the
// number that the comparison really uses.
std::string comparison_value_not_number(const std::string& item, const std::string& value, int64_t reads_as) {
  return "comparison " + quoted(item) + " compares with " + quoted(value) + ", which is no number and reads as " +
         std::to_string(reads_as) + " (the right side is always read as a number)";
}

std::string binding_binds_nothing(const std::string& item) {
  return quoted(item) + " binds nothing: its right side does not read as a nonzero integer" + kEvaluatedWithout;
}

std::string atom_unlike_head(const std::string& atom, const std::string& table, const std::string& head) {
  return "body atom " + quoted(atom) +
         " is written like no rule head, so it is not evaluated after the rules "
         "that derive " +
         quoted(table) + "; did you mean " + quoted(head) + "?";
}

std::string atom_reads_own_derivation(const std::string& atom, const std::string& table) {
  return "body atom " + quoted(atom) + " reads " + quoted(table) +
         ", which its own rule derives or a rule that depends on it; the rules are not recursive, so it reads only "
         "the rows derived so far; --recursive computes the closure";
}

std::string head_term_unbound(const std::string& term) {
  return "head term " + quoted(term) + " is bound by no body column, so the result has no column " + quoted(term);
}

std::string column_kept_by_substring(const std::string& column, const std::string& head) {
  return "column " + quoted(column) + " stays in the result only because the head text " + quoted(head) + " contains " +
         quoted(column) + "; it is none of the head's variables";
}

// The head is quoted, but the two orders go in as passed, so the caller formats them.
std::string head_order_differs(const std::string& head, const std::string& head_order,
                               const std::string& result_order) {
  return "the result of " + quoted(head) + " has its columns in the body's order " + result_order +
         ", not in the head's order " + head_order;
}

std::string missing_table(const std::string& table, const std::string& atom, const std::string& nearest) {
  // The consequence is part of the text from the start, so it is stated with or without a
  // suggestion.
  std::string text = "table " + quoted(table) + " of body atom " + quoted(atom) +
                     " does not exist (neither stored nor derived so far)" + skipped("rule");
  if (nearest.empty()) return text;
  text += "; did you mean " + quoted(nearest) + "?";
  // If the name without its blanks is the suggested one, blanks are the whole difference. Two
  // quoted names that look almost alike would puzzle the reader, so the note on blanks is added.
  return without_blanks(table) == nearest ? text + " (" + kBlanksArePartOfNames + ")" : text;
}

// `line` and `head` belong to the later rule that derives the table, not to the rule being
// reported. The head is quoted as it is written there, for the reader to copy into the atom.
std::string missing_table_derived_later(const std::string& table, const std::string& atom, int line,
                                        const std::string& head) {
  return "table " + quoted(table) + " of body atom " + quoted(atom) + " does not exist yet" + skipped("rule") + "; " +
         quoted(table) + " is derived by line " + std::to_string(line) + ", after this rule, whose head is written " +
         quoted(head) + ": write the atom exactly so";
}

std::string too_many_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns) {
  return "body atom " + quoted(atom) + " has " + count_of(terms, "term") + " but table " + quoted(table) + " has " +
         count_of(columns, "column") + skipped("rule");
}

// The number of terms goes without a noun because the columns are what is counted: 2 terms for 3
// columns give "names 2 of the 3 columns".
std::string fewer_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns) {
  return "body atom " + quoted(atom) + " names " + std::to_string(terms) + " of the " + count_of(columns, "column") +
         " of table " + quoted(table) + ", from the first; the others are not read";
}

std::string no_rows_to_take() { return "rule has no table atom and no binding to take rows from" + skipped("rule"); }

std::string head_names_no_column(const std::string& head) {
  return "the head " + quoted(head) + " names no column of the rule's body" + skipped("rule");
}

std::string unsafe_head_variable(const std::string& variable) {
  return "head variable " + quoted(variable) + " gets no value from a body atom or a binding: the rule is unsafe" +
         skipped("rule");
}

// `rows_after` leaves out the row itself: if row 4 of 10 has the empty cell, it is 6, and seven
// rows are lost in all.
std::string rows_cut_off(int64_t row, const std::string& table, int64_t rows_after) {
  return "row " + std::to_string(row) + " of the result has an empty first cell, which ends table " + quoted(table) +
         ": it and the " + count_of(rows_after, "row") + " after it are not shown or saved";
}

std::string result_names_stored_table(const std::string& table) {
  return "the result " + quoted(table) + " names a stored table, which rules never change; it is dropped";
}

std::string merge_width_differs(const std::string& rule, int64_t got, const std::string& table, int64_t have) {
  return "rule " + quoted(rule) + " yields " + count_of(got, "column") + " but table " + quoted(table) + " has " +
         count_of(have, "column") + "; its rows are merged column by column";
}

std::string result_width_differs(int64_t got, const std::string& table, int64_t have) {
  return "the rule yields " + count_of(got, "column") + " but table " + quoted(table) + " has " +
         count_of(have, "column") + ", and a table has one number of columns" + skipped("rule");
}

std::string result_too_large() { return "the rule's result has more rows than a table can hold" + skipped("rule"); }

std::string out_of_memory_in_rule() { return "memory ran out while evaluating the rule" + skipped("rule"); }

std::string out_of_memory_finishing(const std::string& table) {
  return "memory ran out while sorting or printing table " + quoted(table) +
         ", which this rule derived first; the table is left out";
}

namespace {

// The first of `items`, written by `show`, as "a, b, c and 7 more": the first
// ones name a cycle well enough, and a list of all could be huge.
template <typename Item, typename Show>
std::string first_of(const std::vector<Item>& items, Show show) {
  // Ten items are listed in full, while twelve give the first ten and " and 2 more". An empty
  // vector gives an empty string.
  constexpr size_t kListed = 10;
  std::string list;
  // `show` must return a std::string, since the separator before it is a plain literal and two
  // literals cannot be added.
  for (size_t k = 0; k < items.size() && k < kListed; ++k) list += (k ? ", " : "") + show(items[k]);
  if (items.size() > kListed) list += " and " + std::to_string(items.size() - kListed) + " more";
  return list;
}

}  // namespace

// The lines and the atoms are shortened separately by first_of(), and each atom is also cut by
// quoted(), so even a huge cycle gives a message of bounded length.
std::string cycle(const std::vector<int>& others, const std::vector<std::string>& atoms) {
  const std::string with = others.empty()
                               ? "itself"
                               : std::string(others.size() == 1 ? "the rule on line " : "the rules on lines ") +
                                     first_of(others, [](int line) { return std::to_string(line); });
  return "the rule depends on " + with + " in a cycle, which is never evaluated, nor any rule that reads its atoms " +
         first_of(atoms, [](const std::string& atom) { return quoted(atom); });
}

std::string out_of_memory_in_fixpoint(const std::vector<std::string>& tables) {
  return "memory ran out while evaluating the recursive rules of " +
         std::string(tables.size() == 1 ? "table " : "tables ") +
         first_of(tables, [](const std::string& table) { return quoted(table); }) + " to their fixpoint; " +
         (tables.size() == 1 ? "the table is" : "those tables are") + " left out";
}

std::string fixpoint_too_large(const std::vector<std::string>& tables) {
  return "the recursive rules of " + std::string(tables.size() == 1 ? "table " : "tables ") +
         first_of(tables, [](const std::string& table) { return quoted(table); }) +
         " derive more rows than a table can hold; " + (tables.size() == 1 ? "the table is" : "those tables are") +
         " left out";
}

std::string sql_table_too_wide(const std::string& table, int64_t columns, int64_t limit) {
  return "table " + quoted(table) + " has " + count_of(columns, "column") +
         ", more than an SQL table of the script holds (" + std::to_string(limit) + "); the script is not written";
}

std::string sql_table_with_nul(const std::string& table) {
  return "table " + quoted(table) + " holds a NUL byte, which no SQL text can hold; the script is not written";
}

std::string sql_rule_with_nul() {
  return "rule line holds a NUL byte, which no SQL text can hold; the script is not written";
}

// `options` are the alternatives that can write the text. They are joined as passed, and the
// sentence needs at least one, as they are the subject of "writes".
std::string sql_text_beyond_ascii(const std::string& text, const std::vector<std::string>& options) {
  return "text " + quoted(text) +
         " holds bytes outside printable ASCII, which --sql has no escape for (a client encoding such as SJIS could "
         "read them as part of the next character); " +
         joined_or(options) +
         " writes them escaped; the script is "
         "not written";
}

std::string sql_text_not_utf8(const std::string& text, const std::vector<std::string>& options) {
  return "text " + quoted(text) + " is no UTF-8, which DuckDB cannot hold; " + joined_or(options) +
         " writes it; the script is not written";
}

std::string sql_result_too_wide(const std::string& rule, int64_t columns, int64_t limit) {
  return "rule " + quoted(rule) + " yields " + count_of(columns, "column") +
         ", more than an SQL table of the script holds (" + std::to_string(limit) + "); the script is not written";
}

std::string sql_merge_names_from_rows(const std::string& rule, const std::string& table) {
  return "rule " + quoted(rule) + " merges into table " + quoted(table) +
         ", whose first column has no name: a run takes its column names from the first row it adds, which the "
         "script cannot know; the script is not written";
}

// `lines` should not be empty, as the wording knows only one line or several. `reason` goes in as
// passed between the colon and the closing clause, so it should be a clause without a final mark.
std::string sql_recursion_beyond_script(const std::vector<int>& lines, const std::string& reason) {
  return "the recursive rules on " + std::string(lines.size() == 1 ? "line " : "lines ") +
         first_of(lines, [](int line) { return std::to_string(line); }) +
         " are beyond an SQL WITH RECURSIVE, which takes one table derived by one rule that reads it in one "
         "atom: " +
         reason + "; the script is not written";
}

}  // namespace message
