// The 16550 register model: one table of (register accesses, expected values, IRQ).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/uart16550.h"

namespace {

// Write and Read are the program's register accesses; the others are events from outside the chip:
// the line, the modem, the host behind the transmitter, or a reset.
enum class Act { Write, Read, Receive, Timeout, Modem, Refuse, Take, Accept, Reset };

// One entry of a scripted case. Fields an action does not use stay zero or empty, and RunSteps
// ignores them.
struct Step {
  Act What;
  // The register's number as the program addresses it. One number can mean two registers:
  // UartIirFcr reads IIR but writes FCR, and UartRbrThr reads RBR but writes THR.
  uint8_t Reg = 0;
  uint8_t Value = 0;  // written, or expected back
  std::string Bytes;  // received
  // The state of all four modem lines after the step, not just the ones that change.
  ModemInputs Lines;
};

Step W(uint8_t reg, uint8_t value) { return {Act::Write, reg, value, {}, {}}; }
// Reading is itself an action: RBR gives up its byte, LSR clears the overrun bit, MSR clears its
// deltas, and IIR acknowledges a THRE interrupt it reports. Adding or moving a read can therefore
// change what later steps see.
Step R(uint8_t reg, uint8_t expected) { return {Act::Read, reg, expected, {}, {}}; }
// The bytes arrive back to back with no register access between them, so a string longer than the
// receiver's room produces an overrun.
Step Rx(std::string bytes) { return {Act::Receive, 0, 0, std::move(bytes), {}}; }
// Stands for the silence after which the chip reports bytes below the trigger level, so no test
// has to wait for a clock.
Step Timeout() { return {Act::Timeout, 0, 0, {}, {}}; }
// Example for the deltas: after all four lines were up and MSR was read, Modem(true, true, false,
// false) gives TERI for the falling RI and DDCD for the lost carrier, but nothing for the steady
// CTS and DSR. A rising RI sets no delta.
Step Modem(bool cts, bool dsr, bool ri, bool dcd) {
  return {Act::Modem, 0, 0, {}, {cts, dsr, ri, dcd}};
}
Step Refuse() { return {Act::Refuse, 0, 0, {}, {}}; }
// Unlike Take, this also tells the UART, which then sends what it was holding without any register
// access by the program.
Step Accept() { return {Act::Accept, 0, 0, {}, {}}; }
// The host takes bytes again without telling the UART.
Step Take() { return {Act::Take, 0, 0, {}, {}}; }
Step Reset() { return {Act::Reset, 0, 0, {}, {}}; }

struct Case {
  const char* Name;
  std::vector<Step> Steps;
  // Only the final level counts. A case that reads IIR 04h may still expect false, because the
  // output also needs OUT2 set and loopback off.
  bool Irq;          // the interrupt output at the end
  // Bytes the host accepted, in order. Divisor writes, looped-back bytes and refused bytes that
  // were not sent later must not show up here.
  std::string Sent;  // what left the transmitter
};

// The world outside the chip, reached by the two callbacks through their context pointer. It has
// to outlive its UART's use of it.
struct Host {
  std::string Sent;
  bool Refusing = false;
  bool Irq = false;
};

bool Transmit(void* context, uint8_t byte) {
  Host& h = *static_cast<Host*>(context);
  // False leaves the byte with the UART, which must offer it again later. Nothing is added to Sent
  // here, so a byte that is refused and then taken appears once.
  if (h.Refusing) return false;
  h.Sent += static_cast<char>(byte);
  return true;
}

// Keeps the last level reported, so a change the UART fails to report leaves a stale value for the
// final check to find.
void SetIrq(void* context, bool raised) { static_cast<Host*>(context)->Irq = raised; }

// The two bits move together in this model: a byte the host takes leaves both set (60h), and one
// it refuses leaves both clear (00h), with the FIFO on as well.
const uint8_t ThreTemt = LsrThre | LsrTemt;

// Values to know when adding a case: LSR is 60h when idle, 61h with a byte waiting and 63h after
// an overrun. IIR is 01h with nothing pending, and C1h with the FIFO on. FCR 41h means trigger
// level 4: "abc" leaves IIR at C1h, "d" turns it into C4h, and reading 'a' brings three bytes and
// C1h back.
const std::vector<Case>& Cases() {
  // In the priorities case 'b' overruns 'a' because the FIFO is off. IIR then steps through 06h,
  // 04h, 02h and 00h: reading LSR, RBR, IIR itself and MSR removes one cause after the other,
  // until 01h is left.
  static const std::vector<Case> cases = {
      {"power-on values",
       {R(UartIer, 0), R(UartIirFcr, 0x01), R(UartLcr, 0), R(UartMcr, 0), R(UartLsr, 0x60),
        R(UartMsr, 0)},
       false, ""},
      {"reset brings the power-on values back",
       {W(UartLcr, 0x1B), W(UartMcr, 0x0B), W(UartIer, 0x0F), W(UartIirFcr, 0xC1), Reset(),
        R(UartLcr, 0), R(UartMcr, 0), R(UartIer, 0), R(UartIirFcr, 0x01)},
       false, ""},
      {"DLAB opens the divisor latch over RBR/THR and IER",
       {W(UartLcr, 0x83), W(UartRbrThr, 0x30), W(UartIer, 0x00), R(UartRbrThr, 0x30),
        R(UartIer, 0), W(UartLcr, 0x03), R(UartLcr, 0x03), W(UartIer, 0x01), R(UartIer, 0x01),
        W(UartLcr, 0x80), R(UartRbrThr, 0x30), R(UartIer, 0)},
       false, ""},
      {"THR writes with DLAB clear go out; divisor writes do not",
       {W(UartLcr, 0x80), W(UartRbrThr, 0x06), W(UartLcr, 0x03), W(UartRbrThr, 'A'),
        W(UartRbrThr, 'T')},
       false, "AT"},
      {"scratch keeps a byte", {W(UartScr, 0x5A), R(UartScr, 0x5A)}, false, ""},
      {"received byte without FIFO: IIR 04h, DR, read clears",
       {W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("A"), R(UartIirFcr, 0x04),
        R(UartLsr, 0x61), R(UartRbrThr, 'A'), R(UartIirFcr, 0x01), R(UartLsr, 0x60)},
       false, ""},
      {"the interrupt waits for OUT2",
       {W(UartIer, IerErbfi), Rx("A"), R(UartIirFcr, 0x04)}, false, ""},
      {"OUT2 set raises the pending interrupt",
       {W(UartIer, IerErbfi), Rx("A"), W(UartMcr, McrOut2 | McrDtr)}, true, ""},
      {"trigger level 1",
       {W(UartIirFcr, 0x01), W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("a"),
        R(UartIirFcr, 0xC4)},
       true, ""},
      {"trigger level 4: three bytes wait, the fourth interrupts",
       {W(UartIirFcr, 0x41), W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("abc"),
        R(UartIirFcr, 0xC1), Rx("d"), R(UartIirFcr, 0xC4), R(UartRbrThr, 'a'),
        R(UartIirFcr, 0xC1)},
       false, ""},
      {"trigger level 8",
       {W(UartIirFcr, 0x81), W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("1234567"),
        R(UartIirFcr, 0xC1), Rx("8"), R(UartIirFcr, 0xC4)},
       true, ""},
      {"trigger level 14 with the character time-out for the rest",
       {W(UartIirFcr, 0xC1), W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("hello"),
        R(UartIirFcr, 0xC1), Timeout(), R(UartIirFcr, 0xCC), R(UartRbrThr, 'h'),
        R(UartIirFcr, 0xC1), R(UartLsr, 0x61), Timeout(), R(UartIirFcr, 0xCC)},
       true, ""},
      {"the time-out needs the FIFO on and a byte in it",
       {W(UartMcr, McrOut2), W(UartIer, IerErbfi), W(UartIirFcr, 0xC1), Timeout(),
        R(UartIirFcr, 0xC1), W(UartIirFcr, 0x00), Rx("x"), Timeout(), R(UartIirFcr, 0x04)},
       true, ""},
      {"a new byte restarts the time-out",
       {W(UartIirFcr, 0xC1), W(UartMcr, McrOut2), W(UartIer, IerErbfi), Rx("ab"), Timeout(),
        Rx("c"), R(UartIirFcr, 0xC1)},
       false, ""},
      {"the 17th byte overruns the FIFO: line status first, OE cleared by reading LSR",
       {W(UartIirFcr, 0x01), W(UartMcr, McrOut2), W(UartIer, IerErbfi | IerElsi),
        Rx("0123456789abcdefg"), R(UartIirFcr, 0xC6), R(UartLsr, 0x63), R(UartIirFcr, 0xC4),
        R(UartLsr, 0x61), R(UartRbrThr, '0')},
       true, ""},
      {"FCR bit 1 empties the receive FIFO",
       {W(UartIirFcr, 0xC1), Rx("abc"), W(UartIirFcr, 0xC3), R(UartLsr, 0x60)}, false, ""},
      {"switching the FIFO off empties it",
       {W(UartIirFcr, 0xC1), Rx("abc"), W(UartIirFcr, 0x00), R(UartLsr, 0x60),
        R(UartIirFcr, 0x01)},
       false, ""},
      {"a new trigger level with the FIFO on keeps its bytes",
       {W(UartIirFcr, 0xC1), Rx("ab"), W(UartIirFcr, 0x41), R(UartLsr, 0x61),
        R(UartRbrThr, 'a'), R(UartRbrThr, 'b'), R(UartLsr, 0x60)},
       false, ""},
      {"enabling the THRE interrupt while empty interrupts; reading IIR acknowledges it",
       {W(UartMcr, McrOut2), W(UartIer, IerEtbei), R(UartIirFcr, 0x02), R(UartIirFcr, 0x01)},
       false, ""},
      {"each byte sent empties THR again",
       {W(UartMcr, McrOut2), W(UartIer, IerEtbei), R(UartIirFcr, 0x02), W(UartRbrThr, 'x')},
       true, "x"},
      {"bytes sent while THRE stands unacknowledged leave it standing, to be read once",
       {W(UartMcr, McrOut2), W(UartIer, IerEtbei), W(UartRbrThr, 'x'), W(UartRbrThr, 'y'),
        R(UartLsr, ThreTemt), R(UartIirFcr, 0x02), R(UartIirFcr, 0x01)},
       false, "xy"},
      {"a byte the host refuses fills THR and ends the THRE interrupt",
       {W(UartMcr, McrOut2), W(UartIer, IerEtbei), Refuse(), W(UartRbrThr, 'x'),
        R(UartIirFcr, 0x01), Accept(), R(UartIirFcr, 0x02)},
       false, "x"},
      {"priorities: line status, received data, THRE, modem status",
       {W(UartMcr, McrOut2), W(UartIer, 0x0F), Modem(true, false, false, false), Rx("a"),
        Rx("b"), R(UartIirFcr, 0x06), R(UartLsr, 0x63), R(UartIirFcr, 0x04),
        R(UartRbrThr, 'b'), R(UartIirFcr, 0x02), R(UartIirFcr, 0x00),
        R(UartMsr, MsrCts | MsrDcts), R(UartIirFcr, 0x01)},
       false, ""},
      {"a host that cannot take more keeps THR full until it can",
       {Refuse(), W(UartRbrThr, 'a'), R(UartLsr, 0x00), Accept(), R(UartLsr, ThreTemt)},
       false, "a"},
      {"raising the modem lines again sends a refused byte the host takes by now",
       {W(UartMcr, 0x0B), Refuse(), W(UartRbrThr, 'a'), Take(), R(UartLsr, 0x00),
        W(UartMcr, 0x0B), R(UartLsr, ThreTemt), W(UartRbrThr, 'b')},
       false, "ab"},
      {"after a steady send, THR with DLAB set is the divisor and nothing leaves",
       {W(UartRbrThr, 'a'), W(UartRbrThr, 'b'), W(UartLcr, LcrDlab | 0x03),
        W(UartRbrThr, 0x06), R(UartRbrThr, 0x06), W(UartLcr, 0x03), W(UartRbrThr, 'c')},
       false, "abc"},
      {"after a steady send, THR in loopback comes back and nothing leaves",
       {W(UartRbrThr, 'a'), W(UartRbrThr, 'b'), W(UartMcr, McrLoop), W(UartRbrThr, 'z'),
        R(UartRbrThr, 'z'), W(UartMcr, 0), W(UartRbrThr, 'c')},
       false, "abc"},
      {"with the FIFO on, sixteen bytes wait for the host in order",
       {W(UartIirFcr, 0x01), Refuse(), W(UartRbrThr, 'a'), W(UartRbrThr, 'b'),
        R(UartLsr, 0x00), Accept()},
       false, "ab"},
      {"modem lines set the status bits with their deltas; reading clears the deltas",
       {Modem(true, true, true, true), R(UartMsr, 0xF0 | MsrDcts | MsrDdsr | MsrDdcd),
        R(UartMsr, 0xF0), Modem(true, true, false, false),
        R(UartMsr, MsrCts | MsrDsr | MsrTeri | MsrDdcd), R(UartMsr, MsrCts | MsrDsr)},
       false, ""},
      {"a lost carrier raises the modem status interrupt",
       {Modem(true, true, false, true), R(UartMsr, 0xBB), W(UartMcr, McrOut2),
        W(UartIer, IerEdssi), Modem(true, true, false, false), R(UartIirFcr, 0x00)},
       true, ""},
      {"reading MSR ends the modem status interrupt",
       {W(UartMcr, McrOut2), W(UartIer, IerEdssi), Modem(false, false, false, true),
        R(UartMsr, MsrDcd | MsrDdcd), R(UartIirFcr, 0x01)},
       false, ""},
      {"loopback: MCR outputs read back as modem inputs",
       {W(UartMcr, McrLoop | McrOut2 | McrRts | McrDtr),
        R(UartMsr, MsrDcd | MsrDsr | MsrCts | MsrDdcd | MsrDdsr | MsrDcts),
        R(UartMsr, MsrDcd | MsrDsr | MsrCts), W(UartMcr, McrLoop | McrOut1),
        R(UartMsr, MsrRi | MsrDdcd | MsrDdsr | MsrDcts)},
       false, ""},
      {"loopback: THR comes back in RBR, nothing leaves, the card's line stays low",
       {W(UartMcr, McrLoop | McrOut2), W(UartIer, IerErbfi), W(UartRbrThr, 'z'),
        R(UartLsr, 0x61), R(UartIirFcr, 0x04)},
       false, ""},
      {"leaving loopback the byte is read normally",
       {W(UartMcr, McrLoop), W(UartRbrThr, 'q'), W(UartMcr, 0), R(UartRbrThr, 'q'),
        W(UartRbrThr, 'r')},
       false, "r"},
  };
  return cases;
}

// Plays the steps strictly in order on one UART, since each builds on the state the previous ones
// left.
void RunSteps(Uart16550& uart, Host& host, const Case& c) {
  for (size_t i = 0; i < c.Steps.size(); ++i) {
    const Step& s = c.Steps[i];
    switch (s.What) {
      case Act::Write: UartWrite(uart, s.Reg, s.Value); break;
      case Act::Read: {
        unsigned got = UartRead(uart, s.Reg);
        // A mismatch does not stop the case, so the first step reported is the one to look at;
        // later ones may only follow from it. The register is cast to int because a uint8_t would
        // print as a character.
        EXPECT_EQ(got, s.Value) << c.Name << ", step " << i << " (register " << int(s.Reg)
                                << ")";
        break;
      }
      case Act::Receive:
        // With "0123456789abcdefg" the first sixteen bytes fill the FIFO and the 17th sets OE. The
        // stored ones survive, so the next RBR read still gives '0'.
        for (char b : s.Bytes) UartReceive(uart, static_cast<uint8_t>(b));
        break;
      case Act::Timeout: UartCharacterTimeout(uart); break;
      case Act::Modem: UartSetModemInputs(uart, s.Lines); break;
      case Act::Refuse: host.Refusing = true; break;
      case Act::Take: host.Refusing = false; break;
      case Act::Accept:
        // Must come before UartTransmitterReady, which offers the held byte at once; Transmit
        // would refuse it again.
        host.Refusing = false;
        UartTransmitterReady(uart);
        break;
      case Act::Reset: UartReset(uart); break;
    }
  }
}

}  // namespace

