// Linear integer arithmetic decided through the solver environment: random
// Boolean combinations of linear atoms over integer (and, in a third of the
// problems, real) variables, with =, distinct, <, <=, coefficients up to
// 10^3 and a few of 40 digits, equalities with non-unit gcds, bounded and
// unbounded variables. Verdicts agree with z3 (a black box, skipped when
// absent); every model is integral on the integer variables and satisfies
// its formula under the term manager's folding and in z3; a sample of the
// theory lemmas (branch-and-bound splits among them) is valid over the
// integers; incremental sequences answer as fresh environments; a stopped
// check leaves the environment answering as a fresh one.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/env/env_support.h"
#include "unit/zolv/env/la_proof_replay.h"
#include "unit/zolv/env/model_check.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/parser/smtlib2parser.h"
#include "zolv/proof/externalproof.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/lasolver.h"

namespace {

using model_check::folded;
using model_check::with_model;

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

std::string smt2(TermManager& tm, const Term* f, const char* logic)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, logic, "").print_formula(out, f);
  return out.str();
}

// The sum of c * t over the pairs, left to right.
const Term* linear(TermManager& tm, const std::vector<std::pair<long, const Term*>>& ts)
{
  const Term* s = nullptr;
  for (auto& [c, t] : ts) {
    const Term* p = tm.make_times(tm.make_number(QNumber(c)), t);
    s = s ? tm.make_plus(s, p) : p;
  }
  return s;
}

std::string body(const std::string& script)
{
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) out += l + "\n";
  return out;
}

class LiaGen {
 public:
  LiaGen(TermManager& tm, unsigned seed) : tm(tm), rng(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  const Term* num(const QNumber& q) { return tm.make_number(q); }

  QNumber coeff()
  {
    if (pick(0, 39) == 0) {
      std::string digits = std::to_string(pick(1, 9));
      for (int i = 0; i < 39; ++i) digits += static_cast<char>('0' + pick(0, 9));
      mpq_class q(digits);
      return QNumber(pick(0, 1) ? q : mpq_class(-q));
    }
    if (pick(0, 4) == 0) return QNumber(static_cast<long>(pick(-1000, 1000)));
    return QNumber(static_cast<long>(pick(-6, 6)));
  }

  const Term* var() { return vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))]; }

  const Term* sum(int n, long factor)
  {
    const Term* s = nullptr;
    for (int i = 0; i < n; ++i) {
      QNumber c = coeff() * QNumber(factor);
      if (c == 0) c = QNumber(factor);
      const Term* t = tm.make_times(num(c), var());
      s = s ? tm.make_plus(s, t) : t;
    }
    return s;
  }

  const Term* atom()
  {
    // Equalities whose coefficients share a factor, with a constant that
    // may or may not be a multiple of it.
    if (pick(0, 5) == 0) {
      long g = pick(2, 6);
      return tm.make_equal(sum(pick(2, 3), g), num(QNumber(static_cast<long>(pick(-20, 20)))));
    }
    const Term* lhs = sum(pick(1, 3), 1);
    const Term* rhs = pick(0, 4) == 0 ? var() : num(pick(0, 9) == 0 ? coeff() : QNumber(static_cast<long>(pick(-30, 30))));
    switch (pick(0, 4)) {
      case 0: return tm.make_equal(lhs, rhs);
      case 1: return tm.make_not(tm.make_equal(lhs, rhs));
      case 2: return tm.make_not(tm.make_leq(rhs, lhs));
      default: return tm.make_leq(lhs, rhs);
    }
  }

  const Term* formula(int depth)
  {
    if (depth == 0 || pick(0, 3) == 0) return atoms[static_cast<std::size_t>(pick(0, static_cast<int>(atoms.size()) - 1))];
    switch (pick(0, 3)) {
      case 0: return tm.make_not(formula(depth - 1));
      case 1:
      case 2: return tm.make_and(formula(depth - 1), formula(depth - 1));
      default: return tm.make_or(formula(depth - 1), formula(depth - 1));
    }
  }

  const Term* problem(int k)
  {
    vars.clear();
    ints.clear();
    bool mixed = k % 3 == 2;
    mixed_ = mixed;
    int n = pick(2, 10);
    for (int i = 0; i < n; ++i) {
      bool is_int = !mixed || i % 2 == 0;
      const Term* v = tm.make_constant(
          tm.make_symbol((is_int ? "i" : "r") + std::to_string(i), is_int ? tm.get_int_type() : tm.get_real_type()));
      vars.push_back(v);
      if (is_int) ints.push_back(v);
    }
    atoms.clear();
    for (int i = 0, m = pick(3, 14); i < m; ++i) atoms.push_back(atom());
    const Term* f = formula(3);
    for (int i = 0, c = pick(1, 5); i < c; ++i) f = tm.make_and(f, tm.make_or(formula(1), formula(1)));
    // Most variables bounded, some unbounded.
    for (const Term* v : vars)
      if (pick(0, 3) != 0) {
        long b = pick(0, 1) ? 8 : 1000;
        f = tm.make_and(f, tm.make_and(tm.make_leq(num(QNumber(-b)), v), tm.make_leq(v, num(QNumber(b)))));
      }
    return f;
  }

  const char* logic() const { return mixed_ ? "QF_LIRA" : "QF_LIA"; }

  TermManager& tm;
  std::mt19937 rng;
  std::vector<const Term*> vars, ints, atoms;
  bool mixed_ = false;
};

// Stops a check after a number of polls.
struct PollLimit : zolv::TerminationTest {
  explicit PollLimit(long n) : left(n) {}
  void operator()() const override
  {
    if (--left < 0) throw terminated("poll limit");
  }
  mutable long left;
};

struct Options {
  bool proofs = false;
  bool elimination = true;
  int seed = 91648253;
  bool lemmas = false;
  // The integer options at their defaults unless a variant says otherwise.
  bool internal_bb = true;
  int bb_limit = 1;
  int cuts = 2;
};

zolv::Configuration config_for(const Options& o)
{
  zolv::Configuration c;
  c.model_generation = true;
  c.proof_generation = o.proofs;
  c.random_seed = o.seed;
  c.dpll.store_tlemmas = o.lemmas;
  c.theory.la.laz_equality_elimination = o.elimination;
  c.theory.la.laz_internal_branch_and_bound = o.internal_bb;
  c.theory.la.laz_internal_branch_and_bound_limit = o.bb_limit;
  c.theory.la.laz_cuts_from_proofs_mode = o.cuts;
  c.preprocessor.simplification = 0;
  return c;
}

struct Outcome {
  int verdict = -1;  // -1: stopped by the poll limit
  std::map<const Term*, const Term*> model;
  std::vector<const Term*> lemmas;
  // With proofs, an unsat answer's proof replayed by the independent
  // checker (no proof when decided without a search).
  bool proved = false;
  la_replay::ProofReport proof;
};

Outcome decide(TermManager& tm, const std::vector<const Term*>& fs, const std::vector<const Term*>& vars,
               const Options& o, long polls = 5000)
{
  zolv::Configuration cfg = config_for(o);
  zolv::Environment env(&cfg, &tm);
  PollLimit limit(polls);
  env.set_termination_test(&limit);
  for (const Term* f : fs) env.assert_formula(f);
  Outcome out;
  try {
    out.verdict = env.check();
  } catch (const zolv::TerminationTest::terminated&) {
    return out;
  }
  if (o.proofs && out.verdict == 0)
    if (zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof()) {
      zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
      if (zolv::ExternalProof* root = pm.get()) {
        la_replay::replay_proof(tm, root, out.proof);
        out.proved = true;
      }
    }
  if (o.lemmas)
    for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) out.lemmas.push_back(*it);
  if (out.verdict == 1)
    for (const Term* v : vars) {
      const Term* val = env.get_model_value(v);
      out.model[v] = val ? val : tm.make_number(0);
    }
  return out;
}

