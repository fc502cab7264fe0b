// Property package entry points: the property database of the model.
#include "core/prop/propPkg.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/prop/PropDb.h"

namespace {

// Flattening adds the model's properties to the database of the environment.
int fill_from_hierarchy(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr hierarchy)
{
  return PropDb_fill(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), st, FlatHierarchy_get_spec(hierarchy),
                     FlatHierarchy_get_compute(hierarchy), FlatHierarchy_get_ltlspec(hierarchy),
                     FlatHierarchy_get_pslspec(hierarchy), FlatHierarchy_get_invarspec(hierarchy));
}

void clean_db(TamrixEnv_ptr env) { PropDb_clean(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB))); }

}  // namespace

void PropPkg_init(TamrixEnv_ptr env)
{
  TamrixEnv_set_value(env, ENV_PROP_DB, PropDb_create(env));
  // Only stores the functions: the order of start-up is unchanged.
  Compile_set_property_hooks(fill_from_hierarchy, clean_db);
}

void PropPkg_quit(TamrixEnv_ptr env)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_remove_value(env, ENV_PROP_DB));
  if (db != nullptr) PropDb_destroy(db);
}
