// Reduced Boolean circuits: the simplification rules of the constructors,
// the variable table, inspection, and the constructors against an
// independent evaluator on random formulas.
#include "circuit_env.h"

namespace qorvy_test {
namespace {

// Checks that formulas the simplification rules treat as the same come back as the same handle, so
// most checks compare handles and not meanings. The fixture supplies the manager and short
// constructors such as conj, iff and ite, and each test makes the variables it needs. Vertex
// counts come from the Dag manager beneath, which shows sharing and collection that handles alone
// cannot. The random test does not depend on any one rule: it builds a formula as a circuit and
// compares both under every assignment.
class Circuits : public CircuitTest {};

TEST_F(Circuits, ConstructorsSimplifyToTheSameHandles)
{
  Rbc a = var(1), b = var(2), c = var(3), x = var(4), y = var(5);
  Rbc ab = conj(a, b);
  struct Row {
    const char *what;
    // Both columns are built by the same constructors in the same manager. A row therefore passes
    // only when the two routes end in one vertex with one sign; a merely equivalent circuit fails.
    Rbc got, expected;
  } rows[] = {
      {"x and not x", conj(x, neg(x)), zero()},
      {"x or not x", disj(x, neg(x)), one()},
      {"x iff x", iff(x, x), one()},
      {"x iff not x", iff(x, neg(x)), zero()},
      {"(a and b) and a", conj(ab, a), ab},
      {"a and (a and b)", conj(a, ab), ab},
      {"(a and b) and not a", conj(ab, neg(a)), zero()},
      {"not (a and b) and a", conj(neg(ab), a), conj(a, neg(b))},
      {"not (a and b) and not a", conj(neg(ab), neg(a)), neg(a)},
      {"(a and b) and (c and a)", conj(ab, conj(c, a)), conj(ab, c)},
      {"(a and b) and (not a and c)", conj(ab, conj(neg(a), c)), zero()},
      {"(a and b) and not (a and c)", conj(ab, neg(conj(a, c))), conj(ab, neg(c))},
      {"(a and b) and not (not a and c)", conj(ab, neg(conj(neg(a), c))), ab},
      {"not (a and b) and not (a and not b)", conj(neg(ab), neg(conj(a, neg(b)))), neg(a)},
      {"x and y commutes", conj(x, y), conj(y, x)},
      {"x and one", conj(x, one()), x},
      {"zero and x", conj(zero(), x), zero()},
      {"x and null", Rbc_MakeAnd(mgr, x, nullptr, 0), x},
      {"signed and", Rbc_MakeAnd(mgr, x, y, 1), neg(conj(x, y))},
      {"not x iff y", iff(neg(x), y), neg(iff(x, y))},
      {"x iff not y", iff(x, neg(y)), neg(iff(x, y))},
      {"iff commutes", iff(y, x), iff(x, y)},
      {"zero iff x", iff(zero(), x), neg(x)},
      {"x iff one", iff(x, one()), x},
      {"xor", Rbc_MakeXor(mgr, x, y, 0), neg(iff(x, y))},
      {"ite(c, x, not x)", ite(c, x, neg(x)), iff(c, x)},
      {"ite(c, x, x)", ite(c, x, x), x},
      {"ite(one, x, y)", ite(one(), x, y), x},
      {"ite(zero, x, y)", ite(zero(), x, y), y},
      {"ite(c, one, y)", ite(c, one(), y), disj(c, y)},
      {"ite(c, zero, y)", ite(c, zero(), y), conj(neg(c), y)},
      {"ite(c, x, one)", ite(c, x, one()), disj(neg(c), x)},
      {"ite(c, x, zero)", ite(c, x, zero()), conj(c, x)},
      {"ite(c, c, y)", ite(c, c, y), disj(c, y)},
      {"ite(c, x, c)", ite(c, x, c), conj(c, x)},
      {"ite(c, not c, y)", ite(c, neg(c), y), conj(neg(c), y)},
      {"ite(c, x, not c)", ite(c, x, neg(c)), disj(neg(c), x)},
      {"signed ite", Rbc_MakeIte(mgr, c, x, y, 1), neg(ite(c, x, y))},
  };
  // EXPECT and not ASSERT, so one broken rule does not hide the rows after it; the text names the
  // row that failed.
  for (const Row &row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
  EXPECT_TRUE(Rbc_is_ite(ite(c, x, y)));
  EXPECT_EQ(Rbc_GetLeftOpnd(ite(c, x, y)), c);  // the condition is kept first
  EXPECT_EQ(Rbc_GetRightOpnd(ite(c, x, neg(y))), neg(y));
}

TEST_F(Circuits, OneLookupTwiceIsOneVertexAndAComplementBitMakesAnother)
{
  Rbc x = var(1), y = var(2);
  Dag_Manager *dag = Rbc_ManagerGetDagManager(mgr);
  // Taken after the variables are made, so the differences below count only operation vertices.
  long before = Dag_ManagerGetLive(dag);
  Rbc a = conj(x, y);
  EXPECT_EQ(conj(x, y), a);
  EXPECT_EQ(Dag_ManagerGetLive(dag), before + 1);
  // Negating y makes no vertex of its own, since the sign travels in the handle. The new AND is
  // the single addition, which gives before + 2 and not before + 3.
  Rbc b = conj(x, neg(y));
  EXPECT_NE(Dag_VertexGetRef(b), Dag_VertexGetRef(a));
  EXPECT_EQ(Dag_ManagerGetLive(dag), before + 2);
  // NOT a IFF b and a IFF NOT b are one vertex.
  EXPECT_EQ(Dag_VertexGetRef(iff(neg(x), y)), Dag_VertexGetRef(iff(x, neg(y))));
}

TEST_F(Circuits, VariablesAndInspection)
{
  EXPECT_EQ(Rbc_ManagerAlloc(fw.env(), -1), nullptr);
  EXPECT_EQ(Rbc_ManagerCapacity(mgr), 0);
  Rbc x = var(7);
  // The table is sized by the highest index and not by the number of variables: index 7 needs 8
  // slots although one variable exists.
  EXPECT_EQ(Rbc_ManagerCapacity(mgr), 8);
  EXPECT_EQ(var(7), x);
  EXPECT_EQ(Rbc_ManagerGetVarCount(mgr), 1);
  // A reservation below the present capacity must not shrink the table, or the slot of variable 7
  // would be lost.
  Rbc_ManagerReserve(mgr, 4);
  EXPECT_EQ(Rbc_ManagerCapacity(mgr), 8);
  Rbc_ManagerReserve(mgr, 20);
  EXPECT_EQ(Rbc_ManagerCapacity(mgr), 20);
  // Growing from 8 to 20 must carry the old entries over, so asking for index 7 again finds the
  // same vertex.
  EXPECT_EQ(var(7), x);
  EXPECT_EQ(Rbc_GetVarIndex(x), 7);
  EXPECT_EQ(Rbc_GetVarIndex(neg(x)), 7);
  Rbc a = conj(x, var(0));
  EXPECT_EQ(Rbc_GetVarIndex(a), -1);
  EXPECT_TRUE(Rbc_is_and(neg(a)));
  EXPECT_TRUE(Rbc_is_var(neg(x)));
  EXPECT_TRUE(Rbc_is_top(zero()));
  EXPECT_TRUE(Rbc_is_iff(iff(x, var(0))));
  EXPECT_TRUE(Rbc_IsConstant(mgr, one()));
  EXPECT_TRUE(Rbc_IsConstant(mgr, zero()));
  EXPECT_FALSE(Rbc_IsConstant(mgr, x));
  EXPECT_EQ(zero(), neg(one()));
  EXPECT_EQ(Rbc_GetLeftOpnd(x), x);
  // Sons are stored as made; the handle's own complement is not applied.
  Rbc l = Rbc_GetLeftOpnd(neg(a)), r = Rbc_GetRightOpnd(neg(a));
  EXPECT_TRUE((l == x && r == var(0)) || (l == var(0) && r == x));
}

TEST_F(Circuits, CollectionKeepsMarkedCircuitsAndVariables)
{
  Rbc x = var(1), y = var(2), z = var(3);
  Rbc kept = conj(x, y);
  Rbc_Mark(mgr, kept);
  // Built and dropped without a mark, so it is what the collection has to remove.
  conj(y, z);
  Rbc_ManagerGC(mgr);
  Dag_Manager *dag = Rbc_ManagerGetDagManager(mgr);
  // The single entry is the marked AND. The three variables are still alive but are not part of
  // this count, which is why it can fall to 0 further down.
  EXPECT_EQ(Dag_ManagerGetTableEntries(dag), 1);
  EXPECT_EQ(conj(x, y), kept);
  // Unmarking a variable changes nothing: the table holds it.
  Rbc_Unmark(mgr, x);
  Rbc_Unmark(mgr, x);
  // The return value is the number of marks left; at 0 the vertex is free to go at the next
  // collection.
  EXPECT_EQ(Rbc_Unmark(mgr, kept), 0);
  Rbc_ManagerGC(mgr);
  EXPECT_EQ(Dag_ManagerGetTableEntries(dag), 0);
  EXPECT_EQ(var(1), x);
  EXPECT_EQ(Rbc_GetVarIndex(x), 1);
  Rbc_ManagerGC(nullptr);
}

TEST_F(Circuits, RandomFormulasMeanWhatTheirOperationsSay)
{
  std::mt19937 rng(2024);
  for (int round = 0; round < 160; ++round) {
    int vars = 1 + round % 10;
    // Rounds run through 1 to 10 variables and sizes 2 to 6, so the largest case tries 1024
    // assignments.
    Formula f = Formula::random(rng, vars, 2 + round % 5);
    Rbc r = f.build(mgr);
    for (uint32_t a = 0; a < (1u << vars); ++a) {
      bool expected = f.eval(a);
      // Bit i of the assignment is the value of variable i: a = 5 sets variables 0 and 2.
      bool got = rbc_eval(r, [a](int i) { return ((a >> i) & 1) != 0; });
      ASSERT_EQ(got, expected) << "round " << round << " assignment " << a;
    }
  }
}

TEST_F(Circuits, DependenciesListEachVariableOnce)
{
  Rbc x = var(1), y = var(2), z = var(3);
  // x occurs under both the AND and the IFF, once complemented, and must still be listed once.
  Rbc f = disj(conj(x, y), iff(neg(x), z));
  Slist_ptr deps = RbcUtils_get_dependencies(mgr, f, true);
  std::vector<int> found;
  for (Siter it = Slist_first(deps); !Siter_is_end(it); it = Siter_next(it))
    found.push_back(Rbc_GetVarIndex((Rbc)Siter_element(it)));
  // Sorted because the order of the list is not part of what is checked.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int>{1, 2, 3}));
  Slist_destroy(deps);
  deps = RbcUtils_get_dependencies(mgr, one(), true);
  // A constant gives an empty list and not a null one, and the caller still has to destroy it.
  EXPECT_TRUE(Slist_is_empty(deps));
  Slist_destroy(deps);
}

}  // namespace
}  // namespace qorvy_test
