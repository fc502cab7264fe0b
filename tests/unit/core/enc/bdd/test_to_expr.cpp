// BDDs and ADDs back to expressions: the direct conversion over the bits
// (multi-valued leaves as unions or fresh variables of a layer, indices
// without a name as errors), the readable conversion over the model's
// variables (essential literals factored, enumerations split by value,
// round trips of random formulas), and the printing of formulas.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "bdd_env.h"
#include "core/enc/BaseEnc.h"
#include "core/wff/ExprMgr.h"

namespace qorvy_test {
namespace {

// Gives every test one layer, "m", to declare its variables in. A test commits that layer before
// it converts anything, turns an expression into a BDD or ADD, turns that back, and compares the
// results by address.
class BddToExpr : public BddEncEnv {
 protected:
  void SetUp() override
  {
    // The base fixture is set up first, because layer() and everything else used here comes from
    // it.
    BddEncEnv::SetUp();
    m = layer("m");
  }

  node_ptr state(const char *name, SymbType_ptr type)
  {
    node_ptr v = var(name);
    SymbLayer_declare_state_var(m, v, type);
    return v;
  }

  // The result is a reference the caller owns and gives back with bdd_free.
  bdd_ptr to_bdd(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, nullptr); }

  NodeList_ptr names(std::initializer_list<node_ptr> vs)
  {
    NodeList_ptr l = NodeList_create();
    for (node_ptr v : vs) NodeList_append(l, v);
    return l;
  }

  // Runs the readable conversion of e over the variables vs. The call is protected, so an error
  // turns into a test failure with its text while the list and the BDD are still freed; the result
  // is then null.
  node_ptr wff(node_ptr e, std::initializer_list<node_ptr> vs)
  {
    bdd_ptr f = to_bdd(e);
    NodeList_ptr l = names(vs);
    node_ptr r = nullptr;
    if (!ErrorMgr_protect(errmgr(), [&] { r = BddEnc_bdd_to_wff(enc, f, l); })) ADD_FAILURE() << err();
    NodeList_destroy(l);
    bdd_free(dd, f);
    return r;
  }

  // Depth-first search for a node type. The wanted type is tested before the cut at the leaves, so
  // BIT itself can be found; below a leaf nothing is searched, since the fields of a NUMBER, for
  // example, are no child nodes.
  bool has_type(node_ptr e, int type)
  {
    if (e == nullptr) return false;
    const int t = node_get_type(e);
    if (t == type) return true;
    if (t == DOT || t == ATOM || t == NUMBER || t == BIT || t == TRUE || t == FALSE) return false;
    return has_type(car(e), type) || has_type(cdr(e), type);
  }

