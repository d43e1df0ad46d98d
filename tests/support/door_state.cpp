/*
 * Calls the reset of each module in turn, starting with the local screen, and at the end reads
 * away the keys still waiting. Tests share these modules within one process, so a module with
 * state of its own needs its reset in this list.
 */
#include "support/door_state.h"

#include "caller/send_files.h"
#include "caller/transfer_guard.h"
#include "catalogue/caller_marks.h"
#include "catalogue/file_list.h"
#include "catalogue/records.h"
#include "door/call_state.h"
#include "door/caller_charset.h"
#include "door/caller_info.h"
#include "door/chat.h"
#include "door/door_start.h"
#include "door/key_input.h"
#include "door/serial/uart.h"
#include "door/status_line.h"
#include "platform/console/console.h"
#include "runner/runner.h"
#include "support/local_screen.h"

void ResetDoorState() {
  ResetLocalScreen();
  ResetCallerInfo();
  ResetCall();
  ResetStartup();
  // Set after ResetStartup, so that the detected value is the one that stays.
  Startup.Multitasker = DetectMultitasker();
  ResetWatchdog();
  ResetStatusRows();
  ResetSysopChat();
  ResetSerialPort();
  ResetCallerCharset();
  StartRunner();
  ResetRecords();
  ResetListPage();
  ForgetCallerMarks();
  EndTransfer();
  ResetStaging();
  while (KeyPressed()) ReadKey();
}
