// The 8259 pair, alone and delivering interrupts at the interrupt points.
#include <gtest/gtest.h>

#include "platform/idle.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/pc_machine.h"
#include "platform/pc/pc_ports.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/serial_ports.h"

namespace {

uint8_t InService(PicPair& p, uint16_t base) {
  PicWrite(p, base, 0x0B);  // OCW3: read ISR
  uint8_t isr = PicRead(p, base);
  PicWrite(p, base, 0x0A);
  return isr;
}

PicPair BiosPics() {
  PicPair p;
  PicPairReset(p);
  return p;
}

}  // namespace

TEST(Pic8259, AMaskedRequestWaitsUntilUnmasked) {
  PicPair p = BiosPics();
  PicSetIrq(p, 4, true);
  EXPECT_FALSE(PicInterruptPending(p));  // the BIOS leaves the serial lines masked
  EXPECT_EQ(PicRead(p, 0x20), 0x10);     // but the request shows in IRR
  PicWrite(p, 0x21, PicRead(p, 0x21) & ~0x10);
  ASSERT_TRUE(PicInterruptPending(p));
  EXPECT_EQ(PicAcknowledge(p), 0x0C);
  EXPECT_EQ(InService(p, 0x20), 0x10);
}

TEST(Pic8259, ALineInServiceHoldsItselfAndLowerOnesUntilEndOfInterrupt) {
  PicPair p = BiosPics();
  PicWrite(p, 0x21, 0x00);
  PicSetIrq(p, 4, true);
  EXPECT_EQ(PicAcknowledge(p), 0x0C);
  EXPECT_FALSE(PicInterruptPending(p));  // still raised, but in service
  PicSetIrq(p, 5, true);
  EXPECT_FALSE(PicInterruptPending(p));  // lower priority
  PicSetIrq(p, 3, true);
  EXPECT_EQ(PicAcknowledge(p), 0x0B);    // higher priority nests
  EXPECT_EQ(InService(p, 0x20), 0x18);
  PicWrite(p, 0x20, 0x20);               // non-specific EOI ends the highest: line 3
  EXPECT_EQ(InService(p, 0x20), 0x10);
  PicSetIrq(p, 3, false);
  PicWrite(p, 0x20, 0x64);               // specific EOI for line 4
  EXPECT_EQ(InService(p, 0x20), 0x00);
  EXPECT_EQ(PicAcknowledge(p), 0x0C);    // line 4 is still raised: served again
}

TEST(Pic8259, TheSlaveIsCascadedOnMasterLineTwo) {
  PicPair p = BiosPics();
  PicSetIrq(p, 10, true);
  EXPECT_FALSE(PicInterruptPending(p));  // masked on the slave
  EXPECT_EQ(PicRead(p, 0x20) & 0x04, 0);
  PicWrite(p, 0xA1, PicRead(p, 0xA1) & ~0x04);
  EXPECT_EQ(PicRead(p, 0x20) & 0x04, 0x04);
  EXPECT_EQ(PicAcknowledge(p), 0x72);
  EXPECT_EQ(InService(p, 0x20), 0x04);
  EXPECT_EQ(InService(p, 0xA0), 0x04);
  PicSetIrq(p, 9, true);
  PicWrite(p, 0xA1, 0x00);
  EXPECT_FALSE(PicInterruptPending(p));  // the cascade line is in service on the master
  PicWrite(p, 0xA0, 0x20);
  PicWrite(p, 0x20, 0x20);
  EXPECT_EQ(PicAcknowledge(p), 0x71);
}

TEST(Pic8259, InitialisationWordsSetTheVectorBaseAndAutomaticEoi) {
  PicPair p = BiosPics();
  PicWrite(p, 0x20, 0x11);  // ICW1: cascade, ICW4 follows
  PicWrite(p, 0x21, 0x50);  // ICW2
  PicWrite(p, 0x21, 0x04);  // ICW3
  PicWrite(p, 0x21, 0x03);  // ICW4: 8086 mode, automatic EOI
  EXPECT_EQ(PicRead(p, 0x21), 0x00);  // initialisation clears the mask
  PicSetIrq(p, 1, true);
  EXPECT_EQ(PicAcknowledge(p), 0x51);
  EXPECT_EQ(InService(p, 0x20), 0x00);
  PicWrite(p, 0x21, 0x02);  // after the ICWs the odd port is the mask again
  EXPECT_EQ(PicRead(p, 0x21), 0x02);
  EXPECT_FALSE(PicInterruptPending(p));
}

