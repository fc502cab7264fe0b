// ADD operators over framework leaves: apply and abstraction through a leaf
// operation, the Boolean operators with failure-leaf propagation, partial
// if-then/else, leaf walks, cube difference and the BDD/ADD bridges. Each
// recursion is the memoised Shannon expansion: terminal cases, table
// lookup, cofactors at the top level, then-branch first, unique-table
// insert, table store.
#include "kdd/kddOps.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kdd/kddOpsInt.h"

// The framework's failure test; without the framework linked in nothing is
// a failure.
bool node_is_failure(node_ptr n) __attribute__((weak));

// Identities of the one-operand table entries of recursive steps without a
// public function of their own.
static const char kddAddCmplTag = 0;
static const char kddBddTo01AddTag = 0;
// Only the addresses matter: two distinct objects never share one, so the entries of the two
// recursions cannot be mixed up. The char values are never read.
static const void* const kddAddCmplId = &kddAddCmplTag;
static const void* const kddBddTo01AddId = &kddBddTo01AddTag;

bool kddIsUndefinedLeaf(KddNode* leaf) { return leaf->value == KDD_UNDEFINED_VALUE(); }

// TRUE, FALSE and the undefined leaf are ruled out before the framework is asked, because the
// undefined mark is no framework value. With the weak symbol unresolved its address is null, and
// the answer is false for every leaf. The argument must be a constant node, since its value is
// read.
bool kddIsFailureLeaf(KddManager* m, KddNode* leaf) {
  if (leaf == m->trueLeaf || leaf == m->falseLeaf || kddIsUndefinedLeaf(leaf)) return false;
  return node_is_failure != nullptr && node_is_failure(leaf->value);
}

// Returns null in every case, so a recursive step can hand it straight back as its own failure.
// The callback is skipped for the undefined leaf, which has no framework value to report; the
// error code is set either way.
KddNode* kddLeafTypeError(KddManager* m, KddNode* leaf) {
  if (!kddIsUndefinedLeaf(leaf) && m->typeErrorFn != nullptr) m->typeErrorFn(m, m->err, leaf->value, m->env);
  m->errorCode = KDD_INVALID_ARG;
  return nullptr;
}

static inline KddNode* kdd_undefined(KddManager* m) { return kddUniqueConst(m, KDD_UNDEFINED_VALUE()); }

// Cofactors of an ADD at a level (unchanged below it).
static inline void kdd_split(KddManager* m, KddNode* f, unsigned level, KddNode** t, KddNode** e) {
  // A node at another level does not depend on this variable and stands for both of its own
  // cofactors. Callers pass the smallest level among their operands, so f never lies above it.
  if (kddLevel(m, f) == level) {
    *t = f->thenChild;
    *e = f->elseChild;
  } else {
    *t = *e = f;
  }
}

static inline unsigned kdd_min(unsigned a, unsigned b) { return a < b ? a : b; }

// Node (index, t, e) from two referenced results; consumes the references:
// on success they become the node's (or the shared result's), on failure
// both are released.
static KddNode* kdd_add_node(KddManager* m, unsigned index, KddNode* t, KddNode* e) {
  KddNode* r;
  // Equal branches make the test redundant, and the shared child is the result. Both references
  // are still given back below, because t and e were each counted once even when they are one
  // node.
  if (t == e) {
    r = t;
  } else {
    r = kddUniqueInter(m, static_cast<int>(index), t, e);
    if (r == nullptr) {
      Kdd_RecursiveDeref(m, t);
      Kdd_RecursiveDeref(m, e);
      return nullptr;
    }
  }
  kddSatDec(e);
  kddSatDec(t);
  return r;
}

// Both branches of a binary step: rec(ft, gt) then rec(fe, ge), the first
// result held while the second runs.
template <class Rec>
static KddNode* kdd_branches(KddManager* m, unsigned index, KddNode* ft, KddNode* gt, KddNode* fe, KddNode* ge,
                             Rec rec) {
  KddNode* t = rec(ft, gt);
  if (t == nullptr) return nullptr;
  kddSatInc(t);
  KddHold ht(m, t);
  KddNode* e = rec(fe, ge);
  if (e == nullptr) return nullptr;
  kddSatInc(e);
  // Hands t's reference over to kdd_add_node, which consumes it; otherwise the hold would give the
  // same reference back a second time. On the early return above, the hold is what releases t.
  ht.release();
  return kdd_add_node(m, index, t, e);
}

// ---------------------------------------------------------------------------
// Apply and abstraction. Their results depend on the leaf operation and its
// data (and on whatever options the operation reads), which the global
// computed table cannot key on, so every top-level call memoises in caches
// of its own that end with it.

