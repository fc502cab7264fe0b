// Models through the C interface checked against the asserted formulas:
// random problems over Booleans, bit-vectors, an uninterpreted sort and
// uninterpreted functions over it (functions over bit-vectors have no
// solver yet), with the units and definitions that top-level
// substitution eliminates. Every asserted formula is evaluated by the
// test's own evaluator from the iterated pairs, every value the interface
// gives for a subterm must equal the evaluator's, and z3 (when its library
// is installed) must find the formulas satisfiable together with the model,
// and unsatisfiable where we answer so.
#include <gtest/gtest.h>

#include <gmp.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "api_support.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/terms/smtlibprinter.h"

#ifdef QORVY_HAVE_LIBZ3
#include <z3.h>
#endif

using api_test::Env;

namespace {

const unsigned kWidth = 8;

// Random term generator over small pools, four constants of each kind, so that separate assertions
// often speak of the same constant and interact. It borrows the Env and must not outlive it.
struct Problem {
  explicit Problem(Env& e, unsigned seed) : e(e), env(e.env), rng(seed)
  {
    zolv_type B = zolv_get_bool_type(env), W = zolv_get_bv_type(env, kWidth);
    U = zolv_get_simple_type(env, "U");
    for (int i = 0; i < 4; ++i) {
      std::string k = std::to_string(i);
      bools.push_back(e.bool_const("b" + k));
      bvs.push_back(zolv_make_constant(env, zolv_declare_function(env, ("x" + k).c_str(), W)));
      us.push_back(zolv_make_constant(env, zolv_declare_function(env, ("u" + k).c_str(), U)));
    }
    // The function type takes an array of argument sorts and its length. Both functions have the
    // single argument sort U, so the address of U serves as an array of one.
    g = zolv_declare_function(env, "g", zolv_get_function_type(env, &U, 1, U));
    p = zolv_declare_function(env, "p", zolv_get_function_type(env, &U, 1, B));
  }

  // Gives 0 to n - 1, so n must not be 0. Each call uses up one draw of rng: adding or removing a
  // pick shifts the later choices of the same seed.
  unsigned pick(unsigned n) { return static_cast<unsigned>(rng() % n); }

  // A numeral between 0 and 255: 1u << 8 is 256, and pick stays below it, so the decimal text fits
  // the width.
  zolv_term number()
  {
    return zolv_make_bv_number(env, std::to_string(pick(1u << kWidth)).c_str(), kWidth, 10);
  }

  // Random bit-vector term nested at most depth operators deep along its own recursion. Depth 0
  // forces a leaf, and above that one draw in three stops early. A leaf is a constant in three
  // cases of four, otherwise a numeral. Both operands are built before the operator is picked, so
  // negation leaves b unused.
  zolv_term bv(int depth)
  {
    if (depth == 0 || pick(3) == 0) return pick(4) ? bvs[pick(4)] : number();
    zolv_term a = bv(depth - 1), b = bv(depth - 1);
    switch (pick(8)) {
      case 0: return zolv_make_bv_plus(env, a, b);
      case 1: return zolv_make_bv_minus(env, a, b);
      case 2: return zolv_make_bv_and(env, a, b);
      case 3: return zolv_make_bv_or(env, a, b);
      case 4: return zolv_make_bv_xor(env, a, b);
      case 5: return zolv_make_bv_not(env, a);
      // Joins the low half of a, on top, with the high half of b, so the result is 4 + 4 = 8 bits
      // wide again. With a = 0x12 and b = 0x34 it is 0x23.
      case 6:
        return zolv_make_bv_concat(env, zolv_make_bv_extract(env, 3, 0, a), zolv_make_bv_extract(env, 7, 4, b));
      // bv and atom call each other. The condition is built at depth 0, where the atom's operands
      // are leaves, and this keeps the recursion finite.
      default: return zolv_make_term_ite(env, atom(0), a, b);
    }
  }

  // Term of the sort U: a constant under at most depth applications of g. u(2) can reach g(g(u1))
  // but stops at each level with an even chance.
  zolv_term u(int depth)
  {
    if (depth == 0 || pick(2) == 0) return us[pick(4)];
    zolv_term a = u(depth - 1);
    return zolv_make_uf(env, g, &a);
  }

