// The lazy solver driven by hand as the theory manager would: atoms queued
// and encoded at full checks, the trail re-asserted in the inner solver,
// conflicts read back as outer literals of the trail, interface equalities,
// proofs, statistics, models, backtrack points and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/terms/peer_run.h"
#include "unit/zolv/theory/fp/fp_cases.h"
#include "unit/zolv/theory/fp/fp_random.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/fp/fpbvlazysolver.h"
#include "zolv/theory/fp/fpsolverinterface.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/itpclassifier.h"
#include "unit/zolv/theory/table_classifier.h"

namespace {

using namespace fp_test;
using zolv::Configuration;
using zolv::TheoryEq;
using zolv::TheoryLit;
using zolv::fp::FpBvLazySolver;

void sort_lits(std::vector<TheoryLit>& v)
{
  std::sort(v.begin(), v.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
}

// An equality of the theory combination with one reason literal.
struct Explained : TheoryEq {
  Explained(const Term* a, const Term* b, TheoryLit why) : TheoryEq(a, b), why(why) {}
  bool explain(std::vector<TheoryLit>& out, zolv::dpll::proof::TheoryProof** p) override
  {
    out.push_back(why);
    if (p) *p = nullptr;
    return true;
  }
  TheoryEq* new_copy() const override { return new Explained(*this); }
  void destroy() override { delete this; }
  TheoryLit why;
};

struct Lazy : ::testing::Test {
  Lazy() { make(); }
  void make()
  {
    solver = std::make_unique<FpBvLazySolver>(&cfg.theory.fp, &tm);
    solver->set_logger(&logger);
    logger.set_out(&log);
  }
  const Term* var(const std::string& name, const zolv::DataType* type)
  {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  // Tells and assumes at a new level.
  void push_lit(const Term* atom, bool positive = true)
  {
    ASSERT_TRUE(solver->tell_atom(atom).first) << atom->to_shallow_str();
    solver->new_decision_level();
    EXPECT_TRUE(solver->assume(TheoryLit(atom, !positive)));
  }
  std::string stat(const std::string& name) const
  {
    for (const auto& [n, v] : solver->get_stats())
      if (n == name) return v;
    return "";
  }
  bool on_trail(TheoryLit l) const { return std::find(trail.begin(), trail.end(), l) != trail.end(); }

  TermManager tm;
  Configuration cfg;
  zolv::Logger logger;
  std::ostringstream log;
  std::unique_ptr<FpBvLazySolver> solver;
  std::vector<TheoryLit> trail;
  const zolv::DataType* F = tm.get_fp_type(5, 10);
  const Term* x = var("x", F);
  const Term* y = var("y", F);
  const Term* z = var("z", F);
};

TEST_F(Lazy, WhichAtomsAreTakenAndWhenTheyAreEncoded)
{
  logger.set_verbosity(4);
  logger.enable_all_sections(true);
  EXPECT_EQ(solver->tell_atom(var("p", tm.get_bool_type())), std::make_pair(false, false));
  EXPECT_NE(log.str().find("FP:BV - don't have to handle this!: "), std::string::npos) << log.str();
  const Term* b1 = var("b1", tm.get_bv_type(4));
  EXPECT_EQ(solver->tell_atom(tm.make_equal(b1, b1)), std::make_pair(false, false));
  const Term* r1 = var("r1", tm.get_fprounding_type());
  const Term* r2 = var("r2", tm.get_fprounding_type());
  for (const Term* a : std::vector<const Term*>{tm.make_fp_lt(x, y), tm.make_fp_le(x, y), tm.make_fp_equal(x, y), tm.make_fp_isnan(x),
                        tm.make_fp_isinf(x), tm.make_fp_iszero(x), tm.make_fp_issubnormal(x), tm.make_equal(x, y),
                        tm.make_equal(r1, r2)})
    EXPECT_EQ(solver->should_handle(a), true) << a->to_shallow_str();
  // Told and retracted before any full check: never encoded.
  const Term* a = tm.make_fp_lt(x, y);
  const Term* b = tm.make_fp_isnan(y);
  EXPECT_TRUE(solver->tell_atom(a).first);
  EXPECT_TRUE(solver->tell_atom(b).first);
  EXPECT_EQ(solver->num_pending(), 2u);
  solver->retract_atom(b);
  EXPECT_EQ(solver->num_pending(), 1u);
  EXPECT_FALSE(solver->has_atom(a));
  EXPECT_TRUE(solver->check(false));
  EXPECT_TRUE(solver->has_atom(a));
  EXPECT_FALSE(solver->has_atom(b));
  EXPECT_EQ(solver->get_encoder().get_cached(b), nullptr);
  // A backtrack point encodes what is queued.
  EXPECT_TRUE(solver->tell_atom(b).first);
  solver->push_backtrack_point();
  EXPECT_TRUE(solver->has_atom(b));
  EXPECT_EQ(solver->num_pending(), 0u);
  solver->pop_backtrack_point();
}

TEST_F(Lazy, ConflictsNameTrailLiterals)
{
  push_lit(tm.make_fp_lt(x, y));
  push_lit(tm.make_fp_isnan(z));
  push_lit(tm.make_fp_lt(y, x));
  trail = {TheoryLit(tm.make_fp_lt(x, y)), TheoryLit(tm.make_fp_isnan(z)), TheoryLit(tm.make_fp_lt(y, x))};
  // Approximate checks do nothing, even on an inconsistent trail.
  EXPECT_TRUE(solver->check(true));
  EXPECT_EQ(stat("fpbv calls"), "0");
  EXPECT_FALSE(solver->has_atom(trail[0].atom()));
  EXPECT_FALSE(solver->check(false));
  EXPECT_EQ(stat("fpbv calls"), "1");
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  ASSERT_FALSE(out.empty());
  for (TheoryLit l : out) EXPECT_TRUE(on_trail(l)) << l.atom()->to_shallow_str();
  EXPECT_TRUE(std::find(out.begin(), out.end(), trail[0]) != out.end());
  EXPECT_TRUE(std::find(out.begin(), out.end(), trail[2]) != out.end());
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);  // proofs off
  // Back to two levels: consistent again; the inner solver was left at its
  // level 0 after each check.
  solver->cancel_until(2);
  EXPECT_EQ(solver->trail_size(), 2u);
  EXPECT_FALSE(solver->has_constraint(trail[2].atom()));
  EXPECT_TRUE(solver->has_constraint(trail[0].atom()));
  EXPECT_TRUE(solver->check(false));
  EXPECT_EQ(solver->get_inner()->get_level_marks().size(), 0u);
  // The model: x < y and z NaN.
  zolv::IEEEFloat::format f{5, 10};
  QNumber bx, by, bz;
  ASSERT_TRUE(tm.is_number(solver->get_model_value(x)->get_symbol(), &bx));
  ASSERT_TRUE(tm.is_number(solver->get_model_value(y)->get_symbol(), &by));
  ASSERT_TRUE(tm.is_number(solver->get_model_value(z)->get_symbol(), &bz));
  EXPECT_TRUE(zolv::IEEEFloat::from_bits(bx, f) < zolv::IEEEFloat::from_bits(by, f));
  EXPECT_TRUE(zolv::IEEEFloat::from_bits(bz, f).is_nan());
  EXPECT_FALSE(solver->equal_in_model(x, y));
  EXPECT_TRUE(solver->equal_in_model(x, x));
  // Statistics: the call count first, then the inner solver's, prefixed.
  const auto stats = solver->get_stats();
  ASSERT_GT(stats.size(), 1u);
  EXPECT_EQ(stats[0], std::make_pair(std::string("fpbv calls"), std::string("2")));
  for (std::size_t i = 1; i < stats.size(); ++i) EXPECT_EQ(stats[i].first.rfind("fpbv ", 0), 0u);
}

// Two atoms with one encoding (x = y and y = x fold to the same inner
// equality): the conflict names the atom that was assumed.
TEST_F(Lazy, SharedEncodingsReadBackAsAssumed)
{
  const Term* e1 = tm.make_equal(x, y);
  const Term* e2 = tm.make_equal(y, x);
  ASSERT_NE(e1, e2);
  push_lit(e1);
  push_lit(e2, false);
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  sort_lits(out);
  std::vector<TheoryLit> want{TheoryLit(e1), TheoryLit(e2, true)};
  sort_lits(want);
  EXPECT_EQ(out, want);
}

TEST_F(Lazy, InterfaceEqualities)
{
  const Term* one = fp_const(tm, {5, 10}, 15 << 10);
  const Term* two = fp_const(tm, {5, 10}, 16 << 10);
  TheoryEq before(one, two);
  EXPECT_TRUE(solver->assume(&before));  // no floating-point interface term yet
  push_lit(tm.make_fp_lt(x, y));
  solver->notify_interface_term(x);
  EXPECT_TRUE(solver->has_alien_terms());
  TheoryEq same(x, x);
  EXPECT_TRUE(solver->assume(&same));
  EXPECT_EQ(solver->trail_size(), 1u);
  TheoryEq contradictory(one, two);
  EXPECT_FALSE(solver->assume(&contradictory));
  EXPECT_FALSE(solver->check(true));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out{TheoryLit(x)};
  solver->get_conflict(out);
  EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(x)});  // the base equality adds no reasons
  EXPECT_TRUE(solver->check(false));
  // x = y against x < y: the equality's literal is explained away when
  // the equality has an explanation, and stays when it has none.
  const TheoryLit why(var("why", tm.get_bool_type()));
  solver->new_decision_level();
  Explained eq(x, y, why);
  EXPECT_TRUE(solver->assume(&eq));
  EXPECT_EQ(solver->trail_size(), 2u);
  EXPECT_FALSE(solver->check(false));
  out.clear();
  solver->get_conflict(out);
  sort_lits(out);
  std::vector<TheoryLit> want{TheoryLit(tm.make_fp_lt(x, y)), why};
  sort_lits(want);
  EXPECT_EQ(out, want);
  solver->cancel_until(1);
  solver->new_decision_level();
  TheoryEq bare(y, x);
  EXPECT_TRUE(solver->assume(&bare));
  EXPECT_FALSE(solver->check(false));
  out.clear();
  solver->get_conflict(out);
  sort_lits(out);
  want = {TheoryLit(tm.make_fp_lt(x, y)), TheoryLit(zolv::make_interface_equality(&tm, x, y))};
  sort_lits(want);
  EXPECT_EQ(out, want);
  solver->cancel_until(1);
  EXPECT_EQ(solver->trail_size(), 1u);
  EXPECT_TRUE(solver->check(false));
  // A retracted marker atom clears the flag.
  solver->cancel_until(0);
  solver->retract_atom(tm.make_fp_lt(x, y));
  EXPECT_FALSE(solver->has_alien_terms());
}

