// Bit-vector formulas decided through the solver environment in the three
// bit-blast modes: verdicts agree with each other, with z3 and with
// boolector (run as black boxes, skipped when absent); every model satisfies
// its formula when the term manager folds the formula over the model's
// values, and according to z3; incremental push/check/pop sequences answer
// as a fresh environment on the same assertions; the eager solver's refusals
// come back as the check's error, and the environment stays usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/theory/bv/bv_peers.h"
#include "unit/zolv/theory/bv/bv_random.h"
#include "unit/zolv/env/model_check.h"
#include "zolv/env/environment.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/theory/bv/bvsolverinterface.h"
#include "zolv/proof/externalproof.h"

namespace {

using model_check::folded;
using model_check::with_model;

using bv_test::BvGen;
using zolv::Term;
using zolv::TermManager;

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_BV", "").print_formula(out, f);
  return out.str();
}

std::string without_header(const std::string& script)
{
  std::istringstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) out += l + "\n";
  return out;
}

// The uninterpreted constants of f (if-then-else conditions included).
std::vector<const Term*> leaves(TermManager& tm, const Term* f)
{
  std::vector<const Term*> out, stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    if (t->get_arity() == 0 && tm.is_constant(t->get_symbol()) && !tm.is_number(t->get_symbol(), nullptr) &&
        tm.get_tag(t->get_symbol()) != zolv::SymbolTag::TRUE && tm.get_tag(t->get_symbol()) != zolv::SymbolTag::FALSE)
      out.push_back(t);
  }
  return out;
}

// The CNF conversion takes no Boolean constants, and the borrowed term
// manager does not fold them away: formulas with one are drawn again.
bool has_bool_constant(TermManager& tm, const Term* f)
{
  std::vector<const Term*> stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    zolv::SymbolTag::tag tag = tm.get_tag(t->get_symbol());
    if (tag == zolv::SymbolTag::TRUE || tag == zolv::SymbolTag::FALSE) return true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return false;
}

const Term* formula(BvGen& gen, TermManager& tm, int depth)
{
  for (;;) {
    const Term* f = gen.formula(depth);
    if (!has_bool_constant(tm, f)) return f;
  }
}

struct Outcome {
  int verdict = -1;
  std::map<const Term*, const Term*> model;
};

// The formulas reach the bit-blasters as built: the borrowed term manager
// does not simplify, and neither does the environment.
struct Solver {
  bool eager = true;
  bool delay = true;
};

zolv::Configuration config_for(int mode, Solver s = {})
{
  zolv::Configuration c;
  c.theory.bv.bit_blast_mode = mode;
  c.theory.bv.eager = s.eager;
  c.theory.bv.delay_propagated_eqs = s.delay;
  c.preprocessor.simplification = 0;
  c.model_generation = true;
  return c;
}

// The model of a satisfiable check, as the environment gives it: constants
// eliminated by top-level substitution are valued through their definitions.
std::map<const Term*, const Term*> model_of(zolv::Environment& env, const std::vector<const Term*>& consts)
{
  std::map<const Term*, const Term*> m;
  for (const Term* c : consts) m[c] = env.get_model_value(c);
  return m;
}

Outcome decide(TermManager& tm, const std::vector<const Term*>& fs, int mode, Solver s = {})
{
  zolv::Configuration cfg = config_for(mode, s);
  zolv::Environment env(&cfg, &tm);
  for (const Term* f : fs) env.assert_formula(f);
  Outcome o;
  o.verdict = env.check();
  if (o.verdict == 1) {
    std::vector<const Term*> consts;
    for (const Term* f : fs)
      for (const Term* c : leaves(tm, f)) consts.push_back(c);
    o.model = model_of(env, consts);
  }
  return o;
}

TEST(BvEnvironment, RandomFormulasAgreeAcrossModesAndWithPeers)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string btor = zolv_test::find_program("boolector");
  TermManager tm;
  BvGen gen(tm, zolv_test::sweep_seed(82));
  // Each kind of formula (plain, wide product, refuted identity) comes at
  // least three times in the first fifteen.
  const int formulas = std::getenv("QORVY_SWEEPS") ? 80 : 15;
  std::vector<std::string> texts, ours;
  std::string z3_script = "(set-option :print-success false)\n(set-option :timeout 20000)\n";
  std::vector<bool> model_checked;
  int sat = 0, unsat = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = formula(gen, tm, 3);
    if (k % 7 == 0) {
      // A wide product under an extract.
      const Term* x = gen.var(16), *y = gen.var(16);
      const Term* p = tm.make_bv_mul(tm.make_bv_zero_extend(16, x), tm.make_bv_zero_extend(16, y));
      f = tm.make_and(f, tm.make_equal(tm.make_bv_extract(23, 8, p), gen.constant(16)));
    } else if (k % 4 == 1) {
      // With a refuted identity: unsatisfiable whatever f says.
      unsigned long w = gen.pick_width();
      const Term* a = gen.bv(w, 1);
      const Term* b = gen.bv(w, 1);
      f = tm.make_and(f, tm.make_not(tm.make_equal(tm.make_bv_add(a, b), tm.make_bv_add(b, a))));
    }
    const std::string text = smt2(tm, f);
    Outcome o[3];
    for (int mode = 0; mode < 3; ++mode) {
      o[mode] = decide(tm, {f}, mode);
      ASSERT_NE(o[mode].verdict, -1) << text;
      EXPECT_EQ(o[mode].verdict, o[0].verdict) << "mode " << mode << "\n" << text;
      if (o[mode].verdict == 1) {
        EXPECT_EQ(folded(tm, f, o[mode].model), tm.make_true()) << "mode " << mode << " model refuted\n" << text;
      }
    }
    texts.push_back(text);
    ours.push_back(o[0].verdict == 1 ? "sat" : "unsat");
    (o[0].verdict == 1 ? sat : unsat)++;
    z3_script += "(push 1)\n" + without_header(text) + "(check-sat)\n(pop 1)\n";
    for (int mode = 0; mode < 3 && o[0].verdict == 1; ++mode)
      z3_script += "(push 1)\n" + without_header(smt2(tm, with_model(tm, f, o[mode].model))) + "(check-sat)\n(pop 1)\n";
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
  if (!z3.empty()) {
    std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, z3_script);
    std::size_t at = 0;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      ASSERT_LT(at, lines.size());
      if (lines[at] != "unknown") {
        EXPECT_EQ(lines[at], ours[k]) << texts[k];
      }
      ++at;
      for (int mode = 0; mode < 3 && ours[k] == "sat"; ++mode) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], "sat") << "z3 refutes the model of mode " << mode << "\n" << texts[k];
      }
    }
  }
  if (!btor.empty()) {
    std::vector<std::string> scripts;
    for (const std::string& t : texts) scripts.push_back(t + "(check-sat)\n(exit)\n");
    std::vector<std::string> answers = bv_test::first_lines(btor, {"--smt2"}, scripts);
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(answers[k], ours[k]) << texts[k];
  }
}

