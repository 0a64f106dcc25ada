#include "rules/rule_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "cut_line.h"

TEST(RuleLine, CutsHeadKeyNameAndItems) {
  const RuleLines rule_lines = cut_line("p(X,Y)<-q(X,Z),r(Z,Y),X>3", 4);
  const RuleLine& rule = rule_lines[0];
  EXPECT_TRUE(rule.is_rule());
  EXPECT_EQ(rule.line, 4);
  EXPECT_EQ(rule.head(), "p(X,Y)");
  EXPECT_EQ(rule.key(), "p(X,Y)");
  EXPECT_EQ(rule.table_name(), "p");
  EXPECT_EQ(item_texts(rule), (std::vector<std::string>{"q(X,Z)", "r(Z,Y)", "X>3"}));
  EXPECT_FALSE(rule.head_differs_from_key());
}

TEST(RuleLine, KeepsBlanksAndEndsTheBodyAtAHash) {
  const RuleLines blank_lines = cut_line("p(X) <-q(X), r(X)", 1);
  const RuleLine& blank = blank_lines[0];
  EXPECT_TRUE(blank.is_rule());
  EXPECT_EQ(blank.head(), "p(X) ");
  EXPECT_EQ(blank.key(), "p(X)");
  EXPECT_TRUE(blank.head_differs_from_key());
  EXPECT_EQ(item_texts(blank), (std::vector<std::string>{"q(X)", " r(X)"}));
  EXPECT_EQ(item_texts(cut_line("p(X)<-q(X)#,r(X)")[0]), std::vector<std::string>{"q(X)"});
}

TEST(RuleLine, LinesOutsideTheSyntaxCarryTheirProblem) {
  const char* bad_lines[] = {
      "   ",           "p(X)",        "nohead<-q(X)", "p(X<-q(X)",
      "p)X(<-q(X)",    "p(X)<-",      "p(X)<-#x",     "p(X)<-q(X),,r(X)",
      "p(X)<-,q(X)",   "p(X)<-q(X),", "p(X)<-qX)",    "p(X)<-q()",
      "p(X)<-q(X,)",   "p(X)<-q(,X)", "p(X)<-=5",     "p(X)<-X=5(a,b)c",
      "p(X)<-(a,b)=5", "p(X)<-a)b=5",
  };
  for (const char* line : bad_lines) EXPECT_FALSE(cut_line(line)[0].is_rule()) << line;
  const char* good_lines[] = {"p(X)<-X=5",   "p(X)<-q(X),junk",     "p<x(X)<-q(X)",
                              "p(X)<-q(X) ", "p(X)<-q(X),X=0(a,b)", "p(f(x)<-f(x=5"};
  for (const char* line : good_lines) EXPECT_TRUE(cut_line(line)[0].is_rule()) << line;
}

TEST(RuleLine, AtomsAndTerms) {
  EXPECT_TRUE(is_table_atom("q(X)"));
  EXPECT_FALSE(is_table_atom("q(X) "));
  EXPECT_FALSE(is_table_atom(""));
  EXPECT_EQ(atom_name("q(X,'a')"), "q");
  EXPECT_EQ(atom_terms("q(X,'a',0)"), (std::vector<std::string>{"X", "'a'", "0"}));
  // The terms end at the first ")", so the second pair of parentheses is ignored.
  EXPECT_EQ(atom_terms("q(X)(Y)"), std::vector<std::string>{"X"});
}

TEST(RuleLine, ComparisonsTakeTheFirstOperatorInTheFixedOrder) {
  struct Case {
    const char* item;
    Operator op;
    const char* column;
    const char* value;
    int32_t number;
  };
  // ">=" is tried before ">", which is tried before "=". So "X=>5" is cut at ">" and leaves "X="
  // as the column. The number is 0 when the value is not numeric, which makes X<Y look like a
  // comparison with 0 unless the value's text is read too.
  const Case cases[] = {
      {"X>=5", Operator::bigger_equal, "X", "5", 5},  {"X=>5", Operator::bigger, "X=", "5", 5},
      {"X<=-2", Operator::less_equal, "X", "-2", -2}, {"5<X", Operator::less, "5", "X", 0},
      {"X<Y", Operator::less, "X", "Y", 0},           {"X=007", Operator::equal, "X", "007", 7},
      {"X='a'", Operator::equal, "X", "'a'", 0},      {"junk", Operator::none, "", "", 0},
  };
  for (const Case& c : cases) {
    const Comparison comparison = read_comparison(c.item);
    EXPECT_EQ(comparison.op, c.op) << c.item;
    EXPECT_EQ(comparison.column, c.column) << c.item;
    EXPECT_EQ(comparison.value, c.value) << c.item;
    EXPECT_EQ(comparison.number, c.number) << c.item;
  }
}