TEST_F(Lazy, ProofsListTheConflict)
{
  cfg.proof_generation = true;
  make();
  push_lit(tm.make_fp_isnan(x));
  push_lit(tm.make_fp_lt(x, y));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  zolv::proof::Proof* p = solver->get_conflict_proof();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(solver->get_conflict_proof(), nullptr);
  auto* fp_proof = dynamic_cast<zolv::fp::FpBvProof*>(p);
  ASSERT_NE(fp_proof, nullptr);
  EXPECT_EQ(fp_proof->lits, out);
  p->decr_ref();
}

TEST_F(Lazy, ModelsAndRefusals)
{
  const Term* r = var("r", tm.get_fprounding_type());
  const Term* r2 = var("r2", tm.get_fprounding_type());
  // r = r folds away inside, but r's word is kept to the five codes, so
  // it is bit-blasted and reads as a mode.
  push_lit(tm.make_equal(r, r));
  EXPECT_TRUE(solver->check(false));
  const Term* alone = solver->get_model_value(r);
  ASSERT_NE(alone, nullptr);
  EXPECT_TRUE(zolv::fp::is_concrete_rounding(&tm, alone));
  push_lit(tm.make_equal(r, r2), false);
  EXPECT_TRUE(solver->check(false));
  const Term* vr = solver->get_model_value(r);
  const Term* vr2 = solver->get_model_value(r2);
  ASSERT_TRUE(vr && vr2);
  EXPECT_TRUE(zolv::fp::is_concrete_rounding(&tm, vr));
  EXPECT_NE(vr, vr2);
  EXPECT_EQ(solver->get_model_value(var("never", F)), nullptr);
  EXPECT_EQ(solver->get_model_value(var("b", tm.get_bool_type())), nullptr);
}