namespace {

// State of one top-level call. The caches are owned here and freed by the destructor, also when
// init() got only as far as the first; copying is disabled so that they are not freed twice.
struct ApplyCtx {
  KddManager* m;
  KddLeafOpFn op;
  TamrixEnv_ptr data;
  KddLocalCache* apply = nullptr;
  KddLocalCache* abstract = nullptr;
  ApplyCtx(KddManager* mm, KddLeafOpFn o, TamrixEnv_ptr d) : m(mm), op(o), data(d) {}
  ~ApplyCtx() {
    kddLocalCacheQuit(apply);
    kddLocalCacheQuit(abstract);
  }
  bool init(bool withAbstract) {
    // One eighth of the global table's slots, plus one so that the size is never zero: 8192 global
    // slots give 1025. Keys are two nodes wide, (f, g) here and (f, cube) for the abstraction.
    apply = kddLocalCacheInit(m, 2, m->cacheSlots / 8 + 1, m->maxCacheHard);
    if (apply == nullptr) return false;
    if (withAbstract) {
      abstract = kddLocalCacheInit(m, 2, m->cacheSlots / 8 + 1, m->maxCacheHard);
      if (abstract == nullptr) return false;
    }
    return true;
  }
  ApplyCtx(const ApplyCtx&) = delete;
  ApplyCtx& operator=(const ApplyCtx&) = delete;
};

}  // namespace

