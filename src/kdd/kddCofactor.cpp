// Generalised cofactors: constrain and restrict (BDD and Boolean ADD), the
// constrain decomposition of a BDD and the intersection of literal sets.
// Constrain follows Coudert and Madre's generalised cofactor; restrict
// quantifies away care-set variables above f's top before splitting.
#include "kdd/kddOps.h"

#include "kdd/kddOpsInt.h"

// Finds or creates the BDD node for index with children t and e. A stored then-edge must be
// regular, so a complemented t means complementing both children and the result: for t = !a, e = b
// it looks up (a, !b) and returns the complement of that node. The caller must hold a reference on
// t and on e: when the lookup fails both are released here, while on success they are left for the
// caller to give up.
KddNode* kddBddMakeNode(KddManager* m, unsigned index, KddNode* t, KddNode* e) {
  KddNode* r;
  if (t == e) return t;
  if (Kdd_IsComplement(t)) {
    r = kddUniqueInter(m, static_cast<int>(index), Kdd_Not(t), Kdd_Not(e));
    if (r != nullptr) r = Kdd_Not(r);
  } else {
    r = kddUniqueInter(m, static_cast<int>(index), t, e);
  }
  if (r == nullptr) {
    Kdd_IterDerefBdd(m, t);
    Kdd_IterDerefBdd(m, e);
  }
  return r;
}

// A null has to stay null here, since callers read it as a failed recursion.
static inline KddNode* kdd_nc(KddNode* r, bool c) { return r == nullptr ? nullptr : Kdd_NotCond(r, c); }

// Cofactors of a BDD edge at a level (unchanged when its top is below).
static inline void kdd_cof(KddManager* m, KddNode* f, unsigned level, KddNode** t, KddNode** e) {
  KddNode* F = Kdd_Regular(f);
  if (kddLevel(m, F) == level) {
    *t = Kdd_NotCond(F->thenChild, Kdd_IsComplement(f));
    *e = Kdd_NotCond(F->elseChild, Kdd_IsComplement(f));
  } else {
    *t = *e = f;
  }
}

// Shared recursion of constrain (restrict = false) and restrict.
static KddNode* kdd_cofactor_rec(KddManager* m, KddNode* f, KddNode* c, bool restrict) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (c == one) return f;
  if (c == zero) return zero;
  if (kddIsConstant(Kdd_Regular(f))) return f;
  // These comparisons need f with its sign, so they come before f is made regular.
  if (f == c) return one;
  if (f == Kdd_Not(c)) return zero;
  // Both operators commute with complement, so one cache entry for the regular f serves both
  // signs; a result returned below must get the sign back through comple.
  bool comple = Kdd_IsComplement(f);
  f = Kdd_Regular(f);
  // The address of the public function serves as the cache tag, which keeps constrain and restrict
  // results for the same f and c apart.
  const void* id = restrict ? reinterpret_cast<const void*>(Kdd_bddRestrict)
                            : reinterpret_cast<const void*>(Kdd_bddConstrain);
  KddNode* r = kddCacheLookup2(m, id, f, c);
  if (r != nullptr) return Kdd_NotCond(r, comple);
  unsigned topf = kddLevel(m, f);
  unsigned topc = kddLevel(m, Kdd_Regular(c));
  if (restrict && topc < topf) {
    // f does not depend on c's top variable: quantify it out of c.
    KddNode *c1, *c0;
    kdd_cof(m, c, topc, &c1, &c0);
    // By De Morgan, !(!c1 & !c0) is c1 | c0. For f = b and c = (a ? b : !b), d becomes TRUE and
    // restrict answers b, whereas constrain splits on a and answers a, a variable f never had.
    KddNode* d = kddBddAndRecur(m, Kdd_Not(c1), Kdd_Not(c0));
    if (d == nullptr) return nullptr;
    d = Kdd_Not(d);
    Kdd_Ref(d);
    KddHold hd(m, d, true);
    r = kdd_cofactor_rec(m, f, d, true);
    if (r == nullptr) return nullptr;
    // r is referenced before d is dropped because the two may share nodes; the last Kdd_Deref then
    // hands r back unreferenced.
    Kdd_Ref(r);
    hd.drop();
    Kdd_Deref(r);
    kddCacheInsert2(m, id, f, c, r);
    // Which result comes out depends on the variable order, so the manager must know that the
    // cache now holds such entries.
    m->cacheHoldsOrderDependent = true;
    return Kdd_NotCond(r, comple);
  }
  unsigned top = topf < topc ? topf : topc;
  unsigned index = topf <= topc ? f->index : Kdd_Regular(c)->index;
  KddNode *fv, *fnv, *cv, *cnv;
  kdd_cof(m, f, top, &fv, &fnv);
  kdd_cof(m, c, top, &cv, &cnv);
  KddNode* t;
  if (!kddIsConstant(Kdd_Regular(cv))) {
    t = kdd_cofactor_rec(m, fv, cv, restrict);
    if (t == nullptr) return nullptr;
  } else if (cv == one) {
    t = fv;
  } else {
    // With no care point on the then side its value is free, so the else side stands for the whole
    // and no node is made. cnv cannot be FALSE too, because c is not constant.
    if (cnv == one) return Kdd_NotCond(fnv, comple);
    return kdd_nc(kdd_cofactor_rec(m, fnv, cnv, restrict), comple);
  }
  Kdd_Ref(t);
  KddHold ht(m, t, true);
  KddNode* e;
  if (!kddIsConstant(Kdd_Regular(cnv))) {
    e = kdd_cofactor_rec(m, fnv, cnv, restrict);
    if (e == nullptr) return nullptr;
  } else if (cnv == one) {
    e = fnv;
  } else {
    ht.release();
    Kdd_Deref(t);
    return Kdd_NotCond(t, comple);
  }
  Kdd_Ref(e);
  // The hold ends before the call because kddBddMakeNode itself releases t and e on failure;
  // keeping it would release t twice.
  ht.release();
  r = kddBddMakeNode(m, index, t, e);
  if (r == nullptr) return nullptr;
  Kdd_Deref(t);
  Kdd_Deref(e);
  kddCacheInsert2(m, id, f, c, r);
  m->cacheHoldsOrderDependent = true;
  return Kdd_NotCond(r, comple);
}

