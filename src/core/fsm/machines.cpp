// Releasing the machines of the model through their finalize operations.
#include "core/fsm/machines.h"

#include "core/utils/object.h"

void BoolSexpFsm_destroy(BoolSexpFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }
void BddFsm_destroy(BddFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }
