// Models on terms and graphs, the encoding at initialisation (checked by
// z3), the engine options with their solver roles, and the prover factory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "unit/zolv/ic3/ic3_support.h"
#include "zolv/ic3/bmc.h"
#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/prover.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/ic3/zolvic3_internal.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace zolv;
using namespace zolv::ic3;
using namespace ic3_test;

namespace {

// Stands in for an engine: it answers undecided at once and offers neither trace nor invariant.
// Tests that check the encoding or the factory register it, so that no real search runs while they
// look at the model.
class IdleProver : public Prover {
 public:
  lbool prove(int) override { return l_Undef; }
  bool get_counterexample_trace(Witness&) override { return false; }
  bool get_final_invariant(Witness&) override { return false; }
  Stats get_stats() override { return {}; }
};

// Has the signature register_prover expects and ignores its three arguments. The prover comes from
// new, so whoever asks for one has to delete it, as the factory test does.
Prover* make_idle(Logger*, SmtModelManager*, OptionsManager*) { return new IdleProver; }

// A term manager with the standard simplifier switched on. tm is declared before simpl, so it
// already exists when simpl is given its address. The tests depend on the simplifier folding
// ground terms, because they compare results with make_true and make_false by pointer.
struct Manager {
  Manager() : simpl(&tm)
  {
    tm.set_simplifier(&simpl);
    tm.enable_simplifications(true);
  }
  // Detaches the simplifier before the members die. simpl is declared last and so destroyed first;
  // without this, tm would be torn down while still holding a pointer to a dead simplifier.
  ~Manager()
  {
    tm.enable_simplifications(false);
    tm.set_simplifier(nullptr);
  }
  // A null type means Boolean. Asking again for the same name and type has to give back the same
  // term: tests call var("i") or var("t.next") a second time and expect to meet the variable the
  // model already knows.
  const Term* var(const std::string& name, const DataType* type = nullptr)
  {
    return tm.make_constant(tm.make_symbol(name, type ? type : tm.get_bool_type()));
  }
  TermManager tm;
  StdTermSimplifier simpl;
};

std::string smt(Env& e, zolv_term t) { return take(zolv_to_smtlib2_term(e.env, t)); }

// The set-up's error, empty when it succeeds.
std::string set_up(ModelManager& model, const TermMap& sv, const Term* init, const Term* trans,
                   const std::vector<TermProperty>& props)
{
  // Catches just the model's own error type. Another exception passes through and fails the test,
  // so it can't be mistaken for an expected refusal.
  try {
    model.init_from_smt2(sv, init, trans, props);
  } catch (const ModelManager::error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Ic3Encoding, IteInAPropertyBecomesGuardedStateVariablesThatZ3ProvesEquivalent)
{
  // The idle engine lets zolv_ic3_init run through the encoding and then finish without a solver,
  // which leaves the encoded terms to be read back through the handle.
  register_prover(Engine::IC3Smt, make_idle);
  Env e;
  e.declare("(declare-fun x () Int)(declare-fun x.next () Int)(declare-fun b () Bool)(declare-fun b.next () Bool)"
            "(declare-fun u () Int)");
  Handle h(e);
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("x"), e.term("x.next")), 0);
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("b"), e.term("b.next")), 0);
  // With x = 0 the ite is 0 or -1, so the bound 3 holds either way and init0 means just x = 0. The
  // ite is still there syntactically, which is what forces an encoding.
  zolv_term init0 = e.term("(and (= x 0) (<= (ite b x (- x 1)) 3))");
  // The condition of this ite reads u, which is never declared as a state variable. A fresh
  // variable that names this ite therefore depends on an input and can't join the state variables.
  zolv_term trans0 = e.term("(= x.next (ite (<= u 2) (+ x 1) x))");
  zolv_term prop0b = e.term("(<= (ite b (+ x 1) 0) 10)");
  ASSERT_EQ(zolv_ic3_set_init(h, init0), 0);
  ASSERT_EQ(zolv_ic3_set_trans(h, trans0), 0);
  zolv_ic3_add_invar_property(h, prop0b);
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();

  // After a successful init the getters return the encoded terms, not the ones that were set.
  // Comparing repr shows that each of the three was really replaced.
  zolv_term init1 = zolv_ic3_get_init(h), trans1 = zolv_ic3_get_trans(h), prop1 = zolv_ic3_get_property(h, 0);
  EXPECT_NE(init1.repr, init0.repr);
  EXPECT_NE(trans1.repr, trans0.repr);
  EXPECT_NE(prop1.repr, prop0b.repr);
  int n = zolv_ic3_num_state_vars(h);
  ASSERT_GT(n, 2);
  std::string fresh_decls, binders;
  std::set<std::string> fresh;
  // Indices 0 and 1 are x and b, in the order they were added; the variables made by the encoding
  // follow from index 2.
  for (int i = 2; i < n; ++i) {
    zolv_term c, nx;
    ASSERT_EQ(zolv_ic3_get_state_var(h, i, &c, &nx), 0);
    std::string cn = smt(e, c), nn = smt(e, nx);
    // A quoted symbol ends in a bar, which would sit between the name and the suffix. Dropping it
    // on both sides makes them comparable: |a.next| gives |a.next and |a| gives |a, to which .next
    // is added. Unquoted names are compared as they are.
    EXPECT_EQ(nn.substr(0, nn.size() - (nn.back() == '|' ? 1 : 0)),
              cn.substr(0, cn.size() - (cn.back() == '|' ? 1 : 0)) + ".next");
    // The constraints of trans stay in trans: no state variable names u.
    EXPECT_NE(cn, "u");
    fresh.insert(cn);
    // Int is right for the fresh variables because the ites of init and of the property are
    // integer-valued. The same names are collected as binders for the quantified checks below.
    fresh_decls += "(declare-fun " + cn + " () Int)(declare-fun " + nn + " () Int)";
    binders += "(" + cn + " Int)";
  }
  // A set drops duplicates, so equal sizes mean that no two fresh variables share a name.
  EXPECT_EQ(fresh.size(), static_cast<std::size_t>(n - 2));
  // One fresh variable for the ite of init and one for the property's; the
  // one of trans is not a state variable.
  EXPECT_EQ(n, 4);
  // The encoding is visible through the writer too.
  EXPECT_NE(take(zolv_ic3_to_smtlib2(h)), "");

  if (!have_z3()) GTEST_SKIP() << "z3 is not installed";
  std::string decls = "(declare-fun x () Int)(declare-fun x.next () Int)(declare-fun b () Bool)"
                      "(declare-fun b.next () Bool)(declare-fun u () Int)" +
                      fresh_decls;
  std::string i0 = smt(e, init0), i1 = smt(e, init1), p0 = smt(e, prop0b), p1 = smt(e, prop1);
  // A bound variable shadows the constant of the same name.
  std::string script = decls + "(push 1)(assert (not (= " + i0 + " (exists (" + binders + ") " + i1 +
                       "))))(check-sat)(pop 1)\n" + "(push 1)(assert " + i0 + ")(assert (not (= " + p0 +
                       " (exists (" + binders + ") (and " + i1 + " " + p1 + ")))))(check-sat)(pop 1)\n";
  std::vector<std::string> answers = z3(script);
  ASSERT_EQ(answers.size(), 2u) << script;
  // Both queries assert the negation of an equivalence, so unsat means that no assignment
  // separates the original from the encoding.
  EXPECT_EQ(answers[0], "unsat") << script;
  EXPECT_EQ(answers[1], "unsat") << script;
  register_prover(Engine::IC3Smt, new_ic3smt_prover);
}