// Has no retry wrapper, for callers that repeat a whole pass themselves after a reordering, as
// Kdd_bddConstrainDecomp does.
KddNode* kddBddConstrainRecur(KddManager* m, KddNode* f, KddNode* c) { return kdd_cofactor_rec(m, f, c, false); }

KddNode* Kdd_bddConstrain(KddManager* m, KddNode* f, KddNode* c) {
  return kddRetry(m, [&] { return kdd_cofactor_rec(m, f, c, false); });
}

KddNode* Kdd_bddRestrict(KddManager* m, KddNode* f, KddNode* c) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (c == zero) return zero;
  if (kddIsConstant(Kdd_Regular(f))) return f;
  if (f == c) return one;
  if (f == Kdd_Not(c)) return zero;
  KddNode *common, *onlyF, *onlyC;
  if (Kdd_ClassifySupport(m, f, c, &common, &onlyF, &onlyC) == 0) return nullptr;
  Kdd_Ref(common);
  Kdd_Ref(onlyF);
  Kdd_Ref(onlyC);
  Kdd_IterDerefBdd(m, onlyF);
  // Without a shared variable the care set cannot simplify f.
  if (common == one) {
    Kdd_IterDerefBdd(m, common);
    Kdd_IterDerefBdd(m, onlyC);
    return f;
  }
  Kdd_IterDerefBdd(m, common);
  // Variables that occur in c alone are quantified out first, so the care set cp speaks about
  // variables of f and the recursion has less to split on.
  KddNode* cp = Kdd_bddExistAbstract(m, c, onlyC);
  if (cp == nullptr) {
    Kdd_IterDerefBdd(m, onlyC);
    return nullptr;
  }
  Kdd_Ref(cp);
  Kdd_IterDerefBdd(m, onlyC);
  KddNode* r = kddRetry(m, [&] { return kdd_cofactor_rec(m, f, cp, true); });
  if (r == nullptr) {
    Kdd_IterDerefBdd(m, cp);
    return nullptr;
  }
  Kdd_Ref(r);
  Kdd_IterDerefBdd(m, cp);
  // Restrict is a heuristic and may enlarge the graph, so r is kept when it has strictly fewer
  // nodes; on a tie f is returned and r is discarded.
  if (Kdd_DagSize(r) < Kdd_DagSize(f)) {
    Kdd_Deref(r);
    return r;
  }
  Kdd_IterDerefBdd(m, r);
  return f;
}

// ---------------------------------------------------------------------------
// ADD restrict. A care leaf other than TRUE counts as FALSE, also where the
// disjunction of cofactors produced it (care sets are Boolean).

