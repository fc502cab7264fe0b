// Shared pieces of the interface tests: an environment made the way a C
// caller makes one, and small Boolean formulas that the tests evaluate
// themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"

namespace api_test {

typedef std::vector<std::pair<const char*, const char*>> Options;

// A string the interface hands out, copied and given back.
inline std::string take(char* s)
{
  std::string r = s ? s : "<null>";
  zolv_free(s);
  return r;
}

inline bool same(zolv_term a, zolv_term b) { return a.repr == b.repr; }

// A configuration and an environment over it, destroyed in that order's
// reverse.
struct Env {
  explicit Env(const Options& options = {})
  {
    cfg = zolv_create_config();
    for (auto& [k, v] : options) EXPECT_EQ(zolv_set_option(cfg, k, v), 0) << k;
    env = zolv_create_env(cfg);
  }
  ~Env()
  {
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  zolv_term bool_const(const std::string& name)
  {
    return zolv_make_constant(env, zolv_declare_function(env, name.c_str(), zolv_get_bool_type(env)));
  }
  zolv_term int_const(const std::string& name)
  {
    return zolv_make_constant(env, zolv_declare_function(env, name.c_str(), zolv_get_integer_type(env)));
  }
  std::string error() const { return zolv_last_error_message(env); }

  zolv_config cfg;
  zolv_env env;
};

// A Boolean formula over variables 0..n-1 as a tree of the test's own.
struct Formula {
  enum Kind { VAR, NOT, AND, OR, IFF } kind;
  int var = 0;
  std::vector<Formula> kids;

  bool eval(std::uint32_t bits) const
  {
    switch (kind) {
      case VAR: return (bits >> var) & 1;
      case NOT: return !kids[0].eval(bits);
      case AND: return kids[0].eval(bits) && kids[1].eval(bits);
      case OR: return kids[0].eval(bits) || kids[1].eval(bits);
      case IFF: return kids[0].eval(bits) == kids[1].eval(bits);
    }
    return false;
  }

  zolv_term build(zolv_env env, const std::vector<zolv_term>& vars) const
  {
    switch (kind) {
      case VAR: return vars[var];
      case NOT: return zolv_make_not(env, kids[0].build(env, vars));
      case AND: return zolv_make_and(env, kids[0].build(env, vars), kids[1].build(env, vars));
      case OR: return zolv_make_or(env, kids[0].build(env, vars), kids[1].build(env, vars));
      case IFF: return zolv_make_iff(env, kids[0].build(env, vars), kids[1].build(env, vars));
    }
    return zolv_term{nullptr};
  }

  static Formula random(std::mt19937& rng, int nvars, int depth)
  {
    Formula f;
    if (depth == 0 || rng() % 4 == 0) {
      f.kind = VAR;
      f.var = static_cast<int>(rng() % nvars);
      if (rng() % 2) return Formula{NOT, 0, {f}};
      return f;
    }
    f.kind = static_cast<Kind>(1 + rng() % 4);
    f.kids.push_back(random(rng, nvars, depth - 1));
    if (f.kind != NOT) f.kids.push_back(random(rng, nvars, depth - 1));
    return f;
  }
};

}  // namespace api_test
