#pragma once
#include <cstdint>

// How the four serial ports sit on the PC's bus: each UART's I/O base, and the
// interrupt line it is jumpered to unless the door is told another.
struct ComWiring {
  uint16_t Base;
  int Irq;
};

constexpr int ComCount = 4;
constexpr ComWiring StandardCom[ComCount] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
