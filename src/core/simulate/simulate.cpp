// BDD simulation. Random choices come from the encoding's random pickers
// and a private generator with a fixed seed; interactive choices read the
// stream manager's input stream, give up at its end, and end on SIGINT
// through a flag (the handler only records the signal).
#include "core/simulate/simulate.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mc.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/trace.h"
#include "core/trans/bdd/BddHold.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"


// The simulation's position: a state BDD and the label of the trace step it belongs to. The record
// holds its own reference to the BDD, taken with bdd_dup and given back through dd, which is kept
// here so that SimulateState_destroy needs no environment. A null state is allowed and means that
// no state is set.
typedef struct SimulateState_TAG {
  DDMgr_ptr dd;
  bdd_ptr state;
  TraceLabel label;
} SimulateState;

// A set of next states spelled out one by one, with the inputs that lead to them from from_state.
// next_states has next_states_num entries, and inputs[i] has inputs_per_state[i] entries. With no
// from_state, both inputs_per_state and inputs are null; with one but no input variables, the
// counts are zero and the rows null. The struct owns the BDDs and arrays, while symb_table, enc
// and dd are borrowed.
typedef struct SimulateTransSet_TAG {
  SymbTable_ptr symb_table;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  bdd_ptr from_state;
  int next_states_num;
  bdd_ptr *next_states;
  int *inputs_per_state;
  bdd_ptr **inputs;
} SimulateTransSet;

namespace {

// These accessors fetch and cast without checking for presence, so the value must already be in
// the environment when they are called.
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
TraceMgr_ptr traces_of(TamrixEnv_ptr env) { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
BddEnc_ptr enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
SexpFsm_ptr sexp_of(TamrixEnv_ptr env) { return SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)); }

// The private generator of the random choices among enumerated terms.
std::mt19937 &generator()
{
  // Built on first use and shared by later calls, so a draw depends on how many draws came before
  // it in the process. With the fixed seed, the same sequence of commands repeats the same
  // choices.
  static std::mt19937 gen(20261215u);
  return gen;
}

// ---- SIGINT during an interactive choice ----------------------------------------

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void on_sigint(int) { g_interrupted = 1; }

// Installs the handler for its lifetime (no SA_RESTART, so that a pending
// read returns) and puts the previous one back.
class InterruptScope {
 public:
  InterruptScope()
  {
    // Cleared before the handler goes in, so that a SIGINT caught during an earlier choice does
    // not end this one at its first read.
    g_interrupted = 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    // The previous action is saved in d_old for the destructor. Scopes must therefore end in the
    // reverse order of their creation, which block scoping gives.
    sigaction(SIGINT, &sa, &d_old);
  }
  ~InterruptScope() { sigaction(SIGINT, &d_old, nullptr); }
  InterruptScope(const InterruptScope &) = delete;
  InterruptScope &operator=(const InterruptScope &) = delete;

 private:
  struct sigaction d_old;
};

// One line of any length; false at the end of input or on an interrupt.
bool read_line(FILE *in, std::string &line)
{
  line.clear();
  for (;;) {
    // Tested before each character, so a signal that arrives while buffered text is being consumed
    // also stops the line, not just one that breaks a blocked read.
    if (g_interrupted) return false;
    const int c = std::getc(in);
    // Characters gathered before the end of input do not count as a line: "3" followed directly by
    // the end gives false, while "3" and a newline gives true. The newline itself is not stored.
    if (c == EOF) return false;
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
}

// The input_file option set to a text for the scope, then put back.
class InputFileScope {
 public:
  InputFileScope(OptsHandler_ptr opts, const char *text) : d_opts(opts)
  {
    const char *old = get_input_file(opts);
    // An unset option and a set one need different restoring, so d_had records which it was; d_old
    // alone could not tell unset from an empty name.
    d_had = old != nullptr;
    // The text is copied before the option is overwritten, so restoring it does not depend on the
    // old pointer staying valid.
    if (d_had) d_old = old;
    set_input_file(opts, text);
  }
  ~InputFileScope()
  {
    if (d_had)
      set_input_file(d_opts, d_old.c_str());
    else
      reset_input_file(d_opts);
  }
  InputFileScope(const InputFileScope &) = delete;
  InputFileScope &operator=(const InputFileScope &) = delete;

 private:
  OptsHandler_ptr d_opts;
  bool d_had;
  std::string d_old;
};

// The result is a new BDD that the caller must release; the callers here hand it to a BddHold or
// return it.
bdd_ptr state_frozen(BddEnc_ptr enc, bdd_ptr b) { return BddEnc_apply_state_frozen_vars_mask_bdd(enc, b); }

// Tells whether any layer committed to the encoding declares a state or frozen variable.
// SimulateTransSet_create uses the answer to choose between listing states and using the constant
// true as the single state.
bool has_state_vars(SymbTable_ptr st, BddEnc_ptr enc)
{
  NodeList_ptr layers = BaseEnc_get_committed_layers(BASE_ENC(enc));
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    SymbLayer_ptr l = SYMB_LAYER(NodeList_get_elem_at(layers, it));
    if (SymbLayer_get_state_vars_num(l) > 0 || SymbLayer_get_frozen_vars_num(l) > 0) return true;
  }
  (void)st;
  return false;
}

