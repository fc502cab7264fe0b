// The scalar machine: per-variable parts from constraints and assignments,
// sections holding each conjunct once, shared parts across copies, the
// synchronous product, inlining that keeps the sections' meaning, and the
// small queries.
#include <gtest/gtest.h>

#include "core/utils/object.h"
#include "sexp_fsm_env.h"

namespace qorvy_test {
namespace {

class SexpFsmTest : public SexpFsmEnv {};

TEST_F(SexpFsmTest, PartsComeFromConstraintsAndAssignmentsAndSectionsHoldEachConjunctOnce)
{
  node_ptr x = boolean("x"), y = boolean("y");
  FlatHierarchy_ptr fh = hierarchy({x, y});
  node_ptr both = node(EQUAL, x, y);
  node_ptr constant = node(EQUAL, num(1), num(2));
  node_ptr step = node(EQUAL, next(y), x);
  FlatHierarchy_set_invar(fh, andn(andn(both, constant), both));
  FlatHierarchy_set_trans(fh, andn(step, both));
  FlatHierarchy_insert_assign(fh, init(x), F());
  FlatHierarchy_insert_assign(fh, next(x), y);

  SexpFsm_ptr fsm = SexpFsm_create(fh, set_of({x, y}));
  // Set order x, y: the INVAR conjunct over both stays with x (also when
  // TRANS met it in between).
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, x), both);
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, y), T());
  EXPECT_EQ(SexpFsm_get_var_init(fsm, x), eqdef(init(x), F()));
  EXPECT_EQ(SexpFsm_get_var_init(fsm, y), T());
  // TRANS conjuncts key on the next-state variables and the current ones
  // they read; each lands in the first variable's part.
  EXPECT_EQ(conjuncts(SexpFsm_get_var_trans(fsm, x)), (std::multiset<node_ptr>{step, eqdef(next(x), y), both}));
  EXPECT_EQ(SexpFsm_get_var_trans(fsm, y), T());
  EXPECT_EQ(SexpFsm_get_var_input(fsm, x), T());

  EXPECT_EQ(conjuncts(SexpFsm_get_invar(fsm)), (std::multiset<node_ptr>{both, constant}));
  EXPECT_EQ(conjuncts(SexpFsm_get_init(fsm)), (std::multiset<node_ptr>{eqdef(init(x), F())}));
  // The same conjunct in INVAR and TRANS stays in both.
  EXPECT_EQ(conjuncts(SexpFsm_get_trans(fsm)), (std::multiset<node_ptr>{step, eqdef(next(x), y), both}));
  EXPECT_EQ(SexpFsm_get_input(fsm), nullptr);
  EXPECT_FALSE(SexpFsm_is_boolean(fsm));
  EXPECT_EQ(SexpFsm_get_symb_table(fsm), table());
  // The caller's hierarchy keeps its sections.
  EXPECT_EQ(FlatHierarchy_get_invar(fh), andn(andn(both, constant), both));
  SexpFsm_destroy(fsm);
}

TEST_F(SexpFsmTest, SyntacticUniversality)
{
  node_ptr x = boolean("x");
  FlatHierarchy_ptr fh = hierarchy({x});
  SexpFsm_ptr empty = SexpFsm_create(fh, set_of({x}));
  EXPECT_TRUE(SexpFsm_is_syntactically_universal(empty));
  SexpFsm_destroy(empty);

  FlatHierarchy_set_justice(fh, list({T()}));
  SexpFsm_ptr fair = SexpFsm_create(fh, set_of({x}));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(fair));
  SexpFsm_destroy(fair);

  FlatHierarchy_ptr constrained = hierarchy({x});
  FlatHierarchy_set_init(constrained, x);
  SexpFsm_ptr c = SexpFsm_create(constrained, set_of({x}));
  EXPECT_FALSE(SexpFsm_is_syntactically_universal(c));
  SexpFsm_destroy(c);
}

TEST_F(SexpFsmTest, CopiesShareThePartsAndOutliveTheirSource)
{
  node_ptr x = boolean("x"), y = boolean("y");
  FlatHierarchy_ptr fh = hierarchy({x, y});
  FlatHierarchy_insert_assign(fh, next(x), y);
  FlatHierarchy_insert_assign(fh, init(y), T());
  SexpFsm_ptr fsm = SexpFsm_create(fh, set_of({x, y}));
  SexpFsm_ptr copy = SexpFsm_copy(fsm);
  SexpFsm_ptr copy2 = SEXP_FSM(Object_copy(OBJECT(copy)));
  SexpFsm_destroy(fsm);
  EXPECT_EQ(SexpFsm_get_var_trans(copy, x), eqdef(next(x), y));
  SexpFsm_destroy(copy);
  EXPECT_EQ(SexpFsm_get_var_init(copy2, y), eqdef(init(y), T()));
  EXPECT_EQ(SexpFsm_get_trans(copy2), eqdef(next(x), y));
  SexpFsm_destroy(copy2);
}

