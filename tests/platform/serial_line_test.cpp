// UARTs bridged to host lines: a pty pair standing in for the caller's line, telnet
// over socket pairs, the door's standard input and output on pipes and ptys, and a
// connection the door makes to a port the BBS opened. The door's
// driver is played here at register level, the way it programs COM1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/line/line.h"
#include "platform/line/line_connect.h"
#include "platform/pc/interrupt_vectors.h"
#include "platform/pc/pc_ports.h"
#include "platform/pc/serial_internal.h"
#include "platform/pc/serial_ports.h"
#include "support/loopback.h"

namespace {

constexpr uint16_t Base = 0x3F8;
constexpr uint16_t Ier = Base + 1, Fcr = Base + 2, Lcr = Base + 3, Mcr = Base + 4;
constexpr uint16_t Lsr = Base + 5, Msr = Base + 6;

std::string Ring;
int HandlerCalls = 0;

void ReceiveHandler() {
  ++HandlerCalls;
  if ((PortIn(Fcr) & 0x07) == 0x04) {
    do Ring += static_cast<char>(PortIn(Base));
    while (PortIn(Lsr) & 0x01);
  }
  PortOut(0x20, 0x20);
}

void OpenLikeTheDoor() {
  PortIn(Base);
  PortIn(Fcr);
  DisableInterrupts();
  SetIntVec(0x0C, ReceiveHandler);
  PortOut(Mcr, PortIn(Mcr) | 0x0B);
  PortOut(Ier, 0x01);
  PortOut(0x21, PortIn(0x21) & ~0x10);
  EnableInterrupts();
  PortOut(Fcr, 0xC1);
}

void SendByte(uint8_t byte) {
  while (!(PortIn(Lsr) & 0x20)) {
  }
  PortOut(Base, byte);
}

void SendText(const std::string& text) {
  for (char c : text) SendByte(static_cast<uint8_t>(c));
}

// As the driver sends a text: in bursts with interrupts held off, THR polled before
// each byte, an interrupt point between two bursts.
void SendInBursts(const std::string& text, size_t burst) {
  for (size_t at = 0; at < text.size(); at += burst) {
    if (at > 0) InterruptPoint();
    DisableInterrupts();
    for (size_t i = at; i < std::min(text.size(), at + burst); ++i) SendByte(text[i]);
    EnableInterrupts();
  }
}

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Everything that arrives on fd until `size` bytes are there or `ms` pass in silence.
std::string ReadUpTo(int fd, size_t size, int ms = 2000) {
  std::string got;
  char buf[4096];
  while (got.size() < size && Readable(fd, ms)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// A slow caller: it starts late and reads `chunk` bytes at a time with a pause after
// each, so that the pty fills up and stays full.
std::thread ReadSlowly(int master, size_t size, std::string& got, size_t chunk, int pauseMs) {
  return std::thread([=, &got] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string buf(chunk, '\0');
    while (got.size() < size && Readable(master, 5000)) {
      ssize_t n = read(master, buf.data(), chunk);
      if (n <= 0) break;
      got.append(buf.data(), static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  });
}

std::string Pattern(size_t size) {
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(0x20 + (i * 7) % 95);
  return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// An interrupt point at which the line is looked at: the platform spares the host's
// descriptors for a moment between two looks while the door is busy.
void ServiceTheLine() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  InterruptPoint();
}

void UntilRingHas(size_t size) {
  for (int i = 0; i < 50 && Ring.size() < size; ++i) ServiceTheLine();
}

class SerialPty : public testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(grantpt(Master), 0);
    ASSERT_EQ(unlockpt(Master), 0);
    SlavePath = ptsname(Master);
    setenv("QUARRYBOX_COM1", SlavePath.c_str(), 1);
    ResetPcHardware();
    Ring.clear();
    HandlerCalls = 0;
  }
  void TearDown() override {
    ResetPcHardware();
    if (Peek >= 0) close(Peek);
    if (Master >= 0) close(Master);
    unsetenv("QUARRYBOX_COM1");
  }
  // A descriptor of the test's own on the slave, to see what waits there.
  void OpenPeek() { Peek = open(SlavePath.c_str(), O_RDWR | O_NOCTTY); }
  void WaitForSlaveInput(int size) {
    for (int i = 0; i < 200; ++i) {
      int n = 0;
      ioctl(Peek, FIONREAD, &n);
      if (n >= size) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  int Master = -1;
  int Peek = -1;
  std::string SlavePath;
};

}  // namespace

TEST_F(SerialPty, TypedBytesEnterTheFifoAtInterruptPointsAsMuchAsItTakes) {
  OpenLikeTheDoor();
  OpenPeek();
  std::string typed = "The quick brown fox jumps over the lazy dog";
  ASSERT_EQ(write(Master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  WaitForSlaveInput(static_cast<int>(typed.size()));
  EXPECT_EQ(Ring, "");
  ServiceTheLine();
  EXPECT_EQ(Ring, typed.substr(0, 16));  // one FIFO full; the rest waits in the kernel
  EXPECT_EQ(HandlerCalls, 1);
  UntilRingHas(typed.size());
  EXPECT_EQ(Ring, typed);  // the last few come with the character time-out
  EXPECT_EQ(PortIn(Msr) & 0x80, 0x80);
}

// A burst of accesses under CLI looks at neither the host nor the clock: what the
// caller typed meanwhile comes in at the first interrupt point after STI.
TEST_F(SerialPty, WithInterruptsHeldOffTheLineWaitsForTheNextInterruptPoint) {
  OpenLikeTheDoor();
  OpenPeek();
  ASSERT_EQ(write(Master, "typed", 5), 5);
  WaitForSlaveInput(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  DisableInterrupts();
  uint8_t lsr = 0;
  for (int i = 0; i < 4; ++i) lsr |= PortIn(Lsr);
  PortOut(Base, 'x');
  EnableInterrupts();
  EXPECT_EQ(lsr & 0x01, 0);  // nothing reached the FIFO
  EXPECT_EQ(Ring, "");
  UntilRingHas(5);
  EXPECT_EQ(Ring, "typed");
}

// The interrupt point between two bursts changes the UART from the line's side: the
// next burst's reads see it.
TEST_F(SerialPty, ABytePassedInBetweenTwoBurstsShowsInTheNextBurstsLsr) {
  UseFakeClock(0);
  OpenLikeTheDoor();
  OpenPeek();
  PortOut(0x21, PortIn(0x21) | 0x10);  // IRQ 4 masked: the byte stays in the FIFO
  SendInBursts(Pattern(300), 300);
  ASSERT_EQ(write(Master, "k", 1), 1);
  WaitForSlaveInput(1);
  ServiceTheLine();
  DisableInterrupts();
  uint8_t lsr = PortIn(Lsr);
  PortOut(Base, 'x');
  EnableInterrupts();
  EXPECT_EQ(lsr & 0x01, 0x01);
  EXPECT_EQ(PortIn(Base), 'k');
  IdleFor(0);
  EXPECT_EQ(ReadUpTo(Master, 301), Pattern(300) + "x");
}

// A loop polling LSR with interrupts held off, right after a byte went out: it is no
// busy loop but waits in the idle call, and what the caller types reaches the FIFO.
TEST_F(SerialPty, PollingLsrWithInterruptsHeldOffWaitsForTheCaller) {
  OpenLikeTheDoor();
  PortOut(0x21, PortIn(0x21) | 0x10);  // IRQ 4 masked: the byte stays in the FIFO
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(Master, "k", 1), 1);
  });
  DisableInterrupts();
  PortOut(Base, 'x');
  long reads = 0;
  while (++reads < 100000 && !(PortIn(Lsr) & 0x01)) {
  }
  EnableInterrupts();
  caller.join();
  EXPECT_LT(reads, 1000);
  EXPECT_EQ(PortIn(Base), 'k');
}

// Enabling interrupts ends the run held off: the next read is an interrupt point again.
TEST_F(SerialPty, TheFirstReadAfterABurstSeesWhatArrivedMeanwhile) {
  OpenLikeTheDoor();
  OpenPeek();
  PortOut(0x21, PortIn(0x21) | 0x10);
  DisableInterrupts();
  PortIn(Lsr);
  PortOut(Base, 'x');
  ASSERT_EQ(write(Master, "k", 1), 1);
  WaitForSlaveInput(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EnableInterrupts();
  EXPECT_EQ(PortIn(Lsr) & 0x01, 0x01);
}

// Nobody decodes port FFFFh: it reads FFh, in the middle of a send too.
TEST_F(SerialPty, APortNobodyDecodesFloatsInTheMiddleOfASend) {
  OpenLikeTheDoor();
  DisableInterrupts();
  PortOut(Base, 'x');
  PortIn(Lsr);
  uint8_t floating = PortIn(0xFFFF);
  EnableInterrupts();
  EXPECT_EQ(floating, 0xFF);
}

// Output the door sends without ever waiting still leaves 50 ms after its first byte;
// a byte sent after the output went out whole starts its own 50 ms.
TEST_F(SerialPty, OutputSentWithoutWaitingLeavesWithinFiftyMilliseconds) {
  UseFakeClock(0);
  OpenLikeTheDoor();
  for (const std::string text : {"first", "2"}) {
    SendInBursts(text, 2);
    ServiceTheLine();
    EXPECT_FALSE(Readable(Master, 20)) << text;
    AdvanceFakeClock(50000);
    ServiceTheLine();
    EXPECT_EQ(ReadUpTo(Master, text.size()), text);
  }
}

TEST_F(SerialPty, OutputWaitsForTheDoorToWaitAndArrivesWhole) {
  UseFakeClock(0);  // the collected output must not fall due by time meanwhile
  OpenLikeTheDoor();
  std::string screen = Pattern(3000);
  SendText(screen);
  EXPECT_FALSE(Readable(Master, 50));
  IdleFor(0);
  EXPECT_EQ(ReadUpTo(Master, screen.size()), screen);
}

// The host took the whole screen and the transmitter looks as it did: nothing the door
// could see has changed, so the wait does not come back at once to let it look.
TEST_F(SerialPty, TheWaitAfterOutputTheHostTookWholeSleeps) {
  OpenLikeTheDoor();
  ServiceTheLine();
  IdleFor(0);  // the carrier's first report is a change of its own
  SendText(Pattern(200));
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(Master, "y", 1), 1);
  });
  auto start = std::chrono::steady_clock::now();
  Idle();
  auto took = std::chrono::steady_clock::now() - start;
  caller.join();
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_EQ(ReadUpTo(Master, 200), Pattern(200));
}

// After a wait the line is read at the first interrupt point where the wait's look found
// the caller's bytes; what came after a look that found none is read at the next look.
TEST_F(SerialPty, AfterAWaitTheLineIsReadAsTheWaitsLookFoundIt) {
  OpenLikeTheDoor();
  OpenPeek();
  ServiceTheLine();
  IdleFor(0);  // the carrier's first report is a change of its own
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(Master, "a", 1), 1);
  });
  Idle();
  caller.join();
  InterruptPoint();
  EXPECT_EQ(Ring, "a");
  IdleFor(0);
  ASSERT_EQ(write(Master, "b", 1), 1);
  WaitForSlaveInput(1);
  UntilRingHas(2);
  EXPECT_EQ(Ring, "ab");
}

