// The activity log and the date stamp that opens each call's entry in it.
#include "door/activity_log.h"

#include "platform/clock.h"
#include "platform/dos/dos_file.h"
#include "platform/halt.h"
#include "platform/dos/text_file.h"
#include "term/door_output.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

namespace {

const char* const LogName = "activity.log";

constexpr int FirstYear = 1985;  // day 0 is 1 January 1985, a Tuesday

// Keeps the last two digits only: 7 gives "07" and 1994 gives "94".
std::string TwoDigits(int n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; }

// Midnight and noon both show as 12, and 13 shows as 1.
int HourOnClockFace(int hour) {
  if (hour > 12) return hour - 12;
  return hour == 0 ? 12 : hour;
}

}  // namespace

// The log is opened and closed for each line, so no file stays open between entries.
void LogActivity(const std::string& line) {
  TextFile log;
  CheckDos(TextAppendOrCreate(LogName, log));
  CheckDos(TextWriteLine(log, CutText(line)));
  CheckDos(TextClose(log));
}

std::string LogSeparator() { return std::string(78, '\xC4'); }

void DeleteActivityLog() {
  if (!FileExists(LogName)) return;
  ColorRed();
  DoorWriteLn("Deleting ACTIVITY.LOG");
  CheckDos(DosErase(LogName));
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int month, int year) {
  // Two digits for each month from January on: month 4 reads at offset 6 and gives 30.
  static const char Lengths[] = "312831303130313130313031";
  if (month < 1 || month > 12) return 0;
  const char* group = Lengths + 2 * (month - 1);
  int days = (group[0] - '0') * 10 + (group[1] - '0');
  return month == 2 && IsLeapYear(year) ? days + 1 : days;
}

// A month of 1 or less gives 0. March gives 59, or 60 in a leap year.
int DaysBeforeMonth(int month, int year) {
  int days = 0;
  for (int m = 1; m < month; ++m) days += DaysInMonth(m, year);
  return days;
}

// Days since 1 January 1985. For 1 March 1988, the three years before give 1095, January and
// February 60, the day itself 0: 1155 in all. Years before 1985 all give 0.
int32_t DayNumber(int year, int month, int day) {
  if (year < FirstYear) return 0;
  int32_t days = 0;
  for (int y = FirstYear; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  return days + DaysBeforeMonth(month, year) + day - 1;
}

std::string DateTimeStamp() {
  // Starts with Tuesday because day 0 was one; day 1155 leaves 0 when divided by 7, a Tuesday
  // again.
  static const char* const Weekdays[] = {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"};
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  DosDate date = GetDate();
  DosTime time = GetTime();
  std::string stamp = NumberToText(HourOnClockFace(time.Hour)) + ":" + TwoDigits(time.Minute);
  stamp += time.Hour < 12 ? " am  " : " pm  ";
  stamp += Weekdays[DayNumber(date.Year, date.Month, date.Day) % 7];
  stamp += " ";
  // Turns month 1 into index 0 and 12 into 11; a month of 0 gives 11 and so stays inside the
  // table.
  stamp += Months[(date.Month + 11) % 12];
  stamp += " " + TwoDigits(date.Day) + ", " + NumberToText(date.Year);
  return stamp;
}
