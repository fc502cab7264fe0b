// BDD Boolean operators (if-then-else, conjunction, exclusive or, the
// implication test), quantification, the relational product and the Boolean
// difference. Each public operation retries its recursive step after an
// automatic reordering; the recursive steps follow the classic memoised
// Shannon-expansion scheme over complemented edges.
#include "kdd/kddInt.h"

#include <cstdio>
#include <cstdlib>

// Node (index, t, e) in canonical form: the then-edge stored is regular.
// Releases t and e when the unique table fails.
static inline KddNode* kdd_make_node(KddManager* m, unsigned index, KddNode* t, KddNode* e) {
  KddNode* r;
  if (Kdd_IsComplement(t)) {
    // Negating both children and then the result leaves the function unchanged: with t = !a and e
    // = b, the table gets (index, a, !b) and the caller gets the complement of that node.
    r = kddUniqueInter(m, static_cast<int>(index), Kdd_Not(t), Kdd_Not(e));
    if (r == nullptr) {
      // The caller held one reference on t and one on e. They are dropped here, so after a null
      // result the caller must return at once and not release them again.
      Kdd_IterDerefBdd(m, t);
      Kdd_IterDerefBdd(m, e);
      return nullptr;
    }
    return Kdd_Not(r);
  }
  r = kddUniqueInter(m, static_cast<int>(index), t, e);
  if (r == nullptr) {
    Kdd_IterDerefBdd(m, t);
    Kdd_IterDerefBdd(m, e);
  }
  return r;
}

// Reports a leaf that is not a BDD constant and ends the process. The handler runs first, but if
// it returns, the message is still printed and abort follows, so control never comes back to the
// operator.
void kddBddLeafMisuse(KddManager* m, const KddNode* leaf) {
  const char* which = leaf == m->falseLeaf ? "the FALSE leaf (Kdd_ReadFalse)"
                      : leaf == m->one     ? "the number-1 leaf (Kdd_ReadOne)"
                      : leaf == m->zero    ? "the number-0 leaf (Kdd_ReadZero)"
                                           : "an ADD leaf";
  char message[200];
  std::snprintf(message, sizeof message,
                "BDD operator given %s; the BDD constants are Kdd_ReadTrue and Kdd_ReadLogicFalse", which);
  if (m->fatalErrorFn != nullptr) m->fatalErrorFn(m, m->err, message, m->env);
  std::fprintf(m->err, "%s\n", message);
  std::fflush(m->err);
  std::abort();
}

// Complements a result that may be null. Marking a null pointer as complemented would make it
// non-null, and the callers' out-of-memory tests would then miss the failure.
static inline KddNode* kdd_not_cond(KddNode* r, bool c) { return r == nullptr ? nullptr : Kdd_NotCond(r, c); }

// The node (index, t, e), t != e, for a recursive step that holds a
// reference to t and none to e; `same` is an operand whose cofactors at
// index are (t, e), if the step has one. NULL when out of memory, with t
// and e released.
static inline KddNode* kdd_step_node(KddManager* m, unsigned index, KddNode* t, KddNode* e, KddNode* same) {
  // Reference counts belong to the node, not the edge, so the complement mark is removed before
  // counting.
  KddNode* E0 = Kdd_Regular(e);
  if (same != nullptr) {
    // The result is that operand: no table look-up. An operand is live
    // unless the caller passed a node it had released; revive it as the
    // table would.
    if (Kdd_Regular(same)->ref == 0) {
      kddSatInc(E0);
      kddReclaim(m, Kdd_Regular(same));
      kddSatDec(E0);
    }
    // The result carries no reference of its own, as in the other recursive steps; a caller that
    // goes on working must take one before its next call that can make nodes.
    return same;
  }
  // Most other results exist already: found inline, protecting e only where
  // it matters: making a node may collect, and reviving a dead node takes a
  // child without references for a dead one.
  bool c = Kdd_IsComplement(t);
  // Both edges are flipped when t is complemented, and c flips the result back. This is the same
  // canonical form as in kdd_make_node, and without it one function could get two different nodes.
  KddNode* T = Kdd_NotCond(t, c);
  KddNode* E = Kdd_NotCond(e, c);
  KddNode** place = kddUniquePlace(m, static_cast<int>(index), T, E);
  // The slot is read without a null test, so this relies on it leading to a readable node even
  // when (T, E) is not in the table. The comparison below decides whether that node is the one
  // wanted.
  KddNode* found = *place;
  if (T == found->thenChild && E == found->elseChild) {
    if (found->ref == 0) {
      kddSatInc(E0);
      kddReclaim(m, found);
      kddSatDec(E0);
    }
    return Kdd_NotCond(found, c);
  }
  // The quick attempt runs while e is still without a reference. If it gives null, e must be
  // protected first, because the full insertion may collect.
  KddNode* r = kddUniqueAddQuick(m, static_cast<int>(index), T, E, place);
  if (r != nullptr) return Kdd_NotCond(r, c);
  kddSatInc(E0);
  r = kddUniqueAdd(m, static_cast<int>(index), T, E, place);
  // Dropping e undoes the reference taken just above, and dropping t uses up the one the caller
  // held. On success only e's count is given back here, and t's stays with the caller.
  if (r == nullptr) {
    Kdd_IterDerefBdd(m, t);
    Kdd_IterDerefBdd(m, e);
    return nullptr;
  }
  kddSatDec(E0);
  return Kdd_NotCond(r, c);
}

