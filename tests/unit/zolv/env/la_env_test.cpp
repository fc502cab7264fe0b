// Linear real arithmetic decided through the solver environment: random
// Boolean combinations of linear atoms (=, distinct, <, <=, small and
// 100-digit numbers) agree with z3 (run as a black box, skipped when
// absent); every model satisfies its formula when the term manager folds
// the formula over the model's values, and according to z3; the options of
// the arithmetic solver leave the verdicts alone; incremental push, assert,
// check and pop sequences answer as a fresh environment; a refused atom
// leaves the environment usable. With proofs on, every unsatisfiable
// answer's refutation is exported and each arithmetic conflict tree in it
// is replayed by the independent checker of la_proof_replay.h; every theory
// lemma of the refutation must carry its tree.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/env/la_proof_replay.h"
#include "unit/zolv/env/model_check.h"
#include "zolv/env/environment.h"
#include "zolv/proof/externalproof.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/itp/eufinterpolator.h"
#include "zolv/itp/lainterpolator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/theory/la/lasolverinterface.h"

namespace {

using model_check::folded;
using model_check::with_model;

using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

std::string smt2(TermManager& tm, const Term* f, const char* logic = "QF_LRA")
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, logic, "").print_formula(out, f);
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

// Random linear atoms over real constants and Boolean combinations of them.
class LraGen {
 public:
  LraGen(TermManager& tm, unsigned seed) : tm(tm), rng(seed) {}

  void new_problem()
  {
    int nvars = pick(2, 12);
    vars.clear();
    apps.clear();
    for (int i = 0; i < nvars; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("r" + std::to_string(i), tm.get_real_type())));
    atoms.clear();
    int natoms = pick(3, 40);
    for (int i = 0; i < natoms; ++i) atoms.push_back(atom());
  }

  QNumber number(bool allow_big)
  {
    if (allow_big && pick(0, 19) == 0) {
      std::string digits = std::to_string(pick(1, 9));
      for (int i = 0; i < 99; ++i) digits += static_cast<char>('0' + pick(0, 9));
      mpq_class q(digits);
      if (pick(0, 1)) q = -q;
      return QNumber(q);
    }
    if (pick(0, 5) == 0) return QNumber(pick(-9, 9), pick(1, 4));
    return QNumber(static_cast<long>(pick(-6, 6)));
  }

  // With functions: applications of f and g over the variables (and over
  // other applications) stand among the variables.
  void add_functions(int n)
  {
    const zolv::DataType* R = tm.get_real_type();
    const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({R}, R));
    const zolv::Symbol* g = tm.make_symbol("g", tm.get_function_type({R, R}, R));
    std::size_t base = vars.size();
    for (int i = 0; i < n; ++i) {
      const Term* a = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
      const Term* b = vars[static_cast<std::size_t>(pick(0, static_cast<int>(base) - 1))];
      apps.push_back(pick(0, 1) ? tm.make_term(f, {a}) : tm.make_term(g, {a, b}));
      vars.push_back(apps.back());
    }
  }

  const Term* atom()
  {
    const Term* lhs = nullptr;
    int n = pick(1, 3);
    for (int i = 0; i < n; ++i) {
      QNumber c = number(true);
      if (c == 0) c = QNumber(1l);
      const Term* x = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
      const Term* t = c == 1 ? x : tm.make_times(tm.make_number(c), x);
      lhs = lhs ? tm.make_plus(lhs, t) : t;
    }
    const Term* rhs = pick(0, 3) == 0 ? vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))]
                                      : tm.make_number(number(true));
    switch (pick(0, 4)) {
      case 0: return tm.make_equal(lhs, rhs);
      case 1: return tm.make_not(tm.make_equal(lhs, rhs));
      case 2: return tm.make_not(tm.make_leq(rhs, lhs));  // <
      default: return tm.make_leq(lhs, rhs);
    }
  }

  const Term* formula(int depth)
  {
    if (depth == 0 || pick(0, 4) == 0) return atoms[static_cast<std::size_t>(pick(0, static_cast<int>(atoms.size()) - 1))];
    switch (pick(0, 4)) {
      case 0: return tm.make_not(formula(depth - 1));
      case 1:
      case 2: return tm.make_and(formula(depth - 1), formula(depth - 1));
      case 3: return tm.make_or(formula(depth - 1), formula(depth - 1));
      default: {
        const Term* c = formula(depth - 1);
        return tm.make_or(tm.make_and(c, formula(depth - 1)), tm.make_and(tm.make_not(c), formula(depth - 1)));
      }
    }
  }

  // A conjunction of small clauses and one deeper combination.
  const Term* problem(int functions = 0)
  {
    new_problem();
    if (functions) {
      vars.resize(std::min<std::size_t>(vars.size(), 3));
      add_functions(functions);
      atoms.clear();
      for (int i = 0; i < pick(3, 30); ++i) atoms.push_back(atom());
    }
    const Term* f = formula(3);
    int clauses = pick(2, 12);
    for (int i = 0; i < clauses; ++i) f = tm.make_and(f, tm.make_or(formula(1), formula(1)));
    return f;
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  TermManager& tm;
  std::mt19937 rng;
  std::vector<const Term*> vars;
  std::vector<const Term*> atoms;
  std::vector<const Term*> apps;
};

