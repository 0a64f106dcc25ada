// The whole program on the fuzzer's bytes: they become the input file, the
// program runs through the entry point's run function, and then the run is
// checked against what must hold for any input, in every mode (plain and
// --recursive):
// - the exit status is 0 or 1, and 1 exactly when an error was reported;
// - every diagnostic is one line naming the input (and a line of it, and a
//   column within that line), and a line with their counts closes them;
// - the stored tables are as loaded, with every data line kept visible;
// - the derived tables are sorted, and the console ends with their report;
// - the output holds the input's rule section, then one block per table: an
//   empty line, the header, data lines of the header's width;
// - the picture of the input (--graph) is well-formed DOT, the same bytes
//   when drawn twice, with a status that agrees with its diagnostics, each
//   of which the run reported too;
// - the SQL script of every dialect is whole and holds printable ASCII
//   only (in PostgreSQL, no '$' but the quotes of its PL/pgSQL blocks), or
//   is absent with an error, and reports only what the run did.
// The plain output is then run through the program again, in place (INPUT
// and OUTPUT the same file): it must load without a diagnostic (but the
// warnings of cells with a blank at an end, saved as they were read) into
// exactly the tables that were saved, and the second output must start with
// the first. One more run goes through the command line, as the user would
// start it, and must agree with the first: quiet (no console, the same
// diagnostics and output), from standard input ("-"), or in place on a copy
// of the input (which is left as it was after an error or when the loader
// changed lines, and becomes the output otherwise). Any broken invariant
// aborts, so that libFuzzer keeps the input.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_budget.h"
#include "app/run.h"
#include "diagnostics/output_messages.h"
#include "dot_syntax.h"
#include "text/console_texts.h"
#include "text/line_reader.h"

namespace {

// Work allowed for one input, both runs together (see allocation_budget.h).
constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;

// Aborts with the broken rule. A run over its budget was cut short somewhere,
// so what it broke is no finding: the input is set aside instead.
[[noreturn]] void fail(const std::string& what, const std::string& errors) {
  if (allocation_budget_exceeded()) throw BudgetExceeded();
  close_allocation_budget();  // libFuzzer allocates to save the input
  std::fprintf(stderr, "invariant failed: %s\n--- diagnostics of the run:\n%.4000s\n", what.c_str(), errors.c_str());
  std::abort();
}

// The files of one input, named after the process so that parallel workers
// never share them, and removed when the input is done (without allocating:
// the budget may be spent by then).
struct WorkFiles {
  static std::string path_of(const char* name) {
    const std::string file = "datalog_fuzz_" + std::to_string(::getpid()) + "_" + name;
    return (std::filesystem::temp_directory_path() / file).string();
  }
  ~WorkFiles() {
    std::remove(input.c_str());
    std::remove(output.c_str());
    std::remove(other.c_str());
  }

  const std::string input = path_of("input.txt");
  const std::string output = path_of("output.txt");
  const std::string other = path_of("other.txt");  // the command line's run
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string saved_form(const Table& table) {
  std::ostringstream text;
  table.print_to(text);
  return text.str();
}

std::string printed_form(const Table& table) {
  std::ostringstream text;
  text << '\n';
  table.print(text);
  text << '\n';
  return text.str();
}

// The lines as the program's reader yields them, up to the first empty one.
std::vector<std::string> rule_section(const std::string& path) {
  LineReader reader;
  std::vector<std::string> lines;
  if (!reader.open(path)) return lines;
  for (std::string line = reader.next(); !line.empty(); line = reader.next()) lines.push_back(line);
  return lines;
}

// The length of each line the program's reader sees in `bytes`, a carriage
// return before the line break included.
std::vector<size_t> line_lengths(std::string_view bytes) {
  std::vector<size_t> lengths;
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
    lengths.push_back(end - start);
    start = end + 1;
  }
  if (start < bytes.size()) lengths.push_back(bytes.size() - start);
  return lengths;
}

// A decimal number of at most 9 digits, or -1.
int read_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return -1;
  }
  return std::stoi(std::string(digits));
}

