// Trace file names of the safety commands.
#include <gtest/gtest.h>

#include <string>

#include "addons/sa/saInt.h"

namespace {

TEST(SaFrame, TraceFileNames)
{
  struct Row {
    const char *prefix;
    int kind, index;
    const char *name;
  } rows[] = {
      {"out_", 0, 3, "out_fault_cfg_3.trc"},
      {"out_", 0, -1, "out_fault_cfg.trc"},
      {"out_", 1, 3, "out_fmea_trace_3.trc"},
      {"", 0, 0, "fault_cfg_0.trc"},
  };
  for (const Row &r : rows) EXPECT_EQ(generate_file_name(r.prefix, r.kind, r.index), r.name);
  // Names are not cut: a long prefix reaches the file system as given.
  const std::string longp(2000, 'p');
  EXPECT_EQ(generate_file_name(longp, 0, 1).size(), 2000u + 15u);
}

}  // namespace
