// Any byte string as text of a double-quoted Graphviz DOT string, shown so
// that every byte can be seen: the result is valid UTF-8 that dot reads and
// lays out, whatever the input. Printable ASCII stands for itself, except
// that a blank shows as "␣" and a backslash as "\\"; '"' and '&' show as
// themselves through DOT's escapes. A byte that draws nothing or is no valid
// UTF-8 (control bytes, a carriage return, stray bytes of a broken sequence)
// shows as \xHH, and so does each byte of a character that is invisible or
// moves the text around it (spaces other than the blank, zero-width and
// direction marks) and of a literal "␣". So texts that differ look different,
// up to a length: dot cannot lay out a node much wider than 10,000 characters,
// so the text is broken into lines of 64 characters and cut short after 4,096,
// saying how many bytes are left out.
#pragma once

#include <string>
#include <string_view>

// The shown form of `bytes`, to stand between the quotes of a DOT string.
std::string dot_text(std::string_view bytes);
// `text`, valid UTF-8 in which every backslash starts a two-character escape
// (what dot_text makes, and DOT's own "\\n"), as a quoted DOT string. dot
// reads no quoted string of 16 KB or more, so a longer text is cut between
// two characters into quoted pieces joined by "+", which dot puts together.
std::string dot_quoted(std::string_view text);