// A conflict of an interpolated part is split along its AB-mixed interface
// equalities: x = y through the common z is x = z and z = y, the other
// literals as they were; what has no split is refused by name.
TEST_F(Lazy, ConflictsSplitAlongMixedEqualities)
{
  using Status = zolv::itp::TheoryClassifier::Status;
  const Term* xy = zolv::make_interface_equality(&tm, x, y);
  const Term* ltx = tm.make_fp_lt(x, z);
  const Term* lty = tm.make_fp_lt(z, y);
  zolv_test::TableClassifier cls;
  cls.term_status[ltx] = Status::A_LOCAL;
  cls.term_status[lty] = Status::B_LOCAL;
  zolv::itp::EqItpMap map(&tm);
  map.insert(xy, {x, y, z});
  auto* conflict = new zolv::fp::FpBvProof();
  conflict->lits = {TheoryLit(ltx), TheoryLit(xy), TheoryLit(lty, true)};
  auto [a, b] = solver->split_mixed_proof(&cls, conflict, &map);
  EXPECT_EQ(b, nullptr);
  auto* split = dynamic_cast<zolv::fp::FpBvProof*>(a);
  ASSERT_NE(split, nullptr);
  EXPECT_NE(split, conflict);
  std::vector<TheoryLit> want{TheoryLit(ltx), TheoryLit(zolv::make_interface_equality(&tm, x, z)),
                              TheoryLit(zolv::make_interface_equality(&tm, y, z)), TheoryLit(lty, true)};
  EXPECT_EQ(split->lits, want);
  a->decr_ref();
  // Without a map the proof is its own split, with a reference more.
  auto [same, none] = solver->split_mixed_proof(&cls, conflict, nullptr);
  EXPECT_EQ(same, conflict);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(conflict->get_refcount(), 2);
  same->decr_ref();
  auto refused = [&](std::vector<TheoryLit> lits, zolv::proof::Proof* p = nullptr) {
    zolv::fp::FpBvProof q;
    q.lits = std::move(lits);
    try {
      solver->split_mixed_proof(&cls, p ? p : &q, &map);
    } catch (const zolv::Exception& e) {
      return std::string(e.what());
    }
    return std::string("split");
  };
  EXPECT_EQ(refused({TheoryLit(xy, true)}), "FpBvLazySolver: can't split a negated AB-mixed equality");
  cls.term_status[lty] = Status::AB_MIXED;
  EXPECT_EQ(refused({TheoryLit(ltx), TheoryLit(lty)}), "FpBvLazySolver: can't split an AB-mixed atom");
  zolv::proof::Proof* plain = new zolv::proof::Proof();
  EXPECT_EQ(refused({}, plain), "FpBvLazySolver: not a floating-point conflict proof");
  plain->decr_ref();
  conflict->decr_ref();
}

