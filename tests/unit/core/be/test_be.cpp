// The Boolean-expression layer: operators over circuits, literal
// conventions, CNF records (constants, duplicate literals, statistics, the
// mapping of models back to be literals) and the inlining wrapper.
#include "../rbc/circuit_env.h"

#include "core/be/be.h"
#include "core/be/beInt.h"
#include "core/opt/opt.h"

namespace qorvy_test {
namespace {

// Builds small circuits over one manager and checks the be layer by pointer, by truth table or by
// clause list. SetUp starts the framework before creating the manager from its environment, and
// TearDown undoes the two in reverse. The helpers v, rbc and clauses lead from a variable index to
// a be, from a be to its circuit for evaluation, and from a CNF record to plain vectors. Comparing
// be_ptr values works because equal structures built in one manager come back as the same pointer.
class BeTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up<kCoreLayer>();
    be = Be_RbcManager_Create(fw.env(), 4);
  }
  void TearDown() override
  {
    Be_RbcManager_Delete(be);
    fw.down();
  }
  be_ptr v(int i) { return Be_Index2Var(be, i); }
  Rbc rbc(be_ptr f) { return (Rbc)Be_Manager_Be2Spec(be, f); }
  std::vector<std::vector<int>> clauses(Be_Cnf_ptr cnf) { return clauses_of(Be_Cnf_GetClausesList(cnf)); }

  FrameworkEnv fw;
  Be_Manager_ptr be = nullptr;
};

TEST_F(BeTest, OperatorsAreTheCircuitConstructors)
{
  be_ptr x = v(0), y = v(1), z = v(2);
  EXPECT_TRUE(Be_IsConstant(be, Be_And(be, x, Be_Not(be, x))));
  EXPECT_TRUE(Be_IsFalse(be, Be_And(be, x, Be_Not(be, x))));
  EXPECT_TRUE(Be_IsTrue(be, Be_Or(be, x, Be_Not(be, x))));
  EXPECT_TRUE(Be_IsTrue(be, Be_Iff(be, y, y)));
  // Pointer equality is meant here: Xor must yield the negated Iff node itself, which is stricter
  // than logical equivalence.
  EXPECT_EQ(Be_Xor(be, x, y), Be_Not(be, Be_Iff(be, x, y)));
  EXPECT_EQ(Be_Implies(be, x, y), Be_Or(be, Be_Not(be, x), y));
  EXPECT_FALSE(Be_IsConstant(be, Be_Ite(be, x, y, z)));
  be_ptr f = Be_Ite(be, x, Be_And(be, y, z), Be_Xor(be, y, z));
  // Bits 0 to 2 of a are the values of x, y and z. For a = 6, x is false and y and z are true, so
  // the else branch y xor z makes f false.
  for (uint32_t a = 0; a < 8; ++a) {
    auto val = [a](int i) { return ((a >> i) & 1) != 0; };
    bool expected = val(0) ? (val(1) && val(2)) : (val(1) != val(2));
    EXPECT_EQ(rbc_eval(rbc(f), val), expected) << a;
  }
  // The sign is ignored when looking up an index, while a compound formula such as f has none and
  // gives -1.
  EXPECT_EQ(Be_Var2Index(be, Be_Not(be, z)), 2);
  EXPECT_EQ(Be_Var2Index(be, f), -1);
  int data = 5;
  Be_Manager_SetData(be, &data);
  EXPECT_EQ(Be_Manager_GetData(be), &data);
  EXPECT_EQ(Be_Manager_GetEnvironment(be), fw.env());
}

TEST_F(BeTest, LiteralConventions)
{
  // A be literal is the index plus one, because literal 0 could not carry a sign. Index 0 is
  // literal 1, and literal -3 is index 2 negated.
  EXPECT_EQ(Be_BeIndex2BeLiteral(be, 0), 1);
  EXPECT_EQ(Be_BeLiteral2BeIndex(be, -3), 2);
  EXPECT_TRUE(Be_BeLiteral_IsSignPositive(be, 4));
  EXPECT_FALSE(Be_CnfLiteral_IsSignPositive(be, -4));
  EXPECT_EQ(Be_BeLiteral_Negate(be, 7), -7);
  EXPECT_EQ(Be_CnfLiteral_Negate(be, -2), 2);
  ASSERT_TRUE(set_rbc2cnf_algorithm(fw.opts(), RBC_TSEITIN_CONVERSION));
  be_ptr x = v(1), y = v(2);
  be_ptr f = Be_And(be, x, y);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, 1);
  int andVar = Be_Cnf_GetFormulaLiteral(cnf);
  EXPECT_EQ(Be_BeIndex2CnfLiteral(be, 1), 1);
  // The CNF numbering is separate: index 2 is be literal 3 but CNF variable 2. The sign survives
  // the mapping both ways.
  EXPECT_EQ(Be_BeLiteral2CnfLiteral(be, -(2 + 1)), -Be_BeIndex2CnfLiteral(be, 2));
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(be, -2), -3);
  // The variable that Tseitin adds for the And stands for no be variable, so both its signs map to
  // 0.
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(be, andVar), 0);
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(be, -andVar), 0);
  EXPECT_EQ(Be_BeIndex2CnfLiteral(be, 3), 0);  // not converted yet
  Slist_ptr model = Slist_create();
  // In the be model 1 becomes 2 and -2 becomes -3, while the gate variable drops out.
  for (int lit : {1, -2, andVar}) Slist_push(model, (void *)(intptr_t)lit);
  Slist_ptr beModel = Be_CnfModelToBeModel(be, model);
  EXPECT_EQ(ints_of(beModel), (std::vector<int>{-3, 2}));
  Slist_destroy(beModel);
  Slist_destroy(model);
  Be_Cnf_Delete(cnf);
}

