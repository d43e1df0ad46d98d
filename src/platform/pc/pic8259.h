#pragma once
#include <cstdint>

// The two 8259 interrupt controllers of the PC/AT: the master at 20h/21h with vectors
// from 08h, the slave at A0h/A1h with vectors from 70h, cascaded on master line 2.

struct Pic8259 {
  uint8_t Lines = 0;       // request inputs as the devices drive them
  uint8_t Irr = 0;         // requests seen (the lines, plus the cascade on the master)
  uint8_t Isr = 0;
  uint8_t Imr = 0xFF;
  uint8_t VectorBase = 0;
  uint8_t LowestPriority = 7;  // priority rotates behind this line
  bool ReadIsr = false;        // OCW3: which register port base reads
  bool AutoEoi = false;
  bool Single = false;
  bool NeedIcw4 = false;
  int InitStep = 0;            // next ICW expected on the odd port: 2, 3, 4, or 0
};

struct PicPair {
  Pic8259 Master, Slave;
};

constexpr uint8_t PicCascadeLine = 2;

// The state the BIOS leaves: vectors 08h and 70h, the serial lines masked.
void PicPairReset(PicPair& pics);

// Device request line 0..15 (8..15 on the slave).
void PicSetIrq(PicPair& pics, int irq, bool raised);

// Port access at 20h, 21h, A0h, A1h.
uint8_t PicRead(PicPair& pics, uint16_t port);
void PicWrite(PicPair& pics, uint16_t port, uint8_t value);

// The highest-priority request that is unmasked and not held off by one in service,
// as the processor would see INTR: true when there is one.
bool PicInterruptPending(const PicPair& pics);
// The INTA cycle: marks the request in service and gives its vector; -1 when none.
int PicAcknowledge(PicPair& pics);