  // Atom whose operands go down to the given depth. Both sides of an equality come from the same
  // generator, either bv or u, so their sorts agree.
  zolv_term atom(int depth)
  {
    switch (pick(6)) {
      case 0: return bools[pick(4)];
      case 1: return zolv_make_bv_ult(env, bv(depth), bv(depth));
      case 2: return zolv_make_bv_sleq(env, bv(depth), bv(depth));
      case 3: return zolv_make_equal(env, bv(depth), bv(depth));
      case 4: return zolv_make_equal(env, u(depth), u(depth));
      default: {
        zolv_term a = u(depth);
        return zolv_make_uf(env, p, &a);
      }
    }
  }

  // Random Boolean structure over atoms of depth 1. A leaf is negated half of the time; inner
  // nodes are a conjunction, a disjunction, an equivalence or a negation that drops b.
  zolv_term formula(int depth)
  {
    if (depth == 0 || pick(3) == 0) return pick(2) ? atom(1) : zolv_make_not(env, atom(1));
    zolv_term a = formula(depth - 1), b = formula(depth - 1);
    switch (pick(4)) {
      case 0: return zolv_make_and(env, a, b);
      case 1: return zolv_make_or(env, a, b);
      case 2: return zolv_make_iff(env, a, b);
      default: return zolv_make_not(env, a);
    }
  }

  // What top-level substitution eliminates: literals of constants,
  // definitions of constants, equalities of the sort's terms.
  zolv_term unit()
  {
    // Nothing keeps the right-hand side free of the constant being defined, so x1 = not x1 can
    // come up, and two units may give one constant different numerals. Such clashes are one source
    // of the unsatisfiable answers the test counts at its end.
    switch (pick(5)) {
      case 0: return pick(2) ? bools[pick(4)] : zolv_make_not(env, bools[pick(4)]);
      case 1: return zolv_make_iff(env, bools[pick(4)], formula(1));
      case 2: return zolv_make_equal(env, bvs[pick(4)], bv(2));
      case 3: return zolv_make_equal(env, us[pick(4)], u(2));
      default: return zolv_make_equal(env, bvs[pick(4)], number());
    }
  }

  Env& e;
  zolv_env env;
  std::mt19937 rng;
  zolv_type U;
  std::vector<zolv_term> bools, bvs, us;
  zolv_decl g, p;
};

// The text belongs to the caller, so it is copied into a string before it is freed. A null result
// is shown as "(null)" rather than passed to the string constructor.
std::string repr(zolv_term t)
{
  char* s = zolv_term_repr(t);
  std::string out = s ? s : "(null)";
  zolv_free(s);
  return out;
}

// The value of any term of the problems from the model's pairs, by the
// operators' own meaning. Values are the interface's value terms, which
// are hash-consed: equal values are equal handles.
class Evaluator {
 public:
  // The pairs are held by reference and keyed by term id. The map must outlive the evaluator and
  // stay unchanged, since results already in memo would not follow a change.
  Evaluator(zolv_env env, const std::map<size_t, zolv_term>& pairs) : env(env), pairs(pairs) {}

  // Entry to the recursion: value looks in memo and otherwise calls compute, which asks value for
  // the arguments. A shared subterm is therefore computed once. The entry is written after compute
  // returns because compute fills the same map on the way.
  zolv_term value(zolv_term t)
  {
    auto hit = memo.find(t.repr);
    if (hit != memo.end()) return hit->second;
    zolv_term v = compute(t);
    memo[t.repr] = v;
    return v;
  }
  // The memo doubles as the list of subterms that the evaluation reached. Arguments skipped by a
  // short-circuit or by the branch an if-then-else did not take are absent unless another path met
  // them.
  const std::map<void*, zolv_term>& values() const { return memo; }
  // Reason of the first failed step, empty when there was none. It has to be checked beside the
  // value: a failure yields false, and a negation above it would turn that into true.
  std::string failure;