static KddNode* kdd_apply_rec(ApplyCtx& c, KddNode* f, KddNode* g) {
  KddManager* m = c.m;
  // The operation sees only pairs of leaves, in the order f, g; the operands are not swapped,
  // since the operation need not be commutative. A null from it counts as failure and ends the
  // whole recursion.
  if (kddIsConstant(f) && kddIsConstant(g)) {
    // The undefined leaf is no framework value: undefinedness propagates.
    if (kddIsUndefinedLeaf(f) || kddIsUndefinedLeaf(g)) return kdd_undefined(m);
    node_ptr v = c.op(f->value, g->value, c.data);
    if (v == nullptr) {
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    return kddUniqueConst(m, v);
  }
  KddNode* key[2] = {f, g};
  KddNode* r = kddLocalCacheLookup(c.apply, key);
  if (r != nullptr) return r;
  unsigned lf = kddLevel(m, f), lg = kddLevel(m, g);
  unsigned top = kdd_min(lf, lg);
  // Levels decide which operand is on top, but the node is built with a variable index, and the
  // two differ once variables are reordered. With f at level 4 and g at level 2, top is 2 and the
  // index is g's.
  unsigned index = lf <= lg ? f->index : g->index;
  KddNode *ft, *fe, *gt, *ge;
  kdd_split(m, f, top, &ft, &fe);
  kdd_split(m, g, top, &gt, &ge);
  r = kdd_branches(m, index, ft, gt, fe, ge, [&c](KddNode* a, KddNode* b) { return kdd_apply_rec(c, a, b); });
  if (r == nullptr) return nullptr;
  kddLocalCacheInsert(c.apply, key, r);
  return r;
}

// The caches live as long as this call. Kdd_addApply makes the call inside its kddRetry callback,
// so each run of that callback starts with empty ones.
KddNode* kdd_addApplyRecur(KddManager* m, KddLeafOpFn op, KddNode* f, KddNode* g, TamrixEnv_ptr data) {
  ApplyCtx c(m, op, data);
  if (!c.init(false)) return nullptr;
  return kdd_apply_rec(c, f, g);
}

KddNode* Kdd_addApply(KddManager* m, KddLeafOpFn op, KddNode* f, KddNode* g, TamrixEnv_ptr data) {
  if (op == nullptr || f == nullptr || g == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kddRetry(m, [&] { return kdd_addApplyRecur(m, op, f, g, data); });
}

// apply(r1, r2) of two referenced operands, released whatever the outcome
// (the result is kept alive across their release).
static KddNode* kdd_apply_consume(ApplyCtx& c, KddNode* r1, KddNode* r2) {
  // r1 and r2 may be the same node, provided that the caller took two references, one for each
  // hold.
  KddHold h1(c.m, r1), h2(c.m, r2);
  KddNode* res = kdd_apply_rec(c, r1, r2);
  if (res == nullptr) return nullptr;
  // The result can be an operand itself or share nodes with one, so it needs its own reference
  // before the operands are dropped. The last decrement then returns it without one, as the other
  // recursive steps do.
  kddSatInc(res);
  h1.drop();
  h2.drop();
  kddSatDec(res);
  return res;
}

static KddNode* kdd_abstract_rec(ApplyCtx& c, KddNode* f, KddNode* cube) {
  KddManager* m = c.m;
  // FALSE is returned as it stands, without calling the operation on it. A constant cube is the
  // TRUE at the end of the chain, so nothing is left to abstract.
  if (f == m->falseLeaf || kddIsConstant(cube)) return f;
  // f does not depend on the top cube variable, so both cofactors give the same r and the step is
  // op(r, r), not r. With an adding operation, a leaf 3 and a cube of two variables give 3, then
  // 6, then 12.
  if (kddLevel(m, f) > kddLevel(m, cube)) {
    KddNode* r = kdd_abstract_rec(c, f, cube->thenChild);
    if (r == nullptr) return nullptr;
    // Two references, because kdd_apply_consume gives back one per operand even though both are
    // the same node.
    kddSatInc(r);
    kddSatInc(r);
    return kdd_apply_consume(c, r, r);
  }
  KddNode* key[2] = {f, cube};
  KddNode* res = kddLocalCacheLookup(c.abstract, key);
  if (res != nullptr) return res;
  // The cube variable disappears: its two abstracted cofactors are combined by the operation and
  // no node is built for it. In the other case f's variable lies above the cube, so it is kept and
  // the cube is passed on unchanged.
  if (f->index == cube->index) {
    KddNode* r1 = kdd_abstract_rec(c, f->thenChild, cube->thenChild);
    if (r1 == nullptr) return nullptr;
    kddSatInc(r1);
    KddHold h1(m, r1);
    KddNode* r2 = kdd_abstract_rec(c, f->elseChild, cube->thenChild);
    if (r2 == nullptr) return nullptr;
    kddSatInc(r2);
    h1.release();
    res = kdd_apply_consume(c, r1, r2);
  } else {
    res = kdd_branches(m, f->index, f->thenChild, cube, f->elseChild, cube,
                       [&c](KddNode* a, KddNode* b) { return kdd_abstract_rec(c, a, b); });
  }
  if (res == nullptr) return nullptr;
  kddLocalCacheInsert(c.abstract, key, res);
  return res;
}

// An ADD cube is a chain of nodes with else-child FALSE that ends in TRUE; TRUE alone is the empty
// cube and leaves f unchanged. The complement mark is tested before each dereference, as a marked
// pointer is not a node address.
static bool kdd_is_add_cube(KddManager* m, KddNode* cube) {
  if (Kdd_IsComplement(cube)) return false;
  if (cube == m->trueLeaf) return true;
  while (cube != m->trueLeaf) {
    if (Kdd_IsComplement(cube) || kddIsConstant(cube) || cube->elseChild != m->falseLeaf) return false;
    cube = cube->thenChild;
  }
  return true;
}

KddNode* Kdd_addAbstract(KddManager* m, KddLeafOpFn op, KddNode* f, KddNode* cube, TamrixEnv_ptr data) {
  // The null tests come first because kdd_is_add_cube reads the cube's nodes.
  if (op == nullptr || f == nullptr || cube == nullptr || !kdd_is_add_cube(m, cube)) {
    std::fprintf(m->err, "Error: Can only abstract cubes");
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kddRetry(m, [&]() -> KddNode* {
    ApplyCtx c(m, op, data);
    if (!c.init(true)) return nullptr;
    return kdd_abstract_rec(c, f, cube);
  });
}

// ---------------------------------------------------------------------------
// Boolean operators.

static inline void kdd_order(KddNode*& f, KddNode*& g) {
  // The operand with the larger address goes first, so that f op g and g op f meet in one cache
  // entry. Only commutative operators may use this.
  if (reinterpret_cast<uintptr_t>(f) < reinterpret_cast<uintptr_t>(g)) std::swap(f, g);
}

// Binary Boolean step after the terminal cases: lookup, split, recurse.
template <class Rec>
static KddNode* kdd_bool_step(KddManager* m, const void* id, KddNode* f, KddNode* g, Rec rec) {
  // At least one operand must still have a variable, otherwise kdd_split would read the children
  // of a constant; callers settle pairs of leaves beforehand. The id keeps the operators apart in
  // the shared global table.
  KddNode* r = kddCacheLookup2(m, id, f, g);
  if (r != nullptr) return r;
  unsigned lf = kddLevel(m, f), lg = kddLevel(m, g);
  unsigned top = kdd_min(lf, lg);
  unsigned index = lf <= lg ? f->index : g->index;
  KddNode *ft, *fe, *gt, *ge;
  kdd_split(m, f, top, &ft, &fe);
  kdd_split(m, g, top, &gt, &ge);
  r = kdd_branches(m, index, ft, gt, fe, ge, rec);
  if (r == nullptr) return nullptr;
  kddCacheInsert2(m, id, f, g, r);
  return r;
}

KddNode* kdd_addOrRecur(KddManager* m, KddNode* f, KddNode* g) {
  // TRUE wins even over a failure or undefined leaf, so this test has to precede the failure
  // tests. FALSE is neutral and gives back the other operand without looking at its leaves.
  if (g == m->trueLeaf || f == m->trueLeaf) return m->trueLeaf;
  if (g == m->falseLeaf || f == g) return f;
  if (f == m->falseLeaf) return g;
  // kddIsConstant guards kddIsFailureLeaf, which reads a leaf value. A failure leaf is passed on
  // as the result, while any other leaf still left here is not Boolean and ends in a type error.
  if (kddIsConstant(f) && kddIsFailureLeaf(m, f)) return f;
  if (kddIsConstant(g) && kddIsFailureLeaf(m, g)) return g;
  if (kddIsConstant(f)) return kddLeafTypeError(m, f);
  if (kddIsConstant(g)) return kddLeafTypeError(m, g);
  kdd_order(f, g);
  return kdd_bool_step(m, reinterpret_cast<const void*>(Kdd_addOr), f, g,
                       [m](KddNode* a, KddNode* b) { return kdd_addOrRecur(m, a, b); });
}

static KddNode* kdd_addAndRecur(KddManager* m, KddNode* f, KddNode* g) {
  // Dual of the OR cases: FALSE and a failure leaf give FALSE, TRUE and a failure leaf give the
  // failure.
  if (g == m->falseLeaf || f == m->falseLeaf) return m->falseLeaf;
  if (g == m->trueLeaf || f == g) return f;
  if (f == m->trueLeaf) return g;
  if (kddIsConstant(f) && kddIsFailureLeaf(m, f)) return f;
  if (kddIsConstant(g) && kddIsFailureLeaf(m, g)) return g;
  if (kddIsConstant(f)) return kddLeafTypeError(m, f);
  if (kddIsConstant(g)) return kddLeafTypeError(m, g);
  kdd_order(f, g);
  return kdd_bool_step(m, reinterpret_cast<const void*>(Kdd_addAnd), f, g,
                       [m](KddNode* a, KddNode* b) { return kdd_addAndRecur(m, a, b); });
}

static KddNode* kdd_addXorRecur(KddManager* m, KddNode* f, KddNode* g) {
  if (f == m->trueLeaf && g == m->trueLeaf) return m->falseLeaf;
  if (f == m->falseLeaf) return g;
  if (g == m->falseLeaf) return f;
  if (f == g) return m->falseLeaf;
  if (kddIsConstant(f) && kddIsFailureLeaf(m, f)) return f;
  if (kddIsConstant(g) && kddIsFailureLeaf(m, g)) return g;
  kdd_order(f, g);
  // FALSE operands and equal ones are gone by now, so in a pair of leaves at least one is not
  // Boolean; if f is TRUE, the offender is g. A single TRUE goes on into the recursion, which is
  // how Kdd_addNot works.
  if (kddIsConstant(f) && kddIsConstant(g)) {
    if (f != m->trueLeaf && f != m->falseLeaf) return kddLeafTypeError(m, f);
    return kddLeafTypeError(m, g);
  }
  return kdd_bool_step(m, reinterpret_cast<const void*>(Kdd_addXor), f, g,
                       [m](KddNode* a, KddNode* b) { return kdd_addXorRecur(m, a, b); });
}

KddNode* Kdd_addOr(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addOrRecur(m, f, g); });
}
KddNode* Kdd_addAnd(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addAndRecur(m, f, g); });
}
KddNode* Kdd_addXor(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addXorRecur(m, f, g); });
}
// Negation is TRUE xor f and shares the XOR cache entries. A failure leaf in f stays itself.
KddNode* Kdd_addNot(KddManager* m, KddNode* f) {
  return kddRetry(m, [&] { return kdd_addXorRecur(m, m->trueLeaf, f); });
}

