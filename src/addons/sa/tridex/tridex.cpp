// Tridex task files read with the libxml2 push parser in 1024-byte chunks,
// and the history monitors of their failure modes.
#include "addons/sa/tridex/tridex.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "addons/sa/utils/saUtils.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/trace/TraceMgr.h"
#include "core/trans/bdd/BddHold.h"
#include "core/trans/bdd/BddTrans.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

TridexTaskInfo *TRIDEX_task_info = nullptr;
TridexTaskInfo *OCAS_task_info = nullptr;
void (*TRIDEX_chunk_observer)(int size, bool last) = nullptr;

namespace {

// One slot per kind of task file: the record and the name it was read from.
struct TaskSlot {
  std::unique_ptr<TridexTaskInfo> task;
  bool has_file = false;
  std::string file;
};
TaskSlot g_tridex, g_ocas;

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// The push parser, which substitutes no entities, hands an '&' of an
// attribute value on as "&#38;": "a &amp; b" would reach the expression
// parser as "a &#38; b".
std::string attr_text(const unsigned char *v)
{
  std::string r = reinterpret_cast<const char *>(v);
  for (size_t at = r.find("&#38;"); at != std::string::npos; at = r.find("&#38;", at + 1)) r.replace(at, 5, "&");
  return r;
}

const char *attr_value(const unsigned char **attrs, const char *name)
{
  for (int i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2)
    if (std::strcmp(reinterpret_cast<const char *>(attrs[i]), name) == 0)
      return reinterpret_cast<const char *>(attrs[i + 1]);
  return nullptr;
}

bool known_element(const TridexTaskInfo *task, const char *n)
{
  if (task->ocas) return std::strcmp(n, "ocas") == 0 || std::strcmp(n, "fmlist") == 0 || std::strcmp(n, "fm") == 0;
  return std::strcmp(n, "tridex") == 0 || std::strcmp(n, "fmlist") == 0 || std::strcmp(n, "fm") == 0 ||
         std::strcmp(n, "obslist") == 0 || std::strcmp(n, "obs") == 0;
}

// A probability: a whole decimal number from 0 to 1 (blanks around it
// allowed).
bool read_probability(const std::string &text, double *value)
{
  const char *begin = text.c_str();
  char *end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0' || !std::isfinite(v) || v < 0.0 || v > 1.0) return false;
  *value = v;
  return true;
}

void start_element(void *user, const unsigned char *uname, const unsigned char **attrs)
{
  TridexTaskInfo *task = static_cast<TridexTaskInfo *>(user);
  StreamMgr_ptr streams = streams_of(task->env);
  const char *name = reinterpret_cast<const char *>(uname);
  if (std::strcmp(name, "fm") == 0) {
    TridexFailureMode fm;
    bool has_name = false;
    bool has_probability = false;
    std::string probability;
    for (int i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2) {
      const char *a = reinterpret_cast<const char *>(attrs[i]);
      const std::string text = attr_text(attrs[i + 1]);
      const char *v = text.c_str();
      if (std::strcmp(a, "name") == 0) {
        fm.name = v;
        has_name = true;
      }
      else if (std::strcmp(a, "nominal_value") == 0) {
        fm.nominal_value = v;
        fm.has_nominal = true;
      }
      else if (!task->ocas && std::strcmp(a, "probability") == 0) {
        probability = v;
        has_probability = true;
      }
      else if (!task->ocas && std::strcmp(a, "variable") == 0) {
        fm.variable = v;
        fm.has_variable = true;
      }
      else {
        StreamMgr_print_error(streams, "Invalid attribute: %s\n", a);
        task->parse_error = true;
      }
    }
    if (!has_name) {
      StreamMgr_print_error(streams, "Missing attribute: name\n");
      task->parse_error = true;
    }
    if (!fm.has_nominal) {
      StreamMgr_print_error(streams, "Missing attribute: nominal_value\n");
      task->parse_error = true;
    }
    // Checked after the loop: the name may follow the probability.
    if (has_probability && !read_probability(probability, &fm.probability)) {
      StreamMgr_print_error(streams,
                            "Error: task file \"%s\": failure mode \"%s\" has probability \"%s\", not a number "
                            "from 0 to 1\n",
                            task->file.c_str(), fm.name.c_str(), probability.c_str());
      task->parse_error = true;
    }
    // A second entry would give the mode two monitors and two basic events.
    if (has_name && task->fm_index.count(fm.name) != 0) {
      StreamMgr_print_error(streams, "Error: task file \"%s\": failure mode \"%s\" is listed twice\n",
                            task->file.c_str(), fm.name.c_str());
      task->parse_error = true;
      return;
    }
    task->fm_index[fm.name] = task->fms.size();
    task->fms.push_back(std::move(fm));
  }
  else if (!task->ocas && std::strcmp(name, "obs") == 0) {
    TridexObservable obs;
    bool has_name = false;
    for (int i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2) {
      const char *a = reinterpret_cast<const char *>(attrs[i]);
      if (std::strcmp(a, "name") == 0) {
        obs.name = attr_text(attrs[i + 1]);
        has_name = true;
      }
      else {
        StreamMgr_print_error(streams, "Invalid attribute: %s\n", a);
        task->parse_error = true;
      }
    }
    if (!has_name) {
      StreamMgr_print_error(streams, "Missing attribute: name\n");
      task->parse_error = true;
    }
    task->observables.push_back(std::move(obs));
  }
  else if (!known_element(task, name)) {
    StreamMgr_print_error(streams, "Warning: The tag %s is not valid and will be ignored.\n", name);
  }
  (void)attr_value;
}

void end_element(void *user, const unsigned char *uname)
{
  TridexTaskInfo *task = static_cast<TridexTaskInfo *>(user);
  const char *name = reinterpret_cast<const char *>(uname);
  if (!known_element(task, name))
    StreamMgr_print_error(streams_of(task->env), "Warning: The tag %s is not valid and will be ignored.\n", name);
}

void characters(void *, const unsigned char *, int) {}

}  // namespace