// Defaults (lemmas kept), proofs, elimination off, another seed, then
// each integer option moved: internal search off, no limit, limit 5,
// cuts off, cuts everywhere (also with proofs).
const std::vector<Options>& integer_variants()
{
  static const std::vector<Options> v = {
      {false, true, 91648253, true}, {true, true, 1},           {false, false, 2},
      {false, true, 3},              {false, true, 4, false, false}, {false, true, 5, false, true, 0},
      {false, true, 6, false, true, 5}, {false, true, 7, false, true, 1, 0}, {false, true, 8, false, true, 1, 1},
      {true, true, 9, false, true, 1, 1}};
  return v;
}

bool integral_value(TermManager& tm, const Term* v)
{
  QNumber q;
  return tm.is_number(v->get_symbol(), &q) && q.is_integer();
}

TEST(LiaEnvironment, RandomFormulasAgreeWithZ3AndTheirModelsHold)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  LiaGen gen(tm, env_test::sweep_seed(79));
  const std::vector<Options>& variants = integer_variants();
  const int formulas = 60;
  // Each problem once, with the first variant's model when it is sat, and
  // a sample of the theory lemmas (their negations must be unsat).
  std::vector<zolv_test::PeerQuestion> questions, lemmas;
  std::vector<std::string> texts, lemma_texts;
  // The runs stopped by the poll limit: a failure unless z3 cannot decide
  // the problem either.
  std::vector<std::string> stopped_texts, stopped_runs;
  int sat = 0, unsat = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = gen.problem(k);
    const std::string text = smt2(tm, f, gen.logic());
    int first = -2;
    std::string model;
    for (std::size_t v = 0; v < std::size(variants); ++v) {
      Outcome o = decide(tm, {f}, gen.vars, variants[v]);
      if (o.verdict == -1) {
        stopped_texts.push_back(text);
        stopped_runs.push_back("variant " + std::to_string(v) + " stopped by the poll limit");
        continue;
      }
      if (first == -2) first = o.verdict;
      EXPECT_EQ(o.verdict, first) << "variant " << v << "\n" << text;
      for (std::size_t i = 0; i < o.lemmas.size(); i += 1 + o.lemmas.size() / 3) {
        std::string t = smt2(tm, tm.make_not(o.lemmas[i]), gen.logic());
        lemma_texts.push_back(t);
        lemmas.push_back({body(t), "unsat", ""});
      }
      if (o.verdict != 1) continue;
      for (const Term* i : gen.ints) EXPECT_TRUE(integral_value(tm, o.model[i])) << "variant " << v << "\n" << text;
      EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << "variant " << v << " model refuted\n" << text;
      if (model.empty()) model = body(smt2(tm, with_model(tm, f, o.model), gen.logic()));
    }
    if (first == -2) continue;
    (first == 1 ? sat : unsat)++;
    texts.push_back(text);
    questions.push_back({body(text), first == 1 ? "sat" : "unsat", model});
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  if (!stopped_texts.empty()) {
    std::vector<std::string> bodies;
    for (const std::string& t : stopped_texts) bodies.push_back(body(t));
    std::vector<std::string> peer = zolv_test::peer_answers(z3, bodies, 20);
    for (std::size_t k = 0; k < peer.size(); ++k)
      EXPECT_TRUE(peer[k] != "sat" && peer[k] != "unsat")
          << stopped_runs[k] << ", z3 answers " << peer[k] << "\n" << stopped_texts[k];
  }
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(judged[k], "") << texts[k];
  EXPECT_GT(lemma_texts.size(), 20u);
  judged = zolv_test::peer_disagreements(z3, lemmas, 20);
  for (std::size_t i = 0; i < lemma_texts.size(); ++i) EXPECT_EQ(judged[i], "") << "lemma\n" << lemma_texts[i];
}

// Conjunctions whose equations fix a strip or a lattice that branching on
// single integers crosses one value a split (each within the poll limit
// under every variant): reals that the equations fix as a combination of
// integers (2 r = i + 3 j, 276 r - 921 k = -18), and a lattice whose
// points lie 175 apart along the sum a split moved by one. Verdicts by z3,
// models by evaluation.
TEST(LiaEnvironment, StripsFixedByEquationsEndUnderEveryVariant)
{
  TermManager tm;
  auto var = [&](const char* n, bool real) {
    return tm.make_constant(tm.make_symbol(n, real ? tm.get_real_type() : tm.get_int_type()));
  };
  auto num = [&](long v) { return tm.make_number(QNumber(v)); };
  auto lin = [&](std::vector<std::pair<long, const Term*>> ts) { return linear(tm, ts); };
  auto box = [&](const Term* x, long b) { return tm.make_and(tm.make_leq(num(-b), x), tm.make_leq(x, num(b))); };
  const Term *i0 = var("i0", false), *i1 = var("i1", false), *i2 = var("i2", false), *i3 = var("i3", false);
  const Term *r1 = var("r1", true), *r5 = var("r5", true);
  struct Case {
    std::vector<const Term*> fs;
    std::vector<const Term*> vars;
    std::vector<const Term*> ints;
  };
  const std::vector<Case> cases = {
      {{box(i0, 1000), box(i2, 1000), box(r1, 1000), tm.make_equal(r1, lin({{7, i2}, {4, i0}})),
        tm.make_equal(lin({{148, i2}, {-8, r1}}), num(-12)), tm.make_equal(lin({{-525, r1}}), i0)},
       {i0, i2, r1},
       {i0, i2}},
      {{box(i0, 1000), box(i2, 1000), box(r5, 8), tm.make_equal(lin({{276, r5}, {-921, i3}}), num(-18)),
        tm.make_equal(lin({{2, r5}}), lin({{1, i2}, {3, i0}}))},
       {i0, i2, i3, r5},
       {i0, i2, i3}},
      {{box(i0, 1000), box(i1, 1000), box(i3, 1000), tm.make_equal(lin({{-437, i1}, {262, i3}}), num(-8)),
        tm.make_equal(lin({{-6, i3}, {4, i0}, {2, i1}}), num(6)), tm.make_leq(num(20), lin({{1, i1}, {-1, i3}}))},
       {i0, i1, i3},
       {i0, i1, i3}},
  };
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const Term* f = tm.make_true();
    for (const Term* g : c.fs) f = tm.make_and(f, g);
    const std::string text = smt2(tm, f, "QF_LIRA");
    const std::vector<Options>& variants = integer_variants();
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const std::string where = "case " + std::to_string(k) + " variant " + std::to_string(v);
      Outcome o = decide(tm, c.fs, c.vars, variants[v]);
      if (o.verdict == -1) {
        ADD_FAILURE() << where << ": stopped by the poll limit\n" << text;
        continue;
      }
      texts.push_back(where + "\n" + text);
      questions.push_back({body(text), o.verdict == 1 ? "sat" : "unsat", ""});
      if (o.verdict != 1) continue;
      questions.back().with_model = body(smt2(tm, with_model(tm, f, o.model), "QF_LIRA"));
      for (const Term* i : c.ints) EXPECT_TRUE(integral_value(tm, o.model[i])) << where;
      EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << where << ": model refuted\n" << text;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(judged[k], "") << texts[k];
}

