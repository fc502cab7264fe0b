// The theory manager over recording test solvers: classification of atoms,
// routing in slot order, conflicts, lemma ids, statistics, enabled slots.
#include <gtest/gtest.h>

#include "zolv/theory/itpclassifier.h"

#include <functional>
#include <memory>
#include <string>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/theorymanager.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using zolv::Term;
using zolv::TheoryLit;
using zolv::TheoryManager;
using zolv::TheorySolver;

// Writes every call into a log shared by all slots.
struct Recorder : TheorySolver {
  Recorder(zolv::TermManager* m, int slot, std::vector<std::string>* log) : TheorySolver(m), slot(slot), log(log) {}
  std::pair<bool, bool> tell_atom(const Term* a) override
  {
    note("tell " + a->to_shallow_str());
    return {true, wants};
  }
  bool assume(TheoryLit l) override
  {
    note(std::string("assume ") + (l.is_negated() ? "!" : "") + l.atom()->to_shallow_str());
    return !refuse;
  }
  bool check(bool approx) override
  {
    note(approx ? "check approx" : "check complete");
    return on_check ? on_check(approx) : true;
  }
  void get_conflict(std::vector<TheoryLit>& out) override
  {
    note("conflict");
    out = conflict;
  }
  void cancel_until(int level) override { note("cancel " + std::to_string(level)); }
  bool has_lemmas() override { return !lemmas.empty(); }
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override
  {
    out = lemmas.back();
    lemmas.pop_back();
    LemmaInfo i = info;
    i.id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++serial));
    return i;
  }
  void retract_lemma(void* id) override
  {
    note("retract lemma " + std::to_string(reinterpret_cast<std::uintptr_t>(id)));
  }
  const char* get_name() const override { return names[slot]; }
  Stats get_stats() const override { return {{"own", "7"}}; }
  void note(const std::string& s) { log->push_back(std::to_string(slot) + ": " + s); }

  static constexpr const char* names[5] = {"R0", "R1", "R2", "R3", "R4"};
  int slot;
  std::vector<std::string>* log;
  bool wants = true, refuse = false;
  std::vector<TheoryLit> conflict;
  std::vector<std::vector<TheoryLit>> lemmas;
  LemmaInfo info;
  int serial = 0;
  std::function<bool(bool)> on_check;
};

struct Recorders : TheoryManager::SolverFactory {
  std::vector<std::string>* log;
  mutable Recorder* made[5] = {};
  TheorySolver* make(int slot, zolv::Configuration::Theory*, zolv::TermManager* m, zolv::DpllSolver*,
                     TheorySolver*) const override
  {
    return made[slot] = new Recorder(m, slot, log);
  }
};

struct ManagerFixture : ::testing::Test {
  zolv::Configuration config;
  zolv::TermManager m;
  std::vector<std::string> log;
  Recorders factory;
  std::unique_ptr<zolv::DpllSolver> dpll;
  std::unique_ptr<TheoryManager> tm;
  const Term* x = m.make_constant(m.make_symbol("x", m.get_int_type()));

  void make()
  {
    factory.log = &log;
    dpll = std::make_unique<zolv::DpllSolver>(&config.dpll, &m);
    tm = std::make_unique<TheoryManager>(&config.theory, &m, dpll.get(), &factory);
    dpll->set_theory_manager(tm.get());
  }
  Recorder& slot(int s) { return *factory.made[s]; }
  int var(const Term* t)
  {
    int v;
    dpll->make_proxy(t, &v);
    return v;
  }
  const Term* le(int c) { return m.make_leq(x, m.make_number(c)); }
  void enable_only(std::initializer_list<int> slots)
  {
    bool* flags[5] = {&config.theory.euf.enabled, &config.theory.la.enabled, &config.theory.bv.enabled,
                      &config.theory.fp.enabled, &config.theory.arr.enabled};
    for (bool* f : flags) *f = false;
    for (int s : slots) *flags[s] = true;
  }
};

