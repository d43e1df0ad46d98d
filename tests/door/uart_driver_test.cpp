// The UART driver against a small recording PC: registers answered from a table, a
// receive FIFO that reaches the driver only through the installed vector, and timed
// events on the fake clock (a modem raising CTS, a caller sending XON, a hang-up).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "door/serial/uart.h"
#include "door_test_support.h"
#include "platform/clock.h"
#include "platform/halt.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/pc_ports.h"
#include "term/door_output.h"

namespace {

// Runs the serial driver on a simulated PC and checks its register writes, interrupt state,
// received bytes and waiting times. Driver port accesses arrive at BusIn and BusOut, which work on
// the one global Machine. A port read advances the fake clock by 1 ms, runs due events and
// delivers waiting bytes to the installed handler, so a polling loop in the driver moves the scene
// forward by itself. Tests schedule events with At before the call that waits for them.
// ResetMachine has to come before OpenPort, which builds on the register values it finds.
constexpr int64_t Ms = 1000;
constexpr int64_t Second = 1000 * Ms;

// Interrupt flag and time are captured at the moment of the write, so tests can check order,
// protection and pauses afterwards.
struct BusWrite {
  uint16_t Port;
  uint8_t Value;
  bool InterruptsOn;
  int64_t At;
  bool Transmit;  // to the transmit holding register, not the divisor latch
};

struct FakeMachine {
  // A port that was never set reads as 0.
  std::map<uint16_t, uint8_t> Registers;
  std::deque<uint8_t> Fifo;  // received, not yet read from the receive buffer
  std::vector<BusWrite> Writes;
  std::vector<std::pair<int64_t, std::function<void()>>> Events;
  uint8_t Vector = 0x0C;     // where the UART's line arrives
  bool HangsUpOnDtr = false;  // a modem that hangs up when DTR drops
  bool HangsUpOnAth = false;   // a modem that hangs up on its command
  int FillsAfter = 0;  // when set, the transmitter stays full after this many more bytes
  std::string Sent;
  bool Busy = false;  // inside an event or the handler: no events again
};
FakeMachine Machine;

bool IsUart(uint16_t port) {
  // Clearing the low three bits gives the base of the eight registers: 0x3FD becomes 0x3F8.
  uint16_t base = port & ~7;
  return base == 0x3F8 || base == 0x2F8 || base == 0x3E8 || base == 0x2E8;
}

// Returns a reference, so events can change single bits in place, as in clearing the carrier bit.
uint8_t& Reg(uint16_t port) { return Machine.Registers[port]; }

// The line stays up while the FIFO holds data, so the handler runs until it is empty;
// like the processor, it runs the handler with the interrupt flag clear.
void DeliverInterrupt() {
  InterruptHandler handler = GetIntVec(Machine.Vector);
  // Without a handler, or with interrupts off, the bytes stay in the FIFO and a later BusIn tries
  // again.
  if (handler == nullptr || !InterruptsEnabled()) return;
  bool wasBusy = Machine.Busy;
  // The handler's own port reads pass through BusIn; the flag keeps them from starting events or a
  // nested interrupt.
  Machine.Busy = true;
  // The limit ends the loop if a handler reads nothing; it lies above the 1030 bytes of the
  // longest burst sent here.
  for (int n = 0; n < 2000 && !Machine.Fifo.empty(); ++n) {
    DisableInterrupts();
    handler();
    EnableInterrupts();
  }
  Machine.Busy = wasBusy;
}

// All bytes are queued before the handler first runs, as in a burst that arrives at once.
void Receive(const std::string& bytes) {
  for (char c : bytes) Machine.Fifo.push_back(static_cast<uint8_t>(c));
  DeliverInterrupt();
}

void RunDueEvents() {
  if (Machine.Busy) return;
  Machine.Busy = true;
  // Due events run in the order they were added, not by their times. After an erase the next event
  // has moved to index i, so i only advances past one that is not due.
  for (size_t i = 0; i < Machine.Events.size();) {
    if (Machine.Events[i].first <= ClockNowMicros()) {
      // Copied out before the erase, which destroys the stored function; the event may also add to
      // the list while it runs.
      auto event = Machine.Events[i].second;
      Machine.Events.erase(Machine.Events.begin() + static_cast<long>(i));
      // The flag is down while the event itself runs; if the event receives bytes,
      // DeliverInterrupt raises it again around the handler.
      Machine.Busy = false;
      event();
      Machine.Busy = true;
    } else {
      ++i;
    }
  }
  Machine.Busy = false;
}

// The delay counts from the time of this call and is stored as an absolute time.
void At(int64_t micros, std::function<void()> event) {
  Machine.Events.emplace_back(ClockNowMicros() + micros, std::move(event));
}

uint8_t ReadUart(uint16_t port) {
  switch (port & 7) {
    case 0: {
      if (Machine.Fifo.empty()) return 0;
      uint8_t byte = Machine.Fifo.front();
      Machine.Fifo.pop_front();
      return byte;
    }
    case 2:
      // 0xC4 reports received data and 0xC1 no pending interrupt; the two top bits show enabled
      // FIFOs.
      return Machine.Fifo.empty() ? 0xC1 : 0xC4;
    case 5:
      // The data-ready bit follows the FIFO, so tests set only the transmitter bits of this
      // register.
      return static_cast<uint8_t>(Reg(port) | (Machine.Fifo.empty() ? 0 : 0x01));
    default:
      return Reg(port);
  }
}

uint8_t BusIn(uint16_t port) {
  AdvanceFakeClock(Ms);  // every poll takes a little time
  // Events come before the read, so the driver sees a register change in the same poll in which it
  // falls due.
  RunDueEvents();
  if (!Machine.Busy && !Machine.Fifo.empty()) DeliverInterrupt();
  return IsUart(port) ? ReadUart(port) : Reg(port);
}

void BusOut(uint16_t port, uint8_t value) {
  uint16_t base = port & ~7;
  // Offset 0 is the transmitter only while line control bit 7 is clear; with it set the byte is
  // the low half of the divisor.
  bool transmit = IsUart(port) && (port & 7) == 0 && !(Reg(base + 3) & 0x80);
  Machine.Writes.push_back({port, value, InterruptsEnabled(), ClockNowMicros(), transmit});
  if (transmit) {
    Machine.Sent += static_cast<char>(value);
    // The countdown reaches 0 once and then stays off, so a test can make room again by restoring
    // the register.
    if (Machine.FillsAfter > 0 && --Machine.FillsAfter == 0) Reg(base + 5) = 0x00;
    // Bit 7 of modem status is the carrier; it drops as soon as the final carriage return has gone
    // out.
    if (Machine.HangsUpOnAth && Machine.Sent.ends_with("ATH0\r")) Reg(base + 6) &= 0x7F;
    return;
  }
  if (IsUart(port) && (port & 7) == 2) return;  // FIFO control, not the identification
  if (Machine.HangsUpOnDtr && IsUart(port) && (port & 7) == 4 && !(value & 0x01))
    Reg(base + 6) &= 0x7F;
  Reg(port) = value;
}

const PortBus Bus = {BusIn, BusOut};

void ResetMachine() {
  // A new machine also discards events and written bytes left by an earlier case of the same test.
  Machine = FakeMachine{};
  for (uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
    Reg(base + 1) = 0x00;
    // 0x03 is 8 data bits, no parity and 1 stop bit, with the divisor latch closed.
    Reg(base + 3) = 0x03;
    Reg(base + 4) = 0x00;
    Reg(base + 5) = 0x60;  // transmitter empty
    Reg(base + 6) = 0xB0;  // DCD, DSR, CTS
  }
  Reg(0x21) = 0xB8;  // the BIOS leaves the serial lines masked
  Reg(0xA1) = 0x9D;
}

void SentinelHandler() {}

std::vector<std::pair<uint16_t, uint8_t>> Writes() {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  for (const BusWrite& w : Machine.Writes) writes.emplace_back(w.Port, w.Value);
  return writes;
}

std::vector<uint8_t> WritesTo(uint16_t port) {
  std::vector<uint8_t> values;
  for (const BusWrite& w : Machine.Writes)
    if (w.Port == port) values.push_back(w.Value);
  return values;
}

// The fake clock's time at which the n-th byte of the sent text went out.
int64_t SentAt(size_t n) {
  // n counts from 0, and only transmitted bytes advance the count. If fewer were sent the result
  // is -1, which fails the lower time bounds of the tests.
  size_t seen = 0;
  for (const BusWrite& w : Machine.Writes)
    if (w.Transmit && seen++ == n) return w.At;
  return -1;
}

std::string ReadRing() {
  std::string bytes;
  // The 16-bit result keeps a received 0xFF, returned as 255, apart from the -1 for an empty ring.
  for (int16_t c; (c = GetChar()) != -1;) bytes += static_cast<char>(c);
  return bytes;
}

class UartDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    UseFakeClock(LocalMicros(10, 0, 0));
    ResetDoorState();
    CallerInfo.BaudRate = 2400;
    CallerInfo.ComPort = 1;
    ResetMachine();
    UsePortBus(&Bus);
  }

  void TearDown() override {
    // The port is closed while the fake bus is still installed, because closing writes to the
    // registers. After a test that closed it already, this does nothing.
    ClosePort();
    UsePortBus(nullptr);
    SetRemoteOutput(nullptr);
    ResetDoorState();
  }

  // COM1 on its standard line, with the writes of opening forgotten.
  static void OpenCom1() {
    OpenPort(1);
    Machine.Writes.clear();
  }

  static int64_t Now() { return ClockNowMicros(); }
};