struct Options {
  bool proofs = false;
  bool deduction = true;
  bool split = true;
  unsigned lazy = 10;
  int greedy = 0;
  bool lemmas = false;
  bool euf_fragment = false;
  bool delay_alien = false;
};

zolv::Configuration config_for(const Options& o)
{
  zolv::Configuration c;
  c.model_generation = true;
  c.proof_generation = o.proofs;
  c.theory.la.deduction_enabled = o.deduction;
  c.theory.la.split_rat_eq = o.split;
  c.theory.la.lazy_expl_threshold = o.lazy;
  c.theory.la.pivoting_greedy_threshold = o.greedy;
  c.dpll.store_tlemmas = o.lemmas;
  c.theory.la.detect_euf_fragment = o.euf_fragment;
  c.theory.la.delay_alien = o.delay_alien;
  c.preprocessor.simplification = 0;
  if (getenv("LRA_DEBUG")) { c.verbosity = 5; c.debug.log_sections = {"MODELSTORE", "LA", "DPLL"}; }
  return c;
}

// Every conflict proof the arithmetic solver hands out, exported and
// replayed the moment it is asked for, sat answers included.
struct ConflictSink {
  la_replay::ProofReport report;
  // Failed checks without a proof, and proofs that do not export.
  int missing = 0, unexported = 0;
};

class ReplayingLa : public zolv::LaSolverInterface {
 public:
  ReplayingLa(zolv::Configuration::Theory::La* c, TermManager* m, ConflictSink* sink)
      : LaSolverInterface(c, m), tm_(*m), sink_(sink)
  {
    // Proofs export through the interpolator.
    itp_maker_ = &zolv::la::make_itp_backend;
  }
  zolv::proof::Proof* get_conflict_proof() override
  {
    zolv::proof::Proof* p = LaSolverInterface::get_conflict_proof();
    if (!p) {
      ++sink_->missing;
      return p;
    }
    zolv::ProofManager pm;
    const zolv::ExternalProof* e = get_external_proof(&pm, p);
    if (!e) {
      ++sink_->unexported;
      return p;
    }
    ++sink_->report.trees;
    la_replay::Used used;
    std::string why = la_replay::replay(tm_, e, &used);
    sink_->report.neq += used.neqs > 0;
    if (!why.empty()) sink_->report.failures.push_back("a conflict tree does not refute (" + why + ")\n" + la_replay::tree_text(e));
    return p;
  }

 private:
  TermManager& tm_;
  ConflictSink* sink_;
};

struct ReplayingFactory : zolv::LaSolverFactory {
  explicit ReplayingFactory(ConflictSink* sink) : LaSolverFactory(&euf), euf(&zolv::euf::make_itp_backend), sink(sink) {}
  zolv::TheorySolver* make(int slot, zolv::Configuration::Theory* config, TermManager* manager, zolv::DpllSolver* dpll,
                           zolv::TheorySolver* e) const override
  {
    if (slot == zolv::TheoryManager::LA) return new ReplayingLa(&config->la, manager, sink);
    return LaSolverFactory::make(slot, config, manager, dpll, e);
  }
  zolv::EufSolverFactory euf;
  ConflictSink* sink;
};

// An environment whose arithmetic solver replays its conflicts.
class ReplayingEnvironment : public zolv::Environment {
 public:
  ReplayingEnvironment(const zolv::Configuration* c, TermManager* m) : Environment(c, m), factory(&sink)
  {
    theory_factory = &factory;
    reset_assertions();
  }
  ConflictSink sink;
  ReplayingFactory factory;
};

struct Outcome {
  int verdict = -1;
  std::map<const Term*, const Term*> model;
  std::vector<const Term*> lemmas;  // with Options::lemmas
  // With proofs on and an unsatisfiable answer: the replayed arithmetic
  // trees, those that do not refute, and theory lemmas without a tree.
  la_replay::ProofReport proofs;
  int proofless = 0;
  // With proofs on: every conflict the arithmetic handed out.
  ConflictSink conflicts;
};

// The theory proofs under the theory lemmas of an exported proof; returns
// the number of lemmas without one.
int lemma_trees(const zolv::ExternalProof* root, std::vector<const zolv::ExternalProof*>& trees)
{
  int proofless = 0;
  std::vector<const zolv::ExternalProof*> walk{root};
  std::set<const zolv::ExternalProof*> seen;
  while (!walk.empty()) {
    const zolv::ExternalProof* n = walk.back();
    walk.pop_back();
    if (!n || !seen.insert(n).second || n->is_term()) continue;
    if (n->get_name() == "theory-lemma") {
      if (n->get_children().empty() || n->get_children().back()->is_term())
        ++proofless;
      else
        trees.push_back(n->get_children().back());
    }
    for (const zolv::ExternalProof* c : n->get_children()) walk.push_back(c);
  }
  return proofless;
}