// Each case under every integer variant: it ends within the poll limit
// (proof_polls under proofs), an unsat answer under proofs comes with a
// proof that replays, a model folds the formula to true; verdicts and
// models then judged by z3.
void decide_under_every_variant(TermManager& tm,
                                const std::vector<std::pair<std::string, std::vector<const Term*>>>& cases,
                                const std::vector<const Term*>& vars, long proof_polls)
{
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  for (const auto& [name, fs] : cases) {
    const Term* f = tm.make_true();
    for (const Term* g : fs) f = tm.make_and(f, g);
    const std::string text = smt2(tm, f, "QF_LIA");
    const std::vector<Options>& variants = integer_variants();
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const std::string where = name + " variant " + std::to_string(v);
      Outcome o = decide(tm, fs, vars, variants[v], variants[v].proofs ? proof_polls : 5000);
      if (o.verdict == -1) {
        ADD_FAILURE() << where << ": stopped by the poll limit\n" << text;
        continue;
      }
      if (variants[v].proofs && o.verdict == 0) {
        EXPECT_TRUE(o.proved) << where << ": no proof\n" << text;
        for (const std::string& why : o.proof.failures) ADD_FAILURE() << where << ": " << why << "\n" << text;
      }
      texts.push_back(where + "\n" + text);
      questions.push_back({body(text), o.verdict == 1 ? "sat" : "unsat", ""});
      if (o.verdict != 1) continue;
      questions.back().with_model = body(smt2(tm, with_model(tm, f, o.model), "QF_LIA"));
      for (const Term* x : vars) EXPECT_TRUE(integral_value(tm, o.model[x])) << where;
      EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << where << ": model refuted\n" << text;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(judged[k], "") << texts[k];
}

// Bounds of an integer sum read through the substitutions: 2 a + 3 y - 2 z
// = -6 makes y even, so 4 b + 3 y - 2 z in [-3, -1] is -2 and 3 y - 6 z +
// 4 w in [-13, -11] is -12, which leave 4 (b - w + z) = 10. Neither pair of
// bounds meets by itself, and the relaxation is open along z, where splits
// on single variables walk for ever. With 0 as the first sum's upper bound
// the sum is 0 and the problem sat. Every variant ends within the poll
// limit, an unsat proof replays; verdicts by z3, models by evaluation and z3.
TEST(LiaEnvironment, BoundsReadThroughTheSubstitutionsMeet)
{
  TermManager tm;
  auto var = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto num = [&](long v) { return tm.make_number(QNumber(v)); };
  auto lin = [&](std::vector<std::pair<long, const Term*>> ts) { return linear(tm, ts); };
  const Term *a = var("a"), *b = var("b"), *y = var("y"), *z = var("z"), *w = var("w");
  auto problem = [&](long upper) {
    const Term* first = lin({{4, b}, {3, y}, {-2, z}});
    const Term* second = lin({{3, y}, {-6, z}, {4, w}});
    return std::vector<const Term*>{tm.make_equal(lin({{2, a}, {3, y}, {-2, z}}), num(-6)),
                                    tm.make_leq(num(-3), first),
                                    tm.make_leq(first, num(upper)),
                                    tm.make_leq(num(-13), second),
                                    tm.make_leq(second, num(-11)),
                                    tm.make_leq(num(1), lin({{3, y}})),
                                    tm.make_leq(num(-1), lin({{3, y}, {-2, z}})),
                                    tm.make_leq(lin({{3, y}, {2, z}}), num(-14))};
  };
  const std::vector<const Term*> vars = {a, b, y, z, w};
  decide_under_every_variant(tm, {{"upper bound -1", problem(-1)}, {"upper bound 0", problem(0)}}, vars,
                             // Under proofs the rounding takes a split and its refutations
                             // (about 8000 polls with cuts everywhere).
                             20000);
}

// Two bounds whose normals lie 10^-5 radians apart hold i0 and i2 in a
// wedge narrower than one value of i0 until i2 = -38 (-61 with the second
// bound 40 higher); a single-variable split moves i2 by one. With i2 held
// above -38 no integer lies in it. Every variant ends within the poll
// limit; verdicts by z3, models by evaluation and z3.
TEST(LiaEnvironment, WedgesOfNearlyParallelBoundsEnd)
{
  TermManager tm;
  auto var = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto num = [&](long v) { return tm.make_number(QNumber(v)); };
  auto lin = [&](std::vector<std::pair<long, const Term*>> ts) { return linear(tm, ts); };
  const Term *i0 = var("i0"), *i2 = var("i2");
  auto wedge = [&](long lower, long floor) {
    return std::vector<const Term*>{tm.make_leq(i2, num(-2)), tm.make_leq(num(floor), i2),
                                    tm.make_leq(lin({{197172, i2}, {41993, i0}}), num(1242532)),
                                    tm.make_leq(num(lower), lin({{164380, i2}, {35011, i0}}))};
  };
  decide_under_every_variant(tm,
                             {{"case 0", wedge(1035815, -100000)},
                              {"case 1", wedge(1035855, -100000)},
                              {"case 2", wedge(1035815, -37)}},
                             {i0, i2}, 5000);
}

// Problems of the random test's generator under other seeds that ran past
// the poll limit: (generator seed, problem index). An integer equation
// with no integer solution split into strict sides beside nearly parallel
// bounds (a wedge walked a value at a time); an equation over a real with
// a 40-digit coefficient tying two unbounded integers to a strip whose
// lattice points lie far apart (single-variable splits walk along it);
// splits on the substitutions' parameters that walk a half-open strip one
// value each; a bounded variable substituted by a sum of a parameter and a
// variable with 40-digit coefficients, which holds the vertex on a strip
// whose short direction no single variable is, and sums with such
// coefficients (a parameter's, a bound's, a narrow strip's) whose short
// direction shows once the variables the strip holds at an integer are
// left out; private searches over small coefficients whose splits on the
// substituted variables step a parameter's fraction each (184, 20; 398,
// 2), and, with proofs, a parameter's sum whose short direction is one
// variable (225, 13), and a private search whose splits on single variables
// step a parameter by a fraction each, where with proofs the parameter is
// not split itself (312, 6; 478, 4); private searches that ran out of
// branches call after call while the main search's splits were what closed
// in (77, 23; 944, 6); a bounded variable with few values on the lattice
// that holds the parameters in a strip whose points lie far apart, which
// private searches walked until they ran out of branches, call after call
// (897, 50; 358, 25; 427, 45), and the same without the private search,
// where no private search runs out of branches (655, 39); a row whose
// large coefficients share a factor (193 (463 i2 - i4) + 10 i0 in a band,
// i0 boxed) that holds 463 i2 - i4 to a few values, where the splits held
// i2 at an integer and stepped it one value a split across its range
// (615, 2); a band over a sum with moderate coefficients (686 i4 + 685 i2
// in [-8, 8], i2 and i4 boxed) whose short direction i4 + i2 takes three
// values across it, where splits on single variables without the private
// search walked its lattice points (639, 1; 335, 7; 71, 43); problems whose
// rounds carry many bounds tightened through the equations, each once
// followed by a check of the simplex that had no row out of its bounds to
// mend (496, 1; 637, 39). Every variant must end within the limit;
// verdicts and models by z3 (each problem once), models also by evaluation.
TEST(LiaEnvironment, SweptProblemsEndWithinThePollLimit)
{
  struct Row {
    unsigned seed;
    int index;
  };
  const std::vector<Row> rows = {{97, 6},   {88, 11},  {135, 39}, {215, 51}, {127, 21}, {132, 21}, {182, 7},
                                 {179, 30}, {219, 31}, {282, 3},  {184, 20}, {398, 2},  {225, 13}, {312, 6},
                                 {478, 4},  {77, 23},  {944, 6},  {897, 50}, {358, 25}, {427, 45}, {655, 39},
                                 {615, 2},  {639, 1},  {335, 7},  {71, 43},  {496, 1},  {637, 39}};
  // Per variant: where, its verdict and model for z3.
  std::vector<std::string> wheres;
  std::vector<zolv_test::PeerQuestion> questions;
  // Every theory lemma of the variants that keep them (the splits across
  // strips among them) must be valid over the integers.
  std::vector<std::string> lemma_texts;
  std::vector<zolv_test::PeerQuestion> lemmas;
  for (const Row& row : rows) {
    TermManager tm;
    LiaGen gen(tm, row.seed);
    const Term* f = nullptr;
    for (int k = 0; k <= row.index; ++k) f = gen.problem(k);
    const std::string text = smt2(tm, f, gen.logic());
    const std::vector<Options>& variants = integer_variants();
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const std::string where =
          "seed " + std::to_string(row.seed) + " problem " + std::to_string(row.index) + " variant " + std::to_string(v);
      Outcome o = decide(tm, {f}, gen.vars, variants[v]);
      if (o.verdict == -1) {
        ADD_FAILURE() << where << ": stopped by the poll limit\n" << text;
        continue;
      }
      wheres.push_back(where + "\n" + text);
      questions.push_back({body(text), o.verdict == 1 ? "sat" : "unsat", ""});
      for (const Term* l : o.lemmas) {
        std::string t = smt2(tm, tm.make_not(l), gen.logic());
        lemma_texts.push_back(where + "\n" + t);
        lemmas.push_back({body(t), "unsat", ""});
      }
      if (o.verdict != 1) continue;
      questions.back().with_model = body(smt2(tm, with_model(tm, f, o.model), gen.logic()));
      for (const Term* i : gen.ints) EXPECT_TRUE(integral_value(tm, o.model[i])) << where;
      EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << where << ": model refuted\n" << text;
    }
  }
  std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t k = 0; k < wheres.size(); ++k) EXPECT_EQ(judged[k], "") << wheres[k];
  judged = zolv_test::peer_disagreements(z3, lemmas, 20);
  for (std::size_t i = 0; i < lemma_texts.size(); ++i) EXPECT_EQ(judged[i], "") << "lemma\n" << lemma_texts[i];
}

