// The wrappers behind page_guard.h. The link wraps the services by name
// (--wrap=VideoPutCell, C linkage from guarded_services.h): the core's calls
// reach __wrap_<name>, which hands on to the real one, __real_<name>.
#include "page_guard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/video.h"

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the
// linker's --wrap fixes these names.
extern "C" {
void __real_VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr);
void __real_VideoSetCursor(uint8_t col, uint8_t row);
void __real_UpdateStatusLine();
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
extern "C" void __wrap_VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr) {
  guard::Require(col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows,
                 "cell written outside the page");
  guard::Require(!statusRowOwned || row < kScreenRows || drawingStatus > 0,
                 "row 25 written by someone other than the status line");
  __real_VideoPutCell(col, row, ch, attr);
}

extern "C" void __wrap_VideoSetCursor(uint8_t col, uint8_t row) {
  guard::Require(col >= ConsoleWindowLeft() && col <= ConsoleWindowRight() &&
                     row >= ConsoleWindowTop() && row <= ConsoleWindowBottom(),
                 "cursor shown outside the console's window");
  __real_VideoSetCursor(col, row);
}

extern "C" void __wrap_UpdateStatusLine() {
  ++drawingStatus;
  // A time-up inside ends the process by an exception; the next Reset clears.
  __real_UpdateStatusLine();
  --drawingStatus;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