// The operand (f or g) whose cofactors at the step's top are the results
// (t, e), t != e, if any. An operand below the top has equal cofactors
// there, so a match is at the top and is the node (index, t, e) itself.
static inline KddNode* kdd_same_operand(KddNode* t, KddNode* e, KddNode* f, KddNode* ft, KddNode* fe, KddNode* g,
                                        KddNode* gt, KddNode* ge) {
  // When t equals ft but e differs from fe, g is not tried. A match passed over that way costs
  // only time, as the look-up in kdd_step_node still finds the existing node.
  if (t == ft) return e == fe ? f : nullptr;
  return t == gt && e == ge ? g : nullptr;
}

static KddNode* kdd_and_step(KddManager* m, KddNode* f, KddNode* g);

// The terminal cases of the conjunction, inline in the recursion: about
// half the calls end here, without the cost of a call.
static inline KddNode* kdd_and(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* one = m->trueLeaf;
  KddNode* F = Kdd_Regular(f);
  KddNode* G = Kdd_Regular(g);
  // The same node under both edges means equal or opposite operands: f and f is f, while f and not
  // f is the constant zero, written as the complement of one.
  if (F == G) return f == g ? f : Kdd_Not(one);
  if (F == one) return f == one ? g : f;
  if (G == one) return g == one ? f : g;
  return kdd_and_step(m, f, g);
}

KddNode* kddBddAndRecur(KddManager* m, KddNode* f, KddNode* g) { return kdd_and(m, f, g); }

static KddNode* kdd_and_step(KddManager* m, KddNode* f, KddNode* g) {
  // Conjunction is commutative, so ordering the operands by address lets (f, g) and (g, f) share
  // one cache entry.
  if (reinterpret_cast<uintptr_t>(f) > reinterpret_cast<uintptr_t>(g)) {
    KddNode* tmp = f;
    f = g;
    g = tmp;
  }
  KddNode* F = Kdd_Regular(f);
  KddNode* G = Kdd_Regular(g);
  // The address of the public function serves only as a tag that keeps this operation's cache
  // entries apart from others. Look-up, prefetch and insertion must all use the same one.
  const void* id = reinterpret_cast<const void*>(Kdd_bddAnd);
  // Nodes referenced once are unlikely to be met again: skip the table.
  bool useCache = F->ref != 1 || G->ref != 1;
  // The hash is kept for the insertion at the end, so f and g must not change after this point.
  const uint32_t hash = useCache ? kddCacheHash2(id, f, g) : 0;
  if (useCache) {
    KddNode* r = kddCacheLookup2Hashed(m, hash, id, f, g);
    if (r != nullptr) return r;
  }
  KDD_CHECK_BDD_NODE(m, F);
  KDD_CHECK_BDD_NODE(m, G);
  // The perm array maps a variable index to its current level, and a smaller level is nearer the
  // root. Levels, not indices, decide which operand is expanded.
  int topf = m->perm[F->index];
  int topg = m->perm[G->index];
  unsigned index;
  KddNode *fv, *fnv, *gv, *gnv;
  // With equal levels both operands are expanded, here and in the next test. With topf = 2 and
  // topg = 5 only f is split, and g is passed unchanged to both calls.
  if (topf <= topg) {
    index = F->index;
    fv = Kdd_NotCond(F->thenChild, Kdd_IsComplement(f));
    fnv = Kdd_NotCond(F->elseChild, Kdd_IsComplement(f));
  } else {
    index = G->index;
    fv = fnv = f;
  }
  if (topg <= topf) {
    gv = Kdd_NotCond(G->thenChild, Kdd_IsComplement(g));
    gnv = Kdd_NotCond(G->elseChild, Kdd_IsComplement(g));
  } else {
    gv = gnv = g;
  }
  // The else-call's operands and table entry are known now; fetch them
  // while the then-call runs. Below two nodes referenced once the else-call
  // most likely skips the table too: its entry is not fetched then.
  __builtin_prefetch(Kdd_Regular(fnv));
  __builtin_prefetch(Kdd_Regular(gnv));
  if (useCache) {
    // The else-call will order its operands by address, so the prefetch uses the same order;
    // otherwise it would fetch a different entry.
    if (reinterpret_cast<uintptr_t>(fnv) < reinterpret_cast<uintptr_t>(gnv))
      kddCachePrefetch2(m, id, fnv, gnv);
    else
      kddCachePrefetch2(m, id, gnv, fnv);
  }
  KddNode* t = kdd_and(m, fv, gv);
  if (t == nullptr) return nullptr;
  // The else-call can make nodes and so trigger a collection. Without this reference t could be
  // reclaimed before it is used.
  kddSatInc(Kdd_Regular(t));
  KddNode* e = kdd_and(m, fnv, gnv);
  if (e == nullptr) {
    Kdd_IterDerefBdd(m, t);
    return nullptr;
  }
  KddNode* r;
  // Equal branches mean the result does not depend on the top variable. A node with two equal
  // children would break canonicity, so the child itself is returned.
  if (t == e) {
    r = t;
  } else {
    r = kdd_step_node(m, index, t, e, kdd_same_operand(t, e, f, fv, fnv, g, gv, gnv));
    // kdd_step_node has already released t and e on failure, so nothing is left to undo.
    if (r == nullptr) return nullptr;
  }
  // Only the count taken above is given back, without releasing t's children. Either r is t itself
  // or r already holds t as a child or complemented child.
  kddSatDec(Kdd_Regular(t));
  if (useCache) kddCacheInsert2Hashed(m, hash, id, f, g, r);
  return r;
}

