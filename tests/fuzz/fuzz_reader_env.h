// What the reader fuzz targets share: a reader environment with its output
// dropped, a temporary input file named with the given suffix, and, with
// QORVY_FUZZ_REPLAY, a main that replays the files of the directories named
// on its command line.
#ifndef QORVY_TESTS_FUZZ_FUZZ_READER_ENV_H
#define QORVY_TESTS_FUZZ_FUZZ_READER_ENV_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "support/framework_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace qorvy_fuzz {

struct FuzzEnv {
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env;
  ErrorMgr_ptr errmgr;
  std::string path;

  explicit FuzzEnv(const char *suffix)
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    unset_batch(fw.opts());
    // Both streams are dropped; the stream manager closes them at the end.
    StreamMgr_ptr streams = fw.streams();
    StreamMgr_set_error_stream(streams, std::fopen("/dev/null", "w"));
    StreamMgr_set_output_stream(streams, std::fopen("/dev/null", "w"));
    errmgr = fw.errmgr();
    const char *dir = std::getenv("TEMPDIR");
    path = std::string(dir != nullptr ? dir : "/tmp") + "/qorvy_fuzz_" +
           std::to_string(getpid()) + suffix;
  }

  FuzzEnv(const FuzzEnv &) = delete;
  FuzzEnv &operator=(const FuzzEnv &) = delete;
};

inline FuzzEnv &fuzz_env(const char *suffix)
{
  // Parse trees stay in the node manager until it goes: a fresh
  // environment now and then keeps memory bounded.
  static FuzzEnv *e = nullptr;
  static unsigned runs = 0;
  if (e != nullptr && ++runs % 512 == 0) {
    delete e;
    e = nullptr;
  }
  if (e == nullptr) e = new FuzzEnv(suffix);
  return *e;
}

}  // namespace qorvy_fuzz

#include "fuzz_replay_main.h"

#endif
