#include "text/substring_index.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "text/part_automaton.h"

namespace {

// Sorts `order` stably by `rank` (values below `classes`) into `sorted`.
void sort_by_rank(const std::vector<int32_t>& order, const std::vector<int32_t>& rank, int32_t classes,
                  std::vector<int32_t>& sorted) {
  std::vector<int32_t> count(static_cast<size_t>(classes) + 1, 0);
  for (int32_t i : order) ++count[static_cast<size_t>(rank[static_cast<size_t>(i)]) + 1];
  std::partial_sum(count.begin(), count.end(), count.begin());
  // Counts are stored one place up, so after the sums count[r] is the first free slot of rank r;
  // taking `order` front to back keeps ties stable.
  for (int32_t i : order) sorted[static_cast<size_t>(count[static_cast<size_t>(rank[static_cast<size_t>(i)])]++)] = i;
}

// The suffixes in the order of their second halves of length k, given them
// sorted by their first k bytes: those without a second half come first.
void order_by_second_half(const std::vector<int32_t>& sorted, int32_t k, std::vector<int32_t>& order) {
  const auto n = static_cast<int32_t>(sorted.size());
  size_t next = 0;
  for (int32_t i = std::max(n - k, 0); i < n; ++i) order[next++] = i;
  for (int32_t start : sorted) {
    // The suffix at start - k has its second half at `start`, so walking `sorted` meets second
    // halves in order.
    if (start >= k) order[next++] = start - k;
  }
}

// New ranks after sorting by 2k bytes, into `ranks`; returns their count.
int32_t rerank(const std::vector<int32_t>& sorted, const std::vector<int32_t>& old, int32_t k,
               std::vector<int32_t>& ranks) {
  const auto n = static_cast<int32_t>(sorted.size());
  // A missing second half gets -1, below every real rank, which matches its place at the front.
  const auto second = [&](int32_t i) { return i + k < n ? old[static_cast<size_t>(i + k)] : -1; };
  int32_t classes = 1;
  ranks[static_cast<size_t>(sorted[0])] = 0;
  for (size_t j = 1; j < sorted.size(); ++j) {
    const int32_t a = sorted[j - 1];
    const int32_t b = sorted[j];
    if (old[static_cast<size_t>(a)] != old[static_cast<size_t>(b)] || second(a) != second(b)) ++classes;
    ranks[static_cast<size_t>(b)] = classes - 1;
  }
  return classes;
}

std::vector<int32_t> sorted_suffixes(std::string_view text) {
  const size_t n = text.size();
  std::vector<int32_t> sorted(n), rank(n), scratch(n);
  if (n == 0) return sorted;
  for (size_t i = 0; i < n; ++i) rank[i] = static_cast<unsigned char>(text[i]);
  std::iota(scratch.begin(), scratch.end(), 0);
  // The rerank after this passes k = n, which leaves no suffix a second half, so first bytes alone
  // decide.
  sort_by_rank(scratch, rank, 256, sorted);
  // Ranks by the first byte alone, dense.
  int32_t classes = rerank(sorted, rank, static_cast<int32_t>(n), scratch);
  rank.swap(scratch);
  // For "aba" the first ranks are 0, 1, 0; with k = 1 the pairs (0,1), (1,0), (0,-1) all differ,
  // giving the order 2, 0, 1.
  for (int32_t k = 1; classes < static_cast<int32_t>(n); k *= 2) {
    order_by_second_half(sorted, k, scratch);
    sort_by_rank(scratch, rank, classes, sorted);
    classes = rerank(sorted, rank, k, scratch);
    rank.swap(scratch);
  }
  return sorted;
}

}  // namespace

SubstringIndex::SubstringIndex(std::string_view text) : text(text), suffixes(sorted_suffixes(text)) {}

bool SubstringIndex::contains(std::string_view part) const {
  if (part.empty()) return true;
  // Suffixes cut to the part's length are still in order, so if any begins with the part, the
  // first one not below it does.
  const auto first = std::lower_bound(
      suffixes.begin(), suffixes.end(), part,
      [this](int32_t start, std::string_view p) { return text.substr(static_cast<size_t>(start), p.size()) < p; });
  return first != suffixes.end() && text.substr(static_cast<size_t>(*first), part.size()) == part;
}

std::vector<bool> occurrences_of(std::string_view text, const std::vector<std::string_view>& parts) {
  constexpr size_t kDirectSearchBytes = size_t{1} << 24;
  size_t part_bytes = 0;
  for (const std::string_view part : parts) part_bytes += part.size();
  std::vector<bool> found(parts.size());
  if (part_bytes <= kDirectSearchBytes / std::max<size_t>(text.size(), 1)) {
    for (size_t k = 0; k < parts.size(); ++k) found[k] = text.find(parts[k]) != std::string_view::npos;
    return found;
  }
  // The parts' automaton while it takes less room than the text's index.
  if (const std::optional<PartAutomaton> automaton = PartAutomaton::of(parts, text.size() / 2)) {
    return automaton->occurrences_in(text);
  }
  const SubstringIndex index(text);
  for (size_t k = 0; k < parts.size(); ++k) found[k] = index.contains(parts[k]);
  return found;
}
