// The bdd_ and add_ wrappers: each calls one operation of the BDD package,
// turns a null answer into a located error and references the result.
// Temporaries are held by DdHold, so that an error (an exception of the
// error manager) on the way releases them.
#include "core/dd/dd.h"

#include <cmath>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/dd/DDMgr_private.h"
#include "core/wff/operators/operators.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "kdd/kddInt.h"
#include "kdd/kddOps.h"

namespace {

inline KddManager *M(DDMgr_ptr mgr) { return mgr->dd; }

// A referenced diagram released when the holder goes, unless taken.
class DdHold {
 public:
  // Takes over a reference that the caller already owns and adds none. Handing in a diagram
  // without a reference of its own would release it once too often.
  DdHold(DDMgr_ptr mgr, KddNode *f) : d_mgr(mgr), d_f(f) {}
  ~DdHold()
  {
    if (d_f != nullptr) Kdd_RecursiveDeref(d_mgr->dd, d_f);
  }
  // Two holders of one reference would both release it, so copying is ruled out.
  DdHold(const DdHold &) = delete;
  DdHold &operator=(const DdHold &) = delete;
  KddNode *get() const { return d_f; }
  KddNode *take()
  {
    KddNode *f = d_f;
    d_f = nullptr;
    return f;
  }
  // The argument must already carry its own reference. It may have been computed from the held
  // diagram, as in the walk of bdd_get_one_sparse_sat, because it is built before the old one is
  // released. If both are the same node, that node has two references and keeps one.
  void reset(KddNode *f)
  {
    if (d_f != nullptr) Kdd_RecursiveDeref(d_mgr->dd, d_f);
    d_f = f;
  }

 private:
  DDMgr_ptr d_mgr;
  KddNode *d_f;
};

// The package's answer referenced, or the report.
inline KddNode *checked(DDMgr_ptr mgr, KddNode *r, const char *message)
{
  // The report has to leave the function, since the next step references r without another test.
  // Results of the package come without a reference, and one that isn't referenced could be
  // reclaimed by a later operation.
  if (r == nullptr) dd_report(mgr, message);
  Kdd_Ref(r);
  return r;
}

// For nodes known to exist, such as constants and arguments: it has no null test, unlike checked.
inline KddNode *ref(KddNode *f)
{
  Kdd_Ref(f);
  return f;
}

ExprMgr_ptr exprs_of(DDMgr_ptr mgr)
{
  return EXPR_MGR(TamrixEnv_get_value(DDMgr_get_environment(mgr), ENV_EXPR_MANAGER));
}

}  // namespace

// ---- References and constants ----------------------------------------------

bdd_ptr bdd_dup(bdd_ptr f) { return ref(f); }
add_ptr add_dup(add_ptr f) { return ref(f); }
void bdd_ref(bdd_ptr f) { Kdd_Ref(f); }
void add_ref(add_ptr f) { Kdd_Ref(f); }

// Gives back one reference. Kdd_RecursiveDeref also releases the children once the node's count
// falls to zero, which bdd_deref does not do.
void bdd_free(DDMgr_ptr mgr, bdd_ptr f)
{
  if (f == nullptr) dd_report(mgr, "bdd_free: dd_node = NULL");
  Kdd_RecursiveDeref(M(mgr), f);
}

void add_free(DDMgr_ptr mgr, add_ptr f)
{
  if (f == nullptr) dd_report(mgr, "add_free: dd_node = NULL");
  Kdd_RecursiveDeref(M(mgr), f);
}

// Lowers the count of f alone. It suits a result that is to be handed on without a reference but
// must not be taken apart yet.
void bdd_deref(bdd_ptr f) { Kdd_Deref(f); }
void add_deref(add_ptr f) { Kdd_Deref(f); }

int bdd_ref_count(DDMgr_ptr mgr, bdd_ptr f)
{
  // The reference count sits in the node, which f and its complement share, so the complement mark
  // has to be removed before the count is read.
  KddNode *r = Kdd_Regular(f);
  if (r == nullptr) dd_report(mgr, "Could not make node regular, while getting ref-count.");
  return static_cast<int>(Kdd_NodeReadRef(r));
}

bdd_ptr bdd_true(DDMgr_ptr mgr) { return ref(Kdd_ReadTrue(M(mgr))); }
// The BDD false is the complemented edge to the TRUE leaf, while the ADD false in add_false is a
// leaf of its own. The two are different pointers, so each kind of diagram needs its own test.
bdd_ptr bdd_false(DDMgr_ptr mgr) { return ref(Kdd_ReadLogicFalse(M(mgr))); }
add_ptr add_true(DDMgr_ptr mgr) { return ref(Kdd_ReadTrue(M(mgr))); }
add_ptr add_false(DDMgr_ptr mgr) { return ref(Kdd_ReadFalse(M(mgr))); }
add_ptr add_zero(DDMgr_ptr mgr) { return ref(Kdd_ReadZero(M(mgr))); }
add_ptr add_one(DDMgr_ptr mgr) { return ref(Kdd_ReadOne(M(mgr))); }

