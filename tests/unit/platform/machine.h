// A fresh simulated machine per test; the test fails when it leaves a
// resource live.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/os.h"
#include "platform/sim/sim.h"

namespace simtest {

namespace os = tev::os;
namespace sim = tev::sim;

class Machine : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override {
    sim::ClearFaults();
    if (!HasFatalFailure()) ExpectNothingLive();
    sim::Reset();
  }
  static void ExpectNothingLive() {
    for (int r = 0; r < static_cast<int>(sim::Resource::Count); ++r)
      EXPECT_EQ(sim::Live(static_cast<sim::Resource>(r)), 0) << sim::LiveSummary();
  }
};

inline uint64_t Bits(os::Handle h) { return reinterpret_cast<uintptr_t>(h); }

}  // namespace simtest
