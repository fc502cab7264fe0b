// The Boolean-expression layer over reduced Boolean circuits: managers,
// operators, literal conventions and the wrappers of substitution,
// inlining and output.
#include "core/be/be.h"
#include "core/be/beInt.h"

#include "core/node/node.h"
#include "core/rbc/InlineResult.h"
#include "core/rbc/rbc.h"
#include "core/utils/Slist.h"

#include <cstdlib>

namespace {

// A be_ptr is the circuit handle itself under another type, so both conversions are plain casts.
// Nothing is allocated or counted, and two be_ptrs are equal exactly when their Rbc handles are.
be_ptr rbc2be(Be_Manager_ptr, void *spec) { return (be_ptr)spec; }
void *be2rbc(Be_Manager_ptr, be_ptr be) { return (void *)be; }

// The cast is unchecked: everything below that goes through it needs a manager whose specManager
// really is an Rbc_Manager, as Be_RbcManager_Create sets up.
inline Rbc_Manager *rbcm(Be_Manager_ptr m) { return (Rbc_Manager *)m->specManager; }
// Arguments go in through the stored be2spec and results come out through spec2be in back, so the
// operators below never depend on how a handle is represented.
inline Rbc spec(Be_Manager_ptr m, be_ptr f) { return (Rbc)m->be2spec(m, f); }
inline be_ptr back(Be_Manager_ptr m, Rbc f) { return m->spec2be(m, (void *)f); }

}  // namespace

// Only stores what it is given: specManager stays owned by the caller, and both function pointers
// must be valid because later calls use them without a test. The data slot starts null and is left
// to Be_Manager_SetData.
Be_Manager_ptr Be_Manager_Create(TamrixEnv_ptr environment, void *specManager,
                                 Be_Spec2BeFun spec2be, Be_Be2SpecFun be2spec)
{
  Be_Manager_ptr self = new Be_Manager_TAG();
  self->environment = environment;
  self->specManager = specManager;
  self->data = nullptr;
  self->spec2be = spec2be;
  self->be2spec = be2spec;
  return self;
}

void Be_Manager_Delete(Be_Manager_ptr self) { delete self; }
TamrixEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self) { return self->environment; }
void *Be_Manager_GetSpecManager(Be_Manager_ptr self) { return self->specManager; }
void *Be_Manager_GetData(Be_Manager_ptr self) { return self->data; }
void Be_Manager_SetData(Be_Manager_ptr self, void *data) { self->data = data; }
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, void *s) { return self->spec2be(self, s); }
void *Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be) { return self->be2spec(self, be); }

Be_Manager_ptr Be_RbcManager_Create(TamrixEnv_ptr environment, int capacity)
{
  // A negative capacity is treated as 0, so -5 asks for a manager with no variables reserved.
  Rbc_Manager *rm = Rbc_ManagerAlloc(environment, capacity < 0 ? 0 : capacity);
  return Be_Manager_Create(environment, rm, rbc2be, be2rbc);
}

void Be_RbcManager_Delete(Be_Manager_ptr self)
{
  if (self == nullptr) return;
  // The circuits must go first, because rbcm reads their manager out of the record that the next
  // line deletes.
  Rbc_ManagerFree(rbcm(self));
  Be_Manager_Delete(self);
}

void Be_RbcManager_Reserve(Be_Manager_ptr self, int size) { Rbc_ManagerReserve(rbcm(self), size); }
void Be_RbcManager_Reset(Be_Manager_ptr self) { Rbc_ManagerReset(rbcm(self)); }

void Be_Init(void) {}
void Be_Quit(void) {}

be_ptr Be_Truth(Be_Manager_ptr m) { return back(m, Rbc_GetOne(rbcm(m))); }
be_ptr Be_Falsity(Be_Manager_ptr m) { return back(m, Rbc_GetZero(rbcm(m))); }
be_ptr Be_Not(Be_Manager_ptr m, be_ptr a) { return back(m, Rbc_MakeNot(rbcm(m), spec(m, a))); }

be_ptr Be_And(Be_Manager_ptr m, be_ptr a, be_ptr b)
{
  return back(m, Rbc_MakeAnd(rbcm(m), spec(m, a), spec(m, b), 0));
}

be_ptr Be_Or(Be_Manager_ptr m, be_ptr a, be_ptr b)
{
  return back(m, Rbc_MakeOr(rbcm(m), spec(m, a), spec(m, b), 0));
}

be_ptr Be_Xor(Be_Manager_ptr m, be_ptr a, be_ptr b)
{
  return back(m, Rbc_MakeXor(rbcm(m), spec(m, a), spec(m, b), 0));
}

// Built as NOT a OR b, so it makes no circuit call of its own and yields whatever Be_Or returns
// for those operands.
be_ptr Be_Implies(Be_Manager_ptr m, be_ptr a, be_ptr b) { return Be_Or(m, Be_Not(m, a), b); }

be_ptr Be_Iff(Be_Manager_ptr m, be_ptr a, be_ptr b)
{
  return back(m, Rbc_MakeIff(rbcm(m), spec(m, a), spec(m, b), 0));
}

be_ptr Be_Ite(Be_Manager_ptr m, be_ptr c, be_ptr t, be_ptr e)
{
  return back(m, Rbc_MakeIte(rbcm(m), spec(m, c), spec(m, t), spec(m, e), 0));
}