// A problem with bounded and unbounded directions and no variable bounded
// on its own (the shared seed file unbd-sage1): the equations that probes
// of tight bounds found sent its searches the long way round (seed 1 past
// 100000 polls, seed 3 83000; now 45000 and 34000, no seed of 1-5 or the
// default longer). Each must end within the limit with a model that holds.
TEST(LiaEnvironment, UnboundedSeedFileEndsWithinThePollLimit)
{
  const std::string dir = qorvy_test::shared_data_dir() + "/smtlib-seeds/QF_LIA/sat";
  std::ifstream in(dir + "/unbd-sage1.smt2");
  if (!in) GTEST_SKIP() << "no seed file at " << dir;
  std::stringstream text;
  text << in.rdbuf();
  for (int seed : {1, 3}) {
    const std::string where = "unbd-sage1 seed " + std::to_string(seed);
    // The defaults, as the benchmark runs it.
    zolv::Configuration cfg;
    cfg.model_generation = true;
    cfg.random_seed = seed;
    zolv::Environment env(&cfg);
    TermManager& tm = *env.get_term_manager();
    zolv::SmtLib2Parser parser(&tm, false);
    std::istringstream body(text.str());
    const Term* f = parser.parse(body);
    ASSERT_NE(f, nullptr) << where;
    PollLimit limit(60000);
    env.set_termination_test(&limit);
    env.assert_formula(f);
    int r = -1;
    try {
      r = env.check();
    } catch (const zolv::TerminationTest::terminated&) {
      ADD_FAILURE() << where << ": stopped by the poll limit";
      continue;
    }
    ASSERT_EQ(r, 1) << where;
    // Every declared constant's value, for the formula folded over them.
    std::map<const Term*, const Term*> model;
    std::vector<const Term*> todo = {f};
    std::set<const Term*> seen;
    while (!todo.empty()) {
      const Term* t = todo.back();
      todo.pop_back();
      if (!seen.insert(t).second) continue;
      if (t->get_arity() == 0 && tm.is_constant(t->get_symbol())) {
        const Term* v = env.get_model_value(t);
        ASSERT_NE(v, nullptr) << where;
        EXPECT_TRUE(integral_value(tm, v)) << where;
        model[t] = v;
      }
      for (std::size_t i = 0; i < t->get_arity(); ++i) todo.push_back(t->get_child(i));
    }
    EXPECT_EQ(folded(tm, f, model), tm.make_true()) << where << ": model refuted";
  }
}

TEST(LiaEnvironment, IncrementalSequencesAgreeWithFreshEnvironments)
{
  for (int variant = 0; variant < 3; ++variant) {
    TermManager tm;
    LiaGen gen(tm, env_test::sweep_seed(900 + static_cast<unsigned>(variant)));
    gen.problem(variant);
    Options o;
    o.proofs = variant == 1;
    o.elimination = variant != 2;
    zolv::Configuration cfg = config_for(o);
    zolv::Environment env(&cfg, &tm);
    std::vector<std::vector<const Term*>> frames(1);
    std::mt19937 rng(env_test::sweep_seed(5 + static_cast<unsigned>(variant)));
    int checks = 0, sat = 0;
    // A seed may contradict the bottom frame, after which no check is sat.
    bool bottom_unsat = false;
    // The incremental check against a fresh environment over all frames,
    // its model checked when sat.
    auto check = [&](int step) {
      std::vector<const Term*> all;
      for (auto& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
      Outcome fresh = decide(tm, all, gen.vars, o);
      if (fresh.verdict == -1) return;
      int r = env.check();
      ++checks;
      sat += r == 1;
      bottom_unsat = bottom_unsat || (r == 0 && frames.size() == 1);
      ASSERT_EQ(r, fresh.verdict) << "variant " << variant << " step " << step;
      if (r == 1) {
        std::map<const Term*, const Term*> model;
        for (const Term* v : gen.vars) {
          const Term* val = env.get_model_value(v);
          model[v] = val ? val : tm.make_number(0);
        }
        for (const Term* i : gen.ints) EXPECT_TRUE(integral_value(tm, model[i])) << "step " << step;
        for (const Term* f : all) EXPECT_EQ(folded(tm, f, model), tm.make_true()) << "step " << step;
      }
    };
    // Past the steps until six checks and a sat one (or a contradicted
    // bottom): a seed may draw fewer.
    int step = 0;
    for (; step < 60 || ((checks <= 5 || (sat == 0 && !bottom_unsat)) && step < 240); ++step) {
      switch (rng() % 5) {
        case 0:
          env.push_backtrack_point();
          frames.emplace_back();
          break;
        case 1:
          if (frames.size() > 1) {
            env.pop_backtrack_point();
            frames.pop_back();
          }
          break;
        case 2:
          check(step);
          if (HasFatalFailure()) return;
          break;
        default: {
          const Term* f = gen.formula(2);
          env.assert_formula(f);
          frames.back().push_back(f);
        }
      }
    }
    // A seed's walk may keep a contradicted frame under every check without
    // coming back to the bottom: it ends there with one more check.
    if (sat == 0 && !bottom_unsat) {
      while (frames.size() > 1) {
        env.pop_backtrack_point();
        frames.pop_back();
      }
      check(step);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(checks, 5);
    EXPECT_TRUE(sat > 0 || bottom_unsat) << "variant " << variant;
  }
}

// The same "random_seed" on the same problem: the same verdict, model,
// theory lemmas in the same order and the same theory statistics (branch
// choices show in all of them); another seed: the same verdict. Each run
// has an environment of its own over one term manager.
TEST(LiaEnvironment, SameSeedSameRun)
{
  TermManager tm;
  LiaGen gen(tm, env_test::sweep_seed(4242));
  struct Run {
    Outcome out;
    zolv::TheoryManager::Stats stats;
  };
  auto run = [&](const Term* f, int seed) {
    Options o;
    o.lemmas = true;
    o.seed = seed;
    zolv::Configuration cfg = config_for(o);
    zolv::Environment env(&cfg, &tm);
    PollLimit limit(5000);
    env.set_termination_test(&limit);
    env.assert_formula(f);
    Run r;
    try {
      r.out.verdict = env.check();
    } catch (const zolv::TerminationTest::terminated&) {
      return r;
    }
    for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) r.out.lemmas.push_back(*it);
    if (r.out.verdict == 1)
      for (const Term* v : gen.vars) r.out.model[v] = env.get_model_value(v);
    for (const auto& g : env.get_stats().theory) {
      std::vector<std::pair<std::string, std::string>> kept;
      for (const auto& e : g.second)
        if (e.first.find("time") == std::string::npos || e.first.find("timeouts") != std::string::npos)
          kept.push_back(e);
      r.stats.emplace_back(g.first, kept);
    }
    return r;
  };
  bool branched = false;
  for (int k = 0; k < 40; ++k) {
    const Term* f = gen.problem(k);
    Run a = run(f, 91648253), b = run(f, 91648253), c = run(f, 17);
    ASSERT_EQ(a.out.verdict, b.out.verdict) << smt2(tm, f, gen.logic());
    EXPECT_EQ(a.out.lemmas, b.out.lemmas) << smt2(tm, f, gen.logic());
    EXPECT_EQ(a.out.model, b.out.model) << smt2(tm, f, gen.logic());
    EXPECT_EQ(a.stats, b.stats) << smt2(tm, f, gen.logic());
    if (a.out.verdict >= 0 && c.out.verdict >= 0) {
      EXPECT_EQ(a.out.verdict, c.out.verdict) << smt2(tm, f, gen.logic());
    }
    for (const auto& g : a.stats)
      for (const auto& [name, value] : g.second)
        if ((name == "num normal branch and bound lemmas" || name == "num internal branch and bound branches") &&
            value != "0")
          branched = true;
  }
  // Otherwise nothing above depended on a branch choice.
  EXPECT_TRUE(branched);
}

// Uninterpreted functions over Int with linear atoms: verdicts equal z3's,
// models (variables and applications) are re-checked by z3, and model
// mutation makes theory combination generate fewer interface equalities
// than the same runs with mutation bypassed. Fewer over all the rounds, not
// in each: a move parts the variables that share a value, not the sums over
// them, and one sum landing on another term's value made 2 equalities where
// the bypass made none; a round of 40 problems and a dozen equalities can go
// either way, the total of eight stays near 70 % of the bypass's (and is
// the bypass's own with mutation off).
TEST(LiaEnvironment, FunctionsOverIntegersAndModelMutation)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  std::mt19937 rng(env_test::sweep_seed(5252));
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const zolv::DataType* ii = tm.get_function_type({tm.get_int_type()}, tm.get_int_type());
  const zolv::Symbol* fs = tm.make_symbol("f", ii);
  const zolv::Symbol* gs = tm.make_symbol("g", ii);
  std::vector<const Term*> xs;
  for (int i = 0; i < 4; ++i) xs.push_back(tm.make_constant(tm.make_symbol("u" + std::to_string(i), tm.get_int_type())));
  auto num = [&](long v) { return tm.make_number(v); };
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  unsigned long ieqs[2] = {0, 0};
  int answered = 0;
  const int rounds = 8;
  for (int k = 0; k < 40 * rounds; ++k) {
    std::vector<const Term*> terms(xs);
    for (int i = 0; i < 4; ++i) {
      const Term* arg = terms[static_cast<std::size_t>(pick(0, static_cast<int>(terms.size()) - 1))];
      if (pick(0, 2) == 0) arg = tm.make_plus(arg, num(pick(-2, 2)));
      terms.push_back(tm.make_term(pick(0, 1) ? fs : gs, {arg}));
    }
    auto t = [&]() { return terms[static_cast<std::size_t>(pick(0, static_cast<int>(terms.size()) - 1))]; };
    auto atom = [&]() -> const Term* {
      const Term* lhs = tm.make_plus(tm.make_times(num(pick(-3, 3)), t()), tm.make_times(num(pick(-3, 3)), t()));
      switch (pick(0, 3)) {
        case 0: return tm.make_equal(t(), t());
        case 1: return tm.make_not(tm.make_equal(t(), t()));
        case 2: return tm.make_leq(lhs, num(pick(-6, 6)));
        default: return tm.make_equal(lhs, num(pick(-4, 4)));
      }
    };
    const Term* f = atom();
    for (int i = 0, m = pick(3, 7); i < m; ++i) f = tm.make_and(f, pick(0, 2) ? atom() : tm.make_or(atom(), atom()));
    if (f == tm.make_true() || f == tm.make_false()) continue;
    for (const Term* x : xs) f = tm.make_and(f, tm.make_and(tm.make_leq(num(-5), x), tm.make_leq(x, num(5))));
    int verdicts[2] = {-1, -1};
    std::string model_body;
    for (int bypass = 0; bypass < 2; ++bypass) {
      zolv::la::Solver::s_model_mutation_default = bypass == 0;
      zolv::Configuration cfg = config_for(Options{});
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      try {
        verdicts[bypass] = env.check();
      } catch (const zolv::Exception& e) {
        ADD_FAILURE() << "bypass " << bypass << ": " << e.what() << "\n" << smt2(tm, f, "QF_UFLIA");
        continue;
      }
      for (const auto& g : env.get_stats().theory)
        for (const auto& [name, value] : g.second)
          if (name == "necessary interface equalities" || name == "extra interface equalities")
            ieqs[bypass] += std::stoul(value);
      if (bypass == 0 && verdicts[0] == 1) {
        std::map<const Term*, const Term*> model;
        try {
          for (const Term* u : terms) {
            const Term* v = env.get_model_value(u);
            model[u] = v ? v : num(0);
          }
        } catch (const zolv::Exception& e) {
          ADD_FAILURE() << "model: " << e.what() << "\n" << smt2(tm, f, "QF_UFLIA");
          continue;
        }
        model_body = body(smt2(tm, with_model(tm, f, model), "QF_UFLIA"));
      }
    }
    zolv::la::Solver::s_model_mutation_default = true;
    EXPECT_EQ(verdicts[0], verdicts[1]) << smt2(tm, f, "QF_UFLIA");
    if (verdicts[0] < 0) continue;
    ++answered;
    questions.push_back({body(smt2(tm, f, "QF_UFLIA")), verdicts[0] == 1 ? "sat" : "unsat", model_body});
    texts.push_back(smt2(tm, f, "QF_UFLIA"));
  }
  EXPECT_GT(answered, 30 * rounds);
  EXPECT_LT(ieqs[0], ieqs[1]);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(judged[i], "") << texts[i];
}

