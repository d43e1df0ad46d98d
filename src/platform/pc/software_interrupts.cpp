// The few software interrupts the door uses, answered the way plain DOS 5 answers them.
#include "platform/pc/software_interrupts.h"

#include "platform/idle.h"

namespace {

void DosFunction(Registers& r) {
  switch (HighByte(r.ax)) {
    case 0x2B:  // set date: the values DESQview's check passes are no date at all
      r.ax = MakeWord(0x2B, 0xFF);
      break;
    case 0x30:  // version 5.0, OEM 0
      r.ax = MakeWord(0, 5);
      r.bx = 0;
      r.cx = 0;
      break;
    default:
      break;
  }
}

void Multiplex(Registers& r) {
  if (r.ax == 0x1600) {  // Windows enhanced-mode check: not running
    r.ax = MakeWord(0x16, 0x00);
    return;
  }
  if (r.ax == MakeWord(HostMultitaskerFunction, 0)) {
    r.ax = MakeWord(HostMultitaskerFunction, 0xFF);
    r.bx = HostMultitaskerSignature;
  }
  // 1680h (release time slice) is unsupported under plain DOS: AL stays 80h.
}

void Video(Registers& r) {
  if (HighByte(r.ax) == 0x0F) {  // current mode: 3 (80 x 25 colour), 80 columns, page 0
    r.ax = MakeWord(80, 3);
    r.bx &= 0x00FF;
  }
}

void SystemServices(Registers& r) {
  // No DESQview API behind INT 15h: the call fails with carry set, as the BIOS does.
  if (HighByte(r.ax) == 0x10) r.carry = true;
}

}  // namespace

void Intr(uint8_t vector, Registers& r) {
  r.carry = false;
  switch (vector) {
    case 0x10:
      Video(r);
      break;
    case 0x15:
      SystemServices(r);
      break;
    case 0x21:
      DosFunction(r);
      break;
    case 0x2F:
      Multiplex(r);
      break;
    default:
      break;
  }
}

void HaltForInterrupt(uint16_t, uint16_t) { Idle(); }