static KddNode* kdd_add_restrict_rec(KddManager* m, KddNode* f, KddNode* c) {
  if (c == m->trueLeaf) return f;
  if (kddIsConstant(c)) return m->falseLeaf;
  if (kddIsConstant(f)) return f;
  if (f == c) return m->trueLeaf;
  const void* id = reinterpret_cast<const void*>(Kdd_addRestrict);
  KddNode* r = kddCacheLookup2(m, id, f, c);
  if (r != nullptr) return r;
  unsigned topf = kddLevel(m, f), topc = kddLevel(m, c);
  if (topc < topf) {
    KddNode* d = kdd_addOrRecur(m, c->thenChild, c->elseChild);
    if (d == nullptr) return nullptr;
    Kdd_Ref(d);
    KddHold hd(m, d);
    r = kdd_add_restrict_rec(m, f, d);
    if (r == nullptr) return nullptr;
    Kdd_Ref(r);
    hd.drop();
    Kdd_Deref(r);
    kddCacheInsert2(m, id, f, c, r);
    m->cacheHoldsOrderDependent = true;
    return r;
  }
  KddNode* fv = f->thenChild;
  KddNode* fnv = f->elseChild;
  KddNode *cv, *cnv;
  if (topc == topf) {
    cv = c->thenChild;
    cnv = c->elseChild;
  } else {
    // c does not test f's top variable, so both halves share the same care set.
    cv = cnv = c;
  }
  KddNode* t;
  if (!kddIsConstant(cv)) {
    t = kdd_add_restrict_rec(m, fv, cv);
    if (t == nullptr) return nullptr;
  } else if (cv == m->trueLeaf) {
    t = fv;
  } else {
    if (cnv == m->trueLeaf) return fnv;
    // cnv may be a constant other than TRUE here, as with leaves cv = 2 and cnv = 0; the call then
    // answers FALSE.
    return kdd_add_restrict_rec(m, fnv, cnv);
  }
  Kdd_Ref(t);
  KddHold ht(m, t);
  KddNode* e;
  if (!kddIsConstant(cnv)) {
    e = kdd_add_restrict_rec(m, fnv, cnv);
    if (e == nullptr) return nullptr;
  } else if (cnv == m->trueLeaf) {
    e = fnv;
  } else {
    ht.release();
    Kdd_Deref(t);
    return t;
  }
  Kdd_Ref(e);
  ht.release();
  if (t == e) {
    r = t;
  } else {
    // f's variable is the right one in this branch: a c with a higher top has been dealt with
    // above by quantification.
    r = kddUniqueInter(m, static_cast<int>(f->index), t, e);
    if (r == nullptr) {
      Kdd_RecursiveDeref(m, t);
      Kdd_RecursiveDeref(m, e);
      return nullptr;
    }
  }
  Kdd_Deref(t);
  Kdd_Deref(e);
  kddCacheInsert2(m, id, f, c, r);
  m->cacheHoldsOrderDependent = true;
  return r;
}

KddNode* Kdd_addRestrict(KddManager* m, KddNode* f, KddNode* c) {
  KddNode* sf = Kdd_Support(m, f);
  if (sf == nullptr) return nullptr;
  Kdd_Ref(sf);
  KddHold hsf(m, sf, true);
  KddNode* sc = Kdd_Support(m, c);
  if (sc == nullptr) return nullptr;
  Kdd_Ref(sc);
  KddHold hsc(m, sc, true);
  KddNode* common =
      kddRetry(m, [&] { return kddBddLiteralSetIntersectionRecur(m, sf, sc); });
  if (common == nullptr) return nullptr;
  if (common == m->trueLeaf) return f;
  Kdd_Ref(common);
  KddHold hcommon(m, common, true);
  KddNode* r = kddRetry(m, [&] { return kdd_add_restrict_rec(m, f, c); });
  if (r == nullptr) return nullptr;
  if (Kdd_DagSize(r) < Kdd_DagSize(f)) return r;
  // Taking a reference and giving it up recursively frees the nodes of the rejected result that
  // nothing else uses.
  Kdd_Ref(r);
  Kdd_RecursiveDeref(m, r);
  return f;
}

// ---------------------------------------------------------------------------
// Constrain decomposition.

static bool kdd_decomp_rec(KddManager* m, KddNode* f, KddNode** slots) {
  KddNode* F = Kdd_Regular(f);
  if (kddIsConstant(F)) return true;
  KddNode *f1, *f0;
  kdd_cof(m, f, kddLevel(m, F), &f1, &f0);
  // fa is f with its top variable quantified out. For f = a & b with a on top, fa is b; the
  // recursion stores b in b's slot, then constraining a & b by b gives a for a's slot. As fa lies
  // strictly below F, a slot is written at most once per pass.
  KddNode* fa = kddBddAndRecur(m, Kdd_Not(f1), Kdd_Not(f0));
  if (fa == nullptr) return false;
  fa = Kdd_Not(fa);
  Kdd_Ref(fa);
  KddHold hfa(m, fa, true);
  if (!kdd_decomp_rec(m, fa, slots)) return false;
  KddNode* r = kddBddConstrainRecur(m, f, fa);
  if (r == nullptr) return false;
  Kdd_Ref(r);
  // The slot keeps the reference just taken, which the clear step of Kdd_bddConstrainDecomp or the
  // final caller has to give up.
  slots[F->index] = r;
  return true;
}