TEST(Ic3Encoding, SystemWithoutSuchConstructsIsLeftUnchanged)
{
  register_prover(Engine::IC3Smt, make_idle);
  Env e;
  e.declare("(declare-fun r () Real)(declare-fun r.next () Real)(declare-fun d () Real)");
  Handle h(e);
  ASSERT_EQ(zolv_ic3_add_state_var(h, e.term("r"), e.term("r.next")), 0);
  // Arithmetic without a term-level ite gives the encoding nothing to name, even though trans
  // reads the input d.
  zolv_term init = e.term("(= r 0.0)"), trans = e.term("(= r.next (+ r d))"), prop = e.term("(<= r 10.0)");
  zolv_ic3_set_init(h, init);
  zolv_ic3_set_trans(h, trans);
  zolv_ic3_add_invar_property(h, prop);
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
  // Comparing repr asks for the very same term, which is stronger than an equivalent one: an
  // untouched system must not be rebuilt.
  EXPECT_EQ(zolv_ic3_get_init(h).repr, init.repr);
  EXPECT_EQ(zolv_ic3_get_trans(h).repr, trans.repr);
  EXPECT_EQ(zolv_ic3_get_property(h, 0).repr, prop.repr);
  EXPECT_EQ(zolv_ic3_num_state_vars(h), 1);
  // Puts the real maker back. The registration belongs to neither the environment nor the handle,
  // so it would otherwise carry over into later tests of this program.
  register_prover(Engine::IC3Smt, new_ic3smt_prover);
}

TEST(Ic3Encoding, RefusedModeComesAfterTheEncodingAndAFreshInitStillWorks)
{
  register_prover(Engine::IC3Smt, make_idle);
  Env e;
  e.declare("(declare-fun x () Real)(declare-fun x.next () Real)(declare-fun b () Bool)(declare-fun b.next () Bool)");
  Handle h(e);
  zolv_ic3_add_state_var(h, e.term("x"), e.term("x.next"));
  zolv_ic3_add_state_var(h, e.term("b"), e.term("b.next"));
  // Holds an ite on purpose: init must be rewritten by the encoding, so that the check after the
  // refusal can tell whether the encoding ran.
  zolv_term init = e.term("(<= (ite b x 1.0) 2.0)");
  zolv_ic3_set_init(h, init);
  zolv_ic3_set_trans(h, e.term("(= x.next x)"));
  zolv_ic3_add_invar_property(h, e.term("(<= x 5.0)"));
  // Mode 6 is the gap in the modes that the factory table below covers, 0 to 5 and 7. The error is
  // expected late: init has already been replaced by its encoded form when the mode is turned
  // down.
  EXPECT_EQ(zolv_ic3_init(h, 6), -1);
  EXPECT_EQ(h.error(), "Unknown operating mode");
  EXPECT_NE(zolv_ic3_get_init(h).repr, init.repr);
  // The model is loaded afresh: the second attempt sees one property.
  ASSERT_EQ(zolv_ic3_init(h, 0), 0) << h.error();
  EXPECT_EQ(handle_model(h).properties().size(), 1u);
  register_prover(Engine::IC3Smt, new_ic3smt_prover);
}

