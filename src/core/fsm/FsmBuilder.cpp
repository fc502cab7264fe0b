// The machine builder record: an environment object with the working table
// of marks its clusterisation uses.
#include "core/fsm/FsmBuilder.h"

#include "core/utils/assoc.h"
#include "core/utils/object_private.h"
#include "core/utils/utils.h"

struct FsmBuilder_TAG {
  INHERITS_FROM(EnvObject);
  hash_ptr marks;
};

static void fsm_builder_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  FsmBuilder_ptr self = FSM_BUILDER(object);
  free_assoc(self->marks);
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

FsmBuilder_ptr FsmBuilder_create(TamrixEnv_ptr env)
{
  FsmBuilder_ptr self = ALLOC(struct FsmBuilder_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = fsm_builder_finalize;
  self->marks = new_assoc();
  return self;
}

void FsmBuilder_destroy(FsmBuilder_ptr self) { Object_destroy(OBJECT(self), nullptr); }
