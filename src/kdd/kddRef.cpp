// Reference counting: iterative dereference over the manager's stack, the
// revival of dead nodes found by a lookup, the death row that delays the last
// release of BDD nodes, and the check for leftover references. Counts
// saturate at the maximum (such a node stays alive) and a release of a node
// with no reference left is refused; it is recorded in the dead counts, so
// the next garbage collection reports the inconsistency.
#include "kdd/kddInt.h"

#include <cstring>

void Kdd_Ref(KddNode* e) { kddSatInc(Kdd_Regular(e)); }

void Kdd_Deref(KddNode* e) { kddSatDec(Kdd_Regular(e)); }

// A release of a node that has no reference: refused, and counted once more
// as dead so that the next collection finds its table inconsistent.
static void kdd_release_at_zero(KddManager* m, KddNode* n) {
  m->dead++;
  if (kddIndex(n) == KDD_CONST_INDEX)
    m->constants.dead++;
  else
    m->subtables[m->perm[kddIndex(n)]].dead++;
}

static inline void kdd_update_peak(KddManager* m) {
  unsigned live = m->keys - m->dead;
  if (live > m->peakLiveNodes) m->peakLiveNodes = live;
}

void Kdd_RecursiveDeref(KddManager* m, KddNode* e) {
  kdd_update_peak(m);
  KddNode** stack = m->stack;
  int SP = 1;
  KddNode* N = Kdd_Regular(e);
  do {
    if (N->ref == 1) {
      N->ref = 0;
      m->dead++;
      if (kddIsConstant(N)) {
        m->constants.dead++;
        N->index |= KDD_DEAD_MARK;
        N = stack[--SP];
      } else {
        m->subtables[m->perm[N->index]].dead++;
        N->index |= KDD_DEAD_MARK;
        stack[SP++] = Kdd_Regular(N->elseChild);
        N = N->thenChild;
      }
    } else {
      if (N->ref == 0)
        kdd_release_at_zero(m, N);
      else if (N->ref != KDD_MAXREF)
        N->ref--;
      N = stack[--SP];
    }
  } while (SP != 0);
}

// BDDs have one leaf, held by the manager, so this is the same walk.
void Kdd_IterDerefBdd(KddManager* m, KddNode* e) { Kdd_RecursiveDeref(m, e); }

void Kdd_DelayedDerefBdd(KddManager* m, KddNode* e) {
  kdd_update_peak(m);
  KddNode* N = Kdd_Regular(e);
  if (kddIsConstant(N) || N->ref > 1) {
    kddSatDec(N);
    return;
  }
  if (N->ref == 0) {
    kdd_release_at_zero(m, N);
    return;
  }
  KddNode* old = m->deathRow[m->nextDead];
  if (old != nullptr) Kdd_IterDerefBdd(m, old);
  m->deathRow[m->nextDead] = N;
  m->nextDead = static_cast<int>((static_cast<unsigned>(m->nextDead) + 1) & m->deadMask);
}

void Kdd_RecursiveDerefZdd(KddManager* m, KddNode* e) {
  KddNode** stack = m->stack;
  int SP = 1;
  KddNode* N = e;
  do {
    if (N->ref == 0) {
      m->deadZ++;
      if (kddIndex(N) != KDD_CONST_INDEX) m->subtablesZ[m->permZ[kddIndex(N)]].dead++;
      N = stack[--SP];
      continue;
    }
    if (N->ref != KDD_MAXREF) N->ref--;
    if (N->ref == 0 && !kddIsConstant(N)) {
      m->deadZ++;
      m->subtablesZ[m->permZ[N->index]].dead++;
      N->index |= KDD_DEAD_MARK;
      stack[SP++] = N->elseChild;
      N = N->thenChild;
    } else {
      N = stack[--SP];
    }
  } while (SP != 0);
}

void kddReclaim(KddManager* m, KddNode* n) {
  KddNode** stack = m->stack;
  int SP = 1;
  unsigned initialDead = m->dead;
  KddNode* N = Kdd_Regular(n);
  // A node just handed out (count 0, never counted dead) needs no revival.
  if (!kddIsDead(N)) return;
  do {
    if (N->ref == 0) {
      N->ref = 1;
      m->dead--;
      N->index &= ~KDD_DEAD_MARK;
      if (kddIsConstant(N)) {
        m->constants.dead--;
        N = stack[--SP];
      } else {
        m->subtables[m->perm[N->index]].dead--;
        stack[SP++] = Kdd_Regular(N->elseChild);
        N = N->thenChild;
      }
    } else {
      kddSatInc(N);
      N = stack[--SP];
    }
  } while (SP != 0);
  N = Kdd_Regular(n);
  kddSatDec(N);
  m->reclaimed += initialDead - m->dead;
}