// A request the interval solver cannot prove (its literals are consistent)
// ends with its message and leaves the solver as it was: the trail and the
// next checks answer as on a solver that was never asked.
TEST_F(Lazy, FailedInterpolationRequestLeavesTheSolverUnchanged)
{
  cfg.theory.fp.interpolation_mode = 1;
  make();
  const Term* lt = tm.make_fp_lt(x, y);
  const Term* gt = tm.make_fp_lt(y, x);
  push_lit(lt);
  ASSERT_TRUE(solver->check(false));
  zolv_test::TableClassifier cls;
  cls.status[lt] = zolv::itp::TheoryClassifier::A_LOCAL;
  cls.term_status[lt] = zolv::itp::TheoryClassifier::A_LOCAL;
  zolv::fp::FpBvProof consistent;
  consistent.lits = {TheoryLit(lt)};
  std::string got;
  try {
    solver->get_theory_interpolant(&cls, &consistent);
  } catch (const zolv::Exception& e) {
    got = e.what();
  }
  EXPECT_EQ(got, "Impossible to get an unsat proof with ACDCL");
  EXPECT_EQ(solver->trail_size(), 1u);
  EXPECT_TRUE(solver->check(false));
  push_lit(gt);
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  sort_lits(out);
  std::vector<TheoryLit> want{TheoryLit(lt), TheoryLit(gt)};
  sort_lits(want);
  EXPECT_EQ(out, want);
  solver->cancel_until_last();
  EXPECT_TRUE(solver->check(false));
}

