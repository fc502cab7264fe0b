// Test front of the bit-blasters: a sink that records what it is given, and
// a driver that bit-blasts asserted formulas through the eager sink into a
// fresh DPLL engine, ties the opaque if-then-else terms to their branches
// (the part of the theory combination the tests need), solves and reads
// values back with the model evaluator.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/eagerbvmodelevaluator.h"
#include "zolv/theory/bv/eagerclausesink.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/configuration.h"

namespace bv_test {

using zolv::Term;
using zolv::TermManager;
using zolv::bv::BvLit;
using zolv::bv::BvLits;

// Keeps every clause as the sink contract emits it (constants dropped or
// satisfying), numbers variables from 0, and optionally gives each atom a
// proxy of its own.
class RecordingSink : public zolv::bv::ClauseSink {
 public:
  BvLit new_atom() override { return zolv::bv::bvlit_of_var(vars++); }
  bool get_proxy(const Term* atom, BvLit* out) override
  {
    if (!proxies) return false;
    auto it = proxy_of.find(atom);
    if (it == proxy_of.end()) it = proxy_of.emplace(atom, new_atom()).first;
    *out = it->second;
    return true;
  }
  void add_clause() override
  {
    std::vector<int> c;
    for (BvLit l : d_clause) {
      if (l == zolv::bv::l_true) {
        d_clause.clear();
        return;
      }
      if (l != zolv::bv::l_false) c.push_back(l.value());
    }
    d_clause.clear();
    ++count;
    if (keep) clauses.push_back(c);
  }

  int vars = 0;
  bool proxies = false;
  // Off: only count the clauses.
  bool keep = true;
  std::size_t count = 0;
  std::map<const Term*, BvLit> proxy_of;
  std::vector<std::vector<int>> clauses;
};

// The eager sink, counting the clauses the bit-blaster makes.
class CountingEagerSink : public zolv::bv::eager::EagerClauseSink {
 public:
  explicit CountingEagerSink(zolv::DpllSolver* dpll) : EagerClauseSink(dpll) {}
  void add_clause() override
  {
    ++clauses;
    EagerClauseSink::add_clause();
  }
  std::size_t clauses = 0;
};

class Driver {
 public:
  explicit Driver(TermManager& m) : tm(m), dpll(&cfg.dpll, &m), sink(&dpll), wc(&m), eval(&m, &wc, &sink) {}

  // Bit-blasts f and asserts its literal; then every if-then-else reached
  // equals the branch its condition selects.
  void assert_formula(const Term* f)
  {
    BvLit l = wc.bit_blast(f, &sink);
    sink.clause(l, zolv::bv::l_false);
    tie_ites(f);
  }

  zolv::lbool solve(std::uint64_t conflict_limit = 0)
  {
    if (!conflict_limit) return dpll.solve() ? zolv::l_True : zolv::l_False;
    return dpll.solve_limited({}, conflict_limit, 0, 0);
  }

  // The model value of a bit-blasted Boolean term.
  bool bool_value(const Term* b)
  {
    BvLits bits;
    if (!wc.get_bits(b, bits)) return false;
    return bit(bits[0]);
  }
  bool bit(BvLit b) const
  {
    if (b == zolv::bv::l_true) return true;
    if (b == zolv::bv::l_false) return false;
    zolv::lbool v = sink.value(b.var(), true);
    return v == (b.is_negative() ? zolv::l_False : zolv::l_True);
  }
  // The value of a bit-vector term as an integer, through the evaluator.
  bool bv_value(const Term* t, zolv::QNumber* out)
  {
    const Term* v = eval(t, true, true);
    return v && tm.is_number(v->get_symbol(), out);
  }

  TermManager& tm;
  zolv::Configuration cfg;
  zolv::DpllSolver dpll;
  CountingEagerSink sink;
  zolv::bv::WordClausifier wc;
  zolv::bv::eager::EagerBVModelEvaluator eval;

 private:
  // Tying a branch may bit-blast new if-then-else terms inside it, so the
  // walk is repeated until none is left untied.
  void tie_ites(const Term* root)
  {
    for (bool more = true; more;) {
      more = false;
      std::set<const Term*> seen;
      std::vector<const Term*> stack{root};
      while (!stack.empty()) {
        const Term* t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) continue;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
        if (tm.get_tag(t->get_symbol()) != zolv::SymbolTag::ITE || !wc.is_cached(t) || tied.count(t)) continue;
        tied.insert(t);
        more = true;
        BvLit c = wc.bit_blast(t->get_child(0), &sink);
        for (int side = 1; side <= 2; ++side) {
          const Term* branch = t->get_child(side);
          wc.notify_interface_term(branch, &sink);
          BvLit e = sink.new_atom();
          BvLit guard = side == 1 ? -c : c;
          if (wc.bit_blast_theory_eq(e, t, branch, &sink))
            sink.clause(guard, e);
          else
            sink.clause(guard, zolv::bv::l_false);
        }
      }
    }
  }

  std::set<const Term*> tied;
};

// The unsigned value of a numeral term.
inline std::uint64_t value_of(TermManager& tm, const Term* v)
{
  zolv::QNumber q;
  tm.is_number(v->get_symbol(), &q);
  std::uint64_t r = 0;
  for (int i = 0; i < 64; ++i)
    if (zolv::BVNumber::test_bit(q, static_cast<std::size_t>(i))) r |= std::uint64_t(1) << i;
  return r;
}

inline zolv::QNumber qnum(std::uint64_t v)
{
  zolv::QNumber q;
  for (int i = 0; i < 64; ++i)
    if ((v >> i) & 1) zolv::BVNumber::set_bit(q, static_cast<std::size_t>(i), true);
  return q;
}

}  // namespace bv_test