int TRIDEX_task_load(TridexTaskInfo *task, const char *file_name)
{
  StreamMgr_ptr streams = streams_of(task->env);
  FILE *f = std::fopen(file_name, "r");
  if (f == nullptr) {
    StreamMgr_print_error(streams, "Error: XML File \"%s\" does not exist\n", file_name);
    return 1;
  }
  xmlParserCtxtPtr ctxt = SA_Utils_parser_create(task, start_element, end_element, characters);
  task->fms.clear();
  task->fm_index.clear();
  task->monitor_index.clear();
  task->observables.clear();
  task->parse_error = false;
  task->file = file_name;
  char buf[1024];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    const bool last = n < sizeof buf;
    if (TRIDEX_chunk_observer != nullptr) TRIDEX_chunk_observer(static_cast<int>(n), last);
    const int rc = xmlParseChunk(ctxt, buf, static_cast<int>(n), last ? 1 : 0);
    if (rc != 0) {
      const xmlError *e = xmlCtxtGetLastError(ctxt);
      if (e != nullptr && e->message != nullptr) {
        std::string msg = e->message;
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        StreamMgr_print_error(streams, "Error: %s at line %lu\n", msg.c_str(), static_cast<unsigned long>(e->line));
      }
      SA_Utils_parser_free(ctxt);
      std::fclose(f);
      return 2;
    }
    if (last) break;
  }
  SA_Utils_parser_free(ctxt);
  if (std::fclose(f) != 0) StreamMgr_print_error(streams, "Warning: could not close XML File \"%s\"\n", file_name);
  return task->parse_error ? 1 : 0;
}

namespace {

// 0 when the slot holds the record of the file the option names.
int read_task_file(TamrixEnv_ptr env, TaskSlot &slot, TridexTaskInfo *&global, bool ocas)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const char *file = OptsHandler_get_string_option_value(opts, ocas ? "sa_ocas_task_file" : "sa_tridex_task_file");
  if (file == nullptr || file == (const char *)OPTION_VALUE_INVALID) {
    StreamMgr_print_error(streams_of(env), ocas ? "Warning: OCAS task file not set\n" : "Warning: TRIDEX task file not set\n");
    return 1;
  }
  if (slot.has_file && slot.file == file && global != nullptr) return 0;
  slot.has_file = false;
  slot.file.clear();
  slot.task = std::make_unique<TridexTaskInfo>();
  slot.task->env = env;
  slot.task->ocas = ocas;
  global = slot.task.get();
  const int r = TRIDEX_task_load(slot.task.get(), file);
  if (r == 2) {
    // A file that does not parse leaves no record behind.
    slot.task.reset();
    global = nullptr;
    return 1;
  }
  if (r == 0) {
    slot.has_file = true;
    slot.file = file;
  }
  return r;
}

int reset_task_file(TaskSlot &slot, TridexTaskInfo *&global)
{
  slot.task.reset();
  global = nullptr;
  slot.has_file = false;
  slot.file.clear();
  return 0;
}

}  // namespace

int TRIDEX_read_task_file(TamrixEnv_ptr env) { return read_task_file(env, g_tridex, TRIDEX_task_info, false); }
int OCAS_read_task_file(TamrixEnv_ptr env) { return read_task_file(env, g_ocas, OCAS_task_info, true); }