TEST(RuleLine, ItemsAndProblemsKnowTheirColumns) {
  const RuleLines rule_lines = cut_line("p(X)<-q(X,Y), r(Y),X>1#c", 1);
  const RuleLine& rule = rule_lines[0];
  EXPECT_EQ(item_columns(rule), (std::vector<int>{7, 14, 20}));
  EXPECT_EQ(rule.hash_column, 23);
  EXPECT_EQ(atom_term_pieces("q(X,Yz)", 7).size(), 2u);
  EXPECT_EQ(atom_term_pieces("q(X,Yz)", 7)[1].column, 11);
  EXPECT_EQ(atom_term_pieces("q(X,Yz)", 7)[1].text, "Yz");
  EXPECT_EQ(cut_line("p(X)<-q(X),,r(X)")[0].problem_column, 12);
  EXPECT_EQ(cut_line("p(X)<-q(X),q()")[0].problem_column, 12);
  EXPECT_EQ(cut_line("p(X)<-")[0].problem_column, 0);
  EXPECT_EQ(cut_line("p(X)")[0].problem_column, 0);
}

TEST(RuleLine, ALineStartingWithAHashIsAComment) {
  for (const char* line : {"#", "# my rules", "#old(X)<-q(X)", "#p(X)<-,,"}) {
    const RuleLines comment_lines = cut_line(line, 1);
    const RuleLine& comment = comment_lines[0];
    EXPECT_TRUE(comment.comment) << line;
    EXPECT_FALSE(comment.is_rule()) << line;
    EXPECT_EQ(comment.problem(), "") << line;
    EXPECT_TRUE(comment.items().empty()) << line;
  }
  EXPECT_FALSE(cut_line(" # not a comment")[0].comment);
  EXPECT_FALSE(cut_line("p(X)<-q(X)#x")[0].comment);
}

// The first item that cannot stand in a rule ends the cutting, so that a
// long line of empty items or terms costs its bytes and no more.
TEST(RuleLine, AProblemStopsTheCuttingAtItsItem) {
  const std::string commas(1 << 20, ',');
  const RuleLines items_lines = cut_line("p(X)<-q(X)" + commas, 1);
  const RuleLine& items = items_lines[0];
  EXPECT_EQ(items.problem(), "empty body item (a doubled, leading or trailing ','); the line is skipped");
  EXPECT_LE(items.items().size(), 2u);
  const RuleLines terms_lines = cut_line("p(X)<-q(X" + commas + ")", 1);
  const RuleLine& terms = terms_lines[0];
  EXPECT_EQ(terms.problem().substr(0, 25), "empty term in body atom '");
  const RuleLines first_lines = cut_line("p(X)<-qX),r()", 1);
  const RuleLine& first = first_lines[0];
  EXPECT_EQ(first.problem(), "body item 'qX)' ends in ')' but has no '('; the line is skipped");
}

TEST(RuleLine, AnEmptyTermIsFoundAsCuttingTheTermsFindsIt) {
  const char* atoms[] = {"q()",    "q(,)",   "q(X,)",  "q(,X)",   "q(X,,Y)",  "q(X)",
                         "q(X,Y)", "q((X))", "q(X)a)", "q(X)(,)", "q(X,Y)z)", "q( )"};
  for (const char* atom : atoms) {
    const std::vector<std::string> terms = atom_terms(atom);
    const bool empty = std::any_of(terms.begin(), terms.end(), [](const std::string& t) { return t.empty(); });
    EXPECT_EQ(cut_line(std::string("p(X)<-") + atom)[0].is_rule(), !empty) << atom;
  }
}

