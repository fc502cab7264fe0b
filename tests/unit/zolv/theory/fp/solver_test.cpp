// The eager solver on term-built fixtures: arithmetic circuits with
// variable operands and symbolic rounding modes bit-blasted into a fresh
// DPLL engine (values against the software float), the solver's contract
// (atoms, interface equalities, conflicts, implications, models, refusals),
// the encoder's structure, the term predicates and the front.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/theory/fp/fp_cases.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpbveagersolver.h"
#include "zolv/theory/fp/fpsolverinterface.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/utils/configsetter.h"

namespace {

using namespace fp_test;
using zolv::Configuration;
using zolv::DpllSolver;
using zolv::TheoryEq;
using zolv::TheoryLit;
using zolv::fp::FpBvEagerSolver;
using zolv::fp::FpBvEncoder;

// A source manager without folding (atoms reach the solver as built), an
// engine and the solver.
struct Fixture {
  // The mode is written into cfg before the solver is built from a pointer to it. The engine comes
  // before the solver too, because the solver receives the raw dpll pointer.
  explicit Fixture(int bit_blast_mode = 2)
  {
    cfg.theory.fp.bv.bit_blast_mode = bit_blast_mode;
    dpll = std::make_unique<DpllSolver>(&cfg.dpll, &tm);
    solver = std::make_unique<FpBvEagerSolver>(&cfg.theory.fp, &tm, dpll.get());
    solver->set_logger(&logger);
    logger.set_out(&log);
  }
  // Tells the atom and asserts it (or its negation).
  void assert_atom(const Term* atom, bool positive = true)
  {
    // The atom is told first, so that the engine has a variable for it when proxy_for_term asks
    // below. A failed ASSERT here leaves this helper but not the calling test, which runs on with
    // the failure recorded.
    auto r = solver->tell_atom(atom);
    ASSERT_TRUE(r.first) << atom->to_shallow_str();
    const int v = dpll->proxy_for_term(atom);
    ASSERT_GE(v, 0);
    const zolv::bv::BvLit l = zolv::bv::bvlit_of_var(v);
    // The sink's clause buffer is overwritten with a single literal, so nothing left in it from an
    // earlier clause survives. The unit clause then forces the atom's variable true, or false when
    // positive is false.
    solver->get_sink().d_clause.assign(1, positive ? l : -l);
    solver->get_sink().add_clause();
  }
  const Term* var(const std::string& name, const zolv::DataType* type)
  {
    return tm.make_constant(tm.make_symbol(name, type));
  }