bool default_class_has_inputs(SymbTable_ptr st)
{
  array_t *names = SymbTable_get_class_layer_names(st, nullptr);
  NodeList_ptr inputs = SymbTable_get_layers_i_vars(st, names);
  const bool any = NodeList_get_length(inputs) > 0;
  // The list is made for this call and must be released; the length is read first because it is
  // the only thing needed from it.
  NodeList_destroy(inputs);
  return any;
}

// The inputs leading from one state to another, over the input variables.
bdd_ptr inputs_between(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from, bdd_ptr to)
{
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddHold inputs(dd, BddFsm_states_to_states_get_inputs(fsm, from, to));
  return BddEnc_apply_input_vars_mask_bdd(enc, inputs.get());
}

// Declared ahead of its body because Simulate_ChooseOneStateInput calls it, while its own body
// needs the transition set functions used further on.
bdd_ptr interactive_choice(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from, bdd_ptr next_states, bool display_all,
                           bdd_ptr *input);

// Trace and step are 0-based, as in the label itself; messages add one to both when they print
// them. The state BDD is duplicated on the way in, so the caller keeps its own reference.
void set_current_state(TamrixEnv_ptr env, bdd_ptr state, int trace, int step)
{
  SimulateState_set_in_env(env, state, TraceLabel_create(nodes_of(env), trace, step));
}

// The state and frozen variables of the scalar machine: a state does not
// fix the inputs, which would print as arbitrary values.
struct StateVars {
  NodeList_ptr list;
  explicit StateVars(SexpFsm_ptr fsm) : list(NodeList_create())
  {
    SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
    NodeList_ptr all = SexpFsm_get_vars_list(fsm);
    for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(all, it);
      // Everything that is not an input variable is kept, in the order of the machine's list. The
      // object must outlive the print calls that are given its list, which is why callers hold it
      // as a local until BddEnc_print_bdd_end.
      if (!SymbTable_is_symbol_input_var(st, v)) NodeList_append(list, v);
    }
  }
  ~StateVars() { NodeList_destroy(list); }
  StateVars(const StateVars &) = delete;
  StateVars &operator=(const StateVars &) = delete;
};

// The 0-based step index of the label (negative state numbers count from
// the end of the trace).
int step_of_label(TamrixEnv_ptr env, TraceLabel label)
{
  return TraceMgr_get_abs_index_from_label(traces_of(env), label);
}

// The frozen and state values of the labelled step as a BDD.
bdd_ptr state_of_label(TamrixEnv_ptr env, TraceLabel label)
{
  Trace_ptr trace = TraceMgr_get_trace_at_index(traces_of(env), TraceLabel_get_trace(label));
  // Trace_ith_iter counts steps from 1 while the label's index counts from 0, hence the added one:
  // step index 2 is reached with iterator number 3.
  TraceIter step = Trace_ith_iter(trace, static_cast<unsigned>(step_of_label(env, label) + 1));
  return TraceUtils_fetch_as_bdd(trace, step, TRACE_ITER_SF_VARS, enc_of(env));
}

// A copy of the labelled trace up to the labelled step, registered and
// made current: its index.
int copy_up_to_label(TamrixEnv_ptr env, TraceLabel label)
{
  TraceMgr_ptr mgr = traces_of(env);
  Trace_ptr source = TraceMgr_get_trace_at_index(mgr, TraceLabel_get_trace(label));
  TraceIter step = Trace_ith_iter(source, static_cast<unsigned>(step_of_label(env, label) + 1));
  Trace_ptr copy = Trace_copy(source, step, false);
  Trace_set_desc(copy, "Simulation Trace");
  Trace_set_type(copy, TRACE_TYPE_SIMULATION);
  const int index = TraceMgr_register_trace(mgr, copy);
  TraceMgr_set_current_trace_number(mgr, index);
  return index;
}

}  // namespace

// ---- Package ------------------------------------------------------------------------

void Simulate_Pkg_init(TamrixEnv_ptr env) { (void)env; }

void Simulate_Pkg_quit(TamrixEnv_ptr env)
{
  // The state is put in the environment on the first pick or goto, so a session that never
  // simulated has nothing to release.
  if (!TamrixEnv_has_value(env, ENV_SIMULATE_STATE)) return;
  // The value is taken out of the environment before it is destroyed, so no dangling pointer is
  // left behind under the key.
  SimulateState_destroy(static_cast<SimulateState_ptr>(TamrixEnv_remove_value(env, ENV_SIMULATE_STATE)));
}

// ---- Current state ----------------------------------------------------------------

SimulateState_ptr SimulateState_create(DDMgr_ptr dd, bdd_ptr state, TraceLabel label)
{
  SimulateState_ptr self = new SimulateState();
  self->dd = dd;
  // The record takes its own reference, so the caller still has to release the BDD it passed in.
  self->state = state != nullptr ? bdd_dup(state) : nullptr;
  self->label = label;
  return self;
}

void SimulateState_destroy(SimulateState_ptr self)
{
  if (self == nullptr) return;
  if (self->state != nullptr) bdd_free(self->dd, self->state);
  delete self;
}

void SimulateState_set_all(SimulateState_ptr self, bdd_ptr state, TraceLabel label)
{
  if (self->state != nullptr) bdd_free(self->dd, self->state);
  self->state = state != nullptr ? bdd_dup(state) : nullptr;
  self->label = label;
}

// Returns a new reference that the caller must free, or null when there is no state or the label
// is invalid; a state without a valid label is treated as absent.
bdd_ptr SimulateState_get_bdd(const SimulateState_ptr self)
{
  if (self->state == nullptr || self->label == TRACE_LABEL_INVALID) return nullptr;
  return bdd_dup(self->state);
}

