// Key decoding: terminal byte sequences to DOS key codes. Terminals disagree about the
// sequences, so besides the terminal description's own the usual xterm, VT220 and
// Linux console forms are all understood.
#include "platform/console/key_decode.h"

#include <utility>
#include <vector>

#include "platform/console/cp437.h"

namespace {

constexpr uint8_t Esc = 27;

// An extended key's scan codes alone and with Shift, Ctrl and Alt held.
struct ExtendedKey {
  uint8_t Plain, Shift, Ctrl, Alt;
};

enum KeyId {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del, NoKey
};

constexpr ExtendedKey ExtendedKeys[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4C, 0x4C, 0x8F, 0x4C}, {0x4D, 0x4D, 0x74, 0x9D},
    {0x4F, 0x4F, 0x75, 0x9F}, {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1},
    {0x52, 0x52, 0x92, 0xA2}, {0x53, 0x53, 0x93, 0xA3},
};

// xterm's modifier parameter is 1 + (1 shift, 2 alt, 4 ctrl).
enum Modifier { None, Shift, Alt, Ctrl };

Modifier ModifierOf(int param) {
  int bits = param > 1 ? param - 1 : 0;
  if (bits & 4) return Ctrl;
  if (bits & 2) return Alt;
  if (bits & 1) return Shift;
  return None;
}

std::vector<std::pair<std::string, uint8_t>> NamedSequences;

void Extended(uint8_t scan, std::string& keys) {
  keys.push_back('\0');
  keys.push_back(static_cast<char>(scan));
}

void EmitKey(KeyId id, Modifier mod, std::string& keys) {
  if (id == NoKey) return;  // a sequence for a key the PC has not: dropped
  const ExtendedKey& k = ExtendedKeys[id];
  uint8_t scans[] = {k.Plain, k.Shift, k.Alt, k.Ctrl};
  Extended(scans[mod], keys);
}

// The scan code of Alt with the key that types c on the PC keyboard, 0 if none.
uint8_t AltScan(uint8_t c) {
  static constexpr std::string_view Rows[] = {"qwertyuiop[]", "asdfghjkl;'`",
                                              "\\zxcvbnm,./", "1234567890-="};
  static constexpr uint8_t RowStart[] = {0x10, 0x1E, 0x2B, 0x78};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  if (c == 13) return 0x1C;
  if (c == 8 || c == 127) return 0x0E;
  if (c == 9) return 0xA5;
  for (int r = 0; r < 4; ++r) {
    size_t at = Rows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<uint8_t>(RowStart[r] + at);
  }
  return 0;
}

size_t AltKey(uint8_t c, size_t used, std::string& keys) {
  if (uint8_t scan = AltScan(c)) Extended(scan, keys);
  return used;
}

KeyId TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Home;
    case 2: return Ins;
    case 3: return Del;
    case 4: case 8: return End;
    case 5: return PgUp;
    case 6: return PgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<KeyId>(F1 + n - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<KeyId>(F6 + n - 17);
    case 23: return F11;
    case 24: return F12;
    default: return NoKey;
  }
}

// Final letters shared by CSI and SS3 sequences.
KeyId LetterKey(uint8_t c) {
  switch (c) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'E': case 'G': return Center;
    case 'F': return End;
    case 'H': return Home;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<KeyId>(F1 + c - 'P');
    default: return NoKey;
  }
}

// Parameters "n;m" of a CSI sequence; missing ones are 1.
void CsiParams(std::string_view params, int& n, int& m) {
  int values[2] = {1, 1};
  int index = 0, value = -1;
  for (char c : params) {
    if (c == ';') {
      if (index < 2 && value >= 0) values[index] = value;
      ++index;
      value = -1;
    } else if (c >= '0' && c <= '9' && value < 1000) {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    }
  }
  if (index < 2 && value >= 0) values[index] = value;
  n = values[0];
  m = values[1];
}

// Bytes after ESC that have not (yet) formed a known sequence.
size_t Unfinished(std::string_view b, bool complete, std::string& keys) {
  if (!complete) return 0;
  if (b.size() == 2) return AltKey(static_cast<uint8_t>(b[1]), 2, keys);
  keys.push_back(static_cast<char>(Esc));
  return 1;
}

constexpr size_t LongestSequence = 16;