// The slot must hold a referenced ADD; on success a referenced conjunction takes its place. When
// the conjunction fails, 0 is returned and the slot keeps its old ADD and reference.
int Kdd_addAccumulateAnd(KddManager* m, KddNode** slot, KddNode* g) {
  if (slot == nullptr || *slot == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return 0;
  }
  KddNode* r = Kdd_addAnd(m, *slot, g);
  if (r == nullptr) return 0;
  // The result may be the old ADD itself or share nodes with it, so it is referenced before the
  // old reference is given up.
  Kdd_Ref(r);
  Kdd_RecursiveDeref(m, *slot);
  *slot = r;
  return 1;
}

KddNode* kddAddIteRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* h) {
  // Only leaves of the condition f are checked. Those of g and h are passed through as they are.
  if (kddIsConstant(f)) {
    if (f == m->trueLeaf) return g;
    if (f == m->falseLeaf) return h;
    if (kddIsFailureLeaf(m, f)) return f;
    return kddLeafTypeError(m, f);
  }
  // g matters only where f is TRUE and h only where f is FALSE, so an operand equal to f can
  // become that leaf. This leads more calls to the exits below: (f, f, f) becomes (f, TRUE, FALSE)
  // and returns f.
  if (f == g) g = m->trueLeaf;
  if (f == h) h = m->falseLeaf;
  if (g == h) return g;
  if (g == m->trueLeaf && h == m->falseLeaf) return f;
  unsigned lf = kddLevel(m, f);
  unsigned v = kdd_min(kddLevel(m, g), kddLevel(m, h));
  // f is a single variable or its negation and lies above g and h, so the result is one node over
  // them and needs no recursion. g and h differ at this point, so that node is not redundant.
  if (lf < v && kddIsConstant(f->thenChild) && kddIsConstant(f->elseChild)) {
    if (f->thenChild == m->trueLeaf && f->elseChild == m->falseLeaf)
      return kddUniqueInter(m, static_cast<int>(f->index), g, h);
    if (f->thenChild == m->falseLeaf && f->elseChild == m->trueLeaf)
      return kddUniqueInter(m, static_cast<int>(f->index), h, g);
  }
  KddNode* r = kddCacheLookup(m, KDD_ADD_ITE_TAG, f, g, h);
  if (r != nullptr) return r;
  unsigned top = kdd_min(lf, v);
  // The index comes from whichever operand sits at the top level. Operands further down go
  // unchanged into both branches.
  unsigned index = lf == top ? f->index : (kddLevel(m, g) == top ? g->index : h->index);
  KddNode *ft, *fe, *gt, *ge, *ht, *he;
  kdd_split(m, f, top, &ft, &fe);
  kdd_split(m, g, top, &gt, &ge);
  kdd_split(m, h, top, &ht, &he);
  KddNode* t = kddAddIteRecur(m, ft, gt, ht);
  if (t == nullptr) return nullptr;
  kddSatInc(t);
  KddHold hold(m, t);
  KddNode* e = kddAddIteRecur(m, fe, ge, he);
  if (e == nullptr) return nullptr;
  kddSatInc(e);
  hold.release();
  r = kdd_add_node(m, index, t, e);
  if (r == nullptr) return nullptr;
  kddCacheInsert(m, KDD_ADD_ITE_TAG, f, g, h, r);
  return r;
}