TEST_F(ManagerFixture, WithEveryTheoryDisabledNothingIsCalled)
{
  enable_only({});
  make();
  const Term* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  // A theory atom is refused: no solver would decide it.
  try {
    var(le(1));
    ADD_FAILURE() << "a theory atom without a solver was accepted";
  } catch (const TheoryManager::error& e) {
    EXPECT_EQ(std::string(e.what()), "no theory solver for atom: (`<=_int` x 1)");
  }
  int b = var(p);
  EXPECT_TRUE(tm->is_non_theory_var(b));
  tm->check_approx();
  tm->check_complete();
  EXPECT_FALSE(tm->conflict());
  EXPECT_EQ(tm->get_next_implied(), zolv::dpll::lit_Undef);
  EXPECT_FALSE(tm->has_lemmas());
  EXPECT_TRUE(log.empty());
  auto stats = tm->get_stats();
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].first, "");
  EXPECT_EQ(stats[0].second.size(), 2u);
  EXPECT_EQ(tm->get_cardinality_checker(), nullptr);
  EXPECT_EQ(tm->get_fp_bv_combination(), nullptr);
}

TEST_F(ManagerFixture, OnlyTheoryAtomsAreToldAndAssumed)
{
  enable_only({0, 1});
  make();
  const Term* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  const Term* q = m.make_constant(m.make_symbol("q", m.get_bool_type()));
  const Term* others[] = {m.make_true(), m.make_false(), p, m.make_and(p, q), m.make_or(p, q), m.make_not(p),
                          m.make_iff(p, q), x, m.make_plus(x, x)};
  for (const Term* t : others) {
    int v = var(t);
    EXPECT_TRUE(tm->is_non_theory_var(v)) << t->to_shallow_str();
  }
  EXPECT_TRUE(log.empty());
  // The engine passes theory atoms only: assigning every variable routes
  // nothing to a solver.
  dpll->solve();
  for (const std::string& l : log) EXPECT_EQ(l.find("assume"), std::string::npos) << l;
}

TEST_F(ManagerFixture, SolversReceiveAnAtomInSlotOrderAndStopAtAConflict)
{
  enable_only({0, 1, 3});
  make();
  slot(3).wants = false;
  int a = var(le(2));
  const std::string t = le(2)->to_shallow_str();
  EXPECT_EQ(log, (std::vector<std::string>{"0: tell " + t, "1: tell " + t, "3: tell " + t}));
  EXPECT_TRUE(tm->solver_wants(a, 0) && tm->solver_wants(a, 1) && !tm->solver_wants(a, 3));
  log.clear();
  tm->do_assume(zolv::dpll::make_lit(a, true), false);
  EXPECT_EQ(log, (std::vector<std::string>{"0: assume !" + t, "1: assume !" + t}));
  log.clear();
  slot(0).refuse = true;
  slot(0).conflict = {TheoryLit(le(2), true)};
  tm->do_assume(zolv::dpll::make_lit(a, true), false);
  EXPECT_EQ(log, (std::vector<std::string>{"0: assume !" + t}));
  EXPECT_TRUE(tm->conflict());
  // A pending conflict: the checks consult nobody and count nothing.
  log.clear();
  auto before = tm->get_slot_stats(1).total_calls;
  tm->check_approx();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(tm->get_slot_stats(1).total_calls, before);
  std::vector<zolv::dpll::Lit> out;
  tm->get_conflict(out);
  EXPECT_EQ(out, (std::vector<zolv::dpll::Lit>{zolv::dpll::make_lit(a, true)}));
  EXPECT_EQ(tm->get_slot_stats(0).conflicts, 1u);
  tm->cancel_until(0);
  EXPECT_FALSE(tm->conflict());
  EXPECT_EQ(log.back(), "3: cancel 0");
}

TEST_F(ManagerFixture, RetractedLemmaIdsAreHandedOutFirst)
{
  enable_only({1});
  make();
  for (int c = 0; c < 4; ++c) slot(1).lemmas.push_back({TheoryLit(le(c))});
  std::vector<zolv::dpll::Lit> out;
  bool first, second;
  ASSERT_TRUE(tm->has_lemmas());
  EXPECT_EQ(tm->get_lemma(out, &first, &second), 1);
  ASSERT_TRUE(tm->has_lemmas());
  EXPECT_EQ(tm->get_lemma(out, &first, &second), 2);
  EXPECT_FALSE(first);
  tm->retract_lemma(1);
  EXPECT_EQ(log.back(), "1: retract lemma 1");
  ASSERT_TRUE(tm->has_lemmas());
  EXPECT_EQ(tm->get_lemma(out, &first, &second), 1);
  ASSERT_TRUE(tm->has_lemmas());
  EXPECT_EQ(tm->get_lemma(out, &first, &second), 3);
  // The lemma's atom got its variable through the engine.
  EXPECT_EQ(out, (std::vector<zolv::dpll::Lit>{zolv::dpll::make_lit(dpll->proxy_for_term(le(0)), false)}));
}