  // Declaration order matters: members are destroyed in reverse, so the solver goes before the
  // engine, and both go before the configuration, the term manager and the log stream whose
  // addresses they or the logger were given.
  TermManager tm;
  Configuration cfg;
  zolv::Logger logger;
  std::ostringstream log;
  std::unique_ptr<DpllSolver> dpll;
  std::unique_ptr<FpBvEagerSolver> solver;
};

std::uint64_t bits_of(TermManager& tm, const Term* v)
{
  // A null or non-numeral term is recorded as a failure but does not stop the test: ASSERT macros
  // need a void function, and this one returns a value. The && keeps a null v from being
  // dereferenced.
  QNumber q;
  EXPECT_TRUE(v && tm.is_number(v->get_symbol(), &q));
  return u64(q);
}

// The software float's value of a case.
std::uint64_t reference(const Case& c)
{
  // This manager has its own simplifier switched on, so building the case over constants folds it
  // to a numeral, which bits_of needs. The fixture's manager has no simplifier, which keeps the
  // two computations apart.
  TermManager ref;
  zolv::StdTermSimplifier simp(&ref);
  ref.set_simplifier(&simp);
  ref.enable_simplifications(true);
  return bits_of(ref, build_const(ref, c));
}

// Circuits over variables: x = a, y = b, r = mode, z = op(r, x, y) in one
// engine per format, every case side by side; the rounding mode is a
// variable, so the symbolic-mode circuit is what decides.
void run_circuits(const Fmt& f, int bit_blast_mode, std::size_t per_op)
{
  // One engine holds the whole batch: each case adds its own variables and unit constraints, a
  // single solve decides them together, and the model is then compared case by case with the
  // software float.
  Fixture fx(bit_blast_mode);
  TermManager& tm = fx.tm;
  const zolv::DataType* F = tm.get_fp_type(f.e, f.m);
  // The seed argument depends on the format, for example 77 + 5 + 10 = 92 for half precision.
  // Formats with the same e + m pass the same argument.
  std::mt19937_64 rng(zolv_test::sweep_seed(static_cast<unsigned>(77 + f.e + f.m)));
  std::vector<std::uint64_t> vals = specials(f);
  std::vector<std::pair<Case, const Term*>> cases;
  int k = 0;
  for (Op op : {Op::NEG, Op::ADD, Op::SUB, Op::MUL, Op::DIV, Op::CAST, Op::FROM_SBV, Op::FROM_UBV})
    for (std::size_t i = 0; i < per_op; ++i) {
      const bool from_word = op == Op::FROM_SBV || op == Op::FROM_UBV;
      // Braced initializers are evaluated left to right, so the order of the rng draws is fixed
      // and a given seed yields the same cases. Operand a starts as a special value, while b is
      // random bits of the format.
      Case c{op, static_cast<int>(rng() % kModes), f, vals[rng() % vals.size()], rng() & f.mask(), f, 8};
      // Odd rounds replace the special operand with random bits. With per_op = 1 there is only
      // round 0, so a stays special.
      if (i % 2) c.a = rng() & f.mask();
      if (op == Op::CAST) c.to = formats()[rng() % 4];
      // The word operand must fit the 8-bit type used below, so higher bits are dropped: 0x3c01
      // becomes 0x01.
      if (from_word) c.a &= 0xff;
      // The running number keeps variable names apart across operations and rounds, as the cases
      // share one engine and must not constrain each other.
      const std::string n = std::to_string(k++);
      const Term* x = fx.var("x" + n, from_word ? tm.get_bv_type(8) : F);
      const Term* y = fx.var("y" + n, F);
      const Term* r = fx.var("r" + n, tm.get_fprounding_type());
      const Term* z = fx.var("z" + n, tm.get_fp_type(result_format(c).e, result_format(c).m));
      const Term* xc = from_word ? tm.make_bv_number(qnum(c.a), 8) : fp_const(tm, f, c.a);
      // For the word conversions no equality x = xc is asserted: it would be a bit-vector
      // equality, which this solver declines, and assert_atom would fail on it. The numeral goes
      // straight into the operation instead.
      if (!from_word) fx.assert_atom(tm.make_equal(x, xc));
      fx.assert_atom(tm.make_equal(y, fp_const(tm, f, c.b)));
      fx.assert_atom(tm.make_equal(r, rounding(tm, c.rm)));
      // This is term equality, not fp.eq, so z can equal a NaN result. With fp.eq such a case
      // would make the whole batch unsatisfiable.
      fx.assert_atom(tm.make_equal(z, build(tm, c, from_word ? xc : x, y, r)));
      cases.push_back({c, z});
    }
  // The constraints merely define fresh variables, so the batch must be satisfiable. One wrongly
  // encoded case can fail here for the whole batch, before any value is compared.
  ASSERT_TRUE(fx.dpll->solve());
  for (auto& [c, z] : cases) {
    const Fmt rf = result_format(c);
    const std::uint64_t got = bits_of(tm, fx.solver->get_model_value(z));
    const std::uint64_t want = reference(c);
    // For NaN just the class is compared, because the bit pattern that stands for it may differ
    // between the two sides. Other results must match bit for bit, including the sign of zero.
    if (rf.is_nan(want))
      EXPECT_TRUE(rf.is_nan(got)) << smt_case(c);
    else
      EXPECT_EQ(got, want) << smt_case(c) << " mode " << bit_blast_mode;
  }
}

TEST(EagerCircuits, SmallFormatsEveryBitBlaster)
{
  // Three modes, four formats, eight operations and four rounds make 3 * 4 * 8 * 4 = 384 cases,
  // solved in twelve engines of 32 cases.
  for (int mode = 0; mode <= 2; ++mode)
    for (const Fmt& f : {formats()[0], formats()[1], formats()[2], formats()[3]}) run_circuits(f, mode, 4);
}

TEST(EagerCircuits, SingleAndDoublePrecision)
{
  // One round per operation keeps these wide circuits to eight cases per format, with bit-blasting
  // mode 2 alone.
  run_circuits(formats()[4], 2, 1);
  run_circuits(formats()[5], 2, 1);
}

// ---------------------------------------------------------------------------
// The solver's contract

struct Contract : ::testing::Test {
  // fx must stay the first member: tm refers into it, and F, x and y are built through tm in
  // declaration order.
  Fixture fx;
  TermManager& tm = fx.tm;
  const zolv::DataType* F = tm.get_fp_type(5, 10);
  const Term* x = fx.var("x", F);
  const Term* y = fx.var("y", F);
};

TEST_F(Contract, WhichAtomsAreHandled)
{
  // The refusal message checked below reaches the log only with the verbosity raised and the
  // sections enabled, so this precedes the first tell_atom.
  fx.logger.set_verbosity(4);
  fx.logger.enable_all_sections(true);
  EXPECT_EQ(fx.solver->tell_atom(tm.make_fp_lt(x, x)), std::make_pair(true, true));
  const Term* p = fx.var("p", tm.get_bool_type());
  EXPECT_EQ(fx.solver->tell_atom(p), std::make_pair(false, false));
  EXPECT_NE(fx.log.str().find("FP:BV - don't have to handle this!: "), std::string::npos) << fx.log.str();
  const Term* r1 = fx.var("r1", tm.get_fprounding_type());
  const Term* r2 = fx.var("r2", tm.get_fprounding_type());
  EXPECT_EQ(fx.solver->tell_atom(tm.make_equal(r1, r2)), std::make_pair(true, true));
  const Term* b1 = fx.var("b1", tm.get_bv_type(4));
  const Term* b2 = fx.var("b2", tm.get_bv_type(4));
  // Equalities are sorted by the type of their operands: rounding modes belong to this solver, as
  // just seen, whereas bit-vectors do not, and the atom is left to others.
  EXPECT_EQ(fx.solver->tell_atom(tm.make_equal(b1, b2)), std::make_pair(false, false));
  // fp.lt x x is unsatisfiable.
  fx.assert_atom(tm.make_fp_lt(x, x));
  // The atom was already told at the top of the test, so assert_atom also checks that telling it
  // again is accepted.
  EXPECT_FALSE(fx.dpll->solve());
}

TEST_F(Contract, InterfaceEqualities)
{
  TheoryEq before(x, y);
  // Without a registered interface term the assumption is simply accepted, even though x = y has
  // not been encoded.
  EXPECT_TRUE(fx.solver->assume(&before));  // no interface term yet
  fx.assert_atom(tm.make_fp_le(x, y));
  fx.solver->notify_interface_term(x);
  fx.solver->notify_interface_term(y);
  // Two different numerals: false at once, the conflict is the equality's
  // explanation alone (the base equality has none).
  const Term* one = fp_const(tm, {5, 10}, 15 << 10);
  // With a 10-bit fraction and bias 15, the pattern 15 << 10 is 1.0 and 16 << 10 is 2.0.
  const Term* two = fp_const(tm, {5, 10}, 16 << 10);
  TheoryEq contradictory(one, two);
  EXPECT_FALSE(fx.solver->assume(&contradictory));
  std::vector<TheoryLit> out;
  fx.solver->get_conflict(out);
  EXPECT_TRUE(out.empty());
  // The refused assumption leaves no trace: a check straight after it succeeds.
  EXPECT_TRUE(fx.solver->check(false));
  // An open equality is implied once, its explanation taken once and only
  // when required.
  TheoryEq eq(x, y);
  EXPECT_TRUE(fx.solver->assume(&eq));
  // The same interface equality again before the queue is drained.
  TheoryEq again(y, x);
  // The operands are swapped, yet just one literal comes out of the queue below, so both orders
  // count as the same equality.
  EXPECT_TRUE(fx.solver->assume(&again));
  const TheoryLit l = fx.solver->get_next_implied();
  ASSERT_NE(l, zolv::tlit_Undef);
  EXPECT_EQ(fx.solver->get_next_implied(), zolv::tlit_Undef);
  // Asking without requiring returns false and does not use up the explanation. The required
  // request then gets it, and a repeat returns false because it has been taken.
  EXPECT_FALSE(fx.solver->get_explanation(l, false, out));
  EXPECT_TRUE(fx.solver->get_explanation(l, true, out));
  EXPECT_FALSE(fx.solver->get_explanation(l, true, out));
  // The equality constant false in the engine: assume answers true, the
  // next check false with the negated literal in the conflict.
  const int w = fx.dpll->proxy_for_term(l.atom());
  ASSERT_GE(w, 0);
  // The unit clause makes the implied atom false, and the solve that follows puts this value into
  // the engine, where the later check finds it.
  fx.solver->get_sink().d_clause.assign(1, -zolv::bv::bvlit_of_var(w));
  fx.solver->get_sink().add_clause();
  ASSERT_TRUE(fx.dpll->solve());
  ASSERT_EQ(fx.dpll->var_value(w), zolv::l_False);
  // The model keeps x <= y with x != y, so x < y.
  const std::uint64_t vx = bits_of(tm, fx.solver->get_model_value(x));
  const std::uint64_t vy = bits_of(tm, fx.solver->get_model_value(y));
  // fp.le is false on NaN, so both values are numbers here, and unequal terms must then show
  // different bit patterns.
  EXPECT_NE(vx, vy);
  EXPECT_TRUE(fx.solver->assume(&eq));
  EXPECT_FALSE(fx.solver->check(false));
  // The vector was also passed to the explanation calls above, so it is emptied to make the count
  // of one speak for this conflict alone.
  out.clear();
  fx.solver->get_conflict(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], l.negate());
  // After backtracking nothing is pending.
  EXPECT_TRUE(fx.solver->assume(&eq));
  // The equality was assumed again but its implied literal not fetched. Backtracking to level 0
  // must drop both, or the queue would deliver a stale literal and the check would fail against
  // the false value.
  fx.solver->cancel_until(0);
  EXPECT_EQ(fx.solver->get_next_implied(), zolv::tlit_Undef);
  EXPECT_TRUE(fx.solver->check(false));
}

