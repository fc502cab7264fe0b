// SAT-based simulation: states and paths of the BE machine are models of
// SAT problems built from its unrolling; a candidate is excluded by adding
// the negation of its state and solving again. Solvers, groups and
// candidate traces are held by guards, so that an error on the way (an
// internal error through the error manager) releases them.
#include "core/bmc/bmcSimulate.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/TraceMgr.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::streams_of;
using bmc_machines::traces_of;
using bmc_machines::vlog;
BeEnc_ptr be_enc_of(TamrixEnv_ptr env) { return BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
BeFsm_ptr be_fsm_of(TamrixEnv_ptr env) { return BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM)); }
MasterPrinter_ptr wff_printer_of(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}


// Turns a missing solver name into "", so that the result can be printed with %s in the error
// messages.
const char *solver_name(TamrixEnv_ptr env)
{
  const char *name = get_sat_solver(opts_of(env));
  return name != nullptr ? name : "";
}

using bmc_machines::IncSolverHold;
using bmc_machines::SolverHold;

// A group destroyed with its scope unless released.
class GroupHold {
 public:
  GroupHold(SatIncSolver_ptr solver) : d_solver(solver), d_group(SatIncSolver_create_group(solver)) {}
  // Destroying the group withdraws the formulas added to it, while those in the permanent group
  // stay. This is how one solver serves a series of different questions.
  ~GroupHold()
  {
    if (d_live) SatIncSolver_destroy_group(d_solver, d_group);
  }
  GroupHold(const GroupHold &) = delete;
  GroupHold &operator=(const GroupHold &) = delete;
  SatSolverGroup get() const { return d_group; }

 private:
  SatIncSolver_ptr d_solver;
  SatSolverGroup d_group;
  bool d_live = true;
};

// Traces not (yet) handed to anyone.
struct TraceHold {
  // A null entry stands for a trace that has been handed over; the destructor skips it.
  std::vector<Trace_ptr> traces;
  ~TraceHold()
  {
    for (Trace_ptr t : traces)
      if (t != nullptr) Trace_destroy(t);
  }
};

// The seeds of random mode come from a private generator with a fixed
// seed, so that a session replays the same choices.
std::mt19937 &random_generator()
{
  // One generator serves the whole process: successive simulations draw different seeds, while a
  // new run goes through the same sequence.
  static std::mt19937 gen(20261215u);
  return gen;
}

void seed_randomly(SatSolver_ptr solver)
{
  // A zero seed would mean deterministic mode to the solver.
  const std::uint32_t seed = random_generator()() | 1u;
  // The lowest bit was forced to one, so a draw of 6 becomes 7 and 0 becomes 1. A double holds
  // every 32-bit integer exactly, so the seed is not rounded.
  SatSolver_set_random_mode(solver, static_cast<double>(seed));
}

// The untimed state (frozen and state variables) of the step.
be_ptr state_of(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, BeEnc_ptr enc)
{
  // The result carries no time. Callers must place it at a time frame before giving it to a
  // solver.
  return TraceUtils_fetch_as_be(trace, step, TRACE_ITER_SF_VARS, enc, bdd_enc_of(env));
}

