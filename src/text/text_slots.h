// A set of distinct texts kept as their places (numbers) in the caller's own
// list, found by the texts' hashes with open addressing: a 4-byte slot per
// place, at most half of them full, where a node of a hash table costs some
// 40 bytes. The texts stay the caller's: each call is given the function that
// reads the text at a place, and places are never taken out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

class TextSlots {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The place whose text is `text`, or kNone.
  template <typename TextOf>
  uint32_t find(std::string_view text, const TextOf& text_of) const {
    return slots.empty() ? kNone : slots[slot_of(text, text_of)];
  }
  // Whether no place was added.
  bool empty() const { return count == 0; }
  // Adds `place`, whose text no place added before has.
  template <typename TextOf>
  void add(uint32_t place, const TextOf& text_of) {
    if (place == kNone) throw std::length_error("too many texts");
    if ((count + 1) * 2 > slots.size()) grow(text_of);
    slots[slot_of(text_of(place), text_of)] = place;
    ++count;
  }

 private:
  // The slot of `text`, or the empty slot where it goes.
  template <typename TextOf>
  size_t slot_of(std::string_view text, const TextOf& text_of) const {
    const size_t mask = slots.size() - 1;
    for (size_t k = std::hash<std::string_view>{}(text)&mask;; k = (k + 1) & mask) {
      if (slots[k] == kNone || text_of(slots[k]) == text) return k;
    }
  }
  template <typename TextOf>
  void grow(const TextOf& text_of) {
    std::vector<uint32_t> old(std::max<size_t>(16, slots.size() * 2), kNone);
    old.swap(slots);
    for (const uint32_t place : old) {
      if (place != kNone) slots[slot_of(text_of(place), text_of)] = place;
    }
  }

  std::vector<uint32_t> slots;
  size_t count = 0;
};