TEST_F(Contract, ModelValuesAndRefusals)
{
  const Term* r = fx.var("r", tm.get_fprounding_type());
  const Term* r2 = fx.var("r2", tm.get_fprounding_type());
  fx.assert_atom(tm.make_equal(r, r2), false);
  // Telling without asserting is enough to get x and y encoded, so that they have bits to read.
  fx.solver->tell_atom(tm.make_equal(x, y));
  // Nothing solved yet: every bit reads 0, so +0 and nearest-even.
  EXPECT_EQ(fx.solver->get_model_value(x), fp_const(tm, {5, 10}, 0));
  // The values are defaults until a solve: r reads as nearest-even although r != r2 is already
  // asserted, so a model is meaningful only after solve returns true.
  EXPECT_EQ(fx.solver->get_model_value(r), tm.make_fprounding_even());
  ASSERT_TRUE(fx.dpll->solve());
  const Term* vr = fx.solver->get_model_value(r);
  const Term* vr2 = fx.solver->get_model_value(r2);
  ASSERT_TRUE(vr && vr2);
  EXPECT_TRUE(zolv::fp::is_concrete_rounding(&tm, vr));
  EXPECT_NE(vr, vr2);
  // u and v occur in no atom told to the solver, so there is nothing to compare and the answer is
  // false, not an error.
  EXPECT_FALSE(fx.solver->equal_in_model(fx.var("u", F), fx.var("v", F)));
  std::vector<TheoryLit> out;
  // A literal the solver has not implied has no explanation, and the request is declined by the
  // return value.
  EXPECT_FALSE(fx.solver->get_explanation(TheoryLit(x), false, out));
  try {
    // Proofs and interpolants are refused by exception, unlike the explanation above. The
    // ADD_FAILURE lines are reached only if nothing is thrown.
    fx.solver->get_conflict_proof();
    ADD_FAILURE() << "a proof was made";
  } catch (const zolv::TheorySolver::error& e) {
    EXPECT_STREQ(e.what(), "can't produce proofs");
  }
  try {
    fx.solver->get_theory_interpolant(nullptr, nullptr);
    ADD_FAILURE() << "an interpolant was made";
  } catch (const zolv::TheorySolver::error& e) {
    EXPECT_STREQ(e.what(), "fp: interpolation not supported");
  }
}

