// sparse_nets_test.cpp: a design whose netlist names a few nets with huge numbers costs
// memory for the nets it uses, not for the highest number.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/design_builder.h"
#include "sim/sim_control.h"
#include "temp_files.h"

namespace tesvori {
namespace {

// Resident memory of this process, in bytes.
size_t resident_bytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  unsigned long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * 4096 : 0;
}

class SparseNets : public ::testing::TestWithParam<Schedule> {};

TEST_P(SparseNets, HighUnusedNetNumberStaysSmall) {
  // Two inverters in a row; the second drives net 2^26, the only net past 3.
  const std::string far = std::to_string(1u << 26);
  const std::string netlist =
      R"({"modules":{"top":{"attributes":{"top":1},
      "ports":{"a":{"direction":"input","bits":[2]},"y":{"direction":"output","bits":[3]}},
      "cells":{"g":{"type":"$_NOT_","connections":{"A":[2],"Y":[3]}},
               "h":{"type":"INVx1_ASAP7_75t_R","connections":{"A":[3],"Y":[)" + far + R"(]}}},
      "netnames":{"a":{"bits":[2]},"y":{"bits":[3]},"far":{"bits":[)" + far + "]}}}}}";
  testing::TempDir dir;
  const std::string n = dir.write("n.json", netlist), t = dir.write("t.txt", "module top\ncell h\ncell g\n");
  const size_t before = resident_bytes();
  auto built = build_hardware_design(n, t, std::nullopt, std::nullopt, nullptr);
  ASSERT_TRUE(built.ok()) << built.error().full_text();
  HardwareDesign d = std::move(built).value();
  d.set_schedule(GetParam());
  d.set_net(2, 1);
  ASSERT_TRUE(eval(d, {}).ok());
  d.set_net(2, 0);
  ASSERT_TRUE(eval(d, {}).ok());
  const size_t after = resident_bytes();
  ASSERT_GT(before, 0u);
  EXPECT_LT(after - before, size_t{64} << 20) << "resident growth " << ((after - before) >> 20) << " MiB";
  EXPECT_EQ(d.store().get_net(3), 1);
  EXPECT_EQ(d.store().get_net(1u << 26), 0);
  // Settled twice: the far net rose once (its driver reads 0 then 1) and fell once.
  EXPECT_EQ(d.store().rising_count(1u << 26), 1u);
  EXPECT_EQ(d.store().falling_count(1u << 26), 1u);
}

INSTANTIATE_TEST_SUITE_P(EverySchedule, SparseNets,
                         ::testing::Values(Schedule::Waveform, Schedule::EventDriven, Schedule::FullPass));

}  // namespace
}  // namespace tesvori