// ---- Line settings ----

TEST_F(UartDriverTest, SpeedSetsTheDivisorLatchAndRestoresLineControl) {
  struct Case {
    int32_t Speed;
    uint8_t Low, High;
  };
  // The divisor is 115200 / speed: 2400 gives 48 (0x30), 300 gives 384 (0x180) and 50 gives 2304
  // (0x900), split into low and high byte.
  for (Case c : {Case{2400, 0x30, 0x00}, Case{19200, 6, 0}, Case{115200, 1, 0},
                 Case{300, 0x80, 0x01}, Case{50, 0x00, 0x09}}) {
    SCOPED_TRACE(c.Speed);
    OpenCom1();
    SetBaud(c.Speed);
    using W = std::vector<std::pair<uint16_t, uint8_t>>;
    // 0x83 is the old line control 0x03 with the latch bit added; the last write puts 0x03 back.
    EXPECT_EQ(Writes(), (W{{0x3FB, 0x83}, {0x3F8, c.Low}, {0x3F9, c.High}, {0x3FB, 0x03}}));
    // While the latch is open, offset 0 is not the receive buffer, so a receive interrupt in
    // between would read a divisor byte as data.
    for (const BusWrite& w : Machine.Writes) EXPECT_FALSE(w.InterruptsOn);
    EXPECT_TRUE(InterruptsEnabled());
    ClosePort();
  }
}