TEST_F(SexpFsmTest, TheProductUnitesVariablesAndConjoinsParts)
{
  node_ptr x = boolean("x"), y = boolean("y"), z = boolean("z");
  FlatHierarchy_ptr a = hierarchy({x}), b = hierarchy({y, z});
  FlatHierarchy_insert_assign(a, next(x), y);
  FlatHierarchy_insert_assign(b, next(y), z);
  FlatHierarchy_set_invar(b, node(EQUAL, y, z));
  FlatHierarchy_set_justice(a, list({x}));
  FlatHierarchy_set_justice(b, list({y}));
  SexpFsm_ptr fa = SexpFsm_create(a, set_of({x}));
  SexpFsm_ptr fb = SexpFsm_create(b, set_of({y, z}));
  // A copy shares fa's parts: the product must give fa parts of its own.
  SexpFsm_ptr copy = SexpFsm_copy(fa);
  (void)SexpFsm_get_symbols_list(fa);
  SexpFsm_apply_synchronous_product(fa, fb);

  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(fa)), 3u);
  EXPECT_EQ(NodeList_get_length(SexpFsm_get_vars_list(fa)), 3u);
  EXPECT_EQ(SexpFsm_get_var_trans(fa, x), eqdef(next(x), y));
  EXPECT_EQ(SexpFsm_get_var_trans(fa, y), eqdef(next(y), z));
  EXPECT_EQ(SexpFsm_get_var_invar(fa, y), node(EQUAL, y, z));
  EXPECT_EQ(conjuncts(SexpFsm_get_trans(fa)), (std::multiset<node_ptr>{eqdef(next(x), y), eqdef(next(y), z)}));
  EXPECT_EQ(llength(SexpFsm_get_justice(fa)), 2);
  // The symbols list is rebuilt over the new variables.
  EXPECT_EQ(NodeList_get_length(SexpFsm_get_symbols_list(fa)), 3u);
  // The copy and the other machine are unchanged.
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(copy)), 1u);
  EXPECT_EQ(SexpFsm_get_var_trans(copy, x), eqdef(next(x), y));
  EXPECT_EQ(SexpFsm_get_var_trans(copy, y), T());
  EXPECT_EQ(Set_GiveCardinality(SexpFsm_get_vars(fb)), 2u);
  SexpFsm_destroy(fa);
  EXPECT_EQ(SexpFsm_get_var_trans(copy, x), eqdef(next(x), y));
  SexpFsm_destroy(copy);
  SexpFsm_destroy(fb);
}

TEST_F(SexpFsmTest, InliningKeepsTheMeaningOfTheSections)
{
  node_ptr x = boolean("x"), y = boolean("y"), z = boolean("z");
  std::vector<node_ptr> vars = {x, y, z};
  FlatHierarchy_ptr fh = hierarchy({x, y, z});
  FlatHierarchy_set_invar(fh, andn(node(IFF, x, y), node(OR, y, z)));
  FlatHierarchy_set_init(fh, andn(node(NOT, x), z));
  FlatHierarchy_set_trans(fh, andn(node(IFF, next(z), node(AND, x, y)), node(IFF, next(x), next(y))));
  SexpFsm_ptr plain = SexpFsm_create(fh, set_of({x, y, z}));
  set_symb_inlining(opts());
  SexpFsm_ptr inlined = SexpFsm_create(fh, set_of({x, y, z}));
  unset_symb_inlining(opts());
  for (unsigned bits = 0; bits < 64; ++bits) {
    std::map<node_ptr, bool> cur, nxt;
    for (size_t k = 0; k < vars.size(); ++k) {
      cur[vars[k]] = (bits >> k) & 1u;
      nxt[vars[k]] = (bits >> (k + 3)) & 1u;
    }
    const bool invar = holds(SexpFsm_get_invar(plain), cur, nxt);
    EXPECT_EQ(holds(SexpFsm_get_invar(inlined), cur, nxt), invar);
    // INIT and TRANS are inlined with what INVAR taught: equal where the
    // invariant holds.
    if (invar) {
      EXPECT_EQ(holds(SexpFsm_get_init(inlined), cur, nxt), holds(SexpFsm_get_init(plain), cur, nxt)) << bits;
      EXPECT_EQ(holds(SexpFsm_get_trans(inlined), cur, nxt), holds(SexpFsm_get_trans(plain), cur, nxt)) << bits;
    }
  }
  SexpFsm_destroy(plain);
  SexpFsm_destroy(inlined);
}

TEST_F(SexpFsmTest, SymbolsAndSelfCheck)
{
  node_ptr x = boolean("x"), y = boolean("y");
  node_ptr d = define("d", node(AND, x, y));
  FlatHierarchy_ptr fh = hierarchy({x, y});
  SexpFsm_ptr fsm = SexpFsm_create(fh, set_of({x, y}));
  NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
  EXPECT_EQ(SexpFsm_get_symbols_list(fsm), symbols);
  std::vector<node_ptr> got;
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it))
    got.push_back(NodeList_get_elem_at(symbols, it));
  EXPECT_EQ(got, (std::vector<node_ptr>{x, y, d}));
  EXPECT_FALSE(fails([&] { SexpFsm_self_check(fsm); }));
  SexpFsm_destroy(fsm);

  // A machine over fewer variables than its hierarchy fails the check.
  SexpFsm_ptr partial = SexpFsm_create(fh, set_of({x}));
  EXPECT_NE(error_of([&] { SexpFsm_self_check(partial); }).find("SexpFsm failed self-check."),
            std::string::npos);
  SexpFsm_destroy(partial);
}

}  // namespace
}  // namespace qorvy_test