// The lazy solver in the three bit-blast modes, with and without delayed
// interface equalities: verdicts as the eager solver's, z3's and
// boolector's, models satisfying the formula by folding and according to z3.
TEST(BvEnvironment, LazySolverAgreesWithTheEagerOneAndPeers)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string btor = zolv_test::find_program("boolector");
  TermManager tm;
  BvGen gen(tm, zolv_test::sweep_seed(83));
  const int formulas = 16;
  std::vector<std::string> texts, ours;
  std::vector<int> models;
  std::string z3_script = "(set-option :print-success false)\n(set-option :timeout 20000)\n";
  int sat = 0, unsat = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = formula(gen, tm, 3);
    if (k % 4 == 1) {
      unsigned long w = gen.pick_width();
      const Term* a = gen.bv(w, 1);
      const Term* b = gen.bv(w, 1);
      // (a + b) - b = a refuted: unsatisfiable, cheap for any width.
      f = tm.make_and(f, tm.make_not(tm.make_equal(tm.make_bv_sub(tm.make_bv_add(a, b), b), a)));
    }
    const std::string text = smt2(tm, f);
    const Outcome eager = decide(tm, {f}, 0);
    ASSERT_NE(eager.verdict, -1) << text;
    int n = 0;
    // Delayed interface equalities on every other formula.
    const bool delay = k % 2 == 0;
    for (int mode = 0; mode < 3; ++mode) {
      {
        Outcome o = decide(tm, {f}, mode, Solver{false, delay});
        EXPECT_EQ(o.verdict, eager.verdict) << "mode " << mode << " delay " << delay << "\n" << text;
        if (o.verdict == 1) {
          EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << "mode " << mode << " model refuted\n" << text;
          z3_script += "(push 1)\n" + without_header(smt2(tm, with_model(tm, f, o.model))) + "(check-sat)\n(pop 1)\n";
          ++n;
        }
      }
    }
    texts.push_back(text);
    ours.push_back(eager.verdict == 1 ? "sat" : "unsat");
    models.push_back(n);
    (eager.verdict == 1 ? sat : unsat)++;
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
  if (!btor.empty()) {
    std::vector<std::string> scripts;
    for (const std::string& t : texts) scripts.push_back(t + "(check-sat)\n(exit)\n");
    std::vector<std::string> answers = bv_test::first_lines(btor, {"--smt2"}, scripts);
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(answers[k], ours[k]) << "boolector\n" << texts[k];
  }
  if (z3.empty()) return;
  std::string verdicts = "(set-option :print-success false)\n";
  for (const std::string& t : texts) verdicts += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, verdicts);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (lines[k] != "unknown") {
      EXPECT_EQ(lines[k], ours[k]) << texts[k];
    }
  std::vector<std::string> checked = zolv_test::run_script(z3, {"-smt2"}, z3_script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k)
    for (int i = 0; i < models[k]; ++i) {
      ASSERT_LT(at, checked.size());
      EXPECT_EQ(checked[at++], "sat") << "z3 refutes a lazy model\n" << texts[k];
    }
}

// Proofs of the lazy solver: every "bv-conflict" node lists literals whose
// conjunction z3 finds unsatisfiable, the engine's resolution part replays,
// and the unsat core built from the proof is unsatisfiable in z3.
TEST(BvEnvironment, LazyProofsHoldRealConflictsAndGiveUnsatCores)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  BvGen gen(tm, zolv_test::sweep_seed(8301));
  std::string conflicts = "(set-option :print-success false)\n", cores = conflicts;
  std::vector<std::string> conflict_texts, core_texts;
  int proofs = 0;
  for (int k = 0; k < 60 && proofs < 12; ++k) {
    // A few conjuncts, so that a core can leave some out.
    std::vector<const Term*> fs;
    for (int i = 0; i < 3; ++i) fs.push_back(formula(gen, tm, 2));
    unsigned long w = gen.pick_width();
    const Term* a = gen.bv(w, 1);
    if (k % 2) fs.push_back(tm.make_bv_ult(tm.make_bv_add(a, tm.make_bv_number(1, w)), a));
    const int mode = k % 3;
    zolv::Configuration cfg = config_for(mode, Solver{false, k % 4 < 2});
    cfg.proof_generation = true;
    cfg.unsat_core_generation = 1;
    cfg.model_generation = false;
    cfg.preprocessor.toplevel_propagation = false;
    zolv::Environment env(&cfg, &tm);
    for (const Term* f : fs) env.assert_formula(f);
    const int r = env.check();
    ASSERT_NE(r, -1);
    if (r != 0) continue;
    // The same verdict from the eager solver.
    EXPECT_EQ(decide(tm, fs, mode).verdict, 0);
    zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(env.get_dpll_solver()->check_unsat_proof(p, nullptr));
    ++proofs;
    zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
    std::vector<const zolv::ExternalProof*> stack{pm.get()};
    std::set<const zolv::ExternalProof*> seen;
    while (!stack.empty()) {
      const zolv::ExternalProof* n = stack.back();
      stack.pop_back();
      if (!n || !seen.insert(n).second) continue;
      if (n->get_name() == "bv-conflict") {
        const Term* conj = tm.make_true();
        for (const zolv::ExternalProof* c : n->get_children()) {
          ASSERT_TRUE(c->is_term());
          conj = tm.make_and(conj, c->get_term());
        }
        conflict_texts.push_back(smt2(tm, conj));
      }
      for (const zolv::ExternalProof* c : n->get_children()) stack.push_back(c);
    }
    const Term* core = tm.make_true();
    int in_core = 0;
    for (auto it = env.unsat_core_begin(); it != env.unsat_core_end(); ++it, ++in_core) core = tm.make_and(core, *it);
    EXPECT_GT(in_core, 0);
    core_texts.push_back(smt2(tm, core));
  }
  EXPECT_GE(proofs, 5);
  EXPECT_FALSE(conflict_texts.empty());
  if (z3.empty()) return;
  for (const std::string& t : conflict_texts) conflicts += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
  for (const std::string& t : core_texts) cores += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
  std::vector<std::string> a = zolv_test::run_script(z3, {"-smt2"}, conflicts);
  ASSERT_EQ(a.size(), conflict_texts.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], "unsat") << "not a conflict\n" << conflict_texts[i];
  std::vector<std::string> b = zolv_test::run_script(z3, {"-smt2"}, cores);
  ASSERT_EQ(b.size(), core_texts.size());
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i], "unsat") << "not a core\n" << core_texts[i];
}

