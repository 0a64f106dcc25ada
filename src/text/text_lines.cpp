#include "text/text_lines.h"

void TextLines::push_back(std::string_view line) {
  text.insert(text.end(), line.begin(), line.end());
  ends.push_back(text.size());
}

void TextLines::shrink_to_fit() {
  text.shrink_to_fit();
  ends.shrink_to_fit();
}