TEST_F(UartDriverTest, SpeedsWithoutADivisorLeaveTheLatchAlone) {
  OpenCom1();
  // Zero and negative speeds have no divisor, and above 115200 the integer division would give 0.
  for (int32_t speed : {0, -2400, 115201, 230400}) SetBaud(speed);
  EXPECT_TRUE(Machine.Writes.empty());
}

TEST_F(UartDriverTest, LineFormatWritesLineControl) {
  struct Case {
    int Data, Parity, Stop;
    int Expected;  // -1: nothing written
  };
  // Bits 0-1 hold data bits less 5, bit 2 the second stop bit, and parity 1 adds 0x18, parity 2
  // adds 0x08. So 7,1,1 gives 0x02 + 0x18 = 0x1A. A value out of range writes nothing at all.
  for (Case c : {Case{8, 0, 1, 0x03}, Case{7, 1, 1, 0x1A}, Case{8, 2, 2, 0x0F},
                 Case{5, 0, 1, 0x00}, Case{6, 2, 1, 0x09}, Case{9, 0, 1, -1},
                 Case{4, 0, 1, -1}, Case{8, 3, 1, -1}, Case{8, -1, 1, -1}, Case{8, 0, 0, -1},
                 Case{8, 0, 3, -1}}) {
    SCOPED_TRACE(testing::Message() << c.Data << "," << c.Parity << "," << c.Stop);
    OpenCom1();
    SetLineFormat(c.Data, c.Parity, c.Stop);
    if (c.Expected < 0) {
      EXPECT_TRUE(Machine.Writes.empty());
    } else {
      ASSERT_EQ(Machine.Writes.size(), 1u);
      EXPECT_EQ(Machine.Writes[0].Port, 0x3FB);
      EXPECT_EQ(Machine.Writes[0].Value, c.Expected);
      EXPECT_FALSE(Machine.Writes[0].InterruptsOn);
    }
    ClosePort();
  }
}

TEST_F(UartDriverTest, LineParamsSetSpeedThenFormat) {
  Reg(0x3FB) = 0x1A;
  OpenCom1();
  SetLineParams(19200, 8, 0, 1);
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // Setting the speed first restores the old format 0x1A; only the separate format write after it
  // changes the line to 0x03.
  EXPECT_EQ(Writes(),
            (W{{0x3FB, 0x9A}, {0x3F8, 6}, {0x3F9, 0}, {0x3FB, 0x1A}, {0x3FB, 0x03}}));
}

TEST_F(UartDriverTest, FifoTriggerLevels) {
  OpenCom1();
  for (int level : {1, 4, 8, 14, 0, 2, 16}) SetFifo(level);
  // The trigger level sits in the two top bits, with bit 0 enabling the FIFO: 14 gives 0xC1. A
  // level the chip does not have turns the FIFO off with 0.
  EXPECT_EQ(WritesTo(0x3FA), (std::vector<uint8_t>{0x01, 0x41, 0x81, 0xC1, 0, 0, 0}));
}

TEST_F(UartDriverTest, DtrIsModemControlBitZero) {
  Reg(0x3FC) = 0x00;
  OpenCom1();
  SetDtr(false);
  SetDtr(true);
  // Opening left 0x0B (DTR, RTS and OUT2); dropping DTR must keep the other two.
  EXPECT_EQ(WritesTo(0x3FC), (std::vector<uint8_t>{0x0A, 0x0B}));
}

// ---- Opening and closing ----

