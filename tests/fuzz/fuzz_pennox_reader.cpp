// Fuzz target of the Pennox reader: any input, read from a file or a string,
// as a whole specification or as one constraint, must give a parse tree or a
// reported error, never a crash, a hang or a leak; an accepted specification
// goes on through compilation, its printer and the instantiation for 0 and 1
// extra objects, which must end the same way. Built as a libFuzzer target
// with clang; with QORVY_FUZZ_REPLAY it replays the files of the
// directories named on its command line.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/pennox/pennox.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "support/framework_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz_pennox_reader {

struct PennoxFuzzEnv {
  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env;
  ErrorMgr_ptr errmgr;
  FILE *sink;
  std::string path;

  PennoxFuzzEnv()
  {
    fw.up_started();
    env = fw.env();
    unset_batch(fw.opts());
    StreamMgr_ptr streams = fw.streams();
    StreamMgr_set_error_stream(streams, std::fopen("/dev/null", "w"));
    StreamMgr_set_output_stream(streams, std::fopen("/dev/null", "w"));
    sink = std::fopen("/dev/null", "w");
    errmgr = fw.errmgr();
    Pennox_Init(env);
    const char *dir = std::getenv("TEMPDIR");
    path = std::string(dir != nullptr ? dir : "/tmp") + "/qorvy_fuzz_" + std::to_string(getpid()) + ".pnx";
  }
  ~PennoxFuzzEnv()
  {
    Pennox_Quit(env);
    if (sink != nullptr) std::fclose(sink);
  }
  PennoxFuzzEnv(const PennoxFuzzEnv &) = delete;
  PennoxFuzzEnv &operator=(const PennoxFuzzEnv &) = delete;
};

PennoxFuzzEnv &pennox_fuzz_env()
{
  // Parse trees stay in the node manager until it goes: a fresh
  // environment now and then keeps memory bounded.
  static PennoxFuzzEnv *e = nullptr;
  static unsigned runs = 0;
  if (e != nullptr && ++runs % 256 == 0) {
    delete e;
    e = nullptr;
  }
  if (e == nullptr) e = new PennoxFuzzEnv();
  return *e;
}

// Compilation, printing and small worlds of an accepted specification.
void pennox_fuzz_go_on(PennoxFuzzEnv &f)
{
  node_ptr tree = Pennox_parsed_tree();
  if (tree == nullptr) return;
  Pennox_ptr spec = nullptr;
  if (!ErrorMgr_protect(f.errmgr, [&] { spec = Pennox_compile(f.env, tree); }) || spec == nullptr) return;
  ErrorMgr_protect(f.errmgr, [&] { Pennox_print(spec, f.sink); });
  for (int n = 0; n <= 1; ++n) {
    Hreltl_ptr h = nullptr;
    bool exhaustive = false;
    ErrorMgr_protect(f.errmgr, [&] { h = Pennox_instantiate(f.env, spec, n, &exhaustive); });
    if (h != nullptr) Hreltl_destroy(h);
  }
  Pennox_destroy(spec);
}

}  // namespace fuzz_pennox_reader

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using namespace fuzz_pennox_reader;
  PennoxFuzzEnv &f = pennox_fuzz_env();
  // The input's length picks the mode; file and string reads both run.
  const bool constraint_only = size % 2 == 1;
  FILE *out = std::fopen(f.path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  FILE *in = std::fopen(f.path.c_str(), "rb");
  if (in != nullptr) {
    int rc = 1;
    ErrorMgr_protect(f.errmgr, [&] { rc = Pennox_parse(f.env, in, constraint_only); });
    std::fclose(in);
    if (rc == 0 && !constraint_only) pennox_fuzz_go_on(f);
  }
  std::remove(f.path.c_str());
  // The string reader stops at the first NUL byte, as a C string does.
  const std::string text(reinterpret_cast<const char *>(data), size);
  int rc = 1;
  ErrorMgr_protect(f.errmgr, [&] { rc = Pennox_parse_from_string(f.env, text.c_str(), !constraint_only); });
  if (rc == 0 && constraint_only) pennox_fuzz_go_on(f);
  return 0;
}

#include "fuzz/fuzz_replay_main.h"