NodeList_ptr bool_fsm_symbols(TamrixEnv_ptr env)
{
  return SexpFsm_get_symbols_list(SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
}

// Results 0, 1 and -1 are internal errors.
SatSolverResult verdict(TamrixEnv_ptr env, int result, const char *who)
{
  // Callers get back satisfiable or unsatisfiable and nothing else. The cases without a break rely
  // on ErrorMgr_internal_error not returning.
  switch (result) {
    case SAT_SOLVER_SATISFIABLE_PROBLEM:
    case SAT_SOLVER_UNSATISFIABLE_PROBLEM: return static_cast<SatSolverResult>(result);
    case SAT_SOLVER_TIMEOUT:
    case SAT_SOLVER_MEMOUT:
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    case -1:
      ErrorMgr_internal_error(errmgr_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default: ErrorMgr_internal_error(errmgr_of(env), "%s: Unexpected value in sat result", who);
  }
}

// ---- Printing of candidate states -------------------------------------------

typedef std::unordered_map<node_ptr, node_ptr> PrintedValues;

// With a map, a symbol is printed only if its value differs from the one last printed for it. If x
// is 1 in candidates 0 and 1 and 0 in candidate 2, x appears under 0 and 2. A null map prints
// everything.
void trace_step_print(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                      PrintedValues *printed)
{
  StreamMgr_ptr streams = streams_of(env);
  TraceStepIterator iter;
  Trace_step_iter(&iter, trace, step, mask);
  node_ptr symbol = nullptr;
  node_ptr value = nullptr;
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    if (printed != nullptr) {
      auto it = printed->find(symbol);
      // Values are compared as node pointers, not by structure.
      if (it != printed->end() && it->second == value) continue;
      (*printed)[symbol] = value;
    }
    StreamMgr_nprint_output(streams, wff_printer_of(env), "   %N = %N\n", symbol, value);
  }
}

void print_state(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, int i, bool show_inputs,
                 PrintedValues *printed)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_output(streams, "\n================= State =================\n");
  StreamMgr_print_output(streams, "%d) -------------------------\n", i);
  trace_step_print(env, trace, step, TRACE_ITER_SF_VARS, printed);
  // The heading is left out for a trace without input variables, where it would introduce an empty
  // list.
  if (show_inputs && NodeList_get_length(Trace_get_i_vars(trace)) > 0) {
    StreamMgr_print_output(streams, "\nThis state is reachable through:\n");
    trace_step_print(env, trace, step, TRACE_ITER_I_VARS, printed);
  }
  StreamMgr_print_output(streams, "\n");
}

// One line of any length; false at the end of the input.
bool read_line(FILE *in, std::string &line)
{
  line.clear();
  for (;;) {
    const int c = std::getc(in);
    // A last line without a newline still counts as a line; false is returned only if nothing was
    // read before the end.
    if (c == EOF) return !line.empty();
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
}

// The user's choice among n candidates; 0 when the input ends first.
int read_choice(TamrixEnv_ptr env, int n)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *in = StreamMgr_get_input_stream(streams);
  FILE *out = StreamMgr_get_output_stream(streams);
  if (n == 1) {
    StreamMgr_print_output(streams, "\nThere's only one available state. Press Return to Proceed.");
    std::fflush(out);
    // The rest of the line is consumed, so that what was typed here is not taken as the answer to
    // the next prompt.
    for (int c = std::getc(in); c != EOF && c != '\n'; c = std::getc(in)) {
    }
    return 0;
  }
  StreamMgr_print_output(streams, "\nChoose a state from the above (0-%d): ", n - 1);
  std::fflush(out);
  std::string line;
  while (read_line(in, line)) {
    int choice = -1;
    // Text without a leading number and numbers out of range lead to a new prompt. With n = 3, "2"
    // is accepted and "3" is refused; "2abc" counts as 2, because sscanf stops after the number.
    if (std::sscanf(line.c_str(), "%d", &choice) == 1 && choice >= 0 && choice < n) return choice;
    StreamMgr_print_output(streams, "Choose a state from the above (0-%d): ", n - 1);
    std::fflush(out);
  }
  return 0;
}

// A candidate from the solver's current model: an unregistered trace of
// t + 1 states.
Trace_ptr candidate_from_model(SatSolver_ptr solver, BeEnc_ptr enc, NodeList_ptr symbols, int t)
{
  // The caller owns the trace. It is filled from the model of the latest solve, so this has to run
  // before the solver is asked again.
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(enc)), "BMC Simulation", TRACE_TYPE_SIMULATION,
                                 symbols, true);
  return Bmc_fill_trace_from_cnf_model(enc, SatSolver_get_model(solver), t, trace);
}

}  // namespace

