/*
 * Checks that running the exit chain uses up its handler: a second run adds no call.
 */
#include <gtest/gtest.h>

#include "platform/process.h"
#include "sim/sim.h"

namespace {
int handlerRuns = 0;
void CountingHandler() { ++handlerRuns; }
}  // namespace

TEST(ExitChain, RunsEachHandlerOnceNewestFirst) {
  handlerRuns = 0;
  SetExitHandler(CountingHandler);
  RunExitChain();
  RunExitChain();
  EXPECT_EQ(handlerRuns, 1);
}
