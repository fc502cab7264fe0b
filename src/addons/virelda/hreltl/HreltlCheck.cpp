// The satisfiability check of HRELTL specifications. The specification is
// classified into a fragment and brought into Boolean LTL (step encoding,
// or discretisation and predicate abstraction) or into a discretised SMT
// transition system; that form is written as one SMV module with a single
// LTL property, read by the framework's own reader, and decided by BDD
// model checking, the fair-path searches, SMT bounded search for lassos of
// the tableau product, or SMT IC3 with k-liveness.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlInt.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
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
#include "core/trace/Trace.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/compile.h"
#include "core/fsm/sexp/SexpFsm.h"

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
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


void Hreltl_set_model_reset_hook(void (*hook)(TamrixEnv_ptr env)) { model_reset_hook = hook; }
void Hreltl_set_model_ready_hook(void (*hook)(TamrixEnv_ptr env)) { model_ready_hook = hook; }

namespace hreltl {

namespace {
std::vector<FILE *> s_models;
}

// Runs fn with the output and error streams out of sight; the error text
// is shown when fn answers non-zero.
int sunk(TamrixEnv_ptr env, const std::function<int()> &fn)
{
  StreamMgr_ptr s = streams(env);
  FILE *sink = std::tmpfile(), *err_sink = std::tmpfile();
  FILE *saved_out = nullptr, *saved_err = nullptr;
  if (sink != nullptr) {
    saved_out = StreamMgr_reset_output_stream(s);
    StreamMgr_set_output_stream(s, sink);
  }
  if (err_sink != nullptr) {
    saved_err = StreamMgr_reset_error_stream(s);
    StreamMgr_set_error_stream(s, err_sink);
  }
  struct Restore {
    StreamMgr_ptr s;
    FILE *sink, *err_sink, *saved_out, *saved_err;
    int rc = 1;
    ~Restore()
    {
      if (sink != nullptr) {
        (void)StreamMgr_reset_output_stream(s);
        StreamMgr_set_output_stream(s, saved_out);
        std::fclose(sink);
      }
      if (err_sink != nullptr) {
        (void)StreamMgr_reset_error_stream(s);
        StreamMgr_set_error_stream(s, saved_err);
        if (rc != 0) {
          std::rewind(err_sink);
          char buf[4096];
          std::size_t n;
          FILE *err = StreamMgr_get_error_stream(s);
          while ((n = std::fread(buf, 1, sizeof buf, err_sink)) > 0) std::fwrite(buf, 1, n, err);
        }
        std::fclose(err_sink);
      }
    }
  } restore{s, sink, err_sink, saved_out, saved_err};
  restore.rc = fn();
  return restore.rc;
}

int run_quiet(TamrixEnv_ptr env, std::initializer_list<std::initializer_list<const char *>> commands)
{
  return sunk(env, [&] {
    int rc = 0;
    const bool ran = ErrorMgr_protect(errmgr(env), [&] {
      for (const auto &c : commands) {
        std::vector<const char *> argv(c);
        rc = Cmd_CommandExecuteArgv(env, (int)argv.size(), argv.data());
        if (rc != 0) return;
      }
    });
    return ran && rc == 0 ? 0 : 1;
  });
}

int build_model(TamrixEnv_ptr env, Hreltl_ptr spec, node_ptr property, std::initializer_list<const char *> commands)
{
  const char *dir = std::getenv("TEMPDIR");
  std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/hreltlXXXXXX";
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    StreamMgr_print_error(streams(env), "Unable to create a temporary file for the check.\n");
    return 1;
  }
  // Kept open and read back through its descriptor.
  unlink(name.data());
  FILE *file = fdopen(fd, "w+");
  if (file == nullptr) {
    close(fd);
    StreamMgr_print_error(streams(env), "Unable to create a temporary file for the check.\n");
    return 1;
  }
  s_models.push_back(file);
  if (property != nullptr) {
    Hreltl_ptr model = Hreltl_copy(spec);
    model->constraints.clear();
    model->constraints.push_back(property);
    Hreltl_print(model, file);
    Hreltl_destroy(model);
  } else {
    Hreltl_print(spec, file);
  }
  if (std::fflush(file) != 0) {
    StreamMgr_print_error(streams(env), "Unable to write the temporary file of the check.\n");
    return 1;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (run_quiet(env, {{"read_model", "-i", path.c_str()}}) != 0) return 1;
  for (const char *c : commands)
    if (run_quiet(env, {{c}}) != 0) return 1;
  return 0;
}

void release_models()
{
  for (FILE *f : s_models) std::fclose(f);
  s_models.clear();
}

}  // namespace hreltl