 private:
  zolv_term boolean(bool b) { return b ? zolv_make_true(env) : zolv_make_false(env); }
  bool truth(zolv_term t) { return zolv_term_is_true(env, value(t)) != 0; }
  zolv_term arg(zolv_term t, size_t i) { return zolv_term_get_arg(t, i); }
  // Width of a bit-vector term. w starts at 0, which is what stays for a term whose type has no
  // width to report, such as a Boolean.
  unsigned width(zolv_term t)
  {
    size_t w = 0;
    zolv_is_bv_type(env, zolv_term_get_type(t), &w);
    return static_cast<unsigned>(w);
  }
  // Reads the value of t as an unsigned integer through a GMP rational whose numerator is the
  // number. When the value is no numeral, the reason is recorded and 0 comes back so that the
  // evaluation can finish.
  std::uint64_t bits(zolv_term t)
  {
    zolv_term v = value(t);
    mpq_t q;
    mpq_init(q);
    std::uint64_t r = 0;
    if (zolv_term_to_number(env, v, q) == 0)
      r = mpz_get_ui(mpq_numref(q));
    else
      fail("not a numeral: " + repr(v));
    mpq_clear(q);
    return r;
  }
  zolv_term bv(std::uint64_t x, unsigned w)
  {
    // Reduces modulo 2^w, which lets the operators compute in plain 64-bit arithmetic: at w = 8,
    // 250 + 10 = 260 becomes 4, and 3 - 5 wraps around and becomes 254. A width of 64 has its own
    // case because shifting a 64-bit integer by 64 is undefined.
    x &= w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1;
    return zolv_make_bv_number(env, std::to_string(x).c_str(), w, 10);
  }
  std::int64_t sgn(std::uint64_t x, unsigned w)
  {
    // Two's complement reading of x: at w = 8, 200 has bit 7 set and becomes 200 - 256 = -56,
    // while 100 stays 100. x must already be reduced to w bits, and w must be at least 1.
    return (x >> (w - 1)) & 1 ? static_cast<std::int64_t>(x) - (std::int64_t(1) << w) : static_cast<std::int64_t>(x);
  }
  zolv_term fail(const std::string& why)
  {
    // Later failures may just follow from the first one, so the first reason is kept.
    if (failure.empty()) failure = why;
    return zolv_make_false(env);
  }
  zolv_term lookup(zolv_term t)
  {
    // There is no default for a missing pair. A constant or application that the evaluation needs
    // and the iterator did not list counts as a failure of the model.
    auto it = pairs.find(zolv_term_id(t));
    if (it == pairs.end()) return fail("no pair for " + repr(t));
    return it->second;
  }

