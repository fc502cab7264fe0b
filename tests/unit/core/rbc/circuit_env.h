// Fixture of the circuit tests: a core environment with one circuit
// manager, an evaluator of circuits written apart from the constructors,
// random formulas with their own evaluator, and capture of internal errors.
#ifndef QORVY_TESTS_UNIT_CORE_RBC_CIRCUIT_ENV_H
#define QORVY_TESTS_UNIT_CORE_RBC_CIRCUIT_ENV_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/rbc/rbc.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Slist.h"
#include "support/framework_env.h"

namespace qorvy_test {

// The value of f when variable index i has value(i): bottom up over the
// DAG's vertices, by their meaning (constant, variable, AND, IFF, ITE).
inline bool rbc_eval(Rbc f, const std::function<bool(int)> &value)
{
  std::unordered_map<Dag_Vertex *, bool> memo;
  std::vector<std::pair<Dag_Vertex *, bool>> stack = {{Dag_VertexGetRef(f), false}};
  while (!stack.empty()) {
    auto [v, expanded] = stack.back();
    stack.pop_back();
    if (memo.count(v) != 0) continue;
    if (!expanded && v->numSons > 0) {
      stack.push_back({v, true});
      for (int i = 0; i < v->numSons; ++i) stack.push_back({Dag_VertexGetRef(v->outList[i]), false});
      continue;
    }
    auto son = [&](int i) {
      return memo.at(Dag_VertexGetRef(v->outList[i])) != (Dag_VertexIsSet(v->outList[i]) != 0);
    };
    bool r = false;
    switch (v->symbol) {
      case RBCTOP: r = true; break;
      case RBCVAR: r = value((int)v->data); break;
      case RBCAND: r = son(0) && son(1); break;
      case RBCIFF: r = son(0) == son(1); break;
      case RBCITE: r = son(0) ? son(1) : son(2); break;
      default: ADD_FAILURE() << "symbol " << v->symbol;
    }
    memo[v] = r;
  }
  return memo.at(Dag_VertexGetRef(f)) != (Dag_VertexIsSet(f) != 0);
}

// Whether f and g agree on every assignment of variables 0..n-1.
inline bool rbc_equivalent(Rbc f, Rbc g, int n)
{
  for (uint32_t a = 0; a < (1u << n); ++a) {
    auto value = [a](int i) { return ((a >> i) & 1) != 0; };
    if (rbc_eval(f, value) != rbc_eval(g, value)) return false;
  }
  return true;
}

// A random formula as a tree, evaluated on its own.
struct Formula {
  enum Op { kVar, kTrue, kFalse, kNot, kAnd, kOr, kIff, kXor, kIte } op;
  int var = 0;
  std::vector<Formula> sons;

  bool eval(uint32_t a) const
  {
    switch (op) {
      case kVar: return ((a >> var) & 1) != 0;
      case kTrue: return true;
      case kFalse: return false;
      case kNot: return !sons[0].eval(a);
      case kAnd: return sons[0].eval(a) && sons[1].eval(a);
      case kOr: return sons[0].eval(a) || sons[1].eval(a);
      case kIff: return sons[0].eval(a) == sons[1].eval(a);
      case kXor: return sons[0].eval(a) != sons[1].eval(a);
      case kIte: return sons[0].eval(a) ? sons[1].eval(a) : sons[2].eval(a);
    }
    return false;
  }

  Rbc build(Rbc_Manager *m) const
  {
    switch (op) {
      case kVar: return Rbc_GetIthVar(m, var);
      case kTrue: return Rbc_GetOne(m);
      case kFalse: return Rbc_GetZero(m);
      case kNot: return Rbc_MakeNot(m, sons[0].build(m));
      case kAnd: return Rbc_MakeAnd(m, sons[0].build(m), sons[1].build(m), 0);
      case kOr: return Rbc_MakeOr(m, sons[0].build(m), sons[1].build(m), 0);
      case kIff: return Rbc_MakeIff(m, sons[0].build(m), sons[1].build(m), 0);
      case kXor: return Rbc_MakeXor(m, sons[0].build(m), sons[1].build(m), 0);
      case kIte: return Rbc_MakeIte(m, sons[0].build(m), sons[1].build(m), sons[2].build(m), 0);
    }
    return nullptr;
  }

  // Random over variables 0..vars-1; small depths reuse variables often, so
  // the simplification rules fire.
  static Formula random(std::mt19937 &rng, int vars, int depth)
  {
    Formula f;
    int pick = (int)(rng() % (depth <= 0 ? 2 : 12));
    if (depth <= 0 || pick < 2) {
      if (rng() % 16 == 0) {
        f.op = rng() % 2 ? kTrue : kFalse;
      } else {
        f.op = kVar;
        f.var = (int)(rng() % (uint32_t)vars);
      }
      return f;
    }
    static const Op ops[] = {kNot, kAnd, kAnd, kOr, kIff, kXor, kIte, kNot, kAnd, kOr};
    f.op = ops[(pick - 2) % 10];
    int arity = f.op == kNot ? 1 : f.op == kIte ? 3 : 2;
    for (int i = 0; i < arity; ++i) f.sons.push_back(random(rng, vars, depth - 1));
    return f;
  }
};

// The clauses of a conversion, in the order they were pushed.
inline std::vector<std::vector<int>> clauses_of(Slist_ptr list)
{
  std::vector<std::vector<int>> out;
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    std::vector<int> c;
    for (const int *p = (const int *)Siter_element(it); *p != 0; ++p) c.push_back(*p);
    out.insert(out.begin(), c);
  }
  return out;
}

inline std::vector<int> ints_of(Slist_ptr list)
{
  std::vector<int> out;
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it))
    out.insert(out.begin(), (int)(intptr_t)Siter_element(it));
  return out;
}

inline void free_clauses(Slist_ptr list)
{
  while (!Slist_is_empty(list)) std::free(Slist_pop(list));
  Slist_destroy(list);
}

class CircuitTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<kCoreLayer>();
    mgr = Rbc_ManagerAlloc(fw.env(), 0);
  }
  void TearDown() override
  {
    Rbc_ManagerFree(mgr);
    fw.down();
  }

  Rbc var(int i) { return Rbc_GetIthVar(mgr, i); }
  Rbc one() { return Rbc_GetOne(mgr); }
  Rbc zero() { return Rbc_GetZero(mgr); }
  Rbc neg(Rbc f) { return Rbc_MakeNot(mgr, f); }
  Rbc conj(Rbc a, Rbc b) { return Rbc_MakeAnd(mgr, a, b, 0); }
  Rbc disj(Rbc a, Rbc b) { return Rbc_MakeOr(mgr, a, b, 0); }
  Rbc iff(Rbc a, Rbc b) { return Rbc_MakeIff(mgr, a, b, 0); }
  Rbc ite(Rbc c, Rbc t, Rbc e) { return Rbc_MakeIte(mgr, c, t, e, 0); }

  // The error stream's text of an error the work raised ("" when none).
  std::string error_of(const std::function<void()> &work)
  {
    FILE *errors = fw.capture_errors();
    bool finished = ErrorMgr_protect(fw.errmgr(), work);
    std::string text = FrameworkEnv::read_file(errors);
    fw.restore_streams();
    return finished ? "" : text;
  }

  // What a writer prints.
  std::string printed(const std::function<void(FILE *)> &write)
  {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    write(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }

  FrameworkEnv fw;
  Rbc_Manager *mgr = nullptr;
};

}  // namespace qorvy_test

#endif
