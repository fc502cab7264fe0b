// Fuzz target of the kzs contract reader: any input, read from a file or a
// string, as a specification or as a lone formula, must give a parse tree or a
// reported error, never a crash, a hang or a leak. Built as a libFuzzer
// target with clang; with QORVY_FUZZ_REPLAY it replays the files of the
// directories named on its command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/kesto/parser/kestoParser.h"
#include "core/utils/TamrixEnv.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "fuzz/fuzz_reader_env.h"
#include "support/framework_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  qorvy_fuzz::FuzzEnv &f = qorvy_fuzz::fuzz_env(".kzs");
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