// The set behind the walks: answers as a node-based set does through its
// growth, for ids that collide in the low bits and ids far apart (a hashed
// table), then through the switch to a bit map as the set fills densely,
// and again after clear.
TEST(Ic3Models, TermIdSetAnswersAsAStandardSet)
{
  Manager mgr;
  std::vector<const Term*> terms;
  auto fresh = [&](int i) {
    return mgr.tm.make_constant(mgr.tm.make_symbol("t" + std::to_string(i), mgr.tm.get_bool_type()));
  };
  // 200 terms 512 ids apart, then 3000 consecutive ones.
  for (int i = 0; i < 200 * 512; ++i) {
    // The 511 terms between two kept ones exist just to use up ids, so that the kept terms agree
    // in their low nine bits.
    const Term* t = fresh(i);
    if (i % 512 == 0) terms.push_back(t);
  }
  // Marks where the sparse part of terms ends: entries 0 to 199 are the far-apart ones, and the
  // 3000 after them are dense.
  const std::size_t sparse = terms.size();
  // The numbering goes on from 102400, so no name repeats and every entry is a distinct term.
  for (int i = 0; i < 3000; ++i) terms.push_back(fresh(200 * 512 + i));
  // The two rounds differ in how they start. Round 0 draws from all 200 sparse terms, round 1 from
  // the first 64, so the table takes a different size before the dense ids arrive.
  for (int round = 0; round < 2; ++round) {
    TermIdSet set;
    std::set<const Term*> ref;
    std::uint64_t r = 12345 + static_cast<std::uint64_t>(round);
    for (int step = 0; step < 20000; ++step) {
      // A linear congruential generator on unsigned 64-bit arithmetic, where wrapping is well
      // defined. The sequence is the same in each run, so a failure can be repeated from the round
      // and step it prints.
      r = r * 6364136223846793005ull + 1442695040888963407ull;
      // For the first 10000 steps the ids stay sparse; after that the draw covers all 3200 terms,
      // and the set fills up while it still holds its sparse members.
      const std::size_t pool = step < 10000 ? (round == 0 ? sparse : 64) : terms.size();
      // Uses the high bits of the state, since the low bits of such a generator repeat with short
      // periods.
      const Term* t = terms[(r >> 33) % pool];
      ASSERT_EQ(set.contains(t), ref.count(t) == 1) << round << " " << step;
      // insert must report whether the term was new, as std::set does. Draws repeat often, so both
      // answers are exercised.
      ASSERT_EQ(set.insert(t), ref.insert(t).second) << round << " " << step;
      ASSERT_TRUE(set.contains(t));
    }
    // A full sweep also covers terms that were never drawn, which the steps above would not have
    // asked about.
    for (const Term* t : terms) ASSERT_EQ(set.contains(t), ref.count(t) == 1);
    set.clear();
    for (const Term* t : terms) EXPECT_FALSE(set.contains(t));
    // After clear, every term must count as new exactly once: a leftover entry would fail the
    // first loop, a lost one the second.
    for (const Term* t : terms) EXPECT_TRUE(set.insert(t));
    for (const Term* t : terms) EXPECT_FALSE(set.insert(t));
  }
}

// Boolean systems whose property shares gates with trans: the variables
// under a shared gate are met once, by the property's walk, and must still
// count as inputs of trans (for the error) or as state variables (so not
// as inputs), in the plain model and in the term-level one.
TEST(Ic3Models, SharedGatesBetweenPropertyAndTrans)
{
  struct Row {
    const char* name;
    const char* error;
  } table[] = {
      {"state under a shared gate", nullptr},
      {"input under a shared gate", "init and properties can't contain inputs"},
      {"next under a shared gate", "init and properties can't contain nexts"},
      {"next that is a state too", "init and properties can't contain nexts"},
      {"undeclared beside a shared gate", "unknown variable in init or properties"},
  };
  for (const Row& row : table)
    for (bool term_level : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (term_level ? " (term-level)" : " (graph)"));
      Manager m;
      TermManager& tm = m.tm;
      const std::string name = row.name;
      const Term *s = m.var("s"), *s1 = m.var("s.next"), *u = m.var("u"), *u1 = m.var("u.next"), *i = m.var("i");
      TermMap sv{{s, s1}, {u, u1}};
      const Term* x = u;
      if (name == "input under a shared gate") x = i;
      if (name == "next under a shared gate") x = u1;
      // Makes u the next of s while u stays a state variable with its own next. The gate g = s and
      // u then contains a next, and that role has to win over the state role.
      if (name == "next that is a state too") sv[s] = u;
      const Term* g = tm.make_and(s, x);
      // g occurs both here and in the property. The input i occurs in trans alone in the rows
      // where x isn't i, which is what makes it legal there.
      const Term* trans = tm.make_and(tm.make_iff(s1, tm.make_and(g, i)), tm.make_iff(u1, g));
      // w appears in neither sv nor trans, so it can't be classed as state, next or input. It sits
      // beside g, so reaching it must not depend on g being walked again.
      const Term* p = name == "undeclared beside a shared gate" ? tm.make_and(g, m.var("w")) : g;
      std::vector<TermProperty> props{{tm.make_not(p), Property::INVARIANT}};
      // The model is created after m inside the loop body and so destroyed before it, which
      // matters because it holds a pointer to m's term manager.
      std::unique_ptr<ModelManager> model(term_level ? new SmtModelManager(&tm) : new ModelManager(&tm));
      const std::string error = set_up(*model, sv, tm.make_not(s), trans, props);
      if (row.error) {
        EXPECT_EQ(error, row.error);
        continue;
      }
      ASSERT_EQ(error, "");
      EXPECT_EQ(model->statevars().size(), 2u);
      // Just i is left over: s and u are met under g by the property's walk and must not turn up
      // as inputs when trans reaches the same gate.
      ASSERT_EQ(model->inputs().size(), 1u);
      EXPECT_FALSE(model->is_statevar(model->inputs()[0]));
      EXPECT_FALSE(model->is_nextstatevar(model->inputs()[0]));
      if (term_level) {
        // The cast is sound because term_level is also what chose SmtModelManager above.
        EXPECT_EQ(static_cast<SmtModelManager*>(model.get())->theory_inputs, std::vector<const Term*>{i});
      }
    }
}