// The combination as the inner solver sees it: each inner term is asked
// back under the outer term it was made for.
struct LazyTestRecordingCombination : zolv::FpBvCombination {
  void tell_term(const Term*) override {}
  void retract_term(const Term*) override {}
  void get_bits_value(const Term* t, std::vector<zolv::lbool>& values) override
  {
    asked.push_back(t);
    values.clear();
  }
  void get_bits(const Term* t, std::vector<const Term*>& bits) override
  {
    asked.push_back(t);
    bits.clear();
  }
  const Term* get_bit(const Term* t, std::size_t) override
  {
    asked.push_back(t);
    return nullptr;
  }
  bool debug_has_bit(const Term*) override { return false; }
  std::vector<const Term*> asked;
};

// An inner term the outer solver never told has no outer term: asking the
// combination for it is an error that names it, not a lookup past the map.
TEST_F(Lazy, InnerTermsWithoutAnOuterOneAreRefused)
{
  LazyTestRecordingCombination comb;
  solver->set_fp_bv_combination(&comb);
  const Term* atom = tm.make_fp_lt(x, y);
  push_lit(atom);
  EXPECT_TRUE(solver->check(false));
  const Term* inner = solver->get_encoder().get_cached(atom);
  ASSERT_NE(inner, nullptr);
  FpBvLazySolver::FpBvEncCombination view(solver.get());
  std::vector<const Term*> bits;
  view.get_bits(inner, bits);
  ASSERT_EQ(comb.asked, std::vector<const Term*>{atom});

  TermManager* bm = solver->get_bv_manager();
  const Term* stray = bm->make_constant(bm->make_symbol("stray_word", bm->get_bv_type(7)));
  struct Ask {
    const char* what;
    void (*run)(FpBvLazySolver::FpBvEncCombination&, const Term*);
  };
  const Ask asks[] = {
      {"get_bits",
       [](FpBvLazySolver::FpBvEncCombination& v, const Term* t) {
         std::vector<const Term*> b;
         v.get_bits(t, b);
       }},
      {"get_bits_value",
       [](FpBvLazySolver::FpBvEncCombination& v, const Term* t) {
         std::vector<zolv::lbool> b;
         v.get_bits_value(t, b);
       }},
      {"get_bit", [](FpBvLazySolver::FpBvEncCombination& v, const Term* t) { v.get_bit(t, 0); }},
  };
  for (const Ask& a : asks) {
    try {
      a.run(view, stray);
      ADD_FAILURE() << a.what << " took an inner term without an outer one";
    } catch (const zolv::TheorySolver::error& e) {
      EXPECT_NE(std::string(e.what()).find("stray_word"), std::string::npos) << a.what << ": " << e.what();
    }
  }
  EXPECT_EQ(comb.asked, std::vector<const Term*>{atom});
  solver->set_fp_bv_combination(nullptr);
}

