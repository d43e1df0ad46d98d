#pragma once
#include <cstdint>

// Software interrupts the door issues to DOS, the BIOS and multitaskers. The platform
// answers them as plain DOS 5 on a colour adapter would, with no DESQview, Windows or
// OS/2 present, plus one service of its own: the host multitasker's installation check.

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, es = 0;
  bool carry = false;
};

inline uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
inline uint8_t HighByte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>(high << 8 | low);
}

// Multiplex (INT 2Fh) function of the host multitasker. Installation check: AL = 00h in,
// AL = FFh back when present, with BX = HostMultitaskerSignature.
constexpr uint8_t HostMultitaskerFunction = 0xD2;
constexpr uint16_t HostMultitaskerSignature = 0x5142;

void Intr(uint8_t vector, Registers& r);

// HLT with interrupts enabled, followed by the two signature bytes of the OS/2 DOS box's
// idle call (DX:AX milliseconds). Outside OS/2 the processor simply waits for the next
// interrupt.
void HaltForInterrupt(uint16_t dx, uint16_t ax);