// Replays the arithmetic conflict trees of the environment's refutation.
void replay_refutation(TermManager& tm, zolv::Environment& env, Outcome& out)
{
  zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
  if (!p) return;  // decided without a search
  zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
  const zolv::ExternalProof* root = pm.get();
  if (!root) {
    out.proofs.failures.push_back("no exported refutation");
    return;
  }
  la_replay::replay_proof(tm, root, out.proofs);
  std::vector<const zolv::ExternalProof*> trees;
  out.proofless = lemma_trees(root, trees);
}

// The replay failures of an outcome, and the lemmas and failed checks
// that came without their proof; empty when all is well.
std::string proof_faults(const Outcome& o)
{
  std::string out;
  for (const std::string& why : o.proofs.failures) out += why;
  for (const std::string& why : o.conflicts.report.failures) out += why;
  if (o.proofless) out += std::to_string(o.proofless) + " theory lemmas without a proof\n";
  if (o.conflicts.missing) out += std::to_string(o.conflicts.missing) + " failed checks without a conflict proof\n";
  if (o.conflicts.unexported) out += std::to_string(o.conflicts.unexported) + " conflict proofs that do not export\n";
  return out;
}

Outcome decide(TermManager& tm, const std::vector<const Term*>& fs, const std::vector<const Term*>& vars,
               const Options& o)
{
  zolv::Configuration cfg = config_for(o);
  std::unique_ptr<zolv::Environment> owned(o.proofs ? new ReplayingEnvironment(&cfg, &tm)
                                                    : new zolv::Environment(&cfg, &tm));
  zolv::Environment& env = *owned;
  for (const Term* f : fs) env.assert_formula(f);
  Outcome out;
  out.verdict = env.check();
  if (o.proofs) out.conflicts = static_cast<ReplayingEnvironment&>(env).sink;
  if (o.lemmas)
    for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) out.lemmas.push_back(*it);
  if (out.verdict == 0 && o.proofs) replay_refutation(tm, env, out);
  if (out.verdict == 1)
    for (const Term* v : vars) {
      const Term* val = env.get_model_value(v);
      out.model[v] = val ? val : tm.make_number(0);
    }
  return out;
}

TEST(LraEnvironment, RandomFormulasAgreeWithZ3AndTheirModelsHold)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  LraGen gen(tm, zolv_test::sweep_seed(78));
  const Options variants[] = {
      {false, true, true, 10, 0, true}, {true, true, true, 10, 0}, {false, false, true, 10, 0},
      {false, true, false, 10, 0, true}, {false, true, true, 0, 0}, {false, true, true, 1000, 1},
      {true, false, false, 0, 1},
  };
  std::string lemma_script = "(set-option :print-success false)\n";
  std::vector<std::string> lemma_texts;
  const int formulas = std::getenv("QORVY_SWEEPS") ? 1200 : 120;
  std::vector<std::string> texts, ours;
  int trees = 0, neqs = 0, refutations = 0, conflicts = 0, conflict_neqs = 0;
  std::string z3_script = "(set-option :print-success false)\n";
  int sat = 0, unsat = 0;
  // A seed may draw too few of one answer: more problems then, up to four
  // times as many.
  const auto short_of_one = [&] { return sat <= formulas / 10 || unsat <= formulas / 10; };
  for (int k = 0; k < formulas || (short_of_one() && k < 4 * formulas); ++k) {
    const Term* f = gen.problem();
    const std::string text = smt2(tm, f);
    Outcome first;
    for (std::size_t v = 0; v < std::size(variants); ++v) {
      Outcome o = decide(tm, {f}, gen.vars, variants[v]);
      ASSERT_NE(o.verdict, -1) << "variant " << v << "\n" << text;
      if (v == 0) first = o;
      // A sample of the theory's conflicts, explanations and lemmas: each
      // must be valid, its negation unsatisfiable.
      for (std::size_t i = 0; i < o.lemmas.size(); i += 1 + o.lemmas.size() / 4) {
        std::string t = smt2(tm, tm.make_not(o.lemmas[i]));
        lemma_texts.push_back(t);
        lemma_script += "(push 1)\n" + without_header(t) + "(check-sat)\n(pop 1)\n";
      }
      EXPECT_EQ(o.verdict, first.verdict) << "variant " << v << "\n" << text;
      EXPECT_EQ(proof_faults(o), "") << "variant " << v << "\n" << text;
      trees += o.proofs.trees;
      neqs += o.proofs.neq;
      conflicts += o.conflicts.report.trees;
      conflict_neqs += o.conflicts.report.neq;
      refutations += o.verdict == 0 && variants[v].proofs;
      if (o.verdict == 1) {
        EXPECT_EQ(folded(tm, f, o.model), tm.make_true()) << "variant " << v << " model refuted\n" << text;
        if (v == 0 || v == 3) z3_script += "(push 1)\n" + without_header(smt2(tm, with_model(tm, f, o.model))) +
                                           "(check-sat)\n(pop 1)\n";
      }
    }
    texts.push_back(text);
    ours.push_back(first.verdict == 1 ? "sat" : "unsat");
    (first.verdict == 1 ? sat : unsat)++;
    z3_script += "(push 1)\n" + without_header(text) + "(check-sat)\n(pop 1)\n";
  }
  EXPECT_GT(sat, formulas / 10);
  EXPECT_GT(unsat, formulas / 10);
  // The refutations rest on arithmetic conflicts, one or more each.
  std::printf("arithmetic conflict trees replayed: %d (%d with disequality splits) in %d refutations\n", trees, neqs,
              refutations);
  EXPECT_GE(trees, refutations);
  std::printf("conflicts replayed as handed out: %d (%d with disequality splits)\n", conflicts, conflict_neqs);
  EXPECT_GT(conflicts, trees);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, z3_script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    for (int m = 0; m < 2 && ours[k] == "sat"; ++m) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "sat") << "z3 refutes a model\n" << texts[k];
    }
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], ours[k]) << texts[k];
  }
  EXPECT_GT(lemma_texts.size(), 50u);
  std::vector<std::string> valid = zolv_test::run_script(z3, {"-smt2"}, lemma_script);
  ASSERT_EQ(valid.size(), lemma_texts.size());
  for (std::size_t i = 0; i < valid.size(); ++i) EXPECT_EQ(valid[i], "unsat") << "invalid lemma\n" << lemma_texts[i];
}

