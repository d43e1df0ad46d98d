#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/interrupt_vectors.h"

// The door's own interrupt-driven driver for one of the PC serial ports COM1..COM4,
// with the modem operations built on it. Receiving runs in ReceiveInterrupt; sending is
// polled, one character at a time, under CTS and XON/XOFF flow control.

constexpr int ReceiveRingSize = 1024;

// Head is written only by the main code and tail only by the interrupt handler, so
// neither side needs a lock. Empty when head = tail.
struct ReceiveRing {
  uint8_t Bytes[ReceiveRingSize] = {};
  uint16_t Head = 0;  // next byte to take
  uint16_t Tail = 0;  // next free place
};

struct PortState {
  uint16_t Base = 0;
  uint8_t Vector = 0;
  uint16_t MaskBit = 0;
  uint16_t Controller = 0x20;  // 20h master, A0h slave
  bool Slave = false;
  bool Open = false;
  InterruptHandler SavedVector = nullptr;  // restored on closing
  ReceiveRing Ring;
  bool CtsFlowControl = true;
  bool XonXoffFlowControl = true;
  bool XoffReceived = false;  // written by the interrupt handler, read by SendChar
  // Called at every turn of an XOFF hold, which may last as long as the caller likes:
  // the door still looks for the sysop's F9 there.
  void (*HoldWatch)() = nullptr;
  // The program is ending and gives the port back: sending waits for nothing more, and
  // nobody watches the carrier.
  bool Closing = false;
};

extern PortState SerialPort;

// No port open, nothing received.
void ResetSerialPort();

// Port set-up. While no port is open nothing here touches a port.
void OpenPort(int16_t port);  // nothing when already open or outside 1..4
void ClosePort();             // gives the port back with DTR left up
void SetLineParams(int32_t speed, int dataBits, int parity, int stopBits);
void SetBaud(int32_t speed);  // nothing for a speed that gives no divisor (0, above 115200)
// dataBits 5..8, parity 0 none / 1 even / 2 odd, stopBits 1..2; nothing when out of range.
void SetLineFormat(int dataBits, int parity, int stopBits);
void SetFifo(int triggerLevel);  // 1, 4, 8 or 14; anything else turns the FIFO off
void SetDtr(bool on);

// While no port is open there is no line to lose: the carrier reads as present and
// nothing is received, so a drop file naming no port runs like a local session.
bool CarrierPresent();
bool CharAvailable();
int16_t GetChar();  // the next received byte, or -1 when none is waiting
void SendChar(uint8_t byte);
void SendString(const std::string& text);

// The modem level.
// "~" pauses 500 ms, "^X" sends X - 40h, every step is followed by 50 ms.
void SendModemString(const std::string& text);
void HangUp();                        // nothing on a local call
// -1 on time-out; a lost carrier ends the call as at a key wait.
int16_t WaitForChar(int16_t seconds);
bool DetectAnsi();

void ReceiveInterrupt();
