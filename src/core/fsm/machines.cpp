// Releasing the Boolean machine through its finalize operation (the scalar
// and BDD machines release themselves in their packages).
#include "core/fsm/machines.h"

#include "core/utils/object.h"

void BoolSexpFsm_destroy(BoolSexpFsm_ptr self) { Object_destroy(OBJECT(self), nullptr); }