  SymbLayer_ptr m = nullptr;
};

TEST_F(BddToExpr, DirectConversion)
{
  node_ptr a = state("a", bool_type());
  node_ptr x = state("x", enum_type(list({num(0), num(1), num(2), num(3)})));
  commit("m");
  bdd_ptr fa = to_bdd(a);
  // The pointers are compared, so the conversion has to return the very node of a and not just a
  // node that looks the same.
  EXPECT_EQ(BddEnc_bdd_to_expr(enc, fa), a);
  bdd_free(dd, fa);

  // Several values: a union without a layer, newest value on the left.
  add_ptr leaf = add_leaf(dd, list({num(1), num(2), num(3)}));
  EXPECT_EQ(BddEnc_add_to_expr(enc, leaf, nullptr), node(UNION, num(3), node(UNION, num(2), num(1))));
  // With a layer: a choice over fresh Boolean variables declared there.
  SymbLayer_ptr det = layer("determ");
  node_ptr choice = BddEnc_add_to_expr(enc, leaf, det);
  // The layer was new and empty, so a count above zero means the conversion declared the variables
  // itself.
  EXPECT_GT(SymbLayer_get_vars_num(det), 0);
  EXPECT_FALSE(has_type(choice, UNION)) << show(choice);
  add_free(dd, leaf);

  // The ADD of a scalar comes back over its bits, with its values.
  add_ptr fx = BddEnc_expr_to_add(enc, x, nullptr);
  node_ptr back = BddEnc_add_to_expr(enc, fx, nullptr);
  // Either shape will do here. The stricter check follows: ADDs of one manager are canonical, so
  // converting the expression again has to give the same pointer as fx.
  EXPECT_TRUE(has_type(back, BIT) || node_get_type(back) == CASE) << show(back);
  add_ptr again = BddEnc_expr_to_add(enc, back, nullptr);
  EXPECT_EQ(again, fx);
  add_free(dd, again);
  add_free(dd, fx);
}

TEST_F(BddToExpr, IndexWithoutANameIsALocatedError)
{
  node_ptr a = state("a", bool_type());
  (void)a;
  commit("m");
  // Lies beyond every index the manager holds, so no committed variable can own it. With one state
  // bit the size is 3 (the constant and the pair), which gives 8.
  const int unnamed = dd_get_size(dd) + 5;
  bdd_ptr f = bdd_new_var_with_index(dd, unnamed);
  EXPECT_TRUE(fails([&] { (void)BddEnc_bdd_to_expr(enc, f); }));
  const std::string e = err();
  EXPECT_NE(e.find("No variable associated to BDD variable " + std::to_string(unnamed)), std::string::npos) << e;
  EXPECT_NE(e.find("BDD variable " + std::to_string(unnamed) + " has no variable of the encoding"), std::string::npos)
      << e;
  bdd_free(dd, f);
}

TEST_F(BddToExpr, ReadableConversion)
{
  node_ptr x = state("x", enum_type(list({num(1), num(2), num(3)})));
  node_ptr b = state("b", bool_type());
  node_ptr c = state("c", bool_type());
  commit("m");
  node_ptr x2 = ExprMgr_equal(exprs, x, num(2), st);
  // Both x = 2 and b hold in every model, so they are factored out as a conjunction. In b | c no
  // literal is essential: the result splits on b and leaves c for the other branch, and x, on
  // which the formula does not depend, does not appear.
  EXPECT_EQ(wff(node(AND, x2, b), {x, b, c}), ExprMgr_and(exprs, x2, b));
  EXPECT_EQ(wff(node(OR, b, c), {x, b, c}), ExprMgr_ite(exprs, b, T(), c, st));
  EXPECT_EQ(wff(T(), {x}), T());
  EXPECT_EQ(wff(F(), {x}), F());

  bdd_ptr f = to_bdd(b);
  // The list alone causes the error: f mentions only the current b, yet a NEXT name among the
  // allowed variables is refused.
  NodeList_ptr l = names({x, next(b)});
  EXPECT_TRUE(fails([&] { (void)BddEnc_bdd_to_wff(enc, f, l); }));
  EXPECT_NE(err().find("No NEXT variables allowed here (got next(b))"), std::string::npos) << err();
  NodeList_destroy(l);
  bdd_free(dd, f);
}

TEST_F(BddToExpr, RandomFormulasRoundTrip)
{
  node_ptr p = atom("p"), q = atom("q"), r = atom("r");
  // Three and five values are no powers of two, so the bits of e and k have more codes than there
  // are values. The comparison below is masked for that reason.
  node_ptr e = state("e", enum_type(list({p, q, r})));
  node_ptr k = state("k", enum_type(list({num(0), num(1), num(2), num(3), num(4)})));
  node_ptr b = state("b", bool_type());
  node_ptr w = state("w", word_type(3));
  commit("m");
  // The fixed seed repeats the same formulas from run to run of one build. Another standard
  // library may draw others, as the algorithm of the distribution is not fixed by the standard.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Draws a formula of at most depth nested operators, so depth 4 gives 16 atoms at most. One call
  // in four stops early with an atom. NEXT is put around atoms only and therefore never nests.
  std::function<node_ptr(int)> gen = [&](int depth) -> node_ptr {
    if (depth == 0 || pick(4) == 0) {
      node_ptr at;
      switch (pick(5)) {
        case 0: at = node(EQUAL, e, pick(2) == 0 ? p : q); break;
        case 1: at = node(LT, k, num(pick(5))); break;
        case 2: at = b; break;
        case 3: at = node(EQUAL, w, word(static_cast<uint64_t>(pick(8)), 3)); break;
        default: at = node(GT, w, word(static_cast<uint64_t>(pick(8)), 3)); break;
      }
      return pick(3) == 0 ? node(NEXT, at) : at;
    }
    static const int ops[] = {AND, OR, XOR, IFF, IMPLIES};
    if (pick(6) == 0) return node(NOT, gen(depth - 1));
    return node(ops[pick(5)], gen(depth - 1), gen(depth - 1));
  };
  for (int i = 0; i < 60; ++i) {
    node_ptr f = gen(4);
    bdd_ptr fb = to_bdd(f);
    // Only current names are listed, although f may speak about next states; NEXT names are not
    // allowed in the list.
    NodeList_ptr l = names({e, k, b, w});
    node_ptr back = BddEnc_bdd_to_wff(enc, fb, l);
    NodeList_destroy(l);
    bdd_ptr bb = to_bdd(back);
    // The formula holds on the valid encodings of f and nowhere else.
    bdd_ptr mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
    // Outside the valid encodings the two BDDs may differ, so both are cut down to the mask before
    // their pointers are compared.
    bdd_ptr masked = bdd_and(dd, fb, mask);
    bdd_ptr masked_back = bdd_and(dd, bb, mask);
    EXPECT_EQ(masked, masked_back) << show(f) << "\nformula: " << show(back);
    for (bdd_ptr g : {fb, bb, mask, masked, masked_back}) bdd_free(dd, g);
  }
}

TEST_F(BddToExpr, PrintFormula)
{
  node_ptr x = state("x", enum_type(list({num(1), num(2), num(3)})));
  node_ptr b = state("b", bool_type());
  commit("m");
  FILE *out = fw.capture_output();
  ASSERT_NE(out, nullptr);
  // Length of the output already looked at. fresh() returns only what was added since its last
  // call: after the first line below it stands at 27, and the next call starts there.
  size_t seen = 0;
  auto fresh = [&] {
    std::string all = FrameworkEnv::read_file(out);
    std::string r = all.substr(seen);
    seen = all.size();
    return r;
  };
  OStream_ptr os = StreamMgr_get_output_ostream(streams);
  // The false formula has no model, and the logarithm of 0 is printed as -inf.
  BddEnc_print_formula_info(enc, F(), false, false, os);
  EXPECT_EQ(fresh(), "formula models: 0 (2^-inf)\n");

  // The next calls receive the environment instead of the encoding, so the encoding is registered
  // there first and taken out again at the end.
  TamrixEnv_set_value(env, ENV_BDD_ENCODER, enc);
  // An enumeration is no predicate: the message goes to the error stream and the output stays
  // empty.
  BddEnc_print_formula(env, x, false, true);
  EXPECT_EQ(err(), "expression is not a predicate.\n");
  EXPECT_EQ(fresh(), "");

  BddEnc_print_formula(env, node(AND, node(EQUAL, x, num(2)), b), false, true);
  const std::string line(70, '#');
  const std::string text = fresh();
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  // The last check below does the same for the end, with the final 71 characters.
  EXPECT_EQ(text.rfind(line + "\nformula models: ", 0), 0u) << text;
  EXPECT_NE(text.find("\nFORMULA = \n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nFORMULA = \n(x = 2 & b)\n\n#"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - line.size() - 1), line + "\n") << text;
  (void)TamrixEnv_remove_value(env, ENV_BDD_ENCODER);
}

}  // namespace
}  // namespace qorvy_test