size_t DecodeCsi(std::string_view b, bool complete, std::string& keys) {
  if (b.size() >= 3 && b[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (b.size() < 4) return Unfinished(b, complete, keys);
    uint8_t c = static_cast<uint8_t>(b[3]);
    if (c >= 'A' && c <= 'E') EmitKey(static_cast<KeyId>(F1 + c - 'A'), None, keys);
    return 4;
  }
  size_t i = 2;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  if (i >= LongestSequence) {
    keys.push_back(static_cast<char>(Esc));
    return 1;
  }
  if (i >= b.size()) return Unfinished(b, complete, keys);
  uint8_t final = static_cast<uint8_t>(b[i]);
  if (final < 0x40 || final > 0x7E) {
    keys.push_back(static_cast<char>(Esc));
    return 1;
  }
  int n, m;
  CsiParams(b.substr(2, i - 2), n, m);
  switch (final) {
    case '~': EmitKey(TildeKey(n), ModifierOf(m), keys); break;
    case '^': case '@': EmitKey(TildeKey(n), Ctrl, keys); break;  // rxvt's Ctrl forms
    case 'Z': Extended(0x0F, keys); break;                        // Shift+Tab
    default: EmitKey(LetterKey(final), ModifierOf(m), keys);
  }
  return i + 1;
}

// Keys of the numeric keypad in application mode: ESC O followed by these.
char KeypadChar(uint8_t c) {
  static constexpr std::string_view Finals = "pqrstuvwxyjklmnoXM";
  static constexpr std::string_view Chars = "0123456789*+,-./=\r";
  size_t at = Finals.find(static_cast<char>(c));
  return at == std::string_view::npos ? 0 : Chars[at];
}

size_t DecodeSs3(std::string_view b, bool complete, std::string& keys) {
  size_t i = 2;
  while (i < b.size() && b[i] >= '0' && b[i] <= '9') ++i;  // an old form's modifier
  if (i >= b.size()) return Unfinished(b, complete, keys);
  uint8_t final = static_cast<uint8_t>(b[i]);
  int m = i > 2 ? b[i - 1] - '0' : 1;
  if (char c = KeypadChar(final))
    keys.push_back(c);
  else
    EmitKey(LetterKey(final), ModifierOf(m), keys);
  return i + 1;
}

// A sequence from the terminal description: its length when one matches, 0 when none
// does; prefix says whether the bytes could still grow into one.
size_t NamedMatch(std::string_view b, bool& prefix, std::string& keys) {
  size_t best = 0;
  uint8_t scan = 0;
  prefix = false;
  for (const auto& [seq, code] : NamedSequences) {
    if (b.substr(0, seq.size()) == seq) {
      if (seq.size() > best) best = seq.size(), scan = code;
    } else if (seq.size() > b.size() && std::string_view(seq).substr(0, b.size()) == b) {
      prefix = true;
    }
  }
  if (best) Extended(scan, keys);
  return best;
}

size_t DecodeEscape(std::string_view b, bool complete, std::string& keys) {
  bool prefix;
  if (size_t used = NamedMatch(b, prefix, keys)) return used;
  if (prefix && !complete) return 0;
  if (b.size() == 1) {
    if (!complete) return 0;
    keys.push_back(static_cast<char>(Esc));
    return 1;
  }
  uint8_t c = static_cast<uint8_t>(b[1]);
  if (c == '[') return DecodeCsi(b, complete, keys);
  if (c == 'O') return DecodeSs3(b, complete, keys);
  if (c < 0x80 && AltScan(c)) return AltKey(c, 2, keys);
  keys.push_back(static_cast<char>(Esc));  // ESC ESC: the second may begin a sequence
  return 1;
}

// A byte above 127: a UTF-8 character, or else the 8-bit meta form of Alt+key.
size_t DecodeHigh(std::string_view b, bool complete, std::string& keys) {
  uint8_t lead = static_cast<uint8_t>(b[0]);
  int length = Utf8Length(lead);
  char32_t u = lead & (0x7F >> length);
  int i = 1;
  for (; length && i < length && i < static_cast<int>(b.size()); ++i) {
    uint8_t c = static_cast<uint8_t>(b[i]);
    if ((c & 0xC0) != 0x80) break;
    u = (u << 6) | (c & 0x3F);
  }
  if (length && i == length) {
    int ch = UnicodeToCp437(u);
    if (ch >= 0x80) keys.push_back(static_cast<char>(ch));
    return static_cast<size_t>(length);
  }
  if (length && i == static_cast<int>(b.size()) && !complete) return 0;
  return AltKey(lead & 0x7F, 1, keys);
}

size_t DecodeOne(std::string_view b, bool complete, std::string& keys) {
  uint8_t c = static_cast<uint8_t>(b[0]);
  if (c == Esc) return DecodeEscape(b, complete, keys);
  if (c >= 0x80) return DecodeHigh(b, complete, keys);
  if (c == 127)
    keys.push_back(8);  // the Backspace key
  else if (c == 0)
    Extended(0x03, keys);  // Ctrl+@, which the PC reports as an extended key
  else
    keys.push_back(static_cast<char>(c));
  return 1;
}

}  // namespace

size_t DecodeKeyBytes(std::string_view bytes, bool complete, std::string& keys) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t used = DecodeOne(bytes.substr(at), complete, keys);
    if (used == 0) break;
    at += used;
  }
  return at;
}

void AddKeySequence(std::string_view sequence, uint8_t scanCode) {
  if (sequence.size() < 2 || sequence[0] != Esc) return;  // only escape sequences
  NamedSequences.emplace_back(std::string(sequence), scanCode);
}

void ClearKeySequences() { NamedSequences.clear(); }
