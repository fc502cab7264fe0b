// The trace loader base.
#include "core/trace/loaders/TraceLoader.h"

#include "core/trace/loaders/TraceLoader_private.h"
#include "core/utils/utils.h"

namespace {
Trace_ptr unset_load(const TraceLoader_ptr, const SymbTable_ptr, const NodeList_ptr) { error_unreachable_code(); }
void unset_finalize(Object_ptr, void *) { error_unreachable_code(); }
}  // namespace

// Call this before setting the subclass's own load and finalize: it points both at stubs that end
// in error_unreachable_code, so a subclass that leaves either one unset stops there on first use.
void trace_loader_init(TraceLoader_ptr self, const char *desc)
{
  object_init(OBJECT(self));
  self->desc = util_strsav(desc);
  self->load = unset_load;
  OBJECT(self)->finalize = unset_finalize;
}

// Leaves the record itself allocated; the subclass's finalize calls this and then deletes the
// record.
void trace_loader_deinit(TraceLoader_ptr self)
{
  FREE(self->desc);
  object_deinit(OBJECT(self));
}

Trace_ptr TraceLoader_load_trace(const TraceLoader_ptr self, const SymbTable_ptr st, const NodeList_ptr symbols)
{
  return self->load(self, st, symbols);
}

const char *TraceLoader_get_desc(const TraceLoader_ptr self) { return self->desc; }
void TraceLoader_destroy(TraceLoader_ptr self) { Object_destroy(OBJECT(self), nullptr); }
