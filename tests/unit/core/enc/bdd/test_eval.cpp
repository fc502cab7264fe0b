// Evaluation of expressions and its cache: constants and numbers, ranges,
// short cuts, next-state variables, word comparisons against integer
// arithmetic over every assignment, assignments with their range check,
// memoisation with and without caching, forgetting by layer, in-progress
// marks cleared by errors, and long chains evaluated without nesting.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "bdd_env.h"
#include "core/wff/ExprMgr.h"

namespace qorvy_test {
namespace {

// Runs fn on a thread with a small stack, so that a walk that nested one
// call per element of a long chain would overflow it.
void run_on_small_stack(const std::function<void()> &fn, size_t bytes = 256 * 1024)
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // For a chain of 20000 elements 256 KiB leave about 13 bytes per element, far less than a call
  // frame needs.
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  // pthread_create takes a plain function, so the lambda captures nothing and gets fn as its
  // argument. Passing the address of fn is sound because the join below keeps this call, and with
  // it fn and whatever it captured by reference, alive until the thread ends.
  auto body = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Gives each test an empty layer m. A test declares its symbols there, commits the layer and
// evaluates. Results are owned by the test and must be freed, since the base TearDown expects no
// referenced diagram to remain.
class BddEncEval : public BddEncEnv {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    m = layer("m");
  }

  void TearDown() override
  {
    // A test that stops at a failed assertion may leave the level raised, so it is lowered before
    // the encodings are destroyed.
    set_verbose_level(opts(), 0);
    BddEncEnv::TearDown();
  }

  // Evaluates in the null context. The caller owns the result and must free it.
  bdd_ptr to_bdd(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, nullptr); }

  // The value of the BDD under an assignment of the named variables.
  bool value_at(bdd_ptr f, const std::vector<std::pair<node_ptr, bool>> &at)
  {
    // The array is addressed by variable index, not by level, and needs an entry for each variable
    // of the manager. Variables not named in the assignment count as 0.
    std::vector<int> values(static_cast<size_t>(dd_get_size(dd)), 0);
    for (auto [name, v] : at) values[static_cast<size_t>(index_of(name))] = v ? 1 : 0;
    return calculate_bdd_value(dd, f, values.data()) != 0;
  }

  size_t count(const std::string &text, const std::string &what)
  {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  SymbLayer_ptr m = nullptr;
};

TEST_F(BddEncEval, NumbersAreConstantsAndDefinesAreRefusedAsConstants)
{
  node_ptr x = var("x"), d = var("d");
  SymbLayer_declare_state_var(m, x, enum_type(list({atom("p"), atom("q")})));
  // The define's body is the constant 3, yet the constant evaluators must refuse the name d: what
  // matters is the form of the expression and not its value.
  SymbLayer_declare_define(m, d, nullptr, num(3));
  commit("m");
  EXPECT_EQ(BddEnc_eval_num(enc, num(3), nullptr), 3);
  EXPECT_EQ(BddEnc_eval_num(enc, node(PLUS, num(3), num(4)), nullptr), 7);
  EXPECT_EQ(BddEnc_eval_num(enc, node(UMINUS, num(3)), nullptr), -3);

  // p is a constant but no number, so the numeric evaluator refuses it, while BddEnc_eval_constant
  // accepts it further down.
  EXPECT_TRUE(fails([&] { BddEnc_eval_num(enc, atom("p"), nullptr); }));
  EXPECT_NE(err().find("BddEnc_eval_num: numeric constant required"), std::string::npos) << err();

  EXPECT_TRUE(fails([&] { BddEnc_eval_num(enc, d, nullptr); }));
  const std::string e = err();
  const size_t required = e.find("constant required");
  EXPECT_NE(required, std::string::npos) << e;
  // Searching from the first message on also checks the order: the cause comes first, then the
  // line saying where it happened.
  EXPECT_NE(e.find("BddEnc_eval_num: an error occurred during evaluation.\n", required), std::string::npos) << e;
  EXPECT_FALSE(enc->enforce_constant) << "the flag is restored";
  // A variable is no constant either.
  EXPECT_TRUE(fails([&] { BddEnc_eval_num(enc, x, nullptr); }));

  add_ptr p = BddEnc_eval_constant(enc, atom("p"), nullptr);
  EXPECT_EQ(add_get_leaf(dd, p), atom("p"));
  add_free(dd, p);
  EXPECT_TRUE(fails([&] { (void)BddEnc_eval_constant(enc, d, nullptr); }));
  EXPECT_FALSE(enc->enforce_constant);
  // And the define still evaluates normally afterwards.
  AddArray_ptr dv = BddEnc_expr_to_addarray(enc, d, nullptr);
  EXPECT_EQ(add_get_leaf(dd, AddArray_get_add(dv)), num(3));
  AddArray_destroy(dd, dv);
}

TEST_F(BddEncEval, RangesAreSetLeaves)
{
  // The range becomes a single leaf that holds the list of its values, here 1, 2 and 3, and not a
  // diagram with a leaf per value.
  AddArray_ptr r = BddEnc_expr_to_addarray(enc, node(TWODOTS, num(1), num(3)), nullptr);
  EXPECT_EQ(add_get_leaf(dd, AddArray_get_add(r)), list({num(1), num(2), num(3)}));
  AddArray_destroy(dd, r);
  // The destroy call only runs if the evaluation unexpectedly succeeds, so that such a failure
  // does not also leave a reference behind.
  EXPECT_TRUE(fails([&] { AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, node(TWODOTS, num(5), num(3)), nullptr)); }));
  EXPECT_NE(err().find("empty range: 5..3"), std::string::npos) << err();
}

