// The trace manager: registries of traces, plugins, executors, the
// evaluator and the layers traces show; the visibility filter, labels, and
// printing and listing through plugins.
#include "core/trace/TraceMgr.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/trace/plugins/TraceCompact.h"
#include "core/trace/plugins/TraceExplainer.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/trace/plugins/TraceTable.h"
#include "core/trace/plugins/TraceXmlDumper.h"
#include "core/trace/trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

namespace {

// Owns the traces, plugins, executors, evaluator and options of one environment, and resolves the
// indices, names and labels through which callers reach them. TraceMgr_create builds an empty
// manager, TraceMgr_init_plugins then fills the first plugin slots, and trace_mgr_finalize
// destroys what was registered. Showing a trace goes from the range checks of TraceMgr_show_traces
// to TraceMgr_execute_plugin, which picks plugin, trace and options. Services such as the logger
// are fetched from the environment when needed. Indices count from 0, while the trace numbers
// taken by the show and execute functions count from 1.
struct ExecutorEntry {
  const char *name;  // interned
  const char *desc;  // interned
  BaseTraceExecutor_ptr executor;
};

// Keyed by the name's text, so that iteration follows strcmp order.
using ExecutorTable = std::map<std::string, ExecutorEntry>;

}  // namespace

struct TraceMgr_TAG {
  INHERITS_FROM(EnvObject);
  std::vector<Trace_ptr> *traces;
  std::vector<TracePlugin_ptr> *plugins;
  array_t *layers;  // char *, null slots reused
  ExecutorTable *complete_executors;
  ExecutorTable *partial_executors;
  BaseEvaluator_ptr evaluator;
  // Passed to a plugin when the caller gives no options, and also the source of the visibility
  // filter; it is refreshed from the environment before either use.
  TraceOpt_ptr opt;
  int current_trace_number;
  int default_plugin;
  // Plugins with an index below this count as internal, so TraceMgr_init_plugins has to run before
  // any other plugin is registered.
  int internal_plugins;
};

namespace {

TamrixEnv_ptr env_of(const TraceMgr_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
StreamMgr_ptr streams_of(const TraceMgr_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(env_of(self), ENV_STREAM_MANAGER));
}
OptsHandler_ptr opts_of(const TraceMgr_ptr self)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env_of(self), ENV_OPTS_HANDLER));
}
Logger_ptr logger_of(const TraceMgr_ptr self) { return LOGGER(TamrixEnv_get_value(env_of(self), ENV_LOGGER)); }

// Parallel to the array in TraceMgr_init_plugins: entry i is the key under which the position of
// plugin i is published. Both lists must keep the same order and length, or a key would lead to a
// different plugin.
const char *const kPluginKeys[] = {ENV_TRACE_EXPLAINER_CHANGES_ONLY, ENV_TRACE_EXPLAINER, ENV_TRACE_TABLE_COLUMN,
                                   ENV_TRACE_TABLE_ROW,              ENV_TRACE_XML_DUMPER, ENV_TRACE_COMPACT,
                                   ENV_TRACE_EMBEDDED_XML_DUMPER};

[[noreturn]] void out_of_range(const char *what, int index, size_t size)
{
  (void)what;
  error_unreachable_code_msg("array_t: fetch index %d not in [0,%d]\n", index, static_cast<int>(size) - 1);
}

