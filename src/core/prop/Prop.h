// A property of the model: its formula (a CONTEXT node as the model gives
// it), its name, its kind and its place in the property database.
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

// "NoType", "CTL", "LTL", "PSL", "Invar", "Quantitative" for 101 to 106;
// any other code stops the program (status 4).
const char *PropType_to_string(Prop_Type type);

// A new unstored property (index -1, no name) over the expression (not
// copied); released with Prop_destroy.
Prop_ptr Prop_create_partial(TamrixEnv_ptr env, node_ptr expr, Prop_Type type);
void Prop_destroy(Prop_ptr self);
node_ptr Prop_get_expr(const Prop_ptr self);
Prop_Type Prop_get_type(const Prop_ptr self);
// NULL when unnamed.
node_ptr Prop_get_name(const Prop_ptr self);
void Prop_set_name(Prop_ptr self, node_ptr name);
int Prop_get_index(const Prop_ptr self);
void Prop_set_index(Prop_ptr self, int index);

#endif
