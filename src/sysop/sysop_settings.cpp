/*
 * Dialogues that change the door's stored settings, and the warning given when those could not be
 * read. A dialogue shows or works from Records.Settings, asks the sysop, then passes
 * UpdateSettings a function that sets the one field concerned, rather than assigning to
 * Records.Settings itself. The question about the log is the exception: it changes a flag in Call
 * and no setting.
 */
#include "sysop/sysop_settings.h"

#include <string>

#include "catalogue/records.h"
#include "door/activity_log.h"
#include "door/call_state.h"
#include "door/startup_report.h"
#include "platform/clock.h"
#include "platform/standard_error.h"
#include "sysop/dialog_text.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/text_helpers.h"

namespace {

// One row per editable text. The member pointer says which field of DoorSettings the row stands
// for, so a single dialogue can show and replace any of them.
struct TextSetting {
  char Key;
  const char* Current;
  const char* Enter;
  std::string DoorSettings::*Field;
  bool ProtocolLine;
};

const TextSetting TextSettings[] = {
    {'C', "Current DSZ/GSZ filename ", "Enter new DSZ/GSZ filename ", &DoorSettings::DriverName,
     false},
    {'Z', "Current ZModem commandline is ", "Enter new ZModem commandline ",
     &DoorSettings::ZModemCmd, true},
    {'Y', "Current YModem commandline is ", "Enter new YModem commandline ",
     &DoorSettings::YModemCmd, true},
    {'G', "Current YModem-G commandline is ", "Enter new YModem-G commandline ",
     &DoorSettings::YModemGCmd, true},
    {'X', "Current XModem commandline is ", "Enter new XModem commandline ",
     &DoorSettings::XModemCmd, true},
};

}  // namespace

void EditTextSetting(char key) {
  for (const TextSetting& setting : TextSettings) {
    if (setting.Key != key) continue;
    DoorNewLine();
    WriteField(setting.Current, Records.Settings.*setting.Field);
    if (setting.ProtocolLine) {
      // The door puts the port into the command line itself when a transfer runs.
      ColorLightRed();
      DoorWriteLn("DO NOT enter port x, this is handled internally!!!");
    }
    WriteLabel(setting.Enter);
    std::string input = AskLine(50);
    UpdateSettings([&](DoorSettings& s) {
      // Enter alone keeps the old text, so a setting can be replaced here but not emptied.
      if (!input.empty()) s.*setting.Field = NameCase(input);
    });
    return;
  }
}

void EditSysopLevel() {
  DoorNewLine();
  WriteField(std::string(15, ' ') + "Current Sysop Security level is ",
             NumberToText(Records.Settings.SysopSecLevel));
  WriteLabel(std::string(25, ' ') + "Enter new SecLevel ");
  std::string input = AskLine(3);
  if (input.empty()) return;
  // A level below 0 would make the settings file read as damaged at the next call.
  int16_t level = TextToNumber(input);
  // Three characters allow -99 to 999: "-5" is refused, while "0" is accepted.
  if (level < 0) {
    RedPause("Sorry, a security level can't be below 0!", 1500);
    return;
  }
  UpdateSettings([&](DoorSettings& s) { s.SysopSecLevel = level; });
}

void ToggleLogoff() {
  bool logoff = !Records.Settings.LogoffToggle;
  DoorNewLine();
  WriteLabelLn(logoff ? "Logoff status toggled ON" : "Logoff status toggled OFF");
  Delay(500);
  // Writes the value already announced instead of flipping the record again, so the stored state
  // agrees with the message even if the record has changed since it was read.
  UpdateSettings([&](DoorSettings& s) { s.LogoffToggle = logoff; });
}

void ReportUnsoundSettings() {
  const std::string text =
      "\xFE data\\Stats2.Dat is damaged: the default settings are in force for this call";
  LocalMessage(text);
  StandardErrorLine(text);
  Delay(1500);  // before the next screen covers it
}

// Nothing is deleted here. Both answers set the flag, so the latest one counts.
void AskKillLog() {
  DoorNewLine();
  WriteFieldLabel(std::string(30, ' ') + "You sure ");
  if (!AnswerYes()) {
    Call.KillLogPending = false;
    return;
  }
  Call.KillLogPending = true;
  RedPause("The log will be deleted upon your logging off", 1500);
}