void trace_mgr_finalize(Object_ptr object, void *)
{
  TraceMgr_ptr self = TRACE_MGR(object);
  TamrixEnv_ptr env = env_of(self);
  for (Trace_ptr trace : *self->traces) {
    Trace_unregister(trace);
    Trace_destroy(trace);
  }
  delete self->traces;
  for (TracePlugin_ptr plugin : *self->plugins) TracePlugin_destroy(plugin);
  delete self->plugins;
  // The keys are absent when TraceMgr_init_plugins was never run, hence the test before removal.
  for (const char *key : kPluginKeys) {
    if (TamrixEnv_has_value(env, key)) (void)TamrixEnv_remove_value(env, key);
  }
  for (int i = 0; i < array_size(self->layers); ++i) std::free(array_fetch(char *, self->layers, i));
  array_free(self->layers);
  for (ExecutorTable *table : {self->complete_executors, self->partial_executors}) {
    for (auto &entry : *table) BaseTraceExecutor_destroy(entry.second.executor);
    delete table;
  }
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  TraceOpt_destroy(self->opt);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

// Returns text held by the environment's string manager, so entries keep the pointer without
// freeing it. A null text is stored as the empty string.
const char *intern(const TraceMgr_ptr self, const char *text)
{
  UStringMgr_ptr strings = static_cast<UStringMgr_ptr>(TamrixEnv_get_value(env_of(self), ENV_STRING_MGR));
  return UStringMgr_get_string_text(UStringMgr_find_string(strings, text != nullptr ? text : ""));
}

// Adds an entry or, if the name is taken, replaces its description and executor in place. The old
// executor is destroyed, so a pointer fetched earlier under that name must not be used afterwards.
// Ownership of the new executor passes to the table.
void register_executor(TraceMgr_ptr self, ExecutorTable *table, const char *kind, const char *name,
                       const char *desc, BaseTraceExecutor_ptr executor)
{
  auto it = table->find(name);
  if (it != table->end()) {
    Logger_vlog(logger_of(self), opts_of(self), 4, "Replacing %s trace executor '%s'\n", kind, name);
    BaseTraceExecutor_destroy(it->second.executor);
    it->second.desc = intern(self, desc);
    it->second.executor = executor;
    return;
  }
  Logger_vlog(logger_of(self), opts_of(self), 4, "Registering %s trace executor '%s'\n", kind, name);
  table->emplace(name, ExecutorEntry{intern(self, name), intern(self, desc), executor});
}

const ExecutorEntry *find_executor(const ExecutorTable *table, const char *name)
{
  // The lookup builds a std::string key, which must not be made from a null pointer.
  if (name == nullptr) return nullptr;
  auto it = table->find(name);
  return it == table->end() ? nullptr : &it->second;
}

// Returns a fresh array of names in table order. The manager keeps no reference to the array,
// while the strings in it are interned and must not be freed.
array_t *executor_ids(const ExecutorTable *table)
{
  array_t *ids = array_do_alloc(sizeof(const char *), static_cast<int>(table->size()));
  for (const auto &entry : *table) array_insert_last(const char *, ids, entry.second.name);
  return ids;
}

}  // namespace

// ---- Life cycle -----------------------------------------------------------------

// The trigger of option default_trace_plugin keeps the environment's
// manager in step through this.
static bool trace_mgr_opt_plugin(void *mgr, int plugin)
{
  return TracePkg_set_default_trace_plugin(static_cast<TraceMgr_ptr>(mgr), plugin);
}

// Builds a manager with no traces, plugins, executors or evaluator. The environment must already
// hold the option handler, because the default plugin is read from it here.
TraceMgr_ptr TraceMgr_create(TamrixEnv_ptr env)
{
  Opt_set_trace_plugin_hook(trace_mgr_opt_plugin);
  TraceMgr_ptr self = new TraceMgr_TAG();
  // Has to come before opts_of below, which reaches the options through the object's environment.
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = trace_mgr_finalize;
  self->traces = new std::vector<Trace_ptr>();
  self->plugins = new std::vector<TracePlugin_ptr>();
  self->layers = array_do_alloc(sizeof(char *), 1);
  self->complete_executors = new ExecutorTable();
  self->partial_executors = new ExecutorTable();
  self->evaluator = nullptr;
  self->opt = TraceOpt_create_from_env(env);
  self->current_trace_number = -1;
  self->default_plugin = get_default_trace_plugin(opts_of(self));
  self->internal_plugins = 0;
  return self;
}

