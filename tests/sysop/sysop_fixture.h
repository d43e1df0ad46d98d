#pragma once
// The catalogue fixture on a remote call without colour, so that everything the sysop
// dialogues write also arrives as plain text in the captured line, screens cleared in
// between or not.
#include <string>

#include "caller/catalogue_fixture.h"
#include "catalogue/records.h"
#include "door/activity_log.h"
#include "door/call_state.h"
#include "main/call_fixture.h"
#include "platform/pc/pc_ports.h"
#include "support/captured_line.h"
#include "util/file_helpers.h"

class SysopTest : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    CallerInfo.BaudRate = 2400;
    CallerInfo.AnsiEnabled = false;  // plain text in the capture; a test may turn it on
    UsePortBus(&CarrierUp);
    EnsureSettings();
    StartCapture();
  }

  void TearDown() override {
    EXPECT_FALSE(KeysLeft()) << "keys left over";
    UsePortBus(nullptr);
  }

  static DoorSettings SettingsOnDisk() {
    DoorSettings settings;
    ReadSettings(1, settings);
    return settings;
  }

  static bool Sent(const std::string& sent, const std::string& text) {
    return sent.find(text) != std::string::npos;
  }
};