KddNode* Kdd_addIte(KddManager* m, KddNode* f, KddNode* g, KddNode* h) {
  return kddRetry(m, [&] { return kddAddIteRecur(m, f, g, h); });
}

static KddNode* kdd_addIfThenRecur(KddManager* m, KddNode* f, KddNode* g) {
  // The result is partial: where the condition is FALSE it is the undefined leaf, which
  // kdd_addElseRecur can fill in later. The operands are not reordered, since f is the condition
  // and g the value.
  if (f == m->falseLeaf) return kdd_undefined(m);
  if (f == m->trueLeaf) return g;
  if (kddIsConstant(f) && kddIsFailureLeaf(m, f)) return f;
  if (kddIsConstant(g) && kddIsFailureLeaf(m, g)) return g;
  if (kddIsConstant(f)) return kddLeafTypeError(m, f);
  return kdd_bool_step(m, reinterpret_cast<const void*>(Kdd_addIfThen), f, g,
                       [m](KddNode* a, KddNode* b) { return kdd_addIfThenRecur(m, a, b); });
}

static KddNode* kdd_addElseRecur(KddManager* m, KddNode* f, KddNode* g) {
  // Only the undefined leaves of f are filled from g. If f has a leaf 3 under some condition and
  // is undefined elsewhere, the result is 3 under that condition and g elsewhere.
  if (kddIsConstant(f)) return kddIsUndefinedLeaf(f) ? g : f;
  return kdd_bool_step(m, reinterpret_cast<const void*>(Kdd_addElse), f, g,
                       [m](KddNode* a, KddNode* b) { return kdd_addElseRecur(m, a, b); });
}

KddNode* Kdd_addIfThen(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addIfThenRecur(m, f, g); });
}
KddNode* Kdd_addElse(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addElseRecur(m, f, g); });
}

KddNode* Kdd_addIfThenElse(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&]() -> KddNode* {
    KddNode* t = kdd_addIfThenRecur(m, f, g);
    if (t == nullptr) return nullptr;
    Kdd_Ref(t);
    KddHold ht(m, t);
    KddNode* r = kdd_addElseRecur(m, t, g);
    if (r == nullptr) return nullptr;
    Kdd_Ref(r);
    ht.drop();
    Kdd_Deref(r);
    return r;
  });
}

// ---------------------------------------------------------------------------
// Leaves.

void Kdd_addWalkLeaves(KddManager* m, KddLeafVisitorFn visitor, KddNode* f, TamrixEnv_ptr data) {
  if (visitor == nullptr || f == nullptr) return;
  // An explicit stack replaces recursion, so a deep diagram does not use up the call stack.
  // Visited nodes are remembered, so the visitor runs once for each distinct leaf, however many
  // paths lead to it.
  std::unordered_set<KddNode*> seen;
  std::vector<KddNode*> stack;
  try {
    stack.push_back(Kdd_Regular(f));
  } catch (const std::bad_alloc&) {
    std::fprintf(m->err, "Kdd_addWalkLeaves: tmp_table == NULL\n");
    std::exit(1);
  }
  while (!stack.empty()) try {
    KddNode* n = stack.back();
    stack.pop_back();
    // Nodes are recorded when popped, not when pushed, so a shared node can be on the stack
    // several times; the later copies are discarded here.
    if (!seen.insert(n).second) continue;
    if (kddIsConstant(n)) {
      if (!kddIsUndefinedLeaf(n)) visitor(data, n->value);
      continue;
    }
    // Then-child first: push it last.
    stack.push_back(Kdd_Regular(n->elseChild));
    stack.push_back(Kdd_Regular(n->thenChild));
  } catch (const std::bad_alloc&) {
    std::fprintf(m->err, "kdd_addWalkLeavesRecur: ST_OUT_OF_MEM\n");
    std::exit(1);
  }
}