// An interface equality that an atom already blasted: the equality's
// literal is tied to the same bit, so that both agree in every model.
TEST_F(Contract, InterfaceEqualityAlreadyBlasted)
{
  const Term* atom = tm.make_equal(x, y);
  fx.solver->tell_atom(atom);
  // Registering one side is enough for the equality to be taken up: y is not registered, yet a
  // literal is implied below.
  fx.solver->notify_interface_term(x);
  TheoryEq eq(x, y);
  EXPECT_TRUE(fx.solver->assume(&eq));
  const TheoryLit l = fx.solver->get_next_implied();
  ASSERT_NE(l, zolv::tlit_Undef);
  const int w = fx.dpll->proxy_for_term(l.atom());
  const int a = fx.dpll->proxy_for_term(atom);
  // The two must be different variables, otherwise the clauses below would contradict each other
  // trivially and the test would prove nothing about the link.
  ASSERT_NE(w, a);
  // The solver ties the interface literal to the atom's bit itself: asserting
  // them apart must be unsatisfiable.
  fx.solver->get_sink().d_clause.assign(1, zolv::bv::bvlit_of_var(w));
  fx.solver->get_sink().add_clause();
  fx.solver->get_sink().d_clause.assign(1, -zolv::bv::bvlit_of_var(a));
  fx.solver->get_sink().add_clause();
  EXPECT_FALSE(fx.dpll->solve());
}

