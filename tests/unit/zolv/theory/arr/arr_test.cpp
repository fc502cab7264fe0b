// The array solvers: random array formulas decided in both modes under the
// lemma options against z3, every handed-out lemma valid in z3 (sampled),
// the seed files, the front's lemma records, lemmas on demand, the model
// builder, the cardinality checker, the structure dump and deep store
// chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/env/model_check.h"
#include "unit/zolv/theory/euf/uf_support.h"
#include "support/shared_data.h"
#include "zolv/theory/arr/arrsolverinterface.h"
#include "zolv/theory/arr/arrsolverlod.h"
#include "zolv/theory/euf/cardinalitychecker.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using zolv::ArrSolverInterface;
using zolv::Configuration;
using zolv::DataType;
using zolv::Environment;
using zolv::Term;
using zolv::TermManager;
using zolv::Symbol;
using zolv::TheoryLit;
using uf_test::TempDir;
using uf_test::z3_path;

// Random formulas over Int -> Int arrays a0..a2, one Int -> (Int -> Int)
// array n, Int constants i0..i3 and x0..x2: select/store chains up to depth
// 8, constant arrays, ite over arrays, equalities and disequalities
// between arrays and between reads, and linear atoms over the Int
// constants. Reads sit in equalities only: the arithmetic solver takes no
// atom over array terms yet.
class ArrayGen {
 public:
  ArrayGen(TermManager* m, unsigned seed) : m(m), rng(seed)
  {
    const DataType* I = m->get_int_type();
    arr = m->get_array_type(I, I);
    nested = m->get_array_type(I, arr);
    for (int k = 0; k < 3; ++k) arrays.push_back(m->make_constant(m->make_symbol("a" + std::to_string(k), arr)));
    n = m->make_constant(m->make_symbol("n", nested));
    for (int k = 0; k < 4; ++k) idx.push_back(m->make_constant(m->make_symbol("i" + std::to_string(k), I)));
    for (int k = 0; k < 3; ++k) vals.push_back(m->make_constant(m->make_symbol("x" + std::to_string(k), I)));
  }

  int pick(int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); }

  const Term* index()
  {
    if (pick(5) == 0) return m->make_number(pick(3));
    return idx[pick(static_cast<int>(idx.size()))];
  }
  const Term* element(int depth)
  {
    int c = pick(6);
    if (c == 0) return m->make_number(pick(3));
    if (c <= 2 && depth > 0) return m->make_array_read(array(depth - 1), index());
    return vals[pick(static_cast<int>(vals.size()))];
  }
  // Chains are built bottom up, so their depth costs no recursion here.
  const Term* array(int depth)
  {
    const Term* a;
    int c = pick(10);
    if (c == 0)
      a = m->make_array_const(arr, m->make_number(pick(2)));
    else if (c == 1)
      a = m->make_array_read(n, index());
    else
      a = arrays[pick(static_cast<int>(arrays.size()))];
    int writes = depth > 0 ? pick(depth + 1) : 0;
    for (int k = 0; k < writes; ++k) a = m->make_array_write(a, index(), element(0));
    if (depth > 0 && pick(8) == 0) a = m->make_term_ite(atom(0), a, arrays[pick(3)]);
    return a;
  }
  const Term* atom(int depth)
  {
    switch (pick(depth > 0 ? 5 : 2)) {
      case 0: return m->make_leq(vals[pick(3)], m->make_plus(idx[pick(4)], m->make_number(pick(3))));
      case 1: return m->make_equal(idx[pick(4)], idx[pick(4)]);
      case 2: return m->make_equal(array(depth), array(depth));
      case 3: return m->make_equal(m->make_array_read(array(depth), index()), element(depth));
      default: return m->make_equal(m->make_array_read(array(depth), index()), m->make_array_read(array(depth), index()));
    }
  }
  const Term* formula(int atoms)
  {
    const Term* f = m->make_true();
    for (int k = 0; k < atoms; ++k) {
      const Term* a = atom(1 + pick(8));
      if (pick(3) == 0) a = m->make_not(a);
      if (pick(4) == 0) a = m->make_or(a, m->make_not(atom(2)));
      f = m->make_and(f, a);
    }
    return f;
  }

  TermManager* m;
  std::mt19937 rng;
  const DataType* arr;
  const DataType* nested;
  std::vector<const Term*> arrays, idx, vals;
  const Term* n;
};

struct Setting {
  int mode;
  bool lazy, permanent;
  int max_row;
};

const Setting kSettings[] = {
    {0, true, false, 0}, {0, false, false, 0}, {0, true, true, 0}, {0, true, false, 2},
    {1, true, false, 0}, {1, false, false, 0}, {1, true, true, 0}, {1, true, false, 2},
};

std::string setting_text(const Setting& s)
{
  return "mode " + std::to_string(s.mode) + " lazy " + std::to_string(s.lazy) + " permanent " +
         std::to_string(s.permanent) + " max_row " + std::to_string(s.max_row);
}

// 1 sat, 0 unsat; -2 when an atom is refused.
int decide(unsigned seed, const Setting& s, std::string* dump, bool dump_lemmas = false)
{
  Configuration cfg;
  cfg.theory.arr.mode = s.mode;
  cfg.theory.arr.lazy_lemmas = s.lazy;
  cfg.theory.arr.permanent_lemma_inst = s.permanent;
  cfg.theory.arr.max_row_lemmas = s.max_row;
  cfg.debug.dump_theory_lemmas = dump_lemmas;
  Environment env(&cfg);
  ArrayGen g(env.get_term_manager(), seed);
  env.assert_formula(g.formula(2 + static_cast<int>(seed % 4)));
  if (dump) *dump = env_test::dump_text(env);
  try {
    return env.check();
  } catch (const zolv::Exception& e) {
    if (std::string(e.what()).find("no theory solver for atom") != std::string::npos) return -2;
    throw;
  }
}

TEST(RandomArrays, BothModesAndEveryLemmaSettingAgreeWithZ3)
{
  const int n = 40;
  std::string script;
  std::vector<int> ours;
  std::vector<unsigned> seeds;
  for (int i = 0; i < n; ++i) {
    unsigned seed = 100u + static_cast<unsigned>(i);
    std::string dump;
    int first = decide(seed, kSettings[0], &dump);
    if (first == -2) continue;
    for (const Setting& s : kSettings) EXPECT_EQ(decide(seed, s, nullptr), first) << "seed " << seed << " " << setting_text(s);
    // A negative mode selects axiom instantiation.
    EXPECT_EQ(decide(seed, Setting{-1, true, false, 0}, nullptr), first) << "seed " << seed << " mode -1";
    ours.push_back(first);
    seeds.push_back(seed);
    script += dump + "(check-sat)\n(reset)\n";
  }
  ASSERT_GT(ours.size(), static_cast<std::size_t>(n / 2)) << "too many formulas refused";
  int sat = 0;
  for (int v : ours) sat += v == 1;
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, static_cast<int>(ours.size()));
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), ours.size());
  for (std::size_t k = 0; k < ours.size(); ++k)
    EXPECT_EQ(z3[k], ours[k] == 1 ? "sat" : "unsat") << "seed " << seeds[k];
}

TEST(RandomArrays, HandedOutLemmasAreValid)
{
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  std::string script;
  std::vector<std::string> texts;
  std::size_t checks = 0;
  for (int i = 0; i < 12; ++i) {
    decide(300u + static_cast<unsigned>(i), kSettings[(i % 2) * 4 + (i / 2) % 4], nullptr, true);
    std::vector<std::string> files = dir.files();
    std::size_t step = files.size() / 15 + 1;
    for (std::size_t k = 0; k < files.size(); k += step) {
      // An extensionality lemma over a fresh index holds for some index,
      // not for every one: its negation with the index free is satisfiable.
      std::string text = dir.read(files[k]);
      if (text.find("array_witness") != std::string::npos || text.find("_fresh_read_idx_") != std::string::npos)
        continue;
      script += text + "(reset)\n";
      texts.push_back(text);
      ++checks;
    }
    dir.clear();
  }
  ASSERT_GT(checks, 10u);
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), checks);
  for (std::size_t k = 0; k < z3.size(); ++k) EXPECT_EQ(z3[k], "unsat") << "lemma " << k << ":\n" << texts[k];
}

// The random formulas with arrays in argument positions outside the array
// theory: a function f from arrays to Int and an array m indexed by arrays,
// where equal arrays give congruent terms and arrays that only differ
// there must get different values. Each strategy setting of the axiom
// instantiation (ext_arg, foreign, witness, nonlinear marking and its
// stratified form) and lemmas on demand, with and without models, give
// z3's verdict.
struct Strategy {
  const char* name;
  int mode;
  bool ext_arg, foreign, witness, nonlinear, strat, models;
};

const Strategy kStrategies[] = {
    {"defaults", 0, true, false, false, true, false, false},
    {"defaults with models", 0, true, false, false, true, false, true},
    {"no ext_arg", 0, false, false, false, true, false, false},
    {"foreign", 0, false, true, false, true, false, false},
    {"foreign and ext_arg", 0, true, true, false, true, false, false},
    {"witness", 0, true, false, true, true, false, false},
    {"no nonlinear", 0, true, false, false, false, false, false},
    {"stratified", 0, true, false, true, true, true, false},
    {"lemmas on demand", 1, true, false, false, true, false, false},
    {"lemmas on demand with models", 1, true, false, false, true, false, true},
};

int decide_foreign(unsigned seed, const Strategy& s, std::string* dump)
{
  Configuration cfg;
  cfg.model_generation = s.models;
  cfg.theory.arr.mode = s.mode;
  cfg.theory.arr.enable_ext_arg = s.ext_arg;
  cfg.theory.arr.enable_foreign = s.foreign;
  cfg.theory.arr.enable_witness = s.witness;
  cfg.theory.arr.enable_nonlinear = s.nonlinear;
  cfg.theory.arr.enable_nonlinear_strat = s.strat;
  Environment env(&cfg);
  TermManager* m = env.get_term_manager();
  ArrayGen g(m, seed);
  const DataType* I = m->get_int_type();
  const Symbol* f = m->make_symbol("f", m->get_function_type({g.arr}, I));
  const Symbol* h = m->make_symbol("h", m->get_function_type({g.arr, I}, I));
  const Term* mm = m->make_constant(m->make_symbol("m", m->get_array_type(g.arr, I)));
  auto foreign = [&](int depth) -> const Term* {
    switch (g.pick(3)) {
      case 0: return m->make_term(f, {g.array(depth)});
      case 1: return m->make_term(h, {g.array(depth), g.vals[static_cast<std::size_t>(g.pick(3))]});
      default: return m->make_array_read(mm, g.array(depth));
    }
  };
  const Term* phi = m->make_true();
  // Two arrays equal by the array axioms alone, or equal but at an index
  // that may coincide with another: only extensionality relates them.
  auto related = [&]() -> std::pair<const Term*, const Term*> {
    const Term* a = g.array(g.pick(3));
    const Term* i = g.index();
    const Term* j = g.index();
    const Term* x = g.element(1);
    const Term* y = g.element(1);
    switch (g.pick(3)) {
      case 0: {
        // Through a variable, out of the simplifier's sight: c = a[i := x]
        // beside a[i] = x (sometimes only).
        const Term* c = g.arrays[static_cast<std::size_t>(g.pick(3))];
        phi = m->make_and(phi, m->make_equal(c, m->make_array_write(a, i, x)));
        if (g.pick(3) != 0) phi = m->make_and(phi, m->make_equal(m->make_array_read(a, i), x));
        return {c, a};
      }
      case 1: return {m->make_array_write(m->make_array_write(a, i, x), j, y),
                      m->make_array_write(m->make_array_write(a, j, y), i, x)};
      default: return {m->make_array_write(m->make_array_write(a, i, x), i, y), m->make_array_write(a, i, y)};
    }
  };
  auto apply = [&](const Term* a, int which) -> const Term* {
    if (which == 3) return a;  // the disequality of the arrays themselves
    if (which == 0) return m->make_term(f, {a});
    if (which == 1) return m->make_term(h, {a, g.vals[0]});
    return m->make_array_read(mm, a);
  };
  int atoms = 2 + static_cast<int>(seed % 4);
  for (int k = 0; k < atoms; ++k) {
    const Term* a;
    int kind = g.pick(3);
    if (kind == 0) {
      auto [p, q] = related();
      int which = g.pick(4);
      a = m->make_not(m->make_equal(apply(p, which), apply(q, which)));
    } else if (kind == 1)
      a = m->make_equal(foreign(g.pick(4)), g.pick(2) ? foreign(g.pick(4)) : g.element(2));
    else
      a = g.atom(1 + g.pick(6));
    if (g.pick(3) == 0) a = m->make_not(a);
    phi = m->make_and(phi, a);
  }
  env.assert_formula(phi);
  if (dump) *dump = env_test::dump_text(env);
  try {
    return env.check();
  } catch (const zolv::Exception& e) {
    std::string what = e.what();
    if (what.find("no theory solver for atom") != std::string::npos) return -2;
    throw;
  }
}

TEST(RandomArrays, ArraysUnderFunctionsAndIndicesAgreeWithZ3InEveryStrategy)
{
  // Ten settings a formula: 16 formulas by default, 80 in the sweeps.
  const int n = std::getenv("QORVY_SWEEPS") ? 80 : 16;
  std::string script;
  std::vector<std::vector<int>> ours;
  std::vector<unsigned> seeds;
  for (int i = 0; i < n; ++i) {
    unsigned seed = 700u + static_cast<unsigned>(i);
    std::string dump;
    std::vector<int> row;
    for (const Strategy& s : kStrategies) row.push_back(decide_foreign(seed, s, row.empty() ? &dump : nullptr));
    if (row[0] == -2) continue;
    ours.push_back(row);
    seeds.push_back(seed);
    script += dump + "(check-sat)\n(reset)\n";
  }
  ASSERT_GT(ours.size(), static_cast<std::size_t>(n / 2)) << "too many formulas refused";
  int sat = 0;
  for (auto& r : ours) sat += r[0] == 1;
  EXPECT_GT(sat, 0);
  EXPECT_LT(sat, static_cast<int>(ours.size()));
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), ours.size());
  for (std::size_t k = 0; k < ours.size(); ++k)
    for (std::size_t s = 0; s < std::size(kStrategies); ++s)
      EXPECT_EQ(z3[k], ours[k][s] == 1 ? "sat" : ours[k][s] == 0 ? "unsat" : "refused")
          << "seed " << seeds[k] << " " << kStrategies[s].name;
}

// A value of the generated formulas: a Boolean, an integer, or an array as
// a default element and the entries that differ from it.
struct Val {
  enum Kind { BOOL, INT, ARR } kind = INT;
  bool b = false;
  zolv::QNumber n;
  std::shared_ptr<Val> def;
  std::map<zolv::QNumber, Val> entries;
};

bool same(const Val& x, const Val& y)
{
  if (x.kind != y.kind) return false;
  if (x.kind == Val::BOOL) return x.b == y.b;
  if (x.kind == Val::INT) return x.n == y.n;
  if (!same(*x.def, *y.def) || x.entries.size() != y.entries.size()) return false;
  for (auto& [k, v] : x.entries) {
    auto o = y.entries.find(k);
    if (o == y.entries.end() || !same(v, o->second)) return false;
  }
  return true;
}

Val store(Val a, const zolv::QNumber& k, const Val& v)
{
  if (same(v, *a.def)) a.entries.erase(k);
  else a.entries[k] = v;
  return a;
}