void TraceMgr_destroy(TraceMgr_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Traces ---------------------------------------------------------------------

int TraceMgr_register_trace(TraceMgr_ptr self, Trace_ptr trace)
{
  // The manager owns the trace from here on. The caller gets the 0-based index while the trace
  // itself is told the 1-based number: the first one has index 0 and number 1.
  self->traces->push_back(trace);
  const int index = static_cast<int>(self->traces->size()) - 1;
  Trace_register(trace, index + 1);
  return index;
}

int TraceMgr_get_size(const TraceMgr_ptr self) { return static_cast<int>(self->traces->size()); }

Trace_ptr TraceMgr_get_trace_at_index(const TraceMgr_ptr self, int index)
{
  if (index < 0 || static_cast<size_t>(index) >= self->traces->size())
    out_of_range("traces", index, self->traces->size());
  return (*self->traces)[static_cast<size_t>(index)];
}

void TraceMgr_set_current_trace_number(TraceMgr_ptr self, int index) { self->current_trace_number = index; }
int TraceMgr_get_current_trace_number(const TraceMgr_ptr self) { return self->current_trace_number; }

// ---- Plugins --------------------------------------------------------------------

int TraceMgr_register_plugin(TraceMgr_ptr self, TracePlugin_ptr plugin)
{
  self->plugins->push_back(plugin);
  return static_cast<int>(self->plugins->size()) - 1;
}

int TraceMgr_get_plugin_size(const TraceMgr_ptr self) { return static_cast<int>(self->plugins->size()); }
int TraceMgr_get_internal_plugin_size(const TraceMgr_ptr self) { return self->internal_plugins; }
bool TraceMgr_is_plugin_internal(const TraceMgr_ptr self, int index)
{
  return index >= 0 && index < self->internal_plugins;
}

TracePlugin_ptr TraceMgr_get_plugin_at_index(const TraceMgr_ptr self, int index)
{
  if (index < 0 || static_cast<size_t>(index) >= self->plugins->size())
    out_of_range("plugins", index, self->plugins->size());
  return (*self->plugins)[static_cast<size_t>(index)];
}

void TraceMgr_set_default_plugin(TraceMgr_ptr self, int index) { self->default_plugin = index; }
int TraceMgr_get_default_plugin(const TraceMgr_ptr self) { return self->default_plugin; }

void TraceMgr_init_plugins(TraceMgr_ptr self)
{
  // The order fixes the indices 0 to 6 and has to match kPluginKeys. TraceMgr_show_traces relies
  // on it too: its literal 4 is the TraceXmlDumper_create(false) entry.
  TracePlugin_ptr plugins[] = {TRACE_PLUGIN(TraceExplainer_create(true)), TRACE_PLUGIN(TraceExplainer_create(false)),
                               TRACE_PLUGIN(TraceTable_create(TRACE_TABLE_TYPE_COLUMN)),
                               TRACE_PLUGIN(TraceTable_create(TRACE_TABLE_TYPE_ROW)),
                               TRACE_PLUGIN(TraceXmlDumper_create(false)), TRACE_PLUGIN(TraceCompact_create()),
                               TRACE_PLUGIN(TraceXmlDumper_create(true))};
  TamrixEnv_ptr env = env_of(self);
  int i = 0;
  for (TracePlugin_ptr plugin : plugins) {
    const int index = TraceMgr_register_plugin(self, plugin);
    // Published one higher than the index: plugin 0 is stored as 1, so a reader has to subtract
    // one.
    TamrixEnv_set_value(env, kPluginKeys[i++], NODE_FROM_INT(index + 1));
  }
  self->internal_plugins = i;
}

int TraceMgr_execute_plugin(TraceMgr_ptr self, TraceOpt_ptr opt, int plugin_index, int trace_index)
{
  // A negative index selects the most recently registered trace. With no traces it stays -1 and
  // ends in out_of_range below.
  if (trace_index < 0) trace_index = TraceMgr_get_size(self) - 1;
  if (plugin_index < 0) plugin_index = self->default_plugin;
  if (plugin_index >= TraceMgr_get_plugin_size(self)) {
    StreamMgr_print_error(streams_of(self), "Warning: Requested plugin %d is not available.\n", plugin_index);
    return 1;
  }
  // The manager's own options are reloaded at each such call, so changed settings take effect;
  // options supplied by the caller are used as they are.
  if (opt == nullptr) {
    opt = self->opt;
    TraceOpt_update_from_env(opt, env_of(self));
  }
  return TracePlugin_action(TraceMgr_get_plugin_at_index(self, plugin_index),
                            TraceMgr_get_trace_at_index(self, trace_index), opt);
}

// A trace of length n has n + 1 steps, numbered here from 1, and negative states count from the
// end. Status 1 stands for a bad range; the plugin's own result is not passed on.
int TraceMgr_show_traces(TraceMgr_ptr self, int plugin_index, bool all, int trace_number, TraceOpt_ptr opt,
                         int traces, int from_state, int to_state)
{
  StreamMgr_ptr streams = streams_of(self);
  // The header is an XML comment, printed for the internal plugins except the one at index 4.
  const bool header = TraceMgr_is_plugin_internal(self, plugin_index) && plugin_index != 4;
  OStream_ptr out = TraceOpt_output_stream(opt);
  auto print_header = [&](int number) {
    if (header)
      OStream_printf(out, "<!-- ################### Trace number: %d ################### -->\n", number);
  };
  if (all) {
    StreamMgr_set_indent_size(streams, 2);
    for (int i = 0; i < traces; ++i) {
      print_header(i + 1);
      (void)TraceMgr_execute_plugin(self, opt, plugin_index, i);
    }
    return 0;
  }
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, trace_number - 1);
  const long length = Trace_get_length(trace);
  long from = from_state;
  // With length 3 there are steps 1 to 4: -1 becomes 3 - 1 + 2 = 4, the last, and -4 becomes 1.
  if (from < 0) from = length + from + 2;
  if (from < 0 || from > length + 1) {
    StreamMgr_print_error(streams, "Invalid starting state specified: %d\n", from_state);
    return 1;
  }
  long to = to_state;
  if (to < 0) to = length + to + 2;
  // An end of 0, or a negative one reaching before the first step, means a single step: with
  // length 3, -5 gives 0 and the end becomes the start.
  if (to <= 0) {
    to = from;
  }
  else if (to > length + 1) {
    StreamMgr_print_error(streams, "Invalid end state specified: %d\n", to_state);
    return 1;
  }
  else if (to < from) {
    // Tested after both ends are resolved, so 2:-1 is a valid range on a trace of length 3, where
    // it means 2 to 4.
    StreamMgr_print_error(streams, "Invalid state range specified: %d:%d\n", from_state, to_state);
    return 1;
  }
  // The resolved range is written into the caller's options and stays there after the call.
  TraceOpt_set_from_here(opt, static_cast<int>(from));
  TraceOpt_set_to_here(opt, static_cast<int>(to));
  // Messages printed while the trace is shown are indented under it (the
  // caller resets the indentation).
  StreamMgr_set_indent_size(streams, 2);
  print_header(trace_number);
  (void)TraceMgr_execute_plugin(self, opt, plugin_index, trace_number - 1);
  return 0;
}

