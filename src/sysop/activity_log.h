/*
 * Declares writing to and deleting the activity log, the flag for a pending deletion, and calendar
 * arithmetic.
 */
#pragma once
#include <cstdint>
#include <string>

extern bool KillLogPending;

void LogActivity(const std::string& line);
void DeleteActivityLog();
std::string DateTimeStamp();

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
int DaysBeforeMonth(int month, int year);
int32_t DayNumber(int year, int month, int day);
