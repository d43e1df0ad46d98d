#pragma once

void ShowLogo();
void ShowCallerHelp();
void ShowSysopHelp();
