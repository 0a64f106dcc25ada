// What the "did you mean" searches of one run may still cost together, in
// bytes compared: however many missing names a run reports, and however long
// they are, their hints cost at most this much. Once spent, a search finds
// nothing and a message goes without its hint.
#pragma once

#include <cstdint>

class SearchBudget {
 public:
  // What all the searches of a run may cost.
  static constexpr int64_t kBytes = int64_t{1} << 28;

  // Spends `cost`; false once the budget is spent, this cost included.
  bool spend(int64_t cost) {
    spent += cost;
    return spent <= kBytes;
  }

 private:
  int64_t spent = 0;
};
