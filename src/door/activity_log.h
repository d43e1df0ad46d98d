#pragma once
#include <cstdint>
#include <string>

void LogActivity(const std::string& line);
// A rule of 78 box-drawing dashes: it opens and closes each call's lines in the log.
std::string LogSeparator();
void DeleteActivityLog();
std::string DateTimeStamp();

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
int DaysBeforeMonth(int month, int year);
int32_t DayNumber(int year, int month, int day);
