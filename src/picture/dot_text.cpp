#include "picture/dot_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace {

// Characters shown on one line of a label, and in all.
constexpr size_t kLineWidth = 64;
constexpr size_t kMostShown = 4096;
// Well below the longest quoted string that dot reads (16 KB).
constexpr size_t kLongestPiece = 8192;

// What a blank shows as: U+2423 OPEN BOX.
constexpr char32_t kBlankSign = 0x2423;
constexpr char kBlankSignBytes[] = "\xE2\x90\xA3";

// Code points that draw nothing, draw like a blank or reorder their
// neighbours: C1 controls, spaces, joiners, direction marks and isolates,
// variation selectors, fillers, tags, and the noncharacters of the BMP's end.
constexpr std::array<std::pair<char32_t, char32_t>, 20> kInvisible{{
    {0x0080, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F},
    {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
    {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
}};

bool is_invisible(char32_t code) {
  return code == kBlankSign || std::any_of(kInvisible.begin(), kInvisible.end(), [code](const auto& range) {
           return range.first <= code && code <= range.second;
         });
}

// The length of the well-formed UTF-8 sequence of two to four bytes at the
// start of `bytes`, and its code point; a length of 0 when there is none.
std::pair<size_t, char32_t> utf8_sequence(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  char32_t code = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  }
  if (length == 0 || bytes.size() < length) return {0, 0};
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return {0, 0};
    code = (code << 6) | (byte & 0x3F);
  }
  return {length, code};
}

// Appends \xHH for each byte; returns the characters shown.
size_t append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\\\x";  // DOT's "\\" draws one backslash
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return 4 * bytes.size();
}

// Appends a printable ASCII character; returns the characters shown.
size_t append_ascii(std::string& out, char c) {
  switch (c) {
    case ' ':
      out += kBlankSignBytes;
      return 1;
    case '\\':
      out += "\\\\\\\\";
      return 2;  // draws "\\"
    case '"':
      out += "\\\"";
      return 1;
    case '&':
      out += "&amp;";
      return 1;  // dot reads "&...;" as a character entity
    default:
      out += c;
      return 1;
  }
}

struct Shown {
  size_t next;   // the position after the character
  size_t width;  // the characters that show it
};

// Appends how the character at `pos` shows.
Shown append_shown(std::string& out, std::string_view bytes, size_t pos) {
  const auto byte = static_cast<unsigned char>(bytes[pos]);
  if (byte >= 0x20 && byte < 0x7F) return {pos + 1, append_ascii(out, bytes[pos])};
  const auto [length, code] = byte < 0x80 ? std::pair<size_t, char32_t>{0, 0} : utf8_sequence(bytes.substr(pos));
  if (length == 0) return {pos + 1, append_hex(out, bytes.substr(pos, 1))};
  const std::string_view character = bytes.substr(pos, length);
  if (is_invisible(code)) return {pos + length, append_hex(out, character)};
  out += character;
  return {pos + length, 1};
}

// The bytes of the character or escape at `pos` of text in dot_quoted's form.
size_t unit_length(std::string_view text, size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  size_t length = 1;
  if (byte == '\\') {
    length = 2;
  } else if (byte >= 0xF0) {
    length = 4;
  } else if (byte >= 0xE0) {
    length = 3;
  } else if (byte >= 0xC0) {
    length = 2;
  }
  return std::min(length, text.size() - pos);
}

}  // namespace

std::string dot_text(std::string_view bytes) {
  std::string out;
  out.reserve(std::min(bytes.size(), kMostShown));
  size_t shown = 0, on_line = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    if (shown >= kMostShown) {
      out += "\\n... (" + std::to_string(bytes.size() - pos) + " more bytes)";
      break;
    }
    if (on_line >= kLineWidth) {
      out += "\\n";
      on_line = 0;
    }
    const Shown character = append_shown(out, bytes, pos);
    pos = character.next;
    shown += character.width;
    on_line += character.width;
  }
  return out;
}

std::string dot_quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.reserve(text.size() + 2);
  size_t piece = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = unit_length(text, pos);
    if (piece + length > kLongestPiece) {
      quoted += "\" + \"";
      piece = 0;
    }
    quoted.append(text, pos, length);
    piece += length;
    pos += length;
  }
  return quoted + '"';
}
