// Composition (one variable or a whole vector), permutation, pairwise
// swapping of variable lists and the manager-wide variable map, for BDDs
// and ADDs. Each substitutes by if-then-else on the cofactors of the top
// variable, bottom-up.
#include "kdd/kddOps.h"

#include "kdd/kddOpsInt.h"

// ---------------------------------------------------------------------------
// Single-variable composition.

static KddNode* kdd_bdd_compose_rec(KddManager* m, KddNode* f, KddNode* g, KddNode* proj) {
  KddNode* F = Kdd_Regular(f);
  bool neg = Kdd_IsComplement(f);
  // The level is read from proj at each call, since a reordering between two passes may have moved
  // the variable.
  unsigned lv = kddLevel(m, proj);
  unsigned topf = kddLevel(m, F);
  // Everything from here down lies below the substituted variable, constants included, so f cannot
  // contain it.
  if (topf > lv) return f;
  KddNode* r = kddCacheLookup(m, KDD_BDD_COMPOSE_RECUR_TAG, F, g, proj);
  if (r != nullptr) return Kdd_NotCond(r, neg);
  if (topf == lv) {
    // At the variable itself f is (v ? then : else), so putting g in v's place is an if-then-else
    // on g. The children lie below v and need no further substitution.
    r = kddBddIteRecur(m, g, F->thenChild, F->elseChild);
    if (r == nullptr) return nullptr;
  } else {
    KddNode* G = Kdd_Regular(g);
    unsigned topg = kddLevel(m, G);
    unsigned index;
    KddNode *ft, *fe, *gt, *ge;
    // Above v, f and g are split together on the higher of their two top variables, and the one
    // that does not test it passes on unchanged. With order a, b, v, f = a & v and g = b, the
    // split on a gives t = b and e = FALSE, and the ite on a yields a & b.
    if (topf <= topg) {
      index = F->index;
      ft = F->thenChild;
      fe = F->elseChild;
    } else {
      index = G->index;
      ft = fe = F;
    }
    if (topg <= topf) {
      // The sign of g moves into its cofactors, as g is used and cached with its sign, unlike f.
      gt = Kdd_NotCond(G->thenChild, Kdd_IsComplement(g));
      ge = Kdd_NotCond(G->elseChild, Kdd_IsComplement(g));
    } else {
      gt = ge = g;
    }
    KddNode* t = kdd_bdd_compose_rec(m, ft, gt, proj);
    if (t == nullptr) return nullptr;
    Kdd_Ref(t);
    KddHold ht(m, t, true);
    KddNode* e = kdd_bdd_compose_rec(m, fe, ge, proj);
    if (e == nullptr) return nullptr;
    Kdd_Ref(e);
    KddHold he(m, e, true);
    // An ite is used instead of a direct node because t may be complemented, which a then-edge
    // must not be.
    r = kddBddIteRecur(m, m->vars[index], t, e);
    if (r == nullptr) return nullptr;
    Kdd_Ref(r);
    ht.drop();
    he.drop();
    Kdd_Deref(r);
  }
  // The entry is for the regular F; neg is applied after the insertion, so f and !f share it.
  kddCacheInsert(m, KDD_BDD_COMPOSE_RECUR_TAG, F, g, proj, r);
  return Kdd_NotCond(r, neg);
}

// v is a variable index, not a level, and is checked before it addresses m->vars. The result comes
// back without a reference.
KddNode* Kdd_bddCompose(KddManager* m, KddNode* f, KddNode* g, int v) {
  if (v < 0 || v >= m->size) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  KddNode* proj = m->vars[v];
  return kddRetry(m, [&] { return kdd_bdd_compose_rec(m, f, g, proj); });
}