int OCAS_task_load(TridexTaskInfo *task, const char *file_name)
{
  task->ocas = true;
  return TRIDEX_task_load(task, file_name);
}

int TRIDEX_reset_task_file(void) { return reset_task_file(g_tridex, TRIDEX_task_info); }
int OCAS_reset_task_file(void) { return reset_task_file(g_ocas, OCAS_task_info); }

const char *TRIDEX_current_task_file(void) { return g_tridex.has_file ? g_tridex.file.c_str() : nullptr; }
const char *OCAS_current_task_file(void) { return g_ocas.has_file ? g_ocas.file.c_str() : nullptr; }

bool SA_ocas_mode(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  const bool ocas = OptsHandler_is_option_registered(opts, "sa_ocas") && OptsHandler_get_bool_option_value(opts, "sa_ocas");
  const bool tridex =
      OptsHandler_is_option_registered(opts, "sa_tridex") && OptsHandler_get_bool_option_value(opts, "sa_tridex");
  return ocas && !tridex;
}

TridexTaskInfo *SA_task_info(TamrixEnv_ptr env) { return SA_ocas_mode(env) ? OCAS_task_info : TRIDEX_task_info; }

const TridexFailureMode *TRIDEX_get_fm_struct_from_fm(const TridexTaskInfo *task, const std::string &fm)
{
  if (task == nullptr) return nullptr;
  auto it = task->fm_index.find(fm);
  return it == task->fm_index.end() ? nullptr : &task->fms[it->second];
}

const char *TRIDEX_get_nominal_value_from_fm(const TridexTaskInfo *task, const std::string &fm)
{
  const TridexFailureMode *r = TRIDEX_get_fm_struct_from_fm(task, fm);
  return r != nullptr && r->has_nominal ? r->nominal_value.c_str() : nullptr;
}

const TridexFailureMode *TRIDEX_get_fm_struct_from_history(const TridexTaskInfo *task, const std::string &monitor)
{
  if (task == nullptr) return nullptr;
  auto it = task->monitor_index.find(monitor);
  return it == task->monitor_index.end() ? nullptr : TRIDEX_get_fm_struct_from_fm(task, it->second);
}

const char *TRIDEX_get_name_from_history(const TridexTaskInfo *task, const std::string &monitor)
{
  const TridexFailureMode *r = TRIDEX_get_fm_struct_from_history(task, monitor);
  return r != nullptr ? r->name.c_str() : nullptr;
}

const char *TRIDEX_get_nominal_value_from_history(const TridexTaskInfo *task, const std::string &monitor)
{
  const TridexFailureMode *r = TRIDEX_get_fm_struct_from_history(task, monitor);
  return r != nullptr && r->has_nominal ? r->nominal_value.c_str() : nullptr;
}

const char *TRIDEX_get_value_from_history(const TridexTaskInfo *task, const std::string &monitor)
{
  const TridexFailureMode *r = TRIDEX_get_fm_struct_from_history(task, monitor);
  if (r == nullptr) return nullptr;
  for (const auto &m : r->monitors)
    if (m.monitor == monitor) return m.value.c_str();
  return nullptr;
}

int TRIDEX_get_number_from_history(const TridexTaskInfo *task, const std::string &monitor)
{
  if (task == nullptr || task->monitor_index.count(monitor) == 0) return 0;
  int n = 0;
  for (const auto &fm : task->fms)
    for (const auto &m : fm.monitors) {
      ++n;
      if (m.monitor == monitor) return n;
    }
  return 0;
}

// ---- History monitors ------------------------------------------------------