// The solver has just answered satisfiable. With inc the candidates are
// the next states of a transition (traces of two states), otherwise
// initial states (traces of one state).
Trace_ptr bmc_simulate_interactive_step(TamrixEnv_ptr env, SatSolver_ptr solver, BeEnc_ptr enc, BddEnc_ptr bdd_enc,
                                        NodeList_ptr symbols, bool inc, bool display_all)
{
  (void)bdd_enc;
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // The time frame of the candidate state: 1 after a transition, 0 for an initial state.
  const int t = inc ? 1 : 0;
  int shown = opt_shown_states_level(opts_of(env));
  // The candidate from the caller's solve is offered in every case, so a level below 1 counts as
  // 1.
  if (shown < 1) shown = 1;

  TraceHold candidates;
  std::vector<SatSolverGroup> exclusions;
  // Withdraws the exclusions when the function is left, also through an error. Otherwise the
  // states refused here would stay forbidden in later steps on the same solver. It is declared
  // after the vector it refers to, so it is destroyed first.
  struct ExclusionHold {
    SatSolver_ptr solver;
    std::vector<SatSolverGroup> &groups;
    ~ExclusionHold()
    {
      for (SatSolverGroup g : groups) SatIncSolver_destroy_group(SAT_INC_SOLVER(solver), g);
    }
  } exclusion_hold{solver, exclusions};

  candidates.traces.push_back(candidate_from_model(solver, enc, symbols, t));
  // Each round forbids the newest state and solves again, until enough candidates are found or
  // none is left. With a limit of 25 and three possible states, the loop solves three times: two
  // solves give new candidates and the third is unsatisfiable.
  while (static_cast<int>(candidates.traces.size()) < shown) {
    Trace_ptr newest = candidates.traces.back();
    if (inc) {
      // Frozen and state variables alone are excluded, so two ways to the same next state through
      // different inputs give one candidate.
      be_ptr s = state_of(env, newest, Trace_last_iter(newest), enc);
      const SatSolverGroup g = SatIncSolver_create_group(SAT_INC_SOLVER(solver));
      // Recorded before the formula is added, so that the guard already knows the group if the
      // addition fails.
      exclusions.push_back(g);
      Bmc_Utils_add_be_into_inc_solver_positively(SAT_INC_SOLVER(solver), g,
                                                  Be_Not(mgr, BeEnc_untimed_expr_to_timed(enc, s, 1)), enc);
    } else {
      be_ptr s = state_of(env, newest, Trace_first_iter(newest), enc);
      // This solver is used without groups, so the exclusion cannot be withdrawn. That suits
      // Bmc_pick_state_from_constr, which asks its solver nothing more afterwards.
      Bmc_Utils_add_be_into_non_inc_solver_positively(solver, Be_Not(mgr, BeEnc_untimed_expr_to_timed(enc, s, 0)),
                                                      enc);
    }
    const SatSolverResult r = verdict(env, SatSolver_solve_all_groups(solver), " Bmc_Simulate");
    if (r != SAT_SOLVER_SATISFIABLE_PROBLEM) break;
    candidates.traces.push_back(candidate_from_model(solver, enc, symbols, t));
  }

  // Shared by the whole list, so a later candidate shows what differs from the values already
  // printed. With display_all it is bypassed and each candidate is printed in full.
  PrintedValues printed;
  StreamMgr_print_output(streams_of(env), "\n***************  AVAILABLE STATES  *************\n");
  const int n = static_cast<int>(candidates.traces.size());
  for (int i = 0; i < n; ++i) {
    Trace_ptr c = candidates.traces[i];
    print_state(env, c, inc ? Trace_last_iter(c) : Trace_first_iter(c), i, inc,
                display_all ? nullptr : &printed);
  }
  const int choice = read_choice(env, n);
  StreamMgr_print_output(streams_of(env), "\nChosen state is: %d\n", choice);
  Trace_ptr chosen = candidates.traces[choice];
  // Emptying the slot passes the chosen trace to the caller; the guard destroys the other
  // candidates.
  candidates.traces[choice] = nullptr;
  return chosen;
}

// ---- Current simulation trace ---------------------------------------------------

void bmc_simulate_set_curr_sim_trace(TamrixEnv_ptr env, Trace_ptr trace, int index)
{
  // The flag and the two values must change together, since the getters below read them
  // separately. A trace that was current before is not destroyed here.
  TamrixEnv_set_flag(env, ENV_BMC_SIM_HAS_TRACE, trace != nullptr);
  TamrixEnv_set_value(env, ENV_BMC_SIM_TRACE, trace);
  // The index is stored as a pointer, raised by 2: -1 becomes 1 and 0 becomes 2, so neither is
  // stored as null. The index getter subtracts the same 2.
  TamrixEnv_set_value(env, ENV_BMC_SIM_TRACE_INDEX, reinterpret_cast<void *>(static_cast<intptr_t>(index + 2)));
}

Trace_ptr bmc_simulate_get_curr_sim_trace(TamrixEnv_ptr env)
{
  if (!TamrixEnv_get_flag(env, ENV_BMC_SIM_HAS_TRACE)) return nullptr;
  return TRACE(TamrixEnv_get_value(env, ENV_BMC_SIM_TRACE));
}

