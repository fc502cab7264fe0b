// Floating-point formulas decided through the solver environment: random
// formulas (fixed seed) against z3's verdicts, every model checked by z3
// and by folding the formula over it; refusals through the environment
// (proofs); the interval mode against the eager one and z3.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "env_support.h"
#include "unit/zolv/env/model_check.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/fp/fp_random.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/proof/externalproof.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/theory/polaritychecker.h"

namespace {

using fp_test::FpGen;
using model_check::folded;
using model_check::with_model;
using zolv::Term;
using zolv::TermManager;

std::string smt2(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_UFBVFP", "").print_formula(out, f);
  std::string s = out.str(), body;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) body += l + "\n";
  return body;
}

// The constants of f: floating-point, rounding-mode and bit-vector
// variables, and the applications of uninterpreted functions (so z3 checks
// their values against congruence).
std::vector<const Term*> leaves(TermManager& tm, const Term* f)
{
  std::vector<const Term*> out, stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    const zolv::DataType* type = t->get_symbol()->get_output_type();
    const zolv::Symbol* s = t->get_symbol();
    const bool mode = tm.is_fprounding_even(s) || tm.is_fprounding_zero(s) || tm.is_fprounding_plus_inf(s) ||
                      tm.is_fprounding_minus_inf(s) || tm.is_fprounding_away(s);
    const bool valued = tm.is_fp_type(type, nullptr, nullptr) || tm.is_fprounding_type(type) || tm.is_bv_type(type, nullptr);
    if (valued && ((t->get_arity() == 0 && !mode && tm.is_constant(s) && !tm.is_number(s, nullptr)) ||
                   tm.is_uninterpreted_function(s)))
      out.push_back(t);
  }
  return out;
}

// gen's formulas decided in the given floating-point mode, verdicts equal
// to z3's, every model (with the values of function applications) folding
// the formula to true and asserted back into z3 with the formula.
void agree_with_z3(TermManager& tm, FpGen& gen, int formulas, int mode)
{
  const std::string z3 = zolv_test::find_program("z3");
  std::vector<std::string> texts, ours;
  // z3 decides the rest in well under a second; the few it cannot decide
  // it does not decide in ten either (an unknown compares nothing).
  std::string script = "(set-option :print-success false)\n(set-option :timeout 3000)\n";
  int sat = 0, unsat = 0;
  // A seed may draw too few of one answer: more formulas then, up to four
  // times as many.
  const auto short_of_one = [&] { return sat <= formulas / 10 || unsat <= formulas / 20; };
  for (int k = 0; k < formulas || (short_of_one() && k < 4 * formulas); ++k) {
    const Term* f = gen.formula();
    const std::string text = smt2(tm, f);
    zolv::Configuration cfg;
    cfg.model_generation = true;
    cfg.preprocessor.simplification = 0;
    cfg.theory.fp.mode = mode;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    int verdict = -1;
    try {
      verdict = env.check();
    } catch (const zolv::Exception& e) {
      ADD_FAILURE() << e.what() << "\n" << text;
      continue;
    }
    ASSERT_NE(verdict, -1) << text;
    texts.push_back(text);
    ours.push_back(verdict == 1 ? "sat" : "unsat");
    (verdict == 1 ? sat : unsat)++;
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (verdict == 1) {
      std::map<const Term*, const Term*> model;
      bool ok = true;
      for (const Term* c : leaves(tm, f)) {
        const Term* v = nullptr;
        try {
          v = env.get_model_value(c);
        } catch (const zolv::Exception& e) {
          ADD_FAILURE() << e.what() << "\n" << text;
          ok = false;
          break;
        }
        ASSERT_NE(v, nullptr) << c->to_shallow_str() << "\n" << text;
        model[c] = v;
      }
      if (!ok) {
        // Failed above; a blank check keeps z3's answers in step.
        script += "(push 1)\n(check-sat)\n(pop 1)\n";
        continue;
      }
      // The simplifier leaves equalities of two rounding-mode constants.
      std::map<const Term*, const Term*> modes;
      const Term* ms[5] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) modes[tm.make_equal(ms[i], ms[j])] = i == j ? tm.make_true() : tm.make_false();
      const Term* value = folded(tm, folded(tm, f, model), modes);
      EXPECT_EQ(value, tm.make_true()) << "the model folds the formula to " << value->to_str() << "\n" << text;
      script += "(push 1)\n" + smt2(tm, with_model(tm, f, model)) + "(check-sat)\n(pop 1)\n";
    }
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 20);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    // z3 gives up on a few of the larger formats' divisions.
    if (lines[at] != "unknown") {
      EXPECT_EQ(lines[at], ours[k]) << texts[k];
    }
    ++at;
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      if (lines[at] != "unknown") {
        EXPECT_EQ(lines[at], "sat") << "z3 refutes the model\n" << texts[k];
      }
      ++at;
    }
  }
}