namespace {

const char *const kHistoryLayer = "_HISTORY_LAYER_";
const char *const kModelClass = "Model Class";

// Each monitor goes right after the last bit of the variables its failure
// mode reads: a monitor far from its failure mode in the order makes the
// reachable states (where the two are tied) exponential in the monitors.
// With a base order, the variables are put back in it (a commit may have
// reshuffled them to the layers' order) and the monitors placed into it.
void place_monitors(BddEnc_ptr enc, const std::vector<std::pair<node_ptr, Set_t>> &anchors,
                    NodeList_ptr base = nullptr)
{
  NodeList_ptr order = base != nullptr ? NodeList_copy(base) : BddEnc_get_var_ordering(enc, true);
  auto owner = [](node_ptr b) { return node_get_type(b) == BIT ? car(b) : b; };
  std::set<node_ptr> monitors;
  for (const auto &a : anchors) monitors.insert(a.first);
  std::vector<node_ptr> bits;
  for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr b = NodeList_get_elem_at(order, it);
    if (monitors.count(b) == 0) bits.push_back(b);
  }
  NodeList_destroy(order);
  // The anchor of a monitor: the position of the last bit of its dependencies.
  std::map<size_t, std::vector<node_ptr>> after;
  std::vector<node_ptr> at_end;
  for (const auto &a : anchors) {
    long last = -1;
    for (size_t i = 0; i < bits.size(); ++i)
      if (a.second != nullptr && Set_IsMember(a.second, owner(bits[i]))) last = static_cast<long>(i);
    if (last < 0)
      at_end.push_back(a.first);
    else
      after[static_cast<size_t>(last)].push_back(a.first);
  }
  OrdGroups_ptr groups = OrdGroups_create();
  auto add = [&](node_ptr b) { OrdGroups_add_variable(groups, b, OrdGroups_create_group(groups)); };
  for (size_t i = 0; i < bits.size(); ++i) {
    add(bits[i]);
    auto it = after.find(i);
    if (it != after.end())
      for (node_ptr m : it->second) add(m);
  }
  for (node_ptr m : at_end) add(m);
  BddEnc_force_order(enc, groups);
  OrdGroups_destroy(groups);
}

struct MonitorSlot {
  bool layer_added = false;
  bool module_created = false;
  bool committed_bdd = false;
  bool sexp_merged = false;
  bool bdd_merged = false;
  int hist_counter = 0;
  bool history_added[3] = {false, false, false};
  bool committed_be = false;
  bool be_merged = false;
  // Every monitor watches a Boolean state or input variable of the model
  // (the monitor, its failure mode, and whether it lags one step).
  bool var_monitors_only = true;
  struct VarMonitor {
    node_ptr h, f;
    bool input_dep;
  };
  std::vector<VarMonitor> var_monitors;
  SexpFsm_ptr monitor_fsm = nullptr;
  std::string task_file;
};

MonitorSlot g_slot;

// The model symbol printed as name: a DEFINE first, then a variable.
node_ptr find_model_symbol(TamrixEnv_ptr env, SymbTable_ptr st, const std::string &name)
{
  node_ptr id = get_var_from_string(env, name.c_str());
  if (id == nullptr) return nullptr;
  if (SymbTable_is_symbol_define(st, id)) return id;
  if (SymbTable_is_symbol_var(st, id)) return id;
  return nullptr;
}

// Whether the dependencies of a symbol (its monitor's anchor too) hold an input.
bool has_input(SymbTable_ptr st, Set_t deps)
{
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    if (SymbTable_is_symbol_input_var(st, static_cast<node_ptr>(Set_GetMember(deps, it)))) return true;
  return false;
}

const char *const kDetHistoryLayer = "_DET_HISTORY_LAYER_";

// The monitors in the Boolean and BE machines of the environment, in place
// (as the scalar one), so that properties taking the environment's machines
// see them. False after a printed error.
bool merge_be_monitors(TamrixEnv_ptr env)
{
  StreamMgr_ptr streams = streams_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr bdd = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  if (!TamrixEnv_has_value(env, ENV_BE_ENCODER) || !TamrixEnv_has_value(env, ENV_BE_FSM) ||
      !TamrixEnv_has_value(env, ENV_BOOL_FSM)) {
    StreamMgr_print_error(streams, "Error: the BMC model is not built\n");
    return false;
  }
  BeEnc_ptr be = BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER));
  BoolEnc_ptr boolenc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd));
  if (!g_slot.committed_be) {
    if (!SymbTable_has_layer(st, kDetHistoryLayer)) {
      SymbTable_create_layer(st, kDetHistoryLayer, SYMB_LAYER_POS_BOTTOM);
      SymbTable_layer_add_to_class(st, kDetHistoryLayer, nullptr);
    }
    if (!BaseEnc_layer_occurs(BASE_ENC(be), kHistoryLayer)) BaseEnc_commit_layer(BASE_ENC(be), kHistoryLayer);
    g_slot.committed_be = true;
  }
  if (!g_slot.be_merged) {
    SymbLayer_ptr det = SymbTable_get_layer(st, kDetHistoryLayer);
    BoolSexpFsm_ptr mon = BoolSexpFsm_create_from_scalar_fsm(g_slot.monitor_fsm, bdd, det);
    for (BaseEnc_ptr e : {BASE_ENC(boolenc), BASE_ENC(bdd), BASE_ENC(be)})
      if (!BaseEnc_layer_occurs(e, kDetHistoryLayer)) BaseEnc_commit_layer(e, kDetHistoryLayer);
    SexpFsm_apply_synchronous_product(SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)), SEXP_FSM(mon));
    BeFsm_ptr mon_be = BeFsm_create_from_sexp_fsm(be, mon);
    BeFsm_ptr model = BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM));
    BeFsm_apply_synchronous_product(model, mon_be);
    BeFsm_destroy(mon_be);
    SexpFsm_destroy(SEXP_FSM(mon));
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    if (traces != nullptr) TraceExec_register_sat_executors(traces, model, be, bdd);
    g_slot.be_merged = true;
  }
  return true;
}

