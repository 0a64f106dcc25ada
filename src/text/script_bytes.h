// Which bytes a text may hold as they are in a script that every client
// encoding reads alike: printable ASCII and ASCII white space. A byte from
// 0x80 up may start a multibyte character in an encoding such as SJIS or
// BIG5 and so swallow the byte after it; those and the other control bytes
// are written escaped, where the script's language has an escape for them.
#pragma once

#include <string_view>

// Whether `byte` is printable ASCII (0x20 to 0x7E) or one of tab, line feed,
// vertical tab, form feed and carriage return.
bool is_script_byte(unsigned char byte);
// Whether every byte of `text` is a script byte.
bool is_script_text(std::string_view text);
// Whether `text` is well-formed UTF-8 (no overlong form, no surrogate, no
// code point past U+10FFFF).
bool is_utf8(std::string_view text);