// The stored tables as loading alone makes them, and what it reported.
struct LoadAlone {
  std::ostringstream console, errors;
  Session session;
  const Database& db = session.db;
  explicit LoadAlone(const std::string& input) : session(console, errors, input) {
    session.db.fill_table(session.input, console, session.diagnostics);
  }
};

// One run of the program through the run function of the entry point, with
// the console and the diagnostics kept in memory, beside a load of the same
// input on its own.
struct Run {
  std::ostringstream console, errors;
  std::unique_ptr<Session> session;
  std::string load_errors;          // what loading the tables reported
  std::vector<std::string> loaded;  // each stored table's saved form after loading
  std::string dump;                 // what the console dump must be
  int status = 0;

  void execute(const std::string& input, const std::string& output, RuleSemantics semantics = RuleSemantics::plain) {
    const LoadAlone alone(input);
    load_errors = alone.errors.str();
    dump = console_text::kDumpStart;
    for (const auto& table : alone.db.get_tables()) {
      loaded.push_back(saved_form(*table));
      dump += printed_form(*table);
    }
    dump += console_text::kDumpEnd;
    session = std::make_unique<Session>(console, errors, input);
    session->semantics = semantics;
    status = run_passes(*session, output);
  }
};

// A diagnostic is "PATH:LINE:COLUMN: KIND: message", "PATH:LINE: KIND:
// message" or "PATH: KIND: message", LINE within the file and COLUMN within
// that line or just after it; it returns whether the line is an error.
bool check_diagnostic(std::string_view line, const std::string& path, const std::vector<size_t>& lengths,
                      const std::string& all) {
  if (line.substr(0, path.size() + 1) != path + ":") fail("a diagnostic does not name the input", all);
  line.remove_prefix(path.size() + 1);
  if (!line.empty() && line[0] != ' ') {
    const size_t colon = line.find(':');
    const int number = read_number(line.substr(0, colon));
    if (colon == std::string_view::npos || number < 1 || number > static_cast<int>(lengths.size())) {
      fail("a diagnostic's line number is no line of the input", all);
    }
    line.remove_prefix(colon + 1);
    if (!line.empty() && line[0] != ' ') {
      const size_t end = line.find(':');
      const int column = read_number(line.substr(0, end));
      if (end == std::string_view::npos || column < 1 || static_cast<size_t>(column) > lengths[number - 1] + 1) {
        fail("a diagnostic's column is not in its line", all);
      }
      line.remove_prefix(end + 1);
    }
  }
  const bool error = line.substr(0, 8) == " error: ";
  if (!error && line.substr(0, 10) != " warning: ") fail("a diagnostic is neither error nor warning", all);
  if (line.size() <= (error ? 8u : 10u)) fail("a diagnostic without a message", all);
  return error;
}

// How many diagnostics a line that tells of hidden ones ("PATH: KIND: not
// shown: N more ...") stands for, or 0 for any other line.
int64_t hidden_count(std::string_view line, const std::string& path, bool error) {
  const std::string start = path + (error ? ": error: not shown: " : ": warning: not shown: ");
  if (line.substr(0, start.size()) != start) return 0;
  line.remove_prefix(start.size());
  return read_number(line.substr(0, line.find(' ')));
}

// Whether lines k and k + 1 show a diagnostic's source line ("   12 | text")
// and a '^' under its column ("      |    ^").
bool is_source_excerpt(const std::vector<std::string>& lines, size_t k) {
  if (k + 1 >= lines.size()) return false;
  const std::string& source = lines[k];
  const std::string& caret = lines[k + 1];
  const size_t digits = source.find_first_not_of(' ');
  const size_t bar = source.find(" | ");
  const size_t caret_bar = caret.find_first_not_of(' ');
  return digits != std::string::npos && digits > 0 && bar != std::string::npos &&
         source.find_first_not_of("0123456789", digits) == bar && caret_bar == bar + 1 &&
         caret.compare(caret_bar, 2, "| ") == 0 && caret.back() == '^' &&
         caret.find_first_not_of(' ', caret_bar + 1) == caret.size() - 1;
}