// The BDD machine of the monitor module when every monitor watches a
// Boolean variable: the same init and relation the machine builder makes
// from it, read off the variables' indices. Monitors sit next to their
// failure modes in the order, so their whole relation is a few nodes per
// monitor and is kept as one cluster.
BddFsm_ptr var_monitor_fsm(TamrixEnv_ptr env, BddEnc_ptr enc)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  auto var = [&](node_ptr name) { return bdd_new_var_with_index(dd, BddEnc_get_var_index_from_name(enc, name)); };
  auto next = [&](node_ptr name) { return var(NodeMgr_find_node(nodes, NEXT, name, nullptr)); };
  BddHold init(dd, bdd_true(dd)), trans(dd, bdd_true(dd));
  // From the last monitor up: each conjunction then adds its nodes above.
  for (auto it = g_slot.var_monitors.rbegin(); it != g_slot.var_monitors.rend(); ++it) {
    BddHold h(dd, var(it->h)), h1(dd, next(it->h));
    // init(h) := FALSE; next(h) := h | f  or  init(h) := f; next(h) := h | next(f)
    BddHold f(dd, it->input_dep ? var(it->f) : next(it->f));
    BddHold i(dd, nullptr);
    if (it->input_dep) {
      i.reset(bdd_not(dd, h.get()));
    } else {
      BddHold f0(dd, var(it->f));
      i.reset(bdd_iff(dd, h.get(), f0.get()));
    }
    init.reset(bdd_and(dd, init.get(), i.get()));
    BddHold any(dd, bdd_or(dd, h.get(), f.get()));
    BddHold t(dd, bdd_iff(dd, h1.get(), any.get()));
    trans.reset(bdd_and(dd, trans.get(), t.get()));
  }
  ClusterList_ptr clusters = ClusterList_create(dd);
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_trans(c, dd, trans.get());
  ClusterList_append_cluster(clusters, c);
  BddHold s(dd, BddEnc_get_state_vars_cube(enc)), in(dd, BddEnc_get_input_vars_cube(enc)),
      n(dd, BddEnc_get_next_state_vars_cube(enc));
  ClusterOptions_ptr options = ClusterOptions_create(opts);
  BddTrans_ptr bt = BddTrans_create(dd, clusters, s.get(), in.get(), n.get(), TRANS_TYPE_MONOLITHIC, options);
  ClusterOptions_destroy(options);
  ClusterList_destroy(clusters);
  BddHold t(dd, bdd_true(dd));
  return BddFsm_create(enc, init.get(), t.get(), t.get(), bt, JusticeList_create(dd), CompassionList_create(dd));
}

}  // namespace