TEST_F(BddEncEval, ShortCutsLeaveTheOtherOperandUnevaluated)
{
  node_ptr undefined = var("nosuch");
  // Evaluating the undeclared name raises an error, so a row passes only if that operand is left
  // alone. In the first two rows the deciding constant is on the right, so it has to be noticed
  // before the left operand is evaluated. The fifth row needs this inside a nested conjunction,
  // and the last one in a list, which is read as a conjunction.
  struct Row {
    node_ptr expr;
    bool value;
  } rows[] = {
      {node(AND, undefined, F()), false},
      {node(OR, undefined, T()), true},
      {node(AND, F(), undefined), false},
      {node(OR, T(), undefined), true},
      {node(AND, node(AND, undefined, F()), T()), false},
      {list({F(), undefined}), false},
  };
  for (const Row &r : rows) {
    bdd_ptr b = to_bdd(r.expr);
    EXPECT_TRUE(r.value ? bdd_is_true(dd, b) : bdd_is_false(dd, b)) << show(r.expr);
    bdd_free(dd, b);
  }
  // TRUE does not decide a conjunction, so here the left operand is needed and its error appears.
  EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(node(AND, undefined, T()))); }));
  EXPECT_NE(err().find("\"nosuch\" undefined"), std::string::npos) << err();
}

TEST_F(BddEncEval, NextOfABooleanIsItsNextStateVariable)
{
  node_ptr b = var("b"), x = var("x");
  SymbLayer_declare_state_var(m, b, bool_type());
  SymbLayer_declare_state_var(m, x, enum_type(list({atom("p"), atom("q"), atom("r")})));
  commit("m");
  add_ptr nb = BddEnc_expr_to_add(enc, next(b), nullptr);
  // The diagram is just the next-state variable: its root has that variable's index and its then
  // branch is TRUE.
  EXPECT_EQ(add_index(dd, nb), index_of(next(b)));
  EXPECT_TRUE(add_is_true(dd, add_then(dd, nb)));
  add_free(dd, nb);

  // next of an expression renames its value.
  bdd_ptr now = to_bdd(node(EQUAL, x, atom("q")));
  bdd_ptr later = to_bdd(next(node(EQUAL, x, atom("q"))));
  bdd_ptr renamed = BddEnc_state_var_to_next_state_var(enc, now);
  // Diagrams of one manager are canonical, so comparing the pointers compares the functions.
  EXPECT_EQ(later, renamed);
  EXPECT_NE(later, now);
  for (bdd_ptr f : {now, later, renamed}) bdd_free(dd, f);
}

