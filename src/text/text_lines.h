// Lines of text held as one text and the end of each line, so that a line
// costs its bytes and one number: how a kept section of a file is held. The
// lines are appended once and then only read; a view of a line holds while
// the lines live and no line is appended.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

class TextLines {
 public:
  class Iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const TextLines* lines, size_t k) : lines(lines), k(k) {}
    std::string_view operator*() const { return (*lines)[k]; }
    Iterator& operator++() {
      ++k;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++k;
      return before;
    }
    bool operator==(const Iterator& other) const { return k == other.k; }

   private:
    const TextLines* lines = nullptr;
    size_t k = 0;
  };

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
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, ends.size()}; }

 private:
  // A vector, not a string: moving it keeps its bytes where they are.
  std::vector<char> text;
  std::vector<size_t> ends;
};
