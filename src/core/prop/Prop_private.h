// The property record and its operations, for subclasses.
#ifndef QORVY_CORE_PROP_PROP_PRIVATE_H_
#define QORVY_CORE_PROP_PROP_PRIVATE_H_

#include "core/prop/Prop.h"
#include "core/utils/object_private.h"

struct Prop_TAG {
  INHERITS_FROM(EnvObject);
  int index;
  node_ptr expr;
  node_ptr name;
  Set_t cone;  // not owned
  Prop_Type type;
  Prop_Status status;
  int number;
  int trace;
  SexpFsm_ptr scalar_fsm;
  BoolSexpFsm_ptr bool_fsm;
  BddFsm_ptr bdd_fsm;
  BeFsm_ptr be_fsm;

  // Virtual operations, in slot order.
  node_ptr (*get_expr)(const Prop_ptr self);
  const char *(*get_type_as_string)(const Prop_ptr self);
  void (*print)(const Prop_ptr self, FILE *file);
  void (*print_truncated)(const Prop_ptr self, FILE *file);
  void (*print_db_tabular)(const Prop_ptr self, FILE *file);
  void (*print_db_xml)(const Prop_ptr self, FILE *file);
  void (*verify)(Prop_ptr self);
  Prop_ptr (*convert_to_invar)(Prop_ptr self);
  void (*set_environment_fsms)(TamrixEnv_ptr env, Prop_ptr self);
};

void prop_init(Prop_ptr self, TamrixEnv_ptr env);
void prop_deinit(Prop_ptr self);
void prop_finalize(Object_ptr object, void *dummy);

node_ptr prop_get_expr(const Prop_ptr self);
const char *prop_get_type_as_string(const Prop_ptr self);
void prop_print(const Prop_ptr self, FILE *file);
void prop_print_truncated(const Prop_ptr self, FILE *file);
void prop_print_db_tabular(const Prop_ptr self, FILE *file);
void prop_print_db_xml(const Prop_ptr self, FILE *file);
void prop_verify(Prop_ptr self);
Prop_ptr prop_convert_to_invar(Prop_ptr self);
void prop_set_environment_fsms(TamrixEnv_ptr env, Prop_ptr self);

// Stores a cone computed for the property: it is released with the last
// property (or copy) that holds it.
void prop_take_cone(Prop_ptr self, Set_t cone);

#endif