static node_ptr kdd_add_value_rec(KddNode* f) {
  f = Kdd_Regular(f);
  if (kddIsConstant(f)) return f->value;
  // The then-branch is searched only if the else-branch holds nothing but undefined leaves. The
  // result is the first defined value met, or the undefined value if there is none.
  node_ptr v = kdd_add_value_rec(f->elseChild);
  if (v != KDD_UNDEFINED_VALUE()) return v;
  return kdd_add_value_rec(f->thenChild);
}

node_ptr Kdd_add_value(KddNode* f) { return f == nullptr ? nullptr : kdd_add_value_rec(f); }

static KddNode* kdd_addCubeDiffRecur(KddManager* m, KddNode* f, KddNode* g) {
  // Both operands must be cubes. For f = a·b·c and g = b·d in the order a, b, c, d: a is kept, b
  // is dropped, c is kept because it lies above d, and then f is TRUE, which gives a·c.
  for (;;) {
    if (f == m->falseLeaf || g == m->falseLeaf) {
      if (m->fatalErrorFn != nullptr)
        m->fatalErrorFn(m, m->err, "kdd_addCubeDiff: f == FALSE || g == FALSE", m->env);
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    if (f == m->trueLeaf) return m->trueLeaf;
    unsigned lf = kddLevel(m, f), lg = kddLevel(m, g);
    // A variable found only in f is kept, the one case that needs recursion, because its node is
    // built on top of the remaining result. Once g has reached TRUE, the rest of f is copied this
    // way.
    if (lf < lg) {
      KddNode* r = kdd_addCubeDiffRecur(m, f->thenChild, g);
      if (r == nullptr || r == m->falseLeaf) return r;
      kddSatInc(r);
      KddHold hr(m, r);
      KddNode* res = kddUniqueInter(m, static_cast<int>(f->index), r, m->falseLeaf);
      if (res == nullptr) return nullptr;
      hr.release();
      kddSatDec(r);
      return res;
    }
    // A shared variable is dropped from both cubes; a variable found only in g is skipped.
    if (lf == lg) {
      f = f->thenChild;
      g = g->thenChild;
    } else {
      g = g->thenChild;
    }
  }
}

KddNode* Kdd_addCubeDiff(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kdd_addCubeDiffRecur(m, f, g); });
}