// Comparing pointers is enough for these tests, because equal functions share one node in the same
// manager.
bool bdd_is_true(DDMgr_ptr mgr, bdd_ptr f) { return f == Kdd_ReadTrue(M(mgr)); }
bool bdd_isnot_true(DDMgr_ptr mgr, bdd_ptr f) { return f != Kdd_ReadTrue(M(mgr)); }
bool bdd_is_false(DDMgr_ptr mgr, bdd_ptr f) { return f == Kdd_ReadLogicFalse(M(mgr)); }
bool bdd_isnot_false(DDMgr_ptr mgr, bdd_ptr f) { return f != Kdd_ReadLogicFalse(M(mgr)); }
bool add_is_true(DDMgr_ptr mgr, add_ptr f) { return f == Kdd_ReadTrue(M(mgr)); }
bool add_is_false(DDMgr_ptr mgr, add_ptr f) { return f == Kdd_ReadFalse(M(mgr)); }
bool add_is_zero(DDMgr_ptr mgr, add_ptr f) { return f == Kdd_ReadZero(M(mgr)); }
bool add_is_one(DDMgr_ptr mgr, add_ptr f) { return f == Kdd_ReadOne(M(mgr)); }

add_ptr add_leaf(DDMgr_ptr mgr, node_ptr leaf)
{
  return checked(mgr, Kdd_addConst(M(mgr), leaf), "add_leaf: result = NULL");
}

// ---- Node access -----------------------------------------------------------

bool bdd_isleaf(bdd_ptr f) { return Kdd_NodeReadIndex(f) == KDD_CONST_INDEX; }
bool add_isleaf(add_ptr f) { return Kdd_NodeReadIndex(f) == KDD_CONST_INDEX; }
bool bdd_iscomplement(DDMgr_ptr, bdd_ptr f) { return Kdd_IsComplement(f); }

bdd_ptr bdd_then(DDMgr_ptr mgr, bdd_ptr f)
{
  if (bdd_isleaf(f)) dd_report(mgr, "bdd_then: called on a constant bdd.");
  // This is the child stored in the regular node: a complement mark on f is not carried over to
  // it. The child is returned without a new reference and lives only as long as f holds it.
  return Kdd_Regular(f)->thenChild;
}

bdd_ptr bdd_else(DDMgr_ptr mgr, bdd_ptr f)
{
  if (bdd_isleaf(f)) dd_report(mgr, "bdd_else: called on a constant bdd.");
  return Kdd_Regular(f)->elseChild;
}

// ADDs carry no complement marks, so the child is read directly. There is no leaf test here,
// unlike in bdd_then: f must be an inner node. No reference is added either.
add_ptr add_then(DDMgr_ptr, add_ptr f) { return f->thenChild; }
add_ptr add_else(DDMgr_ptr, add_ptr f) { return f->elseChild; }

node_ptr add_get_leaf(DDMgr_ptr mgr, add_ptr f)
{
  // A leaf keeps a value where an inner node keeps its children, so the value may be read only
  // after this test.
  if (!add_isleaf(f)) dd_report(mgr, "add_get_leaf: not a leaf!");
  return Kdd_V(f);
}

node_ptr add_value(DDMgr_ptr, add_ptr f) { return Kdd_add_value(f); }
int bdd_index(DDMgr_ptr, bdd_ptr f) { return static_cast<int>(Kdd_NodeReadIndex(f)); }
int add_index(DDMgr_ptr, add_ptr f) { return static_cast<int>(Kdd_NodeReadIndex(f)); }

int bdd_readperm(DDMgr_ptr mgr, bdd_ptr f)
{
  // The node knows its variable by index, which stays fixed, while its level changes with each
  // reordering; the level is therefore looked up at the time of the call.
  return Kdd_ReadPerm(M(mgr), static_cast<int>(Kdd_NodeReadIndex(f)));
}

int bdd_size(DDMgr_ptr, bdd_ptr f) { return Kdd_DagSize(f); }
int add_size(DDMgr_ptr, add_ptr f) { return Kdd_DagSize(f); }

double bdd_count_minterm(DDMgr_ptr mgr, bdd_ptr f, int nvars)
{
  // The count is a fraction when f depends on more than nvars variables: a cube of three variables
  // counted over two gives 4 / 8 = 0.5, which becomes 0. add_count_minterm returns the value
  // unrounded.
  return std::floor(Kdd_CountMinterm(M(mgr), f, nvars));
}

double add_count_minterm(DDMgr_ptr mgr, add_ptr f, int nvars)
{
  return Kdd_CountMinterm(M(mgr), f, nvars);
}

int bdd_get_lowest_index(DDMgr_ptr mgr, bdd_ptr f) { return Kdd_BddGetLowestVar(M(mgr), f); }
int get_dd_nodes_allocated(DDMgr_ptr mgr) { return static_cast<int>(Kdd_ReadKeys(M(mgr))); }
int dd_checkzeroref(DDMgr_ptr mgr) { return Kdd_CheckZeroRef(M(mgr)); }

// ---- BDD operators ---------------------------------------------------------

bdd_ptr bdd_not(DDMgr_ptr mgr, bdd_ptr f)
{
  // The null test has to come first, because Kdd_Not only flips the mark in the pointer and would
  // turn null into something that no longer looks null. The result is the same node as f with one
  // more reference.
  if (f == nullptr) dd_report(mgr, "bdd_not: result == NULL");
  return ref(Kdd_Not(f));
}

bdd_ptr bdd_and(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  return checked(mgr, Kdd_bddAnd(M(mgr), f, g), "bdd_and: result = NULL");
}