  // Computes one operator from its arguments' values. The tests run from top to bottom and the
  // first match decides; what matches none and has no arguments is taken for a constant and looked
  // up in the pairs.
  zolv_term compute(zolv_term t)
  {
    size_t hi = 0, lo = 0;
    unsigned w = width(t);
    // Values stand for themselves. This must come before the lookup at the end, since no pair is
    // expected for a numeral or a truth value.
    if (zolv_term_is_true(env, t) || zolv_term_is_false(env, t) || zolv_term_is_number(env, t)) return t;
    if (zolv_term_is_not(env, t)) return boolean(!truth(arg(t, 0)));
    if (zolv_term_is_and(env, t) || zolv_term_is_or(env, t)) {
      // r starts at the neutral element, true for a conjunction and false for a disjunction, so
      // one loop serves both. Once r is decided, truth is not called for the remaining arguments.
      bool conj = zolv_term_is_and(env, t), r = conj;
      for (size_t i = 0; i < zolv_term_arity(t); ++i) r = conj ? r && truth(arg(t, i)) : r || truth(arg(t, i));
      return boolean(r);
    }
    if (zolv_term_is_iff(env, t)) return boolean(truth(arg(t, 0)) == truth(arg(t, 1)));
    if (zolv_term_is_term_ite(env, t)) return truth(arg(t, 0)) ? value(arg(t, 1)) : value(arg(t, 2));
    if (zolv_term_is_equal(env, t)) return boolean(value(arg(t, 0)).repr == value(arg(t, 1)).repr);
    if (zolv_term_is_bv_ult(env, t)) return boolean(bits(arg(t, 0)) < bits(arg(t, 1)));
    if (zolv_term_is_bv_uleq(env, t)) return boolean(bits(arg(t, 0)) <= bits(arg(t, 1)));
    // Comparisons are Boolean, so w is of no use for finding their operands' sign bit; aw is the
    // width of the first operand. The arity test keeps constants from being asked for an argument.
    unsigned aw = zolv_term_arity(t) ? width(arg(t, 0)) : 0;
    if (zolv_term_is_bv_slt(env, t)) return boolean(sgn(bits(arg(t, 0)), aw) < sgn(bits(arg(t, 1)), aw));
    if (zolv_term_is_bv_sleq(env, t)) return boolean(sgn(bits(arg(t, 0)), aw) <= sgn(bits(arg(t, 1)), aw));
    if (zolv_term_is_bv_plus(env, t)) return bv(bits(arg(t, 0)) + bits(arg(t, 1)), w);
    if (zolv_term_is_bv_minus(env, t)) return bv(bits(arg(t, 0)) - bits(arg(t, 1)), w);
    if (zolv_term_is_bv_times(env, t)) return bv(bits(arg(t, 0)) * bits(arg(t, 1)), w);
    if (zolv_term_is_bv_and(env, t)) return bv(bits(arg(t, 0)) & bits(arg(t, 1)), w);
    if (zolv_term_is_bv_or(env, t)) return bv(bits(arg(t, 0)) | bits(arg(t, 1)), w);
    if (zolv_term_is_bv_xor(env, t)) return bv(bits(arg(t, 0)) ^ bits(arg(t, 1)), w);
    if (zolv_term_is_bv_not(env, t)) return bv(~bits(arg(t, 0)), w);
    if (zolv_term_is_bv_neg(env, t)) return bv(0 - bits(arg(t, 0)), w);
    if (zolv_term_is_bv_extract(env, t, &hi, &lo)) return bv(bits(arg(t, 0)) >> lo, static_cast<unsigned>(hi - lo + 1));
    // The first argument forms the high bits, so it is moved up by the width of the second: 0x2
    // and 0x3 at 4 bits each give 0x23.
    if (zolv_term_is_bv_concat(env, t)) return bv((bits(arg(t, 0)) << width(arg(t, 1))) | bits(arg(t, 1)), w);
    if (zolv_term_is_bv_zext(env, t, &hi)) return bv(bits(arg(t, 0)), w);
    // The signed value, seen as a 64-bit pattern, already has its sign copied upwards, and bv cuts
    // it to the new width. From 4 to 8 bits, 9 reads as -7 and gives 249.
    if (zolv_term_is_bv_sext(env, t, &hi)) return bv(static_cast<std::uint64_t>(sgn(bits(arg(t, 0)), aw)), w);
    if (zolv_term_is_bv_rol(env, t, &hi)) {
      // The amount counts modulo the width, and bv drops the bits pushed out above. At w = 8,
      // rotating 0x81 left by 1 gives 0x102 | 0x01 = 0x103, cut to 0x03. Amount 0 is kept apart
      // because the other shift would then be by the whole width.
      std::uint64_t x = bits(arg(t, 0)), k = hi % w;
      return bv(k ? (x << k) | (x >> (w - k)) : x, w);
    }
    if (zolv_term_is_bv_ror(env, t, &hi)) {
      std::uint64_t x = bits(arg(t, 0)), k = hi % w;
      return bv(k ? (x >> k) | (x << (w - k)) : x, w);
    }
    if (zolv_term_is_bv_lshl(env, t) || zolv_term_is_bv_lshr(env, t) || zolv_term_is_bv_ashr(env, t)) {
      // Amounts of w or more are handled before the C++ shift, which is undefined from 64 on. The
      // logical shifts then give 0 and the arithmetic one copies of the sign bit. At w = 8, 0x90
      // is -112; shifted right by 2 it is -28, which is 0xE4, and by 9 it is 0xFF.
      std::uint64_t x = bits(arg(t, 0)), k = bits(arg(t, 1));
      if (zolv_term_is_bv_lshl(env, t)) return bv(k >= w ? 0 : x << k, w);
      if (zolv_term_is_bv_lshr(env, t)) return bv(k >= w ? 0 : x >> k, w);
      std::int64_t sx = sgn(x, w);
      return bv(static_cast<std::uint64_t>(k >= w ? (sx < 0 ? -1 : 0) : sx >> k), w);
    }
    if (zolv_term_is_bv_udiv(env, t)) {
      // Division by zero has a value for bit-vectors: all ones for the quotient, and the dividend
      // itself for the remainder below.
      std::uint64_t b = bits(arg(t, 1));
      return bv(b ? bits(arg(t, 0)) / b : ~std::uint64_t(0), w);
    }
    if (zolv_term_is_bv_urem(env, t)) {
      std::uint64_t b = bits(arg(t, 1));
      return bv(b ? bits(arg(t, 0)) % b : bits(arg(t, 0)), w);
    }
    if (zolv_term_is_uf(env, t)) {
      // The pairs list applications to values, so the arguments are evaluated first and the
      // application is rebuilt over the results. For g(g(u0)) with u0 = v, the pair of g(v) gives
      // some w, and then the pair of g(w) is looked up. Hash-consing makes the rebuilt term carry
      // the id of the listed one.
      std::vector<zolv_term> args;
      for (size_t i = 0; i < zolv_term_arity(t); ++i) args.push_back(value(arg(t, i)));
      return lookup(zolv_make_uf(env, zolv_term_get_decl(t), args.data()));
    }
    if (zolv_term_arity(t) == 0) return lookup(t);
    return fail("no meaning known for " + repr(t));
  }

