#pragma once

// Sending the marked files: staged in files\node<N>, handed to the protocol driver,
// reported and logged; the marks cleared after a success and the call ended when the
// caller asked for it.

// Copies every marked file into the node's staging directory.
void CopyMarkedFiles();
// Runs the driver over the staged files (once per file for XModem), logs the outcome,
// removes the staging directory and, with logoff, closes a remote call and hangs up.
void SendMarkedFiles(bool logoff);

// Drops what the caller's side of a transfer sent after the driver had gone (a repeated
// header, the tail of its handshake): protocol bytes, never keys for the next prompt.
void DropTransferLeftovers();
