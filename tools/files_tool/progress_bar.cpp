/*
 * Draws the line after a carriage return, without a line feed, so the next call overwrites it.
 * Shown is set while a line stands on the terminal: it keeps the halt cleanup from being
 * registered twice and makes ClearProgress harmless to repeat.
 */
#include "files_tool/progress_bar.h"

#include "platform/halt.h"

namespace {

constexpr size_t BarWidth = 30;
constexpr size_t LineWidth = 79;

std::ostream* Shown = nullptr;

}  // namespace

void ShowProgress(std::ostream& terminal, size_t done, size_t total, const std::string& name) {
  // Rounded down: 5 of 20 gives 5 * 30 / 20 = 7 cells. done must not exceed total, or BarWidth -
  // filled would wrap.
  size_t filled = total == 0 ? BarWidth : done * BarWidth / total;
  std::string line = "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') +
                     "] " + std::to_string(done) + "/" + std::to_string(total) + " " + name;
  // Blanks cover the rest of a longer earlier line, and a long name is cut.
  line.resize(LineWidth, ' ');
  terminal << '\r' << line << std::flush;
  if (Shown == nullptr) SetHaltCleanup(ClearProgress);
  Shown = &terminal;
}

void ClearProgress() {
  if (Shown == nullptr) return;
  *Shown << '\r' << std::string(LineWidth, ' ') << '\r' << std::flush;
  Shown = nullptr;
  SetHaltCleanup(nullptr);
}
