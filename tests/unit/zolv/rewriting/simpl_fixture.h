// A term manager with the standard simplifier installed and switched on.
#pragma once

#include <gtest/gtest.h>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"

namespace zolv_test {

using namespace zolv;

struct Simplifying : ::testing::Test {
  TermManager m;
  StdTermSimplifier simp{&m};
  Simplifying()
  {
    m.set_simplifier(&simp);
    m.enable_simplifications(true);
  }
  ~Simplifying() override { m.set_simplifier(nullptr); }

  const Term* var(const std::string& name, const DataType* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term* num(long n) { return m.make_number(QNumber(n)); }
  const Term* num(long n, long d) { return m.make_number(QNumber(n, d)); }
  const Term* bv(long v, unsigned long w) { return m.make_bv_number(QNumber(v), w); }
  // The term built with simplification off.
  template <class F>
  const Term* raw(F build)
  {
    m.enable_simplifications(false);
    const Term* t = build();
    m.enable_simplifications(true);
    return t;
  }
};

}  // namespace zolv_test