// Random sequences of assertions, pushes, pops and checks in one environment
// answer as a fresh environment given the assertions in force.
// Each run's checks grow with the formulas in force: 40 and 20 steps by
// default, 60 and 30 under QORVY_SWEEPS.
TEST(BvEnvironment, IncrementalSequencesAgreeWithFreshEnvironments)
{
  const int steps = std::getenv("QORVY_SWEEPS") ? 60 : 40;
  for (int run = 0; run < 6; ++run) {
    const int mode = run % 3;
    // The eager solver, then the lazy one with and without delay.
    const Solver solver{run < 3, run % 2 == 0};
    TermManager tm;
    BvGen gen(tm, zolv_test::sweep_seed(1000 + static_cast<unsigned>(run)));
    zolv::Configuration cfg = config_for(mode, solver);
    zolv::Environment env(&cfg, &tm);
    std::vector<std::vector<const Term*>> frames(1);
    std::mt19937 rng(zolv_test::sweep_seed(7 + static_cast<unsigned>(run)));
    int checks = 0;
    // Past the steps until three checks are made: a seed may draw fewer.
    for (int step = 0; step < (run < 3 ? steps : steps / 2) || checks < 3; ++step) {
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
        case 2: {
          std::vector<const Term*> all;
          for (auto& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
          int r = env.check();
          ++checks;
          Outcome fresh = decide(tm, all, mode, solver);
          ASSERT_EQ(r, fresh.verdict) << "run " << run << " step " << step;
          if (run >= 3) {
            // And as the eager solver.
            ASSERT_EQ(r, decide(tm, all, mode).verdict) << "run " << run << " step " << step;
          }
          break;
        }
        default: {
          const Term* f = formula(gen, tm, 2);
          env.assert_formula(f);
          frames.back().push_back(f);
        }
      }
    }
  }
}

TEST(BvEnvironment, RefusalsAreErrorsOfTheCheck)
{
  struct Case {
    const char* what;
    bool proofs, eager;
    const char* message;
  };
  const Case cases[] = {
      {"proofs with the eager solver", true, true, "EagerBVSolverInterface does not support proof generation"},
  };
  for (const Case& c : cases) {
    TermManager tm;
    zolv::Configuration cfg = config_for(0);
    cfg.proof_generation = c.proofs;
    cfg.theory.bv.eager = c.eager;
    const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(8)));
    const Term* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    const Term* q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(tm.make_or(p, q));
    env.push_backtrack_point();
    std::string error;
    try {
      env.assert_formula(tm.make_bv_ult(x, tm.make_bv_number(3, 8)));
      env.check();
    } catch (const zolv::Exception& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Nothing else is lost: without the word atom the Boolean part is
    // decided, both ways.
    env.pop_backtrack_point();
    EXPECT_EQ(env.check(), 1) << c.what;
    env.assert_formula(tm.make_not(p));
    env.assert_formula(tm.make_not(q));
    EXPECT_EQ(env.check(), 0) << c.what;
  }
}

// A term without a circuit (a conversion the clausifiers lack without the
// floating-point side) ends the check with an error, after which the
// environment decides the next problem; an application into a word sort is
// combined with the equality solver instead.
TEST(BvEnvironment, UnsupportedTermsLeaveTheEnvironmentUsable)
{
  for (int mode = 0; mode < 3; ++mode) {
    TermManager tm;
    zolv::Configuration cfg = config_for(mode);
    zolv::Environment env(&cfg, &tm);
    const zolv::DataType* b8 = tm.get_bv_type(8);
    const Term* x = tm.make_constant(tm.make_symbol("x", b8));
    const Term* f = tm.make_term(tm.make_symbol("f", tm.get_function_type({b8}, b8)), {x});
    const Term* rm = tm.make_fprounding_zero();
    const Term* fp = tm.make_constant(tm.make_symbol("fp", tm.get_fp_type(8, 23)));
    const Term* conversion = tm.make_fp_to_bv(8, rm, fp);
    // An uninterpreted function into a bit-vector sort is EUF's (the
    // cardinality checker bounds its classes); the conversion is linked to
    // the floating-point side, and 1 is a value it takes.
    for (const Term* t : {f, conversion}) {
      env.push_backtrack_point();
      env.assert_formula(tm.make_equal(t, tm.make_bv_number(1, 8)));
      EXPECT_EQ(env.check(), 1) << "mode " << mode << " " << t->to_str();
      env.pop_backtrack_point();
    }
    // Without the combination the conversion is refused.
    {
      zolv::Configuration plain = config_for(mode);
      plain.theory.fp.bv_combination_enabled = false;
      zolv::Environment alone(&plain, &tm);
      alone.push_backtrack_point();
      alone.assert_formula(tm.make_equal(conversion, tm.make_bv_number(1, 8)));
      EXPECT_THROW(alone.check(), zolv::Exception) << "mode " << mode;
      // The refused atom popped, the environment that refused it decides
      // words again.
      alone.pop_backtrack_point();
      alone.assert_formula(tm.make_bv_ult(tm.make_bv_number(6, 8), x));
      EXPECT_EQ(alone.check(), 1) << "mode " << mode;
      alone.assert_formula(tm.make_bv_ult(x, tm.make_bv_number(7, 8)));
      EXPECT_EQ(alone.check(), 0) << "mode " << mode;
    }
    env.assert_formula(tm.make_bv_ult(x, tm.make_bv_number(3, 8)));
    env.assert_formula(tm.make_bv_ult(tm.make_bv_number(1, 8), x));
    EXPECT_EQ(env.check(), 1) << "mode " << mode;
    env.assert_formula(tm.make_equal(x, tm.make_bv_number(5, 8)));
    EXPECT_EQ(env.check(), 0) << "mode " << mode;
  }
}

