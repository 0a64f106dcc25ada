#include "text/script_bytes.h"

namespace {

// The length of the UTF-8 sequence that starts with `lead`, and the range
// its second byte must lie in (which rules out overlong forms, surrogates
// and code points past U+10FFFF); 0 for a byte that starts none.
struct Utf8Lead {
  int length;
  unsigned char low;
  unsigned char high;
};

Utf8Lead utf8_lead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool is_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

bool is_script_byte(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7E) || (byte >= '\t' && byte <= '\r'); }

bool is_script_text(std::string_view text) {
  for (char c : text) {
    if (!is_script_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(text[i]));
    if (lead.length == 0 || i + static_cast<size_t>(lead.length) > text.size()) return false;
    if (lead.length > 1) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if (second < lead.low || second > lead.high) return false;
      for (int k = 2; k < lead.length; ++k) {
        if (!is_continuation(static_cast<unsigned char>(text[i + static_cast<size_t>(k)]))) return false;
      }
    }
    i += static_cast<size_t>(lead.length);
  }
  return true;
}