bdd_ptr bdd_or(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  return checked(mgr, Kdd_bddOr(M(mgr), f, g), "bdd_or: result = NULL");
}

bdd_ptr bdd_xor(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  return checked(mgr, Kdd_bddXor(M(mgr), f, g), "bdd_xor: result = NULL");
}

// The complement is an edge of its own: nothing to hold for it.
bdd_ptr bdd_imply(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  if (f == nullptr) dd_report(mgr, "bdd_imply: not(a) = NULL");
  return checked(mgr, Kdd_bddOr(M(mgr), Kdd_Not(f), g), "bdd_imply: result = NULL");
}

bdd_ptr bdd_iff(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  KddNode *x = Kdd_bddXor(M(mgr), f, g);
  // Tested before the complement is taken, as in bdd_not. Equivalence is the complement of xor, so
  // no second operation of the package is needed.
  if (x == nullptr) dd_report(mgr, "bdd_iff: bdd_xor(a,b) = NULL");
  return ref(Kdd_Not(x));
}

bdd_ptr bdd_ite(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, bdd_ptr h)
{
  return checked(mgr, Kdd_bddIte(M(mgr), f, g, h), "bdd_ite: result = NULL");
}

bdd_ptr bdd_and_abstract(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, bdd_ptr cube)
{
  return checked(mgr, Kdd_bddAndAbstract(M(mgr), f, g, cube),
                 "bdd_and_abstract: result = NULL");
}

bdd_ptr bdd_forsome(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr cube)
{
  return checked(mgr, Kdd_bddExistAbstract(M(mgr), f, cube), "bdd_forsome: result = NULL");
}

bdd_ptr bdd_forall(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr cube)
{
  return checked(mgr, Kdd_bddUnivAbstract(M(mgr), f, cube), "bdd_forall: result = NULL");
}

bdd_ptr bdd_permute(DDMgr_ptr mgr, bdd_ptr f, int *perm)
{
  return checked(mgr, Kdd_bddPermute(M(mgr), f, perm), "bdd_permute: result = NULL");
}

bdd_ptr bdd_swap_variables(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *x, bdd_ptr *y, int n)
{
  return checked(mgr, Kdd_bddSwapVariables(M(mgr), f, x, y, n),
                 "bdd_swap_variables: result == NULL");
}

bdd_ptr bdd_compose(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g, int index)
{
  return checked(mgr, Kdd_bddCompose(M(mgr), f, g, index), "bdd_compose: result == NULL");
}

// Uses the constrain operator, while bdd_minimize uses restrict. Both agree with f wherever c
// holds and may differ from it elsewhere, so they are not interchangeable where the exact result
// matters.
bdd_ptr bdd_cofactor(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c)
{
  return checked(mgr, Kdd_bddConstrain(M(mgr), f, c), "bdd_cofactor: result = NULL");
}

// The result equals f on the care set c and may take any value outside it; callers must not rely
// on it where c is false. bdd_simplify_assuming runs the same operation and differs only in its
// error text.
bdd_ptr bdd_minimize(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c)
{
  return checked(mgr, Kdd_bddRestrict(M(mgr), f, c), "bdd_minimize: result = NULL");
}

bdd_ptr bdd_simplify_assuming(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr c)
{
  return checked(mgr, Kdd_bddRestrict(M(mgr), f, c), "bdd_simplify_assuming: result = NULL");
}

bdd_ptr bdd_support(DDMgr_ptr mgr, bdd_ptr f)
{
  return checked(mgr, Kdd_Support(M(mgr), f), "bdd_support: result = NULL");
}

int bdd_top_support_outside(DDMgr_ptr mgr, bdd_ptr *f, int n, const char *inside)
{
  return Kdd_VectorTopSupportOutside(M(mgr), f, n, inside);
}

bdd_ptr bdd_cube_diff(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b)
{
  return checked(mgr, Kdd_bddCubeDiff(M(mgr), a, b), "bdd_cube_diff: result = NULL");
}

// A set of variables is kept as the conjunction of its variables, so the union is a plain and: {x,
// y} and {y, z} give x & y & z.
bdd_ptr bdd_cube_union(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b)
{
  return checked(mgr, Kdd_bddAnd(M(mgr), a, b), "bdd_cube_union: result = NULL");
}

bdd_ptr bdd_cube_intersection(DDMgr_ptr mgr, bdd_ptr a, bdd_ptr b)
{
  // Intersection is computed as a minus (a minus b). With a = {x, y, z} and b = {y, w}, the first
  // difference is {x, z}, and taking that from a leaves {y}. The holder releases the first
  // difference on success and on error.
  DdHold only_a(mgr, bdd_cube_diff(mgr, a, b));
  return checked(mgr, Kdd_bddCubeDiff(M(mgr), a, only_a.get()),
                 "bdd_cube_intersection: result = NULL");
}

bdd_ptr bdd_new_var_with_index(DDMgr_ptr mgr, int index)
{
  return checked(mgr, Kdd_bddIthVar(M(mgr), index), "bdd_new_var_with_index: result = NULL");
}

bdd_ptr bdd_largest_cube(DDMgr_ptr mgr, bdd_ptr f, int *length)
{
  return checked(mgr, Kdd_LargestCube(M(mgr), f, length), "bdd_largest_cube: result = NULL");
}

bdd_ptr bdd_make_prime(DDMgr_ptr mgr, bdd_ptr cube, bdd_ptr f)
{
  return checked(mgr, Kdd_bddMakePrime(M(mgr), cube, f), "bdd_make_prime: result = NULL");
}

