#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The telnet side of a socket line: option negotiation, commands taken out of the
// caller's bytes, the caller's line ends made plain CR, 0xFF escaped on the way out.
// The door's line and the relay that carries a transfer over the same socket share it.

constexpr uint8_t TelnetIac = 0xFF;
constexpr uint8_t TelnetDont = 0xFE;
constexpr uint8_t TelnetDo = 0xFD;
constexpr uint8_t TelnetWont = 0xFC;
constexpr uint8_t TelnetWill = 0xFB;
constexpr uint8_t TelnetSb = 0xFA;
constexpr uint8_t TelnetSe = 0xF0;
constexpr uint8_t TelnetBinary = 0;
constexpr uint8_t TelnetEcho = 1;
constexpr uint8_t TelnetSga = 3;

// OptionRefused: one we do not take, refused once; a caller asking again gets no answer.
enum TelnetOption : uint8_t { OptionNo, OptionYes, OptionWantYes, OptionRefused };

struct TelnetState {
  uint8_t Mode = 0;     // where in a command the input is
  uint8_t Verb = 0;     // WILL, WONT, DO or DONT waiting for its option
  bool LastCr = false;  // the previous data byte was CR
  // The door reads keys: an Enter sent as CR LF is one CR. A transfer's bytes keep
  // their LF; only the NUL behind a bare CR goes in both.
  bool CrLfIsEnter = true;
  TelnetOption Us[256] = {};   // options on our side
  TelnetOption Him[256] = {};  // options on the caller's side
};

// Our offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY, DO BINARY.
void TelnetStart(TelnetState& t, std::string& toCaller);

// Turns n bytes from the caller into data (at most n) in out; answers go to toCaller.
size_t TelnetDecode(TelnetState& t, const uint8_t* in, size_t n, uint8_t* out,
                    std::string& toCaller);

// Appends one byte of door output as it goes on the wire.
void TelnetEncode(const TelnetState& t, uint8_t byte, std::string& toCaller);