// Evaluates the generated term language under the model by its own rules
// (read over write and constant arrays, extensionality over an infinite
// index sort), independently of the solver's simplifier.
Val eval(TermManager* m, const Term* t, const std::map<const Term*, const Term*>& model)
{
  using zolv::SymbolTag;
  Val out;
  zolv::QNumber q;
  const Symbol* s = t->get_symbol();
  auto arg = [&](int k) { return eval(m, t->get_child(static_cast<std::uint64_t>(k)), model); };
  auto boolean = [&](bool v) {
    out.kind = Val::BOOL;
    out.b = v;
    return out;
  };
  if (m->is_number(s, &q)) {
    out.n = q;
    return out;
  }
  switch (m->get_tag(s)) {
    case SymbolTag::TRUE: return boolean(true);
    case SymbolTag::FALSE: return boolean(false);
    case SymbolTag::NOT: return boolean(!arg(0).b);
    case SymbolTag::AND: {
      bool v = true;
      for (std::uint64_t k = 0; k < t->get_arity(); ++k) v = v && arg(static_cast<int>(k)).b;
      return boolean(v);
    }
    case SymbolTag::OR: {
      bool v = false;
      for (std::uint64_t k = 0; k < t->get_arity(); ++k) v = v || arg(static_cast<int>(k)).b;
      return boolean(v);
    }
    case SymbolTag::IFF:
    case SymbolTag::EQ: return boolean(same(arg(0), arg(1)));
    case SymbolTag::LEQ: return boolean(arg(0).n <= arg(1).n);
    case SymbolTag::PLUS: {
      out.n = arg(0).n;
      for (std::uint64_t k = 1; k < t->get_arity(); ++k) out.n += arg(static_cast<int>(k)).n;
      return out;
    }
    case SymbolTag::TIMES: {
      out.n = arg(0).n;
      for (std::uint64_t k = 1; k < t->get_arity(); ++k) out.n *= arg(static_cast<int>(k)).n;
      return out;
    }
    case SymbolTag::ITE: return arg(0).b ? arg(1) : arg(2);
    case SymbolTag::ARRAY_READ: {
      Val a = arg(0);
      auto e = a.entries.find(arg(1).n);
      return e != a.entries.end() ? e->second : *a.def;
    }
    case SymbolTag::ARRAY_WRITE: return store(arg(0), arg(1).n, arg(2));
    case SymbolTag::ARRAY_CONST:
      out.kind = Val::ARR;
      out.def = std::make_shared<Val>(arg(0));
      return out;
    default: break;
  }
  auto v = model.find(t);
  if (v == model.end()) throw std::runtime_error("no model value for " + t->to_str());
  if (v->second == t) throw std::runtime_error("model value is the term itself: " + t->to_str());
  return eval(m, v->second, model);
}

// Every sat model of the random formulas, in both modes with and without
// lazy lemmas: the value terms are store chains over constant arrays, the
// formula evaluates to true under them by our rules, and z3 finds the
// formula with the model asserted satisfiable. A model the store cannot
// make satisfy the formula is refused with a clear error, also at every
// later question.
TEST(RandomArrays, SatModelsHoldByEvaluationAndInZ3)
{
  std::string script;
  std::vector<std::string> labels, refusals;
  int models = 0;
  for (int i = 0; i < 40; ++i) {
    unsigned seed = 100u + static_cast<unsigned>(i);
    for (const Setting& s : {kSettings[0], kSettings[1], kSettings[4], kSettings[5]}) {
      Configuration cfg;
      cfg.model_generation = true;
      cfg.theory.arr.mode = s.mode;
      cfg.theory.arr.lazy_lemmas = s.lazy;
      Environment env(&cfg);
      TermManager* m = env.get_term_manager();
      ArrayGen g(m, seed);
      const Term* f = g.formula(2 + static_cast<int>(seed % 4));
      env.assert_formula(f);
      int answer = -2;
      try {
        answer = env.check();
      } catch (const zolv::Exception& e) {
        // Atoms no solver takes are refused, as in the verdict test.
        if (std::string(e.what()).find("no theory solver for atom") == std::string::npos) throw;
      }
      if (answer != 1) continue;
      std::map<const Term*, const Term*> model;
      std::vector<const Term*> vars = g.arrays;
      vars.push_back(g.n);
      vars.insert(vars.end(), g.idx.begin(), g.idx.end());
      vars.insert(vars.end(), g.vals.begin(), g.vals.end());
      std::string label = "seed " + std::to_string(seed) + " " + setting_text(s);
      bool refused = false;
      for (const Term* v : vars) {
        const Term* val = nullptr;
        try {
          val = env.get_model_value(v);
        } catch (const zolv::Exception& e) {
          ASSERT_NE(std::string(e.what()).find("no model of the arrays could be built"), std::string::npos) << e.what();
          refused = true;
          break;
        }
        ASSERT_NE(val, nullptr) << label;
        model[v] = val;
      }
      if (refused) {
        // Once refused, no later question gets a value of the broken model.
        EXPECT_THROW(env.get_model_value(g.idx[0]), zolv::Exception) << label;
        refusals.push_back(label);
        continue;
      }
      // Values are ground: numerals, constant arrays and writes of values.
      for (auto& [v, val] : model) {
        std::vector<const Term*> stack{val};
        while (!stack.empty()) {
          const Term* t = stack.back();
          stack.pop_back();
          zolv::SymbolTag::tag tag = m->get_tag(t->get_symbol());
          EXPECT_TRUE(m->is_number(t->get_symbol(), nullptr) || tag == zolv::SymbolTag::ARRAY_CONST ||
                      tag == zolv::SymbolTag::ARRAY_WRITE)
              << label << ": " << v->to_str() << " = " << val->to_str();
          for (std::uint64_t k = 0; k < t->get_arity(); ++k) stack.push_back(t->get_child(k));
        }
      }
      Val holds;
      try {
        holds = eval(m, f, model);
      } catch (const std::runtime_error& e) {
        ADD_FAILURE() << label << ": " << e.what();
        continue;
      }
      std::string shown;
      for (auto& [v, val] : model) shown += "\n  " + v->to_str() + " = " + val->to_str();
      EXPECT_TRUE(holds.kind == Val::BOOL && holds.b) << label << "\n" << f->to_str() << shown;
      env.assert_formula(model_check::with_model(*m, m->make_true(), model));
      script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
      labels.push_back(label);
      ++models;
    }
  }
  // A model is refused only where the last complete check left reads
  // short of their arrays (lemmas on demand, eager lemmas); under the
  // defaults every sat formula here gets its model.
  for (const std::string& r : refusals)
    EXPECT_EQ(r.find(setting_text(kSettings[0])), std::string::npos) << "refused under the defaults: " << r;
  ASSERT_GT(models, 20);
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), labels.size());
  for (std::size_t k = 0; k < z3.size(); ++k) EXPECT_EQ(z3[k], "sat") << labels[k];
}

// One formula of a table decided in both array modes with models.
struct ModelCase {
  const char* label;
  int want;
};

// What a case builds over its environment's term manager: the conjuncts,
// the free symbols the model must give, and whether the test's evaluator
// can read the formula (it has no functions).
struct ModelFormula {
  std::vector<const Term*> parts;
  std::vector<const Term*> vars;
  bool evaluate = true;
};

// Counts the polls; past `stop_after` (when set) every poll stops the check.
struct PollCounter : zolv::TerminationTest {
  explicit PollCounter(long stop = -1) : stop_after(stop) {}
  void operator()() const override
  {
    ++polls;
    if (stop_after >= 0 && polls > stop_after) throw terminated("poll limit");
  }
  long stop_after;
  mutable long polls = 0;
};

// Each case in both modes: the verdict the table gives, every sat model
// evaluated on the formula, and every verdict again by z3 on the dump.
template <std::size_t N, class Build>
void decide_in_both_modes(const ModelCase (&cases)[N], Build build)
{
  std::string script;
  std::vector<std::string> labels, want;
  for (int mode : {0, 1}) {
    for (std::size_t c = 0; c < N; ++c) {
      Configuration cfg;
      cfg.theory.arr.mode = mode;
      cfg.model_generation = true;
      // A search that never ends (the same lemma at every check) fails
      // here rather than hang: these take at most a few hundred polls.
      PollCounter bound(5000);
      Environment env(&cfg);
      TermManager* m = env.get_term_manager();
      ModelFormula f = build(m, c);
      const Term* g = f.parts[0];
      for (std::size_t n = 1; n < f.parts.size(); ++n) g = m->make_and(g, f.parts[n]);
      env.assert_formula(g);
      std::string label = std::string(cases[c].label) + " mode " + std::to_string(mode);
      env.set_termination_test(&bound);
      int answer = -1;
      try {
        answer = env.check();
      } catch (const zolv::TerminationTest::terminated&) {
        ADD_FAILURE() << label << ": no answer within " << bound.stop_after << " polls";
        continue;
      }
      EXPECT_EQ(answer, cases[c].want) << label;
      if (answer == 1 && f.evaluate) {
        std::map<const Term*, const Term*> model;
        for (const Term* v : f.vars) model[v] = env.get_model_value(v);
        Val holds = eval(m, g, model);
        EXPECT_TRUE(holds.kind == Val::BOOL && holds.b) << label;
      }
      script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
      labels.push_back(label);
      want.push_back(cases[c].want ? "sat" : "unsat");
    }
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), want.size());
  for (std::size_t n = 0; n < z3.size(); ++n) EXPECT_EQ(z3[n], want[n]) << labels[n];
}

// Sums holding reads: the arithmetic takes a read as a term shared with the
// equality and array solvers (2i = a[0], a[0] = 1 was once satisfiable, the
// sum going to the equality solver as an opaque term; store(a, i, 5)[j] + i
// = j, i = j too, the congruence of the two reads never reaching the
// arithmetic).
TEST(ArrayModels, SumsOverReadsAreDecidedInBothModes)
{
  const ModelCase cases[] = {
      {"2i = a[0], a[0] = 1", 0},
      {"2i = a[0], a[0] = 4", 1},
      {"i + a[i] = 3, a[i] = 2i", 1},
      {"a[i] + a[j] = 1, i = j", 0},
      {"a[i] - a[j] = 1, i = j", 0},
      {"a[i] - a[j] = 1", 1},
      {"store(a, i, 5)[j] + i = j, i = j", 0},
      {"store(a, 0, i)[0] * 2 = 3", 0},
      {"a[i + 1] + a[i] = 0, a[i] = 1, a[i + 1] = 1", 0},
      {"a[i + 1] + a[i] = 2, a[i] = 1, a[i + 1] != a[i]", 0},
      {"a[i + 1] + a[i] = 3, a[i] = 1", 1},
  };
  decide_in_both_modes(cases, [](TermManager* m, std::size_t c) {
    const DataType* I = m->get_int_type();
    const Term* a = m->make_constant(m->make_symbol("a", m->get_array_type(I, I)));
    const Term* i = m->make_constant(m->make_symbol("i", I));
    const Term* j = m->make_constant(m->make_symbol("j", I));
    auto num = [&](long k) { return m->make_number(k); };
    auto rd = [&](const Term* x, const Term* k) { return m->make_array_read(x, k); };
    auto neg = [&](const Term* x) { return m->make_times(num(-1), x); };
    auto eq = [&](const Term* x, const Term* y) { return m->make_equal(x, y); };
    const Term* i1 = m->make_plus(i, num(1));
    ModelFormula f;
    f.vars = {a, i, j};
    switch (c) {
      case 0: f.parts = {eq(m->make_plus(i, i), rd(a, num(0))), eq(rd(a, num(0)), num(1))}; break;
      case 1: f.parts = {eq(m->make_plus(i, i), rd(a, num(0))), eq(rd(a, num(0)), num(4))}; break;
      case 2: f.parts = {eq(m->make_plus(i, rd(a, i)), num(3)), eq(rd(a, i), m->make_times(num(2), i))}; break;
      case 3: f.parts = {eq(m->make_plus(rd(a, i), rd(a, j)), num(1)), eq(i, j)}; break;
      case 4: f.parts = {eq(m->make_plus(rd(a, i), neg(rd(a, j))), num(1)), eq(i, j)}; break;
      case 5: f.parts = {eq(m->make_plus(rd(a, i), neg(rd(a, j))), num(1))}; break;
      case 6: f.parts = {eq(m->make_plus(rd(m->make_array_write(a, i, num(5)), j), i), j), eq(i, j)}; break;
      case 7: f.parts = {eq(m->make_times(num(2), rd(m->make_array_write(a, num(0), i), num(0))), num(3))}; break;
      case 8:
        f.parts = {eq(m->make_plus(rd(a, i1), rd(a, i)), num(0)), eq(rd(a, i), num(1)), eq(rd(a, i1), num(1))};
        break;
      case 9:
        f.parts = {eq(m->make_plus(rd(a, i1), rd(a, i)), num(2)), eq(rd(a, i), num(1)),
                   m->make_not(eq(rd(a, i1), rd(a, i)))};
        break;
      default: f.parts = {eq(m->make_plus(rd(a, i1), rd(a, i)), num(3)), eq(rd(a, i), num(1))}; break;
    }
    return f;
  });
}

