// Fuzz target of the native term reader (zolv_from_zolv_string) over a fixed
// set of declarations: any input must give a term or the null term, never a
// crash, a hang or a leak; the same text must read to the same term twice,
// and the reader must stay usable after every input. Built as a libFuzzer
// target with clang; with QORVY_FUZZ_REPLAY it is a plain program that
// replays the files of the directories named on its command line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addons/zolvane/enc/zolv_compat.h"

namespace {

void require(bool ok, const char *what, const std::string &detail = std::string())
{
  if (!ok) {
    std::fprintf(stderr, "fuzz_zolv_term_reader: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

struct Names {
  zolv_env env{nullptr};
  zolv_term x{nullptr}, y{nullptr};

  Names()
  {
    zolv_config cfg = zolv_create_config();
    env = zolv_create_env(cfg);
    zolv_destroy_config(cfg);
    require(!ZOLV_ERROR_ENV(env), "no environment");
    zolv_type i = zolv_get_integer_type(env), r = zolv_get_rational_type(env), b = zolv_get_bool_type(env);
    x = konst("x", i);
    y = konst("y", i);
    konst("q", r);
    konst("a", b);
    konst("b", b);
    konst("u", zolv_get_bv_type(env, 8));
    konst("bit", zolv_get_bv_type(env, 1));
    konst("\"m.v[3]__AT1\"", i);
    konst("m", zolv_get_array_type(env, i, i));
    zolv_type args[2] = {i, r};
    zolv_declare_function(env, "f", zolv_get_function_type(env, args, 2, i));
  }
  zolv_term konst(const char *name, zolv_type t)
  {
    return zolv_make_constant(env, zolv_declare_function(env, name, t));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // One environment for all inputs: terms are shared, so a repeated text
  // must give the very same term.
  static Names names;
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str();  // the reader reads a C string
  zolv_term t = zolv_from_zolv_string(names.env, text.c_str());
  zolv_term again = zolv_from_zolv_string(names.env, text.c_str());
  require(t.repr == again.repr, "the same text read twice differs:", text);
  zolv_term probe = zolv_from_zolv_string(names.env, "x = y");
  require(!ZOLV_ERROR_TERM(probe) && probe.repr == zolv_make_equal(names.env, names.x, names.y).repr,
          "the reader is unusable after:", text);
  return 0;
}

#include "fuzz_replay_main.h"