// A lemma may leave the variables of some new literals to propagation;
// never all of a clause's, or the search could end with it unset.
TEST_F(ManagerFixture, LemmaLiteralsLeftToPropagationKeepADecidedOne)
{
  enable_only({1});
  make();
  // Only a search holds literals back: the next one decides them again.
  tm->begin_solve();
  std::vector<zolv::dpll::Lit> out;
  bool first, second;
  auto decided = [&](const Term* t) { return dpll->is_decision_var(dpll->proxy_for_term(t)); };
  // Second literal propagated only: the first stays a decision.
  slot(1).info.undecided = 2;
  slot(1).lemmas.push_back({TheoryLit(le(0)), TheoryLit(le(1))});
  ASSERT_TRUE(tm->has_lemmas());
  tm->get_lemma(out, &first, &second);
  EXPECT_TRUE(decided(le(0)));
  EXPECT_FALSE(decided(le(1)));
  // Every new literal asked for, none decided otherwise: all decided.
  slot(1).info.undecided = 3;
  slot(1).lemmas.push_back({TheoryLit(le(2)), TheoryLit(le(3))});
  ASSERT_TRUE(tm->has_lemmas());
  tm->get_lemma(out, &first, &second);
  EXPECT_TRUE(decided(le(2)) && decided(le(3)));
  // An existing variable keeps its own: only new ones are left undecided.
  slot(1).info.undecided = 1;
  slot(1).lemmas.push_back({TheoryLit(le(0)), TheoryLit(le(4))});
  ASSERT_TRUE(tm->has_lemmas());
  tm->get_lemma(out, &first, &second);
  EXPECT_TRUE(decided(le(0)) && decided(le(4)));
  // The next search decides every held variable: formulas added between
  // searches may hold the same atoms, and the manager sees only lemmas.
  EXPECT_FALSE(decided(le(1)));
  tm->begin_solve();
  EXPECT_TRUE(decided(le(1)));
}

// A lemma handed out while its other literal is false from a lower level
// implies the held literal at the current level; a conflict that backjumps
// below it undoes the implication and leaves the clause unit, never looked
// at again. The complete check must then decide the held literal (as the
// lemma needs it) before the search answers: left unset, the search
// answered sat with the lemma false, for every theory slot.
// The lemma's second literal is no decision: held back at the lemma's
// request (kind 0), or an atom whose decision follows a variable that is
// none, as the manager's extra interface equalities are (kind 1).
TEST_F(ManagerFixture, AHeldLiteralWhoseImplicationWasLostIsDecidedBeforeSat)
{
  typedef TheorySolver::LemmaInfo LI;
  for (int kind : {0, 1})
  for (int s : {1, 4}) {
    log.clear();
    enable_only({s});
    make();
    const Term *p = le(0), *r = le(1), *q = le(2), *t = le(3), *u = le(4);
    auto lit = [&](const Term* a, bool negated) { return zolv::dpll::make_lit(var(a), negated); };
    std::vector<zolv::dpll::Lit> unit{lit(p, true)}, pair{lit(q, false), lit(t, false)};
    ASSERT_TRUE(dpll->do_add_clause(unit));
    ASSERT_TRUE(dpll->do_add_clause(pair));
    if (kind == 1) dpll->set_decision_var(var(u), false);
    Recorder& rec = slot(s);
    int stage = 0;
    rec.on_check = [&](bool approx) {
      if (approx) return true;
      if (stage == 0 && dpll->decision_level() >= 1) {
        if (kind == 0) {
          rec.info.undecided = 2;
        } else {
          rec.info.flags = LI::DEPENDENCY;
          rec.info.dep = u;
        }
        rec.lemmas.push_back({TheoryLit(p), TheoryLit(r)});
        stage = 1;
        return true;
      }
      if (stage == 1 && dpll->value(lit(r, false)) == zolv::l_True) {
        // r with the decision of level 1: the learnt clause asserts at
        // level 0, below r's implication.
        int d = dpll->value(lit(q, false)) == zolv::l_Undef || dpll->level_of(var(q)) != 1 ? var(t) : var(q);
        rec.conflict = {TheoryLit(r), TheoryLit(dpll->get_proxy_term(d), dpll->var_value(d) == zolv::l_False)};
        stage = 2;
        return false;
      }
      return true;
    };
    ASSERT_TRUE(dpll->solve()) << s;
    EXPECT_EQ(stage, 2) << s << " kind " << kind;
    EXPECT_EQ(dpll->get_model_value(var(p)), zolv::l_False) << s << " kind " << kind;
    EXPECT_EQ(dpll->get_model_value(var(r)), zolv::l_True)
        << "slot " << s << " kind " << kind << ": the lemma p | r is false";
  }
}