// Arrays that a function or another array's index takes, with no equality
// of the two in the formula: only extensionality tells whether they may
// differ (lemmas on demand answered sat to the first, f(a) != f(b) beside
// a = b[i := 1] and b[i] = 1).
TEST(ArrayModels, ArraysUnderFunctionsAndAsIndicesAreComparedExtensionally)
{
  const ModelCase cases[] = {
      {"a = store(b, i, 1), b[i] = 1, f(a) != f(b)", 0},
      {"a = store(b, i, 1), b[i] = 2, f(a) != f(b)", 1},
      {"a = store(b, i, b[i]), m[a] != m[b]", 0},
      {"a[i] = b[i], f(a) != f(b)", 1},
      {"a = store(c, j, 0), b = store(c, j, 0), g(a, i) != g(b, i)", 0},
      {"a = store(b, i, 1), b[i] = 1, c = store(b, j, 1), b[j] = 1, f(a) != f(c)", 0},
      // c = b may be left false as it occurs only positively, but f still
      // tells a from b: the lemma between a and b must stay.
      {"a = store(b, i, 1), b[i] = 1, f(a) != f(b), i = j -> c = a, i != j -> c = b, g(c, k) = 0", 0},
      {"a = store(b, i, 1), b[i] = 1, f(a) != f(b), (i = j ? a : b)[k] = 0", 0},
      {"a = store(b, i, 1), b[i] = 2, f(a) != f(b), i = j -> c = a, i != j -> c = b, g(c, k) = 0", 1},
      // b and a equal only through the constant array's default: their
      // values built from the parts are alike while the search holds them
      // apart, which once brought the same lemma back at every check.
      {"b = store(const 0, 0, j), a = store(b, i, j), b[i] = j, i != 0, m[a] != m[b]", 0},
      {"b = store(const 0, 0, j), a = store(b, i, j), b[i] = j, i != 0, store(m, a, 5)[b] != 5", 0},
      {"b = store(const 0, 0, j), a = store(b, i, j), i != 0, m[a] != m[b]", 1},
  };
  decide_in_both_modes(cases, [](TermManager* m, std::size_t c) {
    const DataType* I = m->get_int_type();
    const DataType* A = m->get_array_type(I, I);
    const Term* a = m->make_constant(m->make_symbol("a", A));
    const Term* b = m->make_constant(m->make_symbol("b", A));
    const Term* cc = m->make_constant(m->make_symbol("c", A));
    const Term* mm = m->make_constant(m->make_symbol("m", m->get_array_type(A, I)));
    const Term* i = m->make_constant(m->make_symbol("i", I));
    const Term* j = m->make_constant(m->make_symbol("j", I));
    const Term* k = m->make_constant(m->make_symbol("k", I));
    const Symbol* f = m->make_symbol("f", m->get_function_type({A}, I));
    const Symbol* g = m->make_symbol("g", m->get_function_type({A, I}, I));
    auto num = [&](long k) { return m->make_number(k); };
    auto eq = [&](const Term* x, const Term* y) { return m->make_equal(x, y); };
    auto ne = [&](const Term* x, const Term* y) { return m->make_not(m->make_equal(x, y)); };
    auto rd = [&](const Term* x, const Term* k) { return m->make_array_read(x, k); };
    auto wr = [&](const Term* x, const Term* k, const Term* v) { return m->make_array_write(x, k, v); };
    auto app = [&](const Symbol* s, std::vector<const Term*> args) { return m->make_term(s, args); };
    ModelFormula r;
    r.vars = {a, b, cc, i, j, k};
    r.evaluate = false;
    switch (c) {
      case 0: r.parts = {eq(a, wr(b, i, num(1))), eq(rd(b, i), num(1)), ne(app(f, {a}), app(f, {b}))}; break;
      case 1: r.parts = {eq(a, wr(b, i, num(1))), eq(rd(b, i), num(2)), ne(app(f, {a}), app(f, {b}))}; break;
      case 2: r.parts = {eq(a, wr(b, i, rd(b, i))), ne(rd(mm, a), rd(mm, b))}; break;
      case 3: r.parts = {eq(rd(a, i), rd(b, i)), ne(app(f, {a}), app(f, {b}))}; break;
      case 4: r.parts = {eq(a, wr(cc, j, num(0))), eq(b, wr(cc, j, num(0))), ne(app(g, {a, i}), app(g, {b, i}))}; break;
      case 6:
      case 8:
        r.parts = {eq(a, wr(b, i, num(1))), eq(rd(b, i), num(c == 6 ? 1 : 2)), ne(app(f, {a}), app(f, {b})),
                   m->make_or(ne(i, j), eq(cc, a)), m->make_or(eq(i, j), eq(cc, b)), eq(app(g, {cc, k}), num(0))};
        break;
      case 7:
        r.parts = {eq(a, wr(b, i, num(1))), eq(rd(b, i), num(1)), ne(app(f, {a}), app(f, {b})),
                   eq(rd(m->make_term_ite(eq(i, j), a, b), k), num(0))};
        break;
      case 9:
      case 10:
      case 11: {
        const Term* k0 = wr(m->make_array_const(A, num(0)), num(0), j);
        r.parts = {eq(b, k0), eq(a, wr(b, i, j)), ne(i, num(0)),
                   c == 10 ? ne(rd(wr(mm, a, num(5)), b), num(5)) : ne(rd(mm, a), rd(mm, b))};
        if (c != 11) r.parts.push_back(eq(rd(b, i), j));
        break;
      }
      default:
        r.parts = {eq(a, wr(b, i, num(1))), eq(rd(b, i), num(1)), eq(cc, wr(b, j, num(1))), eq(rd(b, j), num(1)),
                   ne(app(f, {a}), app(f, {cc}))};
        break;
    }
    return r;
  });
}

// Reads of a base reach the write above it only where that write, or one
// above it, is equal to another array: the cases that need the upward
// pass, and those that meet without it.
TEST(ArrayModels, ReadsPassUpToWritesHeldEqual)
{
  const ModelCase cases[] = {
      {"store(a, i, 5) = store(b, i, 5), a[j] != b[j], j != i", 0},
      {"store(store(a, i, 5), k, 6) = store(store(b, i, 5), k, 6), a[j] != b[j], j != i, j != k", 0},
      {"store(store(a, i, 5), k, 6) = store(store(b, i, 5), k, 6), a[j] != b[j], j != i", 1},
      {"c = store(store(a, i, 5), k, 6), c[j] != a[j], j != i, j != k", 0},
      {"f(store(a, i, 5)) != f(store(b, i, 5)), a[j] = b[j] for j != i, a[i] != b[i]", 1},
      {"p ? store(a, i, 5) : b = store(b, i, 5), p, a[j] != b[j], j != i", 0},
      // c's writes reach b only through a, which c's chain equals by an
      // if-then-else: a is pulled into the nonlinear set from the class
      // of store(a, l, 2), and c's chain must be pulled with it, or its
      // entries never pass up to a and b's model contradicts the constant
      // array (the random formulas' seed 3247: "no model of the arrays").
      {"store(b, l, x) = store(const 0, 0, z), store(store(store(b, l, x), j, z), l, x) = store(a, l, 2), "
       "c written at 1, k, 2, i, j, 0, l = (z <= j ? store(a, i, y) : a)", 1},
      // The write's index i + 1 has a value only through i: kept as the
      // term, it never met the read at the witness index it equals, and b
      // took a's value though a = b is false (the random scripts' seed
      // 81403: "no model of the arrays").
      {"(a = b ? c : a) = store(b, i + 1, 0)", 1},
  };
  decide_in_both_modes(cases, [](TermManager* m, std::size_t c) {
    const DataType* I = m->get_int_type();
    const DataType* A = m->get_array_type(I, I);
    auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
    const Term *a = var("a", A), *b = var("b", A), *cc = var("c", A);
    const Term *i = var("i", I), *j = var("j", I), *k = var("k", I);
    const Term* p = var("p", m->get_bool_type());
    auto num = [&](long n) { return m->make_number(n); };
    auto rd = [&](const Term* x, const Term* y) { return m->make_array_read(x, y); };
    auto wr = [&](const Term* x, const Term* y, const Term* v) { return m->make_array_write(x, y, v); };
    auto eq = [&](const Term* x, const Term* y) { return m->make_equal(x, y); };
    auto ne = [&](const Term* x, const Term* y) { return m->make_not(eq(x, y)); };
    const Symbol* fn = m->make_symbol("f", m->get_function_type({A}, I));
    ModelFormula f;
    f.vars = {a, b, cc, i, j, k, p};
    // The evaluator has no functions: case 4 only by its verdict.
    f.evaluate = c != 4;
    switch (c) {
      case 0: f.parts = {eq(wr(a, i, num(5)), wr(b, i, num(5))), ne(rd(a, j), rd(b, j)), ne(j, i)}; break;
      case 1:
      case 2:
        f.parts = {eq(wr(wr(a, i, num(5)), k, num(6)), wr(wr(b, i, num(5)), k, num(6))), ne(rd(a, j), rd(b, j)),
                   ne(j, i)};
        if (c == 1) f.parts.push_back(ne(j, k));
        break;
      case 3: f.parts = {eq(cc, wr(wr(a, i, num(5)), k, num(6))), ne(rd(cc, j), rd(a, j)), ne(j, i), ne(j, k)}; break;
      case 4: {
        const Term* fa = m->make_term(fn, {wr(a, i, num(5))});
        const Term* fb = m->make_term(fn, {wr(b, i, num(5))});
        f.parts = {ne(fa, fb), ne(rd(a, i), rd(b, i)), eq(rd(a, j), rd(b, j))};
        break;
      }
      case 6: {
        const Term *l = var("l", I), *x = var("x", I), *y = var("y", I), *z = var("z", I);
        f.vars.insert(f.vars.end(), {l, x, y, z});
        const Term* w = wr(b, l, x);
        const Term* chain = cc;
        for (auto [at, v] : std::vector<std::pair<const Term*, const Term*>>{
                 {num(1), y}, {k, x}, {num(2), x}, {i, y}, {j, x}, {num(0), x}, {l, y}})
          chain = wr(chain, at, v);
        f.parts = {eq(w, wr(m->make_array_const(A, num(0)), num(0), z)), eq(wr(wr(w, j, z), l, x), wr(a, l, num(2))),
                   eq(chain, m->make_term_ite(m->make_leq(z, j), wr(a, i, y), a))};
        break;
      }
      case 7: f.parts = {eq(m->make_term_ite(eq(a, b), cc, a), wr(b, m->make_plus(i, num(1)), num(0)))}; break;
      default:
        f.parts = {eq(m->make_term_ite(p, wr(a, i, num(5)), b), wr(b, i, num(5))), p, ne(rd(a, j), rd(b, j)),
                   ne(j, i)};
        break;
    }
    return f;
  });
}

// Two arrays tied by writes around a cycle: store(a, x, x) = store(b, x, x)
// and store(a, y, y) = store(b, z, 1) with x, y, z apart make a and b agree
// everywhere. The model's tree of writes leaves one tie out, and b, hung
// below a write into it, took that write's element at its index, where a
// holds the default: lemmas on demand over 4-bit indices refused the model
// ("no model of the arrays", from random QF_AUFBV scripts). The same over
// the integers, and with a and b set apart, which has no model.
TEST(ArrayModels, ArraysTiedByWritesAroundACycleAgree)
{
  const ModelCase cases[] = {
      {"4-bit: store(a, x, x) = store(b, x, x), store(a, y, y) = store(b, z, 1), x, y, z distinct", 1},
      {"Int: store(a, x, x) = store(b, x, x), store(a, y, y) = store(b, z, 1), x, y, z distinct", 1},
      {"4-bit: the same, a[z] != b[z]", 0},
      {"Int: the same, a[x] != b[x]", 0},
      {"4-bit: store(a, x, x) = store(b, x, x), store(a, y, y) = store(b, z, 1), x = 8, y = 15, z = 0", 1},
  };
  decide_in_both_modes(cases, [](TermManager* m, std::size_t c) {
    const bool bits = c % 2 == 0;
    const DataType* I = bits ? m->get_bv_type(4) : m->get_int_type();
    const DataType* A = m->get_array_type(I, I);
    auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
    auto num = [&](int n) { return bits ? m->make_bv_number(n, 4) : m->make_number(n); };
    const Term *a = var("a", A), *b = var("b", A);
    const Term *x = var("x", I), *y = var("y", I), *z = var("z", I);
    auto wr = [&](const Term* t, const Term* i, const Term* v) { return m->make_array_write(t, i, v); };
    auto eq = [&](const Term* u, const Term* v) { return m->make_equal(u, v); };
    auto ne = [&](const Term* u, const Term* v) { return m->make_not(eq(u, v)); };
    ModelFormula f;
    f.vars = {a, b, x, y, z};
    f.parts = {eq(wr(a, x, x), wr(b, x, x)), eq(wr(a, y, y), wr(b, z, num(1)))};
    if (c == 4) {
      f.parts.insert(f.parts.end(), {eq(x, num(8)), eq(y, num(15)), eq(z, num(0))});
    } else {
      f.parts.insert(f.parts.end(), {ne(x, y), ne(x, z), ne(y, z)});
      if (c == 2) f.parts.push_back(ne(m->make_array_read(a, z), m->make_array_read(b, z)));
      if (c == 3) f.parts.push_back(ne(m->make_array_read(a, x), m->make_array_read(b, x)));
    }
    return f;
  });
}

// A script for z3 with every constant array over a bit-vector index sort
// replaced by an array fixed at each index, between resets: z3 (4.8.12)
// finds store(store(const 1, x, 0), 3, 0) = const 0 over 2-bit indices
// satisfiable, though two writes cannot cover four indices.
std::string expand_bv_constant_arrays_once(const std::string& script);

std::string expand_bv_constant_arrays(const std::string& script)
{
  const std::string reset = "(reset)\n";
  std::string out;
  std::size_t at = 0;
  for (std::size_t next; (next = script.find(reset, at)) != std::string::npos; at = next + reset.size())
    out += expand_bv_constant_arrays_once(script.substr(at, next - at)) + reset;
  return out + expand_bv_constant_arrays_once(script.substr(at));
}

std::string expand_bv_constant_arrays_once(const std::string& script)
{
  static const std::regex constant(
      R"(\(\(as const \(Array \(_ BitVec (\d+)\) (\(_ BitVec \d+\))\)\) (\(_ bv\d+ \d+\))\))");
  std::string out, decls;
  std::map<std::string, std::string> names;
  auto begin = std::sregex_iterator(script.begin(), script.end(), constant);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& mt = *it;
    std::string& name = names[mt.str(0)];
    if (name.empty()) {
      name = "kc" + std::to_string(names.size());
      int width = std::stoi(mt.str(1));
      decls += "(declare-fun " + name + " () (Array (_ BitVec " + mt.str(1) + ") " + mt.str(2) + "))\n";
      for (int v = 0; v < (1 << width); ++v)
        decls += "(assert (= (select " + name + " (_ bv" + std::to_string(v) + " " + mt.str(1) + ")) " + mt.str(3) + "))\n";
    }
    out += script.substr(last, static_cast<std::size_t>(mt.position(0)) - last) + name;
    last = static_cast<std::size_t>(mt.position(0) + mt.length(0));
  }
  out += script.substr(last);
  // The declarations go after the logic line (or first when there is none).
  std::size_t at = out.find("(set-logic");
  at = at == std::string::npos ? 0 : out.find('\n', at) + 1;
  return out.substr(0, at) + decls + out.substr(at);
}