KddNode* kddBddXorRecur(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (f == g) return zero;
  if (f == Kdd_Not(g)) return one;
  if (reinterpret_cast<uintptr_t>(f) > reinterpret_cast<uintptr_t>(g)) {
    KddNode* tmp = f;
    f = g;
    g = tmp;
  }
  // A constant zero in f needs no test of its own: the step below turns it into one and g into its
  // complement, and the test after it returns the complement of that, which is the original g.
  if (g == zero) return f;
  if (g == one) return Kdd_Not(f);
  // Flipping both operands leaves an exclusive or unchanged. It makes f regular, so its fields can
  // be read directly and both forms share one cache entry.
  if (Kdd_IsComplement(f)) {
    f = Kdd_Not(f);
    g = Kdd_Not(g);
  }
  if (f == one) return Kdd_Not(g);
  KddNode* r = kddCacheLookup2(m, reinterpret_cast<const void*>(Kdd_bddXor), f, g);
  if (r != nullptr) return r;
  KddNode* G = Kdd_Regular(g);
  KDD_CHECK_BDD_NODE(m, f);
  KDD_CHECK_BDD_NODE(m, G);
  int topf = m->perm[f->index];
  int topg = m->perm[G->index];
  unsigned index;
  KddNode *fv, *fnv, *gv, *gnv;
  if (topf <= topg) {
    index = f->index;
    fv = f->thenChild;
    fnv = f->elseChild;
  } else {
    index = G->index;
    fv = fnv = f;
  }
  if (topg <= topf) {
    gv = G->thenChild;
    gnv = G->elseChild;
    if (Kdd_IsComplement(g)) {
      gv = Kdd_Not(gv);
      gnv = Kdd_Not(gnv);
    }
  } else {
    gv = gnv = g;
  }
  KddNode* t = kddBddXorRecur(m, fv, gv);
  if (t == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(t));
  KddNode* e = kddBddXorRecur(m, fnv, gnv);
  if (e == nullptr) {
    Kdd_IterDerefBdd(m, t);
    return nullptr;
  }
  // Unlike kdd_step_node, kdd_make_node expects e to be referenced as well as t, since it releases
  // both if the table fails.
  kddSatInc(Kdd_Regular(e));
  if (t == e) {
    r = t;
  } else {
    r = kdd_make_node(m, index, t, e);
    if (r == nullptr) return nullptr;
  }
  kddSatDec(Kdd_Regular(e));
  kddSatDec(Kdd_Regular(t));
  kddCacheInsert2(m, reinterpret_cast<const void*>(Kdd_bddXor), f, g, r);
  return r;
}