  zolv_env env;
  const std::map<size_t, zolv_term>& pairs;
  // Results by term address, valid for one set of pairs; the test makes a new evaluator for each
  // model.
  std::map<void*, zolv_term> memo;
};

#ifdef QORVY_HAVE_LIBZ3
// With this empty handler a z3 error does not end the test program. A script that z3 cannot run
// shows up as an answer that differs from the expected text.
void ignore_z3_error(Z3_context, Z3_error_code) {}

// Owns one z3 context that serves the whole test. The destructor deletes it, so the object must
// not be copied.
struct Z3 {
  Z3()
  {
    Z3_config cfg = Z3_mk_config();
    ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    Z3_set_error_handler(ctx, ignore_z3_error);
  }
  ~Z3() { Z3_del_context(ctx); }
  // z3's answer on the formula, printed by our writer.
  std::string check(zolv_env env, zolv_term f)
  {
    std::ostringstream text;
    // A copy of the environment's own printer settings. The printer receives its address, so it is
    // declared first and lives longer than the printer.
    zolv::Configuration::Printer settings;
    settings = zolv::api::env_of(env)->get_config().printer;
    zolv::SmtLib2TermPrinter printer(zolv::api::mgr_of(env), &settings, "", "", true, nullptr);
    printer.print_formula(text, zolv::api::term_of(f));
    last = text.str();
    // The scope drops the declarations and assertions after the answer; without it the next
    // formula would declare the same names again in the shared context. The answer keeps its line
    // end, hence the "sat\n" and "unsat\n" in the comparisons.
    return Z3_eval_smtlib2_string(ctx, ("(push 1)\n" + last + "(check-sat)\n(pop 1)\n").c_str());
  }
  Z3_context ctx;
  std::string last;
};
#endif

// The open formulas' conjunction.
zolv_term conjunction(zolv_env env, const std::vector<zolv_term>& fs)
{
  // Starting from true makes the conjunction of an empty list true, which is what a step without
  // open formulas needs.
  zolv_term c = zolv_make_true(env);
  for (zolv_term f : fs) c = zolv_make_and(env, c, f);
  return c;
}

std::vector<zolv_term> asserted(zolv_env env)
{
  size_t n = 0;
  // The array is the caller's to free; the handles are copied out first.
  zolv_term* fs = zolv_get_asserted_formulas(env, &n);
  std::vector<zolv_term> out(fs, fs + n);
  zolv_free(fs);
  return out;
}

TEST(ApiModelCheck, ModelsOfEveryTermKindSatisfyTheAssertedFormulas)
{
#ifdef QORVY_HAVE_LIBZ3
  Z3 z3;
#endif
  int sat = 0, unsat = 0, substituted = 0;
  for (unsigned round = 0; round < 60; ++round) {
    // Every third round with shallow backtrack points.
    Env e(api_test::Options{{"model_generation", "true"},
                            {"shallow_incrementality", round % 3 == 2 ? "true" : "false"}});
    Problem pr(e, 7650 + round);
    zolv_env env = e.env;
    for (int step = 0; step < 10; ++step) {
      // 0 to 3 assert a unit, 4 to 6 a formula, 7 pushes a point and 8 pops one if there is one.
      // What remains, 9 or an 8 with nothing to pop, changes nothing and repeats the check. Each
      // step ends in a check, so models are also read right after a push or a pop.
      unsigned op = pr.pick(10);
      if (op < 4) {
        ASSERT_EQ(zolv_assert_formula(env, pr.unit()), 0) << e.error();
      } else if (op < 7) {
        ASSERT_EQ(zolv_assert_formula(env, pr.formula(2)), 0) << e.error();
      } else if (op < 8) {
        ASSERT_EQ(zolv_push_backtrack_point(env), 0);
      } else if (op < 9 && zolv_num_backtrack_points(env) > 0) {
        ASSERT_EQ(zolv_pop_backtrack_point(env), 0);
      }
      int answer = zolv_solve(env);
      ASSERT_NE(answer, -1) << "round " << round << " step " << step << ": " << e.error();
      // Read back after each check because pops take formulas away. The evaluator and z3 thus
      // judge the formulas that the interface itself reports as open.
      std::vector<zolv_term> fs = asserted(env);
      std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      if (answer == 0) {
        ++unsat;
#ifdef QORVY_HAVE_LIBZ3
        EXPECT_EQ(z3.check(env, conjunction(env, fs)), "unsat\n") << where << "\n" << z3.last;
#endif
        continue;
      }
      ++sat;
      std::map<size_t, zolv_term> pairs;
      zolv_model_iterator it = zolv_create_model_iterator(env);
      ASSERT_FALSE(ZOLV_ERROR_MODEL_ITERATOR(it)) << e.error();
      zolv_term t, v;
      while (zolv_model_iterator_next(it, &t, &v) == 0) {
        // In these problems values are truth values, numerals or elements of U, which have no
        // arguments; an unevaluated application here would be an error.
        EXPECT_TRUE(zolv_term_arity(v) == 0) << where << ": value " << repr(v) << " of " << repr(t);
        EXPECT_TRUE(pairs.insert({zolv_term_id(t), v}).second) << where << ": twice " << repr(t);
      }
      zolv_destroy_model_iterator(it);
      Evaluator eval(env, pairs);
      for (zolv_term f : fs) {
        EXPECT_TRUE(zolv_term_is_true(env, eval.value(f))) << where << ": " << repr(f);
        EXPECT_EQ(eval.failure, "") << where;
      }
      // A Boolean constant the engine never saw was valued from its
      // substitution.
      zolv::DpllSolver* dpll = zolv::api::env_of(env)->get_dpll_solver();
      // A listed constant without an engine variable cannot have got its value from the engine.
      // The count proves at the end that the rounds reach this path.
      for (zolv_term c : pr.bools)
        if (pairs.count(zolv_term_id(c)) && dpll->proxy_for_term(zolv::api::term_of(c)) < 0) ++substituted;
      // The interface's value of every subterm is the evaluator's.
      std::map<void*, zolv_term> values = eval.values();
      for (auto& [term, value] : values) {
        // Asks again through the single-term call, so that the iterator and the direct question
        // must agree on each subterm the evaluation visited.
        zolv_term got = zolv_get_model_value(env, zolv_term{term});
        EXPECT_EQ(got.repr, value.repr) << where << ": " << repr(zolv_term{term}) << " is " << repr(got)
                                        << ", evaluated " << repr(value);
      }
#ifdef QORVY_HAVE_LIBZ3
      // The formulas and the model together: the sort's values are
      // distinct constants to z3.
      zolv_term m = zolv_make_true(env);
      std::vector<zolv_term> elements;
      zolv_model_iterator again = zolv_create_model_iterator(env);
      while (zolv_model_iterator_next(again, &t, &v) == 0) {
        bool boolean = zolv_is_bool_type(env, zolv_term_get_type(t));
        m = zolv_make_and(env, m, boolean ? zolv_make_iff(env, t, v) : zolv_make_equal(env, t, v));
        // Collects the different elements of U among the values by handle. Without the
        // disequalities built from them, z3 could merge two elements: a model with u0 = v1 and u1
        // = v2 would then pass against an asserted u0 = u1.
        if (zolv_type_equals(zolv_term_get_type(v), pr.U)) {
          bool known = false;
          for (zolv_term x : elements) known = known || x.repr == v.repr;
          if (!known) elements.push_back(v);
        }
      }
      zolv_destroy_model_iterator(again);
      for (size_t i = 0; i < elements.size(); ++i)
        for (size_t j = i + 1; j < elements.size(); ++j)
          m = zolv_make_and(env, m, zolv_make_not(env, zolv_make_equal(env, elements[i], elements[j])));
      EXPECT_EQ(z3.check(env, zolv_make_and(env, conjunction(env, fs), m)), "sat\n") << where << "\n" << z3.last;
#endif
    }
  }
  // The rounds reach both answers and values of eliminated constants.
  EXPECT_GT(sat, 50);
  // Lower bounds guard against a generator change that leaves the checks above passing with hardly
  // any unsatisfiable answers to compare.
  EXPECT_GT(unsat, 10);
  EXPECT_GT(substituted, 10);
}

}  // namespace