// Bit-vector terms over floating-point ones, decided by both solvers through
// the FP/BV combination: the conversion of a float32 fixed by the
// floating-point side to an integer word, and the IEEE bit pattern, in every
// bit-blast mode with the eager and the lazy bit-vector solver.
TEST(BvEnvironment, FloatingPointTermsInsideBitVectorAtoms)
{
  struct Row {
    const char* what;
    int num, den;  // the float's value
    int mode;      // rounding: 0 even, 1 zero, 2 up, 3 down, 4 nearest-away
    int result;    // as a signed 8-bit integer
  };
  const Row rows[] = {
      {"2.5 toward zero", 5, 2, 1, 2},   {"2.5 to even", 5, 2, 0, 2},      {"2.5 up", 5, 2, 2, 3},
      {"3.5 to even", 7, 2, 0, 4},       {"-2.5 down", -5, 2, 3, -3},      {"0.75 to even", 3, 4, 0, 1},
      {"300 toward zero", 300, 1, 1, 44}, {"2.5 away", 5, 2, 4, 3},
  };
  for (int run = 0; run < 6; ++run) {
    const int mode = run % 3;
    const Solver solver{run < 3, run % 2 == 0};
    // Each configuration takes every other row; the 2.5 rows in every one.
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
      const Row& r = rows[i];
      if ((i + static_cast<std::size_t>(run)) % 2 && !(r.num == 5 && r.den == 2)) continue;
      TermManager tm;
      const Term* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(8, 23)));
      const Term* rms[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
      const Term* value = tm.make_fp_rat_number(zolv::QNumber(r.num, r.den), 8, 23, tm.make_fprounding_even());
      const Term* conv = tm.make_fp_to_bv(8, rms[r.mode], f);
      for (int guess : {r.result, r.result + 1}) {
        zolv::Configuration cfg = config_for(mode, solver);
        zolv::Environment env(&cfg, &tm);
        env.assert_formula(tm.make_fp_equal(f, value));
        env.assert_formula(tm.make_equal(conv, tm.make_bv_number(guess & 0xff, 8)));
        EXPECT_EQ(env.check(), guess == r.result ? 1 : 0) << r.what << " guess " << guess << " run " << run;
      }
      // A symbolic rounding mode fixed by the floating-point side.
      if (r.num == 5 && r.den == 2) {
        const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
        const Term* sym = tm.make_fp_to_bv(8, rm, f);
        for (int guess : {r.result, r.result == 2 ? 3 : 2}) {
          zolv::Configuration cfg = config_for(mode, solver);
          zolv::Environment env(&cfg, &tm);
          env.assert_formula(tm.make_fp_equal(f, value));
          env.assert_formula(tm.make_equal(rm, rms[r.mode]));
          env.assert_formula(tm.make_equal(sym, tm.make_bv_number(guess & 0xff, 8)));
          EXPECT_EQ(env.check(), guess == r.result ? 1 : 0) << r.what << " symbolic, guess " << guess << " run " << run;
        }
      }
      // The IEEE pattern of 2.5 is 0x40200000; its top byte is 0x40.
      if (r.num == 5 && r.den == 2 && r.mode == 1) {
        zolv::Configuration cfg = config_for(mode, solver);
        zolv::Environment env(&cfg, &tm);
        env.assert_formula(tm.make_fp_equal(f, value));
        const Term* top = tm.make_bv_extract(31, 24, tm.make_fp_as_ieeebv(f));
        env.assert_formula(tm.make_not(tm.make_equal(top, tm.make_bv_number(0x40, 8))));
        EXPECT_EQ(env.check(), 0) << "ieee pattern run " << run;
      }
    }
  }
}

// A chain of 10^5 additions is blasted, converted and evaluated for the
// model without recursion.
TEST(BvEnvironment, DeepTermsNeedNoRecursion)
{
  for (int run = 0; run < 4; ++run) {
    const int mode = run % 3;
    TermManager tm;
    // Values of operator terms are folded by the manager's simplifier.
    zolv::StdTermSimplifier simplifier(&tm);
    tm.set_simplifier(&simplifier);
    zolv::Configuration cfg = config_for(mode, Solver{run < 3, true});
    zolv::Environment env(&cfg, &tm);
    const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(1)));
    const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_bv_type(1)));
    const Term* t = x;
    for (int i = 0; i < 100000; ++i) t = tm.make_bv_add(t, i % 2 ? y : x);
    // t = 50001 x + 50000 y = x (mod 2).
    env.assert_formula(tm.make_equal(t, tm.make_bv_number(1, 1)));
    env.assert_formula(tm.make_equal(y, tm.make_bv_number(0, 1)));
    ASSERT_EQ(env.check(), 1) << "mode " << mode;
    auto* bv = dynamic_cast<zolv::BVSolverInterface*>(env.get_theory_manager()->get_solver(2));
    EXPECT_EQ(bv->get_model_value(x), tm.make_bv_number(1, 1)) << "mode " << mode;
    EXPECT_EQ(bv->get_model_value(t), tm.make_bv_number(1, 1)) << "mode " << mode;
  }
}


// ---------------------------------------------------------------------------
// Uninterpreted functions over words, with integer atoms beside them.

