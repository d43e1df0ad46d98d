// The local emulator against libvterm on the same 64 KB of ANSI art. The bytes are code
// page 437 and avoid 80h-9Fh, which libvterm's 8-bit mode would take as C1 controls, so
// both parsers see the same stream of text, colours and cursor moves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <vterm.h>

#include "platform/console/console.h"
#include "term/ansi_emulator.h"
#include "term/door_output.h"

namespace {

constexpr size_t StreamSize = 64 * 1024;

struct Lcg {
  uint32_t State = 12345;
  uint32_t Next(uint32_t bound) {
    State = State * 1103515245u + 12345u;
    return (State >> 16) % bound;
  }
};

// Block, shade, box and half-block glyphs: the material of BBS art.
const uint8_t ArtGlyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xC4, 0xB3,
                             0xDA, 0xBF, 0xC0, 0xD9, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC,
                             0xFE, 0xFA, ' ',  ' '};
const char Words[] = "QuarryBOX files for download new uploads sysop welcome";

void AppendRun(std::string& out, Lcg& rng) {
  int length = 1 + rng.Next(12);
  if (rng.Next(3) == 0) {
    size_t start = rng.Next(sizeof Words - 13);
    out.append(Words + start, length);
  } else {
    uint8_t glyph = ArtGlyphs[rng.Next(sizeof ArtGlyphs)];
    out.append(length, static_cast<char>(glyph));
  }
}

std::string BuildArt() {
  Lcg rng;
  std::string out = "\x1b[2J";
  int row = 1;
  while (out.size() < StreamSize) {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(1 + rng.Next(8)) + "H";
    for (int piece = 0; piece < 8; ++piece) {
      uint8_t attr = static_cast<uint8_t>(rng.Next(16) + 16 * rng.Next(8));
      if (rng.Next(16) == 0) attr |= 0x80;
      out += AnsiColorCode(attr);
      AppendRun(out, rng);
      if (rng.Next(4) == 0) out += "\x1b[" + std::to_string(1 + rng.Next(3)) + "C";
    }
    out += "\r\n";
    row = row % 23 + 1;
  }
  return out;
}

const std::string& Art() {
  static const std::string art = BuildArt();
  return art;
}

void LocalEmulator(benchmark::State& state) {
  const std::string& art = Art();
  SetTextWindow(1, 1, ScreenCols, 23);
  for (auto _ : state) {
    for (char c : art) AnsiPutChar(static_cast<uint8_t>(c));
    benchmark::DoNotOptimize(VideoMemory()[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * art.size());
}

void LibVTerm(benchmark::State& state) {
  const std::string& art = Art();
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_input_write(vt, art.data(), art.size());
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * art.size());
  vterm_free(vt);
}

BENCHMARK(LocalEmulator);
BENCHMARK(LibVTerm);

}  // namespace

BENCHMARK_MAIN();