// The ADD counterpart of kdd_bdd_compose_rec, without complemented edges. g becomes the condition
// of an ite, so it has to be a 0-1 ADD. proj is the BDD projection function and serves just for
// its level and as part of the cache key.
static KddNode* kdd_add_compose_rec(KddManager* m, KddNode* f, KddNode* g, KddNode* proj) {
  unsigned lv = kddLevel(m, proj);
  unsigned topf = kddLevel(m, f);
  if (topf > lv) return f;
  KddNode* r = kddCacheLookup(m, KDD_ADD_COMPOSE_RECUR_TAG, f, g, proj);
  if (r != nullptr) return r;
  if (topf == lv) {
    r = kddAddIteRecur(m, g, f->thenChild, f->elseChild);
    if (r == nullptr) return nullptr;
  } else {
    unsigned topg = kddLevel(m, g);
    unsigned index;
    KddNode *ft, *fe, *gt, *ge;
    if (topf <= topg) {
      index = f->index;
      ft = f->thenChild;
      fe = f->elseChild;
    } else {
      index = g->index;
      ft = fe = f;
    }
    if (topg <= topf) {
      gt = g->thenChild;
      ge = g->elseChild;
    } else {
      gt = ge = g;
    }
    KddNode* t = kdd_add_compose_rec(m, ft, gt, proj);
    if (t == nullptr) return nullptr;
    kddSatInc(t);
    KddHold ht(m, t);
    KddNode* e = kdd_add_compose_rec(m, fe, ge, proj);
    if (e == nullptr) return nullptr;
    kddSatInc(e);
    // From here t and e are released by hand on failure, so the hold must not do it as well.
    ht.release();
    if (t == e) {
      r = t;
    } else {
      // A node can be made directly: f and g were both split on index, the higher top, so t and e
      // depend on lower variables alone.
      r = kddUniqueInter(m, static_cast<int>(index), t, e);
      if (r == nullptr) {
        Kdd_RecursiveDeref(m, t);
        Kdd_RecursiveDeref(m, e);
        return nullptr;
      }
    }
    kddSatDec(t);
    kddSatDec(e);
  }
  kddCacheInsert(m, KDD_ADD_COMPOSE_RECUR_TAG, f, g, proj, r);
  return r;
}

KddNode* Kdd_addCompose(KddManager* m, KddNode* f, KddNode* g, int v) {
  if (v < 0 || v >= m->size) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  KddNode* proj = m->vars[v];
  return kddRetry(m, [&] { return kdd_add_compose_rec(m, f, g, proj); });
}

// ---------------------------------------------------------------------------
// Vector composition and permutation: memoised in a table of one call,
// whose entries expire after as many lookups as the node has other parents.

namespace {
// Ties the table to a scope, so its entries are given up on each return and when an exception
// passes through. Copying is disabled because two owners would quit the same table twice.
struct LocalTable {
  KddHashTable* t;
  explicit LocalTable(KddManager* m) : t(kddHashTableInit(m, 1, 2)) {}
  ~LocalTable() { kddHashTableQuit(t); }
  LocalTable(const LocalTable&) = delete;
  LocalTable& operator=(const LocalTable&) = delete;
};
}  // namespace

// Enters r for F; a failed insertion releases r (which the caller held
// referenced) and answers false.
static bool kdd_memo(KddManager* m, KddHashTable* t, KddNode* F, KddNode* r, bool bdd) {
  // A node with one reference is reached through one parent and will not be asked for again, so
  // storing it would be wasted.
  if (F->ref == 1) return true;
  // The count is the number of lookups still expected: a node with ref 3 is computed on the first
  // visit and looked up on two more, after which the entry may expire.
  if (kddHashTableInsert1(t, F, r, static_cast<intptr_t>(F->ref) - 1) != 0) return true;
  if (bdd)
    Kdd_IterDerefBdd(m, r);
  else
    Kdd_RecursiveDeref(m, r);
  return false;
}