// Functions over small words (so that congruence and the number of values
// of a sort both matter), a function between widths, one into the
// integers, and integer atoms over their own constants.
class UfBvGen {
 public:
  UfBvGen(TermManager& m, std::uint64_t seed) : tm(m), rng(seed)
  {
    const zolv::DataType* in = tm.get_int_type();
    for (unsigned long w : widths) {
      const zolv::DataType* t = tm.get_bv_type(w);
      for (int i = 0; i < 3; ++i)
        vars[w].push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(w) + "_" + std::to_string(i), t)));
      unary[w] = tm.make_symbol("f" + std::to_string(w), tm.get_function_type({t}, t));
      binary[w] = tm.make_symbol("g" + std::to_string(w), tm.get_function_type({t, t}, t));
    }
    narrow = tm.make_symbol("n", tm.get_function_type({tm.get_bv_type(8)}, tm.get_bv_type(2)));
    to_int = tm.make_symbol("m", tm.get_function_type({tm.get_bv_type(2)}, in));
    int_fun = tm.make_symbol("u", tm.get_function_type({in}, in));
    for (int i = 0; i < 3; ++i) ints.push_back(tm.make_constant(tm.make_symbol("i" + std::to_string(i), in)));
  }

  const std::vector<unsigned long> widths{1, 2, 4, 8};

  unsigned long width() { return widths[below(widths.size())]; }
  const Term* var(unsigned long w) { return vars[w][below(3)]; }
  const Term* app(const zolv::Symbol* f, std::vector<const Term*> args) { return tm.make_term(f, args); }

  const Term* bv(unsigned long w, int d)
  {
    if (d <= 0 || below(4) == 0) return below(4) ? var(w) : tm.make_bv_number(static_cast<int>(below(1u << w)), w);
    switch (below(9)) {
      case 0:
      case 1: return app(unary[w], {bv(w, d - 1)});
      case 2: return app(binary[w], {bv(w, d - 1), bv(w, d - 1)});
      case 3: return tm.make_bv_add(bv(w, d - 1), bv(w, d - 1));
      case 4: return tm.make_bv_not(bv(w, d - 1));
      case 5: return tm.make_bv_mul(bv(w, d - 1), bv(w, d - 1));
      case 6: return w == 2 ? app(narrow, {bv(8, d - 1)}) : tm.make_bv_sub(bv(w, d - 1), bv(w, d - 1));
      case 7:
        if (w >= 2) return tm.make_bv_concat(bv(w / 2, d - 1), bv(w - w / 2, d - 1));
        return tm.make_bv_extract(0, 0, bv(2, d - 1));
      default: return tm.make_term_ite(atom(d - 1), bv(w, d - 1), bv(w, d - 1));
    }
  }

  const Term* integer(int d)
  {
    if (d <= 0 || below(3) == 0) return below(4) ? ints[below(3)] : tm.make_number(static_cast<int>(below(5)) - 2);
    switch (below(4)) {
      case 0: return tm.make_plus(integer(d - 1), integer(d - 1));
      case 1: return tm.make_times(tm.make_number(static_cast<int>(below(3)) + 1), integer(d - 1));
      case 2: return app(int_fun, {integer(d - 1)});
      default: return app(to_int, {bv(2, d - 1)});
    }
  }

  const Term* atom(int d)
  {
    unsigned long w = width();
    switch (below(8)) {
      case 0:
      case 1:
      case 2: return tm.make_equal(bv(w, d), bv(w, d));
      case 3: return tm.make_bv_ult(bv(w, d), bv(w, d));
      case 4: return tm.make_bv_sle(bv(w, d), bv(w, d));
      case 5: return tm.make_leq(integer(d), integer(d));
      case 6: return tm.make_equal(integer(d), integer(d));
      default: {
        // Several applications pairwise distinct: more than the sort has
        // values is unsatisfiable by counting alone.
        unsigned long v = below(2) ? 1 : 2;
        std::vector<const Term*> apps;
        for (std::size_t k = 0, n = 2 + below(4); k < n; ++k) apps.push_back(app(unary[v], {bv(v, d)}));
        const Term* all = nullptr;
        for (std::size_t a = 0; a < apps.size(); ++a)
          for (std::size_t b = a + 1; b < apps.size(); ++b) {
            const Term* ne = tm.make_not(tm.make_equal(apps[a], apps[b]));
            all = all ? tm.make_and(all, ne) : ne;
          }
        return all;
      }
    }
  }

  const Term* formula(int d)
  {
    if (d <= 0 || below(3) == 0) return atom(2);
    switch (below(4)) {
      case 0: return tm.make_or(formula(d - 1), formula(d - 1));
      case 1: return tm.make_not(formula(d - 1));
      default: return tm.make_and(formula(d - 1), formula(d - 1));
    }
  }

  std::size_t below(std::size_t n) { return static_cast<std::size_t>(rng() % n); }

  TermManager& tm;
  std::mt19937_64 rng;
  std::map<unsigned long, std::vector<const Term*>> vars;
  std::map<unsigned long, const zolv::Symbol*> unary, binary;
  const zolv::Symbol *narrow, *to_int, *int_fun;
  std::vector<const Term*> ints;
};

bool uninterpreted_app(TermManager& tm, const Term* t)
{
  return t->get_arity() > 0 && !tm.is_interpreted(t->get_symbol());
}

// The constants and applications of f, inner ones first.
std::vector<const Term*> valued_terms(TermManager& tm, const Term* f)
{
  std::vector<const Term*> out;
  std::set<const Term*> done;
  std::vector<std::pair<const Term*, bool>> stack{{f, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.count(t)) continue;
    if (!expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), false});
      continue;
    }
    done.insert(t);
    const zolv::SymbolTag::tag tag = tm.get_tag(t->get_symbol());
    if (uninterpreted_app(tm, t) || (t->get_arity() == 0 && tm.is_constant(t->get_symbol()) &&
                                     !tm.is_number(t->get_symbol(), nullptr) && tag != zolv::SymbolTag::TRUE &&
                                     tag != zolv::SymbolTag::FALSE))
      out.push_back(t);
  }
  return out;
}

// f evaluated bottom-up over the model: constants and applications take
// their model values, every application's arguments are folded to values
// first, and two applications of one function on the same values must have
// the same value. Null when the model breaks congruence.
const Term* evaluate(TermManager& tm, const Term* f, const std::map<const Term*, const Term*>& model)
{
  std::map<const Term*, const Term*> value, table;
  for (const Term* t : valued_terms(tm, f)) {
    if (!uninterpreted_app(tm, t)) {
      value[t] = model.at(t);
      continue;
    }
    std::vector<const Term*> vals;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) vals.push_back(folded(tm, t->get_child(i), value));
    const Term* key = tm.make_term(t->get_symbol(), vals);
    auto [it, fresh] = table.emplace(key, model.at(t));
    if (!fresh && it->second != model.at(t)) return nullptr;
    value[t] = model.at(t);
  }
  return folded(tm, f, value);
}

zolv::Configuration ufbv_config(int mode, Solver solver = {})
{
  zolv::Configuration c = config_for(mode, solver);
  c.preprocessor.simplification = 0;
  return c;
}

std::string ufbv_smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "ALL", "").print_formula(out, f);
  return out.str();
}

// The solver's name in messages.
std::string solver_name(Solver s)
{
  return s.eager ? "eager" : s.delay ? "lazy, delayed equalities" : "lazy";
}

// The eager solver and the lazy one with and without delayed interface
// equalities.
const Solver all_solvers[] = {{true, true}, {false, true}, {false, false}};