TEST(Ic3Models, FeatureBitsAndErrors)
{
  struct Row {
    const char* name;
    unsigned bits;  // all must be set
    bool exact;
    // When this is set, the set-up must fail with exactly this text, and bits and exact are not
    // looked at.
    const char* error;
  } table[] = {
      {"boolean", 1, true, nullptr},       {"array", 16, false, nullptr},
      {"uf", 4, false, nullptr},           {"bv", 8, false, nullptr},
      {"only in init", 0, false, "unknown variable in init or properties"},
      {"ites", 0, false, "init contains Term-ITEs"},
      {"input in property", 0, false, "init and properties can't contain inputs"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    Manager m;
    TermManager& tm = m.tm;
    const std::string name = row.name;
    const DataType* real = tm.get_real_type();
    const DataType* bv8 = tm.get_bv_type(8);
    const DataType* arr = tm.get_array_type(bv8, bv8);
    const DataType* fun = tm.get_function_type({real}, real);
    TermMap sv;
    // Rows that set just one relation keep true for the others, and an empty property list is
    // accepted.
    const Term *init = tm.make_true(), *trans = tm.make_true();
    std::vector<TermProperty> props;
    if (name == "boolean") {
      const Term *s = m.var("s"), *s1 = m.var("s.next"), *i = m.var("i");
      sv[s] = s1;
      init = tm.make_not(s);
      trans = tm.make_iff(s1, tm.make_or(s, i));
      props.push_back({tm.make_not(s), Property::INVARIANT});
    } else if (name == "array") {
      const Term *a = m.var("a", arr), *a1 = m.var("a.next", arr);
      sv[a] = a1;
      trans = tm.make_equal(a1, tm.make_array_write(a, tm.make_bv_number(0, 8), tm.make_bv_number(1, 8)));
    } else if (name == "uf") {
      const Term *r = m.var("r", real), *r1 = m.var("r.next", real);
      sv[r] = r1;
      trans = tm.make_equal(r1, tm.make_uninterpreted_function(tm.make_symbol("f", fun), {r}));
    } else if (name == "bv") {
      const Term *v = m.var("v", bv8), *v1 = m.var("v.next", bv8);
      sv[v] = v1;
      trans = tm.make_equal(v1, tm.make_bv_add(v, tm.make_bv_number(1, 8)));
    } else if (name == "only in init") {
      const Term *s = m.var("s"), *s1 = m.var("s.next");
      sv[s] = s1;
      // w occurs in init but not in trans, so it is not known as an input and gets the "unknown
      // variable" message. The last row shows the other case.
      init = tm.make_and(s, m.var("w"));
    } else if (name == "ites") {
      const Term *r = m.var("r", real), *r1 = m.var("r.next", real), *c = m.var("c");
      sv[r] = r1;
      sv[c] = m.var("c.next");
      const Term* ite = tm.make_term_ite(c, r, tm.make_number(1));
      init = tm.make_leq(ite, tm.make_number(2));
      // The same ite stands in init and in trans, yet the error expected names init.
      trans = tm.make_equal(r1, ite);
    } else {
      const Term *r = m.var("r", real), *r1 = m.var("r.next", real), *d = m.var("d", real);
      sv[r] = r1;
      trans = tm.make_equal(r1, tm.make_plus(r, d));
      // d is an input because trans reads it, so the property is refused for containing an input,
      // not for an unknown variable.
      props.push_back({tm.make_leq(d, r), Property::INVARIANT});
    }
    SmtModelManager model(&tm);
    const std::string error = set_up(model, sv, init, trans, props);
    if (row.error) {
      EXPECT_EQ(error, row.error);
      continue;
    }
    ASSERT_EQ(error, "");
    if (row.exact)
      EXPECT_EQ(model.get_features(), row.bits);
    else
      EXPECT_EQ(model.get_features() & row.bits, row.bits) << model.get_features();
    // exact is set for the Boolean row alone, so it doubles as the expected answer here.
    EXPECT_EQ(model.is_boolean(), row.exact);
    if (name == "boolean") {
      EXPECT_EQ(model.statevars().size(), 1u);
      EXPECT_EQ(model.inputs().size(), 1u);
      EXPECT_TRUE(model.is_inputvar(model.expr(m.var("i"))));
      EXPECT_EQ(model.get_klive_data(0).counter, nullptr);
    } else {
      // The variables of these rows are arrays, reals and bit vectors. statevars() holds Boolean
      // variables, so it stays empty until a predicate is given an expression.
      EXPECT_TRUE(model.statevars().empty());
    }
  }
}

TEST(Ic3Models, FreshVariablesNamesAndPredicateImages)
{
  Manager m;
  TermManager& tm = m.tm;
  const DataType* real = tm.get_real_type();
  const Term *x = m.var("x", real), *x1 = m.var("x.next", real), *d = m.var("d", real);
  TermMap sv{{x, x1}};
  SmtModelManager model(&tm);
  model.init_from_smt2(sv, tm.make_leq(x, tm.make_number(0)), tm.make_equal(x1, tm.make_plus(x, d)),
                       {{tm.make_leq(x, tm.make_number(5)), Property::INVARIANT}});
  EXPECT_FALSE(model.is_boolean());
  EXPECT_EQ(model.get_features(), static_cast<unsigned>(SmtModelManager::ARITH));
  ASSERT_EQ(model.theory_inputs.size(), 1u);
  EXPECT_EQ(model.theory_inputs[0], d);

  Expr c1 = model.new_state_var(), c2 = model.new_state_var();
  // The names count 1 and then 3, not 1 and 2; the next of the first carries the number of its
  // current variable plus a suffix.
  EXPECT_EQ(std::string(model.term(c1)->get_symbol()->name), ".{sv}1");
  EXPECT_EQ(std::string(model.term(model.next(c1))->get_symbol()->name), ".{sv}1.next");
  EXPECT_EQ(std::string(model.term(c2)->get_symbol()->name), ".{sv}3");

  const Term* pred = tm.make_leq(x, tm.make_number(3));
  // Asking for the expression of a state predicate makes it behave as a state variable: x <= 3
  // gets an image x.next <= 3. That image must be stable on a second call, commute with negation
  // and lead back through cur.
  Expr p = model.expr(pred);
  EXPECT_TRUE(model.is_statevar(p));
  Expr n1 = model.next(p);
  EXPECT_EQ(model.term(n1), tm.make_leq(x1, tm.make_number(3)));
  EXPECT_EQ(model.next(p), n1);
  EXPECT_EQ(model.next(AigManager::aig_not(p)), AigManager::aig_not(n1));
  EXPECT_EQ(model.cur(n1), p);

  const Term* mixed = tm.make_leq(x, d);
  EXPECT_TRUE(model.is_state_predicate(mixed, true));
  EXPECT_FALSE(model.is_state_predicate(mixed, false));
  // The flag decides whether inputs are tolerated, so x <= d has two answers. Asking with true,
  // false and true again catches an answer remembered for one flag and returned for the other.
  EXPECT_TRUE(model.is_state_predicate(mixed, true));
  // A term without variables breaks neither rule, so true counts as a state predicate and as an
  // input predicate.
  EXPECT_TRUE(model.is_state_predicate(tm.make_true(), false));
  EXPECT_TRUE(model.is_input_predicate(tm.make_true()));
  EXPECT_TRUE(model.is_input_predicate(tm.make_leq(d, tm.make_number(1))));

  // k-zeno data.
  EXPECT_THROW(model.set_kzeno_time_var(d), ModelManager::error);
  model.set_kzeno_time_var(x);
  try {
    model.set_kzeno_bound(0, tm.make_number(1));
    ADD_FAILURE() << "an invariant takes no bound";
  } catch (const ModelManager::error& e) {
    EXPECT_STREQ(e.what(), "bad property index");
  }
}

TEST(Ic3Models, WitnessBuildersRunLastAddedFirstAndPropertiesCopyDeeply)
{
  // Records the first literal of the witness it receives, or 0 for an empty one, and then replaces
  // the witness by its own literal. The log thus shows the order in which the builders ran and
  // what each was handed.
  struct Tag : PropertyWitnessBuilder {
    Tag(Expr e, std::vector<Expr>* log) : e(e), log(log) {}
    bool operator()(ModelManager*, const Property&, Witness& w) override
    {
      log->push_back(w.empty() ? 0 : w[0][0]);
      w = {{e}};
      return true;
    }
    Expr e;
    std::vector<Expr>* log;
  };
  Manager m;
  SmtModelManager model(&m.tm);
  const Term* s = m.var("s");
  model.init_from_smt2({{s, m.var("s.next")}}, m.tm.make_true(), m.tm.make_true(), {{s, Property::INVARIANT}});
  std::vector<Expr> log;
  model.add_witness_builder(new Tag(10, &log));
  model.add_witness_builder(new Tag(20, &log));
  Witness w{{5}};
  model.set_witness(0, Property::HOLDS, w);
  // The builder with 20 was added last and sees the original 5; it leaves 20, which the builder
  // with 10 logs before writing 10. The log is therefore 5, 20 and the final witness 10, passed
  // back through w.
  EXPECT_EQ(log, (std::vector<Expr>{5, 20}));
  EXPECT_EQ(w, (Witness{{10}}));
  Property copy = model.properties()[0];
  Witness other{{7}};
  // Changing the copy must leave the model's own property at 10. A witness shared between the two
  // would show 7 there.
  copy.set_witness(other);
  EXPECT_EQ(*model.properties()[0].witness(), (Witness{{10}}));
  EXPECT_EQ(copy.prop_status, Property::HOLDS);
}

TEST(Ic3Options, DefaultsRolesAndErrors)
{
  {
    OptionsManager o;
    EXPECT_TRUE(o.ic3core.use_relind);
    EXPECT_EQ(o.ic3core.sat_solver, "zolvane");
    EXPECT_EQ(o.ic3core.genmodel_maxiter, 32);
    EXPECT_EQ(o.ic3smt.preimage.preimage_qelim_maxpivots, 1000);
    EXPECT_EQ(o.ic3ipa.refiner.refinement_mode, 0);
    EXPECT_TRUE(o.ic3param.region.use_fm);
    EXPECT_EQ(o.ctigar.refine_caf_threshold, 3);
    EXPECT_EQ(o.horn.optimization_level, 2);
    EXPECT_EQ(o.klive.kzeno_increment, -1);
    EXPECT_EQ(o.bmc.max_k, 0);
    EXPECT_EQ(o.zolvane.reset_frequency, 1000);
    EXPECT_EQ(o.rimsatopts()->reset_frequency, 250);
    for (int role : {0, 2, 3}) EXPECT_TRUE(o.role_config(role).theory.euf.enabled) << role;
    EXPECT_FALSE(o.role_config(1).theory.euf.enabled);
    EXPECT_TRUE(o.role_config(1).model_generation);
    EXPECT_EQ(o.role_config(3).theory.la.interpolation_mode, 2);
    EXPECT_EQ(o.role_config(4).dpll.branching_cache_phase, 0);
  }
  // EUF off for arithmetic alone; on with uninterpreted functions, and with
  // arrays, whose solver extends EUF.
  for (auto [features, euf] : {std::pair{2u, false}, std::pair{6u, true}, std::pair{18u, true}, std::pair{10u, false}}) {
    OptionsManager o;
    o.update_options(features);
    for (int role : {0, 2, 3}) EXPECT_EQ(o.role_config(role).theory.euf.enabled, euf) << role << " " << features;
  }
  {
    // A value for one role stays in that role.
    OptionsManager o;
    o.set_option("zolvane-itp", "theory.la.enabled", "false");
    // The plain section addresses every role, but roles 2 and 3 must keep proof generation on.
    // Role 0 shows that the value is taken where it is allowed.
    o.set_option("zolvane", "proof_generation", "false");
    o.update_options(0);
    for (int role = 0; role < OptionsManager::NUM_ROLES; ++role)
      EXPECT_EQ(o.role_config(role).theory.la.enabled, role != 2) << role;
    EXPECT_TRUE(o.role_config(2).proof_generation);
    EXPECT_TRUE(o.role_config(3).proof_generation);
    EXPECT_FALSE(o.role_config(0).proof_generation);
    ZolvaneOptions* a = o.zolvaneopts(OptionsManager::ZOLVANE_ITP);
    ZolvaneOptions* b = o.zolvaneopts(OptionsManager::ZOLVANE_SOLVER);
    // Both requests return the same object, refilled for the role asked for last. After the second
    // call it shows la enabled although the first role has it off, so a caller must finish with
    // one role's options before asking for another's.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b->config.theory.la.enabled);
  }
  struct Bad {
    const char* section;
    const char* name;
    const char* value;
    const char* prefix;
  } bad[] = {
      {"ic3core", "max_frames", "-1", "bad value for option"},
      {"rimsat", "luby", "false", "unknown option"},
      {"zolvane-x", "a", "b", "unknown options section zolvane-x"},
      {"", "a", "b", "unknown options section "},
      {"ic3core", "nothing", "1", "unknown option"},
  };
  for (const Bad& b : bad) {
    OptionsManager o;
    try {
      o.set_option(b.section, b.name, b.value);
      ADD_FAILURE() << b.section << "." << b.name;
    } catch (const Exception& e) {
      // rfind with position 0 tests for a prefix, since the message may go on with the details of
      // the option.
      EXPECT_EQ(std::string(e.what()).rfind(b.prefix, 0), 0u) << e.what();
    }
  }
  {
    OptionsManager o;
    o.set_option("klive", "kzeno_increment", "-3");
    // set_option accepts this pair without complaint; the refusal comes when update_options
    // applies what was stored.
    o.set_option("zolvane", "no.such.option", "1");
    EXPECT_THROW(o.update_options(0), Exception);
  }
  {
    OptionsManager o;
    o.set_option("bmc", "max_k", "5");
    o.set_option("ic3ipa", "refinement_mode", "3");
    try {
      o.update_options(0);
      ADD_FAILURE() << "refinement mode 3 accepted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "invalid value for ic3ipa.refinement_mode");
    }
    // The valid max_k was set before the bad refinement mode, yet it must not take effect: a
    // failed update leaves the default 0 in place.
    EXPECT_EQ(o.bmc.max_k, 0);
  }
  {
    OptionsManager o;
    std::istringstream text("[ic3core]\nuse_relind = false\n");
    EXPECT_TRUE(o.load(text));
    EXPECT_FALSE(o.ic3core.use_relind);
    o.set_option("ic3core", "use_relind", "true");
    std::istringstream again("[ic3core]\nuse_relind = false\n");
    // The file says false again, but the value given through set_option outranks it, whatever the
    // order of the calls. Without such a value, the first load did change the option.
    EXPECT_TRUE(o.load(again));
    EXPECT_TRUE(o.ic3core.use_relind);
    std::istringstream bad_key("[ic3core]\nno_such = 1\n");
    // load reports a bad key or value through its result, where set_option throws.
    EXPECT_FALSE(o.load(bad_key));
    std::istringstream bad_solver("[ic3core]\nsat_solver = other\n");
    EXPECT_FALSE(o.load(bad_solver));
  }
}

TEST(Ic3Options, HelpListsTheEightEngineSections)
{
  OptionsManager o;
  std::ostringstream out;
  o.print_help(out, true, false, false);
  std::string help = out.str();
  EXPECT_EQ(help.rfind("\n* IC3 OPTIONS:\n", 0), 0u);
  const char* groups[] = {"Core IC3 options (section [ic3core]):", "SMT-IC3 options (section [ic3smt]):",
                          "IC3-IA options (section [ic3ipa]):", "IC3-Param options (section [ic3param]):",
                          "CTIGAR options (section [ctigar]):", "Horn Clauses options (section [horn]):",
                          "K-Liveness options (section [klive]):", "BMC options (section [bmc]):"};
  std::size_t at = 0;
  for (const char* g : groups) {
    std::size_t p = help.find(g);
    EXPECT_NE(p, std::string::npos) << g;
    // Each heading must come no earlier than the one before it, so this checks the order of the
    // sections as well as their presence.
    EXPECT_GE(p, at) << g;
    at = p;
  }
  EXPECT_EQ(help.find("rimsat"), std::string::npos);
  EXPECT_NE(help.find(" -max_frames=INT "), std::string::npos);
  EXPECT_NE(help.find(" -kzeno_increment=INT "), std::string::npos);
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(help.find("Zolvane OPTIONS"), std::string::npos);
  std::ostringstream all;
  o.print_help(all, false, true, false);
  EXPECT_NE(all.str().find("\n* Zolvane OPTIONS (sections [zolvane], [zolvane-solver], [zolvane-qelim], "
                           "[zolvane-itp], [zolvane-itpgen], [zolvane-dualrail]):\n"),
            std::string::npos);
  EXPECT_NE(all.str().find(" -reset_frequency=INT "), std::string::npos);
}

TEST(Ic3Factory, EngineChoiceTableAndStatistics)
{
  struct Row {
    unsigned features;
    int mode;
    // Engine names and refusal texts share one column because the loop below puts either the
    // chosen engine's name or the exception's message into the same string.
    const char* engine;  // or the refusal
  } table[] = {
      {1, 0, "IC3Sat"},        {2, 0, "IC3Smt"},          {18, 0, "model features incompatible with concrete ic3"},
      {1, 1, "IC3Sat"},        {2, 1, "IC3SmtAbs"},       {16, 1, "IC3SmtAbs"},
      {1, 2, "IC3SmtParam"},   {2, 2, "IC3SmtParam"},     {6, 2, "model features incompatible with parameter synthesis"},
      {1, 3, "IC3SmtParam"},   {2, 3, "IC3SmtAbsParam"},  {4, 3, "IC3SmtAbsParam"},
      {1, 4, "BmcProver"},     {8, 4, "BmcProver"},       {1, 5, "IC3Sat"},
      {2, 5, "CTIGAR"},        {8, 5, "CTIGAR"},          {2, 7, "IC3Smt"},
      {16, 7, "model features incompatible with concrete ic3"},
  };
  for (const Row& r : table) {
    std::string got;
    try {
      got = engine_name(choose_engine(r.features, r.mode));
    } catch (const Exception& e) {
      got = e.what();
    }
    EXPECT_EQ(got, r.engine) << r.features << " mode " << r.mode;
  }
  Stats s;
  add_stat(s, "a", 2.5);
  add_stat(s, "b", 42u);
  add_stat(s, "c", -3);
  add_stat(s, "d", 7ul);
  // Floating-point values are written with three decimals, so 2.5 becomes 2.500; signed and
  // unsigned integers keep their plain digits.
  EXPECT_EQ(s, (Stats{{"a", "2.500"}, {"b", "42"}, {"c", "-3"}, {"d", "7"}}));

  Manager m;
  SmtModelManager model(&m.tm);
  const Term* s0 = m.var("s");
  model.init_from_smt2({{s0, m.var("s.next")}}, m.tm.make_true(), m.tm.make_true(), {});
  OptionsManager o;
  Logger logger;
  // Without a maker the mode is refused with the engine's name.
  register_prover(Engine::BmcProver, nullptr);
  try {
    // The delete matters just when the call wrongly succeeds: the prover is then freed before the
    // failure is recorded.
    delete new_ic3_prover(&logger, &model, &o, ProverMode::BMC);
    ADD_FAILURE() << "no engine is registered for mode 4";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "engine BmcProver is not available");
  }
  register_prover(Engine::BmcProver, make_idle);
  Prover* p = new_ic3_prover(&logger, &model, &o, ProverMode::BMC);
  ASSERT_NE(p, nullptr);
  // IdleProver doesn't override this, so the call reaches the base class, which has to accept a
  // null callback.
  p->set_search_bound_callback(nullptr);
  delete p;
  register_prover(Engine::BmcProver, new_bmc_prover);
}