// Exit status 0 or 1, and 1 exactly when an error was reported; the
// diagnostics end with their counts, the hidden ones included.
void check_diagnostics(const std::string& all, int status, const std::string& path,
                       const std::vector<size_t>& lengths) {
  std::vector<std::string> lines;
  std::istringstream stream(all);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  int64_t errors = 0;
  int64_t warnings = 0;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (k > 0 && is_source_excerpt(lines, k)) {
      ++k;
      continue;
    }
    const bool error = check_diagnostic(lines[k], path, lengths, all);
    const int64_t hidden = hidden_count(lines[k], path, error);
    if (hidden < 0) fail("a count of hidden diagnostics is no number", all);
    (error ? errors : warnings) += hidden > 0 ? hidden : 1;
  }
  if (!lines.empty() && lines.back() != message::closing_count(errors, warnings)) {
    fail("the diagnostics do not end with their counts", all);
  }
  if (status != 0 && status != 1) fail("exit status " + std::to_string(status), all);
  if ((errors > 0) != (status == 1)) fail("the exit status disagrees with the errors reported", all);
}

// The stored tables are what was loaded; the derived ones are sorted and make
// up the final report, which ends the console.
void check_tables(const Run& run) {
  const auto& tables = run.session->db.get_tables();
  const std::string errors = run.errors.str();
  std::string report = console_text::kDerivedTables;
  for (size_t k = 0; k < tables.size(); ++k) {
    const Matrix& grid = tables[k]->get_matrix();
    if (k < run.loaded.size()) {
      if (saved_form(*tables[k]) != run.loaded[k]) fail("stored table '" + tables[k]->get_name() + "' changed", errors);
      // Every data line the loader kept is a row that every reader sees.
      if (std::max(grid.visible_end(), 1) != std::max(grid.stored_end(), 1)) {
        fail("stored table '" + tables[k]->get_name() + "' hides some of its rows", errors);
      }
      continue;
    }
    const int32_t used = grid.visible_end();
    for (int32_t i = 2; i < used; ++i) {
      if (grid.get(i, 0) < grid.get(i - 1, 0))
        fail("derived table '" + tables[k]->get_name() + "' is not sorted", errors);
    }
    report += printed_form(*tables[k]);
  }
  const std::string console = run.console.str();
  const std::string name_line = std::string(console_text::kDatabaseName) + '\n';
  if (console.compare(0, name_line.size(), name_line) != 0 ||
      console.compare(name_line.size(), run.dump.size(), run.dump) != 0) {
    fail("the console does not start with the name and the dump of the stored tables", errors);
  }
  if (console.size() < report.size() || console.compare(console.size() - report.size(), report.size(), report) != 0) {
    fail("the console does not end with the report of the derived tables", errors);
  }
}

// The number of cells the loader cuts a line into, or of columns of a header.
size_t cell_count(std::string_view line) {
  size_t cells = 1;
  for (char c : line) cells += c == ',' || c == ')';
  return cells;
}

// The output as the program's reader sees it: the rule section of the input,
// then per table an empty line, a header and data lines of its width whose
// first cell is not empty, and nothing else.
void check_output_layout(const std::string& output, const std::vector<std::string>& rules, const Run& run) {
  const std::string errors = run.errors.str();
  LineReader reader;
  if (!reader.open(output)) fail("the output cannot be opened", errors);
  for (const std::string& rule : rules) {
    if (reader.next() != rule) fail("the output's rule section differs from the input's", errors);
  }
  for (const auto& table : run.session->db.get_tables()) {
    if (!reader.next().empty() || reader.at_end())
      fail("no empty line before table '" + table->get_name() + "'", errors);
    const std::string header = reader.next();
    const size_t open = header.find('(');
    if (open == std::string::npos || header.find(')', open) + 1 != header.size() ||
        header.substr(0, open) != table->get_name()) {
      fail("the header of table '" + table->get_name() + "' does not read back", errors);
    }
    const size_t width = cell_count(header.substr(open + 1, header.find(')', open) - open)) - 1;
    const int32_t used = table->get_matrix().visible_end();
    for (int32_t row = 1; row < used; ++row) {
      const std::string line = reader.next();
      if (line.empty() || line[0] == ',' || line[0] == ')' || cell_count(line) != width) {
        fail("a data line of table '" + table->get_name() + "' does not read back", errors);
      }
    }
  }
  if (!reader.next().empty() || !reader.at_end()) fail("the output holds more than the rules and the tables", errors);
}

