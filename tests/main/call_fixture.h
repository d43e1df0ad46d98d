#pragma once
// A remote call for the door program's screens: keys typed at the local keyboard, the
// caller's output captured, every modem status line up, the fake clock running.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "door/call_state.h"
#include "door/caller_info.h"
#include "door/door_start.h"
#include "main/program.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "platform/halt.h"
#include "platform/pc/pc_ports.h"
#include "support/captured_line.h"
#include "support/door_state.h"
#include "support/halt_guard.h"
#include "support/local_screen.h"

inline uint8_t AllStatusBitsUp(uint16_t) { return 0xFF; }
inline void IgnorePortWrite(uint16_t, uint8_t) {}
inline const PortBus CarrierUp = {AllStatusBitsUp, IgnorePortWrite};

// 2024-03-01 10:00:00 local time.
constexpr int64_t CallStartMicros = (19783LL * 86400 + 10 * 3600) * 1000000;

class CallTest : public HaltFailsTest {
 protected:
  void SetUp() override {
    HaltFailsTest::SetUp();
    UseFakeClock(CallStartMicros);
    ResetDoorState();
    CallerInfo.BaudRate = 2400;
    CallerInfo.TimeLeft = 600;
    CallerInfo.StartTime = {10, 0, 0, 0};
    Startup.CommandLine = {"quarrybox", "door.cfg", "1"};
    UsePortBus(&CarrierUp);
    StartCapture();
  }

  void TearDown() override {
    EXPECT_FALSE(KeyPressed()) << "keys left over";
    UsePortBus(nullptr);
    ResetDoorState();
  }

  static size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
      ++n;
    return n;
  }

  // What a plain (colour off) screen sent since its last clear, split into its lines.
  static std::vector<std::string> PlainLines(const std::string& sent) {
    std::string page = sent.substr(sent.rfind('\f') + 1);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(page.substr(start, end - start));
    lines.push_back(page.substr(start));
    return lines;
  }
};

const std::string E = "\x1b";
const std::string Dash = "\xC4";

inline std::string Dashes(int n) {
  std::string run;
  for (int i = 0; i < n; ++i) run += Dash;
  return run;
}