TraceLabel SimulateState_get_trace_label(const SimulateState_ptr self) { return self->label; }

SimulateState_ptr SimulateState_set_in_env(TamrixEnv_ptr env, bdd_ptr state, TraceLabel label)
{
  // The first call creates the record and later calls update the same one in place, so a
  // SimulateState_ptr read from the environment earlier keeps pointing at the current state.
  if (!TamrixEnv_has_value(env, ENV_SIMULATE_STATE)) {
    SimulateState_ptr s = SimulateState_create(DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR)), state, label);
    TamrixEnv_set_value(env, ENV_SIMULATE_STATE, s);
    return s;
  }
  SimulateState_ptr s = static_cast<SimulateState_ptr>(TamrixEnv_get_value(env, ENV_SIMULATE_STATE));
  SimulateState_set_all(s, state, label);
  return s;
}

// ---- Constraints ----------------------------------------------------------------------

bdd_ptr simulate_get_constraints_from_string(TamrixEnv_ptr env, const char *text, BddEnc_ptr enc, bool allow_nexts,
                                             bool allow_inputs)
{
  StreamMgr_ptr streams = streams_of(env);
  // For the length of this call the input file reads as "<command-line>", so that errors raised
  // while parsing or evaluating the text do not name the model file. The destructor restores the
  // old value on each way out.
  InputFileScope input_file(opts_of(env), "<command-line>");
  node_ptr parsed = nullptr;
  // The parser wraps what it reads in a NEXTWFF node, and the expression proper is its left child.
  // A failed read, an empty result or another kind of node all end in the same message and a null
  // result.
  if (Parser_ReadNextExprFromString(env, text, &parsed) != 0 || parsed == nullptr ||
      node_get_type(parsed) != NEXTWFF) {
    StreamMgr_print_error(streams, "Parsing error: constraints must be \"simple expressions\".\n");
    return nullptr;
  }
  node_ptr expr = car(parsed);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  if (!TypeChecker_is_expression_wellformed(BaseEnc_get_type_checker(BASE_ENC(enc)), expr, nullptr)) return nullptr;

  // Both are declared outside the protected block so that they can still be reached after an
  // error: deps to be released, and result still null unless the conversion finished.
  Set_t deps = nullptr;
  bdd_ptr result = nullptr;
  // The dependency search and the conversion to a BDD can both raise an error on a bad expression.
  // Running them under protection turns that into a false result, so the set is released before
  // the error is reported.
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    // The last argument keeps next() around the variables found, which the test for NEXT below
    // relies on: without it, next(x) and x would look the same.
    deps = Formula_GetDependenciesByType(st, expr, nullptr, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_CONSTANT,
                                         true);
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
      if (!allow_inputs && SymbTable_is_symbol_input_var(st, v)) {
        StreamMgr_print_error(streams, "Parsing error: constraints cannot contain input variables.\n");
        // This leaves just the protected block, with result still null and ok true. The function
        // then returns null without raising a type system error, and an interactive caller can ask
        // again.
        return;
      }
      if (!allow_nexts && node_get_type(v) == NEXT) {
        StreamMgr_print_error(streams, "Parsing error: constraints must be \"simple expressions\".\n");
        return;
      }
    }
    // Reached when no dependency was refused. The caller owns the returned BDD.
    result = BddEnc_expr_to_bdd(enc, expr, nullptr);
  });
  if (deps != nullptr) Set_ReleaseSet(deps);
  if (!ok) {
    StreamMgr_print_error(streams, "Parsing error: constraints must be \"simple expressions\".\n");
    ErrorMgr_error_type_system_violation(errors_of(env));
  }
  return result;
}

// ---- Choosing ---------------------------------------------------------------------------

bdd_ptr Simulate_ChooseOneState(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr states, Simulation_Mode mode,
                                bool display_all)
{
  bdd_ptr input = nullptr, state = nullptr;
  // With no starting state, the non-interactive modes choose no input, and the interactive listing
  // shows states without inputs. The input is still released if one comes back.
  Simulate_ChooseOneStateInput(env, fsm, nullptr, states, mode, display_all, &input, &state);
  if (input != nullptr) bdd_free(BddFsm_get_dd_manager(fsm), input);
  return state;
}

// Both outputs are cleared first, and the caller owns whatever is stored in them. An input left
// null means that none was chosen: there was no starting state, the state was null or false, or,
// in interactive mode, the chosen state has no listed inputs.
void Simulate_ChooseOneStateInput(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from_state, bdd_ptr next_states,
                                  Simulation_Mode mode, bool display_all, bdd_ptr *input, bdd_ptr *state)
{
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  *input = nullptr;
  *state = nullptr;
  if (mode == Interactive) {
    *state = interactive_choice(env, fsm, from_state, next_states, display_all, input);
    return;
  }
  // Any mode other than Interactive and Random falls through to the deterministic picks.
  const bool random = mode == Random;
  *state = random ? BddEnc_pick_one_state_rand(enc, next_states) : BddEnc_pick_one_state(enc, next_states);
  if (from_state == nullptr || *state == nullptr || bdd_is_false(dd, *state)) return;
  // The state is settled first and the input is then picked among those that lead from from_state
  // to that very state, so the pair forms a real transition.
  BddHold inputs(dd, inputs_between(fsm, enc, from_state, *state));
  *input = random ? BddEnc_pick_one_input_rand(enc, inputs.get()) : BddEnc_pick_one_input(enc, inputs.get());
}

