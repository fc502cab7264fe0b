// Shared pieces of the transition-system tests: an environment made the
// way a C caller makes one, handles, and z3 as a black box.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace ic3_test {

struct Env {
  Env()
  {
    cfg = zolv_create_config();
    env = zolv_create_env(cfg);
  }
  ~Env()
  {
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  // Declarations as an SMT-LIB 2 script.
  void declare(const std::string& script)
  {
    zolv_term t = zolv_from_smtlib2(env, script.c_str());
    ASSERT_FALSE(ZOLV_ERROR_TERM(t)) << zolv_last_error_message(env);
  }
  zolv_term term(const std::string& text)
  {
    zolv_term t = zolv_from_string(env, text.c_str());
    EXPECT_FALSE(ZOLV_ERROR_TERM(t)) << text << ": " << zolv_last_error_message(env);
    return t;
  }
  std::string text(zolv_term t)
  {
    char* s = zolv_term_repr(t);
    std::string r = s ? s : "(null)";
    zolv_free(s);
    return r;
  }

  zolv_config cfg;
  zolv_env env;
};

struct Handle {
  explicit Handle(Env& e) : h(zolv_create_ic3(e.env)) {}
  ~Handle() { zolv_destroy_ic3(h); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::string error() const { return zolv_ic3_last_error_message(h); }
  operator zolv_ic3() const { return h; }
  zolv_ic3 h;
};

inline std::string take(char* s)
{
  std::string r = s ? s : "";
  zolv_free(s);
  return r;
}

// z3's output lines on a script; empty when z3 is absent.
inline std::vector<std::string> z3(const std::string& script, int seconds = 60)
{
  static const std::string path = zolv_test::find_program("z3");
  if (path.empty()) return {};
  return zolv_test::run_script(path, {"-smt2", "-T:" + std::to_string(seconds)}, script);
}

// z3's Horn engine as a second opinion: it never decides some of the
// fixtures (even_steps needs a parity invariant), so it gets a short limit
// and an undecided answer is not compared.
inline std::vector<std::string> z3_horn(const std::string& script) { return z3(script, 10); }

inline bool have_z3() { return !zolv_test::find_program("z3").empty(); }

}  // namespace ic3_test