KddNode* kddBddIteRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* h) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (f == one) return g;
  if (f == zero) return h;
  // With g true, or equal to f, the result is f or h, computed as the complement of (!f and !h).
  // Sending such cases to the conjunction also lets them share its cache entries.
  if (g == one || f == g) {
    if (h == zero) return f;
    return kdd_not_cond(kddBddAndRecur(m, Kdd_Not(f), Kdd_Not(h)), true);
  }
  // Where f holds the result is zero, which leaves !f and h.
  if (g == zero || f == Kdd_Not(g)) {
    if (h == one) return Kdd_Not(f);
    return kddBddAndRecur(m, Kdd_Not(f), h);
  }
  if (h == zero || f == h) return kddBddAndRecur(m, f, g);
  // Where f fails the result is one, so this is !f or g, computed as the complement of (f and !g).
  if (h == one || f == Kdd_Not(h)) return kdd_not_cond(kddBddAndRecur(m, f, Kdd_Not(g)), true);
  if (g == h) return g;
  // Choosing !h when f holds and h otherwise is f exclusive-or h.
  if (g == Kdd_Not(h)) return kddBddXorRecur(m, f, h);

  // ite(!f, g, h) equals ite(f, h, g), so swapping the branches makes f regular.
  if (Kdd_IsComplement(f)) {
    f = Kdd_Not(f);
    KddNode* tmp = g;
    g = h;
    h = tmp;
  }
  bool comple = false;
  // Complementing both branches complements the result. With f and g regular, equivalent triples
  // meet in one cache entry; comple records the flip and must be applied on every later successful
  // return.
  if (Kdd_IsComplement(g)) {
    g = Kdd_Not(g);
    h = Kdd_Not(h);
    comple = true;
  }
  KddNode* H = Kdd_Regular(h);
  KDD_CHECK_BDD_NODE(m, f);
  KDD_CHECK_BDD_NODE(m, g);
  KDD_CHECK_BDD_NODE(m, H);
  int topf = m->perm[f->index];
  int topg = m->perm[g->index];
  int toph = m->perm[H->index];
  int v = topg < toph ? topg : toph;
  // Here f is a bare variable above both branches, so the result is exactly the node (f->index, g,
  // h). The form is already canonical: g is regular, and g differs from h because the equal case
  // returned earlier.
  if (topf < v && f->thenChild == one && f->elseChild == zero) {
    return kdd_not_cond(kddUniqueInter(m, static_cast<int>(f->index), g, h), comple);
  }
  KddNode* r = kddCacheLookup(m, KDD_BDD_ITE_TAG, f, g, h);
  if (r != nullptr) return Kdd_NotCond(r, comple);

  // The level top equals at least one of the three levels, so index is always set below. Each
  // operand that does not start at that level goes unchanged into both branches.
  int top = topf < v ? topf : v;
  unsigned index = 0;
  KddNode *Fv, *Fnv, *Gv, *Gnv, *Hv, *Hnv;
  if (topf == top) {
    index = f->index;
    Fv = f->thenChild;
    Fnv = f->elseChild;
  } else {
    Fv = Fnv = f;
  }
  if (topg == top) {
    index = g->index;
    Gv = g->thenChild;
    Gnv = g->elseChild;
  } else {
    Gv = Gnv = g;
  }
  if (toph == top) {
    index = H->index;
    Hv = H->thenChild;
    Hnv = H->elseChild;
    if (Kdd_IsComplement(h)) {
      Hv = Kdd_Not(Hv);
      Hnv = Kdd_Not(Hnv);
    }
  } else {
    Hv = Hnv = h;
  }
  KddNode* t = kddBddIteRecur(m, Fv, Gv, Hv);
  if (t == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(t));
  KddNode* e = kddBddIteRecur(m, Fnv, Gnv, Hnv);
  if (e == nullptr) {
    Kdd_IterDerefBdd(m, t);
    return nullptr;
  }
  kddSatInc(Kdd_Regular(e));
  if (t == e) {
    r = t;
  } else {
    r = kdd_make_node(m, index, t, e);
    if (r == nullptr) return nullptr;
  }
  kddSatDec(Kdd_Regular(t));
  kddSatDec(Kdd_Regular(e));
  // The entry holds the result before comple is applied, matching the look-up above, which applies
  // comple to what it finds.
  kddCacheInsert(m, KDD_BDD_ITE_TAG, f, g, h, r);
  return Kdd_NotCond(r, comple);
}

static KddNode* kdd_exist_step(KddManager* m, KddNode* f, KddNode* cube);

static inline KddNode* kdd_exist(KddManager* m, KddNode* f, KddNode* cube) {
  KddNode* one = m->trueLeaf;
  // An empty cube leaves nothing to quantify, and a constant has no variables. Past this test,
  // kdd_exist_step may read the index of both f and cube.
  if (cube == one || Kdd_Regular(f) == one) return f;
  return kdd_exist_step(m, f, cube);
}

KddNode* kddBddExistAbstractRecur(KddManager* m, KddNode* f, KddNode* cube) { return kdd_exist(m, f, cube); }