TEST_F(BddEncEval, WordComparisonsFollowTheSignednessOfTheOperands)
{
  node_ptr a = var("a"), b = var("b"), u = var("u"), v = var("v"), i = var("i"), j = var("j");
  SymbLayer_declare_state_var(m, a, word_type(2, true));
  SymbLayer_declare_state_var(m, b, word_type(2, true));
  SymbLayer_declare_state_var(m, u, word_type(2));
  SymbLayer_declare_state_var(m, v, word_type(2));
  SymbLayer_declare_state_var(m, i, enum_type(list({num(-2), num(-1), num(0), num(1)})));
  SymbLayer_declare_state_var(m, j, enum_type(list({num(-2), num(-1), num(0), num(1)})));
  commit("m");
  bdd_ptr signed_lt = to_bdd(node(LT, a, b));
  bdd_ptr unsigned_lt = to_bdd(node(LT, u, v));
  bdd_ptr int_lt = to_bdd(node(LT, i, j));
  // a + b over words wraps around; i + j over integers does not.
  bdd_ptr sum = to_bdd(node(EQUAL, node(PLUS, u, v), word(1, 2)));
  bdd_ptr int_sum = to_bdd(node(EQUAL, node(PLUS, i, j), num(-3)));
  // Splits a value into the two bits of a word, bit 1 being the high one: 2 sets bit 1 and clears
  // bit 0.
  auto bits = [&](node_ptr w, int value) {
    return std::vector<std::pair<node_ptr, bool>>{{bit(w, 1), (value & 2) != 0}, {bit(w, 0), (value & 1) != 0}};
  };
  // Reads a two-bit pattern as two's complement: 2 becomes -2 and 3 becomes -1.
  auto as_signed = [](int value) { return value >= 2 ? value - 4 : value; };
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 4; ++y) {
      auto at = bits(a, x), bt = bits(b, y), ut = bits(u, x), vt = bits(v, y);
      at.insert(at.end(), bt.begin(), bt.end());
      ut.insert(ut.end(), vt.begin(), vt.end());
      // The two comparisons part where the high bits differ. For x = 3 and y = 0 the signed one
      // reads -1 < 0 and holds, the unsigned one reads 3 < 0 and does not. The sum wraps at 4, so
      // 3 + 2 = 5 also counts as 1.
      EXPECT_EQ(value_at(signed_lt, at), as_signed(x) < as_signed(y)) << x << " " << y;
      EXPECT_EQ(value_at(unsigned_lt, ut), x < y) << x << " " << y;
      EXPECT_EQ(value_at(sum, ut), (x + y) % 4 == 1) << x << " " << y;
    }
  }
  // Integers: over the two bits each of i and j (every bit pattern is a
  // value), 6 pairs of {-2..1} have i < j, and i + j = -3 only for
  // (-2, -1) and (-1, -2).
  EXPECT_EQ(bdd_count_minterm(dd, int_lt, 4), 6.0);
  EXPECT_EQ(bdd_count_minterm(dd, int_sum, 4), 2.0);
  for (bdd_ptr f : {signed_lt, unsigned_lt, int_lt, sum, int_sum}) bdd_free(dd, f);
}

TEST_F(BddEncEval, AnAssignmentOutOfTheRangeOfAnEnumerationIsAnError)
{
  node_ptr v = var("v");
  SymbLayer_declare_state_var(m, v, enum_type(list({atom("p"), atom("q"), atom("r")})));
  // Makes s a known constant that is not among the values of v, so that the assignment below fails
  // for its range and not for an undefined name.
  SymbLayer_declare_constant(m, atom("s"));
  commit("m");
  bdd_ptr assign = to_bdd(node(EQDEF, next(v), atom("q")));
  bdd_ptr expected = to_bdd(next(node(EQUAL, v, atom("q"))));
  EXPECT_EQ(assign, expected);
  bdd_free(dd, assign);
  bdd_free(dd, expected);
  // A set of values: next(v) is one of them.
  bdd_ptr among = to_bdd(node(EQDEF, v, node(UNION, atom("p"), atom("r"))));
  bdd_ptr either = to_bdd(node(OR, node(EQUAL, v, atom("p")), node(EQUAL, v, atom("r"))));
  EXPECT_EQ(among, either);
  bdd_free(dd, among);
  bdd_free(dd, either);

  // The target is next(v), but the message names the variable v itself.
  EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(node(EQDEF, next(v), atom("s")))); }));
  EXPECT_NE(err().find("cannot assign value s to variable v"), std::string::npos) << err();
  EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(node(EQDEF, var("nosuch"), atom("p")))); }));
  EXPECT_NE(err().find("\"nosuch\" undefined"), std::string::npos) << err();
}