// Compares handles, not meaning: a formula that is valid but was not reduced to the constant is
// not recognised here.
bool Be_IsTrue(Be_Manager_ptr m, be_ptr a) { return a == Be_Truth(m); }
bool Be_IsFalse(Be_Manager_ptr m, be_ptr a) { return a == Be_Falsity(m); }
bool Be_IsConstant(Be_Manager_ptr m, be_ptr a) { return Be_IsTrue(m, a) || Be_IsFalse(m, a); }

be_ptr Be_Index2Var(Be_Manager_ptr m, int varIndex)
{
  return back(m, Rbc_GetIthVar(rbcm(m), varIndex));
}

int Be_Var2Index(Be_Manager_ptr m, be_ptr var) { return Rbc_GetVarIndex(spec(m, var)); }

// Drops the sign, so 5 and -5 both give index 4. Literal 0 stands for no variable and would give
// -1.
int Be_BeLiteral2BeIndex(Be_Manager_ptr, int beLiteral) { return std::abs(beLiteral) - 1; }
// The offset of one keeps index 0 usable: it becomes literal 1, whose negation -1 differs from it,
// while 0 has no sign to flip.
int Be_BeIndex2BeLiteral(Be_Manager_ptr, int beIndex) { return beIndex + 1; }
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr, int beLiteral) { return beLiteral > 0; }
int Be_BeLiteral_Negate(Be_Manager_ptr, int beLiteral) { return -beLiteral; }
bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr, int cnfLiteral) { return cnfLiteral > 0; }
int Be_CnfLiteral_Negate(Be_Manager_ptr, int cnfLiteral) { return -cnfLiteral; }

int Be_BeIndex2CnfLiteral(Be_Manager_ptr m, int beIndex)
{
  return Rbc_RbcIndex2CnfVar(rbcm(m), beIndex);
}

int Be_BeLiteral2CnfLiteral(Be_Manager_ptr m, int beLiteral)
{
  // The variable is translated without its sign, which is put back afterwards. If index 2 has CNF
  // variable 7, literal -3 becomes -7. An unconverted variable gives 0, and negating that is still
  // 0, so "none" survives either sign.
  int cnf = Be_BeIndex2CnfLiteral(m, Be_BeLiteral2BeIndex(m, beLiteral));
  return beLiteral > 0 ? cnf : -cnf;
}

int Be_CnfLiteral2BeLiteral(Be_Manager_ptr m, int cnfLiteral)
{
  // The reverse trip: with CNF variable 7 standing for index 2, -7 is looked up as 7 and returns
  // -(2 + 1) = -3. The -1 for an unknown variable must be caught first, or it would turn into
  // literal 0 only by accident of the arithmetic.
  int index = Rbc_CnfVar2RbcIndex(rbcm(m), std::abs(cnfLiteral));
  if (index == -1) return 0;
  return cnfLiteral > 0 ? index + 1 : -(index + 1);
}

Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr m, Slist_ptr cnfModel)
{
  Slist_ptr res = Slist_create();
  for (Siter it = Slist_first(cnfModel); !Siter_is_end(it); it = Siter_next(it)) {
    // List elements are ints carried in pointers, not addresses. CNF variables that stand for no
    // circuit variable come back as 0 and are dropped. The input list is only read.
    int lit = Be_CnfLiteral2BeLiteral(m, PTR_TO_INT(Siter_element(it)));
    if (lit != 0) Slist_push(res, PTR_FROM_INT(void *, lit));
  }
  return res;
}

be_ptr Be_LogicalVarSubst(Be_Manager_ptr m, be_ptr f, const int *subst, const int *log2phy,
                          const int *phy2log)
{
  return back(m, Rbc_LogicalSubst(rbcm(m), spec(m, f), subst, log2phy, phy2log));
}

be_ptr Be_LogicalShiftVar(Be_Manager_ptr m, be_ptr f, int shift, const int *log2phy,
                          const int *phy2log)
{
  // A constant has no variables to shift, so the same handle is returned and the index tables are
  // not consulted.
  if (Be_IsConstant(m, f)) return f;
  return back(m, Rbc_LogicalShift(rbcm(m), spec(m, f), shift, log2phy, phy2log));
}

be_ptr Be_apply_inlining(Be_Manager_ptr m, be_ptr f, bool addConj)
{
  if (Be_IsConstant(m, f)) return f;
  InlineResult_ptr res = RbcInline_apply_inlining(rbcm(m), spec(m, f));
  // The wanted circuit has to be read out before the result record is destroyed. With addConj it
  // is the version that also carries the definitions; without it, just the inlined formula.
  Rbc r = addConj ? InlineResult_get_inlined_f_and_c(res) : InlineResult_get_inlined_f(res);
  InlineResult_destroy(res);
  return back(m, r);
}

void Be_DumpSexpr(Be_Manager_ptr m, be_ptr f, FILE *stream)
{
  Rbc_OutputSexpr(rbcm(m), spec(m, f), stream);
}

void Be_DumpGdl(Be_Manager_ptr m, be_ptr f, FILE *stream)
{
  Rbc_OutputGdl(rbcm(m), spec(m, f), stream);
}

void Be_DumpDavinci(Be_Manager_ptr m, be_ptr f, FILE *stream)
{
  Rbc_OutputDaVinci(rbcm(m), spec(m, f), stream);
}

void Be_PrintStats(Be_Manager_ptr m, int clustSz, FILE *stream)
{
  Rbc_PrintStats(rbcm(m), clustSz, stream);
}