bdd_ptr bdd_compute_essentials(DDMgr_ptr mgr, bdd_ptr f)
{
  return checked(mgr, Kdd_FindEssential(M(mgr), f), "bdd_compute_essentials: result = NULL");
}

bdd_ptr bdd_pick_one_minterm(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int n)
{
  // False has no minterm to pick. It is returned as it is, with a reference, so that callers can
  // release the result in the same way in both cases.
  if (bdd_is_false(mgr, f)) return ref(f);
  return checked(mgr, Kdd_bddPickOneMintermNR(M(mgr), f, vars, n),
                 "bdd_pick_one_minterm: result = NULL");
}

bdd_ptr bdd_pick_one_minterm_rand(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int n)
{
  if (bdd_is_false(mgr, f)) return ref(f);
  return checked(mgr, Kdd_bddPickOneMinterm(M(mgr), f, vars, n),
                 "bdd_pick_one_minterm_rand: result = NULL");
}

// ---- Bridges and ADD operators ---------------------------------------------

add_ptr bdd_to_add(DDMgr_ptr mgr, bdd_ptr f)
{
  return checked(mgr, Kdd_BddToAdd(M(mgr), f), "bdd_to_add: result = NULL");
}

add_ptr bdd_to_01_add(DDMgr_ptr mgr, bdd_ptr f)
{
  return checked(mgr, Kdd_BddTo01Add(M(mgr), f), "bdd_to_01_add: result = NULL");
}

namespace {
// The first leaf of f that is neither TRUE nor FALSE, or none.
struct NonBoolean {
  // The manager is needed by the callback to compare leaves with its own TRUE and FALSE.
  KddManager *m;
  node_ptr found = nullptr;
};

void find_non_boolean(TamrixEnv_ptr data, node_ptr value)
{
  // The walker passes one opaque pointer through, and add_to_bdd puts its NonBoolean there. Both
  // casts have to name the same type.
  auto nb = reinterpret_cast<NonBoolean *>(data);
  // The callback has no way to stop the walk, so later leaves are skipped here and the first one
  // found stays.
  if (nb->found != nullptr) return;
  if (value != Kdd_V(Kdd_ReadTrue(nb->m)) && value != Kdd_V(Kdd_ReadFalse(nb->m))) nb->found = value;
}
}  // namespace

bdd_ptr add_to_bdd(DDMgr_ptr mgr, add_ptr f)
{
  KddManager *m = M(mgr);
  KddNode *r = Kdd_addBddBooleanMap(m, f);
  // Other reasons for a null answer, such as lack of memory, don't enter this branch and are
  // reported by the final check.
  if (r == nullptr && Kdd_ReadErrorCode(m) == KDD_INVALID_ARG) {
    // The package refuses a leaf that is no truth value: it is reported as
    // the leaf type error it is.
    NonBoolean nb{m};
    Kdd_addWalkLeaves(m, find_non_boolean, f, reinterpret_cast<TamrixEnv_ptr>(&nb));
    KddTypeErrorFn type_error = m->typeErrorFn;
    if (nb.found != nullptr && type_error != nullptr) {
      // The error code is cleared before the handler is called, so it doesn't remain set in the
      // manager if the handler leaves by an exception. Should the handler return, r is still null
      // and the check below reports it.
      Kdd_ClearErrorCode(m);
      type_error(m, m->err, nb.found, m->env);
    }
  }
  return checked(mgr, r, "add_to_bdd: result = NULL");
}

add_ptr add_support(DDMgr_ptr mgr, add_ptr f)
{
  // The support comes as a BDD cube and is converted for callers that work with ADDs; the holder
  // releases the BDD form afterwards.
  DdHold cube(mgr, checked(mgr, Kdd_Support(M(mgr), f), "add_support: tmp_1 = NULL"));
  return checked(mgr, Kdd_BddToAdd(M(mgr), cube.get()), "add_support: result = NULL");
}

add_ptr add_and(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  return checked(mgr, Kdd_addAnd(M(mgr), f, g), "add_and: result = NULL");
}

add_ptr add_or(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  return checked(mgr, Kdd_addOr(M(mgr), f, g), "add_or: result = NULL");
}

add_ptr add_xor(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  return checked(mgr, Kdd_addXor(M(mgr), f, g), "add_xor: result = NULL");
}

add_ptr add_not(DDMgr_ptr mgr, add_ptr f)
{
  return checked(mgr, Kdd_addNot(M(mgr), f), "add_not: result = NULL");
}

add_ptr add_iff(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  // Built as not(f xor g), whereas add_xnor builds f xor not(g). Both have the same truth table:
  // for f true and g false, the first gives not(true) and the second true xor true, false either
  // way.
  DdHold x(mgr, checked(mgr, Kdd_addXor(M(mgr), f, g), "add_iff: xor(a,b) = NULL"));
  return checked(mgr, Kdd_addNot(M(mgr), x.get()), "add_iff: result = NULL");
}

add_ptr add_implies(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  // Implication is built as not(f) or g. The negation is a diagram of its own here, not a marked
  // edge as in bdd_imply, and so has to be held and released.
  DdHold n(mgr, checked(mgr, Kdd_addNot(M(mgr), f), "add_implies: not(a) = NULL"));
  return checked(mgr, Kdd_addOr(M(mgr), n.get(), g), "add_implies: result = NULL");
}