int TraceMgr_show_plugins(TraceMgr_ptr self, bool all, int index)
{
  StreamMgr_ptr streams = streams_of(self);
  auto line = [&](int i) {
    StreamMgr_print_output(streams, i == self->default_plugin ? "[D]  %d\t %s\n" : "     %d\t %s\n", i,
                           TracePlugin_get_desc(TraceMgr_get_plugin_at_index(self, i)));
  };
  if (all || index < 0) {
    if (TraceMgr_get_plugin_size(self) == 0) {
      StreamMgr_print_error(streams, "There are no registered plugins to be shown\n");
      return 1;
    }
    for (int i = 0; i < TraceMgr_get_plugin_size(self); ++i) line(i);
    return 0;
  }
  if (index < TraceMgr_get_plugin_size(self)) {
    line(index);
    return 0;
  }
  StreamMgr_print_error(streams, "Error: Plugin %d is not yet registered\n", index);
  return 1;
}

// ---- Executors ------------------------------------------------------------------

void TraceMgr_register_complete_trace_executor(TraceMgr_ptr self, const char *name, const char *desc,
                                               CompleteTraceExecutor_ptr executor)
{
  // Complete and partial executors have separate tables, so one name may be used in both. The
  // getters cast back to the derived type, which is right only because each table is filled by its
  // own register function.
  register_executor(self, self->complete_executors, "complete", name, desc, BASE_TRACE_EXECUTOR(executor));
}

void TraceMgr_register_partial_trace_executor(TraceMgr_ptr self, const char *name, const char *desc,
                                              PartialTraceExecutor_ptr executor)
{
  register_executor(self, self->partial_executors, "partial", name, desc, BASE_TRACE_EXECUTOR(executor));
}

CompleteTraceExecutor_ptr TraceMgr_get_complete_trace_executor(const TraceMgr_ptr self, const char *name)
{
  const ExecutorEntry *e = find_executor(self->complete_executors, name);
  return e != nullptr ? COMPLETE_TRACE_EXECUTOR(e->executor) : nullptr;
}

PartialTraceExecutor_ptr TraceMgr_get_partial_trace_executor(const TraceMgr_ptr self, const char *name)
{
  const ExecutorEntry *e = find_executor(self->partial_executors, name);
  return e != nullptr ? PARTIAL_TRACE_EXECUTOR(e->executor) : nullptr;
}

const char *TraceMgr_get_complete_trace_executor_desc(const TraceMgr_ptr self, const char *name)
{
  const ExecutorEntry *e = find_executor(self->complete_executors, name);
  return e != nullptr ? e->desc : nullptr;
}

const char *TraceMgr_get_partial_trace_executor_desc(const TraceMgr_ptr self, const char *name)
{
  const ExecutorEntry *e = find_executor(self->partial_executors, name);
  return e != nullptr ? e->desc : nullptr;
}

