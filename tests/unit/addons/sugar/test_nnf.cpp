// The negation normal form of PSL formulas: the Boolean and temporal rules
// one row each over SERE operands; formulas without a SERE and comparisons
// stay whole.
#include "sugar_support.h"

#include "addons/sugar/sugarSonf.h"

namespace sugar_test {
namespace {

class Nnf : public SugarEnv {};

TEST_F(Nnf, RulesOneRowEach)
{
  node_ptr a = atom("a"), b = atom("b");
  node_ptr T = mk(TRUE, nullptr), Fa = mk(FALSE, nullptr);
  node_ptr strong = mk(NOT, nullptr, nullptr);
  auto suffix = [&](int op, node_ptr r, node_ptr c) { return mk(op, mk(COLON, r, c), strong); };
  // Operands over SEREs: formulas without one are left whole (the LTL side
  // of the compilers takes them as they are).
  node_ptr s = braces(a), t = braces(b);
  node_ptr P = mk(PSL_OP_ALWAYS, s), Q = mk(PSL_OP_EVENTUALLY_S, t);
  node_ptr Pn = mk(PSL_OP_ALWAYS, suffix(PSL_IMPL_DIAMOND, s, T));
  node_ptr Qn = mk(PSL_OP_EVENTUALLY_S, suffix(PSL_IMPL_DIAMOND, t, T));
  node_ptr nP = mk(PSL_OP_EVENTUALLY_S, suffix(PSL_IMPL_OVERLAP, s, Fa));
  node_ptr nQ = mk(PSL_OP_ALWAYS, suffix(PSL_IMPL_OVERLAP, t, Fa));
  node_ptr lt = mk(LT, atom("x"), num(3));
  struct Row {
    const char *what;
    node_ptr in, out;
  } rows[] = {
      {"not not", mk(NOT, mk(NOT, P)), Pn},
      {"not implies", mk(NOT, mk(IMPLIES, P, Q)), mk(AND, Pn, nQ)},
      {"implies", mk(IMPLIES, P, Q), mk(OR, nP, Qn)},
      {"iff", mk(IFF, P, Q), mk(AND, mk(OR, nP, Qn), mk(OR, Pn, nQ))},
      {"not iff", mk(NOT, mk(IFF, P, Q)), mk(OR, mk(AND, Pn, nQ), mk(AND, nP, Qn))},
      {"not or", mk(NOT, mk(OR, P, Q)), mk(AND, nP, nQ)},
      {"not and", mk(NOT, mk(AND, P, Q)), mk(OR, nP, nQ)},
      {"not G", mk(NOT, mk(G, P)), mk(PSL_OP_EVENTUALLY_S, nP)},
      {"not always", mk(NOT, mk(PSL_OP_ALWAYS, P)), mk(PSL_OP_EVENTUALLY_S, nP)},
      {"not F", mk(NOT, mk(F, Q)), mk(PSL_OP_ALWAYS, nQ)},
      {"not never", mk(NOT, mk(PSL_OP_NEVER, s)), mk(PSL_OP_EVENTUALLY_S, suffix(PSL_IMPL_DIAMOND, s, T))},
      {"not U", mk(NOT, mk(U, P, Q)), mk(V, nP, nQ)},
      {"not until!", mk(NOT, mk(PSL_OP_UNTIL_S, P, Q)), mk(V, nP, nQ)},
      {"not V", mk(NOT, mk(V, P, Q)), mk(PSL_OP_UNTIL_S, nP, nQ)},
      {"not X", mk(NOT, mk(X, P)), mk(X, nP)},
      {"not next!", mk(NOT, mk(PSL_OP_NEXT_S, P)), mk(PSL_OP_NEXT_S, nP)},
      {"without a SERE", mk(NOT, mk(G, mk(AND, a, b))), mk(NOT, mk(G, mk(AND, a, b)))},
      // A negated comparison is a Boolean atom, not a refused operator.
      {"negated comparison", mk(NOT, lt), mk(NOT, lt)},
      {"comparison beside a SERE", mk(NOT, mk(AND, P, lt)), mk(OR, nP, mk(NOT, lt))},
  };
  for (const Row &r : rows) {
    node_ptr got = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { got = PslNNF(env, r.in); })) << r.what;
    EXPECT_EQ(got, r.out) << r.what << ": " << text(got);
  }
}

// A premise that matches no word: |-> holds, <>-> fails, whatever the
// polarity; a premise that may match keeps its suffix implication.
TEST_F(Nnf, PremisesThatNeverMatchFold)
{
  node_ptr a = atom("a"), T = mk(TRUE, nullptr), Fa = mk(FALSE, nullptr);
  node_ptr strong = mk(NOT, nullptr, nullptr);
  auto suffix = [&](int op, node_ptr r, node_ptr c) { return mk(op, mk(COLON, r, c), strong); };
  node_ptr never = braces(seq(braces(T), braces(Fa)));
  node_ptr may = braces(seq(braces(T), braces(a)));
  node_ptr c = braces(a);
  struct Row {
    const char *what;
    node_ptr in, out;
  } rows[] = {
      {"|->", suffix(PSL_IMPL_OVERLAP, never, c), T},
      {"<>->", suffix(PSL_IMPL_DIAMOND, never, c), Fa},
      {"|=>", suffix(PSL_IMPL_NEXT, never, c), T},
      {"not |->", mk(NOT, suffix(PSL_IMPL_OVERLAP, never, c)), Fa},
      {"not <>->", mk(NOT, suffix(PSL_IMPL_DIAMOND, never, c)), T},
      {"not |=>", mk(NOT, suffix(PSL_IMPL_NEXT, never, c)), Fa},
      {"SERE as a formula", mk(PSL_OP_ALWAYS, never), mk(PSL_OP_ALWAYS, Fa)},
      {"may match", suffix(PSL_IMPL_OVERLAP, may, c), suffix(PSL_IMPL_OVERLAP, may, suffix(PSL_IMPL_DIAMOND, c, T))},
  };
  for (const Row &r : rows) {
    node_ptr got = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { got = PslNNF(env, r.in); })) << r.what;
    EXPECT_EQ(got, r.out) << r.what << ": " << text(got);
  }
}

}  // namespace
}  // namespace sugar_test