static KddNode* kdd_exist_step(KddManager* m, KddNode* f, KddNode* cube) {
  KddNode* one = m->trueLeaf;
  KddNode* F = Kdd_Regular(f);
  KDD_CHECK_BDD_NODE(m, F);
  int topf = m->perm[F->index];
  // Cube variables above f's top variable do not occur in f, so they are dropped. Doing this
  // before the look-up lets calls that differ only in such variables share an entry.
  while (topf > m->perm[cube->index]) {
    cube = cube->thenChild;
    if (cube == one) return f;
  }
  bool useCache = F->ref != 1;
  if (useCache) {
    KddNode* r = kddCacheLookup2Fast(m, reinterpret_cast<const void*>(Kdd_bddExistAbstract), f, cube);
    if (r != nullptr) return r;
  }
  KddNode* T = F->thenChild;
  KddNode* E = F->elseChild;
  if (f != F) {
    T = Kdd_Not(T);
    E = Kdd_Not(E);
  }
  if (F->index == cube->index) {
    // The quantified result contains T or E, which is already true in these three cases, so no
    // recursion is needed.
    if (T == one || E == one || T == Kdd_Not(E)) return one;
    KddNode* res1 = kdd_exist(m, T, cube->thenChild);
    if (res1 == nullptr) return nullptr;
    // A true first half makes the disjunction true whatever the else part gives, so that recursion
    // is skipped.
    if (res1 == one) {
      if (useCache) kddCacheInsert2Fast(m, reinterpret_cast<const void*>(Kdd_bddExistAbstract), f, cube, one);
      return one;
    }
    kddSatInc(Kdd_Regular(res1));
    KddNode* res2 = kdd_exist(m, E, cube->thenChild);
    if (res2 == nullptr) {
      Kdd_IterDerefBdd(m, res1);
      return nullptr;
    }
    kddSatInc(Kdd_Regular(res2));
    // Quantifying a variable gives res1 or res2, built from the conjunction by De Morgan. For x
    // and y with x quantified, T is y and E is zero, so the result is y.
    KddNode* res = kdd_and(m, Kdd_Not(res1), Kdd_Not(res2));
    if (res == nullptr) {
      Kdd_IterDerefBdd(m, res1);
      Kdd_IterDerefBdd(m, res2);
      return nullptr;
    }
    res = Kdd_Not(res);
    // The result may share nodes with res1 and res2. It must be referenced before they are
    // released, or the release could kill nodes it still needs.
    kddSatInc(Kdd_Regular(res));
    Kdd_IterDerefBdd(m, res1);
    Kdd_IterDerefBdd(m, res2);
    if (useCache) kddCacheInsert2Fast(m, reinterpret_cast<const void*>(Kdd_bddExistAbstract), f, cube, res);
    kddSatDec(Kdd_Regular(res));
    return res;
  }
  KddNode* res1 = kdd_exist(m, T, cube);
  if (res1 == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(res1));
  KddNode* res2 = kdd_exist(m, E, cube);
  if (res2 == nullptr) {
    Kdd_IterDerefBdd(m, res1);
    return nullptr;
  }
  kddSatInc(Kdd_Regular(res2));
  // This variable is kept, so the two halves are joined under it again. The if-then-else step also
  // handles equal halves and a complemented then-part, so neither needs a test here.
  KddNode* res = kddBddIteRecur(m, m->vars[F->index], res1, res2);
  if (res == nullptr) {
    Kdd_IterDerefBdd(m, res1);
    Kdd_IterDerefBdd(m, res2);
    return nullptr;
  }
  kddSatInc(Kdd_Regular(res));
  Kdd_IterDerefBdd(m, res1);
  Kdd_IterDerefBdd(m, res2);
  if (useCache) kddCacheInsert2Fast(m, reinterpret_cast<const void*>(Kdd_bddExistAbstract), f, cube, res);
  kddSatDec(Kdd_Regular(res));
  return res;
}

static KddNode* kdd_and_abstract_step(KddManager* m, KddNode* f, KddNode* g, KddNode* cube);

static inline KddNode* kdd_and_abstract(KddManager* m, KddNode* f, KddNode* g, KddNode* cube) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  // These tests leave kdd_and_abstract_step with two different, non-constant operands that are not
  // complements of each other, and a non-empty cube. It reads levels and children relying on that.
  if (f == zero || g == zero || f == Kdd_Not(g)) return zero;
  if (f == one && g == one) return one;
  if (cube == one) return kdd_and(m, f, g);
  // With one operand true, or both equal, the product is a single function and plain
  // quantification is enough.
  if (f == one || f == g) return kdd_exist(m, g, cube);
  if (g == one) return kdd_exist(m, f, cube);
  return kdd_and_abstract_step(m, f, g, cube);
}

KddNode* kddBddAndAbstractRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* cube) {
  return kdd_and_abstract(m, f, g, cube);
}

