#include <gtest/gtest.h>

#include <sstream>

#include "session_fixture.h"
#include "temp_file.h"

namespace {

std::string numbers(const char* header, int count) {
  std::string text = std::string(header) + "\n";
  for (int k = 1; k <= count; ++k) text += std::to_string(k) + "\n";
  return text;
}

}  // namespace

// A product of 50,000 by 50,000 rows passes a table's row limit: that rule
// is an error at its line, and every other rule, a merge into the same table
// included, is evaluated as if it were not there.
TEST(Driver, AResultTooLargeIsAnErrorOfItsRuleAlone) {
  const std::string rules = "p(X)<-a(X),X<3\np(X,Y)<-a(X),b(Y)\nq(Y)<-b(Y),Y>49999\n";
  TempFile input("too_large.txt", rules + "\n" + numbers("a(n)", 50000) + "\n" + numbers("b(m)", 50000));
  TestSession run(input.name());
  Database& db = run.db;
  run.fill_table();
  run.evaluate_rules();
  EXPECT_EQ(run.errors.str(), input.name() +
                                  ":2: error: the rule's result has more rows than a table can hold; the rule is "
                                  "skipped\n");
  const Table* p = db.find_table("p");
  const Table* q = db.find_table("q");
  ASSERT_TRUE(p && q);
  EXPECT_EQ(p->get_matrix().visible_end(), 3);
  EXPECT_EQ(q->get_matrix().get(1, 0), "50000");
  EXPECT_EQ(run.exit_status(), 1);
}