namespace {

// A timed system: time t and a clock c (both state variables), a Boolean
// state variable g, an input d, and two properties: an invariant and a
// liveness property.
struct TimedModel {
  // Holds a reference to m, so the Manager must be declared before this model and outlive it.
  // Trans fixes t alone, as t.next = t + d, and leaves c and g free. The invariant has index 0 and
  // the liveness property index 1, on which the tests below rely.
  explicit TimedModel(Manager& m) : m(m), model(&m.tm)
  {
    TermManager& tm = m.tm;
    const DataType* real = tm.get_real_type();
    t = m.var("t", real);
    c = m.var("c", real);
    g = m.var("g");
    d = m.var("d", real);
    TermMap sv{{t, m.var("t.next", real)}, {c, m.var("c.next", real)}, {g, m.var("g.next")}};
    live = tm.make_leq(c, tm.make_number(3));
    model.init_from_smt2(sv, tm.make_equal(t, tm.make_number(0)),
                         tm.make_equal(m.var("t.next", real), tm.make_plus(t, d)),
                         {{g, Property::INVARIANT}, {live, Property::LIVENESS}});
  }
  bool has_symbol(const std::string& name) const
  {
    for (const Term* v : model.theory_statevars)
      if (name == v->get_symbol()->name) return true;
    return false;
  }
  // The id of the liveness property's graph node, which ends the names of the variables that
  // setup_klive adds. It is read from the model because it depends on how many nodes were built
  // before.
  std::string number() const { return std::to_string(AigManager::aig_node(model.properties()[1].expr)->id); }
  Manager& m;
  SmtModelManager model;
  const Term *t, *c, *g, *d, *live;
};

// Runs one step and returns the model's error text, or an empty string if it went through, so that
// successes and refusals can be checked in the same form.
std::string klive_error(const std::function<void()>& f)
{
  try {
    f();
  } catch (const ModelManager::error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Ic3KLiveness, ErrorsWhereTheyArise)
{
  {
    Manager m;
    SmtModelManager model(&m.tm);
    const Term* s = m.var("s");
    model.init_from_smt2({{s, m.var("s.next")}}, m.tm.make_true(), m.tm.make_true(), {{s, Property::LIVENESS}});
    // Index 0 exists and is a liveness property, so the refusal isn't about range or kind. Unlike
    // TimedModel, this model is purely Boolean.
    EXPECT_EQ(klive_error([&] { model.setup_klive(0, false, true); }), "invalid klive property index");
  }
  Manager m;
  TimedModel tm(m);
  SmtModelManager& model = tm.model;
  EXPECT_EQ(klive_error([&] { model.set_kzeno_bound(0, m.tm.make_number(1)); }), "bad property index");
  // Index 0 is the invariant and index 2 lies one past the end; both get the same message.
  EXPECT_EQ(klive_error([&] { model.set_kzeno_bound(2, m.tm.make_number(1)); }), "bad property index");
  EXPECT_EQ(klive_error([&] { model.setup_klive(1, true, true); }), "no kzeno bound for the property");
  EXPECT_EQ(klive_error([&] { model.setup_klive(5, false, true); }), "invalid klive property index");
  model.set_kzeno_time_var(tm.t);
  // The setter takes a bound over an input; its variables are checked later, by setup_klive. The
  // refused set-ups leave the property uninitialised, so the bound can be replaced and the set-up
  // tried again.
  model.set_kzeno_bound(1, tm.d);
  EXPECT_EQ(klive_error([&] { model.setup_klive(1, true, true); }), "non-state var found in kzeno bound");
  // c and t are state variables, so it is the Boolean condition g that makes this bound
  // unacceptable.
  model.set_kzeno_bound(1, m.tm.make_term_ite(tm.g, tm.c, tm.t));
  EXPECT_EQ(klive_error([&] { model.setup_klive(1, true, true); }), "Boolean var found in kzeno bound");
  model.set_kzeno_bound(1, tm.c);
  EXPECT_EQ(klive_error([&] { model.setup_klive(1, true, false); }), "");
  // A successful set-up is final for the property: neither a second one nor a new bound is taken
  // after it.
  EXPECT_EQ(klive_error([&] { model.setup_klive(1, true, false); }), "klive data already initialized for property");
  EXPECT_EQ(klive_error([&] { model.set_kzeno_bound(1, tm.c); }),
            "property already initialized, can't set kzeno bound");
  SmtModelManager::KLiveData k = model.get_klive_data(1);
  EXPECT_TRUE(k.initialized);
  std::string n = tm.number();
  EXPECT_EQ(std::string(k.counter->get_symbol()->name), ".{kz-K}" + n);
  EXPECT_EQ(std::string(k.time_copy->get_symbol()->name), ".{kz-T}" + n);
  EXPECT_EQ(std::string(k.bound_var->get_symbol()->name), ".{kz-B}" + n);
  EXPECT_TRUE(tm.has_symbol(".{kz-T-set}" + n));
  // The bound is rewritten over the frozen copy of c.
  EXPECT_TRUE(tm.has_symbol(".{kz-c}" + n));
  // The bound was the variable c itself, so its rewritten form is simply the frozen copy.
  EXPECT_EQ(std::string(k.bound->get_symbol()->name), ".{kz-c}" + n);
  EXPECT_NE(k.live_var, 0u);
  EXPECT_TRUE(model.is_statevar(k.live_var));
  // An index without data yields an uninitialised record, not an error.
  EXPECT_FALSE(model.get_klive_data(9).initialized);
}

TEST(Ic3KLiveness, CounterOnlyAndFixedConstantBound)
{
  {
    Manager m;
    TimedModel tm(m);
    tm.model.set_kzeno_time_var(tm.t);
    tm.model.set_kzeno_bound(1, tm.c);
    // Counted after the bound is set, so the difference below shows what setup_klive alone adds.
    std::size_t before = tm.model.theory_statevars.size();
    tm.model.setup_klive(1, false, true);
    SmtModelManager::KLiveData k = tm.model.get_klive_data(1);
    // Without k-zeno only the counter is added, and the bound is not kept.
    EXPECT_EQ(tm.model.theory_statevars.size(), before + 1);
    EXPECT_EQ(k.bound, nullptr);
    EXPECT_EQ(k.time_copy, nullptr);
    EXPECT_EQ(k.live_var, 0u);
    EXPECT_EQ(std::string(k.counter->get_symbol()->name), ".{kz-K}" + tm.number());
    EXPECT_EQ(tm.model.theory_next(k.counter)->get_symbol()->name, ".{kz-K}" + tm.number() + ".next");
    // The counter grows by one exactly in the states that violate the
    // property: the relations evaluated at concrete values.
    TermManager& t = m.tm;
    const Term* trans = tm.model.term(tm.model.trans_relation());
    const Term* init = tm.model.term(tm.model.init_relation());
    const Term *K = k.counter, *K1 = tm.model.theory_next(K);
    const Term* t1 = tm.model.theory_next(tm.t);
    struct Row {
      int c, k, k1;
      bool holds;
    } rows[] = {{5, 2, 3, true}, {5, 2, 2, false}, {1, 2, 2, true}, {1, 2, 3, false}, {4, 0, 1, true}};
    // t = 0, t.next = 1 and d = 1 satisfy the timing part of trans, which leaves the counter to
    // decide. With c = 5, above the limit 3, K must go from 2 to 3; with c = 1 it must stay at 2.
    // The row with c = 4 is the first integer above the limit and starts from zero.
    for (const Row& r : rows) {
      const Term* v = t.substitute(trans, {tm.t, t1, tm.d, tm.c, K, K1},
                                   {t.make_number(0), t.make_number(1), t.make_number(1), t.make_number(r.c),
                                    t.make_number(r.k), t.make_number(r.k1)});
      EXPECT_EQ(v, r.holds ? t.make_true() : t.make_false()) << r.c << " " << r.k << " " << r.k1;
    }
    EXPECT_EQ(t.substitute(init, {tm.t, K}, {t.make_number(0), t.make_number(0)}), t.make_true());
    // With t = 0 in both lines, just K differs: init must force the counter to start at 0.
    EXPECT_EQ(t.substitute(init, {tm.t, K}, {t.make_number(0), t.make_number(1)}), t.make_false());
  }
  {
    Manager m;
    TimedModel tm(m);
    tm.model.set_kzeno_time_var(tm.t);
    const Term* two = m.tm.make_number(2);
    tm.model.set_kzeno_bound(1, two);
    std::size_t before = tm.model.theory_statevars.size();
    tm.model.setup_klive(1, true, true);
    SmtModelManager::KLiveData k = tm.model.get_klive_data(1);
    // T, the live marker and K: no frozen copies, no set flag, no bound
    // variable; the holding condition is the condition itself.
    EXPECT_EQ(tm.model.theory_statevars.size(), before + 3);
    // A constant has no variables to freeze, so the bound is kept as the same term.
    EXPECT_EQ(k.bound, two);
    EXPECT_EQ(k.bound_var, nullptr);
    EXPECT_FALSE(tm.has_symbol(".{kz-T-set}" + tm.number()));
    EXPECT_FALSE(tm.has_symbol(".{kz-B}" + tm.number()));
    EXPECT_EQ(tm.model.term(k.time_hold), m.tm.make_equal(k.time_copy, tm.model.theory_next(k.time_copy)));
  }
}