using namespace hreltl;

int Hreltl_run_quiet(TamrixEnv_ptr env, std::initializer_list<std::initializer_list<const char *>> commands)
{
  return run_quiet(env, commands);
}

namespace {

const char *const kWorkKey = "ehreltlduringchecksatisfiability";

void log_at(TamrixEnv_ptr env, int level, const char *text)
{
  if (verbose(env, level)) Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER), "%s", text);
}

void dump(TamrixEnv_ptr env, const char *title, Hreltl_ptr spec)
{
  if (!verbose(env, 4)) return;
  FILE *err = StreamMgr_get_error_stream(streams(env));
  std::fprintf(err, "\n%s\n", title);
  Hreltl_print(spec, err);
}

bool has_kind(node_ptr e, int kind)
{
  return occurs(
      e, [&](node_ptr n) { return node_get_type(n) == kind; }, walkable);
}

// Whether a formula is sensitive to the kind of its steps (discrete or
// time elapse).
bool speaks_of_steps(Hreltl_ptr spec)
{
  for (node_ptr c : spec->constraints)
    if (has_kind(c, X) || has_kind(c, Y) || has_kind(c, NEXT) || has_kind(c, HRELTL_STEP)) return true;
  for (node_ptr d : spec->defines) {
    node_ptr b = spec->bodies[d];
    if (has_kind(b, X) || has_kind(b, Y) || has_kind(b, NEXT) || has_kind(b, HRELTL_STEP)) return true;
  }
  return false;
}

node_ptr conjunction(Hreltl_ptr spec)
{
  ExprMgr_ptr em = exprs(spec->env);
  node_ptr conj = ExprMgr_true(em);
  for (auto it = spec->constraints.rbegin(); it != spec->constraints.rend(); ++it) conj = ExprMgr_and(em, *it, conj);
  return conj;
}

// Whether e relates one state to the next only: no temporal operator, and
// next applied to state and frozen variables alone (the framework reads
// TRANS so). Unknown kinds and names answer no.
bool is_transition_relation(Hreltl_ptr spec, node_ptr e, const std::unordered_set<node_ptr> &inputs)
{
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, under_next] = todo.back();
    todo.pop_back();
    if (n == nullptr) return false;
    switch (node_get_type(n)) {
      case TRUE: case FALSE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: continue;
      case ATOM: case DOT: case ARRAY: {
        node_ptr name = normalize(spec->env, n);
        if (Hreltl_get_type(spec, name) == nullptr) return false;
        if (under_next && inputs.count(name) != 0) return false;
        continue;
      }
      case NEXT:
        if (under_next) return false;
        todo.push_back({car(n), true});
        continue;
      case NOT: case UMINUS:
        todo.push_back({car(n), under_next});
        continue;
      case AND: case OR: case XOR: case XNOR: case IMPLIES: case IFF: case EQUAL: case NOTEQUAL: case LT: case GT:
      case LE: case GE: case PLUS: case MINUS: case TIMES:
        todo.push_back({car(n), under_next});
        todo.push_back({cdr(n), under_next});
        continue;
      default: return false;
    }
  }
  return true;
}