// Arrays tied to constant arrays by writes and equalities hold the
// constant's default wherever no write lands, so two constants of
// different defaults joined that way leave no model unless writes cover
// every index between them. Lemmas on demand compared defaults only
// within one class, and not at all over bit-vector indices; instantiation
// only within one class of arrays standing on constants by writes alone,
// and reads only where some existed: the unsatisfiable cases were decided
// sat (and, on demand, their models refused). Both procedures, with
// models and without, each sat model evaluated (where arrays written at
// every index allow it), every verdict by z3 on the script with the
// constant arrays spelt out index by index.
TEST(ArrayModels, DefaultsOfConstantArraysMeetAcrossWritesAndEqualities)
{
  const ModelCase cases[] = {
      {"2-bit: store(const 1, z, z) = const 0", 0},
      {"2-bit: store(store(store(store(const 1, x, 0), y, 0), z, 0), w, 0) = const 0", 1},
      {"2-bit: store(store(store(const 1, x, 0), y, 0), z, 0) = const 0", 0},
      {"2-bit: store(store(a, x, 0), y, 0) = store(store(const 1, z, 0), w, 0), store(a, z, 0) = const 0", 0},
      {"Int: store(store(a, x, 0), y, 0) = store(store(const 1, z, 0), w, 0), store(a, z, 0) = const 0", 0},
      {"2-bit: store(store(a, x, 0), y, 0) = store(store(const 1, z, 0), w, 0), store(a, z, 1) = const 0", 0},
      {"Int: store(a, x, 0) = store(b, y, 0), a = const 1, b = store(const 1, z, 0)", 1},
      {"Int: store(a, x, 0) = store(b, y, 0), a = const 1, b = store(const 2, z, 0)", 0},
      {"2-bit: store(store(a, x, 0), y, 0) = const 0, store(a, z, 1) = store(const 1, w, 1), x, y, z, w distinct", 0},
      {"2-bit: store(store(a, x, 0), y, 0) = const 0, store(a, z, 0) = store(store(store(const 1, w, 0), x, 0), y, 0)", 0},
      {"2-bit: store(store(a, x, 1), y, 1) = store(store(const 0, x, 1), y, 1), store(a, z, 0) = const 0", 1},
      {"2-bit: store(const 2, y, x) = store(store(a, 2, b[y]), z, x), b[y] != w, a = const 0", 0},
  };
  std::string script;
  std::vector<std::string> labels, want;
  for (int mode : {0, 1}) {
    for (bool models : {true, false}) {
      for (std::size_t c = 0; c < std::size(cases); ++c) {
        Configuration cfg;
        cfg.theory.arr.mode = mode;
        cfg.model_generation = models;
        PollCounter bound(20000);
        Environment env(&cfg);
        TermManager* m = env.get_term_manager();
        const bool bits = std::string(cases[c].label).rfind("2-bit", 0) == 0;
        const DataType* I = bits ? m->get_bv_type(2) : m->get_int_type();
        const DataType* A = m->get_array_type(I, I);
        auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
        auto num = [&](int n) { return bits ? m->make_bv_number(n, 2) : m->make_number(n); };
        auto cst = [&](int n) { return m->make_array_const(A, num(n)); };
        auto wr = [&](const Term* t, const Term* i, const Term* v) { return m->make_array_write(t, i, v); };
        auto eq = [&](const Term* u, const Term* v) { return m->make_equal(u, v); };
        const Term *a = var("a", A), *b = var("b", A);
        const Term *x = var("x", I), *y = var("y", I), *z = var("z", I), *w = var("w", I);
        std::vector<const Term*> parts;
        // Arrays written at every index compare by their entries only when
        // the test's evaluator reads the writes over an infinite sort.
        bool evaluate = true;
        switch (c) {
          case 0: parts = {eq(wr(cst(1), z, z), cst(0))}; break;
          case 1:
            parts = {eq(wr(wr(wr(wr(cst(1), x, num(0)), y, num(0)), z, num(0)), w, num(0)), cst(0))};
            evaluate = false;
            break;
          case 2: parts = {eq(wr(wr(wr(cst(1), x, num(0)), y, num(0)), z, num(0)), cst(0))}; break;
          case 3:
          case 4:
            parts = {eq(wr(wr(a, x, num(0)), y, num(0)), wr(wr(cst(1), z, num(0)), w, num(0))),
                     eq(wr(a, z, num(0)), cst(0))};
            break;
          case 5:
            parts = {eq(wr(wr(a, x, num(0)), y, num(0)), wr(wr(cst(1), z, num(0)), w, num(0))),
                     eq(wr(a, z, num(1)), cst(0))};
            break;
          case 6:
          case 7:
            parts = {eq(wr(a, x, num(0)), wr(b, y, num(0))), eq(a, cst(1)), eq(b, wr(cst(c == 6 ? 1 : 2), z, num(0)))};
            break;
          case 8:
            parts = {eq(wr(wr(a, x, num(0)), y, num(0)), cst(0)), eq(wr(a, z, num(1)), wr(cst(1), w, num(1))),
                     m->make_not(eq(x, y)), m->make_not(eq(x, z)), m->make_not(eq(x, w)), m->make_not(eq(y, z)),
                     m->make_not(eq(y, w)), m->make_not(eq(z, w))};
            break;
          case 9:
            parts = {eq(wr(wr(a, x, num(0)), y, num(0)), cst(0)),
                     eq(wr(a, z, num(0)), wr(wr(wr(cst(1), w, num(0)), x, num(0)), y, num(0)))};
            break;
          case 10:
            parts = {eq(wr(wr(a, x, num(1)), y, num(1)), wr(wr(cst(0), x, num(1)), y, num(1))),
                     eq(wr(a, z, num(0)), cst(0))};
            break;
          default: {
            const Term* by = m->make_array_read(b, y);
            parts = {eq(wr(cst(2), y, x), wr(wr(a, num(2), by), z, x)), m->make_not(eq(by, w)), eq(a, cst(0))};
            break;
          }
        }
        const Term* f = parts[0];
        for (std::size_t n = 1; n < parts.size(); ++n) f = m->make_and(f, parts[n]);
        env.assert_formula(f);
        env.set_termination_test(&bound);
        std::string label =
            std::string(cases[c].label) + " (mode " + std::to_string(mode) + (models ? ", with models)" : ")");
        int answer = -1;
        try {
          answer = env.check();
        } catch (const zolv::TerminationTest::terminated&) {
          ADD_FAILURE() << label << ": no answer within " << bound.stop_after << " polls";
          continue;
        }
        EXPECT_EQ(answer, cases[c].want) << label;
        if (answer == 1 && models) {
          std::map<const Term*, const Term*> model;
          try {
            for (const Term* v : {a, b, x, y, z, w}) model[v] = env.get_model_value(v);
          } catch (const std::exception& e) {
            ADD_FAILURE() << label << ": " << e.what();
            evaluate = false;
          }
          if (evaluate) {
            Val holds = eval(m, f, model);
            EXPECT_TRUE(holds.kind == Val::BOOL && holds.b) << label;
          }
        }
        script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
        labels.push_back(label);
        want.push_back(cases[c].want ? "sat" : "unsat");
      }
    }
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(expand_bv_constant_arrays(script));
  ASSERT_EQ(z3.size(), want.size());
  for (std::size_t n = 0; n < z3.size(); ++n) EXPECT_EQ(z3[n], want[n]) << labels[n];
}

// A write lemma's read, read(store(a, i, x), i) = x, reaches the model of
// the write's class whether or not telling the write registers that read
// ("theory.arr.auto_wr_lemma"): over bit-vectors no arithmetic atom tells
// it again, and a = store(a, 0, x) with x != 0 once had a's model taken
// without the entry at 0 and refused ("no model of the arrays could be
// built", the random scripts' seed 112101). Every model is checked by z3.
TEST(ArrayModels, WriteLemmaReadsReachTheModelWithoutAutomaticReads)
{
  const char* labels[] = {"a = store(a, 0, x), x > 3", "a = store(a, 0, x / x)",
                          "store(a, i, x) = store(b, j, y), i != j, x > 3, y > 3",
                          "a = store(store(a, i, x), j, y), i != j, x != y, b = a"};
  std::string script;
  std::vector<std::string> names;
  for (bool auto_wr : {true, false}) {
    for (bool lazy : {true, false}) {
      for (std::size_t c = 0; c < std::size(labels); ++c) {
        Configuration cfg;
        cfg.model_generation = true;
        cfg.theory.arr.auto_wr_lemma = auto_wr;
        cfg.theory.arr.lazy_lemmas = lazy;
        Environment env(&cfg);
        TermManager* m = env.get_term_manager();
        const DataType* I = m->get_bv_type(4);
        const DataType* E = m->get_bv_type(8);
        const DataType* A = m->get_array_type(I, E);
        auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
        const Term *a = var("a", A), *b = var("b", A), *i = var("i", I), *j = var("j", I), *x = var("x", E),
                   *y = var("y", E);
        auto wr = [&](const Term* u, const Term* k, const Term* v) { return m->make_array_write(u, k, v); };
        auto eq = [&](const Term* u, const Term* v) { return m->make_equal(u, v); };
        auto ne = [&](const Term* u, const Term* v) { return m->make_not(eq(u, v)); };
        auto above3 = [&](const Term* u) { return m->make_bv_ult(m->make_bv_number(3, 8), u); };
        const Term* zero = m->make_bv_number(0, 4);
        std::vector<const Term*> parts;
        switch (c) {
          case 0: parts = {eq(a, wr(a, zero, x)), above3(x)}; break;
          case 1: parts = {eq(a, wr(a, zero, m->make_bv_udiv(x, x)))}; break;
          case 2: parts = {eq(wr(a, i, x), wr(b, j, y)), ne(i, j), above3(x), above3(y)}; break;
          default: parts = {eq(a, wr(wr(a, i, x), j, y)), ne(i, j), ne(x, y), eq(b, a)}; break;
        }
        const Term* f = parts[0];
        for (std::size_t n = 1; n < parts.size(); ++n) f = m->make_and(f, parts[n]);
        env.assert_formula(f);
        std::string label = std::string(labels[c]) + " auto_wr " + std::to_string(auto_wr) + " lazy " +
                            std::to_string(lazy);
        ASSERT_EQ(env.check(), 1) << label;
        std::map<const Term*, const Term*> model;
        for (const Term* v : {a, b, i, j, x, y}) {
          try {
            model[v] = env.get_model_value(v);
          } catch (const zolv::Exception& e) {
            ADD_FAILURE() << label << ": " << e.what();
            break;
          }
          ASSERT_NE(model[v], nullptr) << label;
        }
        if (model.size() < 6) continue;
        env.assert_formula(model_check::with_model(*m, m->make_true(), model));
        script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
        names.push_back(label);
      }
    }
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), names.size());
  for (std::size_t k = 0; k < z3.size(); ++k) EXPECT_EQ(z3[k], "sat") << names[k];
}

// Indices the arithmetic leaves free share one value there. Theory
// combination must still tell the equality solver of every such pair that
// meets on one array class (reads of one class, writes on one base), in
// both modes, and pairs that meet on no class are left alone: a store chain
// of 60 writes at free indices once made an interface equality of nearly
// every pair of its indices (1,770), and by lemmas on demand a million
// over a chain of 3,000.
TEST(ArrayModels, FreeIndicesArePairedWhereTheyMeetOnAClass)
{
  const ModelCase cases[] = {
      {"a[i] = 1, a[j] = 2", 1},
      {"a[i] = 1, a[j] = 2, a[k] = 3, k <= j, j <= i", 1},
      {"store(a, i, 1) = store(a, j, 2)", 1},
      {"store(a, i, 1) = store(a, j, 2), a[i] = 1, a[j] = 1", 0},
      {"b = store(a, i, 1), b[j] = 2, a[k] = 3, c = store(b, k, 4), c[i] = 4", 1},
      {"b = store(a, i, 1), b[j] = 2, a[j] = 3", 0},
      {"b = store(a, i, 1), c = store(a, k, 2), b[j] != c[j], j != i, j != k", 0},
      {"b = store(a, i, 1), c = store(b, k, 2), c[j] != a[j], a[i] = 1, a[k] = 2", 0},
  };
  decide_in_both_modes(cases, [](TermManager* m, std::size_t c) {
    const DataType* I = m->get_int_type();
    const DataType* A = m->get_array_type(I, I);
    auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
    const Term *a = var("a", A), *i = var("i", I), *j = var("j", I), *k = var("k", I);
    auto num = [&](long n) { return m->make_number(n); };
    auto rd = [&](const Term* x, const Term* y) { return m->make_array_read(x, y); };
    auto wr = [&](const Term* x, const Term* y, const Term* v) { return m->make_array_write(x, y, v); };
    auto eq = [&](const Term* x, const Term* y) { return m->make_equal(x, y); };
    auto ne = [&](const Term* x, const Term* y) { return m->make_not(eq(x, y)); };
    const Term* b = wr(a, i, num(1));
    ModelFormula f;
    f.vars = {a, i, j, k};
    switch (c) {
      case 0: f.parts = {eq(rd(a, i), num(1)), eq(rd(a, j), num(2))}; break;
      case 1:
        f.parts = {eq(rd(a, i), num(1)), eq(rd(a, j), num(2)), eq(rd(a, k), num(3)), m->make_leq(k, j),
                   m->make_leq(j, i)};
        break;
      case 2: f.parts = {eq(b, wr(a, j, num(2)))}; break;
      case 3: f.parts = {eq(b, wr(a, j, num(2))), eq(rd(a, i), num(1)), eq(rd(a, j), num(1))}; break;
      case 4: f.parts = {eq(rd(b, j), num(2)), eq(rd(a, k), num(3)), eq(rd(wr(b, k, num(4)), i), num(4))}; break;
      case 5: f.parts = {eq(rd(b, j), num(2)), eq(rd(a, j), num(3))}; break;
      case 6: f.parts = {ne(rd(b, j), rd(wr(a, k, num(2)), j)), ne(j, i), ne(j, k)}; break;
      default:
        f.parts = {ne(rd(wr(b, k, num(2)), j), rd(a, j)), eq(rd(a, i), num(1)), eq(rd(a, k), num(2))};
        break;
    }
    return f;
  });

  // With every index above j, the arithmetic puts them all at j + 1.
  for (auto [mode, above] : {std::pair{0, false}, {1, false}, {0, true}, {1, true}}) {
    SCOPED_TRACE("theory.arr.mode " + std::to_string(mode) + (above ? ", indices above j" : ""));
    Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.arr.mode = mode;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const DataType* I = m->get_int_type();
    const Term* a = m->make_constant(m->make_symbol("a", m->get_array_type(I, I)));
    const Term* j = m->make_constant(m->make_symbol("j", I));
    std::vector<const Term*> vars = {a, j};
    const Term* b = a;
    for (int n = 0; n < 60; ++n) {
      vars.push_back(m->make_constant(m->make_symbol("i" + std::to_string(n), I)));
      b = m->make_array_write(b, vars.back(), m->make_number(n + 1));
    }
    const Term* g = m->make_and(m->make_equal(m->make_array_read(b, j), m->make_array_read(a, j)),
                                m->make_not(m->make_equal(b, a)));
    if (above)
      for (std::size_t k = 2; k < vars.size(); ++k) g = m->make_and(g, m->make_not(m->make_leq(vars[k], j)));
    env.assert_formula(g);
    ASSERT_EQ(env.check(), 1);
    std::map<const Term*, const Term*> model;
    for (const Term* v : vars) model[v] = env.get_model_value(v);
    Val holds = eval(m, g, model);
    EXPECT_TRUE(holds.kind == Val::BOOL && holds.b);
    unsigned long made = 0;
    for (const auto& group : env.get_stats().theory)
      for (const auto& [name, value] : group.second)
        if (name == "necessary interface equalities") made += std::stoul(value);
    EXPECT_LT(made, 60u);
  }
}

// ---------------------------------------------------------------------------
// Fixtures over one term manager, the equality solver and the front.

// Values of non-array terms from a table; numerals are their own values.
class TableComputer : public zolv::arr::ModelComputer {
 public:
  explicit TableComputer(TermManager* m) : m(m) {}
  bool compute() override { return true; }
  const Term* operator()(const Term* t) override
  {
    auto it = values.find(t);
    if (it != values.end()) return it->second;
    return m->is_number(t->get_symbol(), nullptr) ? t : nullptr;
  }
  void notify(const Term*) override {}
  int get_hint(const Term*) override { return -1; }
  const Term* get_base_array_value(const DataType* type) override
  {
    const DataType* element = nullptr;
    m->is_array_type(type, nullptr, &element);
    if (m->is_array_type(element, nullptr, nullptr)) return m->make_array_const(type, get_base_array_value(element));
    return m->make_array_const(type, m->make_number(0));
  }
  TermManager* m;
  std::map<const Term*, const Term*> values;
};

struct ArrFixture {
  Configuration cfg;
  TermManager m;
  zolv::EufSolverInterface* euf = nullptr;
  ArrSolverInterface* front = nullptr;
  const DataType* I;
  const DataType* A;
  const Term *a, *b, *i, *j, *x, *y;