// Random sequences of assertions, pushes, pops and checks in one environment
// answer as a fresh environment given the assertions in force.
TEST(LraEnvironment, IncrementalSequencesAgreeWithFreshEnvironments)
{
  for (int variant = 0; variant < 3; ++variant) {
    TermManager tm;
    LraGen gen(tm, zolv_test::sweep_seed(300 + static_cast<unsigned>(variant)));
    gen.new_problem();
    Options o;
    o.proofs = variant == 1;
    o.split = variant != 2;
    zolv::Configuration cfg = config_for(o);
    std::mt19937 rng(zolv_test::sweep_seed(17 + static_cast<unsigned>(variant)));
    int checks = 0, sat = 0, fresh_trees = 0;
    // A problem may be unsatisfiable from its first formulas on, or decided
    // without any arithmetic conflict: sequences over new problems follow
    // then, up to four in all.
    const auto short_of_one = [&] { return checks <= 5 || sat == 0 || (o.proofs && fresh_trees == 0); };
    for (int round = 0; round == 0 || (short_of_one() && round < 4); ++round) {
      if (round > 0) gen.new_problem();
      zolv::Environment env(&cfg, &tm);
      std::vector<std::vector<const Term*>> frames(1);
      for (int step = 0; step < 80; ++step) {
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
            sat += r == 1;
            if (r == 0 && o.proofs) {
              Outcome here;
              replay_refutation(tm, env, here);
              EXPECT_EQ(proof_faults(here), "") << "step " << step;
            }
            Outcome fresh = decide(tm, all, gen.vars, o);
            ASSERT_EQ(r, fresh.verdict) << "variant " << variant << " step " << step;
            EXPECT_EQ(proof_faults(fresh), "") << "step " << step;
            fresh_trees += fresh.conflicts.report.trees;
            if (r == 1) {
              std::map<const Term*, const Term*> model;
              for (const Term* v : gen.vars) {
                const Term* val = env.get_model_value(v);
                model[v] = val ? val : tm.make_number(0);
              }
              for (const Term* f : all) EXPECT_EQ(folded(tm, f, model), tm.make_true()) << "step " << step;
            }
            break;
          }
          default: {
            const Term* f = gen.formula(2);
            env.assert_formula(f);
            frames.back().push_back(f);
          }
        }
      }
    }
    EXPECT_GT(checks, 5);
    EXPECT_GT(sat, 0);
    if (o.proofs) {
      EXPECT_GT(fresh_trees, 0);
    }
  }
}

}  // namespace

namespace {

// Small problems with known answers and models.
TEST(LraEnvironment, SmallProblems)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  auto num = [&](long n, long d = 1) { return tm.make_number(QNumber(n, d)); };
  auto lt = [&](const Term* a, const Term* b) { return tm.make_not(tm.make_leq(b, a)); };
  struct Case {
    const char* what;
    std::vector<const Term*> fs;
    int verdict;
    std::map<const Term*, const Term*> model;  // checked when given
  };
  const Case cases[] = {
      {"open interval", {lt(num(0), x), lt(x, num(1))}, 1, {{x, num(1, 2)}}},
      {"empty interval", {lt(num(1), x), tm.make_leq(x, num(1))}, 0, {}},
      {"sum", {tm.make_equal(tm.make_plus(x, y), num(3)), tm.make_leq(num(2), x), tm.make_leq(num(2), y)}, 0, {}},
      {"point", {tm.make_equal(tm.make_plus(x, y), num(3)), tm.make_leq(num(2), x), tm.make_leq(num(1), y)}, 1,
       {{x, num(2)}, {y, num(1)}}},
      {"disequality", {tm.make_leq(x, num(5)), tm.make_leq(num(5), x), tm.make_not(tm.make_equal(x, num(5)))}, 0, {}},
  };
  for (bool split : {true, false})
    for (bool proofs : {false, true}) {
      Options o;
      o.split = split;
      o.proofs = proofs;
      for (const Case& c : cases) {
        Outcome r = decide(tm, c.fs, {x, y}, o);
        EXPECT_EQ(r.verdict, c.verdict) << c.what << " split " << split << " proofs " << proofs;
        EXPECT_EQ(proof_faults(r), "") << c.what << " split " << split;
        for (auto& [v, val] : c.model) EXPECT_EQ(r.model[v], val) << c.what << " " << v->to_str();
      }
    }
}

}  // namespace