// Functions are applied to operator terms too, so their interface
// equalities must come from the floating-point solver; the eager and the
// lazy mode.
TEST(FpEnvironment, RandomFormulasAgreeWithZ3)
{
  for (int mode : {1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TermManager tm;
    FpGen gen(tm, env_test::sweep_seed(84));
    gen.set_operator_arguments(true);
    agree_with_z3(tm, gen, std::getenv("QORVY_SWEEPS") ? 500 : (mode == 1 ? 20 : 8), mode);
  }
}

// Floating point mixed with bit-vectors: variables under the conversions,
// fp.to_sbv under bit-vector atoms with a rounding-mode variable shared
// with the arithmetic; the eager and the lazy mode.
TEST(FpEnvironment, RandomFpBvFormulasAgreeWithZ3)
{
  for (int mode : {1, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TermManager tm;
    FpGen gen(tm, env_test::sweep_seed(74));
    gen.set_mixed(true);
    agree_with_z3(tm, gen, std::getenv("QORVY_SWEEPS") ? 500 : (mode == 1 ? 40 : 15), mode);
  }
}

// Functions applied to floating-point operator terms: the operator term
// reaches no atom of the floating-point solver, which must still decide
// its interface equalities (the unsat rows: congruence over operator terms
// equal in value) and give it the value its arguments give it (the sat
// rows: the formula, with every application replaced by its model value,
// folds to true, and applications whose arguments fold to the same value
// have the same value). The eager and the lazy mode; every verdict and
// every model checked by z3.
TEST(FpEnvironment, FunctionsOfOperatorTerms)
{
  TermManager tm;
  const zolv::DataType* F = tm.get_fp_type(3, 4);
  const Term* x = tm.make_constant(tm.make_symbol("x", F));
  const Term* y = tm.make_constant(tm.make_symbol("y", F));
  const Term* r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
  const Term* b = tm.make_constant(tm.make_symbol("b", tm.get_bv_type(6)));
  const zolv::Symbol* fs = tm.make_symbol("f", tm.get_function_type({F}, F));
  auto f = [&](const Term* a) { return tm.make_uninterpreted_function(fs, {a}); };
  auto differ = [&](const Term* p, const Term* q) { return tm.make_not(tm.make_equal(f(p), f(q))); };
  // z3 tells the NaN of an operation from that of a variable under a
  // function; SMT-LIB has one NaN, so every argument is kept from it.
  auto no_nan = [&](std::vector<const Term*> ts, const Term* g) {
    for (const Term* t : ts) g = tm.make_and(g, tm.make_not(tm.make_fp_isnan(t)));
    return g;
  };
  const Term* pz = tm.make_fp_bits_number(zolv::QNumber(0), 3, 4);
  const Term* nz = tm.make_fp_bits_number(zolv::QNumber(1 << 7), 3, 4);
  const Term* rne = tm.make_fprounding_even();
  const Term* rtn = tm.make_fprounding_minus_inf();
  const Term* sum0 = tm.make_fp_add(rne, pz, y);
  // Under a symbolic mode z3 takes too long over this.
  const Term* xy = tm.make_fp_mul(rne, x, y);
  const Term* yx = tm.make_fp_mul(rne, y, x);
  struct Row {
    const char* name;
    const Term* formula;
    int verdict;
  };
  const Row rows[] = {
      {"lt, symbolic mode", tm.make_fp_lt(f(tm.make_fp_add(r, x, y)), x), 1},
      {"lt, concrete mode", tm.make_and(tm.make_fp_lt(f(tm.make_fp_mul(rne, x, y)), x), tm.make_fp_lt(pz, y)), 1},
      {"negation", tm.make_and(tm.make_equal(f(tm.make_fp_neg(x)), x), tm.make_fp_lt(f(tm.make_fp_neg(y)), y)), 1},
      {"conversion", tm.make_and(tm.make_fp_lt(f(tm.make_fp_from_sbv(3, 4, r, b)), x), tm.make_fp_lt(x, pz)), 1},
      // +0 + y is y unless y is -0: congruent applications.
      {"sum with +0", no_nan({y}, tm.make_and(tm.make_not(tm.make_equal(y, nz)), differ(sum0, y))), 0},
      {"sum with +0, y may be -0", no_nan({y}, differ(sum0, y)), 1},
      {"product commutes", no_nan({x, y, xy}, differ(xy, yx)), 0},
      {"double negation", no_nan({x}, differ(tm.make_fp_neg(tm.make_fp_neg(x)), x)), 0},
      // x - +0 is x except +0 - +0 = -0 rounding down.
      {"difference, rounding down", no_nan({x}, differ(tm.make_fp_sub(rtn, x, pz), x)), 1},
      {"difference, rounding to even", no_nan({x}, differ(tm.make_fp_sub(rne, x, pz), x)), 0},
      {"difference, symbolic mode", no_nan({x}, tm.make_and(tm.make_equal(r, rne), differ(tm.make_fp_sub(r, x, pz), x))), 0},
      {"two operator terms, one value",
       no_nan({x, y}, tm.make_and(tm.make_equal(tm.make_fp_add(rne, x, pz), tm.make_fp_add(rne, y, pz)),
                                  differ(tm.make_fp_add(rne, x, pz), tm.make_fp_add(rne, y, pz)))),
       0},
  };
  std::vector<std::string> texts, ours;
  // z3's queries in order; both modes give it the same formulas (and often
  // the same models), so each distinct query is asked once.
  std::vector<std::string> queries;
  for (int mode : {1, 0}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", mode " + std::to_string(mode));
      zolv::Configuration cfg;
      cfg.model_generation = true;
      cfg.preprocessor.simplification = 0;
      cfg.theory.fp.mode = mode;
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(row.formula);
      int verdict = -1;
      try {
        verdict = env.check();
      } catch (const zolv::Exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      EXPECT_EQ(verdict, row.verdict);
      const std::string text = smt2(tm, row.formula);
      texts.push_back(text);
      ours.push_back(verdict == 1 ? "sat" : "unsat");
      // z3 must refute the unsat rows; the sat rows it may give up on
      // (a symbolic mode under a function) rest on its check of the model.
      queries.push_back(std::string("(set-option :timeout ") + (verdict == 1 ? "3000" : "120000") + ")\n" +
                        "(push 1)\n" + text + "(check-sat)\n(pop 1)\n");
      if (verdict != 1) continue;
      std::map<const Term*, const Term*> values, apps;
      for (const Term* c : leaves(tm, row.formula)) {
        const Term* v = nullptr;
        try {
          v = env.get_model_value(c);
        } catch (const zolv::Exception& e) {
          ADD_FAILURE() << e.what();
          break;
        }
        ASSERT_NE(v, nullptr) << c->to_shallow_str();
        (tm.is_uninterpreted_function(c->get_symbol()) ? apps : values)[c] = v;
      }
      std::map<const Term*, const Term*> all = values;
      all.insert(apps.begin(), apps.end());
      EXPECT_EQ(folded(tm, row.formula, all), tm.make_true());
      queries.push_back("(set-option :timeout 120000)\n(push 1)\n" + smt2(tm, with_model(tm, row.formula, all)) +
                        "(check-sat)\n(pop 1)\n");
      std::map<const Term*, const Term*> graph;
      for (auto& [app, v] : apps) {
        const Term* arg = folded(tm, app->get_child(0), values);
        auto [it, fresh] = graph.emplace(arg, v);
        EXPECT_TRUE(fresh || it->second == v) << "f(" << arg->to_str() << ") has two values";
        // The function's value at the argument's value is the application's.
        EXPECT_EQ(env.get_model_value(f(arg)), v) << "f(" << arg->to_str() << ")";
      }
    }
  }
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  std::map<std::string, std::size_t> first;
  std::vector<std::string> distinct;
  for (const std::string& q : queries)
    if (first.emplace(q, distinct.size()).second) distinct.push_back(q);
  std::string script = "(set-option :print-success false)\n";
  for (const std::string& q : distinct) script += q;
  const std::vector<std::string> answers = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(answers.size(), distinct.size()) << "z3 answered too little or too much";
  std::vector<std::string> lines;
  for (const std::string& q : queries) lines.push_back(answers[first[q]]);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    if (lines[at] != "unknown" || ours[k] != "sat") {
      EXPECT_EQ(lines[at], ours[k]) << texts[k];
    }
    ++at;
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "sat") << "z3 refutes the model\n" << texts[k];
    }
  }
}

// The interval mode against the eager one and z3: the same verdict
// wherever it gives one, every model checked by z3; formulas it refuses
// (uninterpreted functions, shared bit-vector terms) raise "unimplemented",
// and a search past its budget raises instead of guessing.
// The interval search's settings for one run of the comparison below.
struct IntervalSetting {
  int generalization = 2;
  bool fair = true;
  int propagation_limit = 0;
  int generalization_limit = 0;
};

