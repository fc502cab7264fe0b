// The SMV trace plugin. Values are tied by INVAR for state and frozen
// variables (at the counter's step) and by TRANS for inputs (at the
// transition into their step, so the input that leaves the last state is
// the one that enters the step after the loop start).
#include "addons/kesto/trace_plugin/TraceKestoSmv.h"

#include "addons/kesto/trace_plugin/TraceKestoData.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "core/compile/HrcNode.h"
#include "core/node/node.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/hrc/dumpers/HrcDumper.h"
#include "core/hrc/dumpers/HrcDumperSmv.h"
#include "core/hrc/hrc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

struct TraceKestoSmv_TAG {
  INHERITS_FROM(TracePlugin);
};

namespace {

void smv_finalize(Object_ptr object, void *)
{
  trace_plugin_deinit(TRACE_PLUGIN(object));
  FREE(object);
}

struct Builder {
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr num(int v) { return find(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr atom(const char *t) { return sym_intern(env, t); }
  // A flattened name as the model text writes it: the empty top context
  // dropped. Walked down the left spine and rebuilt on the way back, so a
  // deep name costs no native stack.
  node_ptr local(node_ptr s)
  {
    std::vector<node_ptr> spine;
    while (s != nullptr && (node_get_type(s) == DOT || node_get_type(s) == ARRAY)) {
      if (node_get_type(s) == DOT && car(s) == nullptr) {
        s = cdr(s);
        break;
      }
      spine.push_back(s);
      s = car(s);
    }
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) s = find(node_get_type(*it), s, cdr(*it));
    return s;
  }
};

std::string component_file(TracePlugin_ptr p, TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, TRACE_KESTO_CURRENT_COMPONENT))
    return "trace_" + std::to_string(Trace_get_id(p->trace)) + ".smv";
  char *t = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                        (node_ptr)TamrixEnv_get_value(env, TRACE_KESTO_CURRENT_COMPONENT));
  std::string s = t != nullptr ? t : "";
  std::free(t);
  return s + ".smv";
}