TEST_F(BddEncEval, EvaluationsAreComputedOncePerContextWhileCachingIsOn)
{
  node_ptr a = var("a"), d = var("d");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_define(m, d, nullptr, node(NOT, a));
  commit("m");
  capture_log();
  set_verbose_level(opts(), 5);
  // Hits are compared with this starting value, as evaluations made before may already have
  // counted some.
  const unsigned long hits = BddEncCache_get_evaluation_hits(enc->cache);
  AddArray_ptr first = BddEnc_expr_to_addarray(enc, d, nullptr);
  AddArray_ptr second = BddEnc_expr_to_addarray(enc, d, nullptr);
  EXPECT_EQ(AddArray_get_add(first), AddArray_get_add(second));
  // Two requests and one evaluation: the second was answered from the cache.
  EXPECT_EQ(count(log(), "BddEnc: evaluating d\n"), 1u) << log();
  EXPECT_GE(BddEncCache_get_evaluation_hits(enc->cache), hits + 1);
  AddArray_destroy(dd, first);
  AddArray_destroy(dd, second);

  OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", false);
  // The value of d stored above would otherwise remain, and the next requests might find it.
  BddEnc_clean_evaluation_cache(enc);
  AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, d, nullptr));
  AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, d, nullptr));
  // The captured log accumulates: one evaluation from the cached part and two more now, since
  // nothing is kept between the calls.
  EXPECT_EQ(count(log(), "BddEnc: evaluating d\n"), 3u) << log();
  const unsigned long uncached = BddEncCache_get_evaluation_hits(enc->cache);
  AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, d, nullptr));
  EXPECT_EQ(BddEncCache_get_evaluation_hits(enc->cache), uncached);
  set_verbose_level(opts(), 0);
  // The context and expression pair is the key under which evaluations are stored, and with
  // caching off nothing was put there.
  EXPECT_EQ(BddEncCache_get_evaluation(enc->cache, node(CONTEXT, nullptr, d)), nullptr);
  OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", true);
}

TEST_F(BddEncEval, RemovingALayerForgetsTheEvaluationsThatDependOnIt)
{
  node_ptr v = var("v"), d = var("d");
  SymbLayer_declare_state_var(m, v, bool_type());
  // The define lives in a layer of its own that stays when m is removed. Its evaluation must go
  // all the same, because its body reads v.
  SymbLayer_declare_define(layer("defs"), d, nullptr, node(NOT, v));
  commit("m");
  for (node_ptr e : {v, d, num(3)}) AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, e, nullptr));
  // Tells whether a key has an entry. A found array is a reference of the caller's own and is
  // destroyed at once, except for the in-progress marker, which is no array.
  auto held = [&](node_ptr key) {
    AddArray_ptr a = BddEncCache_get_evaluation(enc->cache, key);
    if (a != nullptr && a != BDD_ENC_EVALUATING) AddArray_destroy(dd, a);
    return a != nullptr;
  };
  ASSERT_TRUE(held(node(CONTEXT, nullptr, v)));
  ASSERT_TRUE(held(node(CONTEXT, nullptr, d)));
  // The define is held under its bare name as well as under the pair with the null context, so the
  // removal has to clear both entries.
  ASSERT_TRUE(held(d));
  remove("m");
  EXPECT_FALSE(held(node(CONTEXT, nullptr, v)));
  EXPECT_FALSE(held(node(CONTEXT, nullptr, d)));
  EXPECT_FALSE(held(d));
  // The number depends on no symbol, which shows that the removal is selective and does not simply
  // empty the cache.
  EXPECT_TRUE(held(node(CONTEXT, nullptr, num(3))));
}