TEST_F(ManagerFixture, StatisticsListEnabledSolversByName)
{
  enable_only({1, 4});
  make();
  tm->check_approx();
  tm->check_complete();
  auto stats = tm->get_stats();
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[1].first, "R1");
  EXPECT_EQ(stats[2].first, "R4");
  std::vector<std::pair<std::string, std::string>> want{{"total calls", "2"},  {"complete calls", "1"},
                                                        {"conflicts", "0"},    {"implications", "0"},
                                                        {"explanations", "0"}, {"own", "7"}};
  EXPECT_EQ(stats[1].second, want);
}

TEST(ManagerSlots, DefaultSolversCombinationAndCardinality)
{
  struct Case {
    bool fp, model_generation, euf;
    int arr_mode;
    bool combination, cardinality;
  };
  const Case cases[] = {
      {true, false, true, 0, true, false},
      {false, false, true, 0, false, false},  // FP disabled: no combination
      {true, true, true, 0, true, true},
      {true, false, true, 1, true, true},
      {true, false, false, 1, true, false},  // no EUF: no cardinality checker
  };
  for (const Case& c : cases) {
    zolv::Configuration config;
    zolv::TermManager m;
    config.theory.fp.enabled = c.fp;
    config.model_generation = c.model_generation;
    config.theory.euf.enabled = c.euf;
    config.theory.arr.mode = c.arr_mode;
    zolv::DpllSolver dpll(&config.dpll, &m);
    TheoryManager tm(&config.theory, &m, &dpll);
    EXPECT_EQ(tm.get_fp_bv_combination() != nullptr, c.combination);
    EXPECT_EQ(tm.get_cardinality_checker() != nullptr, c.cardinality);
    EXPECT_FALSE(tm.has_lemmas());
    EXPECT_TRUE(dynamic_cast<zolv::EufStandIn*>(tm.get_solver(0)));
    EXPECT_TRUE(dynamic_cast<zolv::LaStandIn*>(tm.get_solver(1)));
    EXPECT_TRUE(dynamic_cast<zolv::BvStandIn*>(tm.get_solver(2)));
    EXPECT_TRUE(dynamic_cast<zolv::FpStandIn*>(tm.get_solver(3)));
    EXPECT_TRUE(dynamic_cast<zolv::ArrSolverFront*>(tm.get_solver(4)));
    auto* euf = dynamic_cast<zolv::EufStandIn*>(tm.get_solver(0));
    EXPECT_EQ(euf->get_dyn_ack_tags(), std::vector<zolv::SymbolTag::tag>{zolv::SymbolTag::ARRAY_READ});
    // A logger given to the manager reaches every solver.
    zolv::Logger l;
    tm.set_logger(&l);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(tm.get_solver(s)->get_logger(), &l);
  }
}

TEST_F(ManagerFixture, LogLinesCarryThePrefix)
{
  enable_only({1});
  make();
  zolv::Logger l;
  std::ostringstream text;
  l.set_out(&text);
  l.set_verbosity(1);
  l.enable_all_sections(true);
  tm->set_logger(&l);
  int a = var(le(1));
  slot(1).refuse = true;
  slot(1).conflict = {TheoryLit(le(1))};
  tm->do_assume(zolv::dpll::make_lit(a, false), false);
  std::vector<zolv::dpll::Lit> out;
  tm->get_conflict(out);
  EXPECT_EQ(text.str(), "TMANAGER - Conflict: " + std::to_string(a) + " ..\n");
}

}  // namespace

