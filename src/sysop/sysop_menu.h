#pragma once

// The sysop's maintenance console, reached with S from the main menu.

// Runs until the sysop presses Q; every action ends with the menu drawn afresh.
void SysopMenu();
void DrawSysopMenu();
// Four pages on the menu's keys, each waiting for a key.
void ShowSysopHelp();
