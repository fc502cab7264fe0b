// Fuzz target of the model reader: any input must give a parse tree or a
// reported error, never a crash, a hang or a leak. Built as a libFuzzer
// target with clang; with QORVY_FUZZ_REPLAY it is a plain program that
// replays the files of the directories named on its command line (CI under
// g++).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/big_stack.h"
#include "core/utils/ustring.h"
#include "fuzz/fuzz_reader_env.h"
#include "support/framework_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  qorvy_fuzz::FuzzEnv &f = qorvy_fuzz::fuzz_env(".smv");
  FILE *out = std::fopen(f.path.c_str(), "wb");
  if (out == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);
  // Lax and strict reading take different recovery paths.
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(f.env, ENV_OPTS_HANDLER));
  OptsHandler_set_option_value(opts, "parser_is_lax", size % 2 == 0 ? "1" : "0");
  auto read = [&] {
    ErrorMgr_protect(f.errmgr, [&] { Parser_ReadSMVFromFile(f.env, f.path.c_str()); });
  };
  // Nesting can be as deep as the input is long; a long input is read as
  // the program reads it, on a big stack (a short one fits any thread's).
  if (size > 16384) Utils_run_on_big_stack(read);
  else read();
  std::remove(f.path.c_str());
  return 0;
}