namespace {

bdd_ptr interactive_choice(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr from, bdd_ptr next_states, bool display_all,
                           bdd_ptr *input)
{
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = streams_of(env);
  FILE *out = StreamMgr_get_output_stream(streams);
  FILE *in = StreamMgr_get_input_stream(streams);
  // SIGINT is redirected for the whole dialogue, and an interrupt makes the pending read fail, so
  // the function returns null and the caller sees that no state was chosen.
  InterruptScope interrupt;

  // Starts as true and is narrowed by each accepted line, so the constraints add up. Rejected
  // lines leave it, and the count n, unchanged.
  BddHold constraint(dd, bdd_true(dd));
  BddHold masked(dd, state_frozen(enc, next_states));
  double n = BddEnc_count_states_of_bdd(enc, masked.get());
  // A count that cannot occur, so the first pass prints the message. Later passes print it again
  // only when n has changed; after a refused line the user gets just the prompt.
  double last_printed = -1;
  const int shown = opt_shown_states_level(opts_of(env));
  std::string line;
  // Listing the states means building one BDD for each, so the dialogue asks for constraints until
  // at most shown states remain. With a limit of 10, 40 states ask for a constraint, and one that
  // leaves 8 ends the loop.
  while (n > shown) {
    if (n != last_printed)
      StreamMgr_print_output(streams, "Too many (%.0g) future states to visualize. Please specify further constraints: \n",
                             n);
    last_printed = n;
    StreamMgr_print_output(streams, "> ");
    std::fflush(out);
    if (!read_line(in, line)) return nullptr;
    bdd_ptr c = simulate_get_constraints_from_string(env, line.c_str(), enc, false, false);
    if (c == nullptr) {
      StreamMgr_print_output(streams, "Try again\n");
      continue;
    }
    BddHold entered(dd, c);
    if (bdd_is_false(dd, entered.get())) {
      StreamMgr_print_output(streams, "Entered constraints are equivalent to the empty set. Try again.\n");
      continue;
    }
    // Three checks tell the user which part failed: the line is false by itself, it contradicts
    // earlier lines, or it is consistent with them but matches none of the next states. Nothing is
    // stored until all three have passed.
    BddHold h(dd, bdd_and(dd, constraint.get(), entered.get()));
    if (bdd_is_false(dd, h.get())) {
      StreamMgr_print_output(streams, "Entered expression is incompatible with old constraints. Try again.\n");
      continue;
    }
    BddHold under(dd, bdd_and(dd, next_states, h.get()));
    under.reset(state_frozen(enc, under.get()));
    if (bdd_is_false(dd, under.get())) {
      StreamMgr_print_output(streams, "Set of future states is EMPTY: constraints too strong? Try again.\n");
      continue;
    }
    // Ownership of the conjunction moves from h to constraint, and n is recounted from the same
    // masked set that is rebuilt after the loop. The count given to SimulateTransSet_create
    // therefore agrees with the set.
    constraint.reset(h.take());
    n = BddEnc_count_states_of_bdd(enc, under.get());
  }
  BddHold chosen_set(dd, bdd_and(dd, next_states, constraint.get()));
  chosen_set.reset(state_frozen(enc, chosen_set.get()));
  SimulateTransSet_ptr set = SimulateTransSet_create(fsm, enc, from, chosen_set.get(), n);
  // Frees the transition set on every return below, including those taken when input ends in the
  // middle of the choice.
  struct SetGuard {
    SimulateTransSet_ptr s;
    ~SetGuard() { SimulateTransSet_destroy(s); }
  } guard{set};
  // The result is the highest number on the list, not the number of entries, so 0 stands for a
  // single entry and the question is skipped.
  const int u = SimulateTransSet_print(set, !display_all, out);
  int choice = 0;
  if (u <= 0) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(out);
    if (!read_line(in, line)) return nullptr;
  }
  else {
    StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", u);
    for (;;) {
      std::fflush(out);
      if (!read_line(in, line)) return nullptr;
      char *end = nullptr;
      const long v = std::strtol(line.c_str(), &end, 10);
      // The whole line must be a number in range: "2x" fails because end stops at the x, an empty
      // line is refused, and a value too large for long is clamped by strtol to its limit, which
      // lies above u. A refused line asks again.
      if (!line.empty() && end != line.c_str() && *end == '\0' && v >= 0 && v <= u) {
        choice = static_cast<int>(v);
        break;
      }
      StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", u);
    }
  }
  StreamMgr_print_output(streams, "\nChosen state is: %d\n", choice);
  bdd_ptr state = nullptr;
  SimulateTransSet_get_state_input_at(set, choice, &state, input);
  return state;
}

}  // namespace

// ---- Transition sets -------------------------------------------------------------------

