// The 8259 pair. Requests follow the device lines as in level mode: a UART whose
// condition is still there after the end of interrupt is served again, never lost
// behind a missed edge.
#include "platform/pc/pic8259.h"

namespace {

constexpr uint8_t Bit(int line) { return static_cast<uint8_t>(1u << line); }

int ByPriority(const Pic8259& pic, int rank) { return (pic.LowestPriority + 1 + rank) % 8; }

// The line the controller would raise INTR for, or -1. A line in service holds off
// itself and every line of lower priority (fully nested mode).
int HighestRequest(const Pic8259& pic) {
  uint8_t requests = pic.Irr & static_cast<uint8_t>(~pic.Imr);
  if (requests == 0) return -1;  // what every interrupt point finds mostly
  for (int rank = 0; rank < 8; ++rank) {
    int line = ByPriority(pic, rank);
    if (pic.Isr & Bit(line)) return -1;
    if (requests & Bit(line)) return line;
  }
  return -1;
}

int HighestInService(const Pic8259& pic) {
  for (int rank = 0; rank < 8; ++rank) {
    int line = ByPriority(pic, rank);
    if (pic.Isr & Bit(line)) return line;
  }
  return -1;
}

void SyncCascade(PicPair& p) {
  p.Slave.Irr = p.Slave.Lines;
  p.Master.Irr = p.Master.Lines;
  if (!p.Master.Single && HighestRequest(p.Slave) >= 0) p.Master.Irr |= Bit(PicCascadeLine);
}

void StartInitialisation(Pic8259& pic, uint8_t icw1) {
  pic.NeedIcw4 = icw1 & 0x01;
  pic.Single = icw1 & 0x02;
  // Bit 3 (level mode) needs nothing: requests follow the lines either way.
  pic.Imr = 0;
  pic.Isr = 0;
  pic.LowestPriority = 7;
  pic.ReadIsr = false;
  pic.AutoEoi = false;
  pic.InitStep = 2;
}

void EndOfInterrupt(Pic8259& pic, int line, bool rotate) {
  if (line < 0) return;
  pic.Isr &= static_cast<uint8_t>(~Bit(line));
  if (rotate) pic.LowestPriority = static_cast<uint8_t>(line);
}

void WriteOcw2(Pic8259& pic, uint8_t value) {
  int level = value & 7;
  switch (value >> 5) {
    case 1: EndOfInterrupt(pic, HighestInService(pic), false); break;  // 20h
    case 3: EndOfInterrupt(pic, level, false); break;                   // 60h + L
    case 5: EndOfInterrupt(pic, HighestInService(pic), true); break;   // A0h
    case 7: EndOfInterrupt(pic, level, true); break;                    // E0h + L
    case 6: pic.LowestPriority = static_cast<uint8_t>(level); break;    // C0h + L
    default: break;  // no operation, automatic rotation modes
  }
}

void WriteCommand(Pic8259& pic, uint8_t value) {
  if (value & 0x10) {
    StartInitialisation(pic, value);
  } else if (value & 0x08) {  // OCW3: register select; poll and special mask ignored
    if (value & 0x02) pic.ReadIsr = value & 0x01;
  } else {
    WriteOcw2(pic, value);
  }
}

void WriteData(Pic8259& pic, uint8_t value) {
  switch (pic.InitStep) {
    case 2:
      pic.VectorBase = value & 0xF8;
      pic.InitStep = !pic.Single ? 3 : pic.NeedIcw4 ? 4 : 0;
      break;
    case 3:  // the cascade wiring is fixed on the AT
      pic.InitStep = pic.NeedIcw4 ? 4 : 0;
      break;
    case 4:
      pic.AutoEoi = value & 0x02;
      pic.InitStep = 0;
      break;
    default:
      pic.Imr = value;
      break;
  }
}

Pic8259& Addressed(PicPair& p, uint16_t port) { return (port & 0x80) ? p.Slave : p.Master; }

}  // namespace

void PicPairReset(PicPair& p) {
  p = PicPair{};
  p.Master.VectorBase = 0x08;
  p.Master.Imr = 0xB8;  // timer, keyboard, cascade and floppy open, as after boot
  p.Slave.VectorBase = 0x70;
  p.Slave.Imr = 0xFF;
}

void PicSetIrq(PicPair& p, int irq, bool raised) {
  if (irq < 0 || irq > 15) return;
  Pic8259& pic = irq < 8 ? p.Master : p.Slave;
  if (raised) pic.Lines |= Bit(irq % 8);
  else pic.Lines &= static_cast<uint8_t>(~Bit(irq % 8));
  SyncCascade(p);
}

uint8_t PicRead(PicPair& p, uint16_t port) {
  Pic8259& pic = Addressed(p, port);
  if (port & 1) return pic.Imr;
  return pic.ReadIsr ? pic.Isr : pic.Irr;
}

void PicWrite(PicPair& p, uint16_t port, uint8_t value) {
  Pic8259& pic = Addressed(p, port);
  if (port & 1) WriteData(pic, value);
  else WriteCommand(pic, value);
  SyncCascade(p);
}

bool PicInterruptPending(const PicPair& p) { return HighestRequest(p.Master) >= 0; }

int PicAcknowledge(PicPair& p) {
  int line = HighestRequest(p.Master);
  if (line < 0) return -1;
  if (!p.Master.AutoEoi) p.Master.Isr |= Bit(line);
  int vector = p.Master.VectorBase + line;
  if (line == PicCascadeLine && !p.Master.Single) {
    int slaveLine = HighestRequest(p.Slave);
    if (slaveLine < 0) slaveLine = 7;  // the request went away: the slave's spurious IRQ 15
    else if (!p.Slave.AutoEoi) p.Slave.Isr |= Bit(slaveLine);
    vector = p.Slave.VectorBase + slaveLine;
  }
  SyncCascade(p);
  return vector;
}