// The standard reading of --recursive: "_" is anonymous, a double-quoted
// text is the constant without its quotes, the constants of the plain
// reading keep their whole text, and "!=" is an operator.
TEST(RuleLine, TheStandardReadingOfTermsAndComparisons) {
  const std::pair<const char*, Term> terms[] = {
      {"_", {Term::Kind::anonymous, "_"}},  {"\"alice\"", {Term::Kind::constant, "alice"}},
      {"\"\"", {Term::Kind::constant, ""}}, {"'a'", {Term::Kind::constant, "'a'"}},
      {"7", {Term::Kind::constant, "7"}},   {"0", {Term::Kind::variable, "0"}},
      {"\"", {Term::Kind::variable, "\""}}, {"X", {Term::Kind::variable, "X"}},
      {"__", {Term::Kind::variable, "__"}},
  };
  for (const auto& [text, term] : terms) {
    const Term read = read_standard_term(text);
    EXPECT_EQ(read.kind, term.kind) << text;
    EXPECT_EQ(read.text, term.text) << text;
  }
  const std::tuple<const char*, Operator, const char*, const char*> comparisons[] = {
      {"X!=Y", Operator::not_equal, "X", "Y"},  {"X=Y", Operator::equal, "X", "Y"},
      {"X<=Y", Operator::less_equal, "X", "Y"}, {"X>=\"b\"", Operator::bigger_equal, "X", "\"b\""},
      {"X!=>3", Operator::bigger, "X!=", "3"},
  };
  for (const auto& [item, op, left, right] : comparisons) {
    const Comparison comparison = read_standard_comparison(item);
    EXPECT_EQ(comparison.op, op) << item;
    EXPECT_EQ(comparison.column, left) << item;
    EXPECT_EQ(comparison.value, right) << item;
  }
  EXPECT_TRUE(is_negated_atom("!q(X)"));
  EXPECT_FALSE(is_negated_atom("!"));
  EXPECT_FALSE(is_negated_atom("q(X)"));
}

// Only a "!=", a quoted right side or a variable of the rule (that is no
// number) makes a comparison of two terms; anything else is read as a plain
// run reads it.
TEST(RuleLine, WhichComparisonsAreOfTwoTerms) {
  const RuleLines rule_lines = cut_line("p(X,H)<-q(X,Y),!r(N),X<Y,X<a,X>>5,X=\"a\",X='a',X!=5,X<N,X>H,X<3,X=V,W=V", 1);
  const RuleLine& rule = rule_lines[0];
  const std::unordered_set<std::string_view> variables = standard_variables(rule);
  const std::pair<const char*, bool> cases[] = {
      {"X<Y", true}, {"X<a", false}, {"X>>5", false}, {"X=\"a\"", true}, {"X='a'", true}, {"X!=5", true}, {"X<N", true},
      {"X>H", true}, {"X<3", false}, {"X=V", true},   {"X<3a", false},   {"X=0", false},  {"3<X", true},
  };
  for (const auto& [item, term] : cases) {
    EXPECT_EQ(is_term_comparison(read_standard_comparison(item), variables), term) << item;
  }
}

// The standard reading's variables: every variable term of the head and the
// atoms (negated ones too), no constant, "_" or quoted text; every left side
// of a comparison; a right side only when it stands twice. Each is a view of
// the rule's own text, so that a wide atom costs no copy of its names.
TEST(RuleLine, StandardVariablesViewTheRulesOwnText) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"p(X,1,'a')<-q(X,Y,_,\"b\",2)", {"X", "Y"}},
      {"p(H)<-!r(N),q(M)", {"H", "M", "N"}},
      {"p(X)<-q(X),A<B,C>B,D=E", {"A", "B", "C", "D", "X"}},
      {"p(X)<-q(X),A!=V,B!=V,C=W", {"A", "B", "C", "V", "X"}},
      {"p(X)<-q(X),Z>3,W<3", {"W", "X", "Z"}},
      {"p(X)<-q(X),X", {"", "X"}},
  };
  for (const auto& [line, expected] : cases) {
    const RuleLines rule_lines = cut_line(line, 1);
    const std::string_view text = rule_lines[0].text();
    const std::unordered_set<std::string_view> variables = standard_variables(rule_lines[0]);
    std::vector<std::string> names(variables.begin(), variables.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected) << line;
    for (const std::string_view name : variables) {
      EXPECT_TRUE(name.data() >= text.data() && name.data() + name.size() <= text.data() + text.size())
          << line << ": " << name;
    }
  }
}