// Later removals use what the earlier ones learnt about the older
// evaluations: those must still go when their symbols do, through defines
// of other layers too, along with the evaluations made in between.
TEST_F(BddEncEval, RemovalsOneAfterAnotherForgetExactlyTheDependentEvaluations)
{
  node_ptr v = var("v"), u = var("u"), t = var("t"), d = var("d"), e = var("e");
  SymbLayer_declare_state_var(m, v, bool_type());
  commit("m");
  SymbLayer_declare_state_var(layer("x"), u, bool_type());
  commit("x");
  SymbLayer_declare_state_var(layer("y"), t, bool_type());
  commit("y");
  SymbLayer_declare_define(layer("defs"), d, nullptr, node(NOT, v));
  // e reads u directly and v through d, so removing either of the layers x and m must drop it.
  SymbLayer_declare_define(SymbTable_get_layer(st, "defs"), e, nullptr, node(AND, d, u));
  auto eval = [&](node_ptr x) { AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, x, nullptr)); };
  auto held = [&](node_ptr x) {
    AddArray_ptr a = BddEncCache_get_evaluation(enc->cache, node(CONTEXT, nullptr, x));
    if (a != nullptr && a != BDD_ENC_EVALUATING) AddArray_destroy(dd, a);
    return a != nullptr;
  };
  for (node_ptr x : {v, u, t, d, e, num(3)}) eval(x);
  for (node_ptr x : {v, u, t, d, e, num(3)}) ASSERT_TRUE(held(x));
  // Only u and e depend on this layer. d reads v alone and must stay, although e was built from
  // it.
  remove("x");
  EXPECT_FALSE(held(u));
  EXPECT_FALSE(held(e));
  for (node_ptr x : {v, t, d, num(3)}) EXPECT_TRUE(held(x));

  // Evaluated between two removals and dependent on both remaining layers: on m through d, and on
  // y through t.
  node_ptr either = node(OR, d, t);
  eval(either);
  ASSERT_TRUE(held(either));
  remove("m");
  // either goes with m although t is still encoded. One lost symbol is enough, while t itself
  // stays until its own layer is removed.
  for (node_ptr x : {v, d, either}) EXPECT_FALSE(held(x));
  EXPECT_TRUE(held(t));
  EXPECT_TRUE(held(num(3)));
  remove("y");
  EXPECT_FALSE(held(t));
  EXPECT_TRUE(held(num(3)));
}

// Evaluations made before a layer is committed are not looked at when it
// is removed; those made after it, over its symbols directly or through
// defines, still go, the older ones go with their own layer later, and a
// layer committed again under the same names is forgotten again.
TEST_F(BddEncEval, EvaluationsOlderAndYoungerThanALayerGoWithTheirOwnSymbols)
{
  node_ptr v = var("v"), w = var("w"), d = var("d");
  SymbLayer_declare_state_var(m, v, bool_type());
  commit("m");
  auto eval = [&](node_ptr x) { AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, x, nullptr)); };
  auto held = [&](node_ptr x) {
    AddArray_ptr a = BddEncCache_get_evaluation(enc->cache, node(CONTEXT, nullptr, x));
    if (a != nullptr && a != BDD_ENC_EVALUATING) AddArray_destroy(dd, a);
    return a != nullptr;
  };
  node_ptr not_v = node(NOT, v);
  for (node_ptr x : {v, not_v, num(3)}) eval(x);
  for (int round = 0; round < 2; ++round) {
    // Declared in the first round only: remove() takes the layer out of the encodings and leaves
    // its symbols in the table, so the second round commits the same declarations again.
    if (round == 0) {
      SymbLayer_declare_state_var(layer("late"), w, bool_type());
      SymbLayer_declare_define(layer("defs"), d, nullptr, node(NOT, w));
    }
    commit("late");
    // Mixes a variable older than the layer with one of its own. It must go with the layer, while
    // v and its negation, evaluated before the commit, stay.
    node_ptr both = node(AND, v, w);
    for (node_ptr x : {w, both, d}) eval(x);
    for (node_ptr x : {w, both, d}) ASSERT_TRUE(held(x));
    remove("late");
    for (node_ptr x : {w, both, d}) EXPECT_FALSE(held(x)) << "round " << round;
    for (node_ptr x : {v, not_v, num(3)}) EXPECT_TRUE(held(x)) << "round " << round;
  }
  remove("m");
  EXPECT_FALSE(held(v));
  EXPECT_FALSE(held(not_v));
  EXPECT_TRUE(held(num(3)));
}