namespace {

// EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns one. q is 0 after mpq_init.
std::uint64_t bv_value(zolv_env env, zolv_term v)
{
  mpq_t q;
  mpq_init(q);
  EXPECT_EQ(zolv_term_to_number(env, v, q), 0) << repr(v);
  std::uint64_t r = mpz_get_ui(mpq_numref(q));
  mpq_clear(q);
  return r;
}

// What the all-SAT callback collects: each projection as a sorted list of atom id and polarity,
// and whether one of them was reported again.
struct Projections {
  zolv_env env;
  std::set<std::vector<std::pair<size_t, bool>>> seen;
  bool twice = false;
};

int project(zolv_term* model, int size, void* data)
{
  auto* p = static_cast<Projections*>(data);
  std::vector<std::pair<size_t, bool>> m;
  for (int i = 0; i < size; ++i) {
    // A negated literal is stored as its atom with false, so not a becomes the id of a paired with
    // false. Sorting then makes two projections equal whatever order their literals came in.
    bool neg = zolv_term_is_not(p->env, model[i]);
    m.push_back({zolv_term_id(neg ? zolv_term_get_arg(model[i], 0) : model[i]), !neg});
  }
  std::sort(m.begin(), m.end());
  p->twice = p->twice || !p->seen.insert(m).second;
  return 1;
}

struct Values {
  zolv_env env;
  zolv_term x;
  std::vector<std::uint64_t> seen;
};

int record_value(zolv_model_iterator, void* data)
{
  auto* v = static_cast<Values*>(data);
  v->seen.push_back(bv_value(v->env, zolv_get_model_value(v->env, v->x)));
  // A return of 0 ends the run. An 8-bit x has 256 values at most, so the bound of 300 does not
  // cut a correct enumeration short but stops one that keeps repeating values.
  return v->seen.size() < 300;
}

// Atoms whose constants top-level substitution eliminated, under
// assumptions, in all-SAT and as diversifiers.
void substituted_in_every_kind_of_check(bool shallow)
{
  SCOPED_TRACE(shallow ? "shallow points" : "engine points");
  Env e(api_test::Options{{"model_generation", "true"}, {"shallow_incrementality", shallow ? "true" : "false"}});
  zolv_env env = e.env;
  zolv_term a = e.bool_const("a"), b = e.bool_const("b"), c = e.bool_const("c");
  zolv_type W = zolv_get_bv_type(env, 8);
  zolv_term x = zolv_make_constant(env, zolv_declare_function(env, "x", W));
  zolv_term y = zolv_make_constant(env, zolv_declare_function(env, "y", W));
  auto num = [&](int n) { return zolv_make_bv_number(env, std::to_string(n).c_str(), 8, 10); };
  ASSERT_EQ(zolv_assert_formula(env, a), 0);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_iff(env, b, c)), 0);
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_equal(env, x, zolv_make_bv_plus(env, y, num(3)))), 0);
  // y lies in 0..9, so x = y + 3 lies in 3..12 without wrapping round. The expected answers and
  // values below rest on this range.
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_bv_ult(env, y, num(10))), 0);
  ASSERT_EQ(zolv_solve(env), 1) << e.error();
  EXPECT_TRUE(zolv_term_is_true(env, zolv_get_model_value(env, a)));
  EXPECT_EQ(zolv_get_model_value(env, b).repr, zolv_get_model_value(env, c).repr);
  EXPECT_EQ(bv_value(env, zolv_get_model_value(env, x)), bv_value(env, zolv_get_model_value(env, y)) + 3);

  // Rows run one after another on the same environment, satisfiable ones after unsatisfiable ones,
  // so assumptions left over from an earlier row would spoil a later answer.
  struct Row {
    std::vector<zolv_term> assumptions;
    int answer;
  } rows[] = {
      {{zolv_make_not(env, a)}, 0},
      {{b, zolv_make_not(env, c)}, 0},
      {{zolv_make_not(env, b), c}, 0},
      {{zolv_make_bv_ult(env, x, num(3))}, 0},
      {{zolv_make_equal(env, x, num(12))}, 1},
      {{zolv_make_not(env, zolv_make_bv_ult(env, x, num(12))), b}, 1},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    Row& r = rows[i];
    ASSERT_EQ(zolv_solve_with_assumptions(env, r.assumptions.data(), r.assumptions.size()), r.answer)
        << "row " << i << ": " << e.error();
    if (r.answer != 1) continue;
    // The model holds the assumptions too.
    for (zolv_term t : r.assumptions) EXPECT_TRUE(zolv_term_is_true(env, zolv_get_model_value(env, t))) << i;
    // Both satisfiable rows force x to 12, one by equality and the other by x >= 12 against the
    // upper end of the range, and so y to 9.
    EXPECT_EQ(bv_value(env, zolv_get_model_value(env, x)), 12u) << i;
    EXPECT_EQ(bv_value(env, zolv_get_model_value(env, y)), 9u) << i;
    EXPECT_EQ(zolv_get_model_value(env, b).repr, zolv_get_model_value(env, c).repr);
  }

  // a is true, b equals c: two projections.
  ASSERT_EQ(zolv_push_backtrack_point(env), 0);
  Projections p{env, {}};
  zolv_term important[] = {a, b, c};
  EXPECT_EQ(zolv_all_sat(env, important, 3, project, &p), 2) << e.error();
  EXPECT_FALSE(p.twice);
  std::set<std::vector<std::pair<size_t, bool>>> expected;
  for (bool v : {false, true}) {
    std::vector<std::pair<size_t, bool>> m{{zolv_term_id(a), true}, {zolv_term_id(b), v}, {zolv_term_id(c), v}};
    std::sort(m.begin(), m.end());
    expected.insert(m);
  }
  EXPECT_EQ(p.seen, expected);
  ASSERT_EQ(zolv_pop_backtrack_point(env), 0);

  // x takes 3..12, each once; the blocking formulas go with the pop.
  ASSERT_EQ(zolv_push_backtrack_point(env), 0);
  Values v{env, x, {}};
  EXPECT_EQ(zolv_solve_diversify(env, &x, 1, record_value, &v), 10) << e.error();
  std::sort(v.seen.begin(), v.seen.end());
  std::vector<std::uint64_t> all;
  for (std::uint64_t k = 3; k <= 12; ++k) all.push_back(k);
  EXPECT_EQ(v.seen, all);
  // With the ten values of x excluded nothing is left, until the pop takes the exclusions away and
  // the last check succeeds again.
  EXPECT_EQ(zolv_solve(env), 0);
  ASSERT_EQ(zolv_pop_backtrack_point(env), 0);
  EXPECT_EQ(zolv_solve(env), 1);
}

