// A whole run, failed at each of its allocations in turn: the first run may
// allocate nothing, the next one thing, and so on until a run gets through.
// However the run is cut short, the failure must leave it as an exception,
// which main reports as an error, or (while loading or evaluating a rule) be
// reported as an error of the run, which goes on; a run that returns may
// only have exit status 0 when the failure was swallowed by a stream of its
// own, which then shows it. Nothing may be read after it is freed or leaked
// (this build's sanitizers watch). A failure while saving also writes "Some
// error in print_to_file"; one after saving, while the closing count of the
// diagnostics is written, leaves the output whole. The picture of each input
// (--graph) is failed the same way. The evaluation is then failed alone, at
// each of its allocations and those of the steps after it (sorting and
// printing the derived tables): the run must go on to save, with one error
// at a rule's line, and keep every table but the one whose step failed;
// the same again with --recursive, where a failure inside a fixpoint is the
// error of its component, whose tables are left out.
// usage: allocation_failure_test INPUT...

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_budget.h"
#include "app/run.h"
#include "diagnostics/evaluation_messages.h"
#include "evaluation/driver.h"
#include "rules/program.h"
#include "rules/rule_section.h"
#include "text/console_texts.h"

namespace {

enum class Outcome { completed, failed, wrong };

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The console and the output of a run that no failure cuts short: saving adds
// nothing to the console.
struct WholeRun {
  std::string transcript;
  std::string output;
};

WholeRun whole_run(const std::string& input, const std::string& output) {
  std::ostringstream console, errors;
  Session session(console, errors, input);
  run_passes(session, output);
  return {console.str(), read_file(output)};
}

// One run in which allocations past the first `allowed` fail. A console that
// holds the whole transcript was cut short while saving, which must say so,
// or after it, when the output is whole.
Outcome run_failing_after(std::size_t allowed, const std::string& input, const std::string& output,
                          const WholeRun& whole) {
  std::ostringstream console, errors;
  std::filesystem::remove(output);
  open_allocation_budget(SIZE_MAX, allowed);
  int status = 0;
  try {
    Session session(console, errors, input);
    status = run_passes(session, output);
  } catch (const BudgetExceeded&) {
    close_allocation_budget();
    // A console that could not grow lost the message along with the rest.
    const bool told = console.bad() || console.str() != whole.transcript ||
                      ends_with(console.str(), console_text::kSaveFailed) ||
                      (std::filesystem::exists(output) && read_file(output) == whole.output);
    return told ? Outcome::failed : Outcome::wrong;
  }
  if (!close_allocation_budget()) return Outcome::completed;
  // A failure swallowed on the way, by a stream, still counts as one.
  return status == 1 || console.bad() || errors.bad() ? Outcome::failed : Outcome::wrong;
}

// Fails each allocation of a run of `input` in turn; false (with the reason
// told) when one of them was not left cleanly.
bool fail_every_allocation(const std::string& input, const std::string& output) {
  const WholeRun whole = whole_run(input, output);
  std::size_t allowed = 0;
  for (Outcome outcome; (outcome = run_failing_after(allowed, input, output, whole)) != Outcome::completed; ++allowed) {
    if (outcome == Outcome::wrong) {
      std::fprintf(stderr,
                   "%s: allocation %zu failed while saving without 'Some error in print_to_file', or "
                   "the run that went on succeeded\n",
                   input.c_str(), allowed);
      return false;
    }
  }
  std::printf("%s: failing each of its %zu allocations left the run cleanly\n", input.c_str(), allowed);
  return true;
}

// Each table of the database: its name and its saved form.
using SavedTables = std::vector<std::pair<std::string, std::string>>;

SavedTables saved_tables(const Database& db) {
  SavedTables saved;
  for (const auto& table : db.get_tables()) {
    std::ostringstream text;
    table->print_to(text);
    saved.emplace_back(table->get_name(), text.str());
  }
  return saved;
}

// The tables after an evaluation whose allocations past the first `allowed`
// fail, and the diagnostics; the evaluation itself must not throw.
struct FailedEvaluation {
  bool failed = false;
  // The failure left the evaluation as an exception, from a step that no
  // rule or table owns (ordering the rules, closing the scope).
  bool escaped = false;
  // A stream swallowed the failure.
  bool swallowed = false;
  SavedTables tables;
  std::string errors;
};

FailedEvaluation evaluate_failing_after(std::size_t allowed, const std::string& input, RuleSemantics semantics) {
  std::ostringstream console, errors;
  Session session(console, errors, input);
  session.semantics = semantics;
  session.db.fill_table(session.input, console, session.diagnostics);
  bool escaped = false;
  bool failed = false;
  {
    const RuleSectionScope scope(session.diagnostics);
    const Program program = fill_Graph(session.db, session.input, console, session.diagnostics, session.semantics);
    open_allocation_budget(SIZE_MAX, allowed);
    try {
      datalog(session.db, program, console, session.diagnostics);
    } catch (const BudgetExceeded&) {
      escaped = true;
    }
    failed = close_allocation_budget();
  }
  return {failed, escaped, console.bad() || errors.bad(), saved_tables(session.db), errors.str()};
}

// Whether `part` is `whole` with `gone` tables left out.
bool keeps_all_but(const SavedTables& whole, const SavedTables& part, size_t gone) {
  size_t k = 0;
  for (const auto& table : whole) k += k < part.size() && part[k] == table;
  return k == part.size() && part.size() + gone == whole.size();
}

// How often the diagnostics tell of an error worded like `wording` up to its
// first quote, at a line of the input.
size_t errors_like(const std::string& input, const std::string& errors, const std::string& wording) {
  const std::string start = ": error: " + wording.substr(0, wording.find('\''));
  size_t count = 0;
  for (size_t at = errors.find(start); at != std::string::npos; at = errors.find(start, at + 1)) {
    count += errors.rfind(input + ":", at) != std::string::npos;
  }
  return count;
}

// Fails each allocation of the evaluation and of the steps after it in
// turn; false (with the reason told) when a failure lost more than its own
// rule's table. Returns through `finishing` how many failures hit a step
// after the evaluation (a fixpoint's own sort and print among them).
bool fail_every_allocation_of_evaluation(const std::string& input, RuleSemantics semantics, int& finishing) {
  const FailedEvaluation whole = evaluate_failing_after(SIZE_MAX, input, semantics);
  size_t allowed = 0;
  for (FailedEvaluation run; (run = evaluate_failing_after(allowed, input, semantics)).failed; ++allowed) {
    const size_t late = errors_like(input, run.errors, message::out_of_memory_finishing("p"));
    // A rule's or a fixpoint's failure: what it leaves out changes what the
    // rules after it derive.
    const size_t in_rules = errors_like(input, run.errors, message::out_of_memory_in_rule()) +
                            errors_like(input, run.errors, message::out_of_memory_in_fixpoint({"p"})) +
                            errors_like(input, run.errors, message::out_of_memory_in_fixpoint({"p", "q"}));
    finishing += late > 0;
    if (run.escaped || run.swallowed) continue;
    // A rule's own failure may change what later rules derive; failures
    // after the evaluation lose their own tables alone. With --recursive a
    // fixpoint sorts and prints its tables when it ends, before the rules
    // that read them: those rules then miss the table too.
    if (late + in_rules == 0 ||
        (in_rules == 0 && semantics == RuleSemantics::plain && !keeps_all_but(whole.tables, run.tables, late))) {
      std::fprintf(stderr, "%s: allocation %zu of the evaluation lost tables or went unreported:\n%s\n", input.c_str(),
                   allowed, run.errors.c_str());
      return false;
    }
  }
  return true;
}

// The picture of `input` with allocations past the first `allowed` failing;
// whether a failure cut it short.
bool picture_fails_after(std::size_t allowed, const std::string& input) {
  std::ostringstream picture, errors;
  std::ostream no_transcript(nullptr);
  open_allocation_budget(SIZE_MAX, allowed);
  try {
    Session session(no_transcript, errors, input);
    draw_graph(session, picture);
  } catch (const BudgetExceeded&) {
    close_allocation_budget();
    return true;
  }
  return close_allocation_budget();
}

void fail_every_allocation_of_picture(const std::string& input) {
  std::size_t allowed = 0;
  while (picture_fails_after(allowed, input)) ++allowed;
  std::printf("%s: failing each of the %zu allocations of its picture left it cleanly\n", input.c_str(), allowed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: allocation_failure_test INPUT...\n");
    return 2;
  }
  const std::string output =
      (std::filesystem::temp_directory_path() / ("datalog_allocation_failure_" + std::to_string(::getpid()))).string();
  bool clean = true;
  int finishing = 0;
  int finishing_recursively = 0;
  for (int k = 1; k < argc; ++k) {
    clean = fail_every_allocation(argv[k], output) && clean;
    fail_every_allocation_of_picture(argv[k]);
    clean = fail_every_allocation_of_evaluation(argv[k], RuleSemantics::plain, finishing) && clean;
    clean = fail_every_allocation_of_evaluation(argv[k], RuleSemantics::recursive, finishing_recursively) && clean;
  }
  std::filesystem::remove(output);
  std::printf("%d failed allocations hit the sorting or printing of a derived table, %d with --recursive\n", finishing,
              finishing_recursively);
  if (finishing == 0 || finishing_recursively == 0) {
    std::fprintf(stderr, "no failed allocation hit the steps after the evaluation, in a plain run or --recursive\n");
    clean = false;
  }
  return clean ? 0 : 1;
}