// "=" and "!=" compare texts exactly; the order operators compare integers
// (of any length, a sign and digits, nothing else) when both cells are
// integers, else the cells' bytes.
TEST(RuleLine, CellsCompareAsIntegersWhenBothAreElseByBytes) {
  const std::tuple<const char*, Operator, const char*, bool> cases[] = {
      {"10", Operator::bigger, "9", true},
      {"-3", Operator::less, "2", true},
      {"-10", Operator::less, "-9", true},
      {"007", Operator::less_equal, "7", true},
      {"007", Operator::bigger_equal, "7", true},
      {"007", Operator::equal, "7", false},
      {"007", Operator::not_equal, "7", true},
      {"-0", Operator::bigger_equal, "+0", true},
      {"-0", Operator::less, "0", false},
      {"123456789012345678901234567890", Operator::bigger, "99", true},
      {"-123456789012345678901234567890", Operator::less, "-99", true},
      {"10", Operator::less, "9a", true},
      {"b", Operator::bigger, "10", true},
      {" 5", Operator::less, "4", true},  // a blank makes no integer
      {"abc", Operator::less, "abd", true},
      {"ab", Operator::less, "abc", true},
      {"\xc3\xa9", Operator::bigger, "z", true},
      {"", Operator::less, "a", true},
      {"a", Operator::equal, "a", true},
  };
  for (const auto& [left, op, right, holds] : cases) {
    EXPECT_EQ(cells_compare(left, op, right), holds) << left << " " << static_cast<int>(op) << " " << right;
  }
}

// The piece that the SQL script of --recursive refuses: the first form of
// the standard reading, or none.
TEST(RuleLine, TheFirstFormOfTheStandardReading) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"p(X)<-q(X,Y),X>3,X=5", "", 0},        {"p(X,X)<-q(X,Y)", "", 0},
      {"p(X)<-q(X,X)", "q(X,X)", 11},         {"p(X)<-q(X,_)", "q(X,_)", 11},
      {"p(X)<-q(X,\"a\")", "q(X,\"a\")", 11}, {"p(X)<-q(X,Y),!r(Y)", "!r(Y)", 14},
      {"p(X)<-q(X,Y),X<Y", "X<Y", 14},        {"p(X,'a')<-q(X,Y)", "p(X,'a')", 5},
  };
  for (const auto& [line, text, column] : cases) {
    const Piece form = first_standard_form(cut_line(line)[0]);
    EXPECT_EQ(form.column, column) << line;
    if (column != 0) {
      EXPECT_EQ(form.text, text) << line;
    }
  }
}

// The lines' pieces view one copy of the section that the lines own: they
// read the same after the lines are moved and the texts they were cut from
// are gone, for short lines, long bodies that get a store of their own, and
// enough lines that their items fill several shared stores.
TEST(RuleLine, PiecesViewTheLinesOwnCopyAcrossMovesAndManyStores) {
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> expected;
  for (int k = 0; k < 3000; ++k) {
    const int count = k % 500 == 7 ? 1000 + k : 1 + k % 3;
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on a
    // literal + std::to_string(...) once it is inlined at -O3.
    std::string line = "p";
    line += std::to_string(k);
    line += "(X)<-";
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) {
      std::string item = i % 2 ? "X>" : "q";
      item += std::to_string(i);
      if (i % 2 == 0) item += "(X)";
      items.push_back(item);
    }
    for (size_t i = 0; i < items.size(); ++i) line += (i ? "," : "") + items[i];
    texts.push_back(line);
    expected.push_back(items);
  }
  RuleLines cut = cut_lines(texts, 5);
  const std::vector<std::string> copies = texts;
  texts.clear();
  texts.shrink_to_fit();
  const RuleLines lines = std::move(cut);
  ASSERT_EQ(lines.size(), copies.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    const RuleLine& rule = lines[k];
    ASSERT_TRUE(rule.is_rule()) << k;
    EXPECT_EQ(rule.line, static_cast<int>(k) + 5);
    EXPECT_EQ(rule.text(), copies[k]);
    EXPECT_EQ(rule.table_name().substr(0, 1), "p");
    EXPECT_EQ(rule.table_name().substr(1), std::to_string(k));
    ASSERT_EQ(item_texts(rule), expected[k]) << k;
    // An item's column is where its text stands in the line.
    for (size_t i = 0; i < rule.items().size(); ++i) {
      EXPECT_EQ(copies[k].substr(static_cast<size_t>(rule.item_column(i)) - 1, expected[k][i].size()), expected[k][i]);
    }
  }
}

// What a line costs beyond its text, whatever its length.
static_assert(sizeof(RuleLine) <= 64);
static_assert(sizeof(ItemSpan) == 8);