SimulateTransSet_ptr SimulateTransSet_create(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr from_state,
                                             bdd_ptr next_states, double count)
{
  SimulateTransSet_ptr self = new SimulateTransSet();
  self->symb_table = BaseEnc_get_symb_table(BASE_ENC(enc));
  self->enc = enc;
  self->dd = BddEnc_get_dd_manager(enc);
  self->from_state = from_state != nullptr ? bdd_dup(from_state) : nullptr;
  if (has_state_vars(self->symb_table, enc)) {
    self->next_states_num = static_cast<int>(count);
    // The trailing parentheses set the slots to null, which SimulateTransSet_destroy tests for,
    // and one slot is allocated even when the count is zero.
    self->next_states = new bdd_ptr[self->next_states_num > 0 ? self->next_states_num : 1]();
    if (self->next_states_num > 0)
      BddEnc_pick_all_terms_states(enc, next_states, self->next_states, self->next_states_num);
  }
  else {
    // Without state or frozen variables there is nothing to enumerate, so the one state is the
    // constant true, whatever count says.
    self->next_states_num = 1;
    self->next_states = new bdd_ptr[1];
    self->next_states[0] = bdd_true(self->dd);
  }
  self->inputs_per_state = nullptr;
  self->inputs = nullptr;
  if (from_state == nullptr) return self;
  // Counts start at zero and rows at null, so the early return for a model without inputs leaves a
  // set that the printing, selecting and destroying functions can handle as it is.
  self->inputs_per_state = new int[self->next_states_num]();
  self->inputs = new bdd_ptr *[self->next_states_num]();
  if (!default_class_has_inputs(self->symb_table)) return self;
  for (int i = 0; i < self->next_states_num; ++i) {
    // Inputs are worked out separately for each state, because different next states may be
    // reached through different inputs.
    BddHold inputs(self->dd, inputs_between(fsm, enc, from_state, self->next_states[i]));
    const int k = static_cast<int>(BddEnc_count_inputs_of_bdd(enc, inputs.get()));
    self->inputs_per_state[i] = k;
    self->inputs[i] = new bdd_ptr[k > 0 ? k : 1]();
    if (k > 0) BddEnc_pick_all_terms_inputs(enc, inputs.get(), self->inputs[i], k);
  }
  return self;
}

void SimulateTransSet_destroy(SimulateTransSet_ptr self)
{
  if (self == nullptr) return;
  for (int i = 0; i < self->next_states_num; ++i) {
    if (self->next_states[i] != nullptr) bdd_free(self->dd, self->next_states[i]);
    // The rows may be missing altogether or one by one, so both levels are tested before the input
    // BDDs are released.
    if (self->inputs != nullptr && self->inputs[i] != nullptr) {
      for (int j = 0; j < self->inputs_per_state[i]; ++j) bdd_free(self->dd, self->inputs[i][j]);
      delete[] self->inputs[i];
    }
  }
  delete[] self->next_states;
  delete[] self->inputs;
  delete[] self->inputs_per_state;
  if (self->from_state != nullptr) bdd_free(self->dd, self->from_state);
  delete self;
}

// Numbers the choices across all states and returns the last number used, or -1 when there are no
// states. A state with k inputs takes k numbers, and one without inputs takes one. With two inputs
// for the first state and none for the second, the entries are 0 and 1, then 2, and the result is
// 2. SimulateTransSet_get_state_input_at counts the same way, so the two must change together.
int SimulateTransSet_print(const SimulateTransSet_ptr self, bool changes_only, FILE *stream)
{
  TamrixEnv_ptr env = SymbTable_get_environment(self->symb_table);
  OStream_ptr os = OStream_create(stream);
  if (self->next_states_num == 0)
    OStream_printf(os, "\n*******  THERE ARE NO AVAILABLE STATES  *******\n");
  else
    OStream_printf(os, "\n***************  AVAILABLE STATES  *************\n");
  OStream_inc_indent_size(os);
  array_t *layers = SymbTable_get_class_layer_names(self->symb_table, nullptr);
  NodeList_ptr all_sf = SymbTable_get_layers_sf_symbols(self->symb_table, layers);
  NodeList_ptr all_i = SymbTable_get_layers_i_symbols(self->symb_table, layers);
  NodeList_ptr sf = TracePkg_get_filtered_symbols(traces_of(env), all_sf);
  NodeList_ptr is = TracePkg_get_filtered_symbols(traces_of(env), all_i);
  NodeList_destroy(all_sf);
  NodeList_destroy(all_i);
  BddEnc_print_bdd_begin(self->enc, sf, changes_only);
  int c = 0;
  for (int i = 0; i < self->next_states_num; ++i) {
    OStream_printf(os, "\n================= State =================\n");
    const int k = self->inputs_per_state != nullptr ? self->inputs_per_state[i] : 0;
    if (k > 0) {
      BddEnc_print_bdd(self->enc, self->next_states[i], nullptr, os, nullptr);
      OStream_inc_indent_size(os);
      OStream_printf(os, "\nThis state is reachable through:");
      // This begin/end pair sits inside the one for the state symbols: inputs are printed with
      // their own symbol list, and the matching end must come before the next state is printed.
      BddEnc_print_bdd_begin(self->enc, is, changes_only);
      for (int j = 0; j < k; ++j) {
        OStream_printf(os, "\n%d) -------------------------\n", c);
        BddEnc_print_bdd(self->enc, self->inputs[i][j], nullptr, os, nullptr);
        // The counter moves between inputs but not after the last one, because the increment at
        // the end of the state does that. Together they advance it by exactly k.
        if (j + 1 < k) ++c;
      }
      BddEnc_print_bdd_end(self->enc);
      OStream_dec_indent_size(os);
    }
    else {
      OStream_printf(os, "%d) -------------------------\n", c);
      BddEnc_print_bdd(self->enc, self->next_states[i], nullptr, os, nullptr);
    }
    OStream_printf(os, "\n");
    ++c;
  }
  BddEnc_print_bdd_end(self->enc);
  NodeList_destroy(sf);
  NodeList_destroy(is);
  OStream_dec_indent_size(os);
  OStream_flush(os);
  OStream_destroy_safe(os);
  return c - 1;
}

