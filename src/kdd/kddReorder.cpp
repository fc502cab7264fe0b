// Entry point of dynamic reordering as the unique table calls it. The
// reordering methods themselves are not part of this package yet: a request
// that would move variables fails (returns 0, order unchanged), which the
// unique table reports to the running operation as a failed reordering.
#include "kdd/kddInt.h"

int Kdd_ReduceHeap(KddManager* manager, int method, int minsize) {
  if (manager->keys - manager->dead < static_cast<unsigned>(minsize)) return 1;
  if (method == 0) method = manager->autoMethod;
  if (method == 1) return 1;
  return 0;
}
