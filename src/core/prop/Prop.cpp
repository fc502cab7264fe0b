// A property of the property database: its expression and its kind.
#include "core/prop/Prop.h"

#include "core/utils/utils.h"

struct Prop_TAG {
  TamrixEnv_ptr env;
  node_ptr expr;
  Prop_Type type;
};

Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type)
{
  Prop_ptr self = ALLOC(struct Prop_TAG, 1);
  self->env = env;
  self->expr = expr;
  self->type = type;
  return self;
}

void Prop_destroy(Prop_ptr self) { FREE(self); }
node_ptr Prop_get_expr(const Prop_ptr self) { return self->expr; }
Prop_Type Prop_get_type(const Prop_ptr self) { return self->type; }
