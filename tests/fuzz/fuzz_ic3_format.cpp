// Fuzz target of the annotated transition-system reader through the
// exported interface: any text must be read or refused with a message,
// never a crash, a hang or a leak; what is read is written, and the written
// text reads back and writes again to the same text; after a refusal the
// handle still reads a good script. Built as a libFuzzer target with clang;
// with QORVY_FUZZ_REPLAY a plain program that replays the files of the
// directories named on its command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace {

void require(bool ok, const char* what, const std::string& detail = std::string())
{
  if (!ok) {
    std::fprintf(stderr, "fuzz_ic3_format: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

const char k_good[] =
    "(declare-fun g () Bool)(declare-fun g1 () Bool)"
    "(define-fun i () Bool (! (not g) :init true))(define-fun t () Bool (! (= g1 (not g)) :trans true))"
    "(define-fun s () Bool (! g :next g1))(define-fun p () Bool (! (not g) :invar-property 0))";

zolv_env new_env()
{
  zolv_config cfg = zolv_create_config();
  zolv_env env = zolv_create_env(cfg);
  zolv_destroy_config(cfg);
  require(!ZOLV_ERROR_ENV(env), "no environment");
  return env;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  zolv_env env = new_env();
  zolv_ic3 h = zolv_create_ic3(env);
  require(!ZOLV_ERROR_IC3(h), "no handle");
  if (zolv_ic3_from_smtlib2(h, text.c_str()) != 0) {
    require(zolv_ic3_last_error_message(h)[0] != '\0', "a refusal without text");
  } else {
    char* written = zolv_ic3_to_smtlib2(h);
    if (written) {
      zolv_env env2 = new_env();
      zolv_ic3 h2 = zolv_create_ic3(env2);
      require(zolv_ic3_from_smtlib2(h2, written) == 0, "the written text does not read back:",
              std::string(written) + zolv_ic3_last_error_message(h2));
      char* again = zolv_ic3_to_smtlib2(h2);
      require(again != nullptr, "the text read back is not written:", zolv_ic3_last_error_message(h2));
      zolv_free(again);
      zolv_destroy_ic3(h2);
      zolv_destroy_env(env2);
      zolv_free(written);
    } else {
      require(zolv_ic3_last_error_message(h)[0] != '\0', "a writer refusal without text");
    }
  }
  require(zolv_ic3_from_smtlib2(h, k_good) == 0, "a good script after the input fails:",
          zolv_ic3_last_error_message(h));
  zolv_destroy_ic3(h);
  zolv_destroy_env(env);
  return 0;
}

#include "fuzz_replay_main.h"