  explicit ArrFixture(int mode = 0, bool model_generation = false)
  {
    cfg.theory.arr.mode = mode;
    cfg.model_generation = model_generation;
    I = m.get_int_type();
    A = m.get_array_type(I, I);
    a = c("a", A);
    b = c("b", A);
    i = c("i", I);
    j = c("j", I);
    x = c("x", I);
    y = c("y", I);
    euf = new zolv::EufSolverInterface(&cfg.theory.euf, &m);
    euf->set_extensions(true, true);
    front = new ArrSolverInterface(&cfg.theory.arr, &m, euf);
  }
  ~ArrFixture()
  {
    delete front;
    delete euf;
  }
  const Term* c(const std::string& name, const DataType* t) { return m.make_constant(m.make_symbol(name, t)); }
  // Tells the atom to both and assumes it with the given sign in EUF.
  void assume(const Term* atom, bool value)
  {
    euf->tell_atom(atom);
    front->tell_atom(atom);
    euf->assume(TheoryLit(atom, !value));
    ASSERT_TRUE(euf->check(false));
  }
  std::vector<std::pair<std::vector<TheoryLit>, zolv::TheorySolver::LemmaInfo>> take_lemmas()
  {
    std::vector<std::pair<std::vector<TheoryLit>, zolv::TheorySolver::LemmaInfo>> out;
    while (front->has_lemmas()) {
      std::vector<TheoryLit> clause;
      auto info = front->get_lemma(clause);
      out.push_back({clause, info});
    }
    return out;
  }
};

TEST(ArrFront, ChecksQueueWriteLemmasFirstWithTheirFlags)
{
  for (bool permanent : {false, true}) {
    ArrFixture f;
    f.cfg.theory.arr.permanent_lemma_inst = permanent;
    const Term* w = f.m.make_array_write(f.a, f.i, f.x);
    f.assume(f.m.make_equal(f.b, w), true);
    f.assume(f.m.make_equal(f.m.make_array_read(f.b, f.j), f.y), true);
    // An approximate check without "theory.arr.check_on_approx" makes nothing.
    EXPECT_TRUE(f.front->check(true));
    EXPECT_FALSE(f.front->has_lemmas());
    EXPECT_TRUE(f.front->check(false));
    auto lemmas = f.take_lemmas();
    ASSERT_EQ(lemmas.size(), 1u);  // lazy: the write lemma only
    EXPECT_EQ(lemmas[0].first, std::vector<TheoryLit>{TheoryLit(f.m.make_equal(f.m.make_array_read(w, f.i), f.x))});
    EXPECT_EQ(lemmas[0].second.flags, permanent ? 1 : 17);
    // The next check instantiates read-over-write for the read of b at j.
    EXPECT_TRUE(f.front->check(false));
    lemmas = f.take_lemmas();
    ASSERT_FALSE(lemmas.empty());
    const Term* row_a = f.m.make_equal(f.m.make_array_read(f.a, f.j), f.m.make_array_read(w, f.j));
    bool found = false;
    for (auto& l : lemmas)
      found |= l.first == std::vector<TheoryLit>{TheoryLit(f.m.make_equal(f.i, f.j)), TheoryLit(row_a)};
    EXPECT_TRUE(found);
  }
}

// A read of a store chain passes down the whole chain in one check: each
// downward lemma reads the next write at the same index, and a check
// stopping at the reads it was told gave one write a check. The pass stops
// below a write whose index the E-graph holds equal to the read's, and
// keeps within the cap.
TEST(ArrFront, OneCheckPassesAReadDownTheWholeChain)
{
  struct Case {
    bool hit;  // i1 = j assumed
    int cap;
    int lowest;  // the lowest write with a lemma; none below
  };
  for (Case c : {Case{false, 0, 0}, Case{true, 0, 1}, Case{false, 2, 1}}) {
    ArrFixture f;
    f.cfg.theory.arr.max_row_lemmas = c.cap;
    std::vector<const Term*> idx, w{f.a};
    for (int k = 0; k < 3; ++k) {
      idx.push_back(f.c("i" + std::to_string(k), f.I));
      w.push_back(f.m.make_array_write(w.back(), idx.back(), f.m.make_number(k + 1)));
    }
    f.assume(f.m.make_equal(f.m.make_array_read(w[3], f.j), f.y), true);
    if (c.hit) f.assume(f.m.make_equal(idx[1], f.j), true);
    EXPECT_TRUE(f.front->check(false));
    EXPECT_EQ(f.take_lemmas().size(), 3u);  // the write lemmas first
    EXPECT_TRUE(f.front->check(false));
    auto lemmas = f.take_lemmas();
    const Term* rj = f.euf->get_solver()->get_representative(f.j);
    // Index of write k = j, or its base's read = its own. With i1 = j the
    // read may be i1 itself, which write 1 leaves out altogether.
    std::size_t expected = 0;
    for (int k = 0; k < 3; ++k) {
      const Term* row = f.m.make_equal(f.m.make_array_read(w[k], rj), f.m.make_array_read(w[k + 1], rj));
      bool found = false;
      for (auto& l : lemmas)
        found |= std::find(l.first.begin(), l.first.end(), TheoryLit(row)) != l.first.end();
      bool optional = c.hit && k == 1 && rj == idx[1];
      if (!optional) {
        EXPECT_EQ(found, k >= c.lowest) << c.hit << " " << c.cap << " write " << k;
      }
      expected += found;
    }
    EXPECT_EQ(lemmas.size(), expected) << c.hit << " " << c.cap;
  }
}

// A read-over-write lemma at a symbolic write index leaves the reads'
// equality to propagation (decided false it would force the indices
// together); at a numeral index the equality stays a decision, and the
// index equality is decided in both. The same with models wanted.
TEST(ArrFront, ReadEqualityOfASymbolicWriteIndexIsOnlyPropagated)
{
  for (bool models : {false, true})
  for (bool numeral : {false, true}) {
    ArrFixture f(0, models);
    const Term* k = numeral ? f.m.make_number(3) : f.i;
    const Term* w = f.m.make_array_write(f.a, k, f.x);
    f.assume(f.m.make_equal(f.m.make_array_read(w, f.j), f.y), true);
    EXPECT_TRUE(f.front->check(false));
    f.take_lemmas();  // the write lemma
    EXPECT_TRUE(f.front->check(false));
    auto lemmas = f.take_lemmas();
    ASSERT_EQ(lemmas.size(), 1u) << numeral << models;
    const auto& [clause, info] = lemmas[0];
    ASSERT_EQ(clause.size(), 2u) << numeral << models;
    const Term* rj = f.euf->get_solver()->get_representative(f.j);
    const Term* req = f.m.make_equal(f.m.make_array_read(f.a, rj), f.m.make_array_read(w, rj));
    std::uint32_t want = 0;
    for (std::size_t n = 0; n < clause.size(); ++n)
      if (!numeral && clause[n] == TheoryLit(req)) want |= 1u << n;
    EXPECT_NE(want == 0, !numeral);
    EXPECT_EQ(info.undecided, want) << numeral << models;
  }
}

// The atoms of array lemmas, and the bit-vector encoding of the fresh reads
// they bring, are passed over by random decisions (a random value of a
// fresh read falsified its read equality and forced the index equality;
// on memory-model files that took the search from 1 s to over 100 s). The
// input's own atoms stay candidates.
TEST(ArrFront, LemmaVariablesArePassedOverByRandomDecisions)
{
  for (int mode : {0, 1}) {
    Configuration cfg;
    cfg.theory.arr.mode = mode;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const DataType* I = m->get_bv_type(4);
    const DataType* E = m->get_bv_type(8);
    auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
    const Term *a = var("a", m->get_array_type(I, E)), *i = var("i", I), *j = var("j", I), *x = var("x", E),
               *y = var("y", E);
    const Term* w = m->make_array_write(a, i, x);
    const Term* input = m->make_bv_ult(y, m->make_array_read(w, j));
    env.assert_formula(m->make_and(m->make_and(input, m->make_bv_ult(x, y)),
                                   m->make_not(m->make_equal(m->make_array_read(a, j), m->make_bv_number(7, 8)))));
    ASSERT_EQ(env.check(), 1) << mode;
    zolv::DpllSolver* dpll = env.get_dpll_solver();
    int exempt = 0;
    for (int v = 0; v < dpll->num_vars(); ++v) exempt += dpll->is_random_exempt(v);
    EXPECT_GT(exempt, 0) << "mode " << mode << ": no lemma variable is exempt";
    const int in = dpll->proxy_for_term(input);
    ASSERT_GE(in, 0) << mode;
    EXPECT_FALSE(dpll->is_random_exempt(in)) << mode;
    EXPECT_LT(exempt, dpll->num_vars()) << mode;
    if (mode != 0) continue;
    // The write lemma's atom over the new read at i, with that read's bits.
    const Term* wl = m->make_equal(m->make_array_read(w, i), x);
    const int v = dpll->proxy_for_term(wl);
    ASSERT_GE(v, 0);
    EXPECT_TRUE(dpll->is_random_exempt(v));
    EXPECT_GE(exempt, 9) << "the atom and the 8 bits of its fresh read";
  }
}

// A read-over-write lemma the engine dropped comes back over the read's own
// index when that index has since been merged with a numeral, not over the
// numeral: that would make new reads (and with them new atoms) each time
// the clause is dropped and made again. A record never made takes the
// representative as before.
TEST(ArrFront, ADroppedReadOverWriteLemmaComesBackOverItsOwnIndex)
{
  for (bool retract : {true, false}) {
    SCOPED_TRACE(retract);
    ArrFixture f;
    const Term* w = f.m.make_array_write(f.a, f.m.make_number(3), f.x);
    const Term* rw = f.m.make_array_read(w, f.j);
    f.assume(f.m.make_equal(rw, f.y), true);
    EXPECT_TRUE(f.front->check(false));
    f.take_lemmas();  // the write lemma
    EXPECT_TRUE(f.front->check(false));
    auto first = f.take_lemmas();
    ASSERT_EQ(first.size(), 1u);
    const std::vector<TheoryLit> over_j{
        TheoryLit(f.m.make_equal(f.m.make_number(3), f.j)),
        TheoryLit(f.m.make_equal(f.m.make_array_read(f.a, f.j), rw))};
    EXPECT_EQ(first[0].first, over_j);
    if (retract) f.front->retract_lemma(first[0].second.id);
    // j becomes 5; a second read, at 5, needs its own record.
    f.assume(f.m.make_equal(f.j, f.m.make_number(5)), true);
    const Term* five = f.euf->get_solver()->get_representative(f.j);
    ASSERT_NE(five, f.j);
    EXPECT_TRUE(f.front->check(false));
    auto again = f.take_lemmas();
    if (!retract) {
      EXPECT_TRUE(again.empty());
      continue;
    }
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].first, over_j);
    // Dropped again while j is 5: back over j again.
    f.front->retract_lemma(again[0].second.id);
    EXPECT_TRUE(f.front->check(false));
    auto third = f.take_lemmas();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].first, over_j);
    // A read of w at another index merged with 5 shares the record.
    const Term* k = f.c("k", f.I);
    f.assume(f.m.make_equal(f.m.make_array_read(w, k), f.y), true);
    f.assume(f.m.make_equal(k, f.j), true);
    EXPECT_TRUE(f.front->check(false));
    EXPECT_TRUE(f.take_lemmas().empty());
  }
}

TEST(ArrFront, ExtensionalityLemmaFreshIndexRetractionAndPolarity)
{
  for (int polarity = 0; polarity < 3; ++polarity) {
    ArrFixture f;
    const Term* eq = f.m.make_equal(f.a, f.b);
    zolv::PolarityChecker pc(&f.m);
    // 0: no checker; 1: the disequality occurs negatively; 2: only
    // positively, which makes the record ignorable.
    if (polarity) {
      pc.add_literal(eq, polarity == 1);
      f.front->set_polarity_checker(&pc);
    }
    // a and b are apart in separate bowtie groups: a lemma over them only
    // with a model to build (or a finite index sort).
    TableComputer tc(&f.m);
    f.front->get_inst_solver()->set_model_computer(&tc);
    f.assume(eq, false);
    EXPECT_TRUE(f.front->check(false));
    auto lemmas = f.take_lemmas();
    if (polarity == 2) {
      EXPECT_TRUE(lemmas.empty());
      continue;
    }
    ASSERT_EQ(lemmas.size(), 1u);
    const Term* k = f.m.make_constant(f.m.make_symbol("._fresh_read_idx_0", f.I));
    std::vector<TheoryLit> want{TheoryLit(eq),
                                TheoryLit(f.m.make_equal(f.m.make_array_read(f.a, k), f.m.make_array_read(f.b, k)), true)};
    EXPECT_EQ(lemmas[0].first, want);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lemmas[0].second.id), 1u);
    auto removed = [&] {
      for (auto& p : f.front->get_stats())
        if (p.first == "ext lemmas removed") return p.second;
      return std::string("?");
    };
    f.front->retract_lemma(lemmas[0].second.id);
    EXPECT_EQ(removed(), "1");
    f.front->retract_lemma(lemmas[0].second.id);
    EXPECT_EQ(removed(), "1");
  }
}

TEST(ArrFront, NewestLemmaFirstAndNoArrayValueWithoutModels)
{
  ArrFixture f;
  f.cfg.theory.arr.lazy_lemmas = false;
  // a and its write are in one bowtie group.
  const Term* w = f.m.make_array_write(f.a, f.i, f.x);
  f.assume(f.m.make_equal(f.a, w), false);
  f.front->check(false);
  auto lemmas = f.take_lemmas();
  ASSERT_EQ(lemmas.size(), 2u);
  EXPECT_EQ(lemmas[0].first.size(), 2u);  // the extensionality lemma, made last
  EXPECT_EQ(lemmas[1].first.size(), 1u);  // the write lemma
  f.front->build_model();
  EXPECT_EQ(f.front->get_model_value(f.a), nullptr);
}

TEST(ArrFront, StructureDumpAndUnwritablePath)
{
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  for (bool good : {true, false}) {
    ArrFixture f;
    std::string path = good ? dir.path + "/arrays.txt" : dir.path + "/missing/arrays.txt";
    f.cfg.theory.arr.debug_filename = path;
    f.assume(f.m.make_equal(f.m.make_array_read(f.a, f.i), f.x), true);
    EXPECT_TRUE(f.front->check(false));
    f.front->get_stats();
    std::ifstream in(path);
    EXPECT_EQ(static_cast<bool>(in), good);
    if (!good) continue;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "-------[ Data Structures ]------");
    EXPECT_EQ(lines[1], "arrays.size = 1");
    EXPECT_EQ(lines[2].rfind("   arrays[0] = a (1)", 0), 0u) << lines[2];
    // The bowtie groups of the check's extensionality pass, one a line.
    ASSERT_EQ(lines[3].rfind("bowtie.size = ", 0), 0u) << lines[3];
    std::size_t groups = std::stoul(lines[3].substr(14)), listed = 0;
    EXPECT_GT(groups, 0u);
    for (std::size_t k = 4; k < lines.size() && lines[k].rfind("   bowtie[", 0) == 0; ++k) ++listed;
    EXPECT_EQ(listed, groups);
    EXPECT_EQ(lines[4 + listed], "reads_map_.size = 1");
    EXPECT_EQ(lines.back(), "--------------------------------");
  }
}