// ---------------------------------------------------------------------------
// The encoder's structure

TEST(EncoderStructure, CacheTrailLeavesAndNames)
{
  // src owns the floating-point terms and dst the bit-vector encodings. Simplification is on in
  // dst alone, which lets encodings of constant atoms fold to true or false there.
  TermManager src, dst;
  zolv::StdTermSimplifier simp(&dst);
  dst.set_simplifier(&simp);
  dst.enable_simplifications(true);
  FpBvEncoder enc(&src, &dst);
  const zolv::DataType* F = src.get_fp_type(3, 4);
  const Term* x = src.make_constant(src.make_symbol("x", F));
  const Term* y = src.make_constant(src.make_symbol("y", F));
  const Term* sum = src.make_fp_add(src.make_fprounding_even(), x, y);
  const Term* atom = src.make_fp_lt(sum, x);
  // The list starts with a stale entry to show that the encoder clears it: the count after the
  // call covers new side conditions only.
  std::vector<const Term*> side{x};
  const Term* e = enc.get_bv_encoding(atom, &side);
  EXPECT_EQ(side.size(), 2u);  // the canonical NaN of x and of y
  const Term* e2 = enc.get_bv_encoding(atom, &side);
  EXPECT_EQ(e, e2);
  // Side conditions are handed out once, when a term is first encoded. A cached answer comes with
  // none, so the caller has to keep the first ones.
  EXPECT_TRUE(side.empty());
  // The atom was cached after its subterms, so retracting up to it removes it and leaves the
  // encodings of sum and x in place.
  enc.retract_upto(atom);
  EXPECT_EQ(enc.get_cached(atom), nullptr);
  EXPECT_NE(enc.get_cached(sum), nullptr);
  EXPECT_NE(enc.get_cached(x), nullptr);

  // Opaque leaves: their arguments stay unencoded.
  const Term* c = src.make_constant(src.make_symbol("c", src.get_bool_type()));
  const Term* u = src.make_constant(src.make_symbol("u", F));
  const Term* ite = src.make_term_ite(c, u, x);
  const Term* arr = src.make_constant(src.make_symbol("a", src.get_array_type(F, F)));
  const Term* w = src.make_constant(src.make_symbol("w", F));
  const Term* read = src.make_array_read(arr, w);
  const Term* v = src.make_constant(src.make_symbol("v", F));
  const Term* app = src.make_uninterpreted_function(src.make_symbol("f", src.get_function_type({F}, F)), {v});
  // The if-then-else, the array read and the application each become a fresh constant whose name
  // starts with .fp.f, with one side condition apiece. rfind with position 0 tests the prefix.
  for (const Term* t : {ite, read, app}) {
    const Term* k = enc.get_bv_encoding(t, &side);
    EXPECT_EQ(dst.to_shallow_str_literal(k).rfind(".fp.f", 0), 0u) << dst.to_shallow_str_literal(k);
    EXPECT_EQ(side.size(), 1u);
  }
  // u, w and v occur only inside those leaves, so an entry for one of them would mean the encoder
  // had descended. x is no such probe, having been encoded earlier.
  EXPECT_EQ(enc.get_cached(u), nullptr);
  EXPECT_EQ(enc.get_cached(w), nullptr);
  EXPECT_EQ(enc.get_cached(v), nullptr);

  // NaN = NaN holds, +0 = -0 does not.
  const Term* nan = src.make_fp_nan(3, 4);
  EXPECT_EQ(enc.get_bv_encoding(src.make_equal(nan, src.make_fp_nan(3, 4)), &side), dst.make_true());
  const Term* pz = fp_const(src, {3, 4}, 0);
  // The format has 1 + 3 + 4 = 8 bits, so 0x80 sets the sign alone and gives -0. Term equality
  // tells the zeros apart, while fp.eq below does not.
  const Term* nz = fp_const(src, {3, 4}, 0x80);
  EXPECT_EQ(enc.get_bv_encoding(src.make_equal(pz, nz), &side), dst.make_false());
  EXPECT_EQ(enc.get_bv_encoding(src.make_fp_equal(pz, nz), &side), dst.make_true());

  // fp.to_sbv is a fresh bit-vector leaf, reported once.
  std::vector<const Term*> fresh{x};
  // With nothing new the call returns false and leaves the vector as it was, so callers must go by
  // the result and not by the contents.
  EXPECT_FALSE(enc.get_new_bv_terms(fresh));
  EXPECT_EQ(fresh.size(), 1u);
  const Term* to_bv = src.make_fp_to_bv(6, src.make_fprounding_zero(), x);
  const Term* k = enc.get_bv_encoding(to_bv, &side);
  EXPECT_EQ(dst.to_shallow_str_literal(k).rfind(".fp.bv", 0), 0u);
  ASSERT_TRUE(enc.get_new_bv_terms(fresh));
  // A successful call replaces the old contents: x is gone and only the new term remains.
  EXPECT_EQ(fresh, std::vector<const Term*>{to_bv});
  EXPECT_FALSE(enc.get_new_bv_terms(fresh));

  // The same term-level if-then-else in two calls: two constants.
  const Term* b = src.make_constant(src.make_symbol("b", src.get_bv_type(5)));
  enc.get_new_bv_terms(fresh);
  // The same b is converted to two formats, (3, 4) and (4, 3). They are different terms, so the
  // second is encoded anew and not answered from the cache.
  const Term* c1 = src.make_fp_from_sbv(3, 4, src.make_fprounding_even(), b);
  const Term* c2 = src.make_fp_from_sbv(4, 3, src.make_fprounding_even(), b);
  std::vector<const Term*> s1, s2;
  enc.get_bv_encoding(c1, &s1);
  enc.get_bv_encoding(c2, &s2);
  // Collects the names of leaf constants containing .fp.i from a list of side conditions. Shared
  // subterms may be visited repeatedly, which the set absorbs.
  auto ite_names = [&](const std::vector<const Term*>& s) {
    std::set<std::string> names;
    std::vector<const Term*> stack(s.begin(), s.end());
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
      const std::string text = dst.to_shallow_str_literal(t);
      if (t->get_arity() == 0 && text.find(".fp.i") != std::string::npos) names.insert(text);
    }
    return names;
  };
  const std::set<std::string> n1 = ite_names(s1), n2 = ite_names(s2);
  ASSERT_EQ(n1.size(), 1u);
  ASSERT_EQ(n2.size(), 1u);
  // The names must differ, or the side conditions of the two calls would constrain one constant in
  // two ways.
  EXPECT_NE(*n1.begin(), *n2.begin());
}