// A layer of variables and defines, as a tableau's: the model's older
// evaluations stay, and whatever read the layer's defines goes, a define
// over the model's variables alone evaluated before the layer's commit and
// an evaluation through it included.
TEST_F(BddEncEval, ALayerWithDefinesForgetsTheEvaluationsThatReadThem)
{
  node_ptr v = var("v"), w = var("w"), d = var("d"), e = var("e"), f = var("f"), g = var("g");
  SymbLayer_declare_state_var(m, v, bool_type());
  commit("m");
  auto eval = [&](node_ptr x) { AddArray_destroy(dd, BddEnc_expr_to_addarray(enc, x, nullptr)); };
  auto held = [&](node_ptr x) {
    AddArray_ptr a = BddEncCache_get_evaluation(enc->cache, node(CONTEXT, nullptr, x));
    if (a != nullptr && a != BDD_ENC_EVALUATING) AddArray_destroy(dd, a);
    return a != nullptr;
  };
  node_ptr not_v = node(NOT, v);
  for (node_ptr x : {v, not_v}) eval(x);
  for (int round = 0; round < 2; ++round) {
    // Created afresh in each round, because the round ends by removing the layer from the symbol
    // table as well.
    SymbLayer_ptr tab = layer("tab");
    SymbLayer_declare_state_var(tab, w, bool_type());
    SymbLayer_declare_define(tab, d, nullptr, node(NOT, w));
    SymbLayer_declare_define(tab, e, nullptr, node(AND, v, d));
    SymbLayer_declare_define(tab, f, nullptr, node(NOT, v));
    // Never evaluated.
    SymbLayer_declare_define(tab, g, nullptr, node(OR, v, w));
    // f and early read only v, which stays encoded, and are evaluated before the commit. They must
    // still go with the layer, because f is defined in it: neither the age of an evaluation nor
    // the variables beneath it settle the matter.
    node_ptr early = node(AND, v, f);
    for (node_ptr x : {f, early}) eval(x);
    commit("tab");
    node_ptr through = node(OR, w, f);
    // through reaches f from an expression outside the layer, while d and e read the layer's
    // variable w.
    for (node_ptr x : {d, e, through}) eval(x);
    for (node_ptr x : {d, e, f, early, through}) ASSERT_TRUE(held(x));
    remove("tab");
    // Takes the definitions away too, so that the next round can declare the same names again.
    SymbTable_remove_layer(st, SymbTable_get_layer(st, "tab"));
    for (node_ptr x : {d, e, f, early, through}) EXPECT_FALSE(held(x)) << "round " << round;
    for (node_ptr x : {v, not_v}) EXPECT_TRUE(held(x)) << "round " << round;
  }
}

TEST_F(BddEncEval, TheCacheRegistersDeclaredVariablesAndCountsConstantsPerCommit)
{
  node_ptr s = var("s");
  SymbLayer_declare_state_var(m, s, bool_type());
  // A cache apart from the encoding's, so that registering and counting can be tried by hand. It
  // must be destroyed before TearDown checks the references.
  BddEncCache_ptr cache = BddEncCache_create(st, dd);
  add_ptr one = add_true(dd);
  // Only s was declared, yet next(s) is accepted. The diagram handed in is arbitrary here, as just
  // the registration is examined.
  BddEncCache_new_boolean_var(cache, next(s), one);
  EXPECT_TRUE(BddEncCache_is_boolean_var_encoded(cache, next(s)));
  EXPECT_TRUE(fails([&] { BddEncCache_new_boolean_var(cache, var("nosuch"), one); }));
  EXPECT_NE(err().find("BddEncCache: trying to encode a new var not previously declared\n"), std::string::npos) << err();

  node_ptr c = atom("c");
  add_ptr leaf = add_leaf(dd, c);
  BddEncCache_new_constant(cache, c, leaf);
  // The same constant is registered twice, as if by two commits, so one removal leaves it encoded
  // and the second one drops it.
  BddEncCache_new_constant(cache, c, leaf);
  BddEncCache_remove_constant(cache, c);
  EXPECT_TRUE(BddEncCache_is_constant_encoded(cache, c));
  BddEncCache_remove_constant(cache, c);
  EXPECT_FALSE(BddEncCache_is_constant_encoded(cache, c));
  EXPECT_EQ(BddEncCache_lookup_constant(cache, c), nullptr);

  // A second array under a key replaces the first; with caching off an
  // array is not kept.
  node_ptr key = node(CONTEXT, nullptr, num(1));
  // The array goes to the cache, which has to release it when it is replaced or not kept. The
  // duplicate gives the array its own reference, so that one and leaf can still be freed
  // separately at the end.
  BddEncCache_set_evaluation(cache, key, AddArray_from_add(add_dup(one)));
  BddEncCache_set_evaluation(cache, key, AddArray_from_add(add_dup(leaf)));
  AddArray_ptr got = BddEncCache_get_evaluation(cache, key);
  EXPECT_EQ(AddArray_get_add(got), leaf);
  AddArray_destroy(dd, got);
  OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", false);
  node_ptr other = node(CONTEXT, nullptr, num(2));
  BddEncCache_set_evaluation(cache, other, AddArray_from_add(add_dup(one)));
  EXPECT_EQ(BddEncCache_get_evaluation(cache, other), nullptr);
  OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", true);
  add_free(dd, leaf);
  add_free(dd, one);
  BddEncCache_destroy(cache);
}

