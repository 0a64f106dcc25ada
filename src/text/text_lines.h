// Lines of text held as one text and the end of each line, so that a line
// costs its bytes and one number: how a kept section of a file is held. The
// lines are appended once and then only read; a view of a line holds while
// the lines live and no line is appended.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/view_iterator.h"

class TextLines {
 public:
  // A line's place: the lines and the line's number among them.
  struct Place {
    const TextLines* lines = nullptr;
    size_t k = 0;
    std::string_view view() const { return (*lines)[k]; }
    void next() { ++k; }
    bool operator==(const Place& other) const = default;
  };
  using Iterator = ViewIterator<Place>;

  // Appends a line (without its end).
  void push_back(std::string_view line);
  // Gives back the room that appending left unused.
  void shrink_to_fit();
  size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  // The k-th line, from 0.
  std::string_view operator[](size_t k) const {
    const size_t start = k == 0 ? 0 : ends[k - 1];
    return {text.data() + start, ends[k] - start};
  }
  Iterator begin() const { return Iterator({this, 0}); }
  Iterator end() const { return Iterator({this, ends.size()}); }

 private:
  // A vector, not a string: moving it keeps its bytes where they are.
  std::vector<char> text;
  std::vector<size_t> ends;
};
