// The wrappers behind page_guard.h. The link names them with
// --wrap=<mangled name>, so they carry the mangled names of the services they
// stand in for; the core's calls reach them and they hand on to the real ones.
#include "page_guard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/video.h"

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the
// linker's --wrap fixes these names.
extern "C" {
void __real__Z12VideoPutCellhhhh(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr);
void __real__Z14VideoSetCursorhh(uint8_t col, uint8_t row);
void __real__Z16UpdateStatusLinev();
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace {

constinit bool statusRowOwned = false;
constinit int drawingStatus = 0;

}  // namespace

namespace guard {

void Reset(bool rowOwned) {
  statusRowOwned = rowOwned;
  drawingStatus = 0;
}

void Require(bool ok, const char* what) {
  if (!ok) {
    (void)std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace guard

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void __wrap__Z12VideoPutCellhhhh(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  guard::Require(col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows,
                 "cell written outside the page");
  guard::Require(!statusRowOwned || row < kScreenRows || drawingStatus > 0,
                 "row 25 written by someone other than the status line");
  __real__Z12VideoPutCellhhhh(col, row, ch, attr);
}

extern "C" void __wrap__Z14VideoSetCursorhh(uint8_t col, uint8_t row) {
  guard::Require(col >= ConsoleWindowLeft() && col <= ConsoleWindowRight() &&
                     row >= ConsoleWindowTop() && row <= ConsoleWindowBottom(),
                 "cursor shown outside the console's window");
  __real__Z14VideoSetCursorhh(col, row);
}

extern "C" void __wrap__Z16UpdateStatusLinev() {
  ++drawingStatus;
  // A time-up inside ends the process by an exception; the next Reset clears.
  __real__Z16UpdateStatusLinev();
  --drawingStatus;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