TEST_F(UartDriverTest, OpeningTakesThePortOverWithInterruptsHeldOff) {
  SetIntVec(0x0C, SentinelHandler);
  Reg(0x3FC) = 0x10;  // loopback left on by someone: kept
  OpenPort(1);
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // 0x10 | 0x0B gives 0x1B, 0x01 enables the receive interrupt, and clearing bit 4 of the mask
  // 0xB8 gives 0xA8 for IRQ 4. The FIFO follows last, with trigger level 14.
  EXPECT_EQ(Writes(), (W{{0x3FC, 0x1B}, {0x3F9, 0x01}, {0x21, 0xA8}, {0x3FA, 0xC1}}));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Machine.Writes[i].InterruptsOn) << i;
  EXPECT_TRUE(Machine.Writes[3].InterruptsOn);
  EXPECT_TRUE(InterruptsEnabled());
  EXPECT_EQ(GetIntVec(0x0C), ReceiveInterrupt);
  EXPECT_TRUE(SerialPort.Open);
}

TEST_F(UartDriverTest, ClosingGivesThePortBackWithDtrUp) {
  SetIntVec(0x0C, SentinelHandler);
  OpenCom1();
  ClosePort();
  using W = std::vector<std::pair<uint16_t, uint8_t>>;
  // The FIFO goes off first, then the old mask 0xB8 returns and the UART's interrupts end. Modem
  // control loses OUT2 (0x03) and then RTS (0x01); DTR stays set throughout, so a modem that hangs
  // up on DTR keeps the call.
  EXPECT_EQ(Writes(),
            (W{{0x3FA, 0x00}, {0x21, 0xB8}, {0x3F9, 0x00}, {0x3FC, 0x03}, {0x3FC, 0x01}}));
  EXPECT_TRUE(Machine.Writes[0].InterruptsOn);
  for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(Machine.Writes[i].InterruptsOn) << i;
  EXPECT_TRUE(Machine.Writes[4].InterruptsOn);
  EXPECT_EQ(GetIntVec(0x0C), SentinelHandler);
  EXPECT_FALSE(SerialPort.Open);
}

TEST_F(UartDriverTest, OpenAndCloseOnlyOnce) {
  OpenCom1();
  // Both calls must be ignored while COM1 is open, whether they name another port or the same one.
  OpenPort(2);
  OpenPort(1);
  EXPECT_TRUE(Machine.Writes.empty());
  EXPECT_EQ(SerialPort.Base, 0x3F8);
  ClosePort();
  Machine.Writes.clear();
  ClosePort();
  EXPECT_TRUE(Machine.Writes.empty());
}

