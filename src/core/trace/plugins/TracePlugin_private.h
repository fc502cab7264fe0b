// The record of a trace plugin and the protected operations of subclasses.
#ifndef QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_PRIVATE_H
#define QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_PRIVATE_H

#include <string>
#include <unordered_map>

#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/assoc.h"
#include "core/utils/object_private.h"

typedef struct NodeAnonymizerST_TAG *NodeAnonymizerST_ptr;

typedef int (*TracePlugin_ActionMethod)(const TracePlugin_ptr self);
typedef void (*TracePlugin_PrintSymbolMethod)(const TracePlugin_ptr self, node_ptr symbol);
typedef void (*TracePlugin_PrintListMethod)(const TracePlugin_ptr self, node_ptr list);
typedef void (*TracePlugin_PrintAssignmentMethod)(const TracePlugin_ptr self, node_ptr symbol, node_ptr value);

typedef struct TracePlugin_TAG {
  INHERITS_FROM(Object);
  char *desc;
  Trace_ptr trace;         // during an action
  TraceOpt_ptr opt;        // during an action
  hash_ptr visibility;     // symbol -> 1 visible, -1 hidden; per action
  NodeAnonymizerST_ptr anonymizer;  // during an obfuscated action
  // The printed text of each symbol and value met, per action: a trace
  // prints the same few names and values at every step.
  std::unordered_map<node_ptr, std::string> *texts;
  TracePlugin_ActionMethod action;
  TracePlugin_PrintSymbolMethod print_symbol;
  TracePlugin_PrintListMethod print_list;
  TracePlugin_PrintAssignmentMethod print_assignment;
} TracePlugin;

void trace_plugin_init(TracePlugin_ptr self, const char *desc);
void trace_plugin_deinit(TracePlugin_ptr self);
int trace_plugin_action(const TracePlugin_ptr self);
void trace_plugin_print_symbol(const TracePlugin_ptr self, node_ptr symbol);
void trace_plugin_print_list(const TracePlugin_ptr self, node_ptr list);
void trace_plugin_print_assignment(const TracePlugin_ptr self, node_ptr symbol, node_ptr value);
// Whether the trace manager shows the symbol, memoised for the action.
bool trace_plugin_is_visible_symbol(TracePlugin_ptr self, node_ptr symbol);

// The printed steps of the current action: [first, last] as step handles
// and the number of the first (from 1).
typedef struct TracePluginRange_TAG {
  struct TraceStep_TAG *first;
  struct TraceStep_TAG *last;  // printed inclusive
  int first_number;
} TracePluginRange;
TracePluginRange trace_plugin_get_range(const TracePlugin_ptr self);

#endif /* QORVY_CORE_TRACE_PLUGINS_TRACEPLUGIN_PRIVATE_H */
