#pragma once
#include <string>

// The download basket: the marked files with their sizes and estimated times, and the
// menu that leads to the download.

// Deletes the marks file and fills it again from the catalogue's marks, in catalogue
// order from position 0.
void RebuildMarks();
void DownloadBasket();
void ShowBasket();
void DownloadHeader();
void ChooseProtocol();
void AddMark();
void DeleteMark();
// Clears the mark of every catalogue entry; the marks file is left as it is.
void ClearMarks();

// "ZModem", "YModem", "YModem-G" or "XModem" for CurrentProtocol.
std::string ProtocolName(char protocol);
// The estimated time to send size bytes at the caller's speed with CurrentProtocol.
std::string TransferTimeText(double size);