static KddNode* kdd_and_abstract_step(KddManager* m, KddNode* f, KddNode* g, KddNode* cube) {
  KddNode* one = m->trueLeaf;
  if (reinterpret_cast<uintptr_t>(f) > reinterpret_cast<uintptr_t>(g)) {
    KddNode* tmp = f;
    f = g;
    g = tmp;
  }
  KddNode* F = Kdd_Regular(f);
  KddNode* G = Kdd_Regular(g);
  KDD_CHECK_BDD_NODE(m, F);
  KDD_CHECK_BDD_NODE(m, G);
  int topf = m->perm[F->index];
  int topg = m->perm[G->index];
  int top = topf < topg ? topf : topg;
  int topcube = m->perm[cube->index];
  // Variables above both operands occur in neither and are dropped. If none remain, the task is a
  // plain conjunction.
  while (topcube < top) {
    cube = cube->thenChild;
    if (cube == one) return kdd_and(m, f, g);
    topcube = m->perm[cube->index];
  }
  bool useCache = F->ref != 1 || G->ref != 1;
  if (useCache) {
    KddNode* r = kddCacheLookupFast(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, cube);
    if (r != nullptr) return r;
  }
  unsigned index;
  KddNode *ft, *fe, *gt, *ge;
  if (topf == top) {
    index = F->index;
    ft = F->thenChild;
    fe = F->elseChild;
    if (Kdd_IsComplement(f)) {
      ft = Kdd_Not(ft);
      fe = Kdd_Not(fe);
    }
  } else {
    index = G->index;
    ft = fe = f;
  }
  if (topg == top) {
    gt = G->thenChild;
    ge = G->elseChild;
    if (Kdd_IsComplement(g)) {
      gt = Kdd_Not(gt);
      ge = Kdd_Not(ge);
    }
  } else {
    gt = ge = g;
  }
  // The else-call's operands are known now; fetch them while the then-call
  // runs.
  __builtin_prefetch(Kdd_Regular(fe));
  __builtin_prefetch(Kdd_Regular(ge));
  KddNode* r;
  if (topcube == top) {
    KddNode* Cube = cube->thenChild;
    KddNode* t = kdd_and_abstract(m, ft, gt, Cube);
    if (t == nullptr) return nullptr;
    // t is free of the remaining cube variables, so t == fe (or ge) makes
    // the else part redundant, and t == one absorbs it.
    if (t == one || t == fe || t == ge) {
      if (useCache) kddCacheInsertFast(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, cube, t);
      return t;
    }
    kddSatInc(Kdd_Regular(t));
    KddNode* e;
    // If fe is !t, then t or exists(fe and ge) equals t or exists(ge), since !t is free of the
    // remaining cube variables and the added part lies within t. This trades a product for a
    // cheaper quantification.
    if (t == Kdd_Not(fe))
      e = kdd_exist(m, ge, Cube);
    else if (t == Kdd_Not(ge))
      e = kdd_exist(m, fe, Cube);
    else
      e = kdd_and_abstract(m, fe, ge, Cube);
    if (e == nullptr) {
      Kdd_IterDerefBdd(m, t);
      return nullptr;
    }
    // No reference was taken on e yet, so when both are equal only t's has to be given back.
    if (t == e) {
      r = t;
      kddSatDec(Kdd_Regular(t));
    } else {
      kddSatInc(Kdd_Regular(e));
      r = kdd_and(m, Kdd_Not(t), Kdd_Not(e));
      if (r == nullptr) {
        Kdd_IterDerefBdd(m, t);
        Kdd_IterDerefBdd(m, e);
        return nullptr;
      }
      r = Kdd_Not(r);
      kddSatInc(Kdd_Regular(r));
      Kdd_DelayedDerefBdd(m, t);
      Kdd_DelayedDerefBdd(m, e);
      kddSatDec(Kdd_Regular(r));
    }
  } else {
    // The top variable is not quantified, so the whole cube goes to both calls and the results are
    // joined under that variable as in the conjunction.
    KddNode* t = kdd_and_abstract(m, ft, gt, cube);
    if (t == nullptr) return nullptr;
    kddSatInc(Kdd_Regular(t));
    KddNode* e = kdd_and_abstract(m, fe, ge, cube);
    if (e == nullptr) {
      Kdd_IterDerefBdd(m, t);
      return nullptr;
    }
    if (t == e) {
      r = t;
    } else {
      r = kdd_step_node(m, index, t, e, kdd_same_operand(t, e, f, ft, fe, g, gt, ge));
      if (r == nullptr) return nullptr;
    }
    kddSatDec(Kdd_Regular(t));
  }
  if (useCache) kddCacheInsertFast(m, KDD_BDD_AND_ABSTRACT_TAG, f, g, cube, r);
  return r;
}