namespace {

typedef std::vector<std::pair<node_ptr, KddNode*>> LeafParts;

// The split of every node below a root, each entry's ADD referenced once;
// an entry count against the limit.
struct PartitionCtx {
  KddManager* m;
  size_t limit;
  // Sum of the list lengths over the memoised nodes, not the number of distinct leaves.
  size_t entries = 0;
  bool refused = false;  // a leaf or the size rules the split out
  std::unordered_map<KddNode*, LeafParts> memo;
  PartitionCtx(KddManager* mm, size_t l) : m(mm), limit(l) {}
  ~PartitionCtx() { clear(); }
  void clear() {
    for (auto& e : memo)
      for (auto& p : e.second) Kdd_RecursiveDeref(m, p.second);
    memo.clear();
    entries = 0;
  }
  PartitionCtx(const PartitionCtx&) = delete;
  PartitionCtx& operator=(const PartitionCtx&) = delete;
};

// The split of f, null on refusal or failure. The node (index, t, e) of a
// value takes the children's ADDs of that value, FALSE where a child lacks
// it; values are merged in pointer order.
const LeafParts* kdd_partition_rec(PartitionCtx& c, KddNode* f) {
  auto hit = c.memo.find(f);
  if (hit != c.memo.end()) return &hit->second;
  KddManager* m = c.m;
  LeafParts parts;
  if (kddIsConstant(f)) {
    // An undefined or failure leaf rules out the whole split. The flag marks this as final, unlike
    // a step that failed because of a reordering.
    if (kddIsUndefinedLeaf(f) || kddIsFailureLeaf(m, f)) {
      c.refused = true;
      return nullptr;
    }
    // A leaf has its value everywhere, so its single part is TRUE.
    Kdd_Ref(m->trueLeaf);
    parts.emplace_back(f->value, m->trueLeaf);
  } else {
    // This pointer into the memo stays valid while the else-branch adds entries, because
    // std::unordered_map does not move its elements when it grows.
    const LeafParts* t = kdd_partition_rec(c, f->thenChild);
    if (t == nullptr) return nullptr;
    const LeafParts* e = kdd_partition_rec(c, f->elseChild);
    if (e == nullptr) return nullptr;
    // Both lists are sorted by value address, so one pass merges them. A node x over leaves v and
    // w gives (x, TRUE, FALSE) for v and (x, FALSE, TRUE) for w. std::less orders unrelated
    // pointers, which a plain < does not guarantee.
    size_t i = 0, j = 0;
    while (i < t->size() || j < e->size()) {
      node_ptr v;
      KddNode *tv = m->falseLeaf, *ev = m->falseLeaf;
      if (j == e->size() || (i < t->size() && std::less<node_ptr>()((*t)[i].first, (*e)[j].first))) {
        v = (*t)[i].first;
        tv = (*t)[i++].second;
      } else if (i == t->size() || std::less<node_ptr>()((*e)[j].first, (*t)[i].first)) {
        v = (*e)[j].first;
        ev = (*e)[j++].second;
      } else {
        v = (*t)[i].first;
        tv = (*t)[i++].second;
        ev = (*e)[j++].second;
      }
      // kdd_add_node consumes a reference to each child, while the children's lists must keep
      // theirs, so extra ones are taken.
      Kdd_Ref(tv);
      Kdd_Ref(ev);
      KddNode* r = kdd_add_node(m, kddIndex(f), tv, ev);
      if (r == nullptr) {
        // These parts are not in the memo yet, so clear() would not reach their references. The
        // limit case below releases them by hand for the same reason.
        for (auto& p : parts) Kdd_RecursiveDeref(m, p.second);
        return nullptr;
      }
      Kdd_Ref(r);
      parts.emplace_back(v, r);
    }
  }
  // A node over two different leaves counts 1 + 1 + 2 = 4 entries, so a limit of 3 refuses it and
  // 4 admits it.
  c.entries += parts.size();
  if (c.entries > c.limit) {
    for (auto& p : parts) Kdd_RecursiveDeref(m, p.second);
    c.refused = true;
    return nullptr;
  }
  return &c.memo.emplace(f, std::move(parts)).first->second;
}

}  // namespace

// On success the output has one pair for each distinct leaf value, and the caller owns one
// reference to each ADD. On 0 it is empty.
int Kdd_addLeafPartition(KddManager* m, KddNode* f, size_t limit, std::vector<std::pair<node_ptr, KddNode*>>* out) {
  out->clear();
  if (f == nullptr) return 0;
  PartitionCtx c(m, limit);
  // A reordering inside a node insertion fails the step: the split starts
  // again over the new order.
  for (;;) {
    m->reordered = 0;
    const LeafParts* parts = kdd_partition_rec(c, Kdd_Regular(f));
    if (parts != nullptr) {
      for (auto& p : *parts) Kdd_Ref(p.second);
      *out = *parts;
      return 1;
    }
    // The memo follows the old variable order and must be emptied before a new attempt. A refusal
    // is final; another failure is retried only if a reordering came with it, which is why the
    // flag is reset at the top of the loop.
    c.clear();
    if (c.refused || m->reordered != 1) return 0;
  }
}

// ---------------------------------------------------------------------------
// Bridges between BDDs and ADDs.

static KddNode* kdd_addCmplRecur(KddManager* m, KddNode* f) {
  // Each leaf other than FALSE becomes FALSE without a type check. The only inputs are ADDs that
  // kdd_bdd_to_add has just built from TRUE and FALSE.
  if (kddIsConstant(f)) return f == m->falseLeaf ? m->trueLeaf : m->falseLeaf;
  KddNode* r = kddCacheLookup1(m, kddAddCmplId, f);
  if (r != nullptr) return r;
  r = kdd_branches(m, f->index, f->thenChild, nullptr, f->elseChild, nullptr,
                   [m](KddNode* a, KddNode*) { return kdd_addCmplRecur(m, a); });
  if (r == nullptr) return nullptr;
  kddCacheInsert1(m, kddAddCmplId, f, r);
  return r;
}

KddNode* kddAddCmpl01Recur(KddManager* m, KddNode* f) {
  // Same scheme over the leaves m->zero and m->one: each leaf other than zero becomes zero.
  if (kddIsConstant(f)) return f == m->zero ? m->one : m->zero;
  KddNode* r = kddCacheLookup1(m, reinterpret_cast<const void*>(kddAddCmpl01Recur), f);
  if (r != nullptr) return r;
  r = kdd_branches(m, f->index, f->thenChild, nullptr, f->elseChild, nullptr,
                   [m](KddNode* a, KddNode*) { return kddAddCmpl01Recur(m, a); });
  if (r == nullptr) return nullptr;
  kddCacheInsert1(m, reinterpret_cast<const void*>(kddAddCmpl01Recur), f, r);
  return r;
}

