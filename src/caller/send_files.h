#pragma once

// Sending the marked files: staged in files\node<N>, handed to the protocol driver,
// reported and logged; the marks cleared after a success and the call ended when the
// caller asked for it. files\node<N> is the door's own: emptied before every staging
// and removed after every transfer.

// Copies every marked file into the node's emptied staging directory; a copy that
// cannot be completed stops the staging.
void CopyMarkedFiles();
// Runs the driver over the staged files (once per file for XModem), or fails the
// transfer when the staging was not completed; logs the outcome, removes the staging
// directory and, with logoff, closes a remote call and hangs up.
void SendMarkedFiles(bool logoff);

// Removes files\node<N> with whatever is in it.
void RemoveStaging();
// Nothing staged yet.
void ResetStaging();

// Drops what the caller's side of a transfer sent after the driver had gone (a repeated
// header, the tail of its handshake): protocol bytes, never keys for the next prompt.
void DropTransferLeftovers();