int smv_action(const TracePlugin_ptr p)
{
  Trace_ptr trace = p->trace;
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  Builder b{env, (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR)};
  SymbTable_ptr st = Trace_get_symb_table(trace);
  const int n_states = (int)Trace_get_length(trace) + 1;

  // The counter's names must be free, or the written model redeclares them.
  for (const char *own : {"_state", "_LAST_STATE", "_LOOPBACK_STATE"})
    if (SymbTable_is_symbol_declared(st, b.find(DOT, nullptr, b.atom(own)))) {
      StreamMgr_print_error(streams, "Error: the trace has a symbol named %s: no SMV model of it is written\n", own);
      return 1;
    }
  HrcNode_ptr main = HrcNode_create(env);
  struct Release {
    HrcNode_ptr h;
    ~Release() { HrcNode_destroy(h); }
  } release{main};
  HrcNode_set_symbol_table(main, st);
  HrcNode_set_name(main, b.atom("main"));

  node_ptr state = b.atom("_state"), last = b.atom("_LAST_STATE"), loop = b.atom("_LOOPBACK_STATE");
  node_ptr stutter = b.find(DOT, nullptr, b.atom("stutter"));
  // A counter of one value would be read as a constant: a trace of one state
  // is written as that state twice, the second repeating itself.
  const int n_model = n_states > 1 ? n_states : 2;
  HrcNode_add_state_variable(main, NodeMgr_cons(b.nodes, state, b.find(TWODOTS, b.num(1), b.num(n_model))));
  HrcNode_add_define(main, NodeMgr_cons(b.nodes, last, b.num(n_model)));

  // Declarations, from the trace's own symbols.
  // Private data: the model shows the ports, not the check's own symbols.
  TraceKestoData_ptr data = TraceKestoData_from_env(env);
  struct DataRelease {
    TraceKestoData_ptr d;
    ~DataRelease() { TraceKestoData_destroy(d); }
  } data_release{data};
  auto wanted = [&](node_ptr s) {
    return s != stutter && trace_plugin_is_visible_symbol(p, s) && TraceKestoData_is_model_symbol(data, s);
  };
  TraceSymbolIterator sit;
  node_ptr s;
  Trace_symbols_iter(&sit, trace, TRACE_ITER_F_VARS);
  while (Trace_symbols_iter_fetch(&sit, &s))
    if (wanted(s))
      HrcNode_add_frozen_variable(main, NodeMgr_cons(b.nodes, b.local(s),
                                                     SymbType_to_node(SymbTable_get_var_type(st, s), b.nodes)));
  Trace_symbols_iter(&sit, trace, TRACE_ITER_S_VARS);
  while (Trace_symbols_iter_fetch(&sit, &s))
    if (wanted(s))
      HrcNode_add_state_variable(main, NodeMgr_cons(b.nodes, b.local(s),
                                                    SymbType_to_node(SymbTable_get_var_type(st, s), b.nodes)));
  Trace_symbols_iter(&sit, trace, TRACE_ITER_I_VARS);
  while (Trace_symbols_iter_fetch(&sit, &s))
    if (wanted(s))
      HrcNode_add_input_variable(main, NodeMgr_cons(b.nodes, b.local(s),
                                                    SymbType_to_node(SymbTable_get_var_type(st, s), b.nodes)));

  // The steps' values; a trace without a loop ends in its last step
  // repeated.
  int loop_start = n_model - 1;
  int i = 1;
  for (TraceIter step = Trace_first_iter(trace); step != nullptr; step = TraceIter_get_next(step), ++i) {
    if (i < n_states && Trace_step_is_loopback(trace, step)) loop_start = i;
    TraceStepIterator it;
    node_ptr symbol, value;
    Trace_step_iter(&it, trace, step, TRACE_ITER_SF_VARS);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (!wanted(symbol)) continue;
      for (int at = i; at <= (n_states == 1 ? 2 : i); ++at)
        HrcNode_add_invar_expr(main, b.find(IMPLIES, b.find(EQUAL, state, b.num(at)),
                                            b.find(EQUAL, b.local(symbol), value)));
    }
    if (i == 1) continue;  // no transition leads into the first step
    Trace_step_iter(&it, trace, step, TRACE_ITER_I_VARS);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (!wanted(symbol)) continue;
      HrcNode_add_trans_expr(main, b.find(IMPLIES, b.find(EQUAL, b.find(NEXT, state, nullptr), b.num(i)),
                                          b.find(EQUAL, b.local(symbol), value)));
    }
  }
  HrcNode_add_define(main, NodeMgr_cons(b.nodes, loop, b.num(loop_start)));
  HrcNode_add_init_assign_expr(main, b.find(ASSIGN, state, b.num(1)));
  HrcNode_add_next_assign_expr(
      main, b.find(ASSIGN, state,
                   b.find(IFTHENELSE, b.find(COLON, b.find(EQUAL, state, last), b.find(PLUS, loop, b.num(1))),
                          b.find(PLUS, state, b.num(1)))));

  const std::string name = component_file(p, env);
  // Never over an existing file: "<component>.smv" is also the name of the
  // component's own implementation. O_EXCL tests and creates in one step.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  FILE *out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (out == nullptr) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (e == EEXIST) StreamMgr_print_error(streams, "Error: will not overwrite file '%s'.\n", name.c_str());
    else StreamMgr_print_error(streams, "Error: cannot write file %s: %s\n", name.c_str(), std::strerror(e));
    return 1;
  }
  // The dumper owns the file: destroying it closes the file.
  HrcDumper_ptr dumper = HRC_DUMPER(HrcDumperSmv_create(env, out));
  struct Close {
    HrcDumper_ptr d;
    ~Close() { HrcDumper_destroy(d); }
  } close{dumper};
  HrcDumper_enable_mod_suffix(dumper, false);
  HrcDumper_enable_indentation(dumper, true);
  Hrc_DumpModel(main, dumper);
  return 0;
}

}  // namespace

TraceKestoSmv_ptr TraceKestoSmv_create(void)
{
  TraceKestoSmv_ptr self = ALLOC(struct TraceKestoSmv_TAG, 1);
  trace_plugin_init(TRACE_PLUGIN(self), TRACE_KESTO_SMV_DESC);
  OBJECT(self)->finalize = smv_finalize;
  TRACE_PLUGIN(self)->action = smv_action;
  return self;
}

void TraceKestoSmv_destroy(TraceKestoSmv_ptr self) { TracePlugin_destroy(TRACE_PLUGIN(self)); }