// Substitutes all variables at once: the children are rewritten first and then joined by the
// function for F's variable, which is not itself rewritten. Exchanging a and b in a & !b thus
// gives b & !a. deepest is a level, and nodes below it come back unchanged. Entries of vector are
// addressed by variable index, and one above deepest that is not substituted must hold its own
// projection function.
static KddNode* kdd_vector_rec(KddManager* m, KddHashTable* t, KddNode* f, KddNode** vector, unsigned deepest) {
  KddNode* F = Kdd_Regular(f);
  bool neg = Kdd_IsComplement(f);
  if (kddLevel(m, F) > deepest) return f;
  KddNode* r = kddHashTableLookup1(t, F);
  if (r != nullptr) return Kdd_NotCond(r, neg);
  KddNode* T = kdd_vector_rec(m, t, F->thenChild, vector, deepest);
  if (T == nullptr) return nullptr;
  Kdd_Ref(T);
  KddHold hT(m, T, true);
  KddNode* E = kdd_vector_rec(m, t, F->elseChild, vector, deepest);
  if (E == nullptr) return nullptr;
  Kdd_Ref(E);
  KddHold hE(m, E, true);
  r = kddBddIteRecur(m, vector[F->index], T, E);
  if (r == nullptr) return nullptr;
  Kdd_Ref(r);
  hT.drop();
  hE.drop();
  // kdd_memo has already released r when it fails, so a further dereference here would be one too
  // many.
  if (!kdd_memo(m, t, F, r, true)) return nullptr;
  Kdd_Deref(r);
  return Kdd_NotCond(r, neg);
}

// Runs rec in a fresh table until a pass ends without reordering. After an interrupted pass even a
// non-null result is released and computed anew. bdd selects the release function that fits the
// kind of diagram. Failure to create the table ends the loop with null.
template <class Rec>
static KddNode* kdd_with_local_table(KddManager* m, Rec rec, bool bdd) {
  for (;;) {
    m->reordered = 0;
    KddNode* res;
    {
      // The result is referenced before the table releases its entries.
      LocalTable lt(m);
      if (lt.t == nullptr) return nullptr;
      res = rec(lt.t);
      if (res != nullptr) Kdd_Ref(res);
    }
    if (m->reordered != 1) {
      if (res != nullptr) Kdd_Deref(res);
      return res;
    }
    if (res != nullptr) {
      if (bdd)
        Kdd_IterDerefBdd(m, res);
      else
        Kdd_RecursiveDeref(m, res);
    }
  }
}

// The deepest level whose variable is really substituted, -1 for none.
static int kdd_deepest_substituted(KddManager* m, KddNode** vector) {
  for (int lev = m->size - 1; lev >= 0; lev--) {
    int idx = m->invperm[lev];
    // BDDs are canonical, so comparing pointers is enough to see that an entry is the variable's
    // own projection function.
    if (vector[idx] != m->vars[idx]) return lev;
  }
  return -1;
}

