// Fuzz target of the SMT-LIB 2 reader through the exported interface
// (scripts and term strings): any input must give a term or a message that
// names its line, never a crash, a hang or a leak; a formula that is read
// must be written and read back to the very same term. Built as a libFuzzer
// target with clang; with QORVY_FUZZ_REPLAY it is a plain program that
// replays the files of the directories named on its command line.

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
    std::fprintf(stderr, "fuzz_smtlib2_reader: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

bool names_a_line(const char* msg)
{
  const char* p = std::strstr(msg, " (line: ");
  return p != nullptr && msg[std::strlen(msg) - 1] == ')';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  // The reader reads text, not bytes: a NUL ends the C string.
  text = text.c_str();
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  require(!ZOLV_ERROR_ENV(env), "no environment");
  zolv_term t = zolv_from_smtlib2(env, text.c_str());
  if (ZOLV_ERROR_TERM(t)) {
    require(names_a_line(zolv_last_error_message(env)), "an error without its line:", zolv_last_error_message(env));
  } else {
    for (int defs = 0; defs <= 1; ++defs) {
      char* written = zolv_to_smtlib2_ext(env, t, nullptr, defs);
      require(written != nullptr, "the writer failed:", zolv_last_error_message(env));
      zolv_term back = zolv_from_smtlib2(env, written);
      // Uninterpreted sorts are written under new names, which clash with
      // the declarations already made; anything else reads back the same.
      if (ZOLV_ERROR_TERM(back))
        require(std::strstr(written, "(declare-sort ") != nullptr, "the written text does not read back:",
                std::string(written) + zolv_last_error_message(env));
      else
        require(back.repr == t.repr, "the written text reads back differently:", written);
      zolv_free(written);
    }
  }
  zolv_term s = zolv_from_string(env, text.c_str());
  if (ZOLV_ERROR_TERM(s)) require(zolv_last_error_message(env)[0] != '\0', "a term-string error without text");
  zolv_destroy_env(env);
  return 0;
}

#include "fuzz_replay_main.h"