// An atom whose encoding folds to a constant still counts: not x = x is a
// conflict on its own, though the inner solver takes no constant atom.
TEST_F(Lazy, ConstantEncodingsStillCount)
{
  const Term* same = tm.make_equal(x, x);
  ASSERT_NE(same, tm.make_true());
  push_lit(same, false);
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(same, true)});
}

// Atoms told inside a backtrack point lose their inner clauses at its pop;
// an atom still told is encoded again, so that its literal still counts.
TEST_F(Lazy, BacktrackPoints)
{
  const Term* a = tm.make_fp_lt(x, y);
  const Term* b = tm.make_fp_lt(y, x);
  ASSERT_TRUE(solver->tell_atom(a).first);
  solver->push_backtrack_point();
  ASSERT_TRUE(solver->tell_atom(b).first);
  EXPECT_TRUE(solver->check(false));
  EXPECT_TRUE(solver->has_atom(b));
  solver->pop_backtrack_point();
  EXPECT_FALSE(solver->has_atom(b));
  solver->new_decision_level();
  solver->assume(TheoryLit(a));
  solver->assume(TheoryLit(b));
  EXPECT_FALSE(solver->check(false));
  std::vector<TheoryLit> out;
  solver->get_conflict(out);
  sort_lits(out);
  std::vector<TheoryLit> want{TheoryLit(a), TheoryLit(b)};
  sort_lits(want);
  EXPECT_EQ(out, want);
}

TEST_F(Lazy, EveryInnerBitBlasterAgrees)
{
  // y + y (exact) equals 4.0 and y is not 2.0: unsat; without the second
  // literal sat with y = 2.0.
  const Term* two = fp_const(tm, {5, 10}, 16 << 10);
  const Term* four = fp_const(tm, {5, 10}, 17 << 10);
  const Term* sum = tm.make_fp_add(tm.make_fprounding_even(), y, y);
  for (int mode = 0; mode <= 2; ++mode) {
    cfg.theory.fp.bv.bit_blast_mode = mode;
    make();
    push_lit(tm.make_fp_equal(sum, four));
    ASSERT_TRUE(solver->check(false)) << mode;
    EXPECT_EQ(solver->get_model_value(y), two) << mode;
    push_lit(tm.make_fp_equal(y, two), false);
    EXPECT_FALSE(solver->check(false)) << mode;
  }
}

TEST(LazyFront, ModeZeroMakesTheLazySolver)
{
  TermManager tm;
  Configuration cfg;
  cfg.theory.fp.mode = 0;
  zolv::DpllSolver dpll(&cfg.dpll, &tm);
  zolv::FPSolverInterface front(&cfg.theory.fp, &tm, &dpll);
  ASSERT_NE(dynamic_cast<FpBvLazySolver*>(front.get_solver()), nullptr);
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
  EXPECT_EQ(front.tell_atom(tm.make_fp_isnan(x)), std::make_pair(true, true));
  EXPECT_EQ(front.get_stats().at(0).first, "fpbv calls");
}

}  // namespace

