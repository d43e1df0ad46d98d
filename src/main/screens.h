/*
 * Declares two argument-free screen calls; MainFlow runs ShowLogo before PrepareCall.
 */
#pragma once

void ShowLogo();
void ShowCallerHelp();