add_ptr add_xnor(DDMgr_ptr mgr, add_ptr f, add_ptr g)
{
  DdHold n(mgr, checked(mgr, Kdd_addNot(M(mgr), g), "add_xnor: not(b) = NULL"));
  return checked(mgr, Kdd_addXor(M(mgr), f, n.get()), "add_xnor: result = NULL");
}

add_ptr add_ifthenelse(DDMgr_ptr mgr, add_ptr c, add_ptr t, add_ptr e)
{
  return checked(mgr, Kdd_addIte(M(mgr), c, t, e), "add_ifthenelse: result = NULL");
}

add_ptr add_if_then(DDMgr_ptr mgr, add_ptr c, add_ptr t)
{
  return checked(mgr, Kdd_addIfThen(M(mgr), c, t), "add_if_then: result = NULL");
}

add_ptr add_apply(DDMgr_ptr mgr, NPFNNE op, add_ptr f, add_ptr g)
{
  return checked(mgr, Kdd_addApply(M(mgr), op, f, g, DDMgr_get_environment(mgr)),
                 "add_apply: result = NULL");
}

add_ptr add_monadic_apply(DDMgr_ptr mgr, NPFNNE op, add_ptr f)
{
  // The package applies operators to two operands, so the TRUE leaf fills the second place. An
  // operator passed in must accept that second argument and normally ignores it.
  DdHold t(mgr, add_true(mgr));
  return checked(mgr, Kdd_addApply(M(mgr), op, f, t.get(), DDMgr_get_environment(mgr)),
                 "add_monadic_apply: result = NULL");
}

add_ptr add_exist_abstract(DDMgr_ptr mgr, add_ptr f, bdd_ptr cube)
{
  // The cube arrives as a BDD, but the ADD abstraction needs it as an ADD, so a converted copy is
  // held during the call. The values of f under the removed variables are combined by node_plus,
  // not by a disjunction.
  DdHold c(mgr, checked(mgr, Kdd_BddToAdd(M(mgr), cube), "add_exist_abstract: cube = NULL"));
  return checked(mgr, Kdd_addAbstract(M(mgr), node_plus, f, c.get(), DDMgr_get_environment(mgr)),
                 "add_exist_abstract: result = NULL");
}

add_ptr add_permute(DDMgr_ptr mgr, add_ptr f, int *perm)
{
  return checked(mgr, Kdd_addPermute(M(mgr), f, perm), "add_permute: result = NULL");
}

add_ptr add_cube_diff(DDMgr_ptr mgr, add_ptr a, add_ptr b)
{
  return checked(mgr, Kdd_addCubeDiff(M(mgr), a, b), "add_cube_diff: result = NULL");
}

add_ptr add_simplify_assuming(DDMgr_ptr mgr, add_ptr f, add_ptr c)
{
  return checked(mgr, Kdd_addRestrict(M(mgr), f, c), "add_simplify_assuming: result = NULL");
}

add_ptr add_new_var_with_index(DDMgr_ptr mgr, int index)
{
  // The cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails just as an
  // index above 0x7ffffffd does.
  if (static_cast<unsigned>(index) > 0x7ffffffdu) {
    ErrorMgr_rpterr(mgr->errors, "Unable to allocate a new BDD variable, max. number exceeded (%d)",
                    KDD_MAXINDEX);
  }
  return checked(mgr, Kdd_addIthVar(M(mgr), index), "add_new_var_with_index: result = NULL");
}

add_ptr add_new_var_at_level(DDMgr_ptr mgr, int level)
{
  return checked(mgr, Kdd_addNewVarAtLevel(M(mgr), level), "add_new_var_at_level: result = NULL");
}

add_ptr add_build(DDMgr_ptr mgr, int index, add_ptr t, add_ptr e)
{
  // A node with two equal children would not depend on its variable, and a reduced diagram holds
  // no such node; the child itself is the result.
  if (t == e) return ref(t);
  KddManager *m = M(mgr);
  KddNode *r;
  // A reordering during the insertion makes the package answer none; the
  // node is then asked for again in the new order.
  do {
    // The flag is cleared before each attempt, so that a 1 afterwards can only come from this
    // insertion. A null with the flag at 0 is a real failure, which ends the loop and is reported.
    // The caller must hold references on t and e, since they have to outlast a reordering between
    // attempts.
    m->reordered = 0;
    r = kddUniqueInter(m, index, t, e);
  } while (r == nullptr && m->reordered == 1);
  return checked(mgr, r, "add_build: result = NULL");
}

void bdd_and_accumulate(DDMgr_ptr mgr, bdd_ptr *a, bdd_ptr b)
{
  // The new result is made and referenced before the old *a is released. If the operation fails,
  // the error leaves *a untouched and still owned by the caller; b is never released. The other
  // accumulate functions keep the same order.
  KddNode *r = checked(mgr, Kdd_bddAnd(M(mgr), *a, b), "bdd_and_accumulate: result = NULL");
  Kdd_RecursiveDeref(M(mgr), *a);
  *a = r;
}

void bdd_or_accumulate(DDMgr_ptr mgr, bdd_ptr *a, bdd_ptr b)
{
  KddNode *r = checked(mgr, Kdd_bddOr(M(mgr), *a, b), "bdd_or_accumulate: result = NULL");
  Kdd_RecursiveDeref(M(mgr), *a);
  *a = r;
}