namespace {

using fp_test::FpGen;

// Conjunctions of random literals (the generator's atoms without
// uninterpreted functions) decided by the lazy solver alone: verdicts
// against z3, every sat model asserted back into z3 with the conjunction.
TEST(LazyRandom, ConjunctionsAgreeWithZ3)
{
  const std::string z3 = zolv_test::find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 not installed";
  TermManager tm;
  FpGen gen(tm, zolv_test::sweep_seed(93));
  std::mt19937 rng(zolv_test::sweep_seed(93));
  const int rounds = std::getenv("QORVY_SWEEPS") ? 400 : 12;
  std::string script = "(set-option :print-success false)\n(set-option :timeout 10000)\n";
  std::vector<std::string> ours, texts;
  auto print = [&](const Term* f) {
    std::ostringstream out;
    zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_FP", "").print_formula(out, f);
    std::string body;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);)
      if (l.rfind("(set-", 0) != 0) body += l + "\n";
    return body;
  };
  // Past the fixed rounds only while too few conjunctions were decided, or
  // one verdict is missing (a fresh seed may draw other shapes).
  auto wanting = [&] {
    const auto sat = std::count(ours.begin(), ours.end(), "sat");
    return ours.size() <= static_cast<std::size_t>(rounds / 4) || sat == 0 ||
           sat == static_cast<std::ptrdiff_t>(ours.size());
  };
  for (int k = 0; k < rounds || (wanting() && k < 8 * rounds); ++k) {
    Configuration cfg;
    FpBvLazySolver solver(&cfg.theory.fp, &tm);
    std::vector<const Term*> stack{gen.formula()}, atoms, leaves;
    std::set<const Term*> seen;
    bool foreign = false;
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t).second) continue;
      const zolv::Symbol* s = t->get_symbol();
      if (tm.is_uninterpreted_function(s)) foreign = true;
      if (solver.should_handle(t)) atoms.push_back(t);
      const zolv::DataType* type = s->get_output_type();
      if (t->get_arity() == 0 && tm.is_constant(s) && !tm.is_number(s, nullptr) &&
          !zolv::fp::is_concrete_rounding(&tm, t) &&
          (tm.is_fp_type(type, nullptr, nullptr) || tm.is_fprounding_type(type)))
        leaves.push_back(t);
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
    }
    if (foreign || atoms.empty()) continue;
    const Term* conj = tm.make_true();
    solver.new_decision_level();
    for (const Term* a : atoms) {
      const bool neg = rng() % 2;
      ASSERT_TRUE(solver.tell_atom(a).first);
      solver.assume(TheoryLit(a, neg));
      conj = tm.make_and(conj, neg ? tm.make_not(a) : a);
    }
    bool sat = false;
    try {
      sat = solver.check(false);
    } catch (const zolv::Exception&) {
      continue;  // operators the encoder refuses
    }
    const std::string text = print(conj);
    texts.push_back(text);
    ours.push_back(sat ? "sat" : "unsat");
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (sat) {
      const Term* with = conj;
      for (const Term* c : leaves) {
        const Term* v = solver.get_model_value(c);
        if (v) with = tm.make_and(with, tm.make_equal(c, v));
      }
      script += "(push 1)\n" + print(with) + "(check-sat)\n(pop 1)\n";
    } else {
      std::vector<TheoryLit> out;
      solver.get_conflict(out);
      // The conflict alone must be unsat too.
      const Term* core = tm.make_true();
      for (TheoryLit l : out) core = tm.make_and(core, l.is_negated() ? tm.make_not(l.atom()) : l.atom());
      script += "(push 1)\n" + print(core) + "(check-sat)\n(pop 1)\n";
    }
  }
  ASSERT_GT(ours.size(), static_cast<std::size_t>(rounds / 4));
  const std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2"}, script);
  ASSERT_EQ(lines.size(), 2 * ours.size()) << "z3 answered too little";
  int sats = 0;
  for (std::size_t k = 0; k < ours.size(); ++k) {
    sats += ours[k] == "sat";
    if (lines[2 * k] != "unknown") {
      EXPECT_EQ(lines[2 * k], ours[k]) << texts[k];
    }
    const std::string& second = lines[2 * k + 1];
    if (second != "unknown") {
      EXPECT_EQ(second, ours[k] == "sat" ? "sat" : "unsat")
          << (ours[k] == "sat" ? "z3 refutes the model\n" : "the conflict is satisfiable\n") << texts[k];
    }
  }
  EXPECT_GT(sats, 0);
  EXPECT_LT(sats, static_cast<int>(ours.size()));
}

}  // namespace
