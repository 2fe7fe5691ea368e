// The small parts the hosted programs share: the time of day over a
// monotonic clock, the bell's limit, the key ring.
#include <gtest/gtest.h>

#include "platform/hosted/bell_limit.h"
#include "platform/hosted/day_clock.h"
#include "platform/hosted/key_ring.h"

namespace {

constexpr uint64_t kHour = 3600u * 1000u;

// The answer is the anchor's time of day plus the time elapsed since, modulo a day: 12:00 plus 30
// hours makes 42 hours, so 18:00. In the second row 18:10 plus 5 minutes and 990 ms gives 18:15:00
// and 99 hundredths.
TEST(DayClock, FollowsTheMonotonicClockFromItsAnchorAndWrapsAtMidnight) {
  struct Case {
    uint64_t anchorMsOfDay;
    uint64_t elapsedMs;
    TimeOfDay want;
  };
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}},
      {18 * kHour + 10 * 60000u, 5 * 60000u + 990, {18, 15, 0, 99}},
      {23 * kHour + 59 * 60000u + 59000u, 1000, {0, 0, 0, 0}},  // midnight
      {12 * kHour, 30 * kHour, {18, 0, 0, 0}},                  // a day and more
  };
  for (const Case& c : cases) {
    DayClock clock = {};
    // The clock reading at the anchor is not 0, so an answer taken from the raw reading instead of
    // the difference would fail.
    DayClockAnchor(&clock, c.anchorMsOfDay, 1000000);
    const TimeOfDay got = DayClockAt(&clock, 1000000 + c.elapsedMs);
    EXPECT_EQ(got.hour, c.want.hour) << c.anchorMsOfDay << " + " << c.elapsedMs;
    EXPECT_EQ(got.minute, c.want.minute) << c.anchorMsOfDay << " + " << c.elapsedMs;
    EXPECT_EQ(got.second, c.want.second) << c.anchorMsOfDay << " + " << c.elapsedMs;
    EXPECT_EQ(got.hundredths, c.want.hundredths) << c.anchorMsOfDay << " + " << c.elapsedMs;
  }
}

TEST(BellLimit, RingsFourTimesInAnySecond) {
  BellLimit limit = {};
  for (int i = 0; i < kBellsPerSecond; ++i) {
    EXPECT_TRUE(BellAllowed(&limit, 5000 + i));
  }
  EXPECT_FALSE(BellAllowed(&limit, 5500));
  EXPECT_FALSE(BellAllowed(&limit, 5999));
  EXPECT_TRUE(BellAllowed(&limit, 6000));  // a second after the first
  // Only the bell at 5000 has left the window; the one allowed just above took its place, so there
  // is no room for another.
  EXPECT_FALSE(BellAllowed(&limit, 6000));
}

TEST(KeyRing, KeepsOrderAcrossItsEndAndDropsWhatFindsItFull) {
  KeyRing ring = {};
  uint8_t bytes[kKeyRingSize];
  for (size_t i = 0; i < sizeof bytes; ++i) {
    bytes[i] = static_cast<uint8_t>(i);
  }
  // Filling and emptying 1000 places first moves the ring's start, so the full load below has to
  // wrap past the end of the storage.
  KeyRingPush(&ring, bytes, 1000);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(KeyRingTake(&ring), static_cast<uint8_t>(i));
  }
  KeyRingPush(&ring, bytes, sizeof bytes);
  const uint8_t extra[2] = {0xAA, 0xBB};
  KeyRingPush(&ring, extra, 2);  // full: dropped
  EXPECT_EQ(KeyRingRoom(ring), 0);
  for (size_t i = 0; i < sizeof bytes; ++i) {
    ASSERT_EQ(KeyRingTake(&ring), bytes[i]);
  }
  // An empty ring gives 0, just as a stored 0 byte does, so the value alone cannot tell them
  // apart.
  EXPECT_EQ(KeyRingTake(&ring), 0);
  EXPECT_EQ(KeyRingRoom(ring), kKeyRingSize);
}

}  // namespace
