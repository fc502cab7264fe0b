// ZDD variable order: the ZDD levels follow the BDD order when realignment
// is on. This system never creates ZDD variables, so there is nothing to
// move unless some exist.
#include "kdd/kddInt.h"

int kddZddAlignToBdd(KddManager* m) {
  if (m->sizeZ == 0 || m->size == 0) return 1;
  // ZDD variables would come in blocks of sizeZ/size per BDD variable.
  if (m->sizeZ % m->size != 0) return 0;
  return 0;
}