// vector needs an entry for each of the manager's m->size variables, since the scan for the
// deepest substituted level may read them all.
KddNode* Kdd_bddVectorCompose(KddManager* m, KddNode* f, KddNode** vector) {
  if (vector == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  // This also keeps the cast in the lambda valid: reordering moves levels but does not change
  // which variables are substituted, so the later scans cannot give -1.
  if (kdd_deepest_substituted(m, vector) < 0) return f;
  // Levels change when a reordering interrupts a pass: each pass finds the
  // deepest substituted level in the order it runs in.
  return kdd_with_local_table(
      m,
      [&](KddHashTable* t) {
        unsigned d = static_cast<unsigned>(kdd_deepest_substituted(m, vector));
        return kdd_vector_rec(m, t, f, vector, d);
      },
      true);
}

namespace {
// Results of one BDD permutation, keyed by the regular node: open
// addressing over a flat array, each value referenced until the pass
// ends. Cheaper per node than the general local table (no items to
// allocate, no per-entry expiry counts), which mattered for the
// renamings of every image step.
struct PermuteMemo {
  struct Slot {
    KddNode* key;
    KddNode* value;
  };
  KddManager* m;
  Slot* slots = nullptr;
  // The number of slots is a power of two and mask is that number less one, so stepping with &
  // mask wraps around the end.
  unsigned mask = 0;
  unsigned used = 0;
  // Holds 64 minus the logarithm of the table size and must change along with mask: 64 slots mean
  // mask 63 and shift 58.
  int shift = 0;

  explicit PermuteMemo(KddManager* mgr) : m(mgr) {}
  ~PermuteMemo() {
    // slots is still null when init failed or was not called; mask is then 0 and the loop would
    // read through a null pointer.
    if (slots == nullptr) return;
    for (unsigned i = 0; i <= mask; i++)
      if (slots[i].key != nullptr) Kdd_IterDerefBdd(m, slots[i].value);
    kddMMfree(slots);
  }
  PermuteMemo(const PermuteMemo&) = delete;
  PermuteMemo& operator=(const PermuteMemo&) = delete;

  bool init(unsigned logSize) {
    size_t n = size_t{1} << logSize;
    slots = static_cast<Slot*>(kddMMalloc(sizeof(Slot) * n));
    if (slots == nullptr) {
      m->errorCode = KDD_MEMORY_OUT;
      return false;
    }
    // A null key marks a free slot, so the keys must be cleared; values are read after a key
    // matched and may stay uninitialised.
    for (size_t i = 0; i < n; i++) slots[i].key = nullptr;
    mask = static_cast<unsigned>(n - 1);
    shift = 64 - static_cast<int>(logSize);
    return true;
  }
  unsigned pos(const KddNode* F) const {
    // The top bits of the product are taken, as the low bits of aligned node addresses hardly
    // differ.
    return static_cast<unsigned>((static_cast<uint64_t>(reinterpret_cast<uintptr_t>(F)) * 0x9E3779B97F4A7C15ull) >>
                                 shift);
  }
  KddNode* find(const KddNode* F) const {
    // The loop ends even for an absent key, because insert leaves at least half the slots free.
    for (unsigned i = pos(F);; i = (i + 1) & mask) {
      if (slots[i].key == F) return slots[i].value;
      if (slots[i].key == nullptr) return nullptr;
    }
  }
  void place(KddNode* F, KddNode* r) {
    // Checks neither for a duplicate nor for room. The key must be absent and a slot free, which
    // holds after a failed find and while rehashing into a larger table.
    unsigned i = pos(F);
    while (slots[i].key != nullptr) i = (i + 1) & mask;
    slots[i].key = F;
    slots[i].value = r;
  }
  // Takes a reference to r; false (r untouched) when out of memory.
  bool insert(KddNode* F, KddNode* r) {
    // Keeps the table at most half full: with 64 slots the 32nd entry still fits (64 > 64 fails),
    // and the 33rd doubles the table to 128.
    if (2 * (used + 1) > mask + 1) {
      Slot* old = slots;
      unsigned oldSize = mask + 1;
      Slot* grown = static_cast<Slot*>(kddMMallocRecoverable(sizeof(Slot) * 2 * size_t{oldSize}));
      // The old table is still in place here, so the memo remains usable and its destructor can
      // release the values.
      if (grown == nullptr) {
        m->errorCode = KDD_MEMORY_OUT;
        return false;
      }
      for (unsigned i = 0; i < 2 * oldSize; i++) grown[i].key = nullptr;
      slots = grown;
      mask = 2 * oldSize - 1;
      // One more bit of the hash is used after doubling; mask and shift must both be new before
      // the entries are placed again.
      shift--;
      // Entries move together with the references they hold, so no count changes.
      for (unsigned i = 0; i < oldSize; i++)
        if (old[i].key != nullptr) place(old[i].key, old[i].value);
      kddMMfree(old);
    }
    place(F, r);
    used++;
    kddSatInc(Kdd_Regular(r));
    return true;
  }
};

// Carries what stays constant during one pass. Both deepest and the memo belong to a single pass,
// so Kdd_bddPermute builds a new one for each attempt.
struct PermuteCtx {
  KddManager* m;
  const int* permut;
  // Nodes below this level hold no moved variable and stay as they are.
  unsigned deepest;
  PermuteMemo memo;
};
}  // namespace

static KddNode* kdd_bdd_permute_rec(PermuteCtx& c, KddNode* f) {
  KddManager* m = c.m;
  KddNode* F = Kdd_Regular(f);
  bool neg = Kdd_IsComplement(f);
  if (kddLevel(m, F) > c.deepest) return f;
  // The same test guards the insertion at the end: a node with a single parent is neither looked
  // up nor stored.
  if (F->ref != 1) {
    KddNode* r = c.memo.find(F);
    if (r != nullptr) return Kdd_NotCond(r, neg);
  }
  KddNode* T = kdd_bdd_permute_rec(c, F->thenChild);
  if (T == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(T));
  KddHold hT(m, T, true);
  KddNode* E = kdd_bdd_permute_rec(c, F->elseChild);
  if (E == nullptr) return nullptr;
  kddSatInc(Kdd_Regular(E));
  KddHold hE(m, E, true);
  // permut maps index to index; the level is looked up separately because the order test below
  // compares positions.
  int index = c.permut[F->index];
  unsigned lev = static_cast<unsigned>(m->perm[index]);
  KddNode* r;
  // T is regular: a renaming keeps the value on the all-TRUE assignment,
  // which is TRUE for the regular then-child. Tested all the same, as the
  // node's then-edge must be regular.
  if (T == E || (!Kdd_IsComplement(T) && lev < kddLevel(m, T) && lev < kddLevel(m, Kdd_Regular(E)))) {
    // The new variable stays above both cofactors (the usual case of a
    // renaming that keeps the order): the node itself, without an ite.
    r = T == E ? T : kddUniqueInter(m, index, T, E);
    // The holds are still active here and release T and E.
    if (r == nullptr) return nullptr;
    // r is T or holds both cofactors: letting go of ours frees nothing.
    hT.release();
    hE.release();
    kddSatDec(Kdd_Regular(T));
    kddSatDec(Kdd_Regular(E));
  } else {
    // The renamed variable belongs below the top of a cofactor. With order a, b, c and a and c
    // exchanged, a & b gives T = b and new variable c, so the ite has to bring b back on top.
    r = kddBddIteRecur(m, m->vars[index], T, E);
    if (r == nullptr) return nullptr;
    // r must be referenced while the holds on T and E are dropped, as it may share their nodes.
    kddSatInc(Kdd_Regular(r));
    hT.drop();
    hE.drop();
    kddSatDec(Kdd_Regular(r));
  }
  if (F->ref != 1 && !c.memo.insert(F, r)) {
    // The failed insert took no reference, so r is given one and released again to free its unused
    // nodes.
    Kdd_Ref(r);
    Kdd_IterDerefBdd(m, r);
    return nullptr;
  }
  return Kdd_NotCond(r, neg);
}

// Has no deepest level to stop at and walks down to the leaves. Results are shared through the
// table of the current call and not through the manager's cache, whose key would have to include
// the permutation.
static KddNode* kdd_add_permute_rec(KddManager* m, KddHashTable* t, KddNode* f, int* permut) {
  if (kddIsConstant(f)) return f;
  if (f->ref != 1) {
    KddNode* r = kddHashTableLookup1(t, f);
    if (r != nullptr) return r;
  }
  KddNode* T = kdd_add_permute_rec(m, t, f->thenChild, permut);
  if (T == nullptr) return nullptr;
  Kdd_Ref(T);
  KddHold hT(m, T);
  KddNode* E = kdd_add_permute_rec(m, t, f->elseChild, permut);
  if (E == nullptr) return nullptr;
  Kdd_Ref(E);
  KddHold hE(m, E);
  // The projection functions in m->vars are BDDs, so the condition is built here as a 0-1 ADD. It
  // needs its own reference until the ite has run.
  KddNode* var = kddUniqueInter(m, permut[f->index], m->trueLeaf, m->falseLeaf);
  if (var == nullptr) return nullptr;
  Kdd_Ref(var);
  KddHold hv(m, var);
  KddNode* r = kddAddIteRecur(m, var, T, E);
  if (r == nullptr) return nullptr;
  Kdd_Ref(r);
  hT.drop();
  hE.drop();
  hv.drop();
  if (!kdd_memo(m, t, f, r, false)) return nullptr;
  Kdd_Deref(r);
  return r;
}

// Every entry must name an existing variable, or the recursion would read
// past the projection functions.
static bool kdd_check_permut(KddManager* m, const int* permut) {
  if (permut == nullptr) return false;
  // The range is tested, but not that the entries differ: with two variables {1, 1} passes and
  // renames both to variable 1.
  for (int i = 0; i < m->size; i++)
    if (permut[i] < 0 || permut[i] >= m->size) return false;
  return true;
}

KddNode* Kdd_bddPermute(KddManager* m, KddNode* f, int* permut) {
  if (!kdd_check_permut(m, permut)) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  for (;;) {
    m->reordered = 0;
    // Levels change when a reordering interrupts a pass.
    int deepest = -1;
    // Finds the lowest level that holds a moved variable in the present order; the identity leaves
    // deepest at -1 and f is returned as it is.
    for (int i = 0; i < m->size; i++)
      if (permut[i] != i && m->perm[i] > deepest) deepest = m->perm[i];
    if (deepest < 0) return f;
    KddNode* res;
    {
      // The result is referenced before the memo releases its entries.
      PermuteCtx c{m, permut, static_cast<unsigned>(deepest), PermuteMemo(m)};
      if (!c.memo.init(6)) return nullptr;
      res = kdd_bdd_permute_rec(c, f);
      if (res != nullptr) Kdd_Ref(res);
    }
    if (m->reordered != 1) {
      if (res != nullptr) Kdd_Deref(res);
      return res;
    }
    if (res != nullptr) Kdd_IterDerefBdd(m, res);
  }
}

KddNode* Kdd_addPermute(KddManager* m, KddNode* f, int* permut) {
  if (!kdd_check_permut(m, permut)) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kdd_with_local_table(m, [&](KddHashTable* t) { return kdd_add_permute_rec(m, t, f, permut); }, false);
}

// Identity permutation with the given exchanges; NULL when out of memory or
// an array names no variable.
static int* kdd_exchange_array(KddManager* m, KddNode** x, KddNode** y, int n) {
  if (n > 0 && (x == nullptr || y == nullptr)) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  int* p = static_cast<int*>(kddMMalloc(sizeof(int) * static_cast<size_t>(m->size > 0 ? m->size : 1)));
  if (p == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < m->size; i++) p[i] = i;
  for (int k = 0; k < n; k++) {
    // An unsigned index too large for int normally turns negative in the cast, which the test for
    // a < 0 rejects.
    int a = static_cast<int>(Kdd_Regular(x[k])->index), b = static_cast<int>(Kdd_Regular(y[k])->index);
    if (a < 0 || a >= m->size || b < 0 || b >= m->size) {
      kddMMfree(p);
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    // Each pair is entered in both directions and a later pair overwrites an earlier one: (0,1)
    // and (1,2) give 0->1, 1->2, 2->1. The pairs must be disjoint for a true exchange.
    p[a] = b;
    p[b] = a;
  }
  return p;
}

KddNode* Kdd_bddSwapVariables(KddManager* m, KddNode* f, KddNode** x, KddNode** y, int n) {
  int* p = kdd_exchange_array(m, x, y, n);
  if (p == nullptr) return nullptr;
  KddNode* r = Kdd_bddPermute(m, f, p);
  kddMMfree(p);
  return r;
}

KddNode* Kdd_addSwapVariables(KddManager* m, KddNode* f, KddNode** x, KddNode** y, int n) {
  int* p = kdd_exchange_array(m, x, y, n);
  if (p == nullptr) return nullptr;
  KddNode* r = Kdd_addPermute(m, f, p);
  kddMMfree(p);
  return r;
}

// Reads x in groups of three and exchanges the first two variables of each, while the third keeps
// its place. An incomplete group at the end is ignored: with n = 7 the groups start at 0 and 3,
// and x[6] is not read.
KddNode* Kdd_bddAdjPermuteX(KddManager* m, KddNode* f, KddNode** x, int n) {
  int* p = kdd_exchange_array(m, nullptr, nullptr, 0);
  if (p == nullptr) return nullptr;
  for (int i = 0; i < n - 2; i += 3) {
    int a = static_cast<int>(Kdd_Regular(x[i])->index), b = static_cast<int>(Kdd_Regular(x[i + 1])->index);
    if (a >= m->size || b >= m->size) {
      kddMMfree(p);
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    p[a] = b;
    p[b] = a;
  }
  KddNode* r = Kdd_bddPermute(m, f, p);
  kddMMfree(p);
  return r;
}

// ---------------------------------------------------------------------------
// The variable map.

int Kdd_SetVarMap(KddManager* m, KddNode** x, KddNode** y, int n) {
  if (n > 0 && (x == nullptr || y == nullptr)) {
    m->errorCode = KDD_INVALID_ARG;
    return 0;
  }
  // All pairs are checked before the map is touched, so a rejected call leaves the previous map in
  // force.
  for (int k = 0; k < n; k++)
    if (static_cast<int>(Kdd_Regular(x[k])->index) >= m->size || static_cast<int>(Kdd_Regular(y[k])->index) >= m->size) {
      m->errorCode = KDD_INVALID_ARG;
      return 0;
    }
  if (m->map != nullptr) {
    // Results of Kdd_bddVarMap are cached by node alone, without the map, so old entries would be
    // wrong under a new one. The first map needs no flush, as Kdd_bddVarMap refuses to run without
    // one.
    kddCacheFlush(m);
  } else {
    size_t cap = static_cast<size_t>(m->maxSize > 0 ? m->maxSize : 1);
    m->map = static_cast<int*>(kddMMalloc(sizeof(int) * cap));
    if (m->map == nullptr) {
      m->errorCode = KDD_MEMORY_OUT;
      return 0;
    }
    m->memoryInUse += sizeof(int) * cap;
  }
  // Starting from the identity, a new map replaces the previous one and does not add to it.
  for (int i = 0; i < m->size; i++) m->map[i] = i;
  for (int k = 0; k < n; k++) {
    int a = static_cast<int>(Kdd_Regular(x[k])->index), b = static_cast<int>(Kdd_Regular(y[k])->index);
    m->map[a] = b;
    m->map[b] = a;
  }
  return 1;
}

// Works like a permutation by m->map, but keeps its results in the manager's cache, so later calls
// can reuse them until Kdd_SetVarMap flushes it.
static KddNode* kdd_var_map_rec(KddManager* m, KddNode* f) {
  KddNode* F = Kdd_Regular(f);
  bool neg = Kdd_IsComplement(f);
  if (kddIsConstant(F)) return f;
  const void* id = reinterpret_cast<const void*>(Kdd_bddVarMap);
  if (F->ref != 1) {
    KddNode* r = kddCacheLookup1(m, id, F);
    if (r != nullptr) return Kdd_NotCond(r, neg);
  }
  KddNode* T = kdd_var_map_rec(m, F->thenChild);
  if (T == nullptr) return nullptr;
  Kdd_Ref(T);
  KddHold hT(m, T, true);
  KddNode* E = kdd_var_map_rec(m, F->elseChild);
  if (E == nullptr) return nullptr;
  Kdd_Ref(E);
  KddHold hE(m, E, true);
  // The mapped variable may lie below the tops of T and E, so an ite has to restore the order.
  KddNode* r = kddBddIteRecur(m, m->vars[m->map[F->index]], T, E);
  if (r == nullptr) return nullptr;
  Kdd_Ref(r);
  hT.drop();
  hE.drop();
  Kdd_Deref(r);
  if (F->ref != 1) kddCacheInsert1(m, id, F, r);
  return Kdd_NotCond(r, neg);
}

KddNode* Kdd_bddVarMap(KddManager* m, KddNode* f) {
  if (m->map == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kddRetry(m, [&] { return kdd_var_map_rec(m, f); });
}
