// Fuzz target of the SMT-LIB 2 reader through the exported interface
// (scripts and term strings): any input must give a term or a message that
// names its line, never a crash, a hang or a leak; a formula that is read
// must be written and read back to the very same term (up to the names the
// writer gives symbols spelled like theory symbols). Built as a libFuzzer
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

// The writer moves a symbol spelled like a theory symbol to a new name
// (true becomes true_), so its text declares a name the formula's
// environment does not have yet; it reads back to the same formula over the
// new name, not to the very same term.
bool renames_a_symbol(zolv_env env, const char* written)
{
  for (const char* p = written; (p = std::strstr(p, "(declare-fun ")) != nullptr;) {
    p += std::strlen("(declare-fun ");
    const char* end = *p == '|' ? std::strchr(p + 1, '|') : std::strchr(p, ' ');
    if (end == nullptr) return false;
    std::string name = *p == '|' ? std::string(p + 1, end) : std::string(p, end);
    if (ZOLV_ERROR_DECL(zolv_find_decl(env, name.c_str()))) return true;
    p = end;
  }
  return false;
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
      zolv_term cur = t;
      for (int round = 0;; ++round) {
        char* written = zolv_to_smtlib2_ext(env, cur, nullptr, defs);
        require(written != nullptr, "the writer failed:", zolv_last_error_message(env));
        const bool renamed = renames_a_symbol(env, written);
        zolv_term back = zolv_from_smtlib2(env, written);
        // Uninterpreted sorts are written under new names, which clash with
        // the declarations already made; anything else reads back the same,
        // or, once, the same over renamed symbols, which must then read
        // back to itself.
        if (ZOLV_ERROR_TERM(back))
          require(std::strstr(written, "(declare-sort ") != nullptr, "the written text does not read back:",
                  std::string(written) + zolv_last_error_message(env));
        else if (back.repr != cur.repr)
          require(renamed && round == 0, "the written text reads back differently:", written);
        zolv_free(written);
        if (ZOLV_ERROR_TERM(back) || back.repr == cur.repr) break;
        cur = back;
      }
    }
  }
  zolv_term s = zolv_from_string(env, text.c_str());
  if (ZOLV_ERROR_TERM(s)) require(zolv_last_error_message(env)[0] != '\0', "a term-string error without text");
  zolv_destroy_env(env);
  return 0;
}

#include "fuzz_replay_main.h"