// The framework builds its machine from TRANS: a constraint G r, with r a
// relation of one state to the next (the frame conditions of the step
// encoding are such), goes into the model's TRANS instead of the property.
// A path satisfies G r exactly when each of its steps is a transition of the
// restricted model, so the fair paths satisfying the other constraints are
// the same; the property keeps no monitor for r's next, whose variables the
// BDD order would put far from those they watch.
void constraints_to_trans(Hreltl_ptr spec)
{
  std::unordered_set<node_ptr> inputs;
  for (node_ptr v : spec->input_vars) inputs.insert(normalize(spec->env, v));
  std::deque<node_ptr> kept;
  for (node_ptr c : spec->constraints) {
    if (c != nullptr && node_get_type(c) == G && is_transition_relation(spec, car(c), inputs))
      spec->trans.push_back(car(c));
    else
      kept.push_back(c);
  }
  spec->constraints = std::move(kept);
}

Prop_ptr last_property(TamrixEnv_ptr env)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  if (PropDb_get_size(db) < 1) ErrorMgr_internal_error(errmgr(env), "the property of the check was not read");
  return PropDb_get_last(db);
}

// Whether some variable (or array element) has a type of these kinds.
bool has_type(Hreltl_ptr spec, std::initializer_list<int> kinds)
{
  for (const auto &[name, t] : spec->types) {
    if (t == nullptr) continue;
    const int k = node_get_type(t) == ARRAY && cdr(t) != nullptr ? node_get_type(cdr(t)) : node_get_type(t);
    for (int x : kinds)
      if (k == x) return true;
  }
  return false;
}

std::string printed(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(printer(env), n);
  std::string r = t != nullptr ? t : "";
  FREE(t);
  return r;
}

// The names a witness shows: the specification's own variables and
// defines, the event clocks and the time symbols; predicates, frame inputs,
// abstraction and tableau variables stay out of sight.
struct Shown {
  std::unordered_set<std::string> names;
  bool operator()(TamrixEnv_ptr env, node_ptr symbol) const
  {
    const std::string n = printed(env, symbol);
    return names.count(n) != 0 || n.rfind("\"clock of (", 0) == 0;
  }
};

struct Outcome {
  HreltlStatus status = HRELTL_STATUS_UNKNOWN;
  int result = 0;    // 1: the check could not run
  int trace = -1;    // index of the witness shown, or -1
};

}  // namespace

HreltlFragment hreltl_decide_fragment(Hreltl_ptr spec)
{
  TamrixEnv_ptr env = spec->env;
  auto decided = [&](HreltlFragment f, const char *fmt) {
    if (verbose(env, 3))
      Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER), fmt, Hreltl_fragment_to_string(f));
    return f;
  };
  if (Hreltl_contains_continuous_variables(spec))
    return decided(HRELTL_FRAG_HRELTL, "there are continuous variables, frag is %s\n");
  bool time_until = false;
  for (node_ptr d : spec->defines) time_until = time_until || has_kind(spec->bodies[d], HRELTL_TIME_UNTIL);
  for (const auto *l : {&spec->constraints, &spec->trans})
    for (node_ptr e : *l) time_until = time_until || has_kind(e, HRELTL_TIME_UNTIL);
  if (time_until) return decided(HRELTL_FRAG_TIME_UNTIL, "there are time untils, frag is %s\n");
  // Derivatives speak of continuous quantities, which only the
  // discretisation gives a meaning.
  bool der = false;
  for (node_ptr d : spec->defines) der = der || has_kind(spec->bodies[d], HRELTL_DER);
  for (node_ptr e : spec->constraints) der = der || has_kind(e, HRELTL_DER);
  if (der) return decided(HRELTL_FRAG_HRELTL, "there are continuous variables, frag is %s\n");
  if (Hreltl_contains_infinite_precision_variables(spec))
    return decided(HRELTL_FRAG_LTL_SMT, "there are infinite precision variables, frag is %s\n");
  return decided(HRELTL_FRAG_LTL, "nothing non ltl, frag is %s\n");
}

const char *Hreltl_fragment_to_string(HreltlFragment fragment)
{
  switch (fragment) {
    case HRELTL_FRAG_LTL: return "LTL";
    case HRELTL_FRAG_LTL_SMT: return "LTL SMT";
    case HRELTL_FRAG_TIME_UNTIL: return "time until";
    case HRELTL_FRAG_HRELTL: return "hreltl";
    case HRELTL_FRAG_UNDECIDED: return "undecided";
  }
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, __func__);
  std::exit(4);
}