TEST_F(BeTest, CnfOfConstantsAndOfFormulas)
{
  for (const char *alg : {"tseitin", "sheridan"}) {
    ASSERT_TRUE(set_rbc2cnf_algorithm(fw.opts(), Rbc_CnfConversionAlgorithmFromStr(alg)));
    // Truth has no clauses and falsity has one empty clause. Both report the same constant
    // literal, so the clause list is what tells them apart.
    Be_Cnf_ptr t = Be_ConvertToCnf(be, Be_Truth(be), 1);
    EXPECT_EQ(Be_Cnf_GetFormulaLiteral(t), BE_CNF_CONSTANT_LITERAL);
    EXPECT_EQ(Be_Cnf_GetClausesNumber(t), 0);
    EXPECT_EQ(Be_Cnf_GetMaxVarIndex(t), 0);
    Be_Cnf_Delete(t);
    Be_Cnf_ptr f = Be_ConvertToCnf(be, Be_Falsity(be), 1);
    EXPECT_EQ(Be_Cnf_GetFormulaLiteral(f), BE_CNF_CONSTANT_LITERAL);
    EXPECT_EQ(clauses(f), (std::vector<std::vector<int>>{{}}));
    Be_Cnf_Delete(f);
    be_ptr g = Be_Or(be, v(1), Be_And(be, v(2), v(3)));
    Be_Cnf_ptr c = Be_ConvertToCnf(be, g, 0);
    EXPECT_EQ(Be_Cnf_GetOriginalProblem(c), g);
    EXPECT_EQ(Be_Cnf_GetVarsNumber(c), 3);
    // The formula literal may be negative, hence the abs. This is a lower bound that holds
    // whichever algorithm ran.
    EXPECT_GE(Be_Cnf_GetMaxVarIndex(c), std::abs(Be_Cnf_GetFormulaLiteral(c)));
    Be_Cnf_Delete(c);
  }
}

TEST_F(BeTest, DuplicateLiteralsAreRemovedKeepingTheFirst)
{
  Be_Cnf_ptr cnf = Be_Cnf_Create(Be_Truth(be));
  auto add = [&](std::initializer_list<int> lits) {
    // A clause is a heap array ended by 0, hence the extra element; an empty clause is the
    // terminator alone.
    int *c = (int *)std::malloc(sizeof(int) * (lits.size() + 1));
    int i = 0;
    for (int l : lits) c[i++] = l;
    c[i] = 0;
    Slist_push(Be_Cnf_GetClausesList(cnf), c);
  };
  add({3, 5, 3, 7});
  add({4, 4});
  // Opposite literals are not duplicates: 2 and -2 both stay, and the clause shrinks to -2, 2, 9.
  add({-2, 2, -2, 9, 9, 2});
  add({});
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  EXPECT_EQ(clauses(cnf), (std::vector<std::vector<int>>{{3, 5, 7}, {4}, {-2, 2, 9}, {}}));
  Be_Cnf_SetMaxVarIndex(cnf, 9);
  Be_Cnf_SetFormulaLiteral(cnf, 3);
  char *buf = nullptr;
  size_t len = 0;
  // The buffer and its length may be read once the stream is closed, and the buffer is then the
  // caller's to free.
  FILE *out = open_memstream(&buf, &len);
  Be_Cnf_PrintStat(cnf, out, "p:");
  std::fclose(out);
  // The sizes 3, 1, 3 and 0 average to 7 / 4 = 1.75. The maximum index is the 9 set above, not a
  // value found in the clauses.
  EXPECT_EQ(std::string(buf, len),
            "p: Clause number: 4\np: Var number: 0\np: Max var index: 9\n"
            "p: Average clause size: 1.75\np: Max clause size: 3\n");
  std::free(buf);
  Be_Cnf_Delete(cnf);
}

TEST_F(BeTest, InliningAndShiftingWrappers)
{
  be_ptr x = v(0), y = v(1), a = v(2), b = v(3);
  be_ptr f = Be_And(be, x, Be_Iff(be, y, Be_Or(be, a, b)));
  // Inlining sets x to true and replaces y by a or b, so nothing remains of f. With true as the
  // last argument the inlined facts are conjoined again, which keeps the result equivalent to f.
  EXPECT_TRUE(Be_IsTrue(be, Be_apply_inlining(be, f, false)));
  be_ptr withC = Be_apply_inlining(be, f, true);
  EXPECT_TRUE(rbc_equivalent(rbc(withC), rbc(f), 4));
  EXPECT_EQ(Be_apply_inlining(be, Be_Falsity(be), true), Be_Falsity(be));
  // Identity maps make be indices and logical indices coincide, so a shift by 2 takes x and y (0
  // and 1) to a and b (2 and 3).
  int map[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Be_LogicalShiftVar(be, Be_Truth(be), 3, map, map), Be_Truth(be));
  EXPECT_EQ(Be_LogicalShiftVar(be, Be_And(be, x, y), 2, map, map), Be_And(be, a, b));
  // Swaps indices 0 and 1. The substitution must be simultaneous: done one after the other, both
  // variables would merge into one and the conjunction would become false.
  int subst[4] = {1, 0, 2, 3};
  EXPECT_EQ(Be_LogicalVarSubst(be, Be_And(be, x, Be_Not(be, y)), subst, map, map),
            Be_And(be, y, Be_Not(be, x)));
}

}  // namespace
}  // namespace qorvy_test
