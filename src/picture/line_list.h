// The rule lines that a label of a picture names: "line 3", "lines 3, 5", or
// the first of many and how many more, eight to a row, so that a label stays
// small enough for dot to lay out however many rules share it.
#pragma once

#include <span>
#include <string>

// The lines, as a label shows them (rows broken by DOT's "\n").
std::string line_list(std::span<const int> lines);
