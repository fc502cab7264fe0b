// A property of the property database: its expression and its kind.
#ifndef QORVY_CORE_PROP_PROP_H_
#define QORVY_CORE_PROP_PROP_H_

typedef struct node_TAG *node_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct Prop_TAG *Prop_ptr;

#define PROP(x) ((Prop_ptr)(x))

typedef enum Prop_Type_TAG {
  Prop_NoType = 101,
  Prop_Ctl,
  Prop_Ltl,
  Prop_Psl,
  Prop_Invar,
  Prop_Compute,
  Prop_CompId
} Prop_Type;

// A new property of the kind over the expression (not copied); released
// with Prop_destroy.
Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type);
void Prop_destroy(Prop_ptr self);
node_ptr Prop_get_expr(const Prop_ptr self);
Prop_Type Prop_get_type(const Prop_ptr self);

#endif
