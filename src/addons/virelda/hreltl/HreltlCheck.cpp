// The satisfiability check of HRELTL specifications: the discrete fragment
// is written as one SMV module whose single LTL property is the negated
// conjunction of the constraints, and the framework's own engines decide
// that property in process (a violation is a witness of the constraints).
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "addons/zolvane/zolvane.h"
#include "core/bmc/bmc.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/dd/dd.h"
#include "core/enc/enc.h"
#include "core/fsm/fsm.h"
#include "core/hrc/hrc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/propPkg.h"
#include "core/simulate/simulate.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env)
{
  return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
}
OptsHandler_ptr opts_of(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}
NodeMgr_ptr nodemgr_of(TamrixEnv_ptr env)
{
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

bool model_state_empty(void)
{
  return cmps == nullptr || cmp_struct_get_read_model(cmps) == 0;
}

// Empties the environment's model state: model, hierarchy, symbol table,
// encodings, machines, properties, traces and decision diagrams; the node
// package and the options stay, so specifications in hand stay valid.
void (*model_reset_hook)(TamrixEnv_ptr env) = nullptr;
// Called last, when the packages are up again.
void (*model_ready_hook)(TamrixEnv_ptr env) = nullptr;

}  // namespace

void Hreltl_reset_model_state(TamrixEnv_ptr env)
{
  if (model_reset_hook != nullptr) model_reset_hook(env);
  Zolvane_quit(env);
  TracePkg_quit(env);
  PropPkg_quit(env);
  Bmc_Quit(env);
  Simulate_Pkg_quit(env);
  Fsm_quit();
  Enc_quit_encodings(env);
  Compile_quit(env);
  Hrc_quit(env);
  Parser_Quit(env);
  Dd_quit(env);
  Parser_Init(env);
  Hrc_init(env);
  Compile_init(env);
  Hreltl_register_flattener(env);
  Dd_init(env);
  OptsHandler_ptr opts = opts_of(env);
  if (opt_dynamic_reorder(opts))
    dd_autodyn_enable(DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR)), get_reorder_method(opts));
  Enc_init_encodings(env);
  Fsm_init();
  PropPkg_init(env);
  TracePkg_init(env);
  Simulate_Pkg_init(env);
  Zolvane_init(env);
  if (model_ready_hook != nullptr) model_ready_hook(env);
}

namespace {

bool is_kind_in(node_ptr n, int kind)
{
  // Iterative: constraints can be deep.
  std::vector<node_ptr> todo{n};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    const int t = node_get_type(e);
    if (t == kind) return true;
    if (t == ATOM || t == NUMBER || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD ||
        t == NUMBER_FRAC || t == NUMBER_REAL || t == NUMBER_EXP || t == FAILURE)
      continue;
    todo.push_back(car(e));
    todo.push_back(cdr(e));
  }
  return false;
}

int run(TamrixEnv_ptr env, std::initializer_list<const char *> words)
{
  std::vector<const char *> argv(words);
  return Cmd_CommandExecuteArgv(env, (int)argv.size(), argv.data());
}

}  // namespace

void Hreltl_set_model_reset_hook(void (*hook)(TamrixEnv_ptr env)) { model_reset_hook = hook; }
void Hreltl_set_model_ready_hook(void (*hook)(TamrixEnv_ptr env)) { model_ready_hook = hook; }

HreltlFragment hreltl_decide_fragment(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = Hreltl_get_environment(spec);
  std::vector<node_ptr> names;
  for (node_ptr l : {Hreltl_get_state_vars(spec), Hreltl_get_input_vars(spec),
                     Hreltl_get_frozen_vars(spec)})
    for (; l != nullptr; l = cdr(l)) names.push_back(car(l));
  bool infinite = false;
  for (node_ptr v : names) {
    const int t = node_get_type(Hreltl_get_type(spec, v));
    if (t == CONTINUOUS || t == HRELTL_EVENT) return HRELTL_FRAG_HRELTL;
    if (t == INTEGER || t == REAL) infinite = true;
  }
  (void)env;
  std::vector<node_ptr> exprs;
  for (node_ptr l = Hreltl_get_constraints(spec); l != nullptr; l = cdr(l)) exprs.push_back(car(l));
  for (node_ptr l = Hreltl_get_defines(spec); l != nullptr; l = cdr(l))
    exprs.push_back(Hreltl_get_define_body(spec, car(l)));
  // Derivatives and STEP speak of continuous time: only the discretisation
  // gives them a meaning over discrete steps.
  for (node_ptr x : exprs)
    if (is_kind_in(x, HRELTL_DER) || is_kind_in(x, HRELTL_STEP)) return HRELTL_FRAG_HRELTL;
  for (node_ptr x : exprs)
    if (is_kind_in(x, HRELTL_TIME_UNTIL)) return HRELTL_FRAG_TIME_UNTIL;
  return infinite ? HRELTL_FRAG_LTL_SMT : HRELTL_FRAG_LTL;
}