// The getters from here on do no range checks on indexes, and the BDDs they return are new
// references that the caller frees.
int SimulateTransSet_get_next_state_num(const SimulateTransSet_ptr self) { return self->next_states_num; }

int SimulateTransSet_get_inputs_num_at_state(const SimulateTransSet_ptr self, int state_index)
{
  return self->inputs_per_state != nullptr ? self->inputs_per_state[state_index] : 0;
}

bdd_ptr SimulateTransSet_get_next_state(const SimulateTransSet_ptr self, int state_index)
{
  return bdd_dup(self->next_states[state_index]);
}

bdd_ptr SimulateTransSet_get_input_at_state(const SimulateTransSet_ptr self, int state_index, int input_index)
{
  return bdd_dup(self->inputs[state_index][input_index]);
}

bdd_ptr SimulateTransSet_get_from_state(const SimulateTransSet_ptr self)
{
  return self->from_state != nullptr ? bdd_dup(self->from_state) : nullptr;
}

void SimulateTransSet_get_state_input_at(const SimulateTransSet_ptr self, int choice, bdd_ptr *state,
                                         bdd_ptr *input)
{
  *state = nullptr;
  *input = nullptr;
  // first is the number of the first choice that belongs to state i. If the first state has two
  // inputs and the second has none, choice 2 skips the first state, since 2 is not below 0 + 2,
  // and lands on the second with first equal to 2 and no input. A choice past the end leaves both
  // outputs null.
  int first = 0;
  for (int i = 0; i < self->next_states_num; ++i) {
    const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
    const int covers = k > 0 ? k : 1;
    if (choice < first + covers) {
      *state = bdd_dup(self->next_states[i]);
      if (k > 0) *input = bdd_dup(self->inputs[i][choice - first]);
      return;
    }
    first += covers;
  }
}

// Takes the first state and its first input, in the order the encoding listed them. An empty set
// leaves both outputs null.
void SimulateTransSet_get_state_input_det(const SimulateTransSet_ptr self, bdd_ptr *state, bdd_ptr *input)
{
  *state = nullptr;
  *input = nullptr;
  if (self->next_states_num == 0) return;
  *state = bdd_dup(self->next_states[0]);
  if (SimulateTransSet_get_inputs_num_at_state(self, 0) > 0) *input = bdd_dup(self->inputs[0][0]);
}

void SimulateTransSet_get_state_input_rand(const SimulateTransSet_ptr self, bdd_ptr *state, bdd_ptr *input)
{
  *state = nullptr;
  *input = nullptr;
  if (self->next_states_num == 0) return;
  // The zero case has returned already, so the remainder is defined and lies between 0 and
  // next_states_num - 1. A state is drawn first and then one of its inputs, so pairs are not
  // equally likely when states have different numbers of inputs.
  const int i = static_cast<int>(generator()() % static_cast<unsigned>(self->next_states_num));
  *state = bdd_dup(self->next_states[i]);
  const int k = SimulateTransSet_get_inputs_num_at_state(self, i);
  if (k > 0) *input = bdd_dup(self->inputs[i][generator()() % static_cast<unsigned>(k)]);
}

// ---- Operations of the commands ------------------------------------------------------

int Simulate_CmdPickOneState(TamrixEnv_ptr env, BddFsm_ptr fsm, Simulation_Mode mode, bool display_all,
                             bdd_ptr constraint)
{
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = streams_of(env);
  BddHold init(dd, BddFsm_get_init(fsm));
  BddHold invar(dd, BddFsm_get_state_constraints(fsm));
  BddHold candidates(dd, bdd_and(dd, init.get(), invar.get()));
  // Initial states and state constraints are joined before masking, and the optional constraint
  // narrows the masked set last. The emptiness test then covers all of them.
  candidates.reset(state_frozen(enc, candidates.get()));
  if (constraint != nullptr) candidates.reset(bdd_and(dd, candidates.get(), constraint));
  if (BddEnc_count_states_of_bdd(enc, candidates.get()) == 0) {
    StreamMgr_print_error(streams, "The set of initial states is EMPTY. No state can be chosen.\n");
    return -1;
  }
  BddHold chosen(dd, Simulate_ChooseOneState(env, fsm, candidates.get(), mode, display_all));
  // A null state is how an abandoned interactive choice arrives here. It returns -1 before any
  // trace is created or the current state touched.
  if (chosen.get() == nullptr || bdd_is_false(dd, chosen.get())) {
    StreamMgr_print_error(streams, "Chosen state is the EMPTY set. No state has been chosen.\n");
    return -1;
  }
  TraceMgr_ptr mgr = traces_of(env);
  // The size is read before the new trace is registered, when it equals the 0-based number the
  // trace is about to get; read afterwards it would be one too high. With two traces stored, the
  // label gets trace 2, printed as 3.
  set_current_state(env, chosen.get(), TraceMgr_get_size(mgr), 0);
  SexpFsm_ptr sexp = sexp_of(env);
  Trace_ptr trace = Trace_create(SexpFsm_get_symb_table(sexp), "Simulation Trace", TRACE_TYPE_SIMULATION,
                                 SexpFsm_get_symbols_list(sexp), false);
  Mc_trace_step_put_state_from_bdd(trace, Trace_first_iter(trace), enc, chosen.get());
  const int index = TraceMgr_register_trace(mgr, trace);
  TraceMgr_set_current_trace_number(mgr, index);
  return index;
}

