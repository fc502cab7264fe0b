/*
 * Provides a trace plugin whose action returns 0 at once without looking at the trace, so printing
 * through it writes nothing; creation runs the base initialiser first, then installs its own
 * finalizer and action.
 */
#include "addons/kesto/trace_plugin/TraceEmpty.h"

#include "core/trace/plugins/TracePlugin_private.h"
#include "core/utils/utils.h"

struct TraceEmpty_TAG {
  INHERITS_FROM(TracePlugin);
};

namespace {

void empty_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

int empty_action(const TracePlugin_ptr) { return 0; }

}  // namespace

TraceEmpty_ptr TraceEmpty_create(void)
{
  TraceEmpty_ptr self = ALLOC(struct TraceEmpty_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), TRACE_EMPTY_DESC);
  OBJECT(self)->finalize = empty_finalize;
  TRACE_PLUGIN(self)->action = empty_action;
  return self;
}

void TraceEmpty_destroy(TraceEmpty_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }
