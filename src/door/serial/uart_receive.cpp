// The receive interrupt and the main code's side of the receive ring.
#include "door/serial/uart.h"
#include "door/serial/uart_registers.h"
#include "platform/pc/pc_ports.h"

using namespace uart;

namespace {

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % ReceiveRingSize); }

// A full ring keeps the 1023 bytes it holds: storing one more would make head = tail
// and the whole ring would read as empty.
void Store(uint8_t byte) {
  ReceiveRing& ring = SerialPort.Ring;
  uint16_t next = NextIndex(ring.Tail);
  if (next == ring.Head) return;
  ring.Bytes[ring.Tail] = byte;
  ring.Tail = next;
}

// XON and XOFF end the drain early; with the FIFO still holding data the UART keeps
// its line raised and the handler runs again.
void DrainReceiver() {
  uint16_t base = SerialPort.Base;
  do {
    uint8_t byte = PortIn(base + Rbr);
    if (SerialPort.XonXoffFlowControl) {
      if (byte == Xoff) {
        SerialPort.XoffReceived = true;
        return;
      }
      if (byte == Xon) {
        SerialPort.XoffReceived = false;
        return;
      }
    }
    // Any other byte lets sending go on, as terminals that never send XON expect.
    SerialPort.XoffReceived = false;
    Store(byte);
  } while (PortIn(base + Lsr) & LsrDataReady);
}

}  // namespace

void ReceiveInterrupt() {
  if ((PortIn(SerialPort.Base + Iir) & IirIdMask) == IirReceivedData) DrainReceiver();
  if (SerialPort.Slave) PortOut(SlavePic, EndOfInterrupt);
  PortOut(MasterPic, EndOfInterrupt);
}

bool CharAvailable() {
  if (!SerialPort.Open) return false;
  return SerialPort.Ring.Head != SerialPort.Ring.Tail;
}

int16_t GetChar() {
  if (!CharAvailable()) return -1;
  ReceiveRing& ring = SerialPort.Ring;
  uint8_t byte = ring.Bytes[ring.Head];
  ring.Head = NextIndex(ring.Head);
  return byte;
}