TEST(ArrLod, RegistrationWitnessAndLemmaOrder)
{
  ArrFixture f(1);
  zolv::arr::ArraySolverLOD* lod = f.front->get_lod_solver();
  ASSERT_NE(lod, nullptr);
  const Term* eq = f.m.make_equal(f.a, f.b);
  EXPECT_TRUE(f.front->tell_atom(eq).first);
  EXPECT_EQ(lod->num_pending_ext_lemmas(), 1u);
  f.front->tell_atom(eq);
  EXPECT_EQ(lod->num_pending_ext_lemmas(), 1u);
  const Term* wit = f.m.make_constant(f.m.make_symbol(".array_witness" + std::to_string(eq->get_id()), f.I));
  EXPECT_TRUE(lod->is_witness_read(f.m.make_array_read(f.a, wit)));
  const Term* w = f.m.make_array_write(f.a, f.i, f.x);
  f.front->tell_atom(f.m.make_equal(w, f.b));
  std::vector<TheoryLit> clause;
  auto first = f.front->get_lemma(clause);
  EXPECT_EQ(clause, std::vector<TheoryLit>{TheoryLit(f.m.make_equal(f.m.make_array_read(w, f.i), f.x))});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.id), 1u);
  EXPECT_EQ(first.flags, 1);
  std::size_t id = 2;
  while (f.front->has_lemmas()) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f.front->get_lemma(clause).id), id++);
  EXPECT_GE(id, 4u);
  // Levels: the trail is cut back to its markers.
  lod->new_decision_level();
  lod->assume(TheoryLit(eq));
  lod->new_decision_level();
  lod->new_decision_level();
  lod->cancel_until(0);
  EXPECT_EQ(lod->levels(), 0u);
  EXPECT_TRUE(lod->get_trail().empty());
}

// A write lemma is the equality of the write's read at its index and the
// written value as the environment's simplifier builds it: the read of the
// write may stand second, or inside a sum (store(a, i, x + 1) gives
// x - store(a, i, x + 1)[i] = -1). Popping a backtrack point drops the
// lemmas of writes no longer registered and took the write from the
// lemma's first side: it read a numeral as that read and crashed, after a
// check inside the point (random ALIA scripts, push, check, pop). Both
// modes, each check's model evaluated, the last state by z3.
TEST(ArrLod, ChecksInsideAndAfterABacktrackPointOverNormalisedWriteLemmas)
{
  std::string script;
  for (int mode : {0, 1}) {
    Configuration cfg;
    cfg.theory.arr.mode = mode;
    cfg.model_generation = true;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const DataType* I = m->get_int_type();
    const DataType* A = m->get_array_type(I, I);
    auto var = [&](const char* n, const DataType* t) { return m->make_constant(m->make_symbol(n, t)); };
    const Term *a = var("a", A), *b = var("b", A), *i = var("i", I), *j = var("j", I), *x = var("x", I);
    const Term* one = m->make_number(1);
    const Term* f1 = m->make_or(m->make_equal(m->make_array_write(a, i, m->make_plus(x, one)), b),
                                m->make_equal(x, m->make_number(7)));
    const Term* f2 = m->make_or(m->make_equal(m->make_array_read(b, j), x), m->make_not(m->make_leq(x, m->make_number(3))));
    auto holds = [&](const std::vector<const Term*>& fs, const std::string& where) {
      std::map<const Term*, const Term*> model;
      for (const Term* v : {a, b, i, j, x}) model[v] = env.get_model_value(v);
      for (const Term* f : fs) {
        Val v = eval(m, f, model);
        EXPECT_TRUE(v.kind == Val::BOOL && v.b) << where << " mode " << mode << ": " << f->to_str();
      }
    };
    env.assert_formula(f1);
    env.push_backtrack_point();
    env.assert_formula(f2);
    ASSERT_EQ(env.check(), 1) << mode;
    holds({f1, f2}, "inside");
    env.pop_backtrack_point();
    ASSERT_EQ(env.check(), 1) << mode;
    holds({f1}, "after the pop");
    env.assert_formula(f2);
    ASSERT_EQ(env.check(), 1) << mode;
    holds({f1, f2}, "again");
    script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  for (const std::string& answer : env_test::z3_answers(script)) EXPECT_EQ(answer, "sat");
}

// Without an equality solver to share, the lemmas-on-demand solver decides
// array equalities in an E-graph of its own: a = b, b = c and a != c is a
// conflict of that E-graph, counted once per check that meets it, with
// a clause made of the three literals.
TEST(ArrLod, OwnEGraphConflictsAreCounted)
{
  Configuration cfg;
  cfg.theory.arr.mode = 1;
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* A = m.get_array_type(I, I);
  const Term* a = m.make_constant(m.make_symbol("a", A));
  const Term* b = m.make_constant(m.make_symbol("b", A));
  const Term* c = m.make_constant(m.make_symbol("c", A));
  ArrSolverInterface front(&cfg.theory.arr, &m, nullptr);
  auto conflicts = [&]() {
    for (const auto& p : front.get_stats())
      if (p.first == "euf conflicts") return p.second;
    return std::string("missing");
  };
  const Term* ab = m.make_equal(a, b);
  const Term* bc = m.make_equal(b, c);
  const Term* ac = m.make_equal(a, c);
  for (const Term* e : {ab, bc, ac}) front.tell_atom(e);
  front.assume(TheoryLit(ab, false));
  front.assume(TheoryLit(bc, false));
  EXPECT_TRUE(front.check(true));
  EXPECT_EQ(conflicts(), "0");
  front.assume(TheoryLit(ac, true));
  EXPECT_FALSE(front.check(true));
  EXPECT_EQ(conflicts(), "1");
  EXPECT_FALSE(front.check(false));
  EXPECT_EQ(conflicts(), "2");
  std::vector<TheoryLit> clause;
  front.get_conflict(clause);
  std::vector<TheoryLit> want{TheoryLit(ab, false), TheoryLit(bc, false), TheoryLit(ac, true)};
  auto lt = [](const TheoryLit& x, const TheoryLit& y) {
    return x.atom()->get_id() != y.atom()->get_id() ? x.atom()->get_id() < y.atom()->get_id()
                                                    : x.is_negated() < y.is_negated();
  };
  std::sort(clause.begin(), clause.end(), lt);
  std::sort(want.begin(), want.end(), lt);
  EXPECT_EQ(clause, want);
}

// The strategies of the axiom instantiation, on the solver behind the
// front: bowtie groups, the ext_arg and foreign conditions on speculative
// extensionality lemmas, witnesses, nonlinear marking and the sort order.
TEST(ArrStrategies, BowtieGroupsAndSpeculativeExtensionality)
{
  struct Case {
    bool ext_arg, foreign;
    std::size_t first_pass;  // lemmas over a and the class of c
    bool over_c_and_b;       // the lemma of the second pass
  } cases[] = {{true, false, 0, true}, {false, false, 1, false}, {false, true, 0, true}, {true, true, 0, true}};
  for (const Case& k : cases) {
    ArrFixture f;
    f.cfg.theory.arr.enable_ext_arg = k.ext_arg;
    f.cfg.theory.arr.enable_foreign = k.foreign;
    const Symbol* fn = f.m.make_symbol("f", f.m.get_function_type({f.A}, f.I));
    const Term* c = f.c("c", f.A);
    const Term* w = f.m.make_array_write(f.a, f.i, f.x);
    f.assume(f.m.make_equal(c, w), true);
    f.assume(f.m.make_equal(f.m.make_term(fn, {c}), f.y), true);
    f.assume(f.m.make_equal(f.m.make_term(fn, {f.b}), f.x), true);
    zolv::arr::Solver* s = f.front->get_inst_solver();
    // A model computer lets the second pass relate arrays across groups.
    TableComputer tc(&f.m);
    s->set_model_computer(&tc);
    std::vector<zolv::arr::Solver::ExtLemma> out;
    bool any = s->generate_ext_lemmas(out);
    std::string label = "ext_arg " + std::to_string(k.ext_arg) + " foreign " + std::to_string(k.foreign);
    // The write joins a with c's class; b stays apart.
    EXPECT_EQ(s->bowtie_representative(f.a), s->bowtie_representative(c)) << label;
    EXPECT_NE(s->bowtie_representative(f.a), s->bowtie_representative(f.b)) << label;
    EXPECT_EQ(s->bowtie_representative(f.m.make_array_write(f.b, f.j, f.j)), nullptr) << label;
    EXPECT_EQ(any, !out.empty()) << label;
    const Term* rc = f.euf->get_solver()->get_representative(c);
    auto pair = [&](const Term* p, const Term* q) {
      if (q->get_id() < p->get_id()) std::swap(p, q);
      return std::make_pair(p, q);
    };
    if (k.first_pass) {
      ASSERT_EQ(out.size(), k.first_pass) << label;
      EXPECT_EQ(std::make_pair(out[0].first, out[0].second), pair(f.a, rc)) << label;
      continue;
    }
    // Only c and b sit under f: the second pass relates them across groups.
    ASSERT_EQ(out.size(), k.over_c_and_b ? 1u : 0u) << label;
    EXPECT_EQ(std::make_pair(out[0].first, out[0].second), pair(f.b, rc)) << label;
    if (k.ext_arg && !k.foreign) {
      EXPECT_GT(s->stats().ext_arg_impact, 0u) << label;
    }
    if (k.foreign) {
      EXPECT_GT(s->stats().foreign_impact, 0u) << label;
    }
    // Handed out once while alive.
    EXPECT_FALSE(s->generate_ext_lemmas(out)) << label;
  }
}

TEST(ArrStrategies, ArraysApartInSeparateGroupsNeedALemmaOnlyForModelsOrFiniteIndices)
{
  for (bool finite : {false, true}) {
    for (bool computer : {false, true}) {
      ArrFixture f;
      const DataType* A = finite ? f.m.get_array_type(f.m.get_bv_type(2), f.I) : f.A;
      const Term* p = f.c("p", A);
      const Term* q = f.c("q", A);
      TableComputer tc(&f.m);
      if (computer) f.front->get_inst_solver()->set_model_computer(&tc);
      f.assume(f.m.make_equal(p, q), false);
      std::vector<zolv::arr::Solver::ExtLemma> out;
      f.front->get_inst_solver()->generate_ext_lemmas(out);
      EXPECT_EQ(out.size(), finite || computer ? 1u : 0u) << finite << computer;
    }
  }
}

TEST(ArrStrategies, WitnessSkipsArraysAlreadyApartAndRequiredLemmasIgnoreTheCap)
{
  for (bool witness : {false, true}) {
    ArrFixture f;
    f.cfg.theory.arr.enable_witness = witness;
    f.cfg.theory.arr.max_ext_lemmas = 1;
    const Term* c = f.c("c", f.A);
    f.assume(f.m.make_equal(f.a, f.b), false);
    f.assume(f.m.make_equal(f.a, c), false);
    f.assume(f.m.make_equal(f.m.make_array_read(f.a, f.i), f.m.make_array_read(f.b, f.i)), false);
    zolv::arr::Solver* s = f.front->get_inst_solver();
    // Three bowtie groups: only the second pass, with a model computer.
    TableComputer tc(&f.m);
    s->set_model_computer(&tc);
    std::vector<zolv::arr::Solver::ExtLemma> out;
    s->generate_ext_lemmas(out);
    // Two pairs are held apart: both beyond the cap, but a and b already
    // differ at i.
    EXPECT_EQ(out.size(), witness ? 1u : 2u) << witness;
    EXPECT_EQ(s->stats().wit_impact, witness ? 1u : 0u);
    EXPECT_EQ(s->stats().wit_execs, witness ? 3u : 0u);
  }
}

TEST(ArrStrategies, NonlinearClassesGetTheUpwardPass)
{
  for (bool models : {false, true}) {
    ArrFixture f(0, models);
    const Term* c = f.c("c", f.A);
    const Term* d = f.c("d", f.A);
    const Term* w1 = f.m.make_array_write(f.a, f.i, f.x);
    const Term* w2 = f.m.make_array_write(c, f.j, f.y);
    const Term* w3 = f.m.make_array_write(d, f.j, f.x);
    // A constant array fixes its class as a second write would: the reads
    // of e must reach it, models or not.
    const Term* e = f.c("e", f.A);
    const Term* w4 = f.m.make_array_write(e, f.i, f.y);
    f.assume(f.m.make_equal(w4, f.m.make_array_const(f.A, f.x)), true);
    f.assume(f.m.make_equal(f.m.make_array_read(e, f.y), f.y), true);
    // Two classes writing into each other: downward lemmas decide them, but
    // the model roots the cycle and values a root by its own reads.
    const Term* g = f.c("g", f.A);
    const Term* h = f.c("h", f.A);
    const Term* cw1 = f.m.make_array_write(h, f.i, f.x);
    const Term* cw2 = f.m.make_array_write(g, f.j, f.y);
    f.assume(f.m.make_equal(g, cw1), true);
    f.assume(f.m.make_equal(h, cw2), true);
    f.assume(f.m.make_equal(f.b, w1), true);
    f.assume(f.m.make_equal(f.b, w2), true);
    f.assume(f.m.make_equal(f.m.make_array_read(f.a, f.y), f.x), true);
    f.assume(f.m.make_equal(f.m.make_array_read(d, f.y), f.x), true);
    f.assume(f.m.make_equal(f.m.make_array_read(w3, f.i), f.x), true);
    zolv::arr::Solver* s = f.front->get_inst_solver();
    s->compute_nonlinear();
    for (const Term* t : {w1, w2, f.a, c, f.b}) EXPECT_TRUE(s->nonlinear().find(t) != s->nonlinear().end()) << t->to_str();
    for (const Term* t : {w3, d}) EXPECT_TRUE(s->nonlinear().find(t) == s->nonlinear().end()) << t->to_str();
    std::vector<zolv::arr::Solver::RoWLemma> out;
    const Term* ry = f.euf->get_solver()->get_representative(f.y);
    auto upward = [&out](const Term* w, const Term* index) {
      for (auto& l : out)
        if (l.write == w && l.index == index) return true;
      return false;
    };
    const Term* ri = f.euf->get_solver()->get_representative(f.i);
    const Term* rj = f.euf->get_solver()->get_representative(f.j);
    s->generate_row_lemmas(out);
    EXPECT_TRUE(upward(w1, ry)) << models;
    EXPECT_TRUE(upward(w4, ry)) << models;
    // The linear bases get no upward pass while other lemmas are due,
    EXPECT_FALSE(upward(w3, ry)) << models;
    EXPECT_FALSE(upward(cw1, rj)) << models;
    EXPECT_GT(s->stats().nonlinear_impact, 0u);
    // nor from a check that is not complete; a complete check with nothing
    // else to add gives it when models are wanted, to the writes of the
    // cycle only: w3's class hangs on d's, whose value it extends.
    s->generate_row_lemmas(out, false);
    EXPECT_TRUE(out.empty()) << models;
    s->generate_row_lemmas(out, true);
    EXPECT_FALSE(upward(w3, ry)) << models;
    EXPECT_EQ(upward(cw1, rj), models);
    EXPECT_EQ(upward(cw2, ri), models);
    EXPECT_EQ(out.size(), models ? 2u : 0u);
  }
}

TEST(ArrStrategies, StratifiedSortOrderAndRemovalOfSharedSorts)
{
  ArrFixture f;
  f.cfg.theory.arr.enable_nonlinear_strat = true;
  const DataType* R = f.m.get_real_type();
  const DataType* IR = f.m.get_array_type(f.I, R);
  const DataType* IIR = f.m.get_array_type(f.I, IR);
  const Term* p = f.c("p", IR);
  const Term* q = f.c("q", IIR);
  f.assume(f.m.make_equal(p, f.c("p2", IR)), true);
  f.assume(f.m.make_equal(q, f.c("q2", IIR)), true);
  zolv::arr::Solver* s = f.front->get_inst_solver();
  auto order = [&](const DataType* t) {
    auto it = s->sorts().find(t);
    return it == s->sorts().end() ? 0u : it->second.order;
  };
  EXPECT_EQ(order(IR), 1u);
  EXPECT_EQ(order(f.I), 1u);
  EXPECT_EQ(order(R), 1u);
  EXPECT_EQ(order(IIR), 2u);
  EXPECT_TRUE(s->preceq(p, q));
  EXPECT_FALSE(s->preceq(q, p));
  EXPECT_TRUE(s->preceq(q, q));
  // Index and element of one type, removed through several terms: the
  // entries that went with the first removal are not looked for again.
  const Term* atom = f.m.make_equal(f.a, f.m.make_array_write(f.b, f.i, f.x));
  f.euf->tell_atom(atom);
  f.front->tell_atom(atom);
  f.front->retract_atom(atom);
  EXPECT_TRUE(s->sorts().find(f.A) == s->sorts().end());
  EXPECT_TRUE(s->sorts().find(f.I) == s->sorts().end());
  s->compute_nonlinear_strat();
  EXPECT_EQ(s->stats().nonlinear_execs, 1u);
}

TEST(ArrModel, ConstantBaseWithEntriesAndRebuild)
{
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* A = m.get_array_type(I, I);
  const Term* a = m.make_constant(m.make_symbol("a", A));
  const Term* c0 = m.make_array_const(A, m.make_number(0));
  zolv::euf::Solver g(&m);
  const Term* eq = m.make_equal(a, c0);
  g.tell_atom(eq);
  ASSERT_TRUE(g.push_constraint(eq, true));
  const Term* one = m.make_number(1);
  const Term* two = m.make_number(2);
  const Term* r1 = m.make_array_read(a, one);
  const Term* r2 = m.make_array_read(a, two);
  const Term* r3 = m.make_array_read(c0, one);  // same index value again
  TableComputer tc(&m);
  tc.values[r1] = m.make_number(5);
  tc.values[r2] = m.make_number(0);
  tc.values[r3] = m.make_number(5);
  zolv::arr::ModelBuilder builder(&m, &tc, &g);
  builder.add_read(r1, a);
  builder.add_read(r2, a);
  builder.add_read(r3, c0);
  builder.build_model();
  const Term* want = m.make_array_write(c0, one, m.make_number(5));
  EXPECT_EQ(builder.get_value(a), want);
  EXPECT_EQ(builder.get_value(c0), want);
  builder.build_model();
  EXPECT_EQ(builder.get_value(a), want);
  zolv::arr::ModelBuilder none(&m, nullptr, &g);
  none.build_model();
  EXPECT_EQ(none.get_value(a), nullptr);
}

TEST(ArrModel, NestedArraysTakeTheirInnerClassValue)
{
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* A = m.get_array_type(I, I);
  const DataType* N = m.get_array_type(I, A);
  const Term* n = m.make_constant(m.make_symbol("n", N));
  const Term* inner = m.make_array_read(n, m.make_number(3));
  const Term* e = m.make_array_read(inner, m.make_number(4));
  zolv::euf::Solver g(&m);
  g.tell_atom(m.make_equal(e, m.make_number(7)));
  TableComputer tc(&m);
  tc.values[e] = m.make_number(7);
  zolv::arr::ModelBuilder builder(&m, &tc, &g);
  builder.add_read(inner, n);
  builder.add_read(e, inner);
  builder.build_model();
  const Term* inner_value = m.make_array_write(m.make_array_const(A, m.make_number(0)), m.make_number(4), m.make_number(7));
  EXPECT_EQ(builder.get_value(inner), inner_value);
  EXPECT_EQ(builder.get_value(n), m.make_array_write(tc.get_base_array_value(N), m.make_number(3), inner_value));
}

// b = store(store(a, 1, 5), 2, 6) with reads of b at 2 and 3 and of a at 4:
// the read at 3 says what a holds there (it lies away from both writes),
// the one at 2 is the write's; every value is checked by reading it.
TEST(ArrModel, ReadsOfWritesReachTheArrayWrittenInto)
{
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* A = m.get_array_type(I, I);
  const Term* a = m.make_constant(m.make_symbol("a", A));
  const Term* b = m.make_constant(m.make_symbol("b", A));
  const Term* w1 = m.make_array_write(a, m.make_number(1), m.make_number(5));
  const Term* w2 = m.make_array_write(w1, m.make_number(2), m.make_number(6));
  zolv::euf::Solver g(&m);
  const Term* eq = m.make_equal(b, w2);
  g.tell_atom(eq);
  ASSERT_TRUE(g.push_constraint(eq, true));
  const Term* r2 = m.make_array_read(b, m.make_number(2));
  const Term* r3 = m.make_array_read(b, m.make_number(3));
  const Term* r4 = m.make_array_read(a, m.make_number(4));
  for (const Term* r : {r2, r3, r4}) g.node_of_term(r, true);
  TableComputer tc(&m);
  tc.values[r2] = m.make_number(6);
  tc.values[r3] = m.make_number(8);
  tc.values[r4] = m.make_number(9);
  zolv::arr::ModelBuilder builder(&m, &tc, &g);
  builder.add_read(r2, b);
  builder.add_read(r3, b);
  builder.add_read(r4, a);
  builder.build_model();
  auto read = [&](const Term* v, long k) {
    for (;;) {
      if (m.is_array_const(v->get_symbol(), nullptr, nullptr)) return v->get_child(0);
      if (v->get_child(1) == m.make_number(k)) return v->get_child(2);
      v = v->get_child(0);
    }
  };
  const Term* va = builder.get_value(a);
  const Term* vb = builder.get_value(b);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(builder.get_value(w2), vb);
  EXPECT_EQ(builder.get_value(w1), m.make_array_write(va, m.make_number(1), m.make_number(5)));
  // b agrees with a away from 1 and 2, and holds the writes there.
  const long want_a[] = {0, 0, 0, 8, 9, 0};
  const long want_b[] = {0, 5, 6, 8, 9, 0};
  for (long k = 0; k < 6; ++k) {
    EXPECT_EQ(read(va, k), m.make_number(want_a[k])) << k;
    EXPECT_EQ(read(vb, k), m.make_number(want_b[k])) << k;
  }
}

// store(a, 1, 5) = const(7) and store(b, 2, 7) = a, reads a[1] = 3, b[2] = 4
// and b[6] = 7: a holds 7 away from 1 and b away from 1 and 2, though
// neither class has a write standing on a constant array of its own.
TEST(ArrModel, ArraysWrittenIntoAConstantClassTakeItsDefault)
{
  TermManager m;
  const DataType* I = m.get_int_type();
  const DataType* A = m.get_array_type(I, I);
  const Term* a = m.make_constant(m.make_symbol("a", A));
  const Term* b = m.make_constant(m.make_symbol("b", A));
  const Term* c7 = m.make_array_const(A, m.make_number(7));
  const Term* wa = m.make_array_write(a, m.make_number(1), m.make_number(7));
  const Term* wb = m.make_array_write(b, m.make_number(2), m.make_number(7));
  zolv::euf::Solver g(&m);
  for (const Term* eq : {m.make_equal(wa, c7), m.make_equal(wb, a)}) {
    g.tell_atom(eq);
    ASSERT_TRUE(g.push_constraint(eq, true));
  }
  const Term* ra = m.make_array_read(a, m.make_number(1));
  const Term* rb2 = m.make_array_read(b, m.make_number(2));
  const Term* rb6 = m.make_array_read(b, m.make_number(6));
  for (const Term* r : {ra, rb2, rb6}) g.node_of_term(r, true);
  TableComputer tc(&m);
  tc.values[ra] = m.make_number(3);
  tc.values[rb2] = m.make_number(4);
  tc.values[rb6] = m.make_number(7);
  zolv::arr::ModelBuilder builder(&m, &tc, &g);
  builder.add_read(ra, a);
  builder.add_read(rb2, b);
  builder.add_read(rb6, b);
  builder.build_model();
  auto read = [&](const Term* v, long k) {
    for (;;) {
      if (m.is_array_const(v->get_symbol(), nullptr, nullptr)) return v->get_child(0);
      if (v->get_child(1) == m.make_number(k)) return v->get_child(2);
      v = v->get_child(0);
    }
  };
  const Term* va = builder.get_value(a);
  const Term* vb = builder.get_value(b);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(builder.get_value(wa), c7);
  EXPECT_EQ(builder.get_value(wb), va);
  const long want_a[] = {7, 3, 7, 7, 7, 7, 7};
  const long want_b[] = {7, 3, 4, 7, 7, 7, 7};
  for (long k = 0; k < 7; ++k) {
    EXPECT_EQ(read(va, k), m.make_number(want_a[k])) << k;
    EXPECT_EQ(read(vb, k), m.make_number(want_b[k])) << k;
  }
}

// Random trees of writes over two arrays (indices 0..3, so writes above
// hide writes below at the same index) with reads consistent with the
// theory: every array's value reads, at every index a read reached its
// root at and at every index written on its way down, what the test's own
// evaluation of the terms gives.
TEST(ArrModel, RandomWriteTreesReadWhatTheTermsHold)
{
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    TermManager m;
    const DataType* I = m.get_int_type();
    const DataType* A = m.get_array_type(I, I);
    const Term* roots[2] = {m.make_constant(m.make_symbol("a", A)), m.make_constant(m.make_symbol("b", A))};
    // Per array: its root and the value written at each index on its way down.
    struct Node {
      const Term* t;
      int root;
      std::map<long, long> written;
    };
    std::vector<Node> nodes{{roots[0], 0, {}}, {roots[1], 1, {}}};
    long base[2][4];
    for (auto& r : base)
      for (long& v : r) v = static_cast<long>(rng() % 7);
    const int writes = 2 + static_cast<int>(rng() % 12);
    for (int k = 0; k < writes; ++k) {
      Node n = nodes[rng() % nodes.size()];
      long idx = static_cast<long>(rng() % 4), val = 10 + static_cast<long>(rng() % 20);
      n.t = m.make_array_write(n.t, m.make_number(idx), m.make_number(val));
      n.written[idx] = val;
      nodes.push_back(n);
    }
    auto holds = [&](const Node& n, long k) {
      auto w = n.written.find(k);
      return w != n.written.end() ? w->second : base[n.root][k];
    };
    zolv::euf::Solver g(&m);
    for (const Node& n : nodes) g.node_of_term(n.t, true);
    TableComputer tc(&m);
    zolv::arr::ModelBuilder builder(&m, &tc, &g);
    std::set<long> read_at[2];
    const int reads = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < reads; ++k) {
      const Node& n = nodes[rng() % nodes.size()];
      long idx = static_cast<long>(rng() % 4);
      const Term* r = m.make_array_read(n.t, m.make_number(idx));
      g.node_of_term(r, true);
      tc.values[r] = m.make_number(holds(n, idx));
      builder.add_read(r, n.t);
      // A read under a write at its index says nothing of the root.
      if (n.written.find(idx) == n.written.end()) read_at[n.root].insert(idx);
    }
    builder.build_model();
    for (const Node& n : nodes) {
      const Term* v = builder.get_value(n.t);
      ASSERT_NE(v, nullptr) << "seed " << seed;
      std::set<long> ks = read_at[n.root];
      for (auto& [k, val] : n.written) ks.insert(k);
      for (long k : ks) {
        const Term* e = v;
        while (!m.is_array_const(e->get_symbol(), nullptr, nullptr) && e->get_child(1) != m.make_number(k))
          e = e->get_child(0);
        e = m.is_array_const(e->get_symbol(), nullptr, nullptr) ? e->get_child(0) : e->get_child(2);
        EXPECT_EQ(e, m.make_number(holds(n, k))) << "seed " << seed << " index " << k << " of " << n.t;
      }
    }
  }
}

