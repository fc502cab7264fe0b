// The trace manager's registry of the layers traces show.
#include "core/trace/TraceMgr.h"

#include <string>
#include <vector>

#include "core/utils/object_private.h"
#include "core/utils/utils.h"

struct TraceMgr_TAG {
  INHERITS_FROM(EnvObject);
  std::vector<std::string> *layers;
};

static void trace_mgr_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  TraceMgr_ptr self = TRACE_MGR(object);
  delete self->layers;
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

TraceMgr_ptr TraceMgr_create(TamrixEnv_ptr env)
{
  TraceMgr_ptr self = ALLOC(struct TraceMgr_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = trace_mgr_finalize;
  self->layers = new std::vector<std::string>();
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void TraceMgr_register_layer(TraceMgr_ptr self, const char *layer_name)
{
  if (!TraceMgr_is_layer_registered(self, layer_name)) self->layers->emplace_back(layer_name);
}

bool TraceMgr_is_layer_registered(const TraceMgr_ptr self, const char *layer_name)
{
  for (const std::string &l : *self->layers)
    if (l == layer_name) return true;
  return false;
}

int TraceMgr_get_layers_num(const TraceMgr_ptr self) { return static_cast<int>(self->layers->size()); }

const char *TraceMgr_get_layer_name(const TraceMgr_ptr self, int index)
{
  return (*self->layers)[static_cast<size_t>(index)].c_str();
}
