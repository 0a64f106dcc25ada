// A small check that text is a well-formed Graphviz DOT graph, for output that
// no dot is at hand to read: one "digraph" or "graph" whose braces and
// brackets pair up outside quoted strings, every quoted string closed (a
// backslash takes the character after it along, as dot reads it) and short
// enough for dot, valid UTF-8 throughout, and no control byte but the line
// breaks between statements. It returns what is wrong, or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> dot_syntax_problem(std::string_view dot);