TEST(EncoderStructure, FormatsWithoutIeeeMeaningAreRefused)
{
  // Such a format is refused where the sort is made, so no encoder meets it.
  TermManager src;
  try {
    (void)src.get_fp_type(3, 0);
    // Reached only if the format was accepted. The message expected below counts the hidden bit,
    // so 0 fraction bits appear as 1.
    ADD_FAILURE() << "made";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("floating-point format (3, 1) is not supported"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------
// Term predicates

TEST(TermPredicates, Table)
{
  TermManager tm;
  const zolv::DataType* F = tm.get_fp_type(5, 10);
  const zolv::DataType* R = tm.get_fprounding_type();
  const Term* x = tm.make_constant(tm.make_symbol("x", F));
  const Term* y = tm.make_constant(tm.make_symbol("y", F));
  const Term* r = tm.make_constant(tm.make_symbol("r", R));
  const Term* b = tm.make_constant(tm.make_symbol("b", tm.get_bv_type(16)));
  const Term* rf = tm.make_uninterpreted_function(tm.make_symbol("g", tm.get_function_type({F}, R)), {x});
  const Term* ff = tm.make_uninterpreted_function(tm.make_symbol("f", tm.get_function_type({F}, F)), {x});
  const Term* ubv = tm.make_fp_from_ubv(5, 10, r, b);
  struct Row {
    const Term* t;
    // The three answers are independent. fp.to_bv is alien without being terminal, the conversion
    // from a word is terminal without being alien, and applications are both. An equality is
    // judged by its operands' type: between bit-vectors it is alien even with a floating-point
    // term beneath.
    bool alien, terminal, concrete;
  };
  const Row rows[] = {
      {tm.make_equal(x, y), false, false, false},
      {tm.make_equal(tm.make_fp_as_ieeebv(x), b), true, false, false},
      {r, false, true, false},
      {rf, true, true, false},
      {ff, true, true, false},
      {tm.make_fprounding_plus_inf(), false, true, true},
      {ubv, false, true, false},
      {tm.make_fp_add(r, x, y), false, false, false},
      {tm.make_fp_to_bv(8, r, x), true, false, false},
      {b, true, true, false},
      {tm.make_term_ite(tm.make_fp_lt(x, y), x, y), false, true, false},
  };
  for (const Row& row : rows) {
    const std::string s = row.t->to_shallow_str();
    EXPECT_EQ(zolv::fp::is_alien(&tm, row.t), row.alien) << s;
    EXPECT_EQ(zolv::fp::is_terminal(&tm, row.t), row.terminal) << s;
    EXPECT_EQ(zolv::fp::is_concrete_rounding(&tm, row.t), row.concrete) << s;
  }
}

TEST(TermPredicates, EvaluateWithModel)
{
  TermManager tm;
  zolv::StdTermSimplifier simp(&tm);
  tm.set_simplifier(&simp);
  // The simplifier is attached but off, so t is kept as built. The evaluation may need folding,
  // and the checks below demand that the setting is off again afterwards.
  tm.enable_simplifications(false);
  const Fmt f{5, 10};
  const zolv::DataType* F = tm.get_fp_type(f.e, f.m);
  const Term* x = tm.make_constant(tm.make_symbol("x", F));
  const Term* y = tm.make_constant(tm.make_symbol("y", F));
  // The atom reads x * 2.0 < y, rounding toward zero. With x = 1.0 the product is exactly 2.0, so
  // y = 4.0 gives true and y = 2.0 gives false, the comparison being strict.
  const Term* t = tm.make_fp_lt(tm.make_fp_mul(tm.make_fprounding_zero(), x, fp_const(tm, f, 16 << 10)), y);
  zolv::hsh::HashMap<const Term*, zolv::IEEEFloat> model;
  model[x] = zolv::IEEEFloat::from_bits(qnum(15 << 10), {f.e, f.m});  // 1.0
  EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, model, t), nullptr);  // y has no value
  // The marks are scratch space shared through the manager. They must be clear even after the
  // early exit for the missing value, or the next traversal would take terms as already visited.
  auto clear = [&] {
    for (bool m : tm.shared_marks)
      if (m) return false;
    return true;
  };
  EXPECT_TRUE(clear());
  EXPECT_FALSE(tm.simplifications_enabled());
  model[y] = zolv::IEEEFloat::from_bits(qnum(17 << 10), {f.e, f.m});  // 4.0 > 2.0
  EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, model, t), tm.make_true());
  model[y] = zolv::IEEEFloat::from_bits(qnum(16 << 10), {f.e, f.m});  // 2.0
  EXPECT_EQ(zolv::fp::evaluate_with_model(&tm, model, t), tm.make_false());
  EXPECT_TRUE(clear());
  EXPECT_FALSE(tm.simplifications_enabled());
}