Outcome decide_ufbv(TermManager& tm, const Term* f, int mode, Solver solver = {})
{
  zolv::Configuration cfg = ufbv_config(mode, solver);
  zolv::Environment env(&cfg, &tm);
  env.assert_formula(f);
  Outcome o;
  try {
    o.verdict = env.check();
    if (o.verdict == 1)
      for (const Term* t : valued_terms(tm, f)) o.model[t] = env.get_model_value(t);
  } catch (const zolv::Exception& e) {
    ADD_FAILURE() << e.what() << ", mode " << mode << ", " << solver_name(solver) << "\n" << ufbv_smt2(tm, f);
    o.verdict = -1;
  }
  return o;
}

// Cases whose answer needs both directions of the combination: word
// equalities the bit-vector solver finds must reach the congruence, and
// congruent applications must get equal bits.
TEST(BvEnvironment, UninterpretedFunctionsOverWordsCombine)
{
  TermManager tm;
  const zolv::DataType* b2 = tm.get_bv_type(2);
  const zolv::DataType* b8 = tm.get_bv_type(8);
  const zolv::DataType* in = tm.get_int_type();
  auto c = [&](const char* n, const zolv::DataType* t) { return tm.make_constant(tm.make_symbol(n, t)); };
  auto fn = [&](const char* n, std::vector<const zolv::DataType*> a, const zolv::DataType* r) {
    return tm.make_symbol(n, tm.get_function_type(a, r));
  };
  const Term *x = c("x", b8), *y = c("y", b8), *z = c("z", b8), *i = c("i", in);
  const Term *a = c("a", b2), *b = c("b", b2);
  const zolv::Symbol* f = fn("f", {b8}, b8);
  const zolv::Symbol* g = fn("g", {b8, b8}, b8);
  const zolv::Symbol* p = fn("p", {b2}, b2);
  const zolv::Symbol* m = fn("m", {b2}, in);
  auto F = [&](const Term* t) { return tm.make_term(f, {t}); };
  auto P = [&](const Term* t) { return tm.make_term(p, {t}); };
  auto n8 = [&](int v) { return tm.make_bv_number(v, 8); };
  auto n2 = [&](int v) { return tm.make_bv_number(v, 2); };
  auto all = [&](std::vector<const Term*> fs) {
    const Term* r = fs[0];
    for (std::size_t k = 1; k < fs.size(); ++k) r = tm.make_and(r, fs[k]);
    return r;
  };
  auto distinct = [&](std::vector<const Term*> ts) {
    std::vector<const Term*> ne;
    for (std::size_t k = 0; k < ts.size(); ++k)
      for (std::size_t l = k + 1; l < ts.size(); ++l) ne.push_back(tm.make_not(tm.make_equal(ts[k], ts[l])));
    return all(ne);
  };
  std::vector<const Term*> five;
  for (int k = 0; k < 5; ++k) five.push_back(P(c(("v" + std::to_string(k)).c_str(), b2)));
  struct Case {
    const char* what;
    const Term* f;
    int verdict;
  };
  const Case cases[] = {
      {"words equal by arithmetic, applications apart",
       all({tm.make_equal(x, tm.make_bv_add(y, n8(1))), tm.make_equal(z, tm.make_bv_sub(x, n8(1))),
            tm.make_not(tm.make_equal(F(y), F(z)))}),
       0},
      {"an argument equal to a word only by its circuit, both away from 0",
       all({tm.make_not(tm.make_equal(F(y), F(tm.make_bv_sub(tm.make_bv_add(y, z), z)))), tm.make_bv_ult(n8(5), y),
            tm.make_bv_ult(n8(7), z)}),
       0},
      {"congruent applications get equal bits",
       all({tm.make_equal(F(x), tm.make_bv_add(F(y), n8(1))), tm.make_equal(x, y)}), 0},
      {"order atoms over congruent applications",
       all({tm.make_bv_ult(F(x), n8(3)), tm.make_bv_ult(n8(5), F(y)), tm.make_equal(x, tm.make_bv_and(y, y))}), 0},
      {"an application under an operator argument",
       all({tm.make_equal(F(tm.make_bv_add(x, y)), n8(7)), tm.make_equal(F(tm.make_bv_add(y, x)), n8(9))}), 0},
      {"applications apart when the arguments may differ",
       all({tm.make_bv_ult(F(x), n8(3)), tm.make_bv_ult(n8(5), F(y)), tm.make_bv_ule(x, y)}), 1},
      {"a commutative-looking binary function",
       all({tm.make_equal(tm.make_term(g, {x, y}), tm.make_bv_not(tm.make_term(g, {y, x}))),
            tm.make_not(tm.make_equal(x, y))}),
       1},
      {"five pairwise distinct values of a 2-bit function", distinct(five), 0},
      {"four pairwise distinct values of a 2-bit function",
       distinct(std::vector<const Term*>(five.begin(), five.begin() + 4)), 1},
      {"an involution without a fixed point",
       all({tm.make_equal(P(P(a)), a), tm.make_not(tm.make_equal(P(a), a)), tm.make_equal(P(b), b)}), 1},
      {"into the integers through equal words",
       all({tm.make_equal(tm.make_term(m, {a}), i), tm.make_equal(tm.make_term(m, {b}), tm.make_plus(i, tm.make_number(1))),
            tm.make_equal(a, tm.make_bv_neg(tm.make_bv_neg(b)))}),
       0},
      {"integer atoms beside word atoms",
       all({tm.make_leq(tm.make_plus(i, tm.make_number(1)), tm.make_number(0)), tm.make_bv_ult(a, n2(1)),
            tm.make_not(tm.make_leq(i, tm.make_number(-1)))}),
       0},
  };
  // An application over a floating-point conversion is the equality
  // solver's to decline: the atom is refused, not decided with free bits.
  const Term* q = tm.make_fp_to_bv(8, tm.make_fprounding_zero(), c("q", tm.get_fp_type(8, 23)));
  for (Solver solver : all_solvers)
    for (int mode = 0; mode < 3; ++mode) {
      const std::string what = "mode " + std::to_string(mode) + ", " + solver_name(solver);
      zolv::Configuration cfg = ufbv_config(mode, solver);
      zolv::Environment env(&cfg, &tm);
      env.push_backtrack_point();
      env.assert_formula(tm.make_bv_ult(F(q), n8(3)));
      std::string error;
      try {
        env.check();
      } catch (const zolv::Exception& e) {
        error = e.what();
      }
      EXPECT_NE(error.find("no theory solver for atom"), std::string::npos) << what << ": " << error;
      env.pop_backtrack_point();
      env.assert_formula(cases[0].f);
      EXPECT_EQ(env.check(), 0) << what;
    }
  for (Solver solver : all_solvers)
    for (int mode = 0; mode < 3; ++mode)
      for (const Case& k : cases) {
        const std::string what = std::string(k.what) + ", mode " + std::to_string(mode) + ", " + solver_name(solver);
        Outcome o = decide_ufbv(tm, k.f, mode, solver);
        EXPECT_EQ(o.verdict, k.verdict) << what << "\n" << ufbv_smt2(tm, k.f);
        if (o.verdict == 1) {
          EXPECT_EQ(evaluate(tm, k.f, o.model), tm.make_true()) << what << ": model refuted";
        }
      }
}

