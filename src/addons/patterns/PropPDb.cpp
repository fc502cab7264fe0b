// The pattern-aware property database: a PropDb with the indices of the
// properties that were added as patterns.
#include "addons/patterns/PropPDb.h"

#include <algorithm>
#include <vector>

#include "core/prop/PropDb_private.h"
#include "core/prop/Prop.h"
#include "core/utils/utils.h"

// Extends the property database by a list of indices, kept in step with the properties added
// through PropPDb_add. The base record comes first, so one pointer serves both types, and the base
// destructor reaches the finalizer installed here.
typedef struct PropPDb_TAG {
  struct PropDb_TAG parent;
  std::vector<int> *pattern_indices;
} PropPDb;

namespace {

void pdb_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  PropPDb_ptr self = PROP_PDB(object);
  delete self->pattern_indices;
  self->pattern_indices = nullptr;
  prop_db_deinit(PROP_DB(self));
  FREE(self);
}

void pdb_init(PropPDb_ptr self, TamrixEnv_ptr env)
{
  prop_db_init(PROP_DB(self), env);
  OBJECT(self)->finalize = pdb_finalize;
  // The record comes from ALLOC, which runs no constructors, so the vector is created separately.
  self->pattern_indices = new std::vector<int>();
  self->pattern_indices->reserve(1);
}

}  // namespace

PropPDb_ptr PropPDb_create(TamrixEnv_ptr env)
{
  PropPDb_ptr self = ALLOC(PropPDb, 1);
  pdb_init(self, env);
  return self;
}

void PropPDb_destroy(PropPDb_ptr self) { Object_destroy(OBJECT(self), nullptr); }

int PropPDb_add(PropPDb_ptr self, Prop_ptr prop)
{
  if (PropDb_add(PROP_DB(self), prop) != 0) return 1;
  // The index is read after the add, because a compiled pattern carries -1 until then.
  self->pattern_indices->push_back(Prop_get_index(prop));
  return 0;
}

void PropPDb_clean(PropPDb_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  delete self->pattern_indices;
  // The record is reinitialised in place, so callers' pointers stay valid; the environment was
  // fetched beforehand.
  prop_db_deinit(PROP_DB(self));
  pdb_init(self, env);
}

bool PropPDb_property_is_pattern(const PropPDb_ptr self, const Prop_ptr prop)
{
  const int index = Prop_get_index(prop);
  if (index < 0) return false;
  const std::vector<int> &v = *self->pattern_indices;
  return std::find(v.begin(), v.end(), index) != v.end();
}