// ---------------------------------------------------------------------------
// The front

TEST(Front, ModesAndForwarding)
{
  TermManager tm;
  Configuration cfg;
  DpllSolver dpll(&cfg.dpll, &tm);
  zolv::FPSolverInterface front(&cfg.theory.fp, &tm, &dpll);
  EXPECT_STREQ(front.get_name(), "fp");
  ASSERT_NE(dynamic_cast<FpBvEagerSolver*>(front.get_solver()), nullptr);
  // Kept by the front, not passed on.
  zolv::PolarityChecker* checker = reinterpret_cast<zolv::PolarityChecker*>(&cfg);
  // The pointer is merely an address to compare. It does not point to a real checker and must not
  // be dereferenced.
  front.set_polarity_checker(checker);
  EXPECT_EQ(front.get_polarity_checker(), checker);
  EXPECT_EQ(front.get_solver()->get_polarity_checker(), nullptr);
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_fp_type(8, 23)));
  EXPECT_EQ(front.tell_atom(tm.make_fp_isnan(x)), std::make_pair(true, true));
  // The mode decides which solver a front creates at construction, so a new front is built after
  // each change. The name stays "fp" whichever solver is behind it.
  cfg.theory.fp.mode = 2;
  {
    zolv::FPSolverInterface interval(&cfg.theory.fp, &tm, &dpll);
    EXPECT_NE(dynamic_cast<zolv::fp::FpAcdclSolver*>(interval.get_solver()), nullptr);
    EXPECT_STREQ(interval.get_name(), "fp");
  }
  cfg.theory.fp.mode = 0;
  {
    zolv::FPSolverInterface lazy(&cfg.theory.fp, &tm, &dpll);
    EXPECT_STREQ(lazy.get_name(), "fp");
  }
  // These values lie just outside the accepted range 0 to 2, and the constructor must throw and
  // name the offending value.
  for (int mode : {-1, 3}) {
    cfg.theory.fp.mode = mode;
    try {
      zolv::FPSolverInterface other(&cfg.theory.fp, &tm, &dpll);
      ADD_FAILURE() << "mode " << mode << " made a solver";
    } catch (const zolv::TheorySolver::error& e) {
      EXPECT_NE(std::string(e.what()).find("theory.fp.mode " + std::to_string(mode)), std::string::npos) << e.what();
    }
  }
  zolv::ConfigurationSetter setter;
  setter.initialize_options();
  // The option parser has to reject the value by itself, before a front exists. Both load and
  // update_config are inside the try, so either may be the one that throws.
  try {
    std::istringstream text("theory.fp.mode = 3\n");
    setter.load(text, 2);
    Configuration c;
    setter.update_config(&c);
    ADD_FAILURE() << "mode 3 accepted";
  } catch (const zolv::Exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("invalid value for option theory.fp.mode", 0), 0u) << e.what();
  }
}

}  // namespace