// Expects f to be regular, since its fields are read directly. The public entry removes the mark,
// which does not matter: complementing f leaves its difference unchanged.
KddNode* kddBddBooleanDiffRecur(KddManager* m, KddNode* f, KddNode* var) {
  unsigned flevel = kddLevel(m, f);
  // A variable above f's top does not occur in f, so changing it never changes f and the
  // difference is zero.
  if (static_cast<unsigned>(m->perm[var->index]) < flevel) return Kdd_Not(m->trueLeaf);
  // At the variable itself, f changes value exactly where its two cofactors differ.
  if (f->index == var->index) return kddBddXorRecur(m, f->thenChild, f->elseChild);
  KddNode* r = kddCacheLookup2(m, reinterpret_cast<const void*>(kddBddBooleanDiffRecur), f, var);
  if (r != nullptr) return r;
  KddNode* T = kddBddBooleanDiffRecur(m, f->thenChild, var);
  if (T == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(T));
  // An else-edge may be complemented, so the mark is dropped before recursing. The then-edge is
  // regular by canonical form.
  KddNode* E = kddBddBooleanDiffRecur(m, Kdd_Regular(f->elseChild), var);
  if (E == nullptr) {
    Kdd_IterDerefBdd(m, T);
    return nullptr;
  }
  kddSatInc(Kdd_Regular(E));
  r = kddBddIteRecur(m, m->vars[f->index], T, E);
  if (r == nullptr) {
    Kdd_IterDerefBdd(m, T);
    Kdd_IterDerefBdd(m, E);
    return nullptr;
  }
  kddSatInc(Kdd_Regular(r));
  Kdd_IterDerefBdd(m, T);
  Kdd_IterDerefBdd(m, E);
  kddCacheInsert2(m, reinterpret_cast<const void*>(kddBddBooleanDiffRecur), f, var, r);
  kddSatDec(Kdd_Regular(r));
  return r;
}

// Returns 1 when f implies g. It builds no nodes, only cache entries, so it needs no reference
// counting and the public wrapper needs no retry loop.
static int kdd_leq_recur(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (f == g) return 1;
  if (Kdd_IsComplement(g)) {
    // With every variable true, a regular edge evaluates to one, because then-edges are regular
    // down to the leaf, and a complemented edge evaluates to zero. So a regular f cannot imply a
    // complemented g.
    if (!Kdd_IsComplement(f)) return 0;
    KddNode* tmp = g;
    g = Kdd_Not(f);
    f = Kdd_Not(tmp);
  } else if (Kdd_IsComplement(f) && reinterpret_cast<uintptr_t>(g) < reinterpret_cast<uintptr_t>(f)) {
    KddNode* tmp = g;
    g = Kdd_Not(f);
    f = Kdd_Not(tmp);
  }
  if (g == one) return 1;
  if (f == one) return 0;
  // A function implies its own complement only if it is zero. That would make g one, which has
  // already returned.
  if (Kdd_Not(f) == g) return 0;
  if (f == zero) return 1;
  KddNode* tmp = kddCacheLookup2(m, reinterpret_cast<const void*>(Kdd_bddLeq), f, g);
  // The cache holds nodes, so the yes or no answer is stored as the constant one or zero. Null
  // still means there was no entry.
  if (tmp != nullptr) return tmp == one;
  KddNode* F = Kdd_Regular(f);
  KDD_CHECK_BDD_NODE(m, F);
  KDD_CHECK_BDD_NODE(m, g);
  int flevel = m->perm[F->index];
  int glevel = m->perm[g->index];
  int top = flevel < glevel ? flevel : glevel;
  KddNode *fv, *fvn, *gv, *gvn;
  if (top == flevel) {
    fv = F->thenChild;
    fvn = F->elseChild;
    if (F != f) {
      fv = Kdd_Not(fv);
      fvn = Kdd_Not(fvn);
    }
  } else {
    fv = fvn = f;
  }
  if (top == glevel) {
    gv = g->thenChild;
    gvn = g->elseChild;
  } else {
    gv = gvn = g;
  }
  // The implication must hold in both cofactors, and a failing else part skips the then part. For
  // f = x and y against g = x, the else part compares zero with zero and the then part y with one,
  // giving 1.
  int res = kdd_leq_recur(m, fvn, gvn) && kdd_leq_recur(m, fv, gv);
  kddCacheInsert2(m, reinterpret_cast<const void*>(Kdd_bddLeq), f, g, res ? one : zero);
  return res;
}

// ---------------------------------------------------------------------------
// Public operations.