namespace {

// Term if-then-else inside arithmetic, and atoms over terms of theories not
// combined with arithmetic yet: refused with the manager's message, after
// which the environment answers the next problem as a fresh one.
TEST(LraEnvironment, IteTermsAndRefusedAtoms)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  const Term* c = tm.make_constant(tm.make_symbol("c", tm.get_bool_type()));
  const Term* ite = tm.make_term_ite(c, tm.make_number(1), tm.make_number(2));
  Options o;
  EXPECT_EQ(decide(tm, {tm.make_equal(x, ite), tm.make_equal(x, tm.make_number(3))}, {x}, o).verdict, 0);
  Outcome r = decide(tm, {tm.make_equal(x, tm.make_plus(ite, y)), tm.make_equal(y, tm.make_number(3)),
                          tm.make_not(tm.make_equal(x, tm.make_number(5)))}, {x, y}, o);
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.model[x], tm.make_number(4));

  const zolv::DataType* R = tm.get_real_type();
  const zolv::Symbol* f = tm.make_symbol("f", tm.get_function_type({R}, R));
  const Term* fx = tm.make_term(f, {x});
  const Term* fy = tm.make_term(f, {y});
  zolv::Configuration cfg = config_for(o);
  zolv::Environment env(&cfg, &tm);
  // Shared constants: the equality solver and arithmetic exchange x = y.
  env.push_backtrack_point();
  env.assert_formula(tm.make_leq(x, y));
  env.assert_formula(tm.make_leq(y, x));
  env.assert_formula(tm.make_not(tm.make_equal(fx, fy)));
  EXPECT_EQ(env.check(), 0);
  env.pop_backtrack_point();
  // An array read inside arithmetic is a term shared with the equality
  // solver: mem[x] + y <= 1 with y = 2 needs mem[x] <= -1.
  const Term* mem = tm.make_constant(tm.make_symbol("mem", tm.get_array_type(R, R)));
  const Term* read = tm.make_array_read(mem, x);
  env.push_backtrack_point();
  env.assert_formula(tm.make_leq(tm.make_plus(read, y), tm.make_number(1)));
  env.assert_formula(tm.make_equal(y, tm.make_number(2)));
  EXPECT_EQ(env.check(), 1);
  env.assert_formula(tm.make_leq(tm.make_number(0), read));
  EXPECT_EQ(env.check(), 0);
  env.pop_backtrack_point();
  env.assert_formula(tm.make_leq(x, tm.make_number(1)));
  env.assert_formula(tm.make_leq(tm.make_number(2), tm.make_plus(x, y)));
  EXPECT_EQ(env.check(), 1);
  env.assert_formula(tm.make_leq(y, tm.make_number(0)));
  EXPECT_EQ(env.check(), 0);
}

}  // namespace

namespace {

// Uninterpreted functions over the reals mixed with linear atoms: the
// equality solver and arithmetic agree with z3, and z3 accepts the values
// of every variable together with the formula.
TEST(LraEnvironment, CombinationWithUninterpretedFunctions)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  LraGen gen(tm, zolv_test::sweep_seed(5078));
  std::string z3_script = "(set-option :print-success false)\n";
  std::vector<std::string> texts, ours;
  int sat = 0, unsat = 0;
  for (int k = 0; k < 60; ++k) {
    const Term* f = gen.problem(gen.pick(1, 5));
    if (k % 3 == 0) {
      // Unsatisfiable only through the equality arithmetic implies.
      const zolv::DataType* R = tm.get_real_type();
      const zolv::Symbol* h = tm.make_symbol("h", tm.get_function_type({R}, R));
      const Term *a = gen.vars[0], *b = gen.vars[1];
      const Term* lhs = tm.make_plus(tm.make_term(h, {a}), tm.make_number(1));
      f = tm.make_and(f, tm.make_and(tm.make_and(tm.make_leq(a, b), tm.make_leq(b, a)),
                                     tm.make_leq(lhs, tm.make_term(h, {b}))));
    }
    std::vector<const Term*> consts(gen.vars.begin(), gen.vars.end() - static_cast<std::ptrdiff_t>(gen.apps.size()));
    const std::string text = smt2(tm, f, "QF_UFLRA");
    for (int variant = 0; variant < 4; ++variant) {
      bool proofs = variant == 1;
      Options o;
      o.proofs = proofs;
      o.euf_fragment = variant == 2;
      o.delay_alien = variant == 3;
      Outcome r = decide(tm, {f}, consts, o);
      ASSERT_NE(r.verdict, -1) << text;
      // A conflict over an equality the equality solver passed on exports
      // only inside the theory manager's combination chain.
      r.conflicts.unexported = 0;
      EXPECT_EQ(proof_faults(r), "") << "variant " << variant << "\n" << text;
      if (variant == 0) {
        texts.push_back(text);
        ours.push_back(r.verdict == 1 ? "sat" : "unsat");
        (r.verdict == 1 ? sat : unsat)++;
        if (r.verdict == 1)
          z3_script += "(push 1)\n" + without_header(smt2(tm, with_model(tm, f, r.model), "QF_UFLRA")) +
                       "(check-sat)\n(pop 1)\n";
        z3_script += "(push 1)\n" + without_header(text) + "(check-sat)\n(pop 1)\n";
      } else {
        EXPECT_EQ(r.verdict == 1 ? "sat" : "unsat", ours.back()) << "variant " << variant << "\n" << text;
        if (r.verdict == 1 && variant == 2)
          z3_script += "(push 1)\n" + without_header(smt2(tm, with_model(tm, f, r.model), "QF_UFLRA")) +
                       "(check-sat)\n(pop 1)\n";
      }
    }
  }
  EXPECT_GT(sat, 5);
  EXPECT_GT(unsat, 5);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, z3_script);
  std::size_t at = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "sat") << "z3 refutes the model\n" << texts[k];
    }
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at++], ours[k]) << texts[k];
    if (ours[k] == "sat") {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++], "sat") << "z3 refutes the model in the EUF-fragment mode\n" << texts[k];
    }
  }
}

}  // namespace