TEST_F(SerialPty, AClosedMasterReadsAsLostCarrierAndWaitsStillBlock) {
  OpenLikeTheDoor();
  ServiceTheLine();
  EXPECT_EQ(PortIn(Msr) & 0x80, 0x80);
  close(Master);
  Master = -1;
  ServiceTheLine();
  uint8_t msr = PortIn(Msr);
  EXPECT_EQ(msr & 0x88, 0x08);  // DCD gone, with its delta
  // A loop waiting on the carrier and the clock, as the driver's waits do.
  int reads = 0, ticks = 0;
  uint16_t last = BiosTicks();
  while (ticks < 5 && reads < 100000) {
    ++reads;
    PortIn(Msr);
    uint16_t now = BiosTicks();
    if (now != last) ++ticks;
    last = now;
  }
  EXPECT_EQ(ticks, 5);
  EXPECT_LT(reads, 5 * 20);
}

TEST_F(SerialPty, DroppingDtrHangsUpAPty) {
  OpenLikeTheDoor();
  ServiceTheLine();
  PortOut(Mcr, PortIn(Mcr) & ~0x01);
  EXPECT_EQ(PortIn(Msr) & 0x80, 0);
  char c;
  EXPECT_EQ(read(Master, &c, 1), -1);  // the caller's side sees the hang-up
  EXPECT_EQ(errno, EIO);
  PortOut(Mcr, PortIn(Mcr) | 0x01);
  EXPECT_EQ(PortIn(Msr) & 0x80, 0);
  EXPECT_EQ(ComLineFd(1), -1);
}

