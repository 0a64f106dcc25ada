// An input iterator over texts, each a view made from the iterator's place:
// what the lists of views (lines, body items) share. A place says what view
// it stands on and how to move to the next.
#pragma once

#include <cstddef>
#include <string_view>

template <typename Place>
class ViewIterator {
 public:
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  ViewIterator() = default;
  explicit ViewIterator(Place place) : place(place) {}
  std::string_view operator*() const { return place.view(); }
  ViewIterator& operator++() {
    place.next();
    return *this;
  }
  ViewIterator operator++(int) {
    ViewIterator before = *this;
    place.next();
    return before;
  }
  bool operator==(const ViewIterator& other) const = default;

 private:
  Place place{};
};