int hreltl_check_satisfiability(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true)
{
  return hreltl_check_satisfiability_witness(env, spec, exact, quiet, algorithm, preferred, go_on_true, nullptr,
                                             nullptr);
}

int hreltl_check_satisfiability_witness(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                        HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true,
                                        HreltlWitnessCallback witness, void *data)
{
  (void)preferred;
  StreamMgr_ptr streams = streams_of(env);
  NodeMgr_ptr nm = nodemgr_of(env);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);

  // 1. The conjunction, simplified over the constants.
  node_ptr conj = nullptr;
  bool has_false = false, all_true = true;
  for (node_ptr l = Hreltl_get_constraints(spec); l != nullptr; l = cdr(l)) {
    node_ptr c = car(l);
    if (node_get_type(c) == TRUE) continue;
    all_true = false;
    if (node_get_type(c) == FALSE) has_false = true;
    conj = conj == nullptr ? c : NodeMgr_find_node(nm, AND, c, conj);
  }
  if (has_false) {
    Hreltl_set_status(spec, HRELTL_STATUS_UNSAT);
    return 0;
  }
  if (all_true && !go_on_true) {
    Hreltl_set_status(spec, HRELTL_STATUS_VALID);
    return 0;
  }
  if (conj == nullptr) conj = NodeMgr_find_node(nm, TRUE, nullptr, nullptr);

  const HreltlFragment frag = hreltl_decide_fragment(spec);
  if (frag == HRELTL_FRAG_HRELTL || frag == HRELTL_FRAG_TIME_UNTIL) {
    StreamMgr_print_error(streams,
                          "Specifications with continuous variables or time_until are not "
                          "decided in this version.\n");
    return 1;
  }
  if (frag == HRELTL_FRAG_LTL_SMT &&
      (algorithm == HRELTL_ALG_BDD || algorithm == HRELTL_ALG_FAIR_BDD ||
       algorithm == HRELTL_ALG_IC3)) {
    StreamMgr_print_error(streams,
                          "Algorithm '%s' needs finite variables; integer and real variables "
                          "are decided with bmc.\n",
                          algorithm == HRELTL_ALG_IC3 ? "ic3" : "bdd");
    return 1;
  }

  if (!model_state_empty()) {
    if (cmp_struct_get_flatten_hrc(cmps)) StreamMgr_print_error(streams, "The hierarchy has already been flattened.\n");
    if (cmp_struct_get_encode_variables(cmps)) StreamMgr_print_error(streams, "The variables appear to be already built.\n");
  }
  Hreltl_reset_model_state(env);

  // The working model: the specification's declarations and one property.
  Hreltl_ptr work = Hreltl_copy(spec);
  const char *dir = std::getenv("TEMPDIR");
  std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/hreltlXXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    Hreltl_destroy(work);
    StreamMgr_print_error(streams, "Unable to create a temporary file for the check.\n");
    return 1;
  }
  // The file stays open and is read back through its descriptor.
  unlink(name.data());
  FILE *file = fdopen(fd, "w+");
  {
    node_ptr neg = NodeMgr_find_node(nm, NOT, conj, nullptr);
    Hreltl_ptr model = Hreltl_create(env);
    // Only the declarations and defines of the specification, then the property.
    for (node_ptr l = reverse_ns(nm, Hreltl_get_state_vars(work)); l != nullptr; l = cdr(l))
      Hreltl_add_state_var(model, car(l), Hreltl_get_type(work, car(l)));
    for (node_ptr l = reverse_ns(nm, Hreltl_get_input_vars(work)); l != nullptr; l = cdr(l))
      Hreltl_add_input_var(model, car(l), Hreltl_get_type(work, car(l)));
    for (node_ptr l = reverse_ns(nm, Hreltl_get_frozen_vars(work)); l != nullptr; l = cdr(l))
      Hreltl_add_frozen_var(model, car(l), Hreltl_get_type(work, car(l)));
    Hreltl_copy_defines(model, work);
    Hreltl_add_constraint(model, neg);
    Hreltl_print(model, file);
    Hreltl_destroy(model);
  }
  std::fflush(file);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  const int bound = get_bmc_pb_length(opts_of(env));
  const std::string k = std::to_string(bound);
  HreltlStatus status = HRELTL_STATUS_UNKNOWN;
  int result = 0;
  // The engines' own lines are not the check's output; a witness is shown
  // afterwards.
  FILE *sink = std::tmpfile();
  FILE *err_sink = std::tmpfile();
  FILE *saved_err = nullptr;
  // Swapped without closing: setting a stream closes the one it replaces.
  FILE *saved_out = nullptr;
  bool swapped = false;
  const bool bdd = algorithm == HRELTL_ALG_BDD || algorithm == HRELTL_ALG_FAIR_BDD ||
                   (algorithm == HRELTL_ALG_AUTO && frag == HRELTL_FRAG_LTL);
  int trace = -1;
  const bool ran = ErrorMgr_protect(errmgr, [&] {
    if (sink != nullptr) {
      saved_out = StreamMgr_reset_output_stream(streams);
      StreamMgr_set_output_stream(streams, sink);
      swapped = true;
    }
    if (err_sink != nullptr) {
      saved_err = StreamMgr_reset_error_stream(streams);
      StreamMgr_set_error_stream(streams, err_sink);
    }
    if (run(env, {"read_model", "-i", path.c_str()}) != 0) { result = 1; return; }
    if (algorithm == HRELTL_ALG_POSTPONE) { status = HRELTL_STATUS_POSTPONED; return; }
    int rc;
    if (bdd) {
      rc = run(env, {"go"}) != 0 ? 1 : run(env, {"check_ltlspec"});
    } else if (algorithm == HRELTL_ALG_IC3) {
      rc = run(env, {"go"}) != 0 || run(env, {"build_boolean_model"}) != 0
               ? 1
               : run(env, {"check_ltlspec_klive"});
    } else {
      rc = run(env, {"go_zolv"});
      if (rc == 0) {
        // Paths of exactly the bound are among those up to it; the search
        // looks at all of them.
        (void)exact;
        rc = run(env, {"zolv_check_ltlspec_bmc", "-k", k.c_str()});
      }
    }
    if (rc != 0) { result = 1; return; }
    PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
    Prop_ptr prop = PropDb_get_size(db) > 0 ? PropDb_get_last(db) : nullptr;
    if (prop == nullptr) { result = 1; return; }
    switch (Prop_get_status(prop)) {
      case Prop_False:
        status = HRELTL_STATUS_SAT;
        trace = Prop_get_trace(prop);
        if (witness != nullptr && trace > 0)
          witness(env, TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)), trace - 1),
                  data);
        break;
      case Prop_True: status = HRELTL_STATUS_UNSAT; break;
      default:
        status = (bdd || algorithm == HRELTL_ALG_IC3) ? HRELTL_STATUS_UNKNOWN
                                                       : HRELTL_STATUS_BOUNDED_UNSAT;
        break;
    }
  });
  if (swapped) {
    (void)StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, saved_out);
  }
  if (saved_err != nullptr) {
    (void)StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, saved_err);
  }
  if (sink != nullptr) std::fclose(sink);
  if (err_sink != nullptr) {
    // The engines' messages matter only when the check did not come through.
    if (!ran || result != 0) {
      std::rewind(err_sink);
      char buf[4096];
      std::size_t n;
      FILE *err = StreamMgr_get_error_stream(streams);
      while ((n = std::fread(buf, 1, sizeof buf, err_sink)) > 0) std::fwrite(buf, 1, n, err);
    }
    std::fclose(err_sink);
  }
  if (ran && result == 0 && status == HRELTL_STATUS_SAT && trace > 0 && !quiet) {
    StreamMgr_print_output(streams, "-- as demonstrated by the following execution sequence\n");
    const std::string t = std::to_string(trace);
    run(env, {"show_traces", t.c_str()});
  }
  // The clean-up runs on every path, an error inside the engines included.
  std::fclose(file);
  Hreltl_destroy(work);
  Hreltl_reset_model_state(env);
  if (!ran || result != 0) {
    if (!ran) StreamMgr_print_error(streams, "The hreltl check failed.\n");
    return 1;
  }
  Hreltl_set_status(spec, status);
  return 0;
}