void kddReclaimZdd(KddManager* m, KddNode* n) {
  KddNode** stack = m->stack;
  int SP = 1;
  KddNode* N = n;
  if (!kddIsDead(N)) return;
  do {
    kddSatInc(N);
    if (N->ref == 1 && kddIsDead(N)) {
      N->index &= ~KDD_DEAD_MARK;
      m->deadZ--;
      m->reclaimed++;
      if (!kddIsConstant(N)) {
        m->subtablesZ[m->permZ[N->index]].dead--;
        stack[SP++] = N->elseChild;
        N = N->thenChild;
        continue;
      }
    }
    N = stack[--SP];
  } while (SP != 0);
  kddSatDec(n);
}

void kddClearDeathRow(KddManager* m) {
  for (int i = 0; i < m->deathRowDepth; i++) {
    if (m->deathRow[i] == nullptr) break;
    Kdd_IterDerefBdd(m, m->deathRow[i]);
    m->deathRow[i] = nullptr;
  }
  m->nextDead = 0;
}

void kddShrinkDeathRow(KddManager* m) {
  if (m->deathRowDepth <= 3) return;
  for (int i = m->deathRowDepth / 4; i < m->deathRowDepth; i++) {
    if (m->deathRow[i] == nullptr) break;
    Kdd_IterDerefBdd(m, m->deathRow[i]);
    m->deathRow[i] = nullptr;
  }
  m->deathRowDepth /= 4;
  m->deadMask = static_cast<unsigned>(m->deathRowDepth - 1);
  if (static_cast<unsigned>(m->nextDead) > m->deadMask) m->nextDead = 0;
  // Shrinking cannot fail in a way that matters: on failure the larger
  // array is kept and only its first entries are used.
  KddNode** row = static_cast<KddNode**>(kddMMrealloc(m->deathRow, sizeof(KddNode*) * m->deathRowDepth));
  if (row != nullptr) m->deathRow = row;
}

int kddIsInDeathRow(KddManager* m, KddNode* f) {
  for (int i = 0; i < m->deathRowDepth; i++)
    if (m->deathRow[i] == f) return i;
  return -1;
}

int kddTimesInDeathRow(KddManager* m, KddNode* f) {
  int count = 0;
  for (int i = 0; i < m->deathRowDepth; i++)
    if (m->deathRow[i] == f) count++;
  return count;
}

int Kdd_CheckZeroRef(KddManager* m) {
  kddClearDeathRow(m);
  int count = 0;
  for (int i = 0; i < m->size; i++) {
    KddSubtable* sub = &m->subtables[i];
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* n = sub->buckets[j]; n != &m->sentinel; n = n->next) {
        if (n->ref == 0 || n->ref == KDD_MAXREF) continue;
        if (n == m->vars[n->index] && n->ref == 1) continue;
        count++;
      }
    }
  }
  for (int i = 0; i < m->sizeZ; i++) {
    KddSubtable* sub = &m->subtablesZ[i];
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* n = sub->buckets[j]; n != nullptr; n = n->next) {
        if (n->ref == 0 || n->ref == KDD_MAXREF) continue;
        if (m->univ != nullptr && n == m->univ[m->permZ[n->index]] && n->ref <= 2) continue;
        count++;
      }
    }
  }
  unsigned trueRefs = 2u * static_cast<unsigned>(m->size) + (m->sizeZ > 0 ? 3u : 1u);
  for (unsigned j = 0; j < m->constants.slots; j++) {
    for (KddNode* n = m->constants.buckets[j]; n != nullptr; n = n->next) {
      if (n->ref == 0 || n->ref == KDD_MAXREF) continue;
      if (n == m->trueLeaf) {
        if (n->ref == trueRefs) continue;
      } else if ((n == m->falseLeaf || n == m->one || n == m->zero) && n->ref == 1) {
        continue;
      }
      count++;
    }
  }
  return count;
}