int bmc_simulate_get_curr_sim_trace_index(TamrixEnv_ptr env)
{
  return static_cast<int>(reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, ENV_BMC_SIM_TRACE_INDEX))) - 2;
}

// ---- Picking ---------------------------------------------------------------------

int Bmc_Simulate_bmc_pick_state(TamrixEnv_ptr env, TraceLabel label, be_ptr c, int unused, int mode,
                                bool display_all, bool print)
{
  (void)unused;
  TraceMgr_ptr tm = traces_of(env);
  int index;
  // A valid label starts from a state of an existing trace and does not look at the constraint;
  // otherwise a state satisfying c is searched for with the solver.
  if (label != TRACE_LABEL_INVALID) {
    Trace_ptr source = TraceMgr_get_trace_at_index(tm, TraceLabel_get_trace(label));
    // The simulation works on a copy, so the steps appended later do not alter the source trace.
    Trace_ptr copy = Trace_copy(source, TraceMgr_get_iterator_from_label(tm, label), false);
    Trace_set_desc(copy, "BMC Simulation");
    Trace_set_type(copy, TRACE_TYPE_SIMULATION);
    index = TraceMgr_register_trace(tm, copy);
    TraceMgr_set_current_trace_number(tm, index);
    bmc_simulate_set_curr_sim_trace(env, copy, index);
  } else {
    index = Bmc_pick_state_from_constr(env, be_fsm_of(env), bdd_enc_of(env), c, mode, display_all);
  }
  if (index == -1) {
    Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc_of(env));
    // If c is the constant TRUE it cannot be the cause, so the message blames the initial state
    // alone.
    if (!Be_IsTrue(mgr, c))
      StreamMgr_print_error(streams_of(env), "No trace: constraint and initial state are inconsistent\n");
    else
      StreamMgr_print_error(streams_of(env), "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (print) TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return 0;
}

int Bmc_pick_state_from_constr(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr c, int mode,
                               bool display_all)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  SolverHold solver;
  solver.solver = Sat_CreateNonIncSolver(env, solver_name(env));
  // The code after this uses the solver without a further test, so it too relies on the internal
  // error not returning.
  if (solver.solver == nullptr)
    ErrorMgr_internal_error(errmgr_of(env), "Non-incremental sat solver '%s' is not available.", solver_name(env));
  if (mode == BMC_SIM_RANDOM) seed_randomly(solver.solver);
  else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(errmgr_of(env), "%s: Invalid mode given", "Bmc_pick_state_from_constr");

  // The state must satisfy the initial condition, the invariant and the constraint together, all
  // placed at time 0.
  be_ptr init = Be_And(mgr, Be_And(mgr, BeFsm_get_init(fsm), Be_And(mgr, BeFsm_get_invar(fsm), c)), c);
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver.solver, BeEnc_untimed_expr_to_timed(enc, init, 0), enc);
  const SatSolverResult r =
      verdict(env, SatSolver_solve_all_groups(solver.solver), "Bmc_pick_state_from_constr");
  if (r == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
    // A failed pick also drops the earlier current trace, so a following simulation cannot
    // continue from an outdated state by mistake.
    bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
    return -1;
  }
  NodeList_ptr symbols = bool_fsm_symbols(env);
  Trace_ptr trace;
  // Interactive mode lets the user choose among several models; the other modes take the first
  // model as a trace of the single state at time 0.
  if (mode == BMC_SIM_INTERACTIVE)
    trace = bmc_simulate_interactive_step(env, solver.solver, enc, bdd_enc, symbols, false, display_all);
  else
    trace = Bmc_create_trace_from_cnf_model(enc, symbols, "BMC Simulation", TRACE_TYPE_SIMULATION,
                                            SatSolver_get_model(solver.solver), 0);
  TraceMgr_ptr tm = traces_of(env);
  const int index = TraceMgr_register_trace(tm, trace);
  TraceMgr_set_current_trace_number(tm, index);
  bmc_simulate_set_curr_sim_trace(env, trace, index);
  return index;
}

// ---- Simulation --------------------------------------------------------------------