int TRIDEX_add_history_vars(TamrixEnv_ptr env, int kind)
{
  StreamMgr_ptr streams = streams_of(env);
  if (kind < 0 || kind > 2) {
    StreamMgr_print_error(streams, "Error: no failure monitors for engine kind %d\n", kind);
    return 1;
  }
  if (g_slot.history_added[kind]) return 0;
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  TridexTaskInfo *task = SA_task_info(env);
  if (task == nullptr) return 1;

  if (!g_slot.layer_added) {
    SymbTable_create_layer(st, kHistoryLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, kHistoryLayer, kModelClass);
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    if (traces != nullptr) TraceMgr_register_layer(traces, kHistoryLayer);
    g_slot.layer_added = true;
  }
  SymbLayer_ptr layer = SymbTable_get_layer(st, kHistoryLayer);
  std::vector<std::pair<node_ptr, Set_t>> anchors;
  struct AnchorsRelease {
    std::vector<std::pair<node_ptr, Set_t>> &a;
    ~AnchorsRelease()
    {
      for (auto &x : a)
        if (x.second != nullptr) Set_ReleaseSet(x.second);
    }
  } anchors_release{anchors};
  if (!g_slot.module_created) {
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    for (auto &fm : task->fms) {
      node_ptr f = find_model_symbol(env, st, fm.name);
      if (f == nullptr) {
        // No monitor: the failure mode cannot be observed in this model.
        StreamMgr_print_error(streams, "\nHistory variable not found: %s\n", fm.name.c_str());
        continue;
      }
      // OCAS monitors too take the input-dependent form only for a failure
      // mode that reads inputs: for a state failure mode it would lag one
      // step behind and report event states as reachable without failures.
      Set_t deps = Formula_GetDependencies(st, f, nullptr);
      anchors.emplace_back(nullptr, deps);
      const bool input_dep = has_input(st, deps);
      const bool boolean_var = (SymbTable_is_symbol_state_var(st, f) || SymbTable_is_symbol_input_var(st, f)) &&
                               SymbType_is_boolean(SymbTable_get_var_type(st, f));
      if (!boolean_var) g_slot.var_monitors_only = false;
      node_ptr h = nullptr;
      std::string hname;
      do {
        ++g_slot.hist_counter;
        hname = "_hist_var_" + std::to_string(g_slot.hist_counter) + "_" + string_replace_dot(fm.name) + "_TRUE";
        h = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, hname.c_str()));
      } while (SymbTable_is_symbol_declared(st, h));
      fm.monitors.push_back({"TRUE", hname});
      task->monitor_index[hname] = fm.name;
      SymbLayer_declare_state_var(layer, h, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      anchors.back().first = h;
      g_slot.var_monitors.push_back({h, f, input_dep});
      FlatHierarchy_add_var(fh, h);
      node_ptr fe = Compile_FlattenSexpExpandDefine(st, f, nullptr);
      if (input_dep) {
        // init(h) := FALSE; next(h) := h ? TRUE : f
        FlatHierarchy_add_init(fh, ExprMgr_not(exprs, h));
        FlatHierarchy_add_trans(fh, ExprMgr_iff(exprs, ExprMgr_next(exprs, h, st), ExprMgr_or(exprs, h, fe)));
      }
      else {
        // init(h) := f; next(h) := h ? TRUE : next(f)
        FlatHierarchy_add_init(fh, ExprMgr_iff(exprs, h, fe));
        node_ptr nf = Compile_FlattenSexpExpandDefine(st, ExprMgr_next(exprs, f, st), nullptr);
        FlatHierarchy_add_trans(fh, ExprMgr_iff(exprs, ExprMgr_next(exprs, h, st), ExprMgr_or(exprs, h, nf)));
      }
    }
    FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
    g_slot.monitor_fsm = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    FlatHierarchy_destroy(fh);
    g_slot.module_created = true;
    const char *from = task->ocas ? OCAS_current_task_file() : TRIDEX_current_task_file();
    g_slot.task_file = from != nullptr ? from : "";
  }
  if (!g_slot.committed_bdd) {
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kHistoryLayer);
    BaseEnc_commit_layer(BASE_ENC(enc), kHistoryLayer);
    if (!anchors.empty()) place_monitors(enc, anchors);
    g_slot.committed_bdd = true;
  }
  if (!g_slot.sexp_merged) {
    SexpFsm_ptr model = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    // In place, so that properties holding the model's machine see the monitors.
    if (model != nullptr) SexpFsm_apply_synchronous_product(model, g_slot.monitor_fsm);
    g_slot.sexp_merged = true;
  }
  // Whatever the engine, the monitors are now variables of the BDD
  // encoding: a BDD machine left without them would keep their next values
  // free, and its images and traces (simulate, BDD counterexamples, -e)
  // would leave the state space.
  if (!g_slot.bdd_merged) {
    BddFsm_ptr model =
        TamrixEnv_has_value(env, ENV_BDD_FSM) ? BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)) : nullptr;
    if (model != nullptr) {
      FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
      OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
      BddFsm_ptr mon = g_slot.var_monitors_only ? var_monitor_fsm(env, enc)
                                                : FsmBuilder_create_bdd_fsm(builder, enc, g_slot.monitor_fsm,
                                                                            static_cast<TransType>(get_partition_method(opts)));
      // The monitors' relation is small and tied to the failure modes'
      // bits: joined with the model's last cluster while both stay under
      // the clustering threshold, each image takes one conjunction less.
      BddFsm_apply_synchronous_product_joined(model, mon, get_image_cluster_size(opts));
      BddFsm_destroy(mon);
    }
    g_slot.bdd_merged = true;
  }
  if (kind == 1) return merge_be_monitors(env) ? (g_slot.history_added[kind] = true, 0) : 1;
  if (kind == 2) {
    // The SMT machine is the scalar one, merged above; the global SMT
    // encoding (trace executors, evaluator) needs the monitor variables.
    // Encoders made later take the layer from the Boolean encoding.
    ZolvEnc_ptr global = Zolv_get_zolv_encoding(env);
    if (global != nullptr && !BaseEnc_layer_occurs(BASE_ENC(global), kHistoryLayer))
      BaseEnc_commit_layer(BASE_ENC(global), kHistoryLayer);
    g_slot.history_added[kind] = true;
    return 0;
  }
  g_slot.history_added[kind] = true;
  return 0;
}

