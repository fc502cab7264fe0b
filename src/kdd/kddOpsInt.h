// Recursive steps of the ADD, composition and cofactor operators, shared
// inside the package (no retry; NULL on failure or after a reordering).
#ifndef QORVY_KDD_KDDOPSINT_H
#define QORVY_KDD_KDDOPSINT_H

#include "kdd/kddInt.h"
#include "kdd/kddOps.h"

KddNode* kdd_addApplyRecur(KddManager* m, KddLeafOpFn op, KddNode* f, KddNode* g, TamrixEnv_ptr data);
KddNode* kdd_addOrRecur(KddManager* m, KddNode* f, KddNode* g);
KddNode* kddAddIteRecur(KddManager* m, KddNode* f, KddNode* g, KddNode* h);
KddNode* kddAddCmpl01Recur(KddManager* m, KddNode* f);
KddNode* kddAddBddBooleanMapRecur(KddManager* m, KddNode* f);
KddNode* kddBddToAddRecur(KddManager* m, KddNode* f);
KddNode* kddBddConstrainRecur(KddManager* m, KddNode* f, KddNode* c);
KddNode* kddBddLiteralSetIntersectionRecur(KddManager* m, KddNode* f, KddNode* g);
// Canonical BDD node from two referenced children; releases both on failure.
KddNode* kddBddMakeNode(KddManager* m, unsigned index, KddNode* t, KddNode* e);

// Whether a leaf holds a framework failure node (never true for the
// undefined leaf).
bool kddIsFailureLeaf(KddManager* m, KddNode* leaf);
bool kddIsUndefinedLeaf(KddNode* leaf);
// Reports a leaf that is not Boolean through the manager's type-error
// callback (which normally leaves by an exception); when the callback
// returns, or for the undefined leaf, the error code becomes
// KDD_INVALID_ARG. Always NULL.
KddNode* kddLeafTypeError(KddManager* m, KddNode* leaf);

// Runs a recursive step under the retry protocol.
template <class F>
inline KddNode* kddRetry(KddManager* m, F step) {
  KddNode* res;
  do {
    m->reordered = 0;
    res = step();
  } while (m->reordered == 1);
  return res;
}

// Releases a referenced intermediate result when an exception from a
// framework callback unwinds through a recursion.
class KddHold {
 public:
  KddHold(KddManager* m, KddNode* n, bool bdd = false) : m_(m), n_(n), bdd_(bdd) {}
  ~KddHold() { drop(); }
  // Gives up the node without releasing it.
  void release() { n_ = nullptr; }
  // Releases the held node and holds n instead.
  void reset(KddNode* n) {
    drop();
    n_ = n;
  }
  // Releases the node now.
  void drop() {
    if (n_ == nullptr) return;
    KddNode* n = n_;
    n_ = nullptr;
    if (bdd_)
      Kdd_IterDerefBdd(m_, n);
    else
      Kdd_RecursiveDeref(m_, n);
  }
  KddHold(const KddHold&) = delete;
  KddHold& operator=(const KddHold&) = delete;

 private:
  KddManager* m_;
  KddNode* n_;
  bool bdd_;
};

#endif