TEST(Pic8259, SetPriorityRotatesWhichLineComesFirst) {
  PicPair p = BiosPics();
  PicWrite(p, 0x21, 0x00);
  PicSetIrq(p, 1, true);
  PicSetIrq(p, 5, true);
  PicWrite(p, 0x20, 0xC4);  // line 4 lowest: 5 is now the highest
  EXPECT_EQ(PicAcknowledge(p), 0x0D);
}

// Delivery through the machine: the installed handler runs at an interrupt point.
namespace {

int Calls = 0;
bool FlagInside = true;
bool SendsEoi = true;

// Serves its device, which lowers the request, as the UART's handler would.
void CountingHandler() {
  ++Calls;
  SetIrqLine(4, false);
  FlagInside = InterruptsEnabled();
  if (SendsEoi) PortOut(0x20, 0x20);
}

class Delivery : public testing::Test {
 protected:
  void SetUp() override {
    ResetPcHardware();
    Calls = 0;
    SendsEoi = true;
    SetIntVec(0x0C, CountingHandler);
    PortOut(0x21, PortIn(0x21) & ~0x10);
  }
  void TearDown() override { ResetPcHardware(); }
};

}  // namespace

TEST_F(Delivery, TheHandlerRunsAtTheNextInterruptPointWithInterruptsOff) {
  SetIrqLine(4, true);
  EXPECT_EQ(Calls, 0);
  InterruptPoint();
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(FlagInside);
  EXPECT_TRUE(InterruptsEnabled());
}

TEST_F(Delivery, NothingIsDeliveredWhileInterruptsAreDisabledOrTheLineMasked) {
  DisableInterrupts();
  SetIrqLine(4, true);
  InterruptPoint();
  EXPECT_EQ(Calls, 0);
  PortOut(0x21, PortIn(0x21) | 0x10);
  EnableInterrupts();
  InterruptPoint();
  EXPECT_EQ(Calls, 0);
  PortOut(0x21, PortIn(0x21) & ~0x10);  // a port write is an interrupt point itself
  EXPECT_EQ(Calls, 1);
}

TEST_F(Delivery, WithoutEndOfInterruptTheHandlerIsNotEnteredAgain) {
  SendsEoi = false;
  SetIrqLine(4, true);
  InterruptPoint();
  SetIrqLine(4, true);
  InterruptPoint();
  EXPECT_EQ(Calls, 1);
  PortOut(0x20, 0x20);
  EXPECT_EQ(Calls, 2);
}

TEST_F(Delivery, ARequestLeftStandingIsServedAgainButNotForeverInOnePoint) {
  SetIntVec(0x0C, [] {
    ++Calls;
    PortOut(0x20, 0x20);
  });
  SetIrqLine(4, true);
  InterruptPoint();
  EXPECT_GE(Calls, 2);
  EXPECT_LE(Calls, 4);
}

TEST_F(Delivery, AnInterruptWithNoHandlerIsMaskedOff) {
  SetIntVec(0x0C, nullptr);
  SetIrqLine(4, true);
  InterruptPoint();
  EXPECT_EQ(PortIn(0x21) & 0x10, 0x10);
  PortOut(0x20, 0x0B);
  EXPECT_EQ(PortIn(0x20), 0x00);  // and nothing is left in service
}

TEST_F(Delivery, PortsNobodyDecodesReadFFh) {
  EXPECT_EQ(PortIn(0x378), 0xFF);
  EXPECT_EQ(PortIn(0x3F0), 0xFF);
  PortOut(0x378, 0x00);
  EXPECT_EQ(PortIn(0x378), 0xFF);
}