namespace {

// With the integer layer switched off, integer atoms are decided over the
// rationals: an unsatisfiable answer stands, an integral model is an
// answer, and a model with a fractional integer value is refused with an
// error instead of a satisfiable answer that may be wrong. With the layer
// (the default) the same problem is unsatisfiable.
TEST(LraEnvironment, IntegerAtomsOverTheRationals)
{
  TermManager tm;
  const Term* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  const Term* j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
  Options o;
  auto two = [&](const Term* t) { return tm.make_times(tm.make_number(2), t); };
  // 2i = 2j + 1 has rational solutions only.
  zolv::Configuration cfg = config_for(o);
  {
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(tm.make_equal(two(i), tm.make_plus(two(j), tm.make_number(1))));
    EXPECT_EQ(env.check(), 0);
  }
  cfg.theory.la.laz_enabled = false;
  {
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(tm.make_equal(two(i), tm.make_plus(two(j), tm.make_number(1))));
    try {
      int v = env.check();
      ADD_FAILURE() << "answered " << v << " without the integer layer";
    } catch (const zolv::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("integer arithmetic is not available"), std::string::npos) << e.what();
    }
  }
  Outcome r = decide(tm, {tm.make_leq(tm.make_number(2), i), tm.make_leq(i, tm.make_number(2))}, {i}, o);
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.model[i], tm.make_number(2));
  EXPECT_EQ(decide(tm, {tm.make_leq(tm.make_number(3), i), tm.make_leq(i, tm.make_number(2))}, {i}, o).verdict, 0);
}

// A rational disequality kept whole (no split) over a variable tied to an
// integer: the rational model keeps it apart by an infinitesimal step, which
// an integer cannot take. With lo <= 2i <= hi the relaxation starts off the
// integers, and the integer search's model may meet the disequality: the
// answer must still give i an integral value that avoids it, or be unsat.
TEST(LraEnvironment, WholeDisequalityOverAnIntegerGetsAnIntegralModel)
{
  TermManager tm;
  const Term* i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  auto n = [&](long k) { return tm.make_number(k); };
  const Term* two_i = tm.make_times(n(2), i);
  struct Case {
    long lo, hi, avoid;
    bool sat;
  } cases[] = {{-1, 3, 0, true}, {-3, 1, 0, true}, {1, 5, 1, true}, {-1, 1, 0, false}, {-5, 5, 0, true}};
  for (bool proofs : {false, true})
    for (const Case& c : cases) {
      Options o;
      o.split = false;
      o.proofs = proofs;
      const std::string what = std::to_string(c.lo) + " <= 2i <= " + std::to_string(c.hi) + ", x = i, x != " +
                               std::to_string(c.avoid) + (proofs ? ", proofs" : "");
      Outcome r;
      try {
        r = decide(tm,
                   {tm.make_leq(x, i), tm.make_leq(i, x), tm.make_not(tm.make_equal(x, n(c.avoid))),
                    tm.make_leq(n(c.lo), two_i), tm.make_leq(two_i, n(c.hi))},
                   {i, x}, o);
      } catch (const zolv::Exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
        continue;
      }
      ASSERT_EQ(r.verdict, c.sat ? 1 : 0) << what;
      if (!c.sat) continue;
      QNumber vi, vx;
      ASSERT_TRUE(tm.is_number(r.model[i]->get_symbol(), &vi)) << what;
      ASSERT_TRUE(tm.is_number(r.model[x]->get_symbol(), &vx)) << what;
      EXPECT_TRUE(vi.is_integer()) << what << ": i = " << vi.to_str();
      EXPECT_EQ(vi, vx) << what;
      EXPECT_NE(vx, QNumber(c.avoid)) << what;
      EXPECT_TRUE(QNumber(c.lo) <= vi * QNumber(2l) && vi * QNumber(2l) <= QNumber(c.hi)) << what;
    }
}

