// A property of the model: its formula, name, kind and index.
#include "core/prop/Prop.h"

#include <cstdio>

#include "core/utils/object_private.h"
#include "core/utils/utils.h"

struct Prop_TAG {
  INHERITS_FROM(EnvObject);
  int index;
  node_ptr expr;
  node_ptr name;
  Prop_Type type;
};

static void prop_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  env_object_deinit(ENV_OBJECT(object));
  FREE(object);
}

const char *PropType_to_string(Prop_Type type)
{
  switch (type) {
    case Prop_NoType: return "NoType";
    case Prop_Ctl: return "CTL";
    case Prop_Ltl: return "LTL";
    case Prop_Psl: return "PSL";
    case Prop_Invar: return "Invar";
    case Prop_Compute: return "Quantitative";
    case Prop_CompId:
      std::fprintf(stderr, "COMPID unhandled!");
      error_unreachable_code();
    default: error_unreachable_code();
  }
}

Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type)
{
  Prop_ptr self = ALLOC(struct Prop_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = prop_finalize;
  self->index = -1;
  self->expr = expr;
  self->name = nullptr;
  self->type = type;
  return self;
}

void Prop_destroy(Prop_ptr self) { Object_destroy(OBJECT(self), nullptr); }
node_ptr Prop_get_expr(const Prop_ptr self) { return self->expr; }
Prop_Type Prop_get_type(const Prop_ptr self) { return self->type; }
node_ptr Prop_get_name(const Prop_ptr self) { return self->name; }
void Prop_set_name(Prop_ptr self, node_ptr name) { self->name = name; }
int Prop_get_index(const Prop_ptr self) { return self->index; }
void Prop_set_index(Prop_ptr self, int index) { self->index = index; }
