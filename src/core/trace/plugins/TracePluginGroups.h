// The symbol groups the plugins print, as category masks of the current
// options, and the printing helpers the built-in plugins share.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEPLUGINGROUPS_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEPLUGINGROUPS_H

#include <vector>

#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin_private.h"

inline TraceIteratorType trace_plugin_state_mask(TraceOpt_ptr opt)
{
  return TraceOpt_show_defines(opt) ? TRACE_ITER_SF_SYMBOLS : TRACE_ITER_SF_VARS;
}

inline TraceIteratorType trace_plugin_input_mask(TraceOpt_ptr opt)
{
  return TraceOpt_show_defines(opt) ? TRACE_ITER_I_SYMBOLS : TRACE_ITER_I_VARS;
}

// The transition part of the table layouts: the state-input defines.
inline TraceIteratorType trace_plugin_combinatorial_mask(TraceOpt_ptr opt)
{
  return TraceOpt_show_defines(opt) ? TRACE_ITER_COMBINATORIAL : TRACE_ITER_NONE;
}

// The visible symbols of the sections of the mask, in language order.
std::vector<node_ptr> trace_plugin_visible_symbols(TracePlugin_ptr self, TraceIteratorType mask);

// Fills the missing defines of the step when defines are shown (and, for
// the first printed step, those of the transition into it).
void trace_plugin_evaluate_defines(TracePlugin_ptr self, TraceIter step, bool first_printed);

// Released on every way out of an action (errors leave by exception).
struct TracePluginAssocGuard {
  hash_ptr hash;
  ~TracePluginAssocGuard()
  {
    if (hash != nullptr) free_assoc(hash);
  }
};

#endif