bool TRIDEX_history_vars_added(int kind) { return kind >= 0 && kind < 3 && g_slot.history_added[kind]; }

const char *TRIDEX_monitors_task_file(void) { return g_slot.module_created ? g_slot.task_file.c_str() : nullptr; }

namespace {

struct FutureSlot {
  bool declared = false;
  bool committed_bdd = false;
  int counter = 0;
  int define_counter = 0;
  bool added[3] = {false, false, false};
  std::vector<TridexFutureMonitor> monitors;
};

FutureSlot g_future;

const char *const kFutureLayer = "_FUTURE_LAYER_";

// A fresh DOT name "<base>_<n>_<rest>", the counter moved past taken names.
node_ptr fresh_name(TamrixEnv_ptr env, SymbTable_ptr st, int *counter, const char *base, const std::string &rest)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr n = nullptr;
  do {
    ++*counter;
    const std::string text = std::string(base) + "_" + std::to_string(*counter) + "_" + rest;
    n = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, text.c_str()));
  } while (SymbTable_is_symbol_declared(st, n));
  return n;
}

}  // namespace

int TRIDEX_add_future_vars(TamrixEnv_ptr env, int kind)
{
  StreamMgr_ptr streams = streams_of(env);
  if (kind != 0) {
    StreamMgr_print_error(streams, "Error: future monitors are built for the BDD engine only\n");
    return 1;
  }
  if (g_future.added[kind]) return 0;
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  TridexTaskInfo *task = SA_task_info(env);
  if (task == nullptr) return 1;
  std::vector<std::pair<node_ptr, Set_t>> anchors;
  struct AnchorsRelease {
    std::vector<std::pair<node_ptr, Set_t>> &a;
    ~AnchorsRelease()
    {
      for (auto &x : a)
        if (x.second != nullptr) Set_ReleaseSet(x.second);
    }
  } anchors_release{anchors};
  if (!g_future.declared) {
    // No failure DEFINE per failure mode: over model variables alone it
    // would enter every trace, which sessions without these monitors
    // could not read back.
    if (!SymbTable_has_layer(st, kFutureLayer)) {
      SymbTable_create_layer(st, kFutureLayer, SYMB_LAYER_POS_BOTTOM);
    }
    SymbLayer_ptr layer = SymbTable_get_layer(st, kFutureLayer);
    for (const auto &fm : task->fms) {
      node_ptr f = find_model_symbol(env, st, fm.name);
      if (f == nullptr) {
        StreamMgr_print_error(streams, "WARNING (fault variable not found): %s\n", fm.name.c_str());
        continue;
      }
      const std::string part = string_replace_dot(fm.name) + "_TRUE_Future_FM";
      TridexFutureMonitor m;
      m.fm = fm.name;
      m.var = fresh_name(env, st, &g_future.counter, "_hist_var", part);
      m.failure = Compile_FlattenSexpExpandDefine(st, f, nullptr);
      Set_t deps = Formula_GetDependencies(st, f, nullptr);
      anchors.emplace_back(nullptr, deps);
      m.input_dep = has_input(st, deps);
      SymbLayer_declare_state_var(layer, m.var, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      node_ptr def = fresh_name(env, st, &g_future.define_counter, "_def_future", part);
      SymbLayer_declare_define(layer, def, nullptr,
                               m.input_dep ? ExprMgr_not(exprs, m.var) : ExprMgr_iff(exprs, m.var, m.failure));
      anchors.back().first = m.var;
      g_future.monitors.push_back(m);
    }
    g_future.declared = true;
  }
  if (!g_future.committed_bdd) {
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kFutureLayer);
    BaseEnc_commit_layer(BASE_ENC(enc), kFutureLayer);
    if (!anchors.empty()) place_monitors(enc, anchors);
    g_future.committed_bdd = true;
  }
  g_future.added[kind] = true;
  return 0;
}

bool TRIDEX_future_vars_added(int kind) { return kind >= 0 && kind < 3 && g_future.added[kind]; }

const std::vector<TridexFutureMonitor> &TRIDEX_future_monitors(void) { return g_future.monitors; }