// Functions over integers whose arguments and values are bounded from one
// side only: the internal search drops those bounds and gives the
// variables values of its own, which theory combination must see (two
// arguments it took for different and the model made equal broke the
// functions). Verdicts equal z3's and every model is re-checked by z3.
TEST(LiaEnvironment, OneSidedFunctionTermsKeepTheirModel)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  std::mt19937 rng;
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const zolv::DataType* ii = tm.get_function_type({tm.get_int_type()}, tm.get_int_type());
  const zolv::Symbol* fs = tm.make_symbol("f", ii);
  std::vector<const Term*> xs;
  for (int i = 0; i < 4; ++i) xs.push_back(tm.make_constant(tm.make_symbol("w" + std::to_string(i), tm.get_int_type())));
  const Term* a = tm.make_constant(tm.make_symbol("a", tm.get_int_type()));
  const Term* b = tm.make_constant(tm.make_symbol("b", tm.get_int_type()));
  auto num = [&](long v) { return tm.make_number(v); };
  // 1 <= 2a + 4b <= 3 in a box: a fractional vertex, so the internal
  // search runs on every problem.
  const Term* frac = tm.make_plus(tm.make_times(num(2), a), tm.make_times(num(4), b));
  const Term* driver = tm.make_and(tm.make_and(tm.make_leq(num(1), frac), tm.make_leq(frac, num(3))),
                                   tm.make_and(tm.make_and(tm.make_leq(num(0), a), tm.make_leq(a, num(5))),
                                               tm.make_and(tm.make_leq(num(0), b), tm.make_leq(b, num(5)))));
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  int answered = 0, searched = 0;
  auto check_one = [&](const Term* f, const std::vector<const Term*>& terms) {
    zolv::Configuration cfg = config_for(Options{});
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    int verdict = -1;
    try {
      verdict = env.check();
    } catch (const zolv::Exception& e) {
      ADD_FAILURE() << e.what() << "\n" << smt2(tm, f, "QF_UFLIA");
      return;
    }
    for (const auto& g : env.get_stats().theory)
      for (const auto& [name, value] : g.second)
        if (name == "num internal branch and bound calls" && std::stoul(value) != 0) ++searched;
    if (verdict < 0) return;
    ++answered;
    std::string model_body;
    if (verdict == 1) {
      std::map<const Term*, const Term*> model;
      try {
        for (const Term* u : terms) {
          const Term* v = env.get_model_value(u);
          model[u] = v ? v : num(0);
        }
        for (const Term* u : {a, b}) {
          const Term* v = env.get_model_value(u);
          model[u] = v ? v : num(0);
        }
      } catch (const zolv::Exception& e) {
        ADD_FAILURE() << "model: " << e.what() << "\n" << smt2(tm, f, "QF_UFLIA");
        return;
      }
      model_body = body(smt2(tm, with_model(tm, f, model), "QF_UFLIA"));
    }
    questions.push_back({body(smt2(tm, f, "QF_UFLIA")), verdict == 1 ? "sat" : "unsat", model_body});
    texts.push_back(smt2(tm, f, "QF_UFLIA"));
  };
  // The later seeds' formulas have arguments in no arithmetic constraint:
  // the model gave each 0 while theory combination took them for
  // different, and f(w0 + 1), f(w1), f(w2) kept apart ended in "Invalid
  // model". Seeds 41, 42, 44 and 58 hold f(w1) != f(w0 + 1) with w0 and
  // w1 in no arithmetic constraint: w0 had no variable of the arithmetic,
  // and the model's fresh values (w0 first, then w1 the next number) made
  // w0 + 1 equal to w1.
  for (unsigned seed : {8081u, 1u, 12u, 17u, 18u, 20u, 41u, 42u, 44u, 58u})
  for (int k = seed == 8081u ? -1 : 0; k < 40; ++k) {
    if (k <= 0) rng.seed(seed);
    std::vector<const Term*> terms(xs);
    if (k < 0) {
      // w0 >= 3 alone is one-sided and w1 is 4: f(w0) != f(w1) must keep
      // w0 off 4 (the abstract model had w0 at 0 and the model broke f).
      const Term *w0 = xs[0], *w1 = xs[1], *fw0 = tm.make_term(fs, {w0}), *fw1 = tm.make_term(fs, {w1});
      terms.push_back(fw0);
      terms.push_back(fw1);
      const Term* f = tm.make_and(driver, tm.make_and(tm.make_leq(num(3), w0),
                                                      tm.make_and(tm.make_leq(num(4), w1), tm.make_leq(w1, num(4)))));
      f = tm.make_and(f, tm.make_not(tm.make_equal(fw0, fw1)));
      check_one(f, terms);
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      const Term* arg = terms[static_cast<std::size_t>(pick(0, static_cast<int>(terms.size()) - 1))];
      if (pick(0, 2) == 0) arg = tm.make_plus(arg, num(pick(-2, 2)));
      terms.push_back(tm.make_term(fs, {arg}));
    }
    auto t = [&]() { return terms[static_cast<std::size_t>(pick(0, static_cast<int>(terms.size()) - 1))]; };
    // Each term is bounded in one direction only.
    std::map<const Term*, int> side;
    auto bound = [&]() -> const Term* {
      const Term* u = t();
      if (!side.count(u)) side[u] = pick(0, 1);
      return side[u] ? tm.make_leq(num(pick(-3, 3)), u) : tm.make_leq(u, num(pick(-3, 3)));
    };
    // Disequalities of applications only: one of two variables is an
    // arithmetic constraint, and any such keeps every variable two-sided.
    auto app = [&]() { return terms[static_cast<std::size_t>(pick(4, static_cast<int>(terms.size()) - 1))]; };
    auto atom = [&]() -> const Term* {
      switch (pick(0, 3)) {
        case 0: return tm.make_not(tm.make_equal(app(), app()));
        case 1: return pick(0, 3) ? tm.make_not(tm.make_equal(app(), app())) : tm.make_equal(t(), t());
        default: return bound();
      }
    };
    const Term* f = driver;
    for (int i = 0, m = pick(4, 8); i < m; ++i) f = tm.make_and(f, pick(0, 3) ? atom() : tm.make_or(atom(), atom()));
    check_one(f, terms);
  }
  EXPECT_GT(answered, 30);
  EXPECT_GT(searched, 10);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(judged[i], "") << texts[i];
}