// Atoms sharing a chain: the chain's terms stay registered while any atom
// holding them is told, whichever goes first.
TEST(ArrScale, SharedChainsStayWhileAnAtomHoldsThem)
{
  for (bool first_goes_first : {true, false}) {
    ArrFixture f(0, false);
    const Term* w = f.a;
    std::vector<const Term*> chain;
    for (int k = 0; k < 50; ++k) {
      w = f.m.make_array_write(w, f.m.make_number(k), f.m.make_number(k + 1));
      chain.push_back(w);
    }
    const Term* first = f.m.make_equal(f.b, w);
    const Term* read = f.m.make_array_read(chain[20], f.i);
    const Term* second = f.m.make_equal(read, f.x);
    f.assume(first, true);
    f.assume(second, true);
    zolv::arr::Solver* inst = f.front->get_inst_solver();
    f.front->retract_atom(first_goes_first ? first : second);
    const std::size_t kept = first_goes_first ? 21 : chain.size();
    for (std::size_t k = 0; k < chain.size(); ++k)
      EXPECT_EQ(inst->writes().find(chain[k]) != inst->writes().end(), k < kept) << k;
    auto reads = inst->reads_map().find(chain[20]);
    EXPECT_EQ(reads != inst->reads_map().end() && reads->second.find(read) != reads->second.end(), first_goes_first);
    f.front->retract_atom(first_goes_first ? second : first);
    EXPECT_TRUE(inst->writes().empty());
    EXPECT_TRUE(inst->arrays().empty());
  }
}

// The same for lemmas on demand, which registers a term once and counts
// the atoms and terms that take it: the writes stay while an atom holds
// them, whichever goes first (the first atom's retraction took the whole
// chain with it), and a later atom over registered terms still holds
// array terms.
TEST(ArrScale, LemmasOnDemandKeepSharedChainsWhileAnAtomHoldsThem)
{
  for (bool first_goes_first : {true, false}) {
    ArrFixture f(1);
    zolv::arr::ArraySolverLOD* lod = f.front->get_lod_solver();
    const Term* w = f.a;
    const Term* read20 = nullptr;
    for (int k = 0; k < 50; ++k) {
      w = f.m.make_array_write(w, f.m.make_number(k), f.m.make_number(k + 1));
      if (k == 20) f.assume(read20 = f.m.make_equal(f.m.make_array_read(w, f.i), f.x), true);
    }
    const Term* second = f.m.make_equal(f.m.make_array_read(f.m.make_array_write(w, f.j, f.y), f.i), f.y);
    const Term* first = f.m.make_equal(f.b, w);
    f.assume(first, true);
    f.assume(second, true);
    EXPECT_TRUE(f.front->tell_atom(f.m.make_equal(f.m.make_array_read(w, f.j), f.x)).first);
    f.front->retract_atom(f.m.make_equal(f.m.make_array_read(w, f.j), f.x));
    lod->pop_backtrack_point();
    EXPECT_EQ(lod->num_pending_write_lemmas(), 51u);
    // The chain above the 21st write leaves with the last of "first" and
    // "second"; below it the read of the 21st write holds it.
    f.front->retract_atom(first_goes_first ? first : second);
    lod->pop_backtrack_point();
    EXPECT_EQ(lod->num_pending_write_lemmas(), first_goes_first ? 51u : 50u) << first_goes_first;
    f.front->retract_atom(first_goes_first ? second : first);
    lod->pop_backtrack_point();
    EXPECT_EQ(lod->num_pending_write_lemmas(), 21u) << first_goes_first;
    f.front->retract_atom(read20);
    lod->pop_backtrack_point();
    EXPECT_EQ(lod->num_pending_write_lemmas(), 0u);
  }
}