int Bmc_Simulate(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, be_ptr c, bool shift, int k, bool print,
                 bool changes_only, int mode)
{
  (void)bdd_enc;
  // A current trace must have been set by a pick: its last state is read below without a test for
  // null.
  Trace_ptr trace = bmc_simulate_get_curr_sim_trace(env);
  const int index = bmc_simulate_get_curr_sim_trace_index(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  vlog(env, 0, "Simulation of length %d (no loopback)\n", k);

  SolverHold solver;
  solver.solver = Sat_CreateNonIncSolver(env, solver_name(env));
  if (solver.solver == nullptr) {
    StreamMgr_print_error(streams_of(env), "Non-incremental sat solver '%s' is not available.\n", solver_name(env));
    return 1;
  }
  if (mode == BMC_SIM_RANDOM) seed_randomly(solver.solver);
  else if (mode == BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(errmgr_of(env), "%s: Interactive mode not supported yet", "Bmc_Simulate");
  else if (mode != BMC_SIM_DETERMINISTIC)
    ErrorMgr_internal_error(errmgr_of(env), "%s: Invalid mode given", "Bmc_Simulate");

  be_ptr s = state_of(env, trace, Trace_last_iter(trace), enc);
  // The path is taken without the initial condition because it continues the trace: its time 0 is
  // fixed to the last state reached, which need not be initial.
  be_ptr prob = Be_And(mgr, Bmc_Model_GetPathNoInit(fsm, k), BeEnc_untimed_expr_to_timed(enc, s, 0));
  if (!Be_IsTrue(mgr, c) && k >= 0) {
    // With shift the constraint is moved to the next state before it is spread over the interval
    // from 0 to k.
    be_ptr cc = shift ? BeEnc_shift_curr_to_next(enc, c) : c;
    prob = Be_And(mgr, prob, BeEnc_untimed_to_timed_and_interval(enc, cc, 0, k));
  }
  Bmc_Utils_add_be_into_non_inc_solver_positively(solver.solver, prob, enc);
  const SatSolverResult r = verdict(env, SatSolver_solve_all_groups(solver.solver), " Bmc_Simulate");
  if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
    Trace_ptr path = Bmc_create_trace_from_cnf_model(enc, bool_fsm_symbols(env), nullptr, TRACE_TYPE_UNSPECIFIED,
                                                     SatSolver_get_model(solver.solver), k);
    // Time 0 of the path is the state the trace already ends with, so the new path is joined on at
    // that state.
    Trace_concat(trace, &path);
    if (print) TraceMgr_execute_plugin(traces_of(env), nullptr, changes_only ? 0 : 1, index);
  } else {
    // No path of the full length exists, so the trace is left as it was; no shorter path is tried.
    // The function still returns 0, keeping 1 for an unavailable solver.
    StreamMgr_print_output(streams_of(env), "The model deadlocks before requested length %d!\n", k);
  }
  return 0;
}

// Extends the current trace one transition at a time with one incremental solver. The transition
// formula stays in the solver, and the last state of the trace is swapped in for each step.
// Returns -1 if n is below 1 or the solver is unavailable. A current trace must exist.
int Bmc_StepWiseSimulation(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc, TraceMgr_ptr mgr, int n, be_ptr c,
                           bool shift, bool print, bool changes_only, int mode, bool display_all)
{
  Trace_ptr trace = bmc_simulate_get_curr_sim_trace(env);
  const int index = bmc_simulate_get_curr_sim_trace_index(env);
  long start = util_cpu_time();
  if (n < 1) return -1;
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  StreamMgr_ptr streams = streams_of(env);

  IncSolverHold solver;
  solver.solver = Sat_CreateIncSolver(env, solver_name(env));
  if (solver.solver == nullptr) {
    StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n", solver_name(env));
    return -1;
  }
  if (mode == BMC_SIM_RANDOM) seed_randomly(solver.plain());
  else if (mode != BMC_SIM_DETERMINISTIC && mode != BMC_SIM_INTERACTIVE)
    ErrorMgr_internal_error(errmgr_of(env), "%s: Invalid mode given", "Bmc_StepWiseSimulation");

  be_ptr invar = BeFsm_get_invar(fsm);
  // One transition with the invariant on both sides. Placed at time 0, it speaks about the states
  // at times 0 and 1.
  be_ptr step_be = Be_And(be, BeFsm_get_trans(fsm), Be_And(be, invar, BeEnc_shift_curr_to_next(enc, invar)));
  step_be = Be_And(be, step_be, shift ? BeEnc_shift_curr_to_next(enc, c) : c);
  // The permanent group keeps the transition for the whole loop, so it is added to the solver just
  // once.
  Bmc_Utils_add_be_into_inc_solver_positively(solver.solver, SatSolver_get_permanent_group(solver.plain()),
                                              BeEnc_untimed_expr_to_timed(enc, step_be, 0), enc);

  bool succeeded = false;
  for (int step = 1;; ++step) {
    vlog(env, 1, "Performing simulation step %d ...", step);
    succeeded = false;
    {
      // The scope ends before the next step. Without that, the old and the new last state would
      // both be required at time 0, which is unsatisfiable as soon as they differ.
      GroupHold group(solver.solver);
      be_ptr s = state_of(env, trace, Trace_last_iter(trace), enc);
      Bmc_Utils_add_be_into_inc_solver_positively(solver.solver, group.get(), BeEnc_untimed_expr_to_timed(enc, s, 0),
                                                  enc);
      // The raw result is kept instead of going through verdict, so an unexpected answer is
      // printed below and the steps taken so far remain in the trace.
      const int r = static_cast<int>(SatSolver_solve_all_groups(solver.plain()));
      if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
        if (mode == BMC_SIM_INTERACTIVE) {
          // Called while the group is still alive, because the further candidates it solves for
          // must also start from the current last state.
          Trace_ptr next = bmc_simulate_interactive_step(env, solver.plain(), enc, bdd_enc, Trace_get_symbols(trace),
                                                         true, display_all);
          Trace_concat(trace, &next);
        } else {
          // The model holds the inputs and the next state of this transition; they are appended to
          // the trace directly, without an intermediate trace.
          bmc_trace_utils_append_input_state(trace, enc, SatSolver_get_model(solver.plain()));
        }
        succeeded = true;
      } else if (r == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
        // The number counts the steps completed: a deadlock at the first step is reported as
        // iteration 0.
        StreamMgr_print_error(streams, "The model reached a deadlock state: iteration %d.\n", step - 1);
        if (!Be_IsTrue(be, c)) StreamMgr_print_error(streams, "This might be due to the constraints that are too strong.\n");
      } else {
        StreamMgr_print_error(streams, "At iteration %d, the solver returned an unexpected value: %d\n", step - 1, r);
      }
    }
    vlog(env, 1, "... done\n");
    if (opt_verbose_level_gt(opts_of(env), 0)) {
      const long now = util_cpu_time();
      vlog(env, 0, " -- simulation of step %d has finished in %2.1f seconds\n", step - 1,
           static_cast<double>(now - start) / 1000.0);
      // Restarted after each report, so the next figure covers one step and not the total.
      start = now;
    }
    if (step >= n) break;
    if (!succeeded) return step;
  }
  // The trace is printed once, after the loop, and not if the last step failed.
  if (succeeded && print) TraceMgr_execute_plugin(mgr, nullptr, changes_only ? 0 : 1, index);
  return n;
}

