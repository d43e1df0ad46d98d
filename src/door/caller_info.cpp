/*
 * Holds the one caller record, reset by assigning a fresh one.
 */
#include "door/caller_info.h"

CallerInfoRecord CallerInfo;

void ResetCallerInfo() { CallerInfo = CallerInfoRecord{}; }