// Shared shape of the two BDD-to-ADD conversions.
static KddNode* kdd_bdd_to_add(KddManager* m, KddNode* f, KddNode* one, KddNode* zero, const void* id,
                               KddNode* (*cmpl)(KddManager*, KddNode*)) {
  KddNode* F = Kdd_Regular(f);
  // The FALSE of a BDD is the complemented TRUE leaf, so the test compares f with its mark, not
  // the stripped F.
  if (kddIsConstant(F)) return f == m->trueLeaf ? one : zero;
  KddNode* r = kddCacheLookup1(m, id, f);
  if (r != nullptr) return r;
  KddNode* t = kdd_bdd_to_add(m, F->thenChild, one, zero, id, cmpl);
  if (t == nullptr) return nullptr;
  kddSatInc(t);
  KddHold ht(m, t);
  KddNode* e = kdd_bdd_to_add(m, F->elseChild, one, zero, id, cmpl);
  if (e == nullptr) return nullptr;
  kddSatInc(e);
  KddHold he(m, e);
  // No test for t == e is needed: the children of a BDD node are different functions, and so are
  // their conversions.
  KddNode* n = kddUniqueInter(m, static_cast<int>(F->index), t, e);
  if (n == nullptr) return nullptr;
  ht.release();
  he.release();
  kddSatDec(t);
  kddSatDec(e);
  // ADD nodes carry no complement mark, so a complemented f needs a real copy with its leaves
  // exchanged. n is held while that copy is built. The cache key includes the mark, which keeps a
  // function and its complement apart.
  if (Kdd_IsComplement(f)) {
    kddSatInc(n);
    KddHold hn(m, n);
    r = cmpl(m, n);
    if (r == nullptr) return nullptr;
    kddSatInc(r);
    hn.drop();
    kddSatDec(r);
  } else {
    r = n;
  }
  kddCacheInsert1(m, id, f, r);
  return r;
}

KddNode* kddBddToAddRecur(KddManager* m, KddNode* f) {
  return kdd_bdd_to_add(m, f, m->trueLeaf, m->falseLeaf, reinterpret_cast<const void*>(kddBddToAddRecur),
                        kdd_addCmplRecur);
}

static KddNode* kdd_bddTo01AddRecur(KddManager* m, KddNode* f) {
  return kdd_bdd_to_add(m, f, m->one, m->zero, kddBddTo01AddId, kddAddCmpl01Recur);
}

KddNode* Kdd_BddToAdd(KddManager* m, KddNode* f) {
  return kddRetry(m, [&] { return kddBddToAddRecur(m, f); });
}
KddNode* Kdd_BddTo01Add(KddManager* m, KddNode* f) {
  return kddRetry(m, [&] { return kdd_bddTo01AddRecur(m, f); });
}

KddNode* kddAddBddBooleanMapRecur(KddManager* m, KddNode* f) {
  // One leaf other than TRUE or FALSE fails the whole conversion.
  if (kddIsConstant(f)) {
    if (f == m->trueLeaf) return m->trueLeaf;
    if (f == m->falseLeaf) return Kdd_Not(m->trueLeaf);
    std::fprintf(m->err, "Error: Can only convert Add with FALSE or TRUE leaves to Bdd.");
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  const void* id = reinterpret_cast<const void*>(kddAddBddBooleanMapRecur);
  KddNode* r = kddCacheLookup1(m, id, f);
  if (r != nullptr) return r;
  KddNode* t = kddAddBddBooleanMapRecur(m, f->thenChild);
  if (t == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(t));
  KddHold ht(m, t, true);
  KddNode* e = kddAddBddBooleanMapRecur(m, f->elseChild);
  if (e == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(e));
  KddHold he(m, e, true);
  if (t == e) {
    r = t;
  } else if (Kdd_IsComplement(t)) {
    // The then-edge of a BDD node must not be complemented, or one function could have two forms.
    // Both children are flipped and the mark moves to the result: t = not TRUE and e = TRUE give
    // the node (TRUE, not TRUE), returned complemented.
    r = kddUniqueInter(m, static_cast<int>(f->index), Kdd_Not(t), Kdd_Not(e));
    if (r == nullptr) return nullptr;
    r = Kdd_Not(r);
  } else {
    r = kddUniqueInter(m, static_cast<int>(f->index), t, e);
    if (r == nullptr) return nullptr;
  }
  ht.release();
  he.release();
  kddSatDec(Kdd_Regular(t));
  kddSatDec(Kdd_Regular(e));
  kddCacheInsert1(m, id, f, r);
  return r;
}

KddNode* Kdd_addBddBooleanMap(KddManager* m, KddNode* f) {
  return kddRetry(m, [&] { return kddAddBddBooleanMapRecur(m, f); });
}
