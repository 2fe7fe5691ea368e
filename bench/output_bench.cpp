// Output figures on the simulated PC: what the local ANSI emulator costs per
// character (down to the console and the cell page), and how many bytes each
// frame row of the screens puts on the caller's line. Prints; asserts nothing.
#include <chrono>
#include <cstdio>
#include <string>

#include "doorkit/ansi_emulator.h"
#include "doorkit/door_state.h"
#include "doorkit/output.h"
#include "oracle/screen_texts.h"
#include "platform/console.h"
#include "sim/sim.h"

namespace {

Str255 S(const std::string& text) {
  return StrOfBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void StartAnsi(bool local) {
  sim::Reset();
  DoorState.AnsiOn = true;
  DoorState.LocalMode = local;
  DoorState.PortOpen = !local;
  DoorState.CurFore = 7;
  DoorState.Ansi.EmuFore = 15;
  ConsoleWindow(1, 1, 80, 24);
}

// Nanoseconds per character of text through AnsiLocalWrite, each string
// written from the top-left corner so that only text that asks for it
// scrolls.
double EmulatorCost(const std::string& text, int rounds) {
  StartAnsi(true);
  const Str255 s = S(text);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    ConsoleGotoXY(1, 1);
    AnsiLocalWrite(s);
  }
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  return static_cast<double>(ns) / (static_cast<double>(s.len) * rounds);
}

std::string Repeat(const std::string& piece, size_t length) {
  std::string out;
  while (out.size() + piece.size() <= length) {
    out += piece;
  }
  return out;
}

}  // namespace

int main() {
#ifndef NDEBUG
  std::printf("(a debug build: configure with the release preset for representative figures)\n");
#endif
  constexpr int kRounds = 4000;
  std::printf("local ANSI emulator, ns per character (%d strings each):\n", kRounds);
  const struct {
    const char* name;
    std::string text;
  } loads[] = {
      {"plain text", Repeat("The quick brown fox jumps over the lazy dog. ", 255)},
      {"colour changes", Repeat("\x1b[1;31mA\x1b[0;32mb", 255)},
      {"cursor moves", Repeat("\x1b[12;40Hx\x1b[3A", 255)},
      {"line ends", Repeat("line\r\n", 120)},
      {"scrolling", Repeat("line\r\n", 255)},
      {"tabs", Repeat("a\t", 255)},
  };
  for (const auto& load : loads) {
    std::printf("  %-16s %8.1f\n", load.name, EmulatorCost(load.text, kRounds));
  }

  std::printf("\nbytes on the line per frame row (PipeWriteLn, remote):\n");
  size_t frameTotal = 0;
  StartAnsi(false);
  for (int row = 0; row < kFrameRowCount; ++row) {
    sim::ClearTransmitted();
    PipeWriteLn(S(Art(kFrameRows[row])));
    const size_t bytes = sim::Transmitted().size();
    frameTotal += bytes;
    std::printf("  row %2d %4zu\n", row + 1, bytes);
  }
  std::printf("  frame  %4zu\n", frameTotal);

  size_t logoTotal = 0;
  for (const LogoRow& logo : kLogoRows) {
    sim::ClearTransmitted();
    MoveCursor(3, logo.row);
    PipeWrite(S(Art(logo.first)));
    PipeWrite(S(Art(logo.second)));
    logoTotal += sim::Transmitted().size();
  }
  std::printf("  logo   %4zu (six rows, with their cursor moves)\n", logoTotal);
  return 0;
}
