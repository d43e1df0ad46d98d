// The telnet codec as the relay of a transfer uses it: the bytes of a binary protocol
// pass as they came, only the escapes and the commands are taken out.
#include <gtest/gtest.h>

#include <string>

#include "platform/line/line_telnet.h"

namespace {

std::string Decode(TelnetState& t, const std::string& wire, std::string& answers) {
  std::string data(wire.size(), '\0');
  size_t kept = TelnetDecode(t, reinterpret_cast<const uint8_t*>(wire.data()), wire.size(),
                             reinterpret_cast<uint8_t*>(data.data()), answers);
  data.resize(kept);
  return data;
}

}  // namespace

TEST(TelnetCodec, ATransferKeepsItsLineFeedsWhereTheDoorTakesEnter) {
  const std::string wire = std::string("a\r\nb\r") + '\0' + "c\xFF\xFF" "d\xFF\xFB\x18" "e";
  std::string answers;
  TelnetState door;
  EXPECT_EQ(Decode(door, wire, answers), "a\rb\rc\xFF" "de");
  TelnetState transfer;
  transfer.CrLfIsEnter = false;
  EXPECT_EQ(Decode(transfer, wire, answers), "a\r\nb\rc\xFF" "de");
}