void interval_mode_against_eager(unsigned seed, int formulas, const IntervalSetting& st)
{
  const std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  FpGen gen(tm, seed);
  gen.set_plain(true);
  std::vector<std::string> texts, ours;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 3000)\n";
  int decided = 0, refused = 0, undecided = 0;
  for (int k = 0; k < formulas; ++k) {
    const Term* f = gen.formula();
    const std::string text = smt2(tm, f);
    int verdicts[3] = {-1, -1, -1};
    std::map<const Term*, const Term*> model;
    bool refusal = false;
    for (int mode : {1, 2}) {
      zolv::Configuration cfg;
      cfg.model_generation = true;
      cfg.preprocessor.simplification = 0;
      cfg.theory.fp.mode = mode;
      cfg.theory.fp.acdcl_conflict_generalization = st.generalization;
      cfg.theory.fp.acdcl_generalization_fair = st.fair;
      cfg.theory.fp.acdcl_single_propagation_limit = st.propagation_limit;
      cfg.theory.fp.acdcl_single_generalization_limit = st.generalization_limit;
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      try {
        verdicts[mode] = env.check();
      } catch (const zolv::Exception& e) {
        const std::string what = e.what();
        if (mode == 2 && what.find("unimplemented") != std::string::npos) {
          refusal = true;
          std::printf("refused: %s\n", what.c_str());
        } else if (mode == 2 && what.find("gave up") != std::string::npos) {
          ++undecided;
        } else {
          ADD_FAILURE() << "mode " << mode << ": " << what << "\n" << text;
        }
        continue;
      }
      if (mode == 2 && verdicts[2] == 1) {
        for (const Term* c : leaves(tm, f)) {
          const Term* v = env.get_model_value(c);
          ASSERT_NE(v, nullptr) << c->to_shallow_str() << "\n" << text;
          model[c] = v;
        }
      }
    }
    if (refusal) {
      ++refused;
      continue;
    }
    if (verdicts[2] == -1) continue;
    ++decided;
    ASSERT_NE(verdicts[1], -1) << text;
    EXPECT_EQ(verdicts[2], verdicts[1]) << "modes 1 and 2 differ\n" << text;
    texts.push_back(text);
    ours.push_back(verdicts[2] == 1 ? "sat" : "unsat");
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (verdicts[2] == 1) script += "(push 1)\n" + smt2(tm, with_model(tm, f, model)) + "(check-sat)\n(pop 1)\n";
  }
  EXPECT_EQ(refused, 0);
  EXPECT_GT(decided, formulas / 2) << undecided << " undecided";
  std::printf("interval mode: %d decided, %d undecided of %d\n", decided, undecided, formulas);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    ASSERT_LT(at, lines.size()) << "z3 answered too little";
    if (lines[at] != "unknown") {
      EXPECT_EQ(lines[at], ours[k]) << texts[k];
    }
    ++at;
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      if (lines[at] != "unknown") {
        EXPECT_EQ(lines[at], "sat") << "z3 refutes the model\n" << texts[k];
      }
      ++at;
    }
  }
}

TEST(FpEnvironment, IntervalModeAgreesWithEagerModeAndZ3)
{
  // A short run by default (sanitized builds spend seconds per formula); the
  // 500 formulas under sweeps.
  interval_mode_against_eager(86, std::getenv("QORVY_SWEEPS") ? 500 : 7, IntervalSetting());
}

// The subterms of f, each once (iterative).
std::vector<const Term*> subterms(const Term* f)
{
  std::vector<const Term*> stack{f}, out;
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    out.push_back(u);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
  return out;
}

// Whether t occurs in f (iterative).
bool contains_term(const Term* f, const Term* t)
{
  std::vector<const Term*> stack{f};
  std::set<const Term*> seen;
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (u == t) return true;
    if (!seen.insert(u).second) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
  return false;
}

// Interval refutations under "proof_generation": the engine's proof
// checks, the floating-point nodes use only the interval solver's rules,
// every interval lemma is valid for z3 (its negation unsat), and every
// hypothesis is one of the problem's literals. Verdicts against mode 1.
TEST(FpEnvironment, IntervalProofsHoldForZ3)
{
  const std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  FpGen gen(tm, env_test::sweep_seed(9301));
  gen.set_plain(true);
  const std::set<std::string> fp_rules{"fp-hyp",           "fp-icp-lemma",        "fp-acdcl-res",
                                       "fp-rounding-lemma", "fp-rounding-eqproof", "fp-rounding-proof", "fp-order-cycle"};
  std::string script = "(set-option :print-success false)\n(set-option :timeout 5000)\n";
  std::vector<std::string> lemmas;
  const bool sweeps = std::getenv("QORVY_SWEEPS");
  const int formulas = sweeps ? 300 : 60, wanted = sweeps ? 60 : 2;
  int refuted = 0;
  for (int k = 0; k < formulas && refuted < wanted; ++k) {
    const Term* f = gen.formula();
    int verdicts[3] = {-1, -1, -1};
    // Mode 1 only confirms the refutations (the comparison above covers
    // the rest).
    for (int mode : {2, 1}) {
      if (mode == 1 && verdicts[2] != 0) break;
      zolv::Configuration cfg;
      cfg.proof_generation = mode == 2;
      cfg.preprocessor.simplification = 0;
      // Hypotheses are then literals of f itself.
      cfg.preprocessor.toplevel_propagation = false;
      cfg.theory.fp.mode = mode;
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(f);
      try {
        verdicts[mode] = env.check();
      } catch (const zolv::Exception& e) {
        // Past the work budget mode 2 has no verdict; an interface
        // equality the theory combination hands it is a named refusal.
        const std::string what = e.what();
        const bool interface = what.find("unimplemented: interface equalities") != std::string::npos;
        EXPECT_TRUE(mode == 2 && (what.find("gave up") != std::string::npos || interface)) << what;
        if (interface) std::printf("refused (interface equality):\n%s", smt2(tm, f).c_str());
        continue;
      }
      if (mode != 2 || verdicts[2] != 0) continue;
      ++refuted;
      zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(env.get_dpll_solver()->check_unsat_proof(p, nullptr));
      zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
      std::vector<const zolv::ExternalProof*> stack{pm.get()};
      std::set<const zolv::ExternalProof*> seen;
      while (!stack.empty()) {
        const zolv::ExternalProof* n = stack.back();
        stack.pop_back();
        if (!n || !seen.insert(n).second) continue;
        const std::string& name = n->get_name();
        if (name.rfind("fp-", 0) == 0) {
          EXPECT_EQ(fp_rules.count(name), 1u) << name;
        }
        if (name == "fp-icp-lemma") {
          const Term* clause = tm.make_false();
          for (const zolv::ExternalProof* c : n->get_children()) {
            ASSERT_TRUE(c->is_term());
            clause = tm.make_or(clause, c->get_term());
          }
          lemmas.push_back(smt2(tm, tm.make_not(clause)));
        }
        if (name == "fp-hyp") {
          ASSERT_EQ(n->get_arity(), 1u);
          const Term* h = n->get_child(0)->get_term();
          ASSERT_NE(h, nullptr);
          const Term* atom = tm.get_tag(h->get_symbol()) == zolv::SymbolTag::NOT ? h->get_child(0) : h;
          // Or an atom of a rounding lemma: a mode term of f and a constant.
          const bool rounding_lemma_atom = tm.get_tag(atom->get_symbol()) == zolv::SymbolTag::EQ &&
                                           tm.is_fprounding_type(atom->get_child(0)->get_symbol()->get_output_type()) &&
                                           contains_term(f, atom->get_child(0)) &&
                                           atom->get_child(1)->get_arity() == 0;
          // The environment may write a comparison the other way round.
          bool flipped = false;
          if (atom->get_arity() == 2)
            for (const Term* u : subterms(f))
              flipped = flipped || (u->get_arity() == 2 && u->get_child(0) == atom->get_child(1) &&
                                    u->get_child(1) == atom->get_child(0));
          EXPECT_TRUE(contains_term(f, atom) || rounding_lemma_atom || flipped)
              << "hypothesis outside the problem: " << h->to_str();
        }
        for (const zolv::ExternalProof* c : n->get_children()) stack.push_back(c);
      }
    }
    if (verdicts[1] != -1 && verdicts[2] != -1) {
      EXPECT_EQ(verdicts[1], verdicts[2]) << smt2(tm, f);
    }
  }
  EXPECT_GT(refuted, 0);
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  std::printf("interval proofs: %d refuted, %zu lemmas\n", refuted, lemmas.size());
  // z3 takes a while per lemma over binary32: an even spread of 30 by
  // default, of 1500 under sweeps.
  const std::size_t checked = sweeps ? 1500 : 30;
  if (lemmas.size() > checked) {
    std::vector<std::string> some;
    for (std::size_t i = 0; i < checked; ++i) some.push_back(lemmas[i * lemmas.size() / checked]);
    lemmas.swap(some);
  }
  std::fflush(stdout);
  for (const std::string& l : lemmas) script += "(push 1)\n" + l + "(check-sat)\n(pop 1)\n";
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), lemmas.size()) << "z3 answered too little";
  for (std::size_t i = 0; i < lemmas.size(); ++i)
    if (lines[i] != "unknown") {
      EXPECT_EQ(lines[i], "unsat") << "invalid lemma\n" << lemmas[i];
    }
}