// The output, loaded by a second run on itself, holds exactly the tables saved
// without a word of complaint, and that run's output starts with it.
// What loading reported, without the warnings about cells that begin or end
// with a blank: such a cell is saved as it was read, and warned about again.
std::string without_blank_cell_warnings(const std::string& reported) {
  std::istringstream lines(reported);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    const bool blank_cell = line.find(": warning: cell '") != std::string::npos &&
                            line.find(" with a blank, which is part of the cell") != std::string::npos;
    if (!blank_cell) kept += line + '\n';
  }
  return kept;
}

void check_second_run(const std::string& output, const Run& first) {
  const std::string saved = read_file(output);
  Run second;
  second.execute(output, output);
  const std::string errors = second.errors.str();
  if (!without_blank_cell_warnings(second.load_errors).empty()) fail("the output does not load cleanly", errors);
  if (second.loaded.size() != first.session->db.get_tables().size())
    fail("the output loads another number of tables", errors);
  for (size_t k = 0; k < second.loaded.size(); ++k) {
    if (second.loaded[k] != saved_form(*first.session->db.get_tables()[k])) {
      fail("table '" + first.session->db.get_tables()[k]->get_name() + "' does not load back as saved", errors);
    }
  }
  check_diagnostics(second.errors.str(), second.status, output, line_lengths(saved));
  check_tables(second);
  if (read_file(output).compare(0, saved.size(), saved) != 0) fail("a run on its own output lost some of it", errors);
}

// How the rules are read in each mode that the fuzzer runs, and the option
// that asks for it on the command line.
struct Mode {
  RuleSemantics semantics;
  std::vector<std::string> options;
};
const Mode kPlain{RuleSemantics::plain, {}};
const Mode kRecursive{RuleSemantics::recursive, {"--recursive"}};

// The command line of `first` and the mode's options before `input`.
std::vector<std::string> command(const std::string& first, const Mode& mode, const std::string& input) {
  std::vector<std::string> arguments{first};
  arguments.insert(arguments.end(), mode.options.begin(), mode.options.end());
  arguments.push_back(input);
  return arguments;
}

// What `datalog --graph [--recursive] INPUT` writes and reports.
struct Picture {
  std::ostringstream dot, errors;
  int status;
  Picture(const std::string& input, const Mode& mode)
      : status(run_program(command("--graph", mode, input), dot, errors)) {}
};

// The picture is well-formed DOT and drawn alike each time; its status
// agrees with its diagnostics, and the run of the same mode reported each of
// them too.
void check_picture(const std::string& input, const std::vector<size_t>& lengths, const Run& run, const Mode& mode) {
  const Picture picture(input, mode), again(input, mode);
  const std::string errors = picture.errors.str();
  if (picture.dot.str().empty()) fail("no picture", errors);
  if (std::optional<std::string> problem = dot_syntax_problem(picture.dot.str())) {
    fail("the picture is no well-formed DOT: " + *problem, errors);
  }
  if (picture.dot.str() != again.dot.str() || errors != again.errors.str())
    fail("the picture differs from one drawing to the next", errors);
  check_diagnostics(errors, picture.status, input, lengths);
  std::vector<std::string> lines;
  std::istringstream stream(errors);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // The last line is the count, which the run's own diagnostics change.
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (("\n" + run.errors.str()).find("\n" + lines[k] + "\n") == std::string::npos)
      fail("the picture reports what the run does not: " + lines[k], errors);
  }
}