// ---- Feasibility of constraints -------------------------------------------------------

int Bmc_Simulate_bmc_simulate_check_feasible_constraints(TamrixEnv_ptr env, Olist_ptr texts, Olist_ptr bes,
                                                         Olist_ptr exprs, bool table)
{
  StreamMgr_ptr streams = streams_of(env);
  BeEnc_ptr enc = be_enc_of(env);
  BddEnc_ptr bdd_enc = bdd_enc_of(env);
  while (!Olist_is_empty(texts)) {
    // Taking the text off the list makes this loop its owner, so it is freed on the error path as
    // well as on success.
    char *text = static_cast<char *>(Olist_delete_first(texts));
    be_ptr be = nullptr;
    node_ptr expr = nullptr;
    // Runs the parser under protection, so that a syntax error comes back as false and can be
    // reported together with the text.
    const bool ok = ErrorMgr_protect(errmgr_of(env), [&] {
      be = Bmc_Utils_next_costraint_from_string(enc, bdd_enc, text, &expr);
    });
    if (!ok) {
      StreamMgr_print_error(streams, "In constraint: %s\n", text);
      StreamMgr_print_error(streams, "Parsing error: expected a next expression.\n");
      std::free(text);
      // Stops at the first bad constraint. Texts not yet reached stay in their list, and those
      // already converted stay in bes and exprs for the caller to deal with.
      return 1;
    }
    // The two lists grow together, so that an answer can be matched with its expression by
    // position.
    Olist_append(bes, be);
    Olist_append(exprs, expr);
    std::free(text);
  }

  Trace_ptr trace = bmc_simulate_get_curr_sim_trace(env);
  // Without a current trace the null state makes the check start from the initial states.
  be_ptr s = trace != nullptr ? state_of(env, trace, Trace_last_iter(trace), enc) : nullptr;
  Olist_ptr answers = Bmc_simulate_check_feasible_constraints(env, be_fsm_of(env), bdd_enc, bes, s);
  struct AnswersHold {
    Olist_ptr list;
    ~AnswersHold() { Olist_destroy(list); }
  } hold{answers};

  int i = 0;
  Oiter e = Olist_first(exprs);
  // Both iterators move in step, which needs bes and exprs to have had the same length on entry.
  for (Oiter a = Olist_first(answers); !Oiter_is_end(a); a = Oiter_next(a), e = Oiter_next(e), ++i) {
    const int truth = Oiter_element(a) != nullptr ? 1 : 0;
    if (table) {
      if (i == 0) StreamMgr_print_output(streams, "#num\ttruth\tconstraint\n");
      StreamMgr_print_output(streams, "%d\t%d\t", i, truth);
      StreamMgr_nprint_output(streams, wff_printer_of(env), "%N", static_cast<node_ptr>(Oiter_element(e)));
      StreamMgr_print_output(streams, "\n");
    } else {
      // Without the table the answers form one string of digits: three constraints of which the
      // second is infeasible print 101.
      StreamMgr_print_output(streams, "%d", truth);
    }
  }
  StreamMgr_print_output(streams, "\n");
  return 0;
}

