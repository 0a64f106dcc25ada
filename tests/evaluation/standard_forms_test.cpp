// Holds the forms of standard Datalog under `datalog --recursive` to the
// naive reference (naive_fixpoint.h), which evaluates the levels in turn, on
// random stratified programs of the standard forms (random_program.h): a
// variable twice, "_", quoted and numeric constants, comparisons of two
// terms, constants in the head and negated atoms. Every derived table of
// the output file must hold exactly the reference's set, each row once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "naive_fixpoint.h"
#include "random_program.h"
#include "saved_tables.h"
#include "temp_file.h"

namespace random_datalog {

TEST(StandardForms, TheRunGivesTheNaiveStratifiedFixpointOnRandomPrograms) {
  size_t negations = 0, rows = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    const Program program = RandomProgram(seed, standard_forms()).program();
    const Tables naive = NaiveFixpoint(program).run();
    const TempFile input("standard_forms_input.txt", program.input_text());
    const TempFile output("standard_forms_output.txt", "");
    std::ostringstream console, errors;
    ASSERT_EQ(run_program({"-q", "--recursive", input.name(), output.name()}, console, errors), 0)
        << input.read() << errors.str();
    const std::map<std::string, std::vector<Row>> got = saved_tables(output.read());
    for (const auto& [name, level] : program.levels) {
      ASSERT_TRUE(got.count(name)) << input.read();
      const std::vector<Row>& found = got.at(name);
      EXPECT_EQ(std::set<Row>(found.begin(), found.end()), naive.at(name)) << "table " << name << " of\n"
                                                                           << input.read();
      EXPECT_EQ(found.size(), naive.at(name).size()) << "repeated rows in " << name << " of\n" << input.read();
      rows += found.size();
    }
    for (const Rule& rule : program.rules) negations += rule.atoms.back().negated ? 1 : 0;
  }
  // The programs negate and derive often enough to say something.
  EXPECT_GT(negations, 300u);
  EXPECT_GT(rows, 1500u);
}

}  // namespace random_datalog