// Every generalisation setting, 500 formulas in all (sweeps only).
TEST(FpEnvironment, IntervalModeUnderEveryGeneralisationSetting)
{
  if (!std::getenv("QORVY_SWEEPS")) GTEST_SKIP() << "sweeps only (QORVY_SWEEPS=1)";
  const IntervalSetting rows[] = {{0, true, 0, 0}, {1, true, 0, 0}, {2, true, 0, 0}, {3, true, 0, 0},
                                  {2, false, 0, 0}, {3, false, 0, 0}, {2, true, 1, 1}, {3, true, 1, 1},
                                  {3, false, 0, 1}, {2, false, 1, 0}};
  unsigned seed = 8600;
  for (const IntervalSetting& r : rows) {
    SCOPED_TRACE(::testing::Message() << "setting " << r.generalization << "/" << r.fair << "/"
                                      << r.propagation_limit << "/" << r.generalization_limit);
    interval_mode_against_eager(seed++, 50, r);
  }
}

// Rounding-mode variables reach the interval solver with their lemma: 1 +
// 2^-12 exceeds 1 only toward +inf.
TEST(FpEnvironment, IntervalModeTakesRoundingVariables)
{
  TermManager tm;
  const Term* rm = tm.make_constant(tm.make_symbol("rm", tm.get_fprounding_type()));
  const Term* rm2 = tm.make_constant(tm.make_symbol("rm2", tm.get_fprounding_type()));
  const Term* one = tm.make_fp_bits_number(zolv::QNumber(0x3C00), 5, 10);
  const Term* tiny = tm.make_fp_bits_number(zolv::QNumber(0x0C00), 5, 10);
  const Term* up = tm.make_fp_lt(one, tm.make_fp_add(rm, one, tiny));
  struct Row {
    const Term* extra;
    int verdict;
  };
  const Row rows[] = {{nullptr, 1},
                      {tm.make_not(tm.make_equal(rm, tm.make_fprounding_plus_inf())), 0},
                      {tm.make_equal(rm, tm.make_fprounding_even()), 0},
                      {tm.make_fp_lt(one, tm.make_fp_add(rm2, one, tiny)), 1},
                      {tm.make_and(tm.make_fp_le(tm.make_fp_add(rm2, one, tiny), one), tm.make_equal(rm, rm2)), 0}};
  for (const Row& r : rows) {
    zolv::Configuration cfg;
    cfg.model_generation = true;
    cfg.theory.fp.mode = 2;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(r.extra ? tm.make_and(up, r.extra) : up);
    EXPECT_EQ(env.check(), r.verdict) << (r.extra ? r.extra->to_str() : "alone");
    if (r.verdict == 1) {
      EXPECT_EQ(env.get_model_value(rm), tm.make_fprounding_plus_inf());
    }
  }
}

// An equality of two rounding-mode variables also reaches the interval
// solver as an equality between shared terms; it has its own atom, so the
// verdict must come without a refusal, equal to mode 1's.
TEST(FpEnvironment, IntervalModeTakesEqualitiesOfRoundingVariables)
{
  TermManager tm;
  const zolv::DataType* F = tm.get_fp_type(8, 24);
  auto var = [&tm](const char* n, const zolv::DataType* t) { return tm.make_constant(tm.make_symbol(n, t)); };
  const Term *x0 = var("x0", tm.get_fp_type(3, 5)), *x1 = var("x1", tm.get_fp_type(5, 11));
  const Term *a = var("a", F), *b = var("b", F), *c = var("c", F);
  const Term* rm0 = var("rm0", tm.get_fprounding_type());
  const Term* rm1 = var("rm1", tm.get_fprounding_type());
  const Term* same = tm.make_not(tm.make_not(tm.make_equal(rm0, rm1)));
  const Term* left = tm.make_and(tm.make_fp_le(a, c), tm.make_fp_le(tm.make_fp_neg(tm.make_fp_sub(rm0, c, b)),
                                                                     tm.make_fp_cast(8, 24, tm.make_fprounding_zero(), x1)));
  const Term* right = tm.make_fp_equal(tm.make_fp_cast(8, 24, rm0, x0), tm.make_fp_neg(tm.make_fp_neg(b)));
  struct Row {
    const Term* f;
  };
  const Row rows[] = {{tm.make_and(tm.make_or(left, same), right)},
                      {tm.make_and(tm.make_and(same, tm.make_fp_lt(a, b)), tm.make_not(tm.make_equal(rm1, rm0)))},
                      {tm.make_and(tm.make_and(same, tm.make_equal(rm0, tm.make_fprounding_even())),
                                   tm.make_and(tm.make_fp_lt(a, b),
                                               tm.make_not(tm.make_equal(rm1, tm.make_fprounding_even()))))}};
  for (const Row& r : rows) {
    int verdicts[3] = {-1, -1, -1};
    for (int mode : {1, 2}) {
      zolv::Configuration cfg;
      cfg.theory.fp.mode = mode;
      cfg.preprocessor.simplification = 0;
      zolv::Environment env(&cfg, &tm);
      env.assert_formula(r.f);
      try {
        verdicts[mode] = env.check();
      } catch (const zolv::Exception& e) {
        ADD_FAILURE() << "mode " << mode << ": " << e.what() << "\n" << smt2(tm, r.f);
      }
    }
    EXPECT_EQ(verdicts[1], verdicts[2]) << smt2(tm, r.f);
  }
}

TEST(FpEnvironment, IntervalModeRefusesUninterpretedFunctions)
{
  TermManager tm;
  const zolv::DataType* F = tm.get_fp_type(8, 23);
  const Term* x = tm.make_constant(tm.make_symbol("x", F));
  const Term* fx = tm.make_uninterpreted_function(tm.make_symbol("f", tm.get_function_type({F}, F)), {x});
  const Term* sbv = tm.make_fp_to_bv(8, tm.make_fprounding_even(), x);
  for (const Term* f : {tm.make_fp_lt(fx, x), tm.make_equal(sbv, tm.make_bv_number(zolv::QNumber(3), 8))}) {
    zolv::Configuration cfg;
    cfg.theory.fp.mode = 2;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    try {
      const int v = env.check();
      ADD_FAILURE() << "verdict " << v << " for " << f->to_str();
    } catch (const zolv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("unimplemented"), std::string::npos) << e.what();
    }
  }
}