namespace {

TEST_F(ManagerFixture, LemmaFlagsShapeTheNewVariables)
{
  enable_only({1});
  config.model_generation = true;
  make();
  const Term* dep = le(0);
  int parent = var(dep);
  dpll->set_decision_var(parent, false);
  int old = var(le(1));
  typedef TheorySolver::LemmaInfo LI;
  struct Case {
    unsigned char flags;
    bool first, second;
  };
  const Case cases[] = {{LI::PERMANENT, true, true},
                        {LI::PERMANENT | LI::LEARNT_GHOST, true, false},
                        {0, false, false},
                        {LI::NO_INTERFACE_TERMS | LI::DEPENDENCY | LI::PROBLEM_VARS, false, false}};
  int c = 10;
  for (const Case& k : cases) {
    slot(1).info.flags = k.flags;
    slot(1).info.dep = dep;
    const Term* fresh = le(c++);
    slot(1).lemmas.push_back({TheoryLit(le(1), true), TheoryLit(fresh)});
    ASSERT_TRUE(tm->has_lemmas());
    std::vector<zolv::dpll::Lit> out;
    bool first = !k.first, second = !k.second;
    tm->get_lemma(out, &first, &second);
    EXPECT_EQ(first, k.first) << int(k.flags);
    EXPECT_EQ(second, k.second) << int(k.flags);
    int v = dpll->proxy_for_term(fresh);
    ASSERT_GE(v, 0);
    EXPECT_EQ(out, (std::vector<zolv::dpll::Lit>{zolv::dpll::make_lit(old, true), zolv::dpll::make_lit(v, false)}));
    bool special = k.flags & LI::DEPENDENCY;
    EXPECT_EQ(tm->is_manager_made(v), special);
    EXPECT_EQ(dpll->is_problem_var(v), special);
    // The dependency makes the new variable follow its non-decision parent.
    EXPECT_EQ(dpll->is_decision_var(v), !special);
    // An old variable of the lemma is left as it was.
    EXPECT_FALSE(tm->is_manager_made(old));
    EXPECT_TRUE(dpll->is_decision_var(old));
  }
  EXPECT_FALSE(tm->collection_suspended());
}

TEST_F(ManagerFixture, InterpolationGroupsOfNewLemmaVariables)
{
  enable_only({1});
  make();
  zolv_test::TableGroups classifier;
  tm->set_classifier(&classifier);
  typedef TheorySolver::LemmaInfo LI;
  const Term* dep = le(0);
  int parent = var(dep);
  classifier.atom_groups[parent] = {1, 3};
  int old = var(le(1));
  auto lemma = [&](unsigned char flags, const Term* term, const Term* fresh) {
    slot(1).info.flags = flags;
    slot(1).info.dep = term;
    slot(1).lemmas.push_back({TheoryLit(le(1), true), TheoryLit(fresh)});
    std::vector<zolv::dpll::Lit> out;
    bool first, second;
    if (!tm->has_lemmas()) return -2;
    tm->get_lemma(out, &first, &second);
    return dpll->proxy_for_term(fresh);
  };
  // With the lemma's term: the groups of that term's variable.
  int v = lemma(LI::ITP_GROUPS, dep, le(20));
  EXPECT_EQ(classifier.atom_groups[v], (std::set<int>{1, 3}));
  // Without one: the groups the atom itself fits.
  const Term* lone = le(21);
  classifier.term_groups[lone] = {0, 2};
  v = lemma(LI::ITP_GROUPS, nullptr, lone);
  EXPECT_EQ(classifier.atom_groups[v], (std::set<int>{0, 2}));
  // Without the flag nothing is classified; an old variable is left alone.
  v = lemma(0, dep, le(22));
  EXPECT_EQ(classifier.atom_groups.count(v), 0u);
  EXPECT_EQ(classifier.atom_groups.count(old), 0u);
  tm->set_classifier(nullptr);
}

TEST_F(ManagerFixture, PureLiteralFilteringKeepsContradictingPolarities)
{
  enable_only({1});
  config.theory.pure_literal_filtering = true;
  make();
  zolv::Logger l;
  std::ostringstream text;
  l.set_out(&text);
  l.set_verbosity(2);
  l.enable_all_sections(true);
  tm->set_logger(&l);
  zolv::PolarityChecker pc(&m);
  tm->set_polarity_checker(&pc);
  const Term* a = le(1);
  int v = var(a);
  pc.add_formula(a);
  log.clear();
  tm->do_assume(zolv::dpll::make_lit(v, true), true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(text.str(), "TMANAGER - filtering out !" + m.to_shallow_str_literal(a) + "\n");
  // Unfiltered calls and the polarity the atom has go through.
  tm->do_assume(zolv::dpll::make_lit(v, true), false);
  tm->do_assume(zolv::dpll::make_lit(v, false), true);
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