// Returns an array of m->size entries, addressed by variable index and not by level. The caller
// owns the array and one reference on each entry; variables that got no factor hold TRUE. Null
// means failure, with everything released.
KddNode** Kdd_bddConstrainDecomp(KddManager* m, KddNode* f) {
  int n = m->size;
  KddNode** slots = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * static_cast<size_t>(n > 0 ? n : 1)));
  if (slots == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < n; i++) slots[i] = nullptr;
  auto clear = [&] {
    for (int i = 0; i < n; i++)
      if (slots[i] != nullptr) {
        Kdd_IterDerefBdd(m, slots[i]);
        slots[i] = nullptr;
      }
  };
  bool ok;
  try {
    // A reordering during a pass makes its factors a mixture of two orders, so the slots are
    // emptied and the whole pass runs again.
    do {
      clear();
      m->reordered = 0;
      ok = kdd_decomp_rec(m, f, slots);
    } while (m->reordered == 1);
  } catch (...) {
    // Slots are plain pointers that stack unwinding does not release, so it is done by hand before
    // rethrowing.
    clear();
    kddMMfree(slots);
    throw;
  }
  if (!ok) {
    clear();
    kddMMfree(slots);
    return nullptr;
  }
  for (int i = 0; i < n; i++)
    if (slots[i] == nullptr) {
      slots[i] = m->trueLeaf;
      Kdd_Ref(slots[i]);
    }
  return slots;
}

// ---------------------------------------------------------------------------
// Literal sets.

static inline KddNode* kdd_nonzero_cof(KddManager* m, KddNode* f, int* phase) {
  KddNode* F = Kdd_Regular(f);
  KddNode* t = Kdd_NotCond(F->thenChild, Kdd_IsComplement(f));
  KddNode* zero = Kdd_Not(m->trueLeaf);
  // In a cube one child of each node is FALSE. The other child is the rest of the cube, and phase
  // tells the literal's sign: for !a & b it sets 0 and returns b.
  if (t != zero) {
    *phase = 1;
    return t;
  }
  *phase = 0;
  return Kdd_NotCond(F->elseChild, Kdd_IsComplement(f));
}

KddNode* kddBddLiteralSetIntersectionRecur(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* one = m->trueLeaf;
  if (f == g) return f;
  // Two cubes that are complements of each other are opposite single literals, such as a and !a,
  // and share none.
  if (Kdd_Regular(f) == Kdd_Regular(g)) return one;
  int phase;
  unsigned lf = kddLevel(m, Kdd_Regular(f)), lg = kddLevel(m, Kdd_Regular(g));
  // Skips literals that occur in one cube alone. For f = a & b & d and g = b & !d it skips a,
  // matches b, and the next call meets d against !d and returns TRUE, so the answer is b.
  while (lf != lg) {
    if (lf < lg)
      f = kdd_nonzero_cof(m, f, &phase), lf = kddLevel(m, Kdd_Regular(f));
    else
      g = kdd_nonzero_cof(m, g, &phase), lg = kddLevel(m, Kdd_Regular(g));
  }
  if (f == one || kddIsConstant(Kdd_Regular(f))) return one;
  const void* id = reinterpret_cast<const void*>(Kdd_bddLiteralSetIntersection);
  KddNode* r = kddCacheLookup2(m, id, f, g);
  if (r != nullptr) return r;
  int pf, pg;
  KddNode* fc = kdd_nonzero_cof(m, f, &pf);
  KddNode* gc = kdd_nonzero_cof(m, g, &pg);
  unsigned index = Kdd_Regular(f)->index;
  KddNode* tmp = kddBddLiteralSetIntersectionRecur(m, fc, gc);
  if (tmp == nullptr) return nullptr;
  // The same variable with opposite signs is no common literal.
  if (pf != pg) {
    r = tmp;
  } else {
    Kdd_Ref(tmp);
    KddHold ht(m, tmp, true);
    r = kddBddAndRecur(m, Kdd_NotCond(m->vars[index], pf == 0), tmp);
    if (r == nullptr) return nullptr;
    Kdd_Ref(r);
    ht.drop();
    Kdd_Deref(r);
  }
  kddCacheInsert2(m, id, f, g, r);
  return r;
}

KddNode* Kdd_bddLiteralSetIntersection(KddManager* m, KddNode* f, KddNode* g) {
  return kddRetry(m, [&] { return kddBddLiteralSetIntersectionRecur(m, f, g); });
}

KddNode* Kdd_bddSqueeze(KddManager* m, KddNode* l, KddNode* u) {
  if (l == u) return l;
  m->errorCode = KDD_INVALID_ARG;
  return nullptr;
}