TEST(FpEnvironment, RefusalsComeBackAsErrors)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_fp_type(8, 23)));
  {
    zolv::Configuration cfg;
    cfg.proof_generation = true;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(tm.make_fp_lt(x, y));
    try {
      env.check();
      ADD_FAILURE() << "decided with proofs on";
    } catch (const zolv::Exception& e) {
      EXPECT_STREQ(e.what(), "can't produce proofs");
    }
  }
  // An interpolant asked of a floating-point problem: the check needs
  // proofs, so it stops with the same message rather than make one up.
  {
    zolv::Configuration cfg;
    cfg.interpolation = true;
    cfg.proof_generation = true;
    cfg.preprocessor.simplification = 0;
    zolv::Environment env(&cfg, &tm);
    ASSERT_EQ(env.new_interpolation_group(), 0);
    ASSERT_EQ(env.new_interpolation_group(), 1);
    env.set_interpolation_group(0);
    env.assert_formula(tm.make_fp_lt(x, y));
    env.set_interpolation_group(1);
    env.assert_formula(tm.make_fp_lt(y, x));
    try {
      env.check();
      ADD_FAILURE() << "decided with interpolation on";
    } catch (const zolv::Exception& e) {
      EXPECT_STREQ(e.what(), "can't produce proofs");
    }
  }
}

}  // namespace

namespace {

// The floating-point constraints fix r = RTP (1 + 3/4 ulp rounds up, and
// -1 - 3/4 ulp does not round down); (g r) apart from (g m) is then
// unsatisfiable for m = RTP only. The answers are z3's.
TEST(FpEnvironment, ModeFixedByArithmeticReachesFunctions)
{
  zolv::Configuration c0;
  zolv::Environment owner(&c0);
  TermManager& tm = *owner.get_term_manager();
  const Term* r = tm.make_constant(tm.make_symbol("qr", tm.get_fprounding_type()));
  const zolv::Symbol* g = tm.make_symbol("qg", tm.get_function_type({tm.get_fprounding_type()}, tm.get_int_type()));
  const Term* rne = tm.make_fprounding_even();
  auto num = [&](long n, long d) { return tm.make_fp_rat_number(zolv::QNumber(n, d), 8, 23, rne); };
  const Term* one = num(1, 1);
  const Term* bit = num(3, 33554432);
  const Term* up = num(8388609, 8388608);
  const std::vector<const Term*> fixed{
      tm.make_equal(tm.make_fp_add(r, one, bit), up),
      tm.make_not(tm.make_equal(tm.make_fp_add(r, tm.make_fp_neg(one), tm.make_fp_neg(bit)), tm.make_fp_neg(up)))};
  const Term* ms[5] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                       tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
  for (int k = 0; k < 5; ++k) {
    for (bool model : {false, true}) {
      zolv::Configuration cfg;
      cfg.model_generation = model;
      zolv::Environment env(&cfg, &tm);
      for (const Term* f : fixed) env.assert_formula(f);
      env.assert_formula(tm.make_not(tm.make_equal(tm.make_uninterpreted_function(g, {r}),
                                                   tm.make_uninterpreted_function(g, {ms[k]}))));
      EXPECT_EQ(env.check(), k == 2 ? 0 : 1) << "mode " << k << " model generation " << model;
    }
  }
}

// Rounding-mode variables under floating-point operations, equal and
// apart from each other and from the mode constants, and under functions
// into the integers and into the modes (so the equality solver holds
// classes of modes that the floating-point solver decides). Each check
// follows a popped level of more such literals. Verdicts against z3's;
// every model (with the values of the applications) folds the formulas to
// true. The floating-point solver's r = RTP once did not merge (g r) with
// (g RTP): the equality solver declined atoms over mode constants, which
// gave models refused as "Invalid model" and wrong satisfiable answers.
TEST(FpEnvironment, RoundingModesUnderFunctionsAfterPop)
{
  zolv::Configuration c0;
  zolv::Environment owner(&c0);
  TermManager& tm = *owner.get_term_manager();
  const zolv::DataType* F = tm.get_fp_type(3, 4);
  const zolv::DataType* R = tm.get_fprounding_type();
  std::vector<const Term*> rs, xs;
  for (int i = 0; i < 3; ++i) rs.push_back(tm.make_constant(tm.make_symbol("pr" + std::to_string(i), R)));
  for (int i = 0; i < 3; ++i) xs.push_back(tm.make_constant(tm.make_symbol("px" + std::to_string(i), F)));
  const zolv::Symbol* g = tm.make_symbol("pg", tm.get_function_type({R}, tm.get_int_type()));
  const zolv::Symbol* h = tm.make_symbol("ph", tm.get_function_type({R}, R));
  const Term* ms[5] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                       tm.make_fprounding_minus_inf(), tm.make_fprounding_away()};
  std::map<const Term*, const Term*> modes;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) modes[tm.make_equal(ms[i], ms[j])] = i == j ? tm.make_true() : tm.make_false();
  std::mt19937 rng(env_test::sweep_seed(5));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto rm = [&]() { return pick(3) ? rs[static_cast<std::size_t>(pick(3))] : ms[pick(5)]; };
  auto rmu = [&]() { return pick(3) ? rm() : tm.make_uninterpreted_function(h, {rm()}); };
  auto fpt = [&]() {
    const Term* a = xs[static_cast<std::size_t>(pick(3))];
    const Term* b = xs[static_cast<std::size_t>(pick(3))];
    switch (pick(4)) {
      case 0: return tm.make_fp_add(rm(), a, b);
      case 1: return tm.make_fp_mul(rm(), a, b);
      case 2: return tm.make_fp_sub(rm(), a, b);
      default: return a;
    }
  };
  auto atom = [&]() -> const Term* {
    switch (pick(7)) {
      case 0: return tm.make_equal(rm(), rm());
      case 1: return tm.make_fp_equal(fpt(), fpt());
      case 2: return tm.make_fp_lt(fpt(), fpt());
      case 3: return tm.make_equal(fpt(), fpt());
      case 4: return tm.make_equal(tm.make_uninterpreted_function(g, {rmu()}), tm.make_number(pick(3)));
      case 5:
        return tm.make_equal(tm.make_uninterpreted_function(g, {rmu()}), tm.make_uninterpreted_function(g, {rmu()}));
      default: return tm.make_equal(rmu(), rmu());
    }
  };
  auto lit = [&]() { return pick(2) ? tm.make_not(atom()) : atom(); };
  std::vector<std::string> texts, ours;
  // z3 leaves about half of these unknown however long it runs (functions
  // over rounding modes): it answers the rest at once.
  std::string script = "(set-option :print-success false)\n(set-option :timeout 300)\n";
  int sat = 0, unsat = 0;
  const int rounds = std::getenv("QORVY_SWEEPS") ? 1000 : 60;
  // A seed whose rounds fall short of the mix below goes on, up to twice
  // as many: the mix asks the generator for enough problems of each
  // verdict, not the solver for a share of answers.
  auto short_of_mix = [&]() { return sat <= rounds / 4 || unsat <= rounds / 20; };
  for (int round = 0; round < rounds || (short_of_mix() && round < 2 * rounds); ++round) {
    const Term* all = tm.make_true();
    for (int k = 0, n = 2 + pick(4); k < n; ++k) all = tm.make_and(all, pick(3) ? lit() : tm.make_or(lit(), lit()));
    const std::string text = smt2(tm, all);
    zolv::Configuration cfg;
    cfg.model_generation = true;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(all);
    int verdict = -1;
    std::map<const Term*, const Term*> model;
    try {
      env.push_backtrack_point();
      for (int k = 0, n = 1 + pick(3); k < n; ++k) env.assert_formula(lit());
      env.check();
      env.pop_backtrack_point();
      verdict = env.check();
      if (verdict == 1) {
        for (const Term* c : rs) model[c] = env.get_model_value(c);
        for (const Term* c : xs) model[c] = env.get_model_value(c);
        for (const Term* c : rs) {
          for (const zolv::Symbol* f : {g, h}) {
            const Term* a = tm.make_uninterpreted_function(f, {c});
            model[a] = env.get_model_value(a);
          }
        }
        for (const Term* c : ms)
          for (const zolv::Symbol* f : {g, h}) {
            const Term* a = tm.make_uninterpreted_function(f, {c});
            model[a] = env.get_model_value(a);
          }
      }
    } catch (const zolv::Exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what() << "\n" << text;
      continue;
    }
    ASSERT_NE(verdict, -1) << text;
    texts.push_back(text);
    ours.push_back(verdict == 1 ? "sat" : "unsat");
    (verdict == 1 ? sat : unsat)++;
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (verdict != 1) continue;
    // Substituted values of the arguments make applications of the model
    // again: three rounds reach the values of nested ones.
    const Term* v = folded(tm, folded(tm, folded(tm, all, model), model), model);
    v = folded(tm, v, modes);
    EXPECT_EQ(v, tm.make_true()) << "round " << round << ": the model folds the formula to " << v->to_str() << "\n"
                                 << text;
  }
  EXPECT_GT(sat, rounds / 4);
  EXPECT_GT(unsat, rounds / 20);
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  if (const char* dump = std::getenv("QORVY_DUMP_Z3")) {
    std::FILE* out = std::fopen(dump, "w");
    if (out) {
      std::fputs(script.c_str(), out);
      std::fclose(out);
    }
  }
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), texts.size()) << "z3 answered too little";
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (lines[k] != "unknown") {
      EXPECT_EQ(lines[k], ours[k]) << texts[k];
    }
  }
}

}  // namespace

