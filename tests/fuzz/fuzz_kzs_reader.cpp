// Fuzz target of the kzs contract reader: any input, read from a file or a
// string, as a specification or as a lone formula, must give a parse tree or a
// reported error, never a crash, a hang or a leak. Built as a libFuzzer
// target with clang; with QORVY_FUZZ_REPLAY it replays the files of the
// directories named on its command line.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/kesto/parser/kestoParser.h"
#include "core/cinit/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "support/framework_env.h"

namespace {

struct FuzzEnv {
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env;
  ErrorMgr_ptr errmgr;
  std::string path;

  FuzzEnv()
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    unset_batch(fw.opts());
    StreamMgr_ptr streams = fw.streams();
    StreamMgr_set_error_stream(streams, std::fopen("/dev/null", "w"));
    StreamMgr_set_output_stream(streams, std::fopen("/dev/null", "w"));
    errmgr = fw.errmgr();
    const char *dir = std::getenv("TEMPDIR");
    path = std::string(dir != nullptr ? dir : "/tmp") + "/qorvy_fuzz_" +
           std::to_string(getpid()) + ".kzs";
  }

  FuzzEnv(const FuzzEnv &) = delete;
  FuzzEnv &operator=(const FuzzEnv &) = delete;
};

FuzzEnv &fuzz_env()
{
  // Parse trees stay in the node manager until it goes: a fresh
  // environment now and then keeps memory bounded.
  static FuzzEnv *e = nullptr;
  static unsigned runs = 0;
  if (e != nullptr && ++runs % 512 == 0) {
    delete e;
    e = nullptr;
  }
  if (e == nullptr) e = new FuzzEnv();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzEnv &f = fuzz_env();
  // The input's length picks the mode; file and string reads both run.
  const bool expression_only = size % 2 == 1;
  FILE *out = std::fopen(f.path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  ErrorMgr_protect(f.errmgr, [&] {
    KestoParser_ReadKZSFromFile(f.env, f.path.c_str(), expression_only);
  });
  std::remove(f.path.c_str());
  // The string reader stops at the first NUL byte, as a C string does.
  const std::string text(reinterpret_cast<const char *>(data), size);
  ErrorMgr_protect(f.errmgr, [&] {
    KestoParser_ReadKZSFromString(f.env, text.c_str(), !expression_only);
  });
  return 0;
}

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
