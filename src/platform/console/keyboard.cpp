// The local keyboard: bytes from the sysop's terminal, decoded to DOS key codes and
// queued like the BIOS keyboard buffer.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/clock_internal.h"
#include "platform/console/console.h"
#include "platform/idle.h"
#include "platform/console/key_decode.h"
#include "platform/console/keyboard_internal.h"

namespace {

// How long the bytes of one key may straggle: an ESC with nothing after it for this
// long is the Esc key itself.
constexpr int64_t SequenceWaitMicros = 25000;
// Past this the sysop is typing faster than the door reads; the rest is dropped.
constexpr size_t QueueLimit = 4096;
// While the door is busy (a screen going out touches the ports thousands of times), the
// terminal is asked for input at most this often; after a wait that found input there,
// at once.
constexpr int64_t CheckMicros = 200;

struct KeyboardState {
  int Fd = -1;
  std::string Pending;  // bytes of a key not yet complete
  int64_t LastByteAt = 0;
  std::string Keys;     // decoded key codes, ready for ReadKey
  int64_t CheckedAt = -1;
  bool AfterWait = false;  // an idle wait has come since the last look
};
KeyboardState Kbd;

void ReadTerminal() {
  int64_t now = MonotonicMicros();
  if (Kbd.AfterWait) {
    Kbd.AfterWait = false;
    // The wait's own poll looked at the terminal as it ended; what it found quiet is
    // looked at again only once the door has been busy for a while.
    if (!LastWaitFoundInput(Kbd.Fd)) {
      Kbd.CheckedAt = now;
      return;
    }
  } else if (Kbd.CheckedAt >= 0 && now - Kbd.CheckedAt < CheckMicros) {
    return;
  }
  Kbd.CheckedAt = now;
  pollfd p{Kbd.Fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  char buf[256];
  ssize_t n = (p.revents & POLLIN) ? read(Kbd.Fd, buf, sizeof buf) : 0;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  NoteOutsideChange();
  if (n <= 0) {  // the terminal hung up: no more local keys
    KeyboardDetach();
    return;
  }
  if (Kbd.Pending.size() < QueueLimit) Kbd.Pending.append(buf, static_cast<size_t>(n));
  Kbd.LastByteAt = MonotonicMicros();
}

// Interrupt point step: keeps the terminal's input moving into the key queue, so an
// idle wait never finds the keyboard ready with nothing taken from it.
void ServiceKeyboard() {
  if (Kbd.Fd >= 0) ReadTerminal();
  if (Kbd.Pending.empty()) return;
  bool complete = MonotonicMicros() - Kbd.LastByteAt >= SequenceWaitMicros;
  std::string keys;
  size_t used = DecodeKeyBytes(Kbd.Pending, complete, keys);
  Kbd.Pending.erase(0, used);
  if (Kbd.Keys.size() < QueueLimit) Kbd.Keys += keys;
  // A key cut short is taken as typed once its straggling time is up, with or without
  // more bytes.
  if (!Kbd.Pending.empty()) WakeBy(Kbd.LastByteAt + SequenceWaitMicros);
}

// Wait step.
void CheckAfterWait() { Kbd.AfterWait = true; }

}  // namespace

void KeyboardAttach(int fd) {
  Kbd.Fd = fd;
  Kbd.Pending.clear();
  WatchInput(fd);
  AddInterruptPointStep(ServiceKeyboard);
  AddWaitStep(CheckAfterWait);
}

void KeyboardDetach() {
  if (Kbd.Fd < 0) return;
  UnwatchInput(Kbd.Fd);
  Kbd.Fd = -1;
}

bool KeyPressed() {
  InterruptPoint();
  if (Kbd.Keys.empty() && !Kbd.Pending.empty()) ServiceKeyboard();
  return !Kbd.Keys.empty();
}

uint8_t ReadKey() {
  while (!KeyPressed()) Idle();
  auto key = static_cast<uint8_t>(Kbd.Keys[0]);
  Kbd.Keys.erase(0, 1);
  return key;
}

bool TakeExtendedKey(uint8_t scanCode) {
  KeyPressed();
  for (size_t i = 0; i < Kbd.Keys.size(); ++i) {
    if (Kbd.Keys[i] != 0) continue;
    if (i + 1 < Kbd.Keys.size() && static_cast<uint8_t>(Kbd.Keys[i + 1]) == scanCode) {
      Kbd.Keys.erase(i, 2);
      return true;
    }
    ++i;  // the scan code of another extended key
  }
  return false;
}

void PushTestKeys(std::string_view keys) { Kbd.Keys.append(keys); }