// Random formulas over functions on words and integer atoms, in the three
// bit-blast modes with the eager and the lazy solver: verdicts agree with
// each other and with z3; every model
// satisfies the formula by our evaluation (congruence of the applications'
// values included) and according to z3, given as equations for the
// constants and applications.
TEST(BvEnvironment, RandomUninterpretedWordFormulasAgreeWithZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  UfBvGen gen(tm, zolv_test::sweep_seed(8206));
  const int formulas = std::getenv("QORVY_SWEEPS") ? 120 : 16;
  std::vector<std::string> texts, ours;
  std::string verdicts = "(set-option :print-success false)\n", models = verdicts;
  std::vector<int> model_count;
  int sat = 0, unsat = 0;
  // On seeds with few formulas of one answer, more formulas until each
  // answer has been checked often enough.
  for (int k = 0; k < 8 * formulas && (k < formulas || sat <= formulas / 10 || unsat <= formulas / 10); ++k) {
    const Term* f = tm.make_and(gen.formula(3), gen.formula(2));
    const std::string text = ufbv_smt2(tm, f);
    int n = 0;
    Outcome o[6];
    for (int run = 0; run < 6; ++run) {
      // The eager solver in each mode, then the lazy one, delayed
      // equalities on every other formula.
      const int mode = run % 3;
      const Solver solver = run < 3 ? Solver{} : Solver{false, (k + mode) % 2 == 0};
      const std::string what = "mode " + std::to_string(mode) + ", " + solver_name(solver);
      o[run] = decide_ufbv(tm, f, mode, solver);
      ASSERT_NE(o[run].verdict, -1) << what << "\n" << text;
      EXPECT_EQ(o[run].verdict, o[0].verdict) << what << "\n" << text;
      if (o[run].verdict != 1) continue;
      EXPECT_EQ(evaluate(tm, f, o[run].model), tm.make_true()) << what << " model refuted\n" << text;
      models += "(push 1)\n" + without_header(ufbv_smt2(tm, with_model(tm, f, o[run].model))) + "(check-sat)\n(pop 1)\n";
      ++n;
    }
    texts.push_back(text);
    ours.push_back(o[0].verdict == 1 ? "sat" : "unsat");
    model_count.push_back(n);
    verdicts += "(push 1)\n" + without_header(text) + "(check-sat)\n(pop 1)\n";
    (o[0].verdict == 1 ? sat : unsat)++;
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
  if (z3.empty()) return;
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, verdicts);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(lines[k], ours[k]) << texts[k];
  std::vector<std::string> checked = zolv_test::run_script(z3, {"-smt2"}, models);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k)
    for (int i = 0; i < model_count[k]; ++i) {
      ASSERT_LT(at, checked.size());
      EXPECT_EQ(checked[at++], "sat") << "z3 refutes a model\n" << texts[k];
    }
}


// Push, assert, check and pop over functions on words: each check answers
// as a fresh environment given the assertions in force (interface terms and
// their equalities retracted with the points).
TEST(BvEnvironment, IncrementalUninterpretedWordsAgreeWithFreshEnvironments)
{
  int all_checks = 0, all_sat = 0;
  for (int run = 0; run < 6; ++run) {
    // The eager solver in each mode, then the lazy one (delayed equalities
    // in every other run), checked against fresh eager environments.
    const int mode = run % 3;
    const Solver solver = run < 3 ? Solver{} : Solver{false, run % 2 == 0};
    TermManager tm;
    UfBvGen gen(tm, zolv_test::sweep_seed(900 + static_cast<unsigned>(run)));
    zolv::Configuration cfg = ufbv_config(mode, solver);
    zolv::Environment env(&cfg, &tm);
    std::vector<std::vector<const Term*>> frames(1);
    std::mt19937 rng(zolv_test::sweep_seed(31 + static_cast<unsigned>(run)));
    int checks = 0, sat = 0;
    // On a seed whose walk checks little, more steps until it has checked
    // a few times.
    for (int step = 0; step < 40 || (checks <= 2 && step < 400); ++step) {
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
        case 2: {
          std::vector<const Term*> all;
          for (auto& fr : frames) all.insert(all.end(), fr.begin(), fr.end());
          if (all.empty()) break;
          const Term* conj = all[0];
          for (std::size_t k = 1; k < all.size(); ++k) conj = tm.make_and(conj, all[k]);
          const int r = env.check();
          ++checks;
          sat += r == 1;
          ASSERT_EQ(r, decide_ufbv(tm, conj, mode).verdict)
              << "mode " << mode << ", " << solver_name(solver) << " step " << step << "\n" << ufbv_smt2(tm, conj);
          break;
        }
        default: {
          const Term* f = gen.formula(2);
          env.assert_formula(f);
          frames.back().push_back(f);
        }
      }
    }
    EXPECT_GT(checks, 2) << "mode " << mode;
    all_checks += checks;
    all_sat += sat;
  }
  // Both answers met.
  EXPECT_GT(all_sat, 0);
  EXPECT_LT(all_sat, all_checks);
}


// Words that branch on Boolean conditions: if-then-else terms whose
// conditions are Boolean variables, their negations and their combinations
// with atoms, nested and under arithmetic, at small widths.
class IteWordGen {
 public:
  IteWordGen(BvGen& g, TermManager& m) : gen(g), tm(m) {}

  const Term* cond(int d)
  {
    switch (gen.below(6)) {
      case 0:
      case 1: return gen.bool_var();
      case 2: return tm.make_not(gen.bool_var());
      case 3: return tm.make_and(gen.bool_var(), atom(d));
      case 4: return tm.make_or(tm.make_not(gen.bool_var()), gen.bool_var());
      default: return tm.make_iff(gen.bool_var(), atom(d));
    }
  }

