// Dependency sets of the localisation of a module hierarchy.
#include "core/hrc/HrcVarDependencies.h"

#include "core/node/node.h"
#include "core/utils/utils.h"

// Collects names into four separate sets that share one borrowed node manager. Names are stored as
// given except the formals, which are first passed through NodeMgr_find_atom. The lookup does the
// same, so it depends on that shared form.
typedef struct HrcVarDependencies_TAG {
  NodeMgr_ptr nodemgr;
  Set_t variables;
  Set_t defines;
  Set_t formal_parameters;
  Set_t actual_parameters;
} HrcVarDependencies;

HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodemgr)
{
  HrcVarDependencies_ptr self = ALLOC(HrcVarDependencies, 1);
  self->nodemgr = nodemgr;
  self->variables = Set_MakeEmpty();
  self->defines = Set_MakeEmpty();
  self->formal_parameters = Set_MakeEmpty();
  self->actual_parameters = Set_MakeEmpty();
  return self;
}

void HrcVarDependencies_destroy(HrcVarDependencies_ptr self)
{
  Set_ReleaseSet(self->variables);
  Set_ReleaseSet(self->defines);
  Set_ReleaseSet(self->formal_parameters);
  Set_ReleaseSet(self->actual_parameters);
  MMfree(self);
}

// Set_AddMember returns the resulting set, which must be stored back; the old value is not to be
// used afterwards.
void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr name)
{
  self->variables = Set_AddMember(self->variables, name);
}

void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr name)
{
  self->defines = Set_AddMember(self->defines, name);
}

// Formal and actual go into unrelated sets, so which actual belonged to which formal is not kept.
// Adding (p, e) and (q, e) gives two formals but one actual.
void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal,
                                      node_ptr actual)
{
  self->formal_parameters =
      Set_AddMember(self->formal_parameters, NodeMgr_find_atom(self->nodemgr, formal));
  self->actual_parameters = Set_AddMember(self->actual_parameters, actual);
}

// The name is converted as in add_parameter, so a separately built node for the same name is found
// too.
bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name)
{
  return Set_IsMember(self->formal_parameters, NodeMgr_find_atom(self->nodemgr, name));
}

NodeMgr_ptr HrcVarDependencies_get_node_manager(const HrcVarDependencies_ptr self)
{
  return self->nodemgr;
}

// The set is handed out without a copy: it remains the record's, and the caller must not release
// it.
Set_t HrcVarDependencies_get_variables_set(const HrcVarDependencies_ptr self)
{
  return self->variables;
}

Set_t HrcVarDependencies_get_defines_set(const HrcVarDependencies_ptr self)
{
  return self->defines;
}

Set_t HrcVarDependencies_get_formal_par_set(const HrcVarDependencies_ptr self)
{
  return self->formal_parameters;
}

Set_t HrcVarDependencies_get_actual_par_set(const HrcVarDependencies_ptr self)
{
  return self->actual_parameters;
}