void add_and_accumulate(DDMgr_ptr mgr, add_ptr *a, add_ptr b)
{
  KddNode *r = checked(mgr, Kdd_addAnd(M(mgr), *a, b), "add_and_accumulate: result = NULL");
  Kdd_RecursiveDeref(M(mgr), *a);
  *a = r;
}

void add_or_accumulate(DDMgr_ptr mgr, add_ptr *a, add_ptr b)
{
  KddNode *r = checked(mgr, Kdd_addOr(M(mgr), *a, b), "add_or_accumulate: result = NULL");
  Kdd_RecursiveDeref(M(mgr), *a);
  *a = r;
}

// ---- Derived operations ----------------------------------------------------

int bdd_entailed(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g) { return Kdd_bddLeq(M(mgr), f, g); }
// Tests whether f implies g without building the diagram of the implication. The result is a plain
// number and needs no release; bdd_entailed is the same test.
int bdd_leq(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g) { return Kdd_bddLeq(M(mgr), f, g); }

int bdd_intersected(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  if (bdd_is_false(mgr, f) || bdd_is_false(mgr, g)) return 0;
  // f and g share an assignment exactly when f does not imply the complement of g. This avoids
  // building f & g only to compare it with false.
  return Kdd_bddLeq(M(mgr), f, Kdd_Not(g)) ? 0 : 1;
}

// Restricting fmin to the care set where it must keep its value (where it
// holds, or where fmax does not) leaves it free where fmax holds and fmin
// does not: any value there stays between the two.
bdd_ptr bdd_between(DDMgr_ptr mgr, bdd_ptr fmin, bdd_ptr fmax)
{
  // With fmin = x & y and fmax = x, the care set is !x | y. Only x & !y is left free, and there
  // either value keeps the result between the two.
  DdHold care(mgr, bdd_imply(mgr, fmax, fmin));
  KddNode *r = bdd_minimize(mgr, fmin, care.get());
  // The minimized diagram must be strictly smaller to win; on a tie it is released and fmax is
  // returned. In both cases the caller gets exactly one reference.
  if (bdd_size(mgr, r) < bdd_size(mgr, fmax)) return r;
  Kdd_RecursiveDeref(M(mgr), r);
  return ref(fmax);
}

bdd_ptr add_to_bdd_strict_threshold(DDMgr_ptr mgr, add_ptr f, int k)
{
  DdHold leaf(mgr, add_leaf(mgr, ExprMgr_number(exprs_of(mgr), k)));
  // node_gt is applied leaf by leaf and leaves only truth values, which add_to_bdd requires. The
  // bound itself is excluded: with k = 3, a leaf 5 becomes TRUE and a leaf 3 becomes FALSE.
  DdHold gt(mgr, add_apply(mgr, node_gt, f, leaf.get()));
  return add_to_bdd(mgr, gt.get());
}

namespace {
// Carries the caller's function and manager through the walker's single data pointer, because the
// walker's callback has a different signature from VPFDDN.
struct WalkData {
  DDMgr_ptr mgr;
  VPFDDN fn;
};

void walk_trampoline(TamrixEnv_ptr data, node_ptr value)
{
  auto w = reinterpret_cast<WalkData *>(data);
  w->fn(w->mgr, value);
}
}  // namespace

void add_walkleaves(DDMgr_ptr mgr, VPFDDN fn, add_ptr f)
{
  // The record may live on the stack, since the walk is over before this function returns.
  WalkData w{mgr, fn};
  Kdd_addWalkLeaves(M(mgr), walk_trampoline, f, reinterpret_cast<TamrixEnv_ptr>(&w));
}

bool add_leaf_partition(DDMgr_ptr mgr, add_ptr f, size_t limit, std::vector<std::pair<node_ptr, add_ptr>> *out)
{
  // An answer of 1 counts as success and every other one as false, so out is to be used only when
  // the result is true.
  return Kdd_addLeafPartition(M(mgr), f, limit, out) == 1;
}

bdd_ptr bdd_compute_prime_low(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  int length = 0;
  // The largest cube of g is the starting point, which is then widened to a prime of f. The cube
  // must lie inside f, so g has to imply f; g must not be false either, as it would have no cube.
  DdHold cube(mgr, bdd_largest_cube(mgr, g, &length));
  return bdd_make_prime(mgr, cube.get(), f);
}

namespace {
// The primes found so far, released if an error ends the search.
struct PrimeArray {
  DDMgr_ptr mgr;
  array_t *primes;
  // Each entry owns one reference, so the diagrams are released before the array that lists them.
  ~PrimeArray()
  {
    if (primes == nullptr) return;
    for (int i = 0; i < array_size(primes); ++i) bdd_free(mgr, array_fetch(bdd_ptr, primes, i));
    array_free(primes);
  }
};
}  // namespace

