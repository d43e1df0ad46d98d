#pragma once
#include <string>

// The whole visible catalogue as one text file, node<N>\QBOXALL.LST, packed into
// QBOXALL.ZIP and offered for download; the node's work directory is gone afterwards.

// Writes, packs and offers the listing, then cleans up.
void BuildListing();
// The protocol question and the driver run for the packed listing.
void SendListing();

// The listing's fixed head (eight lines) and its closing line, without line ends.
std::string ListingHeadLine(int line);
std::string ListingClosingLine();