// Unrolled sums of bounded inputs: b0 = 0, b(i+1) adds each input that
// lies in 1..3, and bk = T. Satisfiable exactly when T <= 3nk; verdicts
// are checked against that and z3's, models (b and the inputs) by z3.
TEST(LiaEnvironment, UnrolledSumsOfBoundedInputs)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  auto num = [&](long v) { return tm.make_number(v); };
  auto iv = [&](const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  struct Row {
    long target;
    int inputs, depth;
  };
  const Row rows[] = {{12, 1, 4}, {12, 1, 3}, {13, 1, 4}, {11, 1, 4}, {18, 2, 3}, {19, 2, 3}, {17, 2, 3},
                      {27, 3, 3}, {28, 3, 3}, {20, 3, 3}, {30, 1, 10}, {0, 2, 3}};
  std::vector<zolv_test::PeerQuestion> questions;
  std::vector<std::string> texts;
  for (const Row& r : rows) {
    std::vector<const Term*> vars;
    const Term* b = iv("b0");
    vars.push_back(b);
    const Term* f = tm.make_equal(b, num(0));
    for (int i = 0; i < r.depth; ++i) {
      const Term* next = iv("b" + std::to_string(i + 1));
      const Term* sum = b;
      for (int j = 0; j < r.inputs; ++j) {
        const Term* in = iv("i" + std::to_string(i) + "_" + std::to_string(j));
        vars.push_back(in);
        const Term* ok = tm.make_and(tm.make_leq(num(1), in), tm.make_leq(in, num(3)));
        sum = tm.make_plus(sum, tm.make_term_ite(ok, in, num(0)));
      }
      f = tm.make_and(f, tm.make_equal(next, sum));
      b = next;
      vars.push_back(b);
    }
    f = tm.make_and(f, tm.make_equal(b, num(r.target)));
    const int want = r.target <= 3L * r.inputs * r.depth ? 1 : 0;
    zolv::Configuration cfg = config_for(Options{});
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    const int got = env.check();
    ASSERT_EQ(got, want) << smt2(tm, f, "QF_LIA");
    questions.push_back({body(smt2(tm, f, "QF_LIA")), want ? "sat" : "unsat", ""});
    texts.push_back(smt2(tm, f, "QF_LIA"));
    if (!got) continue;
    std::map<const Term*, const Term*> model;
    for (const Term* v : vars) {
      const Term* val = env.get_model_value(v);
      model[v] = val ? val : num(0);
    }
    EXPECT_EQ(folded(tm, f, model), tm.make_true()) << smt2(tm, f, "QF_LIA");
    questions.back().with_model = body(smt2(tm, with_model(tm, f, model), "QF_LIA"));
  }
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> judged = zolv_test::peer_disagreements(z3, questions, 20);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(judged[i], "") << texts[i];
}