TEST_F(BddEncEval, AnErrorInsideADefinitionLeavesNoInProgressMark)
{
  node_ptr d = var("d"), u = var("u");
  SymbLayer_declare_define(m, d, nullptr, node(NOT, u));
  commit("m");
  EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(d)); }));
  EXPECT_NE(err().find("\"u\" undefined"), std::string::npos) << err();
  // A mark left by the first failure would make this second evaluation report a recursive
  // definition in place of the undefined u.
  EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(d)); }));
  EXPECT_EQ(err().find("recursively defined"), std::string::npos) << err();
  // The error manager's stack of names must be unwound as well, or later messages would carry
  // stale entries.
  EXPECT_TRUE(ErrorMgr_io_atom_is_empty(errmgr()));

  // Once u is there, d is sound.
  SymbLayer_declare_state_var(layer("n"), u, bool_type());
  commit("n");
  bdd_ptr b = to_bdd(d);
  bdd_ptr nu = to_bdd(node(NOT, u));
  EXPECT_EQ(b, nu);
  bdd_free(dd, b);
  bdd_free(dd, nu);
}

TEST_F(BddEncEval, CircularDefinitionsAreFoundWithAndWithoutCaching)
{
  node_ptr d1 = var("d1"), d2 = var("d2");
  SymbLayer_declare_define(m, d1, nullptr, node(NOT, d2));
  SymbLayer_declare_define(m, d2, nullptr, node(NOT, d1));
  commit("m");
  // d1 leads to d2 and back to d1. The cycle must be noticed even when no results are kept, so the
  // in-progress marks cannot depend on caching. The second pass also starts after an error, which
  // must have cleared the marks of the first.
  for (bool caching : {true, false}) {
    OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", caching);
    EXPECT_TRUE(fails([&] { bdd_free(dd, to_bdd(d1)); }));
    EXPECT_NE(err().find("recursively defined: d1"), std::string::npos) << err();
  }
  OptsHandler_set_bool_option_value(opts(), "enable_sexp2bdd_caching", true);
}

TEST_F(BddEncEval, ChainsCombinedAsBalancedTreesKeepTheFoldsValue)
{
  // Random AND/OR chains of literals, constants and nested chains over four
  // variables, against their value computed directly on every assignment.
  std::vector<node_ptr> vars = {var("p"), var("q"), var("r"), var("s")};
  for (node_ptr v : vars) SymbLayer_declare_state_var(m, v, bool_type());
  commit("m");
  unsigned seed = 12345;
  // A small generator of its own in unsigned arithmetic, which wraps by definition, gives the same
  // chains everywhere. The upper bits are used because the low ones of such a generator repeat
  // quickly.
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // The reference evaluator: bit i of at is the value of vars[i]. For at = 5, binary 0101, p and r
  // are true and q and s false.
  std::function<bool(node_ptr, unsigned)> value = [&](node_ptr e, unsigned at) -> bool {
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case NOT: return !value(car(e), at);
      case AND: return value(car(e), at) && value(cdr(e), at);
      case OR: return value(car(e), at) || value(cdr(e), at);
      default:
        for (size_t i = 0; i < vars.size(); ++i)
          if (e == vars[i]) return (at >> i & 1) != 0;
        ADD_FAILURE() << "unexpected operand";
        return false;
    }
  };
  std::function<node_ptr(int)> chain = [&](int depth) {
    auto operand = [&]() -> node_ptr {
      // Of 20 draws one gives TRUE, one FALSE and two a nested chain. At depth 0 those two become
      // literals instead, which ends the recursion.
      unsigned k = rnd(20);
      if (k == 0) return T();
      if (k == 1) return F();
      if (k < 4 && depth > 0) return chain(depth - 1);
      node_ptr v = vars[rnd(4)];
      return rnd(2) != 0 ? v : neg(v);
    };
    const int type = rnd(2) != 0 ? AND : OR;
    node_ptr e = operand();
    // Adds 1 to 24 operands to the first, each on top of the former chain, so the tree leans to
    // the left and has 2 to 25 operands. Lengths that are no power of two exercise the uneven ends
    // of the balanced tree.
    for (unsigned n = 1 + rnd(24); n-- > 0;) e = node(type, e, operand());
    return e;
  };
  for (int round = 0; round < 60; ++round) {
    node_ptr e = chain(2);
    bdd_ptr b = to_bdd(e);
    // Four variables have 16 assignments, so each chain is compared completely.
    for (unsigned at = 0; at < 16; ++at) {
      std::vector<std::pair<node_ptr, bool>> assignment;
      for (size_t i = 0; i < vars.size(); ++i) assignment.emplace_back(vars[i], (at >> i & 1) != 0);
      ASSERT_EQ(value_at(b, assignment), value(e, at)) << show(e) << " at " << at;
    }
    bdd_free(dd, b);
  }
}