namespace {

// A hang guard, not a timing assertion: a check still running after a
// minute of wall time is stopped, and the test fails.
struct WallLimit : zolv::TerminationTest {
  explicit WallLimit(double seconds)
      : end(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(seconds)))
  {
  }
  void operator()() const override
  {
    if (std::chrono::steady_clock::now() > end) throw terminated("wall-clock guard");
  }
  std::chrono::steady_clock::time_point end;
};

struct OrderFormat {
  unsigned long e, s;
  const char* name;
};

const OrderFormat order_formats[] = {{5, 10, "binary16"}, {8, 23, "binary32"}, {11, 52, "binary64"}};

const Term* fp_value(TermManager& tm, const OrderFormat& f, int k)
{
  // +0, 1.0, 2.0 by their bit patterns.
  const unsigned long bias = (1ul << (f.e - 1)) - 1;
  const unsigned long exps[] = {0, bias, bias + 1};
  return tm.make_fp_bits_number(zolv::QNumber(static_cast<long>(exps[k] << f.s)), f.e, f.s);
}

// The verdict of fs in the given mode under the guard: 0, 1, or -1 with
// the error in what.
int decide_guarded(TermManager& tm, const std::vector<const Term*>& fs, zolv::Configuration cfg, std::string& what,
                   std::map<const Term*, const Term*>* model = nullptr, const std::vector<const Term*>& vars = {})
{
  cfg.model_generation = model != nullptr;
  // A bare term manager builds without simplification.
  cfg.preprocessor.simplification = 0;
  zolv::Environment env(&cfg, &tm);
  WallLimit guard(60);
  env.set_termination_test(&guard);
  try {
    for (const Term* f : fs) env.assert_formula(f);
    const int v = env.check();
    if (v == 1 && model)
      for (const Term* x : vars) (*model)[x] = env.get_model_value(x);
    return v;
  } catch (const zolv::TerminationTest::terminated&) {
    what = "no answer within the guard";
  } catch (const zolv::Exception& e) {
    what = e.what();
  }
  return -1;
}

}  // namespace

