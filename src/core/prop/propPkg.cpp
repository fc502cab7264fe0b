// Property package entry points: the property database of the model.
#include "core/prop/propPkg.h"

#include "core/utils/TamrixEnv.h"
#include "core/prop/PropDb.h"

void PropPkg_init(TamrixEnv_ptr env) { TamrixEnv_set_value(env, ENV_PROP_DB, PropDb_create(env)); }

void PropPkg_quit(TamrixEnv_ptr env)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_remove_value(env, ENV_PROP_DB));
  if (db != nullptr) PropDb_destroy(db);
}
