#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "sim/sim.h"

namespace {

// Handlers record their runs in order; the older one is handed on to by the
// newer, as a registered handler does.
std::vector<std::string> runs;
ExitHandler olderHandler = nullptr;

void OlderHandler() {
  runs.push_back("older");
}
void NewerHandler() {
  runs.push_back("newer");
  SetExitHandler(olderHandler);
}
void CountingHandler() {
  runs.push_back("count");
}
// Hands on, then ends the process from inside the chain.
void HaltingHandler() {
  runs.push_back("halting");
  SetExitHandler(olderHandler);
  Halt(9);
}

class ExitChain : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    runs.clear();
  }
  // Older registered first, newer on top of it.
  static void RegisterBoth() {
    SetExitHandler(OlderHandler);
    olderHandler = GetExitHandler();
    SetExitHandler(NewerHandler);
  }
};

TEST_F(ExitChain, RunsEachHandlerOnceNewestFirst) {
  SetExitHandler(CountingHandler);
  RunExitChain();
  RunExitChain();
  EXPECT_EQ(runs, (std::vector<std::string>{"count"}));
}

TEST_F(ExitChain, HaltRunsTheChainNewestFirstThenEndsWithTheCode) {
  RegisterBoth();
  int code = sim::RunUntilHalt([] {
    Halt(3);
    runs.push_back("after halt");
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ExitCode(), 3);
  EXPECT_EQ(runs, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(GetExitHandler(), nullptr);
}

TEST_F(ExitChain, HaltInsideTheChainEndsAtOnceWithTheFirstCode) {
  SetExitHandler(OlderHandler);
  olderHandler = GetExitHandler();
  SetExitHandler(HaltingHandler);
  EXPECT_EQ(sim::RunUntilHalt([] { Halt(4); }), 4);
  EXPECT_EQ(ExitCode(), 4);
  EXPECT_EQ(runs, (std::vector<std::string>{"halting"}));
}

TEST_F(ExitChain, RunErrorWritesTheLineRunsTheChainAndEndsWithTheNumber) {
  RegisterBoth();
  EXPECT_EQ(sim::RunUntilHalt([] { RunError(2); }), 2);
  EXPECT_EQ(runs, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(sim::PlainLines(), (std::vector<std::string>{"Runtime error 2"}));
  EXPECT_EQ(sim::RowText(1).substr(0, 16), "Runtime error 2 ");
}

TEST_F(ExitChain, RunWithoutHaltReportsNoEnd) {
  EXPECT_EQ(sim::RunUntilHalt([] {}), -1);
}

}  // namespace