array_t *TraceMgr_get_complete_trace_executor_ids(const TraceMgr_ptr self)
{
  return executor_ids(self->complete_executors);
}

array_t *TraceMgr_get_partial_trace_executor_ids(const TraceMgr_ptr self)
{
  return executor_ids(self->partial_executors);
}

// The default is the first name in string order, not the first one registered: after registering b
// and then a, it is a.
CompleteTraceExecutor_ptr TraceMgr_get_default_complete_trace_executor(const TraceMgr_ptr self)
{
  if (self->complete_executors->empty()) return nullptr;
  return COMPLETE_TRACE_EXECUTOR(self->complete_executors->begin()->second.executor);
}

PartialTraceExecutor_ptr TraceMgr_get_default_partial_trace_executor(const TraceMgr_ptr self)
{
  if (self->partial_executors->empty()) return nullptr;
  return PARTIAL_TRACE_EXECUTOR(self->partial_executors->begin()->second.executor);
}

// ---- Evaluator ------------------------------------------------------------------

void TraceMgr_register_evaluator(TraceMgr_ptr self, BaseEvaluator_ptr eval)
{
  // The manager takes ownership, and evaluator pointers obtained before this call are dead after
  // it.
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  Logger_vlog(logger_of(self), opts_of(self), 4, "Registering evaluator\n");
  self->evaluator = eval;
}

void TraceMgr_unregister_evaluator(TraceMgr_ptr self)
{
  if (self->evaluator != nullptr) BaseEvaluator_destroy(self->evaluator);
  self->evaluator = nullptr;
}

BaseEvaluator_ptr TraceMgr_get_evaluator(const TraceMgr_ptr self) { return self->evaluator; }

// ---- Layers ---------------------------------------------------------------------

void TraceMgr_register_layer(TraceMgr_ptr self, const char *layer_name)
{
  // Repeated registration has no effect, so a name occurs at most once and a single unregister
  // removes it.
  if (TraceMgr_is_layer_registered(self, layer_name)) return;
  char *copy = util_strsav(layer_name);
  bool placed = false;
  // The copy goes into the first null slot, else at the end: {a, null, b} plus c gives {a, c, b}.
  // Array order is thus not the order of registration.
  for (int i = 0; i < array_size(self->layers) && !placed; ++i) {
    if (array_fetch(char *, self->layers, i) == nullptr) {
      array_insert(char *, self->layers, i, copy);
      placed = true;
    }
  }
  if (!placed) array_insert_last(char *, self->layers, copy);
  Logger_vlog(logger_of(self), opts_of(self), 2, "TraceMgr: registered layer '%s'\n", layer_name);
}

void TraceMgr_unregister_layer(TraceMgr_ptr self, const char *layer_name)
{
  Logger_vlog(logger_of(self), opts_of(self), 2, "TraceMgr: unregistering layer '%s'...\n", layer_name);
  for (int i = 0; i < array_size(self->layers); ++i) {
    char *name = array_fetch(char *, self->layers, i);
    if (name != nullptr && std::strcmp(name, layer_name) == 0) {
      std::free(name);
      // The slot is kept as null instead of being closed up, so the other layers keep their
      // positions.
      array_insert(char *, self->layers, i, static_cast<char *>(nullptr));
      return;
    }
  }
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                          "TraceMgr_unregister_layer: given layer had not been registered\n");
}

bool TraceMgr_is_layer_registered(const TraceMgr_ptr self, const char *layer_name)
{
  for (int i = 0; i < array_size(self->layers); ++i) {
    const char *name = array_fetch(char *, self->layers, i);
    if (name != nullptr && std::strcmp(name, layer_name) == 0) return true;
  }
  return false;
}

// Hands out the manager's own array, not a copy: the caller must not free it, has to skip null
// slots, and may see it change with later registrations.
array_t *TraceMgr_get_registered_layers(const TraceMgr_ptr self) { return self->layers; }

// ---- Visibility and labels --------------------------------------------------------