TEST(Uart16550, RegistersFollowTheDatasheet) {
  for (const Case& c : Cases()) {
    // A new host and UART for every case, so no case depends on the order of the table.
    Host host;
    Uart16550 uart;
    uart.Frontend = {&host, Transmit, SetIrq};
    UartReset(uart);
    RunSteps(uart, host, c);
    EXPECT_EQ(host.Irq, c.Irq) << c.Name;
    // The UART's own idea of its output must agree with what it last told the host.
    EXPECT_EQ(uart.IrqRaised, c.Irq) << c.Name;
    EXPECT_EQ(host.Sent, c.Sent) << c.Name;
  }
}

TEST(Uart16550, ReceiveRoomIsWhatTheFifoTakes) {
  Uart16550 uart;
  UartReset(uart);
  EXPECT_EQ(UartReceiveRoom(uart), 1);  // 16450 mode: the holding register
  // FCR C1h switches the FIFO on with trigger level 14; the room is still the full 16, as the
  // trigger level does not limit it.
  UartWrite(uart, UartIirFcr, 0xC1);
  EXPECT_EQ(UartReceiveRoom(uart), 16);
  for (int i = 0; i < 5; ++i) UartReceive(uart, 'x');
  EXPECT_EQ(UartReceiveRoom(uart), 11);
  // Sixteen places less five bytes left 11 free, yet in loopback the host must be offered none.
  UartWrite(uart, UartMcr, McrLoop);
  EXPECT_EQ(UartReceiveRoom(uart), 0);  // the receiver hears only the transmitter
}
