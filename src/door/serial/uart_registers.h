#pragma once
#include <cstdint>

// 8250/16550 register offsets from the port's base, and the bits the driver uses.
namespace uart {

constexpr uint16_t Rbr = 0;  // receive buffer (read), transmit holding (write)
constexpr uint16_t Thr = 0;
constexpr uint16_t Dll = 0;  // divisor latch while DLAB is set
constexpr uint16_t Ier = 1;
constexpr uint16_t Dlm = 1;
constexpr uint16_t Iir = 2;  // interrupt identification (read), FIFO control (write)
constexpr uint16_t Fcr = 2;
constexpr uint16_t Lcr = 3;
constexpr uint16_t Mcr = 4;
constexpr uint16_t Lsr = 5;
constexpr uint16_t Msr = 6;

constexpr uint8_t IerReceivedData = 0x01;
constexpr uint8_t IirIdMask = 0x07;
constexpr uint8_t IirReceivedData = 0x04;  // also the FIFO character time-out (0Ch)
constexpr uint8_t LcrDlab = 0x80;
constexpr uint8_t McrDtr = 0x01;
constexpr uint8_t McrRts = 0x02;
constexpr uint8_t McrOut2 = 0x08;  // gates the UART's interrupt line onto the bus
constexpr uint8_t LsrDataReady = 0x01;
constexpr uint8_t LsrThrEmpty = 0x20;
constexpr uint8_t MsrCts = 0x10;
constexpr uint8_t MsrDcd = 0x80;

constexpr uint16_t MasterPic = 0x20;
constexpr uint16_t SlavePic = 0xA0;
constexpr uint8_t EndOfInterrupt = 0x20;

constexpr uint8_t Xon = 0x11;
constexpr uint8_t Xoff = 0x13;

}  // namespace uart