array_t *bdd_compute_primes_low(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr g)
{
  PrimeArray res{mgr, array_do_alloc(sizeof(bdd_ptr), 0)};
  DdHold rest(mgr, bdd_dup(g));
  // Each round takes a prime of f that covers a cube of what is left of g, then removes it, so
  // rest shrinks until it is false. For f = g = x | y, the first prime may be x, leaving !x & y;
  // widening that cube within f gives y, and nothing is left. A g that is false from the start
  // gives an empty array.
  while (bdd_isnot_false(mgr, rest.get())) {
    bdd_ptr prime = bdd_compute_prime_low(mgr, f, rest.get());
    // The prime goes into the array at once, so that an error in the steps below still releases it
    // through PrimeArray.
    array_insert_last(bdd_ptr, res.primes, prime);
    DdHold not_prime(mgr, bdd_not(mgr, prime));
    bdd_ptr next = bdd_and(mgr, rest.get(), not_prime.get());
    rest.reset(next);
  }
  array_t *primes = res.primes;
  // Clearing the pointer hands the array over: the destructor then releases nothing, and the
  // caller has to free both the primes and the array.
  res.primes = nullptr;
  return primes;
}

array_t *bdd_compute_primes(DDMgr_ptr mgr, bdd_ptr f) { return bdd_compute_primes_low(mgr, f, f); }

int bdd_pick_all_terms(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int nvars, bdd_ptr *out, int nout)
{
  KddManager *m = M(mgr);
  int failed;
  if (bdd_is_true(mgr, f) && nvars > 0) {
    // The constant is split on the first variable: its minterms go to the
    // first half of out, those of its complement from nout / 2 on.
    const int half = nout / 2;
    // The complement is held for the whole split, because the package reads it during the second
    // call. vars[0] may be used only since the condition above requires nvars > 0.
    DdHold neg(mgr, bdd_not(mgr, vars[0]));
    failed = Kdd_PickAllTerms(m, vars[0], vars, nvars, out, half);
    if (failed == 0) {
      // The second call gets the remaining places. With three variables and nout = 8, half is 4:
      // the terms with the first variable true fill 0 to 3 and the others 4 to 7.
      failed = Kdd_PickAllTerms(m, neg.get(), vars, nvars, out + half, nout - half);
      // The number of entries written by the first call is the minterm count of the first
      // variable, 4 for three variables. The loop is also bounded by half, so that it stays within
      // the first part of out.
      if (failed != 0) {
        // The first half is the caller's only on success.
        const int written = static_cast<int>(Kdd_CountMinterm(m, vars[0], nvars));
        for (int i = 0; i < written && i < half; ++i) Kdd_RecursiveDeref(m, out[i]);
      }
    }
  } else {
    failed = Kdd_PickAllTerms(m, f, vars, nvars, out, nout);
  }
  if (failed != 0) {
    StreamMgr_ptr streams =
        STREAM_MGR(TamrixEnv_get_value(DDMgr_get_environment(mgr), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "Error from Kdd_PickAllTerms.\n");
    return 1;
  }
  return 0;
}

int bdd_pick_all_terms_indices(DDMgr_ptr mgr, bdd_ptr f, bdd_ptr *vars, int nvars, int nout,
                               std::vector<std::vector<int>> *positive)
{
  KddManager *m = M(mgr);
  int failed;
  if (bdd_is_true(mgr, f) && nvars > 0) {
    // Split on the first variable as bdd_pick_all_terms splits it.
    const int half = nout / 2;
    DdHold neg(mgr, bdd_not(mgr, vars[0]));
    std::vector<std::vector<int>> rest;
    failed = Kdd_PickAllTermsIndices(m, vars[0], vars, nvars, half, positive);
    // The second half goes into a vector of its own and is appended only on success, so the terms
    // with the first variable true come first, as in bdd_pick_all_terms.
    if (failed == 0) failed = Kdd_PickAllTermsIndices(m, neg.get(), vars, nvars, nout - half, &rest);
    if (failed == 0) positive->insert(positive->end(), rest.begin(), rest.end());
  } else {
    failed = Kdd_PickAllTermsIndices(m, f, vars, nvars, nout, positive);
  }
  if (failed != 0) {
    // On failure the caller's vector is emptied, and no partial list can be taken for the full
    // one.
    positive->clear();
    StreamMgr_ptr streams =
        STREAM_MGR(TamrixEnv_get_value(DDMgr_get_environment(mgr), ENV_STREAM_MANAGER));
    StreamMgr_print_error(streams, "Error from Kdd_PickAllTerms.\n");
    return 1;
  }
  return 0;
}

namespace {
// Automatic reordering off for the life of the guard, back on (with its
// method) afterwards if it was on.
class ReorderPause {
 public:
  explicit ReorderPause(DDMgr_ptr mgr) : d_mgr(mgr)
  {
    // The status is read before the switch is turned off, and the same call stores the method that
    // the destructor will restore.
    d_on = dd_reordering_status(mgr, &d_method) != 0;
    if (d_on) dd_autodyn_disable(mgr);
  }
  ~ReorderPause()
  {
    // Calls the package directly, because dd_autodyn_enable may raise an error, which a destructor
    // must not do. The method was already in force when the guard began.
    if (d_on) Kdd_AutodynEnable(d_mgr->dd, d_method);
  }
  // A copy would switch reordering back on when the first of the two guards goes, while the other
  // still needs it off.
  ReorderPause(const ReorderPause &) = delete;
  ReorderPause &operator=(const ReorderPause &) = delete;

 private:
  DDMgr_ptr d_mgr;
  int d_method = 0;
  bool d_on = false;
};
}  // namespace

bdd_ptr bdd_get_one_sparse_sat(DDMgr_ptr mgr, bdd_ptr f)
{
  // The walk follows bare pointers to nodes of f, and a reordering started by bdd_ite could
  // rearrange them in the middle of the path. The guard is declared first and so goes last, after
  // the holders below have released their diagrams.
  ReorderPause pause(mgr);
  // Constants have no variable to choose and are their own answer; past this point cur is an inner
  // node.
  if (bdd_is_true(mgr, f) || bdd_is_false(mgr, f)) return ref(f);
  DdHold cube(mgr, bdd_true(mgr));
  DdHold zero(mgr, bdd_false(mgr));
  bdd_ptr cur = f;
  // The walk is one pass down a path of the diagram: no recursion.
  for (;;) {
    KddNode *t, *e;
    // The complement mark of cur is carried over to t and e, so both can be compared with the
    // constants directly.
    kddGetBranches(cur, &t, &e);
    const int index = static_cast<int>(Kdd_NodeReadIndex(cur));
    DdHold var(mgr, bdd_new_var_with_index(mgr, index));
    DdHold nvar(mgr, bdd_not(mgr, var.get()));
    // Once a branch is TRUE, the variables further down don't matter and stay out of the cube. For
    // x & (y | z) in that order, the first step takes x, the second finds TRUE under y, and the
    // result is x & y without z. The ite with zero as its last argument is a conjunction.
    if (bdd_is_true(mgr, t)) return bdd_ite(mgr, cube.get(), var.get(), zero.get());
    if (bdd_is_true(mgr, e)) return bdd_ite(mgr, cube.get(), nvar.get(), zero.get());
    // When t is false, e can't be false too, since the children of a node differ. The walk
    // therefore never steps into a false branch, and each step goes one level down, so it ends.
    if (bdd_is_false(mgr, t)) {
      cube.reset(bdd_ite(mgr, cube.get(), nvar.get(), zero.get()));
      cur = e;
    } else {
      cube.reset(bdd_ite(mgr, cube.get(), var.get(), zero.get()));
      cur = t;
    }
  }
}

// Follows the single path that values selects. The array is indexed by variable index, not by
// level, and needs an entry for each variable met on the path.
int calculate_bdd_value(DDMgr_ptr, bdd_ptr f, int *values)
{
  int complements = Kdd_IsComplement(f) ? 1 : 0;
  KddNode *n = Kdd_Regular(f);
  while (Kdd_NodeReadIndex(n) != KDD_CONST_INDEX) {
    KddNode *next = values[Kdd_NodeReadIndex(n)] != 0 ? n->thenChild : n->elseChild;
    if (Kdd_IsComplement(next)) ++complements;
    n = Kdd_Regular(next);
  }
  // All paths end in the one TRUE leaf, so the value depends on how many complemented edges were
  // passed: an even number gives 1. For the complement of x with x = 1, only the first edge is
  // marked, so the count is 1 and the result 0.
  return complements % 2 == 0 ? 1 : 0;
}

// The list keeps diagrams in its car fields as node pointers, hence the cast back. Calling fn adds
// and releases no references by itself.
void walk_dd(DDMgr_ptr mgr, VPFDDB fn, node_ptr list)
{
  for (node_ptr l = list; l != nullptr; l = cdr(l)) fn(mgr, reinterpret_cast<bdd_ptr>(car(l)));
}

node_ptr map_dd(DDMgr_ptr mgr, BPFDDB fn, node_ptr list)
{
  NodeMgr_ptr nodes =
      static_cast<NodeMgr_ptr>(TamrixEnv_get_value(DDMgr_get_environment(mgr), ENV_NODE_MGR));
  node_ptr head = nullptr, last = nullptr;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) {
    bdd_ptr r = fn(mgr, reinterpret_cast<bdd_ptr>(car(l)));
    // New cells are linked at the tail, so the results keep the order of the input, and an empty
    // list gives null. The list stores just what fn returned; any references that fn took belong
    // to whoever owns the new list and must be released before the list is dropped.
    node_ptr cell = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(r), nullptr);
    if (last == nullptr) head = cell;
    else setcdr(last, cell);
    last = cell;
  }
  return head;
}

