// A BDD reference owned by a scope: released when the holder goes (also
// when an error leaves through the error manager), unless taken first.
#ifndef QORVY_CORE_TRANS_BDD_BDDHOLD_H
#define QORVY_CORE_TRANS_BDD_BDDHOLD_H

#include "core/dd/dd.h"

class BddHold {
 public:
  BddHold(DDMgr_ptr dd, bdd_ptr f) : d_dd(dd), d_f(f) {}
  ~BddHold()
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
  }
  BddHold(const BddHold &) = delete;
  BddHold &operator=(const BddHold &) = delete;

  bdd_ptr get() const { return d_f; }
  // The reference goes to the caller.
  bdd_ptr take()
  {
    bdd_ptr f = d_f;
    d_f = nullptr;
    return f;
  }
  // Holds f (a reference the holder takes) instead.
  void reset(bdd_ptr f)
  {
    if (d_f != nullptr) bdd_free(d_dd, d_f);
    d_f = f;
  }

 private:
  DDMgr_ptr d_dd;
  bdd_ptr d_f;
};

#endif /* QORVY_CORE_TRANS_BDD_BDDHOLD_H */
