#pragma once
#include <cstdint>

// One 16550 UART at register level. The model never touches the host: bytes leave
// through the front end's Transmit, arrive through UartReceive, the interrupt output
// is a raise/lower call, and the modem-line inputs come through UartSetModemInputs.

// Register offsets from the port's base address.
enum UartRegister : uint8_t {
  UartRbrThr = 0,  // receive buffer / transmit holding; divisor low while DLAB
  UartIer = 1,     // interrupt enable; divisor high while DLAB
  UartIirFcr = 2,  // interrupt identification (read) / FIFO control (write)
  UartLcr = 3,
  UartMcr = 4,
  UartLsr = 5,
  UartMsr = 6,
  UartScr = 7,
};

// IER
constexpr uint8_t IerErbfi = 0x01;  // received data available (and FIFO time-out)
constexpr uint8_t IerEtbei = 0x02;  // transmit holding register empty
constexpr uint8_t IerElsi = 0x04;   // receiver line status
constexpr uint8_t IerEdssi = 0x08;  // modem status

// IIR
constexpr uint8_t IirNoInterrupt = 0x01;
constexpr uint8_t IirModemStatus = 0x00;
constexpr uint8_t IirThrEmpty = 0x02;
constexpr uint8_t IirReceivedData = 0x04;
constexpr uint8_t IirLineStatus = 0x06;
constexpr uint8_t IirCharTimeout = 0x0C;
constexpr uint8_t IirFifosEnabled = 0xC0;

// FCR
constexpr uint8_t FcrEnable = 0x01;
constexpr uint8_t FcrClearRx = 0x02;
constexpr uint8_t FcrClearTx = 0x04;

// LCR
constexpr uint8_t LcrDlab = 0x80;
constexpr uint8_t LcrBreak = 0x40;

// MCR
constexpr uint8_t McrDtr = 0x01;
constexpr uint8_t McrRts = 0x02;
constexpr uint8_t McrOut1 = 0x04;
constexpr uint8_t McrOut2 = 0x08;
constexpr uint8_t McrLoop = 0x10;

// LSR
constexpr uint8_t LsrDr = 0x01;
constexpr uint8_t LsrOe = 0x02;
constexpr uint8_t LsrPe = 0x04;
constexpr uint8_t LsrFe = 0x08;
constexpr uint8_t LsrBi = 0x10;
constexpr uint8_t LsrThre = 0x20;
constexpr uint8_t LsrTemt = 0x40;
constexpr uint8_t LsrErrors = LsrOe | LsrPe | LsrFe | LsrBi;

// MSR
constexpr uint8_t MsrDcts = 0x01;
constexpr uint8_t MsrDdsr = 0x02;
constexpr uint8_t MsrTeri = 0x04;
constexpr uint8_t MsrDdcd = 0x08;
constexpr uint8_t MsrCts = 0x10;
constexpr uint8_t MsrDsr = 0x20;
constexpr uint8_t MsrRi = 0x40;
constexpr uint8_t MsrDcd = 0x80;
constexpr uint8_t MsrDeltas = MsrDcts | MsrDdsr | MsrTeri | MsrDdcd;

constexpr int UartFifoSize = 16;

struct UartFrontend {
  void* Context = nullptr;
  // A byte leaves the transmitter; false when the host cannot take it now (it stays in
  // the transmitter until UartTransmitterReady).
  bool (*Transmit)(void* context, uint8_t byte) = nullptr;
  void (*SetIrq)(void* context, bool raised) = nullptr;
};

struct ModemInputs {
  bool Cts = false, Dsr = false, Ri = false, Dcd = false;
};

struct ByteFifo {
  uint8_t Bytes[UartFifoSize] = {};
  int Head = 0;
  int Count = 0;
};

struct Uart16550 {
  UartFrontend Frontend;
  uint16_t Divisor = 0;
  uint8_t Ier = 0, Iir = IirNoInterrupt, Lcr = 0, Mcr = 0, Lsr = 0, Msr = 0, Scr = 0;
  bool FifoEnabled = false;
  int TriggerLevel = 1;
  ByteFifo Rx, Tx;
  uint8_t LastRead = 0;         // what RBR gives when nothing is waiting
  bool TimeoutPending = false;  // FIFO character time-out
  bool ThrEmptyPending = false;
  ModemInputs Outside;          // the modem lines as the host reports them
  bool IrqRaised = false;
  // Derived with the interrupt state: the transmitter is empty and has said so, and a
  // byte for THR would go straight to the host, changing nothing in the chip.
  bool ThrToHost = false;
};

// Power-on state; the front end and the outside modem lines are kept.
void UartReset(Uart16550& uart);

// Register reads and writes. The two accesses a steady send makes for every byte are
// answered in line, as neither changes the chip: polling LSR while it reports no
// error, and a byte for THR while the transmitter is empty and has said so, which goes
// straight to the host. The Register forms take every access.
uint8_t UartReadRegister(Uart16550& uart, uint8_t reg);
void UartWriteRegister(Uart16550& uart, uint8_t reg, uint8_t value);
// The host refused the byte just written to the empty transmitter: it waits there.
void UartHoldByte(Uart16550& uart, uint8_t byte);

inline uint8_t UartRead(Uart16550& uart, uint8_t reg) {
  if ((reg & 7) == UartLsr && !(uart.Lsr & LsrErrors)) return uart.Lsr;
  return UartReadRegister(uart, reg);
}

inline void UartWrite(Uart16550& uart, uint8_t reg, uint8_t value) {
  if ((reg & 7) != UartRbrThr || !uart.ThrToHost) return UartWriteRegister(uart, reg, value);
  if (!uart.Frontend.Transmit(uart.Frontend.Context, value)) UartHoldByte(uart, value);
}

// How many received bytes the receiver takes now without an overrun.
int UartReceiveRoom(const Uart16550& uart);
// A byte from the line; beyond the room it is an overrun.
void UartReceive(Uart16550& uart, uint8_t byte);
// No more bytes are arriving for now: what waits below the trigger level is reported
// by the character time-out.
void UartCharacterTimeout(Uart16550& uart);

// The host can take output again.
void UartTransmitterReady(Uart16550& uart);
bool UartTransmitterEmpty(const Uart16550& uart);

void UartSetModemInputs(Uart16550& uart, ModemInputs inputs);

bool UartLoopback(const Uart16550& uart);
