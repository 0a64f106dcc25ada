// Hashed sets and maps of texts that are found by a view of a text as well as
// by a string: a line's pieces are views, and looking one up must not copy
// it. The hash and the comparison read the bytes alone, whatever holds them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// The hash of a text's bytes, for a string and a view alike.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// A set of strings that a view finds.
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;
// A map from strings that a view finds.
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
