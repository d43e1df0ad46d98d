#include "door/caller_info.h"

CallerInfoRecord CallerInfo;
