// The small scanners that take every line of the input apart. They copy
// characters up to fixed delimiters and classify terms; they trim nothing and
// report nothing. A scanner's position is left on the delimiter that stopped it.
// Only the diagnostics look past the blanks, through without_blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The text from pos up to the next "," or ")" or the end, as a view of
// `text`; pos moves there.
std::string_view read_term(std::string_view text, size_t& pos);
// The text from pos up to the next "," outside parentheses, or the end, as a
// view of `text`.
std::string_view read_body_part(std::string_view text, size_t& pos);
// Whether `part` occurs in `text` as a contiguous substring.
bool contains(std::string_view text, std::string_view part);
// Whether a term is a constant: it starts with a quote or a nonzero integer.
bool is_constant(std::string_view text);
// The integer at the start of `text` as atoi reads it: blanks, a sign and
// digits; no digits read as 0, and values beyond 32 bits stop at the limit.
int32_t read_integer(std::string_view text);
// The text without the blanks (spaces and tabs) at either end, as a view of
// `text`; diagnostics use it to name what a blank-padded name was probably
// meant to be.
std::string_view without_blanks(std::string_view text);
