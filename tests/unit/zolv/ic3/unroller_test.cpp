// The unroller on a Boolean model: step copies, negations, inputs, untiming,
// padding, the constant, and a deep graph.
#include <gtest/gtest.h>

#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/ic3/unroller.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace zolv;
using namespace zolv::ic3;

namespace {

struct BoolModel {
  BoolModel() : simpl(&tm), model(&tm)
  {
    tm.set_simplifier(&simpl);
    tm.enable_simplifications(true);
    x = var("x");
    x1 = var("x.next");
    i = var("i");
    model.init_from_smt2({{x, x1}}, tm.make_not(x), tm.make_iff(x1, tm.make_or(x, i)), {{tm.make_not(x), Property::INVARIANT}});
  }
  ~BoolModel()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  const Term* var(const char* n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
  TermManager tm;
  StdTermSimplifier simpl;
  SmtModelManager model;
  const Term *x, *x1, *i;
};

}  // namespace

TEST(Ic3Unroller, StepCopiesOfVariables)
{
  BoolModel b;
  Unroller u(&b.model);
  Expr x = b.model.expr(b.x), x1 = b.model.expr(b.x1), i = b.model.expr(b.i);
  Expr x0 = u.at_time(x, 0), x_1 = u.at_time(x, 1);
  EXPECT_NE(x0, x_1);
  EXPECT_NE(x0, x);
  EXPECT_EQ(u.at_time(x1, 0), x_1);
  EXPECT_EQ(u.at_time(AigManager::aig_not(x), 1), AigManager::aig_not(x_1));
  EXPECT_NE(u.at_time(i, 0), u.at_time(i, 1));
  EXPECT_EQ(u.at_time(i, 2), u.at_time(i, 2));
  EXPECT_EQ(u.untime(u.at_time(x1, 3)), x);
  EXPECT_EQ(u.untime(AigManager::aig_not(u.at_time(i, 4))), AigManager::aig_not(i));
  // An id no copy was made for untimes to itself.
  EXPECT_EQ(u.untime(x), x);
  // A later step first: the lists are padded.
  BoolModel c;
  Unroller v(&c.model);
  Expr cx = c.model.expr(c.x);
  Expr at5 = v.at_time(cx, 5);
  EXPECT_NE(v.at_time(cx, 2), at5);
  EXPECT_EQ(v.at_time(cx, 5), at5);
  // Timed copies are new graph variables of the model, and stay distinct
  // from variables the model makes later.
  Expr sv = c.model.new_state_var();
  EXPECT_NE(sv, at5);
  EXPECT_NE(c.model.next(sv), at5);
}

TEST(Ic3Unroller, FormulasConstantsAndDepth)
{
  BoolModel b;
  Unroller u(&b.model);
  AigManager* aig = b.model.get_aig_manager();
  Expr x = b.model.expr(b.x), i = b.model.expr(b.i);
  Expr trans = b.model.trans_relation();
  Expr t2 = u.at_time(trans, 2);
  // trans at 2 is x_3 <-> (x_2 or i_2).
  Expr want = aig->aig_iff(u.at_time(x, 3), aig->aig_or(u.at_time(x, 2), u.at_time(i, 2)));
  EXPECT_EQ(t2, want);
  // A formula over current-state variables and inputs comes back whole.
  Expr f = aig->aig_and(x, AigManager::aig_not(i));
  EXPECT_EQ(u.untime(u.at_time(f, 2)), f);
  EXPECT_EQ(u.untime(AigManager::aig_not(u.at_time(f, 7))), AigManager::aig_not(f));
  // The constant is itself at every step.
  EXPECT_EQ(u.at_time(aig->aig_true(), 4), aig->aig_true());
  EXPECT_EQ(u.at_time(aig->aig_false(), 0), aig->aig_false());
  EXPECT_EQ(u.untime(aig->aig_false()), aig->aig_false());

  // A chain of 100000 conjunctions is timed without recursion.
  Expr chain = x;
  for (int k = 0; k < 100000; ++k) chain = aig->aig_and(aig->aig_not(chain), k % 2 ? x : i);
  Expr timed = u.at_time(chain, 1);
  EXPECT_NE(timed, chain);
  EXPECT_EQ(u.untime(timed), chain);
}