TEST_F(SerialPty, SpeedAndFormatFollowTheDivisorAndLineControl) {
  OpenLikeTheDoor();
  OpenPeek();
  uint8_t lcr = PortIn(Lcr);
  PortOut(Lcr, lcr | 0x80);
  PortOut(Base, 0x30);  // divisor 48: 2400
  PortOut(Ier, 0x00);
  PortOut(Lcr, lcr);
  PortOut(Lcr, 0x1E);  // 7 data bits, even parity, 2 stop bits
  termios t{};
  ASSERT_EQ(tcgetattr(Peek, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  // A pty keeps itself at 8 bits without parity; what a serial port would be given:
  const termios& asked = Com(0).Line.Ttys[0].Current;
  EXPECT_EQ(asked.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(asked.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB));
  EXPECT_FALSE(t.c_lflag & ICANON);
  EXPECT_GE(ComLineFd(1), 0);
  CloseLines();
  ASSERT_EQ(tcgetattr(Peek, &t), 0);
  EXPECT_TRUE(t.c_lflag & ICANON);  // the modes are given back at the end
}

TEST_F(SerialPty, AFullPtyLosesNothingAndKeepsTheOrder) {
  OpenLikeTheDoor();
  const std::string sent = Pattern(96 * 1024);
  std::string got;
  std::thread caller = ReadSlowly(Master, sent.size(), got, 512, 4);
  long lsrReads = 0;
  for (char c : sent) {
    while (++lsrReads, !(PortIn(Lsr) & 0x20)) {
    }
    PortOut(Base, static_cast<uint8_t>(c));
  }
  FlushLines();
  caller.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  EXPECT_GT(lsrReads, static_cast<long>(sent.size()));  // THR did stay full at times
  // On the real clock the waits for room blocked instead of polling LSR in a loop.
  if (!FakeClockInUse()) {
    EXPECT_LT(lsrReads, static_cast<long>(sent.size()) + 20000);
  }
}

TEST_F(SerialPty, BurstsWithInterruptsHeldOffKeepTheOrderThroughAFullPty) {
  OpenLikeTheDoor();
  // Bursts that end nowhere near a multiple of the door's output batches.
  const std::string sent = Pattern(96 * 1024 + 17);
  std::string got;
  std::thread caller = ReadSlowly(Master, sent.size(), got, 700, 1);
  SendInBursts(sent, 1000);
  FlushLines();
  caller.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

namespace {

const std::string Offers = Bytes({255, 251, 1, 255, 251, 3, 255, 251, 0, 255, 253, 0});

class SerialSocket : public testing::Test {
 protected:
  void Connect(int type) {
    signal(SIGPIPE, SIG_IGN);
    ResetPcHardware();
    Ring.clear();
    ASSERT_EQ(socketpair(AF_UNIX, type, 0, Fds), 0);
    BindComToSocket(1, Fds[0]);
    OpenLikeTheDoor();
  }
  void TearDown() override {
    ResetPcHardware();
    for (int fd : Fds)
      if (fd >= 0) close(fd);
  }
  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(Fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerGets() {
    std::string got;
    char buf[8192];
    ssize_t n;
    while ((n = recv(Fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, n);
    return got;
  }

  int Fds[2] = {-1, -1};
};

}  // namespace

TEST_F(SerialSocket, TelnetIsNegotiatedAndTakenOutOfTheCallersBytes) {
  Connect(SOCK_STREAM);
  IdleFor(0);
  EXPECT_EQ(CallerGets(), Offers);
  // A client's answers to the offers, its own offers, a window size, and typing with
  // Enter as CR NUL and CR LF and an escaped 0xFF.
  CallerSends(Bytes({255, 253, 1, 255, 253, 3, 255, 253, 0, 255, 251, 0, 255, 251, 31,
                     255, 253, 5, 255, 250, 31, 0, 80, 0, 24, 255, 240}) +
              "a\r" + Bytes({0}) + "b\r\nc" + Bytes({255, 255}) + "d" + Bytes({255, 241}) +
              "e");
  UntilRingHas(7);
  EXPECT_EQ(Ring, "a\rb\rc\xFF" "de");
  IdleFor(0);
  // Acknowledgements get no answer; window size and STATUS are refused.
  EXPECT_EQ(CallerGets(), Bytes({255, 254, 31, 255, 252, 5}));
  SendText("x\xFFy\r\n");
  IdleFor(0);
  EXPECT_EQ(CallerGets(), "x\xFF\xFFy\r\n");
}

// A request for an option the door does not take is refused once, however often it comes;
// one it takes is answered at each change of state.
TEST_F(SerialSocket, RepeatedRequestsAreNotAnsweredAgain) {
  Connect(SOCK_STREAM);
  IdleFor(0);
  CallerGets();
  std::string asked;
  for (int i = 0; i < 5; ++i) asked += Bytes({255, 253, 31, 255, 251, 24, 255, 253, 1});
  asked += Bytes({255, 254, 1, 255, 254, 1, 255, 253, 1});
  CallerSends(asked);
  for (int i = 0; i < 8; ++i) ServiceTheLine();
  IdleFor(0);
  EXPECT_EQ(CallerGets(), Bytes({255, 252, 31, 255, 254, 24, 255, 252, 1, 255, 251, 1}));
}

TEST_F(SerialSocket, WithoutBinaryACarriageReturnGoesAsCrNul) {
  Connect(SOCK_STREAM);
  IdleFor(0);
  CallerGets();
  CallerSends(Bytes({255, 254, 0}));  // DONT BINARY
  ServiceTheLine();
  SendText("1\r2\r\n");
  IdleFor(0);
  // The refusal of our offer gets no answer.
  EXPECT_EQ(CallerGets(), "1\r" + Bytes({0}) + "2\r" + Bytes({0}) + "\n");
}

TEST_F(SerialSocket, TheConnectionIsTheCarrier) {
  Connect(SOCK_STREAM);
  ServiceTheLine();
  EXPECT_EQ(PortIn(Msr) & 0x80, 0x80);
  close(Fds[1]);
  Fds[1] = -1;
  ServiceTheLine();
  EXPECT_EQ(PortIn(Msr) & 0x88, 0x08);
  SendText("into nothing");  // sending after a hang-up runs on instead of waiting
  FlushLines();
}

TEST_F(SerialSocket, DroppingDtrEndsTheConnection) {
  Connect(SOCK_STREAM);
  IdleFor(0);
  CallerGets();
  SendText("bye");
  PortOut(Mcr, PortIn(Mcr) & ~0x01);
  std::string got;
  char buf[64];
  ssize_t n;
  while ((n = recv(Fds[1], buf, sizeof buf, 0)) > 0) got.append(buf, n);
  EXPECT_EQ(got, "bye");  // what the door sent before hanging up still arrives
  EXPECT_EQ(n, 0);        // then the caller sees the connection end
  EXPECT_EQ(PortIn(Msr) & 0x80, 0);
}

TEST_F(SerialSocket, AScreenLeavesInOneWriteWhenTheDoorWaits) {
  UseFakeClock(0);
  Connect(SOCK_SEQPACKET);  // keeps the boundaries of the door's writes
  IdleFor(0);
  EXPECT_EQ(CallerGets(), Offers);
  std::string screen = Pattern(4000);
  SendText(screen);
  EXPECT_FALSE(Readable(Fds[1], 0));
  IdleFor(0);
  char buf[8192];
  EXPECT_EQ(recv(Fds[1], buf, sizeof buf, MSG_DONTWAIT), static_cast<ssize_t>(screen.size()));
  EXPECT_EQ(std::string(buf, screen.size()), screen);
  EXPECT_EQ(recv(Fds[1], buf, sizeof buf, MSG_DONTWAIT), -1);
}

TEST_F(SerialSocket, BurstsWithInterruptsHeldOffAreStillEncoded) {
  UseFakeClock(0);
  Connect(SOCK_STREAM);
  IdleFor(0);
  EXPECT_EQ(CallerGets(), Offers);
  SendInBursts(Bytes({'a', 255, 'b', 255, 255}) + Pattern(3000), 700);
  IdleFor(0);
  EXPECT_EQ(CallerGets(), Bytes({'a', 255, 255, 'b', 255, 255, 255, 255}) + Pattern(3000));
}

TEST(StdioLine, TheCarrierIsInputNotAtItsEnd) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  Line line;
  ASSERT_TRUE(OpenStdioLine(line, in[0], out[1]));
  ASSERT_EQ(write(in[1], "hi", 2), 2);
  uint8_t buf[16];
  EXPECT_EQ(line.Ops->Receive(line, buf, sizeof buf), 2u);
  EXPECT_TRUE(line.Ops->ModemLines(line).Dcd);
  QueueByte(line, 'o');
  QueueByte(line, 'k');
  EXPECT_EQ(SendLine(line), 2u);
  EXPECT_EQ(ReadUpTo(out[0], 2), "ok");
  close(in[1]);
  EXPECT_EQ(line.Ops->Receive(line, buf, sizeof buf), 0u);
  EXPECT_FALSE(line.Ops->ModemLines(line).Dcd);
  EXPECT_TRUE(line.Ops->ModemLines(line).Cts);
  CloseLine(line);
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(StdioLine, ATerminalIsRawForTheCallAndDroppingDtrClosesOurEnd) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  Line line;
  ASSERT_TRUE(OpenStdioLine(line, slave, slave));
  termios t{};
  tcgetattr(slave, &t);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  line.DtrUp = true;
  line.Ops->SetModemControl(line, false, false);
  EXPECT_TRUE(line.Gone);
  char c;
  EXPECT_EQ(read(master, &c, 1), -1);  // no descriptor of ours holds the slave now
  EXPECT_EQ(errno, EIO);
  CloseLine(line);
  close(slave);
  close(master);
}

TEST(ConnectSetting, NamesTheHostThePortAndWhetherTheDoorSpeaksTelnet) {
  const std::vector<std::string> args = {"quarrybox", "door.cfg", "0", "4242", "x"};
  struct Case {
    const char* Setting;
    bool Parsed;
    const char* Host;
    uint16_t Port;
    bool Telnet;
    const char* Why;
  } cases[] = {
      {"tcp:127.0.0.1:2323", true, "127.0.0.1", 2323, false, ""},
      {"telnet:bbs.example:23", true, "bbs.example", 23, true, ""},
      {"tcp:[::1]:65535", true, "::1", 65535, false, ""},
      {"telnet:localhost:arg3", true, "localhost", 4242, true, ""},
      {"tcp:localhost:arg4", false, "", 0, false, "\"x\" is no port number"},
      {"tcp:localhost:arg5", false, "", 0, false, "no argument 5 on the command line"},
      {"tcp:localhost:arg2", false, "", 0, false, "\"arg2\" names no argument after the first two"},
      {"tcp:localhost:0", false, "", 0, false, "\"0\" is no port number"},
      {"tcp:localhost:65536", false, "", 0, false, "\"65536\" is no port number"},
      {"tcp:localhost:", false, "", 0, false, "\"\" is no port number"},
      {"tcp:2323", false, "", 0, false, "not HOST:PORT"},
      {"telnet::23", false, "", 0, false, "not HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Setting);
    EXPECT_TRUE(IsConnectSetting(c.Setting));
    ConnectTarget target;
    std::string why;
    ASSERT_EQ(ParseConnectSetting(c.Setting, args, target, why), c.Parsed);
    EXPECT_EQ(why, c.Why);
    if (!c.Parsed) continue;
    EXPECT_EQ(target.Host, c.Host);
    EXPECT_EQ(target.Port, c.Port);
    EXPECT_EQ(target.Telnet, c.Telnet);
  }
  EXPECT_FALSE(IsConnectSetting("/dev/ttyS0"));
  EXPECT_FALSE(IsConnectSetting("fd:5"));
}

namespace {

// The BBS's side of a connect-back call: a port opened for the call, the door's
// connection taken on it.
class SerialConnect : public testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    Listener = ListenOnLoopback(Port);
    ASSERT_GE(Listener, 0);
  }
  void TearDown() override {
    ResetPcHardware();
    unsetenv("QUARRYBOX_COM1");
    for (int fd : {Listener, Bbs})
      if (fd >= 0) close(fd);
  }
  void Connect(const std::string& kind) {
    setenv("QUARRYBOX_COM1", (kind + ":127.0.0.1:" + Port).c_str(), 1);
    ResetPcHardware();
    Ring.clear();
    OpenLikeTheDoor();
    Bbs = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(Bbs, 0);
  }

  int Listener = -1;
  int Bbs = -1;
  std::string Port;
};

}  // namespace

TEST_F(SerialConnect, ATcpLineCarriesRawBytesAndItsEndIsTheCarriersLoss) {
  Connect("tcp");
  EXPECT_FALSE(ComLineSpeaksTelnet(1));
  ASSERT_EQ(write(Bbs, "a\xFF\x01\r\0", 5), 5);
  UntilRingHas(5);
  EXPECT_EQ(Ring, std::string("a\xFF\x01\r\0", 5));
  SendText("x\xFFy\r");
  IdleFor(0);
  EXPECT_EQ(ReadUpTo(Bbs, 4), "x\xFFy\r") << "no telnet offers, nothing doubled";
  EXPECT_EQ(PortIn(Msr) & 0x80, 0x80);
  close(Bbs);
  Bbs = -1;
  ServiceTheLine();
  EXPECT_EQ(PortIn(Msr) & 0x88, 0x08);
}

TEST_F(SerialConnect, ATelnetLineNegotiatesAndDroppingDtrEndsTheConnection) {
  Connect("telnet");
  EXPECT_TRUE(ComLineSpeaksTelnet(1));
  IdleFor(0);
  EXPECT_EQ(ReadUpTo(Bbs, Offers.size()), Offers);
  SendText("bye\xFF");
  PortOut(Mcr, PortIn(Mcr) & ~0x01);
  EXPECT_EQ(ReadUpTo(Bbs, 5), "bye\xFF\xFF");
  char c;
  EXPECT_EQ(read(Bbs, &c, 1), 0) << "the BBS sees the connection end";
}

TEST_F(SerialConnect, NobodyListeningIsSaid) {
  close(Listener);
  Listener = -1;
  Line line;
  EXPECT_FALSE(OpenLine(line, "tcp:127.0.0.1:" + Port));
  EXPECT_EQ(line.Failure, "Connection refused");
  EXPECT_FALSE(OpenLine(line, "telnet:127.0.0.1:arg9"));
  EXPECT_EQ(line.Failure, "no argument 9 on the command line");
}
