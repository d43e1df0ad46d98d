// The activity log file, the date stamp and the calendar behind it.
#include "door/activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "door/caller_info.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "support/captured_line.h"
#include "support/local_screen.h"
#include "util/file_helpers.h"

namespace {

// Days from 1970-01-01 to a civil date, by the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the year's end, where it cannot shift the months before it.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Month 0 is March here. 1 April gives (153 * 1 + 2) / 5 = 31, the days of March, and 1 January
  // gives 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. 1970-01-01 comes to 719468 before the subtraction, so it maps
  // to 0, and 1985-01-01 to 5479.
  return era * 146097 + doe - 719468;
}

void SetClock(int year, int month, int day, int hour, int minute) {
  int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
  UseFakeClock(seconds * 1000000);
}

struct StampCase {
  int Year, Month, Day, Hour, Minute;
  const char* Stamp;
};

// The rows cover both sides of noon and midnight (hour 0 and hour 12 both print as 12), hours
// without a leading zero, days with one, leap days, and years before 1985.
const StampCase StampCases[] = {
    {2024, 3, 1, 0, 5, "12:05 am  Fri Mar 01, 2024"},
    {2024, 3, 1, 12, 0, "12:00 pm  Fri Mar 01, 2024"},
    {2024, 3, 1, 13, 30, "1:30 pm  Fri Mar 01, 2024"},
    {2024, 3, 1, 11, 59, "11:59 am  Fri Mar 01, 2024"},
    {1996, 3, 8, 15, 7, "3:07 pm  Fri Mar 08, 1996"},
    {2024, 2, 29, 9, 0, "9:00 am  Thu Feb 29, 2024"},
    {2000, 2, 29, 23, 59, "11:59 pm  Tue Feb 29, 2000"},
    {1985, 1, 1, 0, 0, "12:00 am  Tue Jan 01, 1985"},
    {1985, 1, 7, 1, 1, "1:01 am  Mon Jan 07, 1985"},
    {1980, 1, 1, 8, 0, "8:00 am  Tue Jan 01, 1980"},  // a clock set before 1985
    {1984, 6, 15, 8, 0, "8:00 am  Tue Jun 15, 1984"},
    {2099, 12, 31, 18, 45, "6:45 pm  Thu Dec 31, 2099"},
};

TEST(DateTimeStamp, LaysOutTimeWeekdayAndDate) {
  for (const StampCase& c : StampCases) {
    SetClock(c.Year, c.Month, c.Day, c.Hour, c.Minute);
    EXPECT_EQ(DateTimeStamp(), c.Stamp);
  }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  const int Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 2023), Lengths[m - 1]) << m;
  EXPECT_EQ(DaysInMonth(2, 2024), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysBeforeMonth(1, 2024), 0);
  // 31 + 28 = 59 in a common year; the leap day counts only from March on.
  EXPECT_EQ(DaysBeforeMonth(3, 2023), 59);
  EXPECT_EQ(DaysBeforeMonth(3, 2024), 60);
  EXPECT_EQ(DaysBeforeMonth(12, 2024), 335);
}

TEST(Calendar, DayNumberCountsDaysSinceTheFirstOf1985) {
  // Dates before 1985 are held at 0, the number 1985-01-01 itself has, so a 0 does not tell them
  // apart.
  EXPECT_EQ(DayNumber(1984, 12, 31), 0);
  EXPECT_EQ(DayNumber(1980, 1, 1), 0);
  // The expected values come from the separate formula above. The range runs through 2100, a
  // century year without a leap day, and ASSERT stops at the first wrong day.
  const int64_t Base = DaysFromCivil(1985, 1, 1);
  for (int year = 1985; year <= 2100; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= DaysInMonth(month, year); ++day)
        ASSERT_EQ(DayNumber(year, month, day), DaysFromCivil(year, month, day) - Base)
            << year << "-" << month << "-" << day;
}

using ActivityLogTest = ColourCallTest;

using ActivityLogDeathTest = ActivityLogTest;

TEST_F(ActivityLogTest, FirstLineCreatesTheLogAndLaterOnesAppend) {
  LogActivity("first");
  EXPECT_EQ(ReadTestFile("activity.log"), "first\r\n");
  // An empty line still writes its line end, and a line of 300 characters is cut to 255.
  LogActivity("");
  LogActivity(std::string(300, 'x'));
  EXPECT_EQ(ReadTestFile("activity.log"), "first\r\n\r\n" + std::string(255, 'x') + "\r\n");
}

TEST_F(ActivityLogTest, DeletingTheLogSaysSoInRed) {
  LogActivity("line");
  DeleteActivityLog();
  EXPECT_EQ(ScreenRowText(1).substr(0, 22), "Deleting ACTIVITY.LOG ");
  // Attribute 4 is red on black.
  EXPECT_EQ(ScreenAttrAt(1, 1), 4);
  EXPECT_NE(TakeCaptured().find("Deleting ACTIVITY.LOG"), std::string::npos);
  EXPECT_FALSE(FileExists("activity.log"));
}

TEST_F(ActivityLogTest, DeletingAMissingLogShowsNothing) {
  DeleteActivityLog();
  EXPECT_EQ(ScreenRowText(1), std::string(80, ' '));
  EXPECT_EQ(TakeCaptured(), "");
}

TEST_F(ActivityLogDeathTest, FailuresOnTheLogStopWithTheDosError) {
  // A directory of that name makes opening the log fail. It has to go again before a file can take
  // the name.
  mkdir("activity.log", 0755);
  EXPECT_EXIT(LogActivity("line"), testing::ExitedWithCode(5), "");
  rmdir("activity.log");
  WriteTestFile("activity.log", "old\r\n");
  chmod("activity.log", 0444);
  // EXPECT_EXIT runs the call in a child process, so the exit ends only the child and the file can
  // be looked at afterwards.
  EXPECT_EXIT(LogActivity("line"), testing::ExitedWithCode(5), "");
  // POSIX itself lets a read-only file be unlinked from a writable directory, so the refusal has
  // to come from a look at the file's mode.
  EXPECT_EXIT(DeleteActivityLog(), testing::ExitedWithCode(5), "");
  EXPECT_EQ(ReadTestFile("activity.log"), "old\r\n");
}

}  // namespace