// Cycles x0 ~ x1 ~ ... ~ x0 with one strict order, the other edges strict,
// non-strict, fp.eq, = or a negated order, over binary16/32/64, of 2 to 8
// terms (one of them a compound term): unsat in every mode (the interval
// search under every generalisation setting), within the hang guard.
TEST(FpEnvironment, OrderCyclesAreUnsatInEveryMode)
{
  TermManager tm;
  const Term* rne = tm.make_fprounding_even();
  struct Setting {
    int mode, generalization;
  };
  const Setting settings[] = {{0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
  for (const OrderFormat& f : order_formats) {
    const zolv::DataType* F = tm.get_fp_type(f.e, f.s);
    std::vector<const Term*> x;
    for (int i = 0; i < 8; ++i)
      x.push_back(tm.make_constant(tm.make_symbol(std::string("oc") + f.name + "_" + std::to_string(i), F)));
    for (int n = 2; n <= 8; ++n)
      for (int kinds = 0; kinds < 5; ++kinds) {
        std::vector<const Term*> node(x.begin(), x.begin() + n);
        if (kinds == 4) node[n - 1] = tm.make_fp_add(rne, x[n - 1], fp_value(tm, f, 1));
        std::vector<const Term*> fs;
        for (int i = 0; i < n; ++i) {
          const Term* a = node[i];
          const Term* b = node[(i + 1) % n];
          const int kind = i == 0 ? 0 : kinds == 0 ? 0 : kinds == 1 ? 1 : kinds == 4 ? i % 2 : (kinds == 2 ? i % 3 + 1 : i % 2 + 1);
          switch (kind) {
            case 0: fs.push_back(tm.make_fp_lt(a, b)); break;
            case 1: fs.push_back(tm.make_fp_le(a, b)); break;
            case 2: fs.push_back(tm.make_fp_equal(a, b)); break;
            default: fs.push_back(tm.make_equal(a, b)); break;
          }
        }
        if (kinds == 3) {
          // The strict edge as a negated order, its terms kept from NaN.
          fs[0] = tm.make_not(tm.make_fp_le(node[1], node[0]));
          fs.push_back(tm.make_not(tm.make_fp_isnan(node[0])));
          fs.push_back(tm.make_not(tm.make_fp_isnan(node[1])));
        }
        for (const Setting& st : settings) {
          // The bit-blasting modes see each length in two kinds (their cost
          // is the formats' circuits, not the cycle).
          if (st.mode != 2 && kinds != 0 && kinds != 3) continue;
          zolv::Configuration cfg;
          cfg.theory.fp.mode = st.mode;
          cfg.theory.fp.acdcl_conflict_generalization = st.generalization;
          std::string what;
          const int v = decide_guarded(tm, fs, cfg, what);
          EXPECT_EQ(v, 0) << f.name << " cycle of " << n << " kinds " << kinds << " mode " << st.mode
                          << " generalization " << st.generalization << ": " << what;
        }
      }
  }
}

// Terms equal as numbers but not as patterns (the two zeros) or of one
// pattern but not equal as numbers (NaN): the interval search walked their
// values one conflict at a time, and a conflict excluded a point over every
// variable, so a variable the failing literal never reads multiplied the
// walk. Every mode and generalisation answers within the guard, the
// verdict of the table; each model holds for the eager mode and for z3.
TEST(FpEnvironment, NumericallyEqualPatternsAreDecidedInEveryMode)
{
  env_test::PeerAtEnd peers;
  TermManager tm;
  struct Row {
    const char* what;
    int expected;
  };
  const Row rows[] = {
      {"(fp.eq +0 b or fp.eq c b) and (isZero c or c <= a)", 1},
      {"not a = b, b <= a, a <= b", 1},
      {"not a = b, not a < b, not b < a", 1},
      {"a = b, not fp.eq a b, b <= c or isNaN c", 1},
      {"not a = b, a <= b, b <= a, not isZero a", 0},
      {"a = b, not fp.eq a b, b <= c", 0},
      {"not a = b, not a < b, not b < a, a, b not NaN, not isZero b", 0},
      {"not a = b, a <= c, c = b, b <= a, not isZero c", 0},
  };
  struct Setting {
    int mode, generalization;
  };
  const Setting settings[] = {{1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
  for (const OrderFormat& f : order_formats) {
    const zolv::DataType* F = tm.get_fp_type(f.e, f.s);
    std::vector<const Term*> v;
    for (const char* n : {"a", "b", "c"}) v.push_back(tm.make_constant(tm.make_symbol(std::string("ne") + f.name + n, F)));
    const Term *a = v[0], *b = v[1], *c = v[2];
    auto no = [&tm](const Term* t) { return tm.make_not(t); };
    const std::vector<std::vector<const Term*>> systems = {
        {tm.make_or(tm.make_fp_equal(fp_value(tm, f, 0), b), tm.make_fp_equal(c, b)),
         tm.make_or(tm.make_fp_iszero(c), tm.make_fp_le(c, a))},
        {no(tm.make_equal(a, b)), tm.make_fp_le(b, a), tm.make_fp_le(a, b)},
        {no(tm.make_equal(a, b)), no(tm.make_fp_lt(a, b)), no(tm.make_fp_lt(b, a))},
        {tm.make_equal(a, b), no(tm.make_fp_equal(a, b)), tm.make_or(tm.make_fp_le(b, c), tm.make_fp_isnan(c))},
        {no(tm.make_equal(a, b)), tm.make_fp_le(a, b), tm.make_fp_le(b, a), no(tm.make_fp_iszero(a))},
        {tm.make_equal(a, b), no(tm.make_fp_equal(a, b)), tm.make_fp_le(b, c)},
        {no(tm.make_equal(a, b)), no(tm.make_fp_lt(a, b)), no(tm.make_fp_lt(b, a)), no(tm.make_fp_isnan(a)),
         no(tm.make_fp_isnan(b)), no(tm.make_fp_iszero(b))},
        {no(tm.make_equal(a, b)), tm.make_fp_le(a, c), tm.make_equal(c, b), tm.make_fp_le(b, a),
         no(tm.make_fp_iszero(c))},
    };
    for (std::size_t r = 0; r < systems.size(); ++r) {
      const Term* all = tm.make_true();
      for (const Term* g : systems[r]) all = tm.make_and(all, g);
      for (const Setting& st : settings) {
        zolv::Configuration cfg;
        cfg.theory.fp.mode = st.mode;
        cfg.theory.fp.acdcl_conflict_generalization = st.generalization;
        std::string error;
        std::map<const Term*, const Term*> model;
        const int verdict = decide_guarded(tm, systems[r], cfg, error, &model, v);
        const std::string what = std::string(f.name) + " " + rows[r].what + " mode " + std::to_string(st.mode) +
                                 " generalization " + std::to_string(st.generalization);
        EXPECT_EQ(verdict, rows[r].expected) << what << ": " << error;
        if (verdict != 1) continue;
        zolv::Configuration eager;
        eager.theory.fp.mode = 1;
        EXPECT_EQ(decide_guarded(tm, {with_model(tm, all, model)}, eager, error), 1) << what << ": the model fails " << error;
        zolv::Configuration plain;
        zolv::Environment peer(&plain, &tm);
        peer.assert_formula(with_model(tm, all, model));
        env_test::peer_batch().add(peer, "sat", what);
      }
    }
  }
}

// Under the interval mode, whatever the first phase (the default false, or
// true), the class tests of a term and the gates over them alone start as
// they occur: the normal class of is_finite true, a test that occurs
// negated false. False phases chose the subnormal class of every term,
// which intervals refute only value by value.
TEST(FpEnvironment, IntervalModeStartsClassTestsAsTheyOccur)
{
  for (int initial_phase : {0, 1}) {
    SCOPED_TRACE("initial phase " + std::to_string(initial_phase));
    TermManager tm;
    const Term* x = tm.make_constant(tm.make_symbol("phx", tm.get_fp_type(8, 23)));
    auto no = [&tm](const Term* t) { return tm.make_not(t); };
    const Term* normal = tm.make_and(tm.make_and(no(tm.make_fp_issubnormal(x)),
                                                 tm.make_and(no(tm.make_fp_isinf(x)), no(tm.make_fp_isnan(x)))),
                                     no(tm.make_fp_iszero(x)));
    const Term* finite = tm.make_or(tm.make_fp_issubnormal(x), tm.make_or(tm.make_fp_iszero(x), normal));
    zolv::Configuration cfg;
    cfg.theory.fp.mode = 2;
    cfg.preprocessor.simplification = 0;
    cfg.dpll.branching_initial_phase = initial_phase;
    zolv::Environment env(&cfg, &tm);
    // The labels as the clause generator makes them, the formulas'
    // polarities known (asserting only queues the formulas).
    env.get_polarity_checker()->add_formula(finite);
    env.get_polarity_checker()->add_formula(no(tm.make_fp_isnan(x)));
    for (const Term* t : {normal, tm.make_fp_isnan(x)}) env.get_dpll_sink()->create_label(t);
    const zolv::DpllSolver* dpll = env.get_dpll_solver();
    struct Row {
      const Term* label;
      zolv::lbool phase;
    };
    const Row rows[] = {{normal, zolv::l_True}, {tm.make_fp_isnan(x), zolv::l_False}};
    for (const Row& r : rows) {
      const int v = dpll->proxy_for_term(r.label);
      ASSERT_GE(v, 0) << r.label->to_str();
      EXPECT_EQ(static_cast<int>(dpll->get_saved_phase(v)), static_cast<int>(r.phase)) << r.label->to_str();
    }
  }
}

// Checks the interval search did not reach by intervals within its budget:
// finite sums and products that are not associative (the Boolean search
// chose the subnormal class of every term, where sums are exact, and
// intervals refute that class only value by value), and a mean of two
// bounded values outside them (only the relation of the two refutes it).
// In the interval mode at the default options each gets its verdict, the
// first two in binary32 without the bit-level check; sat models hold for the eager
// mode and z3, every verdict is z3's.
TEST(FpEnvironment, IntervalModeDecidesClassChoicesAndMeans)
{
  env_test::PeerAtEnd peers;
  TermManager tm;
  const Term* rne = tm.make_fprounding_even();
  struct Format {
    unsigned long e, s;
    const char* name;
    long ten, minus_ten, two;
  };
  const Format formats[] = {{5, 10, "binary16", 0x4900, 0xc900, 0x4000},
                            {8, 23, "binary32", 0x41200000, 0xc1200000, 0x40000000}};
  for (const Format& f : formats) {
    const zolv::DataType* F = tm.get_fp_type(f.e, f.s);
    std::vector<const Term*> v;
    for (const char* n : {"a", "b", "c"}) v.push_back(tm.make_constant(tm.make_symbol(std::string("cm") + f.name + n, F)));
    const Term *a = v[0], *b = v[1], *c = v[2];
    auto no = [&tm](const Term* t) { return tm.make_not(t); };
    // As the reader builds it: normal is neither NaN, infinite, zero nor
    // subnormal.
    auto finite = [&](const Term* x) {
      const Term* normal = tm.make_and(tm.make_and(no(tm.make_fp_issubnormal(x)),
                                                   tm.make_and(no(tm.make_fp_isinf(x)), no(tm.make_fp_isnan(x)))),
                                       no(tm.make_fp_iszero(x)));
      return tm.make_or(tm.make_fp_issubnormal(x), tm.make_or(tm.make_fp_iszero(x), normal));
    };
    auto number = [&](long bits) { return tm.make_fp_bits_number(zolv::QNumber(bits), f.e, f.s); };
    struct Row {
      std::string what;
      std::vector<const Term*> fs;
      int expected;
      bool by_intervals;
    };
    std::vector<Row> rows;
    for (int mul = 0; mul < 2; ++mul) {
      auto op = [&](const Term* x, const Term* y) { return mul ? tm.make_fp_mul(rne, x, y) : tm.make_fp_add(rne, x, y); };
      const Term* left = op(a, op(b, c));
      const Term* right = op(op(a, b), c);
      rows.push_back({mul ? "products not associative" : "sums not associative",
                      {finite(a), finite(b), finite(c), finite(op(a, b)), finite(op(b, c)), finite(left), finite(right),
                       no(tm.make_fp_equal(left, right))},
                      1, f.e == 8});
    }
    // The binary32 mean takes the interval search about a minute in the
    // sanitized build: the sweeps run it, binary16 stands for it otherwise.
    const Term* mid = tm.make_fp_div(rne, tm.make_fp_add(rne, a, b), number(f.two));
    if (f.e == 5 || std::getenv("QORVY_SWEEPS"))
      rows.push_back({"mean outside its operands",
                      {tm.make_fp_le(number(f.minus_ten), a), tm.make_fp_le(a, number(f.ten)),
                       tm.make_fp_le(number(f.minus_ten), b), tm.make_fp_le(b, number(f.ten)), tm.make_fp_lt(a, b),
                       no(tm.make_and(tm.make_fp_le(a, mid), tm.make_fp_le(mid, b)))},
                      0, false});
    for (const Row& r : rows) {
      const std::string what = std::string(f.name) + " " + r.what;
      zolv::Configuration cfg;
      cfg.theory.fp.mode = 2;
      cfg.model_generation = true;
      // A bare term manager builds without simplification.
      cfg.preprocessor.simplification = 0;
      zolv::Environment env(&cfg, &tm);
      // The means take about 20 s each in the sanitized build; the guard
      // is there for a search that never ends, not to time a loaded machine.
      WallLimit guard(300);
      env.set_termination_test(&guard);
      int verdict = -1;
      std::string error;
      std::map<const Term*, const Term*> model;
      try {
        for (const Term* g : r.fs) env.assert_formula(g);
        verdict = env.check();
        if (verdict == 1)
          for (const Term* x : v) model[x] = env.get_model_value(x);
      } catch (const zolv::TerminationTest::terminated&) {
        error = "no answer within the guard";
      } catch (const zolv::Exception& e) {
        error = e.what();
      }
      EXPECT_EQ(verdict, r.expected) << what << ": " << error;
      std::ostringstream stats;
      env.print_stats(stats, "");
      if (r.by_intervals) {
        EXPECT_NE(stats.str().find("bit-level checks: 0\n"), std::string::npos) << what << "\n" << stats.str();
      }
      const Term* all = tm.make_true();
      for (const Term* g : r.fs) all = tm.make_and(all, g);
      zolv::Configuration plain;
      plain.preprocessor.simplification = 0;
      if (verdict == 1) {
        zolv::Configuration eager;
        eager.theory.fp.mode = 1;
        EXPECT_EQ(decide_guarded(tm, {with_model(tm, all, model)}, eager, error), 1) << what << ": the model fails " << error;
        zolv::Environment peer(&plain, &tm);
        peer.assert_formula(with_model(tm, all, model));
        env_test::peer_batch().add(peer, "sat", what + " (its model)");
      }
      // In a process of its own: z3's incremental search takes minutes on
      // the binary32 mean.
      zolv::Environment peer(&plain, &tm);
      peer.assert_formula(all);
      const std::string z3 = env_test::z3_on_dump(peer);
      if (!z3.empty()) {
        EXPECT_EQ(z3, r.expected ? "sat" : "unsat") << what << ": z3 disagrees";
      }
    }
  }
}

// Random systems of orders (fp.lt, fp.leq, fp.eq, =, their negations,
// isNaN, a few constants, some disjunctions) over four variables of one
// format: the interval mode's verdict equals the eager mode's and z3's,
// every model of either mode holds for z3, no check gives up or hangs.
TEST(FpEnvironment, RandomOrderSystemsAgreeWithZ3)
{
  env_test::PeerAtEnd peers;
  TermManager tm;
  const int systems = std::getenv("QORVY_SWEEPS") ? 600 : 90;
  std::mt19937 rng(env_test::sweep_seed(7351));
  auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int sat = 0, unsat = 0;
  for (int k = 0; k < systems; ++k) {
    const OrderFormat& f = order_formats[k % 3];
    const zolv::DataType* F = tm.get_fp_type(f.e, f.s);
    std::vector<const Term*> vars;
    for (int i = 0; i < 4; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("ro" + std::to_string(k) + "_" + std::to_string(i), F)));
    auto leaf = [&]() { return below(8) == 0 ? fp_value(tm, f, below(3)) : vars[below(4)]; };
    auto atom = [&]() {
      const Term* a = leaf();
      const Term* b = leaf();
      switch (below(9)) {
        case 0:
        case 1:
        case 2: return tm.make_fp_lt(a, b);
        case 3:
        case 4: return tm.make_fp_le(a, b);
        case 5: return tm.make_fp_equal(a, b);
        case 6: return tm.make_equal(a, b);
        case 7: return tm.make_fp_isnan(a);
        default: return tm.make_fp_iszero(a);
      }
    };
    auto literal = [&]() {
      const Term* a = atom();
      return below(4) == 0 ? tm.make_not(a) : a;
    };
    std::vector<const Term*> fs;
    const int n = 3 + below(6);
    for (int i = 0; i < n; ++i) fs.push_back(below(6) == 0 ? tm.make_or(literal(), literal()) : literal());
    const Term* all = tm.make_true();
    for (const Term* g : fs) all = tm.make_and(all, g);
    const std::string what = "system " + std::to_string(k) + " " + f.name + "\n" + smt2(tm, all);
    int verdicts[3] = {-1, -1, -1};
    for (int mode : {1, 2}) {
      zolv::Configuration cfg;
      cfg.theory.fp.mode = mode;
      std::string error;
      std::map<const Term*, const Term*> model;
      verdicts[mode] = decide_guarded(tm, fs, cfg, error, &model, vars);
      ASSERT_NE(verdicts[mode], -1) << "mode " << mode << ": " << error << "\n" << what;
      zolv::Configuration plain;
      zolv::Environment peer(&plain, &tm);
      peer.assert_formula(verdicts[mode] == 1 ? with_model(tm, all, model) : all);
      env_test::peer_batch().add(peer, verdicts[mode] == 1 ? "sat" : "unsat", "mode " + std::to_string(mode) + " " + what);
    }
    EXPECT_EQ(verdicts[1], verdicts[2]) << what;
    (verdicts[2] == 1 ? sat : unsat)++;
  }
  // Both verdicts occur: the systems are neither all trivial nor all cycles.
  EXPECT_GT(sat, systems / 10);
  EXPECT_GT(unsat, systems / 10);
}