  const Term* word(unsigned long w, int d)
  {
    if (d <= 0) return gen.leaf(w);
    switch (gen.below(7)) {
      case 0:
      case 1:
      case 2: return tm.make_term_ite(cond(d - 1), word(w, d - 1), word(w, d - 1));
      case 3: return tm.make_bv_add(word(w, d - 1), word(w, d - 1));
      case 4: return tm.make_bv_xor(word(w, d - 1), gen.leaf(w));
      case 5: return w >= 2 ? tm.make_bv_concat(word(w - 1, d - 1), gen.leaf(1)) : word(w, d - 1);
      default: return tm.make_bv_mul(word(w, d - 1), gen.leaf(w));
    }
  }

  const Term* atom(int d)
  {
    static const unsigned long widths[] = {1, 3, 4, 8};
    const unsigned long w = widths[gen.below(4)];
    const Term* a = word(w, d);
    const Term* b = word(w, d);
    switch (gen.below(4)) {
      case 0: return tm.make_bv_ult(a, b);
      case 1: return tm.make_bv_slt(a, b);
      default: return tm.make_equal(a, b);
    }
  }

  // Two or three conjuncts, some of them a Boolean variable equivalent to
  // an atom (so the variables are tied to words too).
  const Term* formula()
  {
    const Term* f = atom(3);
    for (std::size_t i = 0, n = 1 + gen.below(2); i < n; ++i) {
      const Term* g = gen.below(3) == 0 ? tm.make_iff(gen.bool_var(), atom(2)) : tm.make_or(atom(2), atom(3));
      f = tm.make_and(f, g);
    }
    return f;
  }

  BvGen& gen;
  TermManager& tm;
};

// The bit-vector sub-terms of f.
std::vector<const Term*> word_terms(TermManager& tm, const Term* f)
{
  std::vector<const Term*> out, stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    if (tm.is_bv_type(t->get_symbol()->get_output_type(), nullptr) && !tm.is_number(t->get_symbol(), nullptr))
      out.push_back(t);
  }
  return out;
}

// Random formulas with Boolean-conditioned if-then-else words, decided by
// the eager solver and the lazy one (bit-blast modes 0-2, delayed interface
// equalities on and off in turn): verdicts equal each other's, z3's and
// boolector's; of every lazy model, the values of all the formula's words
// and Boolean variables, and of new words branching on the Boolean
// variables that no solver saw, are given to z3 as equations beside the
// formula, which must stay satisfiable.
TEST(BvEnvironment, BooleanConditionedItesAgreeWithZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  std::string btor = zolv_test::find_program("boolector");
  TermManager tm;
  BvGen gen(tm, zolv_test::sweep_seed(8383));
  IteWordGen ites(gen, tm);
  const int formulas = std::getenv("QORVY_SWEEPS") ? 120 : 18;
  std::vector<std::string> texts, ours, model_texts;
  std::vector<std::size_t> model_owner;
  int sat = 0, unsat = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = ites.formula();
    if (k % 3 == 1) {
      // Swapping the branches under the negated condition gives the same
      // word: refuted, unsatisfiable whatever f says.
      const Term* c = ites.cond(1);
      const Term* u = ites.word(4, 1);
      const Term* v = ites.word(4, 1);
      f = tm.make_and(f, tm.make_not(tm.make_equal(tm.make_term_ite(c, u, v), tm.make_term_ite(tm.make_not(c), v, u))));
    }
    if (has_bool_constant(tm, f)) {
      --k;
      continue;
    }
    const std::string text = smt2(tm, f);
    const Outcome eager = decide(tm, {f}, k % 3);
    ASSERT_NE(eager.verdict, -1) << text;
    std::vector<const Term*> asked = word_terms(tm, f);
    for (int i = 0; i < 3; ++i) {
      asked.push_back(gen.bools.empty() ? gen.bool_var() : gen.bools[static_cast<std::size_t>(i) % gen.bools.size()]);
      // Never bit-blasted: the value must follow the Boolean model.
      const Term* b = asked.back();
      asked.push_back(tm.make_bv_add(tm.make_term_ite(b, gen.var(4, 0), gen.var(4, 1)), tm.make_bv_number(1, 4)));
    }
    for (int mode = 0; mode < 3; ++mode) {
      const bool delay = (k + mode) % 2 == 0;
      zolv::Configuration cfg = config_for(mode, Solver{false, delay});
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      const int r = env.check();
      const std::string what = "mode " + std::to_string(mode) + " delay " + std::to_string(delay) + "\n" + text;
      ASSERT_EQ(r, eager.verdict) << what;
      if (r != 1) continue;
      std::map<const Term*, const Term*> model;
      for (const Term* c : leaves(tm, f)) model[c] = env.get_model_value(c);
      EXPECT_EQ(folded(tm, f, model), tm.make_true()) << "model refuted\n" << what;
      for (const Term* t : asked) {
        const Term* v = env.get_model_value(t);
        ASSERT_NE(v, nullptr) << t->to_shallow_str() << "\n" << what;
        model[t] = v;
      }
      model_texts.push_back(smt2(tm, with_model(tm, f, model)));
      model_owner.push_back(texts.size());
    }
    texts.push_back(text);
    ours.push_back(eager.verdict == 1 ? "sat" : "unsat");
    (eager.verdict == 1 ? sat : unsat)++;
  }
  EXPECT_GT(sat, formulas / 6);
  EXPECT_GT(unsat, formulas / 10);
  if (!btor.empty()) {
    std::vector<std::string> scripts;
    for (const std::string& t : texts) scripts.push_back(t + "(check-sat)\n(exit)\n");
    std::vector<std::string> answers = bv_test::first_lines(btor, {"--smt2"}, scripts);
    for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(answers[k], ours[k]) << "boolector\n" << texts[k];
  }
  if (z3.empty()) return;
  std::string verdicts = "(set-option :print-success false)\n", models = verdicts;
  for (const std::string& t : texts) verdicts += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
  for (const std::string& t : model_texts) models += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, verdicts);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(lines[k], ours[k]) << texts[k];
  std::vector<std::string> checked = zolv_test::run_script(z3, {"-smt2"}, models);
  ASSERT_EQ(checked.size(), model_texts.size());
  for (std::size_t i = 0; i < checked.size(); ++i)
    EXPECT_EQ(checked[i], "sat") << "z3 refutes a lazy model's values\n" << texts[model_owner[i]];
}

}  // namespace