bool TraceMgr_is_visible_symbol(TraceMgr_ptr self, node_ptr symbol)
{
  TamrixEnv_ptr env = env_of(self);
  TraceOpt_update_visibility_from_env(self->opt, env);
  // The part of the name that is tested: the last component of a dotted
  // name, the name of an array element.
  node_ptr part = symbol;
  // Array and dot nodes may nest in either order: for a.b[3] the index is dropped and the left
  // part a skipped, which leaves b. A DOT ending in a NUMBER is not split, so its whole dotted
  // text is tested. Another node type, or null, counts as unreachable.
  for (;;) {
    const int type = part == nullptr ? -1 : node_get_type(part);
    if (type == ARRAY) {
      part = car(part);
    }
    else if (type == DOT && cdr(part) != nullptr && node_get_type(cdr(part)) != NUMBER) {
      part = cdr(part);
    }
    else if (type == CONTEXT) {
      part = cdr(part);
    }
    else if (type == ATOM || type == BIT || type == DOT) {
      break;
    }
    else {
      error_unreachable_code();
    }
  }
  char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), part);
  const char *prefix = TraceOpt_hiding_prefix(self->opt);
  bool visible;
  // An empty prefix hides nothing (every text begins with it).
  if (prefix != nullptr && prefix[0] != '\0' && std::strncmp(text, prefix, std::strlen(prefix)) == 0) {
    visible = false;
  }
  else {
    // The prefix has priority: the expression is consulted only for names it did not hide. Unless
    // anchored, it may match anywhere in the text, and having no expression means visible.
    regex_t *re = TraceOpt_regexp(self->opt);
    visible = re == nullptr || regexec(re, text, 0, nullptr, 0) == 0;
  }
  std::free(text);
  return visible;
}

// A trace of length 3 has 4 steps, so state indices 0 to 3 and -2 to -5 are valid; -1 would be the
// 1-based step 0 and is refused.
bool TraceMgr_is_label_valid(TraceMgr_ptr self, TraceLabel label)
{
  const int trace = TraceLabel_get_trace(label);
  if (trace < 0 || trace >= TraceMgr_get_size(self)) return false;
  const long s = static_cast<long>(TraceLabel_get_state(label)) + 1;
  const long steps = static_cast<long>(Trace_get_length(TraceMgr_get_trace_at_index(self, trace))) + 1;
  return s != 0 && std::labs(s) <= steps;
}

// Maps a state counted from the end to its place from the start: with length 3, -2 gives 3 and -5
// gives 0. The invalid -1 comes back unchanged, and TraceMgr_get_iterator_from_label reports it.
int TraceMgr_get_abs_index_from_label(TraceMgr_ptr self, TraceLabel label)
{
  const int state = TraceLabel_get_state(label);
  if (state >= -1) return state;
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  return state + static_cast<int>(Trace_get_length(trace)) + 2;
}

TraceIter TraceMgr_get_iterator_from_label(TraceMgr_ptr self, TraceLabel label)
{
  // The step is found by following successor links index times, so the cost grows with the
  // position. An index past the end leaves step null and a negative one skips the loop; both are
  // raised as internal errors, so labels from outside should pass TraceMgr_is_label_valid first.
  Trace_ptr trace = TraceMgr_get_trace_at_index(self, TraceLabel_get_trace(label));
  const int index = TraceMgr_get_abs_index_from_label(self, label);
  TraceIter step = Trace_first_iter(trace);
  for (int i = 0; i < index && step != nullptr; ++i) step = TraceIter_get_next(step);
  if (index < 0 || step == nullptr) {
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
                            "%s:%d:%s: invalid trace number (%d)", __FILE__, __LINE__, __func__, index);
  }
  return step;
}

// Numbers are 1-based and last is included. The run stops at the first trace that fails, leaving
// later ones untried; an empty range such as 2 to 1 succeeds.
int TraceMgr_execute_traces(TraceMgr_ptr self, const CompleteTraceExecutor_ptr executor, int first, int last)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  for (int number = first; number <= last; ++number) {
    if (Trace_execute_trace(env, TraceMgr_get_trace_at_index(self, number - 1), executor) != 0) return 1;
  }
  return 0;
}

int TraceMgr_execute_partial_traces(TraceMgr_ptr self, const PartialTraceExecutor_ptr executor, int first,
                                    int last)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  // Completions are over the model's symbols; without a scalar machine,
  // over the trace's own.
  NodeList_ptr symbols = nullptr;
  // The model's list is looked up once and shared by the whole run.
  if (TamrixEnv_has_value(env, ENV_SEXP_FSM))
    symbols = SexpFsm_get_symbols_list(SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  for (int number = first; number <= last; ++number) {
    Trace_ptr trace = TraceMgr_get_trace_at_index(self, number - 1);
    // The fallback list belongs to the single trace, so the choice is made inside the loop. As
    // with complete traces, the first failure ends the run with 1.
    if (Trace_execute_partial_trace(env, trace, executor, symbols != nullptr ? symbols : Trace_get_symbols(trace)) != 0)
      return 1;
  }
  return 0;
}