int Simulate_pick_state(TamrixEnv_ptr env, TraceLabel label, Simulation_Mode mode, bool display_all, bool print,
                        bdd_ptr constraint)
{
  StreamMgr_ptr streams = streams_of(env);
  int index = -1;
  // With a label, the state comes from an existing trace, and mode, display_all and constraint
  // play no part. Without one, a new trace is started from an initial state. Either way the chosen
  // trace becomes the current one, and the result is 0, or 1 when no state could be picked.
  if (label != TRACE_LABEL_INVALID) {
    BddHold state(BddEnc_get_dd_manager(enc_of(env)), state_of_label(env, label));
    const int step = step_of_label(env, label);
    index = copy_up_to_label(env, label);
    set_current_state(env, state.get(), index, step);
  }
  else {
    index = Simulate_CmdPickOneState(env, BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM)), mode, display_all,
                                     constraint);
  }
  if (index == -1) {
    StreamMgr_print_error(streams, constraint != nullptr ? "No trace: constraint and initial state are inconsistent\n"
                                                         : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (print) TraceMgr_execute_plugin(traces_of(env), nullptr, -1, -1);
  return 0;
}

// Moves the simulation to a step of a stored trace by working on a copy cut at that step, so later
// steps extend the copy and leave the original whole.
int Simulate_goto_state(TamrixEnv_ptr env, TraceLabel label)
{
  BddEnc_ptr enc = enc_of(env);
  BddHold state(BddEnc_get_dd_manager(enc), state_of_label(env, label));
  const int step = step_of_label(env, label);
  const int index = copy_up_to_label(env, label);
  set_current_state(env, state.get(), index, step);
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_output(streams, "The current state for new trace is:\n");
  StreamMgr_print_output(streams, "-> State %d.%d <-\n", index + 1, step + 1);
  OStream_ptr os = StreamMgr_get_output_ostream(streams);
  OStream_set_indent_size(os, 2);
  // The stream is the shared output stream, so its indentation has to be put back when the
  // function ends or later output would be shifted.
  struct IndentReset {
    OStream_ptr os;
    ~IndentReset() { OStream_reset_indent_size(os); }
  } reset{os};
  StateVars vars(sexp_of(env));
  BddEnc_print_bdd_begin(enc, vars.list, false);
  BddEnc_print_bdd(enc, state.get(), nullptr, os, nullptr);
  BddEnc_print_bdd_end(enc);
  return 0;
}

// On success the returned label still refers to the original trace, while trace_index gives the
// copy, which is now the current trace. The simulation state in the environment is not updated
// here. On a bad label no trace is copied and trace_index is -1.
TraceLabel Simulate_get_new_trace_no_from_label(TamrixEnv_ptr env, TraceMgr_ptr mgr, const char *text,
                                                int *trace_index)
{
  TraceLabel label = TraceLabel_create_from_string(nodes_of(env), text);
  if (label == TRACE_LABEL_INVALID || !TraceMgr_is_label_valid(mgr, label)) {
    StreamMgr_print_error(streams_of(env), "Label \"%s\" is invalid\n", text);
    *trace_index = -1;
    return TRACE_LABEL_INVALID;
  }
  *trace_index = copy_up_to_label(env, label);
  return label;
}

// Returns a list that alternates states and inputs, starting with the current state: two steps
// give s0, i1, s1, i2, s2. The list elements are BDD references that the caller must free along
// with the list. If a step fails, the list holds the steps made so far, at least the starting
// state.
node_ptr Simulate_MultipleSteps(TamrixEnv_ptr env, BddFsm_ptr fsm, bdd_ptr constraint, bool is_state_constraint,
                                Simulation_Mode mode, int steps, bool display_all)
{
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  SimulateState_ptr current = static_cast<SimulateState_ptr>(TamrixEnv_get_value(env, ENV_SIMULATE_STATE));
  bdd_ptr s = SimulateState_get_bdd(current);
  std::vector<bdd_ptr> list{s};
  // No constraint: every transition.
  BddHold trans_constraint(dd, constraint == nullptr   ? bdd_true(dd)
                               : is_state_constraint ? BddEnc_state_var_to_next_state_var(enc, constraint)
                                                     : bdd_dup(constraint));
  BddHold mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
  for (int step = 1; step <= steps; ++step) {
    if (opt_verbose_level_gt(opts, 1)) {
      if (mode == Random)
        Logger_log(logger, "**********  Random mode Simulation step %d  **********\n", step);
      else if (mode == Interactive)
        Logger_log(logger, "********  Interactive mode Simulation step %d  *********\n", step);
      else
        Logger_log(logger, "*******  Deterministic mode Simulation step %d  *******\n", step);
    }
    BddHold next(dd, BddFsm_get_constrained_forward_image(fsm, s, trans_constraint.get()));
    next.reset(bdd_and(dd, next.get(), mask.get()));
    // An empty image means a deadlock or a constraint that nothing satisfies. The loop stops
    // rather than failing, so the steps already made are kept.
    if (bdd_is_false(dd, next.get())) {
      StreamMgr_print_error(streams, "No future state exists");
      StreamMgr_print_error(streams, step == 1 ? ": trace not built.\n" : ".");
      StreamMgr_print_error(streams, "Simulation stopped at step %d.\n", step);
      break;
    }
    bdd_ptr input = nullptr, state = nullptr;
    Simulate_ChooseOneStateInput(env, fsm, s, next.get(), mode, display_all, &input, &state);
    if (state == nullptr || bdd_is_false(dd, state)) {
      if (state != nullptr) bdd_free(dd, state);
      if (input != nullptr) bdd_free(dd, input);
      StreamMgr_print_error(streams, "\nCan't find a future state. Simulation stopped at step %d.\n", step);
      break;
    }
    // When no input was chosen, the constant true fills the slot. Leaving it out would break the
    // alternation that the trace builder reads the list by.
    list.push_back(input != nullptr ? input : bdd_true(dd));
    list.push_back(state);
    // No reference is taken here: s borrows the one stored in the list, which stays alive for the
    // next step.
    s = state;
  }
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr result = nullptr;
  // Cons adds at the front, so walking the vector backwards gives a list in the original order.
  // The BDD pointers are stored as the nodes' left children and must be cast back when read.
  for (size_t i = list.size(); i-- > 0;) result = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(list[i]), result);
  return result;
}