TEST_F(UartDriverTest, InterruptLinesVectorsMasksAndEndOfInterrupt) {
  struct Case {
    int16_t Port, Irq;
    uint16_t Base;
    uint8_t Vector;
    uint16_t MaskPort;
    uint8_t Mask;
    std::vector<uint16_t> EoiPorts;
  };
  const std::vector<Case> cases = {
      {1, 0, 0x3F8, 0x0C, 0x21, 0x10, {0x20}},
      {2, 0, 0x2F8, 0x0B, 0x21, 0x08, {0x20}},
      {3, 0, 0x3E8, 0x0C, 0x21, 0x10, {0x20}},
      {4, 0, 0x2E8, 0x0B, 0x21, 0x08, {0x20}},
      {2, 5, 0x2F8, 0x0D, 0x21, 0x20, {0x20}},
      {3, 7, 0x3E8, 0x0F, 0x21, 0x80, {0x20}},
      {1, 10, 0x3F8, 0x72, 0xA1, 0x04, {0xA0, 0x20}},
      {4, 15, 0x2E8, 0x77, 0xA1, 0x80, {0xA0, 0x20}},
      {2, 8, 0x2F8, 0x70, 0xA1, 0x01, {0xA0, 0x20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "COM" << c.Port << " IRQ " << c.Irq);
    ResetMachine();
    // Set after ResetMachine, which puts the vector back to 0x0C.
    Machine.Vector = c.Vector;
    SetIntVec(c.Vector, SentinelHandler);
    uint8_t maskBefore = Reg(c.MaskPort);
    CallerInfo.IrqNumber = c.Irq;
    OpenPort(c.Port);
    EXPECT_EQ(GetIntVec(c.Vector), ReceiveInterrupt);
    EXPECT_EQ(WritesTo(c.MaskPort), (std::vector<uint8_t>{uint8_t(maskBefore & ~c.Mask)}));
    EXPECT_EQ(WritesTo(c.Base + 1), (std::vector<uint8_t>{0x01}));

    // With the opening writes forgotten, what reception adds can only be the end-of-interrupt
    // commands.
    Machine.Writes.clear();
    Receive("Z");
    std::vector<uint16_t> eoi;
    for (const BusWrite& w : Machine.Writes) {
      EXPECT_EQ(w.Value, 0x20);
      eoi.push_back(w.Port);
    }
    EXPECT_EQ(eoi, c.EoiPorts);
    EXPECT_EQ(GetChar(), 'Z');

    Machine.Writes.clear();
    ClosePort();
    EXPECT_EQ(WritesTo(c.MaskPort), (std::vector<uint8_t>{maskBefore}));
    EXPECT_EQ(GetIntVec(c.Vector), SentinelHandler);
  }
}

TEST_F(UartDriverTest, NoPortOpenMeansNoPortAccess) {
  for (int16_t port : {0, 5, -1}) OpenPort(port);
  EXPECT_FALSE(SerialPort.Open);
  SetLineParams(2400, 8, 0, 1);
  SetBaud(2400);
  SetLineFormat(8, 0, 1);
  SetFifo(14);
  SetDtr(false);
  SendString("hello");
  SendChar('x');
  EXPECT_TRUE(CarrierPresent());  // no line, so no carrier to lose
  EXPECT_FALSE(CharAvailable());
  EXPECT_EQ(GetChar(), -1);
  int64_t start = Now();
  HangUp();
  EXPECT_TRUE(DetectAnsi());
  // Neither call may wait when no port is open; HangUp alone can otherwise take over 20 seconds.
  EXPECT_LT(Now() - start, 10 * Ms);
  ClosePort();
  EXPECT_TRUE(Machine.Writes.empty());
}

// ---- Receiving ----

TEST_F(UartDriverTest, ReceivedBytesReachGetCharInOrder) {
  OpenCom1();
  EXPECT_FALSE(CharAvailable());
  EXPECT_EQ(GetChar(), -1);
  Receive("ab\xFF");
  EXPECT_TRUE(CharAvailable());
  EXPECT_EQ(GetChar(), 'a');
  EXPECT_EQ(GetChar(), 'b');
  EXPECT_EQ(GetChar(), 0xFF);
  EXPECT_EQ(GetChar(), -1);
}

TEST_F(UartDriverTest, OtherInterruptsOnlyEndTheInterrupt) {
  OpenCom1();
  // Called directly, because DeliverInterrupt runs no handler while the FIFO is empty.
  GetIntVec(0x0C)();  // e.g. a modem status change: identification 01h here
  EXPECT_FALSE(CharAvailable());
  EXPECT_EQ(WritesTo(0x20), (std::vector<uint8_t>{0x20}));
}

TEST_F(UartDriverTest, XonAndXoffAreNeverStored) {
  OpenCom1();
  // The literal is split because a hex escape would take the following 'b' or 'c' as another
  // digit.
  Receive("a\x13" "b\x11" "c\x13\x11");
  EXPECT_EQ(ReadRing(), "abc");
  EXPECT_FALSE(SerialPort.XoffReceived);
  Receive("\x13");
  EXPECT_TRUE(SerialPort.XoffReceived);
  EXPECT_FALSE(CharAvailable());
}

TEST_F(UartDriverTest, RingWrapsBackToZeroAfter1024BytesThroughIt) {
  OpenCom1();
  std::string all;
  // 64 rounds of 16 bytes put 1024 through the ring while it never holds more than 16, so both
  // indexes return to 0 without an overflow.
  for (int round = 0; round < 64; ++round) {
    std::string chunk;
    for (int i = 0; i < 16; ++i) chunk += static_cast<char>('A' + (round * 16 + i) % 26);
    Receive(chunk);
    all += ReadRing();
  }
  EXPECT_EQ(all.size(), 1024u);
  EXPECT_EQ(all[1023], static_cast<char>('A' + 1023 % 26));
  EXPECT_EQ(SerialPort.Ring.Head, 0);
  EXPECT_EQ(SerialPort.Ring.Tail, 0);
  EXPECT_EQ(GetChar(), -1);
}

TEST_F(UartDriverTest, AFullRingKeepsItsOldestBytes) {
  OpenCom1();
  std::string sent;
  for (int i = 0; i < 1030; ++i) sent += static_cast<char>(0x20 + i % 90);
  Receive(sent);
  EXPECT_TRUE(Machine.Fifo.empty());  // the handler still drained the UART
  // Equal indexes mean an empty ring, so 1024 places hold at most 1023 bytes. Of the 1030 sent,
  // the last 7 are dropped and the stored ones stay untouched.
  EXPECT_EQ(ReadRing(), sent.substr(0, 1023));
  Receive("next");
  EXPECT_EQ(ReadRing(), "next");
}

TEST_F(UartDriverTest, OpeningEmptiesTheRing) {
  OpenCom1();
  Receive("left over");
  ClosePort();
  OpenCom1();
  EXPECT_FALSE(CharAvailable());
}

// ---- Sending ----

TEST_F(UartDriverTest, SendingRaisesTheModemLinesAndWritesWithInterruptsHeldOff) {
  Reg(0x3FC) = 0x00;
  OpenCom1();
  Reg(0x3FC) = 0x00;  // someone dropped them
  SendString("Hi");
  EXPECT_EQ(Machine.Sent, "Hi");
  EXPECT_EQ(WritesTo(0x3FC), (std::vector<uint8_t>{0x0B}));  // once for the burst
  for (const BusWrite& w : Machine.Writes)
    if (w.Transmit) {
      EXPECT_FALSE(w.InterruptsOn);
    }
  EXPECT_TRUE(InterruptsEnabled());
}

// A text goes out as bursts: where the transmitter fills, the next character waits as
// SendChar waits, with a budget of its own, and the burst after it goes on from there.
TEST_F(UartDriverTest, ATextWaitsWhereTheTransmitterFills) {
  struct Case {
    const char* What;
    std::function<void()> Event;
    std::string Sent;
  };
  const std::vector<Case> cases = {
      {"room again", [] { Reg(0x3FD) = 0x60; }, "ABCDEF"},
      {"carrier loss", [] { Reg(0x3FE) &= 0x7F; }, "ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetMachine();
    OpenCom1();
    // A, B and C go out and D finds the transmitter full. After 30 seconds either room returns and
    // the rest follows, or the carrier goes and the rest is dropped.
    Machine.FillsAfter = 3;
    int64_t start = Now();
    At(30 * Second, c.Event);
    SendString("ABCDEF");
    EXPECT_EQ(Machine.Sent, c.Sent);
    EXPECT_LT(SentAt(2) - start, 1 * Second);
    if (c.Sent.size() > 3) {
      EXPECT_GE(SentAt(3) - start, 30 * Second);
    }
    // Only one character may have waited; E and F follow without a wait of their own.
    EXPECT_LT(Now() - start, 31 * Second);
    ClosePort();
  }
}

TEST_F(UartDriverTest, XoffHoldsSendingUntilReleased) {
  struct Case {
    const char* What;
    std::function<void()> Release;
    std::string Ring;
  };
  // A data byte releases the hold just as XON does, but it is also kept for GetChar. Losing the
  // carrier ends the hold too, and the text still goes out since CTS and the transmitter are
  // ready.
  const std::vector<Case> cases = {
      {"XON", [] { Receive("\x11"); }, ""},
      {"any other byte", [] { Receive("k"); }, "k"},
      {"carrier loss", [] { Reg(0x3FE) &= 0x7F; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ResetMachine();
    OpenCom1();
    Receive("\x13");
    int64_t start = Now();
    At(30 * Second, c.Release);
    SendString("AB");
    EXPECT_EQ(Machine.Sent, "AB");
    EXPECT_GE(SentAt(0) - start, 30 * Second);
    EXPECT_EQ(ReadRing(), c.Ring);
    ClosePort();
  }
}

TEST_F(UartDriverTest, XoffWaitHasNoTimeLimit) {
  OpenCom1();
  Receive("\x13");
  int64_t start = Now();
  // 600 seconds is far beyond the budget of 2160 ticks, about 119 seconds, that limits the CTS and
  // transmitter waits.
  At(600 * Second, [] { Receive("\x11"); });
  SendChar('A');
  EXPECT_EQ(Machine.Sent, "A");
  EXPECT_GE(SentAt(0) - start, 600 * Second);
}

// A global, because the watch function is a lambda without captures.
int HoldWatched = 0;

TEST_F(UartDriverTest, TheDoorWatchesTheSysopDuringAnXoffHold) {
  HoldWatched = 0;
  // Installed before the port opens, so OpenPort has to leave the watch in place.
  SerialPort.HoldWatch = [] { ++HoldWatched; };
  OpenCom1();
  Receive("\x13");
  At(2 * Second, [] { Receive("\x11"); });
  SendChar('A');
  EXPECT_EQ(Machine.Sent, "A");
  EXPECT_GT(HoldWatched, 100);
}

// Nobody is left to wait for: the character is dropped at once, not after the budget.
TEST_F(UartDriverTest, SendingStopsWaitingWhenTheCarrierGoes) {
  struct Case {
    const char* What;
    uint8_t Msr, Lsr;
  };
  // 0x80 is carrier without CTS, and line status 0x00 a transmitter that never empties; each case
  // blocks just one of the two waits.
  for (const Case& c : {Case{"CTS held low", 0x80, 0x60}, Case{"transmitter full", 0xB0, 0x00}}) {
    SCOPED_TRACE(c.What);
    ResetMachine();
    OpenCom1();
    Reg(0x3FE) = c.Msr;
    Reg(0x3FD) = c.Lsr;
    At(5 * Second, [] { Reg(0x3FE) &= 0x7F; });
    int64_t start = Now();
    SendChar('A');
    EXPECT_EQ(Machine.Sent, "");
    EXPECT_LT(Now() - start, 6 * Second);
    ClosePort();
  }
}

// The exit handler's last bytes go out whether or not the caller holds XOFF.
TEST_F(UartDriverTest, WhileThePortIsGivenBackSendingWaitsForNothing) {
  OpenCom1();
  Receive("\x13");
  SerialPort.Closing = true;
  int64_t start = Now();
  SendString("Bye");
  EXPECT_EQ(Machine.Sent, "Bye");
  EXPECT_LT(Now() - start, 100 * Ms);
}

TEST_F(UartDriverTest, CtsHeldLowDropsEachCharacterAfter2160Ticks) {
  OpenCom1();
  Reg(0x3FE) = 0x80;  // carrier, no CTS
  int64_t start = Now();
  SendChar('A');
  int64_t spent = Now() - start;
  EXPECT_EQ(Machine.Sent, "");
  EXPECT_GE(spent, 118400 * Ms);  // 2159 to 2160 ticks of 54.9 ms
  EXPECT_LE(spent, 118800 * Ms);

  // The next character starts with a budget of its own, so CTS returning after 20 seconds is still
  // in time.
  At(20 * Second, [] { Reg(0x3FE) = 0x90; });
  start = Now();
  SendChar('B');
  EXPECT_EQ(Machine.Sent, "B");
  EXPECT_GE(SentAt(0) - start, 20 * Second);
}

TEST_F(UartDriverTest, CtsAndTransmitterWaitsShareOneBudget) {
  OpenCom1();
  Reg(0x3FE) = 0x80;
  Reg(0x3FD) = 0x00;  // the transmitter never empties
  // CTS comes back after 60 seconds, which leaves about 59 for the transmitter. With a budget for
  // each wait the total would be near 179 seconds.
  At(60 * Second, [] { Reg(0x3FE) = 0x90; });
  int64_t start = Now();
  SendChar('A');
  int64_t spent = Now() - start;
  EXPECT_EQ(Machine.Sent, "");
  EXPECT_GE(spent, 118400 * Ms);
  EXPECT_LE(spent, 118800 * Ms);
}

// ---- Modem strings, hang-up ----

TEST_F(UartDriverTest, ModemStringConventions) {
  struct Case {
    std::string Text, Sent;
  };
  // A caret sends the next character less 0x40: ^M is 0x4D - 0x40 = 0x0D, and ^^ is 0x1E. A caret
  // at the end sends nothing, and a tilde only pauses.
  for (const Case& c : {Case{"AT^M", "AT\r"}, Case{"AT^", "AT"}, Case{"^", ""},
                        Case{"^^A", "\x1E" "A"}, Case{"~A~", "A"}, Case{"^[x", "\x1Bx"}}) {
    SCOPED_TRACE(c.Text);
    ResetMachine();
    OpenCom1();
    SendModemString(c.Text);
    EXPECT_EQ(Machine.Sent, c.Sent);
    ClosePort();
  }
}

TEST_F(UartDriverTest, ModemStringPausesBetweenSteps) {
  OpenCom1();
  int64_t start = Now();
  SendModemString("~~");
  // Each tilde takes 550 ms, while the lone caret below takes 50 ms although it sends nothing.
  EXPECT_EQ(Now() - start, 1100 * Ms);
  start = Now();
  SendModemString("^");
  EXPECT_EQ(Now() - start, 50 * Ms);
  EXPECT_TRUE(Machine.Writes.empty());
}

TEST_F(UartDriverTest, HangUpOnALocalCallDoesNothing) {
  OpenCom1();
  CallerInfo.BaudRate = 0;
  int64_t start = Now();
  HangUp();
  EXPECT_TRUE(Machine.Writes.empty());
  // A port read would have moved the clock by 1 ms, so an equal time means that no register was
  // read either.
  EXPECT_EQ(Now(), start);
}

TEST_F(UartDriverTest, HangUpByDtrAloneSendsNoModemCommand) {
  Machine.HangsUpOnDtr = true;
  OpenCom1();
  HangUp();
  EXPECT_EQ(Machine.Sent, "");
  // DTR is raised again after the drop; with the carrier gone by then, no escape sequence follows.
  EXPECT_EQ(WritesTo(0x3FC), (std::vector<uint8_t>{0x0A, 0x0B}));
}

TEST_F(UartDriverTest, HangUpEscapesToCommandModeWhenDtrIsIgnored) {
  Machine.HangsUpOnAth = true;
  OpenCom1();
  int64_t start = Now();
  HangUp();
  EXPECT_EQ(Machine.Sent, "+++ATH0\r");
  EXPECT_FALSE(CarrierPresent());
  // About 10 s for DTR to work, then the guard times around the escape.
  int64_t dtrBack = 0;
  // Sending raises the modem lines too, so only the first 0x0B marks the end of the DTR drop.
  for (const BusWrite& w : Machine.Writes)
    if (w.Port == 0x3FC && w.Value == 0x0B && dtrBack == 0) dtrBack = w.At;
  EXPECT_GE(dtrBack - start, 9800 * Ms);
  EXPECT_LE(dtrBack - start, 10000 * Ms);
  // Bytes 0 to 2 are the three plus signs, 3 is the 'A' and 7 the carriage return. The modem takes
  // the plus signs as an escape only with silence before and after them.
  EXPECT_GE(SentAt(0) - dtrBack, 1650 * Ms);
  EXPECT_GE(SentAt(3) - SentAt(2), 1650 * Ms);
  EXPECT_LT(Now() - SentAt(7), 100 * Ms);  // the carrier went with the command
}

TEST_F(UartDriverTest, HangUpGivesUpOnACarrierThatStays) {
  OpenCom1();
  int64_t start = Now();
  HangUp();
  EXPECT_EQ(Machine.Sent, "+++ATH0\r");
  int64_t spent = Now() - start;
  // 180 ticks of 54.9 ms are about 9.9 seconds; twice that and 3.7 make about 23.5.
  EXPECT_GE(spent, 23 * Second);  // two waits of 180 ticks and 3.7 s of command
  EXPECT_LE(spent, 24 * Second);
}

// ---- Waiting for a character, ANSI detection ----

TEST_F(UartDriverTest, WaitForCharReturnsTheByteOrTimesOut) {
  OpenCom1();
  At(500 * Ms, [] { Receive("q"); });
  EXPECT_EQ(WaitForChar(2), 'q');
  int64_t start = Now();
  EXPECT_EQ(WaitForChar(2), -1);
  EXPECT_GE(Now() - start, 1900 * Ms);  // 36 ticks
  EXPECT_LE(Now() - start, 2000 * Ms);
  start = Now();
  // A limit of zero still returns -1, without waiting for a tick.
  EXPECT_EQ(WaitForChar(0), -1);
  EXPECT_LT(Now() - start, 10 * Ms);
}

TEST_F(UartDriverTest, WaitForCharEndsTheCallOnCarrierLoss) {
  SetExitHandler(ReportEnd);
  OpenCom1();
  // The carrier goes after 1 second of a 5 second wait, so an ordinary timeout cannot be mistaken
  // for the end of the call.
  At(1 * Second, [] { Reg(0x3FE) &= 0x7F; });
  EXPECT_EXIT(WaitForChar(5), testing::ExitedWithCode(0),
              "^ended at 10:00:01\n.*Loss of Carrier Detected!  Returning to BBS!\n");
}

TEST_F(UartDriverTest, DetectAnsiOnALocalCallAsksNothing) {
  OpenCom1();
  CallerInfo.BaudRate = 0;
  // With remote output connected, a question sent to the caller would show up among the writes.
  SetRemoteOutput(SendString);
  EXPECT_TRUE(DetectAnsi());
  EXPECT_TRUE(Machine.Writes.empty());
}

TEST_F(UartDriverTest, DetectAnsiWaitsLongerAtSlowSpeeds) {
  struct Case {
    int32_t Speed;
    int64_t Least, Most;
  };
  // Up to 1200 the wait is just under 6 seconds, from 2400 on about 3.
  for (Case c : {Case{300, 5800, 6000}, Case{1200, 5800, 6000}, Case{2400, 2850, 3050},
                 Case{38400, 2850, 3050}}) {
    SCOPED_TRACE(c.Speed);
    ResetMachine();
    CallerInfo.BaudRate = c.Speed;
    OpenCom1();
    SetRemoteOutput(SendString);
    // Keys typed before the question must be discarded, or they would be taken for the answer.
    Receive("old keys");
    int64_t start = Now();
    EXPECT_FALSE(DetectAnsi());
    // The request asks for the cursor position. Four rubouts of backspace, space, backspace
    // follow, one for each of its four bytes, for a terminal that printed them.
    EXPECT_EQ(Machine.Sent, "\x1B[6n\b \b\b \b\b \b\b \b");
    EXPECT_GE(Now() - start, c.Least * Ms);
    EXPECT_LE(Now() - start, c.Most * Ms);
    EXPECT_FALSE(CharAvailable());
    ClosePort();
  }
}

TEST_F(UartDriverTest, DetectAnsiSwallowsTheTerminalsReply) {
  CallerInfo.BaudRate = 1200;
  OpenCom1();
  SetRemoteOutput(SendString);
  // 4 seconds is inside the wait at 1200 but would be too late at 2400.
  At(4 * Second, [] { Receive("\x1B[24;80R"); });
  EXPECT_TRUE(DetectAnsi());
  EXPECT_FALSE(CharAvailable());
}

TEST_F(UartDriverTest, DetectAnsiRejectsAnotherAnswer) {
  OpenCom1();
  SetRemoteOutput(SendString);
  At(1 * Second, [] { Receive("x[24;80R"); });
  EXPECT_FALSE(DetectAnsi());
  // Only the first byte, which is not an escape, is used up by the test; the rest stays in the
  // ring as ordinary input.
  EXPECT_EQ(ReadRing(), "[24;80R");
}

}  // namespace
