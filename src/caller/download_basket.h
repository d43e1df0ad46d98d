#pragma once
#include <string>

// The download basket: the marked files with their sizes and estimated times, and the
// menu that leads to the download.

// Begins the basket anew and fills it with the entries this caller has marked, in
// catalogue order from position 0.
void RebuildMarks();
void DownloadBasket();
void ShowBasket();
void DownloadHeader();
void ChooseProtocol();
void AddMark();
void DeleteMark();
// Clears every mark this caller has on the catalogue; the basket is left as it is.
void ClearMarks();

// "ZModem", "YModem", "YModem-G" or "XModem" for CurrentProtocol.
std::string ProtocolName(char protocol);
// The estimated time to send size bytes at the caller's speed with CurrentProtocol.
std::string TransferTimeText(double size);