int hreltl_check_satisfiability(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true)
{
  return hreltl_check_satisfiability_witness(env, spec, exact, quiet, algorithm, preferred, go_on_true, nullptr,
                                             nullptr);
}

namespace {

// Steps 3 and 4: the working specification in Boolean LTL (fragments
// other than undecided) or as a discretised SMT system. *exact is cleared
// when a consistent answer on that form says nothing of the specification.
// The time-elapse fairness is over an input; the fair-path searches take
// state conditions only. Time elapses infinitely often exactly when the
// system leaves the singular time points infinitely often (an open
// interval is entered and left only by time elapse).
void fairness_on_states(Hreltl_ptr work)
{
  TamrixEnv_ptr env = work->env;
  node_ptr elapse = sym_intern(env, "\"delta_time>0\""), tp = sym_intern(env, "time_point");
  for (node_ptr &f : work->fairness)
    if (f == elapse) f = mk(env, NOT, tp, nullptr);
}

Hreltl_ptr prepare(TamrixEnv_ptr env, Hreltl_ptr &work, HreltlFragment frag, bool state_fairness, bool *exact,
                   bool *failed)
{
  auto discretize = [&] {
    log_at(env, 1, "\nDiscretizing ...\n");
    hreltlDiscretize(work);
    if (state_fairness) fairness_on_states(work);
    log_at(env, 1, "\nThe hreltl specification has been discretized.\n");
    dump(env, "Discretized Hreltl specification:", work);
  };
  switch (frag) {
    case HRELTL_FRAG_LTL:
      log_at(env, 2, "\nRewriting the time_until operator...\n");
      hreltl_rewrite_event_clock_operators(work, true);
      dump(env, "Rewritten the time_until operator in the hreltl specification:", work);
      if (!hreltl_preltl_add_progress_constraint(work)) {
        *failed = true;
        return work;
      }
      dump(env, "Added the progress constraint:", work);
      hreltl_rewrite_defines(work);
      dump(env, "Rewritten the defines", work);
      return work;
    case HRELTL_FRAG_LTL_SMT:
      hreltl_rewrite_event_clock_operators(work, true);
      // Discrete steps matter only to X, Y, next and STEP: without them the
      // constraints cannot tell time elapse from a discrete step that
      // leaves the variables as they are.
      if (speaks_of_steps(work)) {
        if (!hreltl_preltl_add_progress_constraint(work)) {
          *failed = true;
          return work;
        }
        hreltl_rewrite_defines(work);
      }
      work = hreltl_translate_ltl_smt_to_bool_ltl(work, exact);
      Hreltl_reset_model_state(env);
      dump(env, "Translated SMT-LTL predicates:", work);
      return work;
    case HRELTL_FRAG_TIME_UNTIL:
    case HRELTL_FRAG_HRELTL: {
      *exact = false;
      hreltl_add_time_until_lemmas(work);
      dump(env, "Added the time_until lemmas in the hreltl specification:", work);
      hreltl_rewrite_event_clock_operators(work, false);
      dump(env, "Rewritten the time_until operator in the hreltl specification:", work);
      discretize();
      log_at(env, 1, "\nFiltering out the LTL SMT part ...\n");
      work = hreltl_get_smtltl_subset(work, false);
      log_at(env, 1, "\nFiltering done.\n");
      dump(env, "Filtered Hreltl specification:", work);
      log_at(env, 1, "\nTranslating to LTL...\n");
      bool ignored = false;
      work = hreltl_translate_ltl_smt_to_bool_ltl(work, &ignored);
      Hreltl_reset_model_state(env);
      log_at(env, 1, "\nThe hreltl specification has been translated to LTL.\n");
      dump(env, "Translated SMT-LTL predicates:", work);
      return work;
    }
    case HRELTL_FRAG_UNDECIDED:
      log_at(env, 1, "\nRewriting the time_until operator...\n");
      hreltl_rewrite_event_clock_operators(work, true);
      dump(env, "Rewritten the time_until operator in the hreltl specification:", work);
      discretize();
      return work;
  }
  return work;
}

// The witness of a property the engine found false (its trace) or that a
// search registered last.
Trace_ptr registered_trace(TamrixEnv_ptr env, int index)
{
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  if (index < 0 || index >= TraceMgr_get_size(traces)) return nullptr;
  return TraceMgr_get_trace_at_index(traces, index);
}

}  // namespace