// Tells for each constraint by itself whether some transition from the starting states satisfies
// it. The answers keep the order of the constraints, and the caller destroys the list.
Olist_ptr Bmc_simulate_check_feasible_constraints(TamrixEnv_ptr env, BeFsm_ptr fsm, BddEnc_ptr bdd_enc,
                                                  Olist_ptr constraints, be_ptr s)
{
  (void)bdd_enc;
  BeEnc_ptr enc = BeFsm_get_be_encoding(fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  IncSolverHold solver;
  solver.solver = Sat_CreateIncSolver(env, solver_name(env));
  if (solver.solver == nullptr)
    ErrorMgr_internal_error(errmgr_of(env), "Incremental sat solver '%s' is not available.\n", solver_name(env));

  be_ptr from = s != nullptr ? s : BeFsm_get_init(fsm);
  be_ptr invar = BeFsm_get_invar(fsm);
  // What the questions have in common: a start satisfying the invariant, and a transition to a
  // next state that satisfies it too. It is added once, permanently.
  be_ptr base = Be_And(be, Be_And(be, from, invar),
                       Be_And(be, BeFsm_get_trans(fsm), BeEnc_shift_curr_to_next(enc, invar)));
  Bmc_Utils_add_be_into_inc_solver_positively(solver.solver, SatSolver_get_permanent_group(solver.plain()),
                                              BeEnc_untimed_expr_to_timed(enc, base, 0), enc);
  Olist_ptr answers = Olist_create();
  for (Oiter it = Olist_first(constraints); !Oiter_is_end(it); it = Oiter_next(it)) {
    // One group per constraint, withdrawn before the next is tried, so constraints that contradict
    // each other can both be feasible.
    GroupHold group(solver.solver);
    be_ptr c = static_cast<be_ptr>(Oiter_element(it));
    Bmc_Utils_add_be_into_inc_solver_positively(solver.solver, group.get(), BeEnc_untimed_expr_to_timed(enc, c, 0),
                                                enc);
    const int r = static_cast<int>(SatSolver_solve_all_groups(solver.plain()));
    // An answer is held in the list element itself: 1 for feasible and null for infeasible. The
    // element is not a pointer to anything.
    if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) Olist_append(answers, reinterpret_cast<void *>(1));
    else if (r == SAT_SOLVER_UNSATISFIABLE_PROBLEM) Olist_append(answers, nullptr);
    else {
      // The list has no guard here, so it is destroyed by hand before the error is raised.
      Olist_destroy(answers);
      error_unreachable_code();
    }
  }
  return answers;
}
