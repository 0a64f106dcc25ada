/*
 * Feeds hand-written DOT to dot_syntax_problem, which returns nullopt for a well-formed graph and
 * otherwise a text that names the problem.
 */
#include "dot_syntax.h"

#include <gtest/gtest.h>

TEST(DotSyntax, AcceptsAWellFormedGraph) {
  // The brace and the bracket inside the quotes must not count towards nesting, the escaped quote
  // must not end its string, and + joins two strings into one label.
  EXPECT_EQ(dot_syntax_problem("digraph g {\n  a [label=\"x\\\"{\" + \"]\"];\n  a -> b;\n}\n"), std::nullopt);
}

TEST(DotSyntax, FindsEveryKindOfBreakage) {
  // In the second case the only quote after x is escaped, so the string runs on to the end of the
  // text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"digraph g {\n  a [label=\"x]; }", "a quoted string is not closed"},
      {"digraph g {\n  a [label=\"x\\\"]; }", "a quoted string is not closed"},
      {"digraph g {\n  a [label=\"x\"];\n", "the graph is not closed"},
      {"digraph g {\n  a [label=\"x\"};\n}\n", "a brace or bracket that closes nothing"},
      {"digraph g {\n}\n}\n", "text after the graph"},
      {"digraph g {\n  a [label=\"x\ny\"];\n}\n", "a control byte or line break inside a quoted string"},
      {"digraph g {\n  a [label=\"x\ry\"];\n}\n", "a control byte or line break inside a quoted string"},
      {"digraph g {\r\n}\n", "a control byte outside quoted strings"},
      {"digraph g {\n  a [label=\"\xC3\"];\n}\n", "a byte that is no valid UTF-8"},
      {"digraph g {\n  a [label=\"" + std::string(20000, 'x') + "\"];\n}\n", "a quoted string too long for dot"},
      {"strict {\n}\n", "no graph at the start"},
  };
  for (const auto& [dot, problem] : cases) EXPECT_EQ(dot_syntax_problem(dot), problem) << dot;
}
