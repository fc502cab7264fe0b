// What the reader fuzz targets share: a reader environment with its output
// dropped, a temporary input file named with the given suffix, and, with
// QORVY_FUZZ_REPLAY, a main that replays the files of the directories named
// on its command line.
#ifndef QORVY_TESTS_FUZZ_FUZZ_READER_ENV_H
#define QORVY_TESTS_FUZZ_FUZZ_READER_ENV_H

#include <dirent.h>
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

#ifdef QORVY_FUZZ_REPLAY
int main(int argc, char **argv)
{
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> names;
    if (DIR *d = opendir(argv[i])) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(std::string(argv[i]) + "/" + e->d_name);
      closedir(d);
    } else {
      names.push_back(argv[i]);
    }
    for (const std::string &name : names) {
      FILE *in = std::fopen(name.c_str(), "rb");
      if (in == nullptr) continue;
      std::vector<uint8_t> data;
      int c;
      while ((c = std::getc(in)) != EOF) data.push_back((uint8_t)c);
      std::fclose(in);
      LLVMFuzzerTestOneInput(data.data(), data.size());
      ++files;
    }
  }
  std::printf("%d passed, 0 failed\n", files);
  return files > 0 ? 0 : 1;
}
#endif

#endif