// Whether a script holds printable ASCII and white space only, which every
// client encoding reads alike.
bool is_plain_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 0x20 && c <= 0x7E) || (c >= '\t' && c <= '\r'); });
}

// Whether every '$' of a PostgreSQL script's statements is one of the dollar
// quotes the script writes: a PL/pgSQL block opened by a line "DO $datalog$"
// and closed by a line "$datalog$;", and within it statements of one line,
// "EXECUTE $q$...$q$;". No text of the input may end either quote. The rows
// of a COPY are data, never read as statements.
bool dollars_are_quotes(const std::string& text) {
  const std::string open = "EXECUTE $q$";
  const std::string close = "$q$;";
  bool in_block = false;
  bool copying = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (copying) {
      copying = line != "\\.";
      continue;
    }
    copying = line.rfind("COPY ", 0) == 0;
    if (line == (in_block ? "$datalog$;" : "DO $datalog$")) {
      in_block = !in_block;
      continue;
    }
    const std::string statement = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    const bool executed = in_block && statement.size() >= open.size() + close.size() && statement.rfind(open, 0) == 0 &&
                          statement.compare(statement.size() - close.size(), close.size(), close) == 0;
    const std::string unquoted =
        executed ? statement.substr(open.size(), statement.size() - open.size() - close.size()) : statement;
    if (unquoted.find('$') != std::string::npos) return false;
  }
  return !in_block;
}

// The script of every dialect is written whole, in plain ASCII, or not at
// all, not at all only with an error, and every diagnostic of the
// translation but its own is the run's.
void check_script(const std::string& input, const std::vector<size_t>& lengths, const Run& run, const Mode& mode,
                  const std::string& option) {
  std::ostringstream script, errors;
  const int status = run_program(command(option, mode, input), script, errors);
  check_diagnostics(errors.str(), status, input, lengths);
  const std::string text = script.str();
  const std::string end = "-- The end.\n";
  const std::string start = option == "--sql=postgresql" ? "SET standard_conforming_strings = on;\n" : "BEGIN;\n";
  if (!text.empty() && (text.rfind(start, 0) != 0 || text.size() < end.size() ||
                        text.compare(text.size() - end.size(), end.size(), end) != 0)) {
    fail("the script of " + option + " is not whole", errors.str());
  }
  if (!is_plain_ascii(text)) fail("the script of " + option + " holds bytes beyond printable ASCII", errors.str());
  if (option == "--sql=postgresql" && !dollars_are_quotes(text)) {
    fail("the script of " + option + " holds a '$' outside its dollar quotes", errors.str());
  }
  if (text.empty() && status == 0) fail("no script of " + option + ", yet no error", errors.str());
  std::vector<std::string> lines;
  std::istringstream stream(errors.str());
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // The last line is the count, which the run's own diagnostics change.
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].find("the script is not written") != std::string::npos) {
      // The excerpt under the translation's own diagnostic is its own too.
      if (is_source_excerpt(lines, k + 1)) k += 2;
      continue;
    }
    if (("\n" + run.errors.str()).find("\n" + lines[k] + "\n") == std::string::npos)
      fail("the script of " + option + " reports what the run does not: " + lines[k], errors.str());
  }
}

void check_scripts(const std::string& input, const std::vector<size_t>& lengths, const Run& run, const Mode& mode) {
  for (const char* option : {"--sql", "--sql=sqlite", "--sql=postgresql", "--sql=duckdb"}) {
    check_script(input, lengths, run, mode, option);
  }
}

// `text` with every line that starts with `from` starting with `to` instead.
std::string relabelled(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    out += (line.compare(0, from.size(), from) == 0 ? to + line.substr(from.size()) : line) + '\n';
  }
  return out;
}