TEST(ApiModelCheck, SubstitutedConstantsInEveryKindOfCheck)
{
  substituted_in_every_kind_of_check(false);
  substituted_in_every_kind_of_check(true);
}

}  // namespace

namespace {

// Assumed atoms that no asserted formula mentions keep their assumed values
// in the model, theory atoms with their constants' values.
TEST(ApiModelCheck, AssumedAtomsOutsideTheFormulasHoldInTheModel)
{
  Env e(api_test::Options{{"model_generation", "true"}});
  zolv_env env = e.env;
  zolv_term a = e.bool_const("a"), q = e.bool_const("q");
  zolv_type W = zolv_get_bv_type(env, 8);
  zolv_term x = zolv_make_constant(env, zolv_declare_function(env, "x", W));
  zolv_term y = zolv_make_constant(env, zolv_declare_function(env, "y", W));
  // A tautology over a: it restricts nothing and mentions none of q, x and y, which the
  // assumptions below bring in.
  ASSERT_EQ(zolv_assert_formula(env, zolv_make_or(env, a, zolv_make_not(env, a))), 0);
  // Each comparison can hold alone but not both together, so the first check has to be refuted by
  // bit-vector reasoning about assumptions.
  zolv_term xy = zolv_make_bv_ult(env, x, y), yx = zolv_make_bv_ult(env, y, x);
  zolv_term both[] = {xy, yx};
  EXPECT_EQ(zolv_solve_with_assumptions(env, both, 2), 0) << e.error();
  zolv_term not_yx = zolv_make_not(env, yx);
  // The order matters: the row with x < y comes last because the strict comparison after the loop
  // reads that row's model.
  std::vector<std::vector<zolv_term>> rows{{q, not_yx}, {zolv_make_not(env, q), not_yx}, {xy, not_yx}};
  for (auto& lits : rows) {
    ASSERT_EQ(zolv_solve_with_assumptions(env, lits.data(), lits.size()), 1) << e.error();
    for (zolv_term l : lits) EXPECT_TRUE(zolv_term_is_true(env, zolv_get_model_value(env, l))) << repr(l);
    EXPECT_LE(bv_value(env, zolv_get_model_value(env, x)), bv_value(env, zolv_get_model_value(env, y)));
  }
  // The last check assumed x < y.
  EXPECT_LT(bv_value(env, zolv_get_model_value(env, x)), bv_value(env, zolv_get_model_value(env, y)));
  // A plain check afterwards is a model of its own.
  ASSERT_EQ(zolv_solve(env), 1);
  // q is free again without the assumptions, so either truth value will do, but it must have one.
  zolv_term vq = zolv_get_model_value(env, q);
  EXPECT_TRUE(zolv_term_is_true(env, vq) || zolv_term_is_false(env, vq));
}

}  // namespace