// Backtrack points over one store chain c = a[i0 := 1]...[i29 := 30]
// that the base formula c[j] = a[j] holds: each point adds atoms and
// lemma atoms over the chain and takes them back, and the chain the base
// still holds must survive every pop (answers worked out by hand: j may
// miss every index; j = i5 makes c[j] a written value, never a[j] = 0; c
// at its last index is 30).
TEST(ArrScale, BacktrackPointsKeepTheChainTheBaseHolds)
{
  for (int mode : {0, 1}) {
    Configuration cfg;
    cfg.theory.arr.mode = mode;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    const DataType* I = m->get_int_type();
    const Term* a = m->make_constant(m->make_symbol("a", m->get_array_type(I, I)));
    const Term* j = m->make_constant(m->make_symbol("j", I));
    std::vector<const Term*> idx;
    const Term* c = a;
    for (int k = 0; k < 30; ++k) {
      idx.push_back(m->make_constant(m->make_symbol("i" + std::to_string(k), I)));
      c = m->make_array_write(c, idx.back(), m->make_number(k + 1));
    }
    auto eq = [&](const Term* x, const Term* y) { return m->make_equal(x, y); };
    auto rd = [&](const Term* x, const Term* k) { return m->make_array_read(x, k); };
    env.assert_formula(eq(rd(c, j), rd(a, j)));
    const std::vector<std::pair<std::vector<const Term*>, int>> points = {
        {{m->make_not(eq(c, a))}, 1},
        {{eq(j, idx[5]), eq(rd(a, j), m->make_number(0))}, 0},
        {{m->make_not(eq(rd(c, idx[29]), m->make_number(30)))}, 0},
        {{m->make_not(eq(c, a)), eq(rd(a, idx[7]), m->make_number(3))}, 1},
        {{eq(j, idx[29]), eq(rd(a, j), m->make_number(30))}, 1},
    };
    for (int round = 0; round < 2; ++round)
      for (std::size_t p = 0; p < points.size(); ++p) {
        env.push_backtrack_point();
        for (const Term* g : points[p].first) env.assert_formula(g);
        EXPECT_EQ(env.check(), points[p].second) << "mode " << mode << " point " << p << " round " << round;
        env.pop_backtrack_point();
        EXPECT_EQ(env.check(), 1) << "mode " << mode << " after point " << p << " round " << round;
      }
  }
}

TEST(ArrScale, DeepStoreChainsNeedNoRecursion)
{
  ArrFixture f(0, true);
  const int depth = 100000;
  const Term* w = f.a;
  for (int k = 0; k < depth; ++k) w = f.m.make_array_write(w, f.m.make_number(k), f.m.make_number(k + 1));
  const Term* atom = f.m.make_equal(f.b, w);
  f.assume(atom, true);
  zolv::arr::Solver* inst = f.front->get_inst_solver();
  std::vector<zolv::arr::Solver::WriteLemma> out;
  EXPECT_TRUE(inst->generate_write_lemmas(out));
  EXPECT_EQ(out.size(), static_cast<std::size_t>(depth));
  // The strategies walk the chain too: nonlinear marking, read-over-write
  // passes, the classes a model roots and the bowtie groups, which the
  // chain joins into one. The chain is linear and every class on it hangs
  // on the one below down to a, so even a model needs no upward lemma.
  std::vector<zolv::arr::Solver::RoWLemma> rows;
  EXPECT_FALSE(inst->generate_row_lemmas(rows));
  EXPECT_TRUE(rows.empty());
  inst->compute_nonlinear_strat();
  inst->compute_bowtie_relation();
  EXPECT_NE(inst->bowtie_representative(f.a), nullptr);
  EXPECT_EQ(inst->bowtie_representative(f.a), inst->bowtie_representative(f.b));
  TableComputer tc(&f.m);
  inst->set_model_computer(&tc);
  inst->build_model();
  EXPECT_NE(inst->get_model_value(f.b), nullptr);
  f.front->retract_atom(atom);
  EXPECT_TRUE(inst->writes().empty());
}

// One complete check hands out every violation its pass meets: two writes
// read at j where the candidate model puts j on the written index but the
// reads disagree with the written values break the axiom at both writes,
// and a check stopping at the first gave one lemma a check.
TEST(ArrLod, OneCheckHandsOutEveryViolationOfItsPass)
{
  for (bool lazy : {true, false}) {
    ArrFixture f(1);
    f.cfg.theory.arr.lazy_lemmas = lazy;
    TableComputer tc(&f.m);
    tc.values[f.i] = f.m.make_number(0);
    tc.values[f.j] = f.m.make_number(0);
    std::vector<std::pair<const Term*, const Term*>> pairs;
    int value = 1;
    for (const Term* base : {f.a, f.b}) {
      const Term* w = f.m.make_array_write(base, f.i, f.x);
      const Term* written = f.m.make_array_read(w, f.i);
      const Term* other = f.m.make_array_read(w, f.j);
      for (const Term* r : {written, other}) {
        tc.values[r] = f.m.make_number(value);
        f.assume(f.m.make_equal(r, f.m.make_number(value++)), true);
      }
      pairs.push_back({written, other});
    }
    zolv::arr::ArraySolverLOD* lod = f.front->get_lod_solver();
    lod->set_model_computer(&tc);
    f.take_lemmas();
    EXPECT_TRUE(f.front->check(false));
    ASSERT_EQ(lod->num_refinement_lemmas_queued(), 2u) << lazy;
    auto lemmas = f.take_lemmas();
    ASSERT_EQ(lemmas.size(), 2u);
    // Each is i = j -> written = other for its own write, whatever the order.
    for (const auto& [written, other] : pairs) {
      const Term* same = f.m.make_equal(written, other);
      auto has = [](const std::vector<TheoryLit>& clause, TheoryLit l) {
        return std::find(clause.begin(), clause.end(), l) != clause.end();
      };
      bool found = false;
      for (const auto& [clause, info] : lemmas)
        if (clause.size() == 2 &&
            (has(clause, TheoryLit(same)) || has(clause, TheoryLit(f.m.make_equal(other, written)))) &&
            (has(clause, TheoryLit(f.m.make_equal(f.i, f.j), true)) ||
             has(clause, TheoryLit(f.m.make_equal(f.j, f.i), true))))
          found = true;
      EXPECT_TRUE(found) << lazy << " " << same->to_str();
    }
  }
}

// b = a written at 0 .. n-1 with k + 1 and the reads b[k] = k + 1: one
// complete check passes each read down the chain to its write, about n^2 / 2
// steps with no conflict, so the engine's own polls (every hundred
// conflicts) never come there. The check polls the termination test itself,
// and a check stopped there leaves nothing behind: the next one passes every
// read again and finds no lemma.
TEST(ArrLod, DeepChainChecksPollTheTerminationTest)
{
  const int n = 200;
  ArrFixture f(1);
  const Term* w = f.a;
  for (int k = 0; k < n; ++k) w = f.m.make_array_write(w, f.m.make_number(k), f.m.make_number(k + 1));
  f.assume(f.m.make_equal(f.b, w), true);
  TableComputer tc(&f.m);
  for (int k = 0; k < n; ++k) {
    const Term* r = f.m.make_array_read(f.b, f.m.make_number(k));
    tc.values[r] = f.m.make_number(k + 1);
    f.assume(f.m.make_equal(r, f.m.make_number(k + 1)), true);
  }
  f.front->get_lod_solver()->set_model_computer(&tc);
  f.take_lemmas();
  PollCounter count;
  f.front->set_termination_test(&count);
  EXPECT_TRUE(f.front->check(false));
  const long full = count.polls;
  EXPECT_GE(full, n * n / 2 / 256 - 10);
  EXPECT_TRUE(f.take_lemmas().empty());
  for (long stop : {0l, 3l, 30l}) {
    PollCounter limit(stop);
    f.front->set_termination_test(&limit);
    EXPECT_THROW(f.front->check(false), zolv::TerminationTest::terminated) << stop;
    PollCounter again;
    f.front->set_termination_test(&again);
    EXPECT_TRUE(f.front->check(false)) << stop;
    EXPECT_EQ(again.polls, full) << stop;
    EXPECT_TRUE(f.take_lemmas().empty()) << stop;
  }
  f.front->set_termination_test(nullptr);
}

// ---------------------------------------------------------------------------
// Cardinality

// Gives every term of the listed ones a value; nothing for the others.
class ValueSolver : public zolv::TheorySolver {
 public:
  explicit ValueSolver(TermManager* m) : TheorySolver(m) {}
  const Term* get_model_value(const Term* t) override
  {
    auto it = values.find(t);
    return it == values.end() ? nullptr : it->second;
  }
  std::map<const Term*, const Term*> values;
};

struct CardFixture {
  TermManager m;
  zolv::euf::Solver g{&m};
  zolv::CardinalityChecker checker{&g};
  ValueSolver values{&m};
  std::vector<const Term*> terms;
  // kind: a bit-vector width, or 0 for the rounding-mode sort, -1 Bool.
  CardFixture(int kind, int n, bool distinct)
  {
    const DataType* type = kind > 0 ? m.get_bv_type(static_cast<unsigned long>(kind))
                                    : kind == 0 ? m.get_fprounding_type() : m.get_bool_type();
    checker.add_theory_solver(&values);
    for (int k = 0; k < n; ++k) terms.push_back(m.make_constant(m.make_symbol("t" + std::to_string(k), type)));
    for (const Term* t : terms) g.node_of_term(t, true);
    if (distinct)
      for (std::size_t p = 0; p < terms.size(); ++p)
        for (std::size_t q = p + 1; q < terms.size(); ++q) {
          const Term* e = m.make_equal(terms[p], terms[q]);
          g.tell_atom(e);
          g.push_constraint(e, false);
        }
  }
  std::vector<std::vector<TheoryLit>> lemmas()
  {
    std::vector<std::vector<TheoryLit>> out;
    while (checker.has_lemmas()) {
      std::vector<TheoryLit> c;
      auto info = checker.get_lemma(c);
      EXPECT_EQ(info.flags, 3);
      out.push_back(c);
    }
    return out;
  }
};

TEST(Cardinality, DistinctClassesOfATwoBitSortGetInstantiationClauses)
{
  CardFixture f(2, 5, true);
  // The other theory gives two of them one value: merging contradicts EUF.
  for (const Term* t : f.terms) f.values.values[t] = f.m.make_bv_number(0, 2);
  EXPECT_TRUE(f.checker.check());
  auto lemmas = f.lemmas();
  ASSERT_EQ(lemmas.size(), 5u);
  for (std::size_t k = 0; k < lemmas.size(); ++k) {
    std::vector<TheoryLit> want;
    for (int v = 0; v < 4; ++v) want.push_back(TheoryLit(f.m.make_equal(f.terms[k], f.m.make_bv_number(v, 2))));
    EXPECT_EQ(lemmas[k], want);
  }
  // A term is forced once.
  EXPECT_FALSE(f.checker.check());
  EXPECT_FALSE(f.checker.has_lemmas());
}

TEST(Cardinality, RepairMergesClassesThatShareAValue)
{
  CardFixture f(2, 5, false);
  for (std::size_t k = 0; k < f.terms.size(); ++k) f.values.values[f.terms[k]] = f.m.make_bv_number(k % 4, 2);
  EXPECT_FALSE(f.checker.check());
  EXPECT_TRUE(f.checker.model_fixed());
  EXPECT_FALSE(f.checker.has_lemmas());
  f.checker.begin_build_model();
  EXPECT_EQ(f.g.get_representative(f.terms[0]), f.g.get_representative(f.terms[4]));
  f.checker.end_build_model();
  EXPECT_NE(f.g.get_representative(f.terms[0]), f.g.get_representative(f.terms[4]));
}

TEST(Cardinality, RepairHoldsInEveryModelUntilForgotten)
{
  // The complete check after the repair builds a model of the same trail
  // before the answer's model is built: both take the merges.
  CardFixture f(2, 5, false);
  for (std::size_t k = 0; k < f.terms.size(); ++k) f.values.values[f.terms[k]] = f.m.make_bv_number(k % 4, 2);
  EXPECT_FALSE(f.checker.check());
  for (int build = 0; build < 2; ++build) {
    f.checker.begin_build_model();
    EXPECT_EQ(f.g.get_representative(f.terms[0]), f.g.get_representative(f.terms[4])) << "build " << build;
    f.checker.end_build_model();
    EXPECT_NE(f.g.get_representative(f.terms[0]), f.g.get_representative(f.terms[4])) << "build " << build;
  }
  // The search moved on: the merges belong to a trail that is gone.
  f.checker.forget_model_fixes();
  f.checker.begin_build_model();
  EXPECT_NE(f.g.get_representative(f.terms[0]), f.g.get_representative(f.terms[4]));
  f.checker.end_build_model();
}

TEST(Cardinality, ClassesNoTheoryValuesStillCount)
{
  // No value for any class: merging nothing repairs nothing.
  CardFixture f(2, 5, false);
  EXPECT_TRUE(f.checker.check());
  EXPECT_EQ(f.lemmas().size(), 5u);
}

TEST(Cardinality, LargeSortsGetOnePigeonholeClause)
{
  CardFixture f(8, 257, false);
  EXPECT_TRUE(f.checker.check());
  auto lemmas = f.lemmas();
  ASSERT_EQ(lemmas.size(), 1u);
  EXPECT_EQ(lemmas[0].size(), 257u * 256u / 2u);
}

TEST(Cardinality, RoundingModesBooleansAndInterpolation)
{
  // More rounding-mode classes than the five modes: the clause lists the
  // modes, it is never empty.
  CardFixture rm(0, 6, true);
  EXPECT_TRUE(rm.checker.check());
  for (auto& c : rm.lemmas()) EXPECT_EQ(c.size(), 5u);
  // Five distinct classes take the five modes: nothing to instantiate.
  CardFixture five(0, 5, true);
  EXPECT_FALSE(five.checker.check());
  EXPECT_FALSE(five.checker.has_lemmas());
  CardFixture bools(-1, 6, false);
  EXPECT_FALSE(bools.checker.check());
  EXPECT_FALSE(bools.checker.has_lemmas());
  try {
    rm.checker.get_theory_interpolant(nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const zolv::CardinalityChecker::error& e) {
    EXPECT_STREQ(e.what(), "interpolation not supported for cardinality constraints");
  }
}

TEST(Cardinality, RandomBitVectorFunctionsAgreeWithZ3)
{
  // f, g : Int -> (_ BitVec w) with up to 10 pairwise-distinct
  // applications, through the environment with arrays on (so EUF keeps
  // the finite sort and the checker runs).
  std::mt19937 rng(zolv_test::sweep_seed(77));
  std::string script;
  std::vector<int> ours;
  for (int round = 0; round < 16; ++round) {
    Configuration cfg;
    Environment env(&cfg);
    TermManager* m = env.get_term_manager();
    unsigned w = 2 + round % 2;
    const DataType* bv = m->get_bv_type(w);
    const Symbol* f = m->make_symbol("f", m->get_function_type({m->get_int_type()}, bv));
    std::vector<const Term*> apps;
    int n = 3 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k)
      apps.push_back(m->make_uninterpreted_function(f, {m->make_constant(m->make_symbol("p" + std::to_string(k), m->get_int_type()))}));
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) env.assert_formula(m->make_not(m->make_equal(apps[p], apps[q])));
    if (rng() % 2) env.assert_formula(m->make_equal(apps[0], m->make_bv_number(1, w)));
    script += env_test::dump_text(env) + "(check-sat)\n(reset)\n";
    int v = -1;
    try {
      v = env.check();
    } catch (const zolv::Exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what();
    }
    ours.push_back(v);
  }
  if (z3_path().empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> z3 = env_test::z3_answers(script);
  ASSERT_EQ(z3.size(), ours.size());
  for (std::size_t k = 0; k < ours.size(); ++k) EXPECT_EQ(z3[k], ours[k] == 1 ? "sat" : "unsat") << "round " << k;
}

}  // namespace