int hreltl_check_satisfiability_witness(TamrixEnv_ptr env, Hreltl_ptr spec, bool exact, bool quiet,
                                        HreltlAlgorithm algorithm, node_ptr preferred, bool go_on_true,
                                        HreltlWitnessCallback witness, void *data)
{
  StreamMgr_ptr s = streams(env);
  ExprMgr_ptr em = exprs(env);
  // 1. The conjunction, simplified over the constants.
  node_ptr conj = conjunction(spec);
  if (ExprMgr_is_false(em, conj)) {
    Hreltl_set_status(spec, HRELTL_STATUS_UNSAT);
    return 0;
  }
  if (ExprMgr_is_true(em, conj) && !go_on_true) {
    Hreltl_set_status(spec, HRELTL_STATUS_VALID);
    return 0;
  }
  // The environment's model state is emptied: what a user built before is
  // gone (and said so), the check starts as in a fresh process.
  if (!model_state_empty()) {
    if (cmp_struct_get_flatten_hrc(cmps)) StreamMgr_print_error(s, "The hierarchy has already been flattened.\n");
    if (cmp_struct_get_encode_variables(cmps)) StreamMgr_print_error(s, "The variables appear to be already built.\n");
  }
  Hreltl_reset_model_state(env);

  // 2. A working copy; the caller's specification gets only its status.
  Hreltl_ptr work = Hreltl_copy(spec);
  Hreltl_set_all_symbols_as_model_symbol(work);
  TamrixEnv_set_value(env, kWorkKey, work);
  dump(env, "Input hreltl specification:", work);

  Shown shown;
  for (const auto *l : {&work->state_vars, &work->input_vars, &work->frozen_vars, &work->defines})
    for (node_ptr n : *l) shown.names.insert(printed(env, n));
  for (const char *n : {"delta_time", "time_point", "step"}) shown.names.insert(n);

  // 3. The fragment decides the way to an engine.
  const HreltlFragment own = hreltl_decide_fragment(work);
  HreltlFragment frag = HRELTL_FRAG_UNDECIDED;
  if (algorithm == HRELTL_ALG_FAIR_BDD || algorithm == HRELTL_ALG_BDD || algorithm == HRELTL_ALG_AUTO ||
      algorithm == HRELTL_ALG_POSTPONE)
    frag = own;
  if (algorithm == HRELTL_ALG_AUTO && frag != HRELTL_FRAG_LTL) {
    log_at(env, 3, "algorithms is auto and frag is not LTL, treat fragment as undecided\n");
    frag = HRELTL_FRAG_UNDECIDED;
  }
  const int bound = get_bmc_pb_length(opts(env));
  Outcome out;
  bool quadratic = false, reorder_was_off = false;
  // Steps 4 to 9 under one error frame: the clean-up below runs on every
  // path, an error of a rewriting or of an engine included.
  const bool ran = ErrorMgr_protect(errmgr(env), [&] {
    bool exact_abstraction = true, failed = false;
    (void)prepare(env, work, frag, algorithm == HRELTL_ALG_FAIR_BMC || algorithm == HRELTL_ALG_FAIR_BDD,
                  &exact_abstraction, &failed);
    TamrixEnv_set_or_replace_value(env, kWorkKey, work);
    if (failed) {
      out.result = 1;
      return;
    }
    if (algorithm == HRELTL_ALG_POSTPONE) {
      out.status = HRELTL_STATUS_POSTPONED;
      return;
    }
    if (frag != HRELTL_FRAG_UNDECIDED) constraints_to_trans(work);
    node_ptr c = conjunction(work);
    Hreltl_ptr model = Hreltl_copy(work);
    struct Release {
      Hreltl_ptr h;
      ~Release() { Hreltl_destroy(h); }
    } release{model};
    model->constraints.clear();
    // Consistent answers on an abstraction are no witnesses.
    auto consistent = [&](HreltlFragment f) {
      if (f == HRELTL_FRAG_LTL) return HRELTL_STATUS_SAT;
      if (f == HRELTL_FRAG_LTL_SMT && exact_abstraction) return HRELTL_STATUS_SAT;
      return HRELTL_STATUS_UNKNOWN;
    };
    auto with_witness = [&](Prop_ptr prop) {
      const int t = Prop_get_trace(prop);
      if (t > 0) out.trace = t - 1;
    };
    if (frag != HRELTL_FRAG_UNDECIDED) {
      // Boolean LTL.
      if (algorithm == HRELTL_ALG_FAIR_BDD) {
        // The BDD fair-path search reads values of scalar variables only.
        if (has_type(model, {UNSIGNED_WORD, SIGNED_WORD})) {
          StreamMgr_print_error(s, "The algorithm fair_bdd does not take word variables.\n");
          out.result = 1;
          return;
        }
        if (build_model(env, model, c, {"go", "go_zolv"}) != 0) {
          out.result = 1;
          return;
        }
        Prop_ptr prop = last_property(env);
        const int r = sunk(env, [&] {
          const int a = ZolvFair_GenSolveLtl(env, Zolv_get_zolv_encoding(env), prop, 2, 2, 5 * bound, nullptr, 0);
          return a == -1 ? 1 : 0;
        });
        if (r != 0) {
          out.result = 1;
          return;
        }
        const Prop_Status st = Prop_get_status(prop);
        if (st == Prop_True) out.status = consistent(frag);
        else if (st == Prop_False) out.status = HRELTL_STATUS_UNSAT;
        return;
      }
      // The BDD check reorders its variables dynamically, as asked of the
      // BDD engine; the option is given back with the clean-up.
      if (!opt_dynamic_reorder(opts(env))) {
        reorder_was_off = true;
        (void)OptsHandler_set_bool_option_value(opts(env), "dynamic_reorder", true);
      }
      if (build_model(env, model, ExprMgr_not(em, c), {"go"}) != 0 || run_quiet(env, {{"check_ltlspec"}}) != 0) {
        out.result = 1;
        return;
      }
      Prop_ptr prop = last_property(env);
      const Prop_Status st = Prop_get_status(prop);
      if (st == Prop_False) {
        out.status = consistent(frag);
        with_witness(prop);
      } else if (st == Prop_True) {
        out.status = HRELTL_STATUS_UNSAT;
      } else {
        ErrorMgr_tamrix_exit(errmgr(env), 1);
      }
      return;
    }
    // A discretised SMT system. Products of two variables are split over
    // the constants they are compared with: a linear approximation, so no
    // answer on it is conclusive.
    {
      node_ptr context = ExprMgr_true(em);
      for (node_ptr t : model->trans) context = ExprMgr_and(em, context, Hreltl_expand_define(model, t));
      for (node_ptr &t : model->trans) t = hreltl_remove_quadratic_constraints(env, t, context, &quadratic);
    }
    if (algorithm == HRELTL_ALG_IC3) {
      if (build_model(env, model, ExprMgr_not(em, c), {"go_zolv"}) != 0 ||
          run_quiet(env, {{"check_ltlspec_klive", "-i"}}) != 0) {
        out.result = 1;
        return;
      }
      Prop_ptr prop = last_property(env);
      const Prop_Status st = Prop_get_status(prop);
      if (st == Prop_False) {
        // The system is the specification's own, exactly discretised.
        out.status = own == HRELTL_FRAG_LTL || own == HRELTL_FRAG_LTL_SMT ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNKNOWN;
        with_witness(prop);
      } else if (st == Prop_True) {
        // Integer and word systems are proved under implicit abstraction,
        // whose k-liveness proofs are not trusted (it proves eventually
        // always !m of an m that copies a free integer's sign).
        out.status = has_type(model, {INTEGER, UNSIGNED_WORD, SIGNED_WORD}) ? HRELTL_STATUS_UNKNOWN
                                                                           : HRELTL_STATUS_UNSAT;
      }
      return;
    }
    if (build_model(env, model, c, {"go_zolv"}) != 0) {
      out.result = 1;
      return;
    }
    Prop_ptr prop = last_property(env);
    ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
    if (enc == nullptr) ErrorMgr_internal_error(errmgr(env), "the SMT encoder of the check is missing");
    if (algorithm == HRELTL_ALG_FAIR_BMC) {
      int a = -1;
      if (sunk(env, [&] {
            a = ZolvFair_GenSolveLtl(env, enc, prop, 1, 1, bound, nullptr, 0);
            return a == -1 ? 1 : 0;
          }) != 0) {
        out.result = 1;
        return;
      }
      out.status = a == 1 ? HRELTL_STATUS_SAT : a == 0 ? HRELTL_STATUS_UNSAT : HRELTL_STATUS_UNKNOWN;
      return;
    }
    SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
    const int r = ZolvFair_with_ltl_product(env, enc, prop, [&](SexpFsm_ptr product, Prop_ptr) {
      return hreltl_zolv_solve(env, enc, product, symbols, bound, exact, preferred, quiet,
                               [&](node_ptr sym) { return shown(env, sym); });
    });
    if (r == -1) {
      out.result = 1;
      return;
    }
    out.status = r == 1 ? HRELTL_STATUS_SAT : r == 0 ? HRELTL_STATUS_BOUNDED_UNSAT : HRELTL_STATUS_UNKNOWN;
    if (r == 1) out.trace = TraceMgr_get_size(TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR))) - 1;
  });
  if (ran && out.result == 0 && quadratic &&
      (out.status == HRELTL_STATUS_SAT || out.status == HRELTL_STATUS_UNSAT ||
       out.status == HRELTL_STATUS_BOUNDED_UNSAT))
    out.status = HRELTL_STATUS_UNKNOWN;
  if (ran && out.result == 0 && out.trace >= 0) {
    Trace_ptr t = registered_trace(env, out.trace);
    // The search shows its own witness over the shown symbols; the model
    // checkers' traces are copied onto them.
    const bool searched = frag == HRELTL_FRAG_UNDECIDED && algorithm != HRELTL_ALG_IC3;
    Trace_ptr view = nullptr;
    if (t != nullptr && !searched) {
      // Shown under the number of the trace it copies; not registered, it
      // goes after the witness has seen it.
      (void)ErrorMgr_protect(errmgr(env), [&] {
        view = Hreltl_trace_view(env, t, [&](node_ptr sym) { return shown(env, sym); });
        Trace_register(view, Trace_get_id(t));
      });
      if (!quiet) {
        if (view != nullptr) Hreltl_print_trace_view(env, view, false);
        else Hreltl_Sat_print_trace(env, out.trace, false);
      }
    }
    Trace_ptr w = view != nullptr ? view : t;
    if (w != nullptr && witness != nullptr && out.status == HRELTL_STATUS_SAT) witness(env, w, data);
    if (view != nullptr) Trace_destroy(view);
  }
  // 10. The clean-up, on every path.
  if (reorder_was_off) (void)OptsHandler_set_bool_option_value(opts(env), "dynamic_reorder", false);
  release_models();
  if (TamrixEnv_has_value(env, kWorkKey)) (void)TamrixEnv_remove_value(env, kWorkKey);
  Hreltl_destroy(work);
  Hreltl_reset_model_state(env);
  if (!ran || out.result != 0) {
    if (!ran) StreamMgr_print_error(s, "The hreltl check failed.\n");
    return 1;
  }
  Hreltl_set_status(spec, out.status);
  return 0;
}