// Extends the current trace in place and then moves the simulation state to its end. It returns 0
// even when the steps stopped early. The environment must already hold a simulation state, and its
// label must be the last step of the current trace, because the new path begins with that same
// state.
int Simulate_simulate(TamrixEnv_ptr env, bool is_state_constraint, Simulation_Mode mode, int steps,
                      bool display_all, bool print, bool changes_only, bdd_ptr constraint)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceMgr_ptr mgr = traces_of(env);
  SimulateState_ptr current = static_cast<SimulateState_ptr>(TamrixEnv_get_value(env, ENV_SIMULATE_STATE));
  TraceLabel label = SimulateState_get_trace_label(current);
  StreamMgr_print_output(streams, "********  Simulation Starting From State %d.%d   ********\n",
                         TraceLabel_get_trace(label) + 1, TraceLabel_get_state(label) + 1);
  BddFsm_ptr fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  node_ptr path = Simulate_MultipleSteps(env, fsm, constraint, is_state_constraint, mode, steps, display_all);
  // Releases the BDD references before the cells that hold them; the other order would lose the
  // pointers. It runs at the end of the function, after the trace has been built from the path.
  struct PathGuard {
    DDMgr_ptr dd;
    NodeMgr_ptr nodes;
    node_ptr path;
    ~PathGuard()
    {
      for (node_ptr c = path; c != nullptr; c = cdr(c)) bdd_free(dd, reinterpret_cast<bdd_ptr>(car(c)));
      free_list(nodes, path);
    }
  } guard{dd, nodes_of(env), path};
  const int current_index = TraceMgr_get_current_trace_number(mgr);
  Trace_ptr trace = TraceMgr_get_trace_at_index(mgr, current_index);
  // Read before the extension is joined, so it marks where the old part ends. Printing starts from
  // there and the user sees the new steps rather than the whole trace.
  const int length = static_cast<int>(Trace_get_length(trace));
  Trace_ptr extension = Mc_create_trace_from_bdd_state_input_list(enc, SexpFsm_get_symbols_list(sexp_of(env)),
                                                                  nullptr, TRACE_TYPE_UNSPECIFIED, path);
  Trace_concat(trace, &extension);
  if (print) {
    if (opt_verbose_level_gt(opts_of(env), 1))
      Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
                 "#####################################################\n"
                 "######         Print Of Current Trace         #######\n"
                 "#####################################################\n");
    TraceOpt_ptr opt = TraceOpt_create_from_env(env);
    TraceOpt_set_from_here(opt, length);
    TraceMgr_execute_plugin(mgr, opt, changes_only ? 0 : 1, current_index);
    TraceOpt_destroy(opt);
  }
  // The length is read again after joining and used as the 0-based index of the last step: a trace
  // with just its initial state is at 0, and three more steps put it at 3. Since it comes from the
  // trace, it is right however many of the requested steps were made.
  const int last = static_cast<int>(Trace_get_length(trace));
  BddHold state(dd, TraceUtils_fetch_as_bdd(trace, Trace_last_iter(trace), TRACE_ITER_SF_VARS, enc));
  set_current_state(env, state.get(), current_index, last);
  return 0;
}

// Needs a simulation state in the environment. The position is printed in both cases; label_only
// leaves out the variable values, and then no BDD is fetched.
int Simulate_print_current_state(TamrixEnv_ptr env, bool label_only)
{
  StreamMgr_ptr streams = streams_of(env);
  SimulateState_ptr current = static_cast<SimulateState_ptr>(TamrixEnv_get_value(env, ENV_SIMULATE_STATE));
  TraceLabel label = SimulateState_get_trace_label(current);
  StreamMgr_print_output(streams, "Current state is %d.%d\n", TraceLabel_get_trace(label) + 1,
                         TraceLabel_get_state(label) + 1);
  if (label_only) return 0;
  BddEnc_ptr enc = enc_of(env);
  // SimulateState_get_bdd hands out a new reference, which the holder gives back on return; the
  // one in the environment is untouched.
  BddHold state(BddEnc_get_dd_manager(enc), SimulateState_get_bdd(current));
  OStream_ptr os = StreamMgr_get_output_ostream(streams);
  StateVars vars(sexp_of(env));
  BddEnc_print_bdd_begin(enc, vars.list, false);
  BddEnc_print_bdd(enc, state.get(), nullptr, os, nullptr);
  BddEnc_print_bdd_end(enc);
  return 0;
}