KddNode* Kdd_bddIte(KddManager* m, KddNode* f, KddNode* g, KddNode* h) {
  KddNode* res;
  do {
    // The flag is cleared before each attempt, or a value left from earlier would cause a needless
    // repeat. A result from an attempt that reordered is discarded; a null with the flag not at 1
    // goes to the caller as a failure.
    m->reordered = 0;
    res = kddBddIteRecur(m, f, g, h);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_bddAnd(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddBddAndRecur(m, f, g);
  } while (m->reordered == 1);
  return res;
}

static inline unsigned kdd_live_nodes(KddManager* m) { return (m->keys - m->dead) + (m->keysZ - m->deadZ); }

KddNode* Kdd_bddAndLimit(KddManager* m, KddNode* f, KddNode* g, unsigned limit) {
  unsigned saveLimit = m->maxLive;
  // The limit counts from the nodes alive now, not from zero. The sum is made in 64 bits and
  // capped: 4294967000 live nodes plus 1000 would wrap in 32 bits, but becomes 0xffffffff.
  uint64_t lim = static_cast<uint64_t>(kdd_live_nodes(m)) + limit;
  m->maxLive = lim > 0xffffffffull ? 0xffffffffu : static_cast<unsigned>(lim);
  KddNode* res = Kdd_bddAnd(m, f, g);
  // The earlier limit is restored whether or not the operation succeeded.
  m->maxLive = saveLimit;
  return res;
}

KddNode* Kdd_bddOr(KddManager* m, KddNode* f, KddNode* g) {
  return kdd_not_cond(Kdd_bddAnd(m, Kdd_Not(f), Kdd_Not(g)), true);
}

KddNode* Kdd_bddNand(KddManager* m, KddNode* f, KddNode* g) { return kdd_not_cond(Kdd_bddAnd(m, f, g), true); }

KddNode* Kdd_bddNor(KddManager* m, KddNode* f, KddNode* g) { return Kdd_bddAnd(m, Kdd_Not(f), Kdd_Not(g)); }

KddNode* Kdd_bddXor(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddBddXorRecur(m, f, g);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_bddXnor(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* res;
  do {
    m->reordered = 0;
    // f exclusive-or !g is the complement of f exclusive-or g, so no separate recursion is needed.
    res = kddBddXorRecur(m, f, Kdd_Not(g));
  } while (m->reordered == 1);
  return res;
}

int Kdd_bddLeq(KddManager* m, KddNode* f, KddNode* g) { return kdd_leq_recur(m, f, g); }

// A cube of positive literals: regular nodes with else-child zero, linked
// through their then-children down to one.
static bool kdd_is_positive_cube(KddManager* m, KddNode* cube) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  while (cube != one) {
    // The complement test comes first, since the fields may only be read through a regular edge.
    // It also rejects the constant zero, and x and !y, which is stored as the complement of (x, y,
    // one).
    if (Kdd_IsComplement(cube) || kddIsConstant(cube) || cube->elseChild != zero) return false;
    cube = cube->thenChild;
  }
  // The constant one is accepted as the empty cube, and quantifying over it returns the function
  // unchanged.
  return true;
}

static bool kdd_check_cube(KddManager* m, KddNode* cube) {
  if (kdd_is_positive_cube(m, cube)) return true;
  std::fprintf(m->err, "Error: Can only abstract positive cubes\n");
  // The error code lets a caller tell this null result from one caused by lack of memory.
  m->errorCode = KDD_INVALID_ARG;
  return false;
}

KddNode* Kdd_bddExistAbstract(KddManager* m, KddNode* f, KddNode* cube) {
  if (!kdd_check_cube(m, cube)) return nullptr;
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddBddExistAbstractRecur(m, f, cube);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_bddUnivAbstract(KddManager* m, KddNode* f, KddNode* cube) {
  if (!kdd_check_cube(m, cube)) return nullptr;
  KddNode* res;
  do {
    m->reordered = 0;
    // For all x, f is the same as not exists x, not f; the final negation keeps null as null.
    res = kddBddExistAbstractRecur(m, Kdd_Not(f), cube);
  } while (m->reordered == 1);
  return kdd_not_cond(res, true);
}

// The cube is checked here as in quantification: a cube with a negative
// literal would otherwise give a wrong answer without notice.
KddNode* Kdd_bddAndAbstract(KddManager* m, KddNode* f, KddNode* g, KddNode* cube) {
  if (!kdd_check_cube(m, cube)) return nullptr;
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddBddAndAbstractRecur(m, f, g, cube);
  } while (m->reordered == 1);
  return res;
}

KddNode* Kdd_bddAndAbstractLimit(KddManager* m, KddNode* f, KddNode* g, KddNode* cube, unsigned limit) {
  unsigned saveLimit = m->maxLive;
  uint64_t lim = static_cast<uint64_t>(kdd_live_nodes(m)) + limit;
  m->maxLive = lim > 0xffffffffull ? 0xffffffffu : static_cast<unsigned>(lim);
  KddNode* res = Kdd_bddAndAbstract(m, f, g, cube);
  m->maxLive = saveLimit;
  return res;
}

KddNode* Kdd_bddBooleanDiff(KddManager* m, KddNode* f, int x) {
  // An index outside the manager's variables gives constant zero, not null: no function here
  // depends on such a variable.
  if (x < 0 || x >= m->size) return Kdd_Not(m->trueLeaf);
  KddNode* var = m->vars[x];
  KddNode* res;
  do {
    m->reordered = 0;
    res = kddBddBooleanDiffRecur(m, Kdd_Regular(f), var);
  } while (m->reordered == 1);
  return res;
}
