#pragma once
#include <cstdint>

#include "platform/clock.h"

// A time limit counted in changes of the BIOS tick word: each change seen uses one tick,
// however many ticks it jumped, as the DOS driver counted them.
struct TickBudget {
  int Left;
  uint16_t Last;
};

// A budget just started has used nothing: no reason yet for a wait to end at the next tick.
inline TickBudget StartTickBudget(int ticks) { return {ticks, BiosTicksAtStart()}; }

// Reads the tick word once; true once the budget is used up.
inline bool TickBudgetUsedUp(TickBudget& budget) {
  uint16_t now = BiosTicks();
  if (now != budget.Last) {
    budget.Last = now;
    --budget.Left;
  }
  return budget.Left <= 0;
}