namespace {

// Guess monitors: one frozen Boolean per observable, unconstrained, so the
// machines need no product; the variables only enter the encodings.
struct GuessSlot {
  bool layer_added = false;
  bool declared = false;
  bool committed_bdd = false;
  int counter = 0;
  bool added[3] = {false, false, false};
};

GuessSlot g_guess;

const char *const kGuessLayer = "_GUESS_LAYER_";

// Observable names are expressions ("!flow"); the guess variable's name
// keeps only identifier characters so that formulas over it parse.
std::string guess_name_part(const std::string &text)
{
  std::string r = text;
  for (char &c : r)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return r;
}

}  // namespace

int TRIDEX_add_guess_vars(TamrixEnv_ptr env, int kind)
{
  StreamMgr_ptr streams = streams_of(env);
  if (kind < 0 || kind > 2) {
    StreamMgr_print_error(streams, "Error: no guess monitors for engine kind %d\n", kind);
    return 1;
  }
  if (g_guess.added[kind]) return 0;
  if (kind == 1 && !TamrixEnv_has_value(env, ENV_BE_ENCODER)) {
    StreamMgr_print_error(streams, "Error: the BMC model is not built\n");
    return 1;
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  TridexTaskInfo *task = SA_task_info(env);
  if (task == nullptr) return 1;
  if (!g_guess.layer_added) {
    SymbTable_create_layer(st, kGuessLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, kGuessLayer, kModelClass);
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    if (traces != nullptr) TraceMgr_register_layer(traces, kGuessLayer);
    g_guess.layer_added = true;
  }
  if (!g_guess.declared) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, kGuessLayer);
    for (auto &obs : task->observables) {
      node_ptr g = nullptr;
      std::string gname;
      do {
        ++g_guess.counter;
        gname = "_guess_var_" + std::to_string(g_guess.counter) + "_" + guess_name_part(obs.name);
        g = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, gname.c_str()));
      } while (SymbTable_is_symbol_declared(st, g));
      obs.guess_var = gname;
      SymbLayer_declare_frozen_var(layer, g, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    }
    g_guess.declared = true;
  }
  if (!g_guess.committed_bdd) {
    // Committed last, so that nothing moves; then each guess variable goes
    // after the variables its observable reads (the detection condition
    // ties the two), the rest of the order kept.
    NodeList_ptr before = BddEnc_get_var_ordering(enc, true);
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))), kGuessLayer);
    sa_commit_bdd_layer_last(enc, kGuessLayer);
    std::vector<std::pair<node_ptr, Set_t>> anchors;
    ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    for (const auto &obs : task->observables) {
      node_ptr g = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, obs.guess_var.c_str()));
      Set_t deps = nullptr;
      // An observable that does not parse is reported by its command.
      (void)ErrorMgr_protect(errors, [&] {
        const char *words[] = {"guess", obs.name.c_str()};
        node_ptr parsed = nullptr;
        if (Parser_ReadCmdFromString(env, 2, words, "SIMPWFF ", ";\n", &parsed) == 0 && parsed != nullptr &&
            node_get_type(parsed) == SIMPWFF)
          deps = Formula_GetDependencies(st, Compile_FlattenSexp(st, car(parsed), nullptr), nullptr);
      });
      anchors.emplace_back(g, deps);
    }
    if (!anchors.empty()) place_monitors(enc, anchors, before);
    for (auto &a : anchors)
      if (a.second != nullptr) Set_ReleaseSet(a.second);
    NodeList_destroy(before);
    g_guess.committed_bdd = true;
  }
  // Frozen and unconstrained, the guess variables need no transitions:
  // the SAT engine needs them in its encoding, the SMT engine in the
  // global SMT encoding (encoders made later take the layer from the
  // Boolean encoding), and no machine is rebuilt.
  if (kind == 1) {
    BaseEnc_ptr be = BASE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER));
    if (!BaseEnc_layer_occurs(be, kGuessLayer)) BaseEnc_commit_layer(be, kGuessLayer);
  }
  if (kind == 2) {
    ZolvEnc_ptr global = Zolv_get_zolv_encoding(env);
    if (global != nullptr && !BaseEnc_layer_occurs(BASE_ENC(global), kGuessLayer))
      BaseEnc_commit_layer(BASE_ENC(global), kGuessLayer);
  }
  g_guess.added[kind] = true;
  return 0;
}

bool TRIDEX_guess_vars_added(int kind) { return kind >= 0 && kind < 3 && g_guess.added[kind]; }

void TRIDEX_monitors_quit(void)
{
  if (g_slot.monitor_fsm != nullptr) SexpFsm_destroy(g_slot.monitor_fsm);
  g_slot = MonitorSlot();
  g_guess = GuessSlot();
  g_future = FutureSlot();
}