// Small problems with known answers, among them equalities with non-unit
// gcds and 40-digit coefficients.
TEST(LiaEnvironment, SmallProblems)
{
  TermManager tm;
  auto iv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  const Term *x = iv("x"), *y = iv("y");
  auto n = [&](long v) { return tm.make_number(v); };
  auto big = [&](const char* digits) { return tm.make_number(QNumber(mpq_class(digits))); };
  auto lin = [&](const Term* a, const Term* t, const Term* b, const Term* u) {
    return tm.make_plus(tm.make_times(a, t), tm.make_times(b, u));
  };
  const char* p40 = "1000000000000000000000000000000000000007";
  const char* q40 = "2000000000000000000000000000000000000014";
  struct Row {
    std::vector<const Term*> fs;
    int verdict;
  } rows[] = {
      {{tm.make_equal(lin(n(2), x, n(4), y), n(3))}, 0},
      {{tm.make_equal(lin(n(3), x, n(-6), y), n(9))}, 1},
      {{tm.make_equal(lin(n(3), x, n(-6), y), n(9)), tm.make_leq(n(100), x)}, 1},
      {{tm.make_equal(tm.make_plus(x, y), n(2)), tm.make_equal(lin(n(1), x, n(-1), y), n(1))}, 0},
      {{tm.make_leq(n(1), lin(n(2), x, n(0), y)), tm.make_leq(lin(n(2), x, n(0), y), n(1))}, 0},
      {{tm.make_equal(lin(big(p40), x, big(q40), y), big(p40))}, 1},
      {{tm.make_equal(lin(big(q40), x, big(q40), y), big(p40))}, 0},
      {{tm.make_leq(lin(big(q40), x, n(-3), y), n(1)), tm.make_leq(n(1), lin(big(q40), x, n(-3), y)),
        tm.make_leq(n(0), y), tm.make_leq(y, n(5))},
       0},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    for (bool elimination : {true, false}) {
      Options o;
      o.elimination = elimination;
      Outcome r = decide(tm, rows[i].fs, {x, y}, o);
      // Without elimination each equation alone still passes the gcd test:
      // branch and bound over unbounded variables never ends on 2x + 4y = 3.
      EXPECT_EQ(r.verdict, rows[i].verdict) << "row " << i << " elimination " << elimination;
      if (r.verdict != 1) continue;
      for (const Term* f : rows[i].fs) EXPECT_EQ(folded(tm, f, r.model), tm.make_true()) << "row " << i;
    }
}

// Equations mixing reals and integers: eliminating the reals leaves an
// equation over integers alone whose constant the gcd does not divide
// (r = x + 1/3 and r = y give x - y = -1/3). Branch and bound alone never
// sees it: every relaxation has a solution, so it splits without end.
TEST(LiaEnvironment, MixedEquationsLeaveIntegerEquations)
{
  TermManager tm;
  auto iv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto rv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); };
  const Term *x = iv("x"), *y = iv("y"), *w = iv("w"), *r = rv("r"), *s = rv("s");
  auto q = [&](long a, long b) { return tm.make_number(QNumber(a, b)); };
  auto sum = [&](const Term* a, const Term* b) { return tm.make_plus(a, b); };
  auto mul = [&](long k, const Term* t) { return tm.make_times(tm.make_number(k), t); };
  auto eq = [&](const Term* a, const Term* b) { return tm.make_equal(a, b); };
  struct Row {
    std::vector<const Term*> fs;
    int verdict;
  } rows[] = {
      // r and r - 1/3 both integral, through the floor.
      {{eq(tm.make_floor(r), r), eq(tm.make_floor(sum(r, q(-1, 3))), sum(r, q(-1, 3)))}, 0},
      {{eq(r, sum(x, q(1, 3))), eq(r, y)}, 0},
      {{eq(r, sum(x, q(1, 2))), eq(s, sum(r, q(1, 2))), eq(s, y)}, 1},
      // Through two reals: r + s = x, r - s = y, s = 1/4 give x - y = 1/2.
      {{eq(sum(r, s), x), eq(sum(r, mul(-1, s)), y), eq(s, q(1, 4))}, 0},
      {{eq(mul(3, r), x), eq(mul(3, r), sum(mul(3, y), q(1, 1)))}, 1},
      {{eq(mul(3, r), mul(3, x)), eq(mul(3, r), sum(mul(3, y), q(1, 1)))}, 0},
      // With an integer equation beside: x = 2y substituted into x = 2w + 1
      // (from r = x and r = 2w + 1) leaves 2y - 2w = 1.
      {{eq(x, mul(2, y)), eq(r, x), eq(r, sum(mul(2, w), q(1, 1)))}, 0},
      {{eq(x, mul(2, y)), eq(r, x), eq(r, sum(mul(2, w), q(2, 1)))}, 1},
  };
  // Proofs, elimination: the gcd test of what the reals leave holds with
  // elimination off too.
  const std::pair<bool, bool> modes[] = {{false, true}, {true, true}, {false, false}};
  for (std::size_t i = 0; i < std::size(rows); ++i)
    for (auto [proofs, elimination] : modes) {
      Options o;
      o.proofs = proofs;
      o.elimination = elimination;
      Outcome out = decide(tm, rows[i].fs, {x, y, w, r, s}, o);
      // With proofs the reals stay out of the equation step: stopped at
      // worst, never a wrong answer.
      if (proofs && out.verdict == -1) continue;
      EXPECT_EQ(out.verdict, rows[i].verdict) << "row " << i << " proofs " << proofs << " elimination " << elimination;
      if (out.verdict != 1) continue;
      for (const Term* f : rows[i].fs) EXPECT_EQ(folded(tm, f, out.model), tm.make_true()) << "row " << i;
    }
}

// Inequalities over reals that asserted equations tie to integers: with the
// reals replaced they are integer inequalities and tighten (y < r - 3 and
// y > r - 4 with r integral leave no integer y). Every relaxation has a
// solution along the unbounded r, so branching alone never ends.
TEST(LiaEnvironment, MixedInequalitiesOverDefinedReals)
{
  TermManager tm;
  auto iv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto rv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); };
  const Term *x = iv("x"), *y = iv("y"), *r = rv("r"), *s = rv("s");
  auto q = [&](long a, long b) { return tm.make_number(QNumber(a, b)); };
  auto sum = [&](const Term* a, const Term* b) { return tm.make_plus(a, b); };
  auto eq = [&](const Term* a, const Term* b) { return tm.make_equal(a, b); };
  auto lt = [&](const Term* a, const Term* b) { return tm.make_not(tm.make_leq(b, a)); };
  auto strip = [&](const Term* v, long lo, long hi) {
    return tm.make_and(lt(sum(v, q(lo, 1)), y), lt(y, sum(v, q(hi, 1))));
  };
  struct Row {
    std::vector<const Term*> fs;
    int verdict;
  } rows[] = {
      {{eq(tm.make_floor(r), r), strip(r, -4, -3)}, 0},
      {{eq(r, x), strip(r, -4, -3)}, 0},
      // Through a chain of two reals, and one the floor bounds from both sides.
      {{eq(r, s), eq(s, x), strip(r, -4, -3)}, 0},
      {{eq(r, sum(x, q(1, 2))), strip(r, -1, 0)}, 1},
      {{eq(r, sum(x, q(1, 2))), strip(r, -1, 1)}, 1},
      // s stays free: the inequality keeps a real and has solutions.
      {{eq(r, sum(x, s)), strip(r, -4, -3)}, 1},
      {{eq(r, x), strip(r, -4, -2), tm.make_leq(q(0, 1), y)}, 1},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    for (bool proofs : {false, true}) {
      Options o;
      o.proofs = proofs;
      Outcome out = decide(tm, rows[i].fs, {x, y, r, s}, o);
      // With proofs the reals stay in: stopped at worst, never wrong.
      if (proofs && out.verdict == -1) continue;
      EXPECT_EQ(out.verdict, rows[i].verdict) << "row " << i << " proofs " << proofs;
      if (out.verdict != 1) continue;
      for (const Term* f : rows[i].fs) EXPECT_EQ(folded(tm, f, out.model), tm.make_true()) << "row " << i;
    }
}

// Bounds over reals that asserted equations tie to integers, meeting or
// crossing over the integers only: 2 r integral with r and r + 1/2 not
// leave, for y = floor r and z = floor (r + 1/2), 2 y < 2 r < 2 y + 2 and
// 2 z - 1 < 2 r < 2 z + 1, so 2 r = 2 y + 1 = 2 z; 3 r = x with
// y < r < y + 1/3 leaves 3 y < x < 3 y + 1. The relaxation is open along
// r, and branching on single integers climbs it for ever. Verdicts by
// hand, each under every integer variant (a stop is a failure), models by
// evaluation.
TEST(LiaEnvironment, BoundsOverRealsMeetOverIntegers)
{
  TermManager tm;
  auto iv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto rv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); };
  const Term *x = iv("x"), *y = iv("y"), *r = rv("r"), *s = rv("s");
  auto q = [&](long a, long b) { return tm.make_number(QNumber(a, b)); };
  auto sum = [&](const Term* a, const Term* b) { return tm.make_plus(a, b); };
  auto mul = [&](long k, const Term* t) { return tm.make_times(tm.make_number(k), t); };
  auto lt = [&](const Term* a, const Term* b) { return tm.make_not(tm.make_leq(b, a)); };
  auto integral = [&](const Term* t) { return tm.make_equal(tm.make_floor(t), t); };
  auto fractional = [&](const Term* t) { return tm.make_not(integral(t)); };
  const Term* half_up = sum(r, q(1, 2));
  struct Row {
    std::vector<const Term*> fs;
    int verdict;
  } rows[] = {
      {{integral(mul(2, r)), fractional(r), fractional(half_up)}, 0},
      {{integral(mul(2, r)), fractional(r), fractional(half_up), tm.make_leq(q(13, 1), mul(2, r))}, 0},
      {{integral(mul(2, r)), fractional(r), integral(half_up), tm.make_leq(q(13, 1), mul(2, r))}, 1},
      {{tm.make_equal(mul(3, r), x), lt(y, r), lt(r, sum(y, q(1, 3)))}, 0},
      {{tm.make_equal(mul(3, r), x), lt(y, r), lt(r, sum(y, q(2, 3)))}, 1},
      // Through a second real: s = r + 1/6 and 3 s = x.
      {{tm.make_equal(s, sum(r, q(1, 6))), tm.make_equal(mul(3, s), x), lt(y, r), lt(r, sum(y, q(1, 6)))}, 0},
      {{tm.make_equal(s, sum(r, q(1, 6))), tm.make_equal(mul(3, s), x), lt(y, r), lt(r, sum(y, q(1, 3)))}, 1},
  };
  const std::vector<Options>& variants = integer_variants();
  for (std::size_t i = 0; i < std::size(rows); ++i)
    for (std::size_t v = 0; v < variants.size(); ++v) {
      Outcome out = decide(tm, rows[i].fs, {x, y, r, s}, variants[v]);
      EXPECT_EQ(out.verdict, rows[i].verdict) << "row " << i << " variant " << v << " (-1: the poll budget ran out)";
      if (out.verdict != 1) continue;
      for (const Term* t : {x, y}) EXPECT_TRUE(integral_value(tm, out.model[t])) << "row " << i << " variant " << v;
      for (const Term* f : rows[i].fs)
        EXPECT_EQ(folded(tm, f, out.model), tm.make_true()) << "row " << i << " variant " << v;
    }
}