// One run through the command line, as a user starts it.
struct CommandRun {
  std::ostringstream console, errors;
  int status;
  explicit CommandRun(const std::vector<std::string>& arguments) : status(run_program(arguments, console, errors)) {}
};

void check_quiet_run(const WorkFiles& files, const Run& first, const std::string& first_output) {
  const CommandRun quiet({"--quiet", files.input, files.other});
  if (!quiet.console.str().empty()) fail("a quiet run wrote to the console", quiet.errors.str());
  if (quiet.errors.str() != first.errors.str() || quiet.status != first.status)
    fail("a quiet run reported otherwise", quiet.errors.str());
  if (read_file(files.other) != first_output) fail("a quiet run wrote another output", "");
}

void check_standard_input_run(const WorkFiles& files, const Run& first, const std::string& first_output) {
  if (!std::freopen(files.input.c_str(), "r", stdin)) fail("standard input cannot be opened", "");
  const CommandRun piped({"-", files.other});
  if (piped.console.str() != first.console.str()) fail("a run from standard input printed otherwise", "");
  if (piped.errors.str() != relabelled(first.errors.str(), files.input + ":", "<stdin>:") ||
      piped.status != first.status) {
    fail("a run from standard input reported otherwise", piped.errors.str());
  }
  if (read_file(files.other) != first_output) fail("a run from standard input wrote another output", "");
}

// In place, the input survives a run with errors (a load that skipped lines
// among them) and a load that kept some lines in another text than saving
// writes; otherwise it becomes the output that any other name would have got.
void check_in_place_run(const std::string& bytes, const WorkFiles& files, const Run& first,
                        const std::string& first_output) {
  std::ofstream(files.other, std::ios::binary | std::ios::trunc) << bytes;
  const CommandRun in_place({files.other, files.other});
  const bool kept = first.status != 0 || first.session->input.changed_lines != 0;
  const std::string& expected = kept ? bytes : first_output;
  if (read_file(files.other) != expected) fail("an in-place run lost the input", in_place.errors.str());
  if (kept && in_place.status != 1) fail("an in-place run that kept its input did not fail", "");
}

// A run of the mode into `output`, its picture and its scripts in every
// dialect, each checked.
void check_mode(const std::string& bytes, const std::string& input, const std::string& output, const Mode& mode,
                Run& run) {
  run.execute(input, output, mode.semantics);
  check_diagnostics(run.errors.str(), run.status, input, line_lengths(bytes));
  check_tables(run);
  check_output_layout(output, rule_section(input), run);
  if (read_file(input) != bytes) fail("the run changed its input file", run.errors.str());
  check_picture(input, line_lengths(bytes), run, mode);
  check_scripts(input, line_lengths(bytes), run, mode);
}

void check_pipeline(const std::string& bytes) {
  const WorkFiles files;
  const std::string& output = files.output;
  std::ofstream(files.input, std::ios::binary | std::ios::trunc) << bytes;
  // The plain run's output goes on to the runs below; the recursive run's is
  // checked first and then replaced.
  Run recursive;
  check_mode(bytes, files.input, output, kRecursive, recursive);
  Run first;
  check_mode(bytes, files.input, output, kPlain, first);
  const std::string first_output = read_file(output);
  check_second_run(output, first);
  switch (bytes.size() % 3) {
    case 0:
      check_quiet_run(files, first, first_output);
      break;
    case 1:
      check_standard_input_run(files, first, first_output);
      break;
    default:
      check_in_place_run(bytes, files, first, first_output);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  open_allocation_budget(kBudgetBytes);
  try {
    check_pipeline(bytes);
  } catch (const BudgetExceeded&) {
  } catch (const std::exception& failure) {
    if (!close_allocation_budget()) fail(std::string("an exception escaped the run: ") + failure.what(), "");
  }
  // An input over the budget may have been cut short anywhere: its checks
  // mean nothing, and it stays out of the corpus.
  return close_allocation_budget() ? -1 : 0;
}
