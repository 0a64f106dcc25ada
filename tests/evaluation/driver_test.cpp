#include <gtest/gtest.h>

#include <sstream>

#include "database/database.h"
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
  std::ostringstream console, errors;
  Database db("Adatbazisom", console, errors);
  db.set_file(input.name());
  db.fill_table();
  db.fill_Graph();
  db.datalog();
  EXPECT_EQ(errors.str(), input.name() +
                              ":2: error: the rule's result has more rows than a table can hold; the rule is "
                              "skipped\n");
  const Table* p = db.find_table("p");
  const Table* q = db.find_table("q");
  ASSERT_TRUE(p && q);
  EXPECT_EQ(p->get_matrix().visible_end(), 3);
  EXPECT_EQ(q->get_matrix().get(1, 0), "50000");
  EXPECT_EQ(db.exit_status(), 1);
}
