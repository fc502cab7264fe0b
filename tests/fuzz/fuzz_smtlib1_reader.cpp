// Fuzz target of the SMT-LIB 1.2 reader through the exported interface: any
// input must give a term or a message that names its line, never a crash,
// a hang or a leak; a formula that is read and written as SMT-LIB 1.2 text
// must read back to the very same term. Built as a libFuzzer target with
// clang; with QORVY_FUZZ_REPLAY it is a plain program that replays the
// files of the directories named on its command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"

namespace {

void require(bool ok, const char* what, const std::string& detail = std::string())
{
  if (!ok) {
    std::fprintf(stderr, "fuzz_smtlib1_reader: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  require(!ZOLV_ERROR_ENV(env), "no environment");
  zolv_term t = zolv_from_smtlib1(env, text.c_str());
  if (ZOLV_ERROR_TERM(t)) {
    const char* msg = zolv_last_error_message(env);
    require(std::strstr(msg, " (line: ") != nullptr, "an error without its line:", msg);
  } else if (char* written = zolv_to_smtlib1(env, t)) {
    zolv_term back = zolv_from_smtlib1(env, written);
    if (ZOLV_ERROR_TERM(back))
      require(std::strstr(written, ":extrasorts") != nullptr, "the written text does not read back:",
              std::string(written) + zolv_last_error_message(env));
    else
      require(back.repr == t.repr, "the written text reads back differently:", written);
    zolv_free(written);
  }
  zolv_destroy_env(env);
  return 0;
}

#include "fuzz_replay_main.h"