TEST_F(BddEncEval, LongChainsAreWalkedWithoutNesting)
{
  // Chains of 20000 distinct nodes over a few variables: the decision
  // diagrams stay small, so only a walk that nested one call per node of
  // the chain would need a deep stack.
  const int n = 20000;
  node_ptr a = var("a"), b = var("b"), x = var("x");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_state_var(m, b, bool_type());
  SymbLayer_declare_state_var(m, x, enum_type(list({num(0), num(1), num(2), num(3)})));
  commit("m");
  // The chains start with the operand for k = 0, and the loops add the rest. Although only two
  // operands alternate, each node heads a longer chain than the one before, so no two are the same
  // node and the cache cannot shorten the walk.
  node_ptr conj = a, disj = neg(a), cons = nullptr, cases = num(-1);
  for (int k = 1; k < n; ++k) {
    conj = node(AND, conj, k % 2 == 0 ? a : b);
    disj = node(OR, disj, k % 2 == 0 ? neg(a) : neg(b));
  }
  // Runs backwards so that the element for k = 0 ends up outermost and is met first.
  for (int k = n; k-- > 0;) {
    cons = node(CONS, k % 2 == 0 ? a : b, cons);
    // The first matching case wins: for x = 2 that is k = 2, and k = 6, 10 and so on are never
    // reached. The expression therefore equals x itself, and the final -1 is never used because x
    // only takes the values 0 to 3.
    cases = node(CASE, node(COLON, node(EQUAL, x, num(k % 4)), num(k)), cases);
  }
  // Only the evaluations run on the small stack. The chains were built before by plain loops.
  run_on_small_stack([&] {
    bdd_ptr c = to_bdd(conj);
    bdd_ptr l = to_bdd(cons);
    bdd_ptr o = to_bdd(disj);
    bdd_ptr ab = to_bdd(node(AND, a, b));
    bdd_ptr nab = bdd_not(dd, ab);
    EXPECT_EQ(c, ab);
    EXPECT_EQ(l, ab);
    EXPECT_EQ(o, nab);
    add_ptr v = BddEnc_expr_to_add(enc, cases, nullptr);
    for (int k = 0; k < 4; ++k) {
      bdd_ptr at = to_bdd(node(EQUAL, x, num(k)));
      add_ptr ata = bdd_to_add(dd, at);
      // Restricts the case expression to the states with x = k, where a single value must remain.
      add_ptr only = add_if_then(dd, ata, v);
      EXPECT_EQ(add_value(dd, only), num(k));
      add_free(dd, only);
      add_free(dd, ata);
      bdd_free(dd, at);
    }
    add_free(dd, v);
    for (bdd_ptr f : {c, l, o, ab, nab}) bdd_free(dd, f);
  });
  // The inner nodes of the chain that head 2^j of its operands were stored
  // on the way (the chain is combined as a balanced tree).
  node_ptr inner = conj;
  // Each step to the left operand drops the last one, so 3616 steps lead from 20000 operands to
  // the node that heads the first 16384, which is 2^14.
  for (int k = n; k > 16384; --k) inner = car(inner);
  AddArray_ptr stored = BddEncCache_get_evaluation(enc->cache, node(CONTEXT, nullptr, inner));
  ASSERT_NE(stored, nullptr);
  add_ptr both = BddEnc_expr_to_add(enc, node(AND, a, b), nullptr);
  // a and b alternate from the start, so the first 16384 operands already amount to the
  // conjunction of both.
  EXPECT_EQ(AddArray_get_add(stored), both) << "the value of the first 16384 operands";
  add_free(dd, both);
  AddArray_destroy(dd, stored);
}

}  // namespace
}  // namespace qorvy_test