// An atom the mapper cannot read ends the check with the mapper's message;
// the environment then answers the next problem as a fresh one.
TEST(LraEnvironment, MapperErrorsLeaveTheEnvironmentUsable)
{
  TermManager tm;
  const zolv::DataType* R = tm.get_real_type();
  const zolv::Symbol* odd = tm.add_interpreted_symbol("`odd_plus`", tm.get_function_type({R, R}, R), zolv::SymbolTag::PLUS);
  const Term* x = tm.make_constant(tm.make_symbol("x", R));
  const Term* y = tm.make_constant(tm.make_symbol("y", R));
  Options o;
  zolv::Configuration cfg = config_for(o);
  zolv::Environment env(&cfg, &tm);
  env.push_backtrack_point();
  env.assert_formula(tm.make_leq(tm.make_term(odd, {x, y}), tm.make_number(1)));
  try {
    int v = env.check();
    ADD_FAILURE() << "an unreadable atom was decided: " << v;
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("unsupported term: ", 0), 0u) << e.what();
  }
  env.pop_backtrack_point();
  env.assert_formula(tm.make_leq(x, tm.make_number(1)));
  env.assert_formula(tm.make_not(tm.make_leq(tm.make_plus(x, y), tm.make_number(3))));
  EXPECT_EQ(env.check(), 1);
  const Term* vy = env.get_model_value(y);
  ASSERT_NE(vy, nullptr);
  QNumber q;
  ASSERT_TRUE(tm.is_number(vy->get_symbol(), &q));
  EXPECT_TRUE(QNumber(2l) < q);
  env.assert_formula(tm.make_leq(y, tm.make_number(2)));
  EXPECT_EQ(env.check(), 0);
}

}  // namespace

namespace {

// A copy of a tree in which the multiplier at position which (in the order
// of a depth-first walk over the la-comb nodes) is scaled by factor.
const zolv::ExternalProof* scaled(TermManager& tm, const zolv::ExternalProof* n, int& which, const QNumber& factor,
                                  std::vector<std::unique_ptr<zolv::ExternalProof>>& store)
{
  if (n->is_term()) return n;
  std::vector<zolv::ExternalProof*> kids;
  for (std::size_t i = 0; i < n->get_arity(); ++i) {
    const zolv::ExternalProof* k = n->get_child(i);
    QNumber c;
    if (n->get_name() == "la-comb" && i % 2 == 0 && k->is_term() && tm.is_number(k->get_term()->symbol, &c) &&
        which-- == 0) {
      store.push_back(std::make_unique<zolv::ExternalProof>(0, "", std::vector<zolv::ExternalProof*>{},
                                                            tm.make_number(c * factor)));
      k = store.back().get();
    } else {
      k = scaled(tm, k, which, factor, store);
    }
    kids.push_back(const_cast<zolv::ExternalProof*>(k));
  }
  store.push_back(std::make_unique<zolv::ExternalProof>(0, n->get_name(), kids));
  return store.back().get();
}

// The rational conflict trees the environment exports for small
// contradictions replay; the same trees with one multiplier changed are
// refused, so the replay in the random test can fail.
TEST(LraEnvironment, AlteredConflictMultipliersAreRefused)
{
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_real_type()));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_real_type()));
  auto num = [&](long n, long d = 1) { return tm.make_number(QNumber(n, d)); };
  auto lt = [&](const Term* a, const Term* b) { return tm.make_not(tm.make_leq(b, a)); };
  auto times = [&](long c, const Term* t) { return tm.make_times(num(c), t); };
  struct Case {
    const char* what;
    std::vector<const Term*> fs;
  };
  const Case cases[] = {
      {"x + y >= 3 over x, y <= 1", {tm.make_leq(x, num(1)), tm.make_leq(y, num(1)),
                                    tm.make_leq(num(3), tm.make_plus(x, y))}},
      {"2x < y, y < 2x (strict)", {lt(times(2, x), y), lt(y, times(2, x))}},
      {"x + y = 3 over x, y <= 1", {tm.make_equal(tm.make_plus(x, y), num(3)), tm.make_leq(x, num(1)),
                                   tm.make_leq(y, num(1))}},
      {"x - 3y <= -1/2, 3y <= x", {tm.make_leq(tm.make_plus(x, times(-3, y)), num(-1, 2)),
                                   tm.make_leq(times(3, y), x)}},
  };
  for (const Case& c : cases) {
    Options o;
    o.proofs = true;
    zolv::Configuration cfg = config_for(o);
    zolv::Environment env(&cfg, &tm);
    for (const Term* f : c.fs) env.assert_formula(f);
    ASSERT_EQ(env.check(), 0) << c.what;
    zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
    ASSERT_NE(p, nullptr) << c.what;
    zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
    std::vector<const zolv::ExternalProof*> trees;
    EXPECT_EQ(lemma_trees(pm.get(), trees), 0) << c.what;
    ASSERT_FALSE(trees.empty()) << c.what;
    for (const zolv::ExternalProof* t : trees) {
      ASSERT_EQ(t->get_name(), "la-comb") << c.what;
      EXPECT_EQ(la_replay::replay(tm, t), "") << c.what << "\n" << la_replay::tree_text(t);
      int tried = 0;
      for (const QNumber& factor : {QNumber(2l), QNumber(1l, 3l), QNumber(0l)}) {
        std::vector<std::unique_ptr<zolv::ExternalProof>> store;
        for (int at = 0;; ++at) {
          int which = at;
          const zolv::ExternalProof* alt = scaled(tm, t, which, factor, store);
          if (which >= 0) break;  // no multiplier at this position
          ++tried;
          std::string why = la_replay::replay(tm, alt);
          EXPECT_NE(why, "") << c.what << ": multiplier " << at << " scaled by " << factor.to_str()
                             << " still refutes\n" << la_replay::tree_text(alt);
        }
      }
      EXPECT_GT(tried, 0) << c.what;
    }
  }
}

}  // namespace