// ---- Output ----------------------------------------------------------------

int bdd_DumpBlif(DDMgr_ptr mgr, int n, bdd_ptr *f, const char *const *inames,
                 const char *const *onames, const char *model_name, FILE *fp)
{
  return Kdd_DumpBlif(M(mgr), n, f, inames, onames, model_name, fp);
}

int bdd_DumpBlifBody(DDMgr_ptr mgr, int n, bdd_ptr *f, const char *const *inames,
                     const char *const *onames, FILE *fp)
{
  return Kdd_DumpBlifBody(M(mgr), n, f, inames, onames, fp);
}

int dd_dump_dot(DDMgr_ptr mgr, int n, add_ptr *f, const char *const *inames,
                const char *const *onames, FILE *fp)
{
  // The package's answer is handed back without a report, so the caller has to test it; the file
  // stays open and belongs to the caller.
  return Kdd_DumpDot(M(mgr), n, f, inames, onames, fp);
}

int dd_dump_davinci(DDMgr_ptr mgr, int n, add_ptr *f, const char *const *inames,
                    const char *const *onames, FILE *fp)
{
  return Kdd_DumpDaVinci(M(mgr), n, f, inames, onames, fp);
}

int dd_printminterm(DDMgr_ptr mgr, dd_ptr f) { return Kdd_PrintMinterm(M(mgr), f); }