// An integer cast to a four-bit word as the SMT encoder writes it: the
// remainder r0 = i - 16 k0 of the floor and its bits by comparisons on the
// running remainder. The next value i + 1 has remainder 15, so r0 is 14 and
// only the bit pattern 1110 has integer solutions; every other pattern
// leaves the strip 16 (k1 - k0) = r0 - 14, infeasible over the integers but
// unbounded along k0 = k1, where plain branching walks outward for ever.
// Each check must end within the poll budget.
TEST(LiaEnvironment, RemainderBitsOverUnboundedQuotients)
{
  TermManager tm;
  auto iv = [&](const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
  auto n = [&](long v) { return tm.make_number(v); };
  const Term *i = iv("i"), *k0 = iv("k0"), *k1 = iv("k1");
  const Term* r0 = tm.make_plus(i, tm.make_times(n(-16), k0));
  const Term* r1 = tm.make_plus(tm.make_plus(i, n(1)), tm.make_times(n(-16), k1));
  std::vector<const Term*> base = {tm.make_leq(n(0), r0), tm.make_leq(r0, n(15)), tm.make_leq(r1, n(15)),
                                   tm.make_leq(n(15), r1)};
  std::vector<const Term*> bits;
  const Term* rest = r0;
  for (long p : {8, 4, 2, 1}) {
    const Term* b = tm.make_leq(n(p), rest);
    bits.push_back(b);
    rest = tm.make_term_ite(b, tm.make_plus(rest, n(-p)), rest);
  }
  const Term* fourteen = tm.make_and(tm.make_and(bits[0], bits[1]), tm.make_and(bits[2], tm.make_not(bits[3])));
  struct Row {
    const Term* extra;
    int verdict;
  } rows[] = {{bits[3], 0}, {tm.make_not(fourteen), 0}, {fourteen, 1}};
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    std::vector<const Term*> fs = base;
    fs.push_back(rows[r].extra);
    Outcome out = decide(tm, fs, {i, k0, k1}, Options());
    ASSERT_EQ(out.verdict, rows[r].verdict) << "row " << r << " (-1: the poll budget ran out)";
    if (out.verdict != 1) continue;
    for (const Term* f : fs) EXPECT_EQ(folded(tm, f, out.model), tm.make_true()) << "row " << r;
  }
}

// A check stopped after k polls (the simplex and the Diophantine system
// poll) ends with the termination exception; the next check of the same
// assertions answers as a fresh environment.
TEST(LiaEnvironment, StoppedChecksLeaveAFreshEnvironment)
{
  TermManager tm;
  LiaGen gen(tm, env_test::sweep_seed(4242));
  int stopped = 0;
  for (int round = 0; round < 12; ++round) {
    const Term* f = gen.problem(round * 3);
    Options o;
    Outcome fresh = decide(tm, {f}, gen.vars, o);
    if (fresh.verdict == -1) continue;
    for (long k : {0l, 1l, 3l, 10l, 40l}) {
      zolv::Configuration cfg = config_for(o);
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      PollLimit limit(k);
      env.set_termination_test(&limit);
      try {
        int r = env.check();
        EXPECT_EQ(r, fresh.verdict);
      } catch (const zolv::TerminationTest::terminated&) {
        ++stopped;
      }
      env.set_termination_test(nullptr);
      EXPECT_EQ(env.check(), fresh.verdict) << "round " << round << " k " << k;
    }
  }
  EXPECT_GT(stopped, 10);
}

}  // namespace

// The integer value of a sum of words: ubv_to_int(a + b) is the sum of the
// two casts, less 2^w where it wraps. Split over the bits' values these
// facts take one case per carry pattern, 2^w of them; the cast of a sum
// relates them through its carry at once.
TEST(LiaEnvironment, CastsOfWrappingWordSumsEndWithinThePollLimit)
{
  for (unsigned long w : {8ul, 32ul, 64ul}) {
    zolv::Configuration cfg;
    cfg.model_generation = true;
    zolv::Environment env(&cfg);
    TermManager& m = *env.get_term_manager();
    const Term* u = m.make_constant(m.make_symbol("u", m.get_bv_type(w)));
    const Term* v = m.make_constant(m.make_symbol("v", m.get_bv_type(w)));
    const Term* zero = m.make_number(0);
    mpz_class top = (mpz_class(1) << w) - 1;
    const Term* top_bv = m.make_bv_number(zolv::QNumber(top, 1), w);
    const Term* two_w = m.make_number(zolv::QNumber(top + 1, 1));
    auto cast = [&](const Term* x) { return m.make_int_from_ubv(x); };
    const Term* cu = cast(u);
    const Term* cv = cast(v);
    const Term* cuv = cast(m.make_bv_add(u, v));
    const Term* plain = m.make_equal(cuv, m.make_plus(cu, cv));
    const Term* wrapped = m.make_equal(cuv, m.make_plus(m.make_plus(cu, cv), m.make_times(m.make_number(-1), two_w)));
    const Term* next_cast = m.make_term_ite(m.make_equal(u, top_bv), zero, m.make_plus(cu, m.make_number(1)));
    const Term* succ = m.make_equal(cast(m.make_bv_add(u, m.make_bv_number(1, w))), next_cast);
    // A word given as the successor by an equation, as a transition gives it.
    const Term* x = m.make_constant(m.make_symbol("x", m.get_bv_type(w)));
    const Term* step = m.make_equal(x, m.make_bv_add(u, m.make_bv_number(1, w)));
    const Term* stepped = m.make_or(m.make_not(step), m.make_equal(cast(x), next_cast));
    struct Row {
      const char* what;
      const Term* f;
      int want;
    } rows[] = {
        {"the successor's cast is the cast plus one or 0", m.make_not(succ), 0},
        {"a sum's cast is the casts' sum or 2^w less", m.make_not(m.make_or(plain, wrapped)), 0},
        {"a sum wraps", m.make_and(m.make_not(plain), m.make_leq(m.make_number(1), cv)), 1},
        {"a word equal to the successor has its cast", m.make_not(stepped), 0},
        {"a word equal to the word itself", m.make_and(m.make_equal(x, u), m.make_not(m.make_equal(cast(x), next_cast))), 1},
    };
    for (const Row& r : rows) {
      const std::string where = std::string(r.what) + " at " + std::to_string(w) + " bits";
      env.push_backtrack_point();
      PollLimit limit(200000);
      env.set_termination_test(&limit);
      env.assert_formula(r.f);
      int got = -1;
      try {
        got = env.check();
      } catch (const zolv::TerminationTest::terminated&) {
        ADD_FAILURE() << where << ": stopped by the poll limit";
      }
      env.set_termination_test(nullptr);
      EXPECT_EQ(got, r.want) << where;
      if (got == 1 && r.f == rows[2].f) {
        // The model's words, cast by folding: their sum must pass 2^w - 1.
        zolv::QNumber a, b;
        ASSERT_TRUE(m.is_number(cast(env.get_model_value(u))->get_symbol(), &a)) << where;
        ASSERT_TRUE(m.is_number(cast(env.get_model_value(v))->get_symbol(), &b)) << where;
        EXPECT_GT(a.to_mpq() + b.to_mpq(), mpq_class(top)) << where;
      }
      env.pop_backtrack_point();
    }
  }
}