namespace {

// Deep stacks of bounds over two reals, several points opened between
// checks and popped a few at a time: the answer must be that of the
// intervals the live bounds leave, worked out here, and a model must
// meet every live bound.
TEST(LraEnvironment, DeepPointStacksOfBoundsAnswerAsTheirIntervals)
{
  struct Bound {
    int var;
    bool upper, strict;
    long value;
  };
  Options plain, proofs, no_deduction, lemmas;
  proofs.proofs = true;
  no_deduction.deduction = false;
  lemmas.lemmas = true;
  const Options table[] = {plain, proofs, no_deduction, lemmas};
  for (unsigned variant = 0; variant < 4; ++variant) {
    TermManager tm;
    const Term* v[2] = {tm.make_constant(tm.make_symbol("x", tm.get_real_type())),
                        tm.make_constant(tm.make_symbol("y", tm.get_real_type()))};
    zolv::Configuration cfg = config_for(table[variant]);
    zolv::Environment env(&cfg, &tm);
    std::mt19937 rng(zolv_test::sweep_seed(91 + static_cast<unsigned>(variant)));
    std::vector<std::vector<Bound>> frames(1);
    std::vector<std::vector<const Term*>> asserted(1);
    int sat = 0, unsat = 0;
    // 400 steps, and on seeds with few checks of one answer more steps
    // until each answer has been checked often enough.
    for (int step = 0; step < 4000 && (step < 400 || sat <= 10 || unsat <= 3); ++step) {
      const unsigned r = rng() % 10;
      if (r < 5) {
        // Bounds drift outwards mostly, so long stacks stay satisfiable.
        Bound b{static_cast<int>(rng() % 2), rng() % 2 == 0, rng() % 3 == 0,
                static_cast<long>(rng() % 40) - 20};
        b.value += b.upper ? 25 : -25;
        if (rng() % 6 == 0) b.value = b.upper ? -b.value / 4 - 3 : -b.value / 4 + 3;
        const Term* n = tm.make_number(static_cast<int>(b.value));
        const Term* f = b.upper ? (b.strict ? tm.make_not(tm.make_leq(n, v[b.var])) : tm.make_leq(v[b.var], n))
                                : (b.strict ? tm.make_not(tm.make_leq(v[b.var], n)) : tm.make_leq(n, v[b.var]));
        env.push_backtrack_point();
        frames.emplace_back(1, b);
        asserted.emplace_back(1, f);
        env.assert_formula(f);
      } else if (r < 8) {
        for (unsigned k = 1 + rng() % 3; k > 0 && frames.size() > 1; --k) {
          env.pop_backtrack_point();
          frames.pop_back();
          asserted.pop_back();
        }
      } else {
        bool feasible = true;
        for (int x = 0; x < 2; ++x) {
          long lo = -1000000, hi = 1000000;
          bool lo_strict = false, hi_strict = false;
          for (const auto& fr : frames)
            for (const Bound& b : fr) {
              if (b.var != x) continue;
              if (b.upper && (b.value < hi || (b.value == hi && b.strict))) {
                hi = b.value;
                hi_strict = b.strict;
              }
              if (!b.upper && (b.value > lo || (b.value == lo && b.strict))) {
                lo = b.value;
                lo_strict = b.strict;
              }
            }
          if (lo > hi || (lo == hi && (lo_strict || hi_strict))) feasible = false;
        }
        const int answer = env.check();
        ASSERT_EQ(answer, feasible ? 1 : 0) << "variant " << variant << " step " << step;
        if (answer == 1) {
          ++sat;
          std::map<const Term*, const Term*> model;
          for (const Term* x : v) {
            const Term* val = env.get_model_value(x);
            model[x] = val ? val : tm.make_number(0);
          }
          for (const auto& fr : asserted)
            for (const Term* f : fr) ASSERT_EQ(folded(tm, f, model), tm.make_true()) << "step " << step;
        } else {
          ++unsat;
        }
      }
    }
    EXPECT_GT(sat, 10) << "variant " << variant;
    EXPECT_GT(unsat, 3) << "variant " << variant;
  }
}

}  // namespace
