// Minimal cut sets by SAT-based bounded model checking: bound by bound, a
// path to the top-level event gives the failure configuration of its first
// event state, whose negation then blocks every superset of it; each bound
// is exhausted before it grows. The "_bdd" variants hand the configurations
// found to the layered BDD reachability, which completes them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/enc/compileBEval.h"
#include "addons/sa/ft/ft.h"
#include "addons/sa/saInt.h"
#include "addons/sa/tridex/tridex.h"
#include "core/cmd/cmd.h"
#include "core/be/be.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcIncr.h"
#include "core/bmc/sbmc/sbmcSolver.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/be/bmcConv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCtl.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"
#include "core/compile/wffRewrite.h"

namespace {

// These shortcuts look the managers up in the environment at each call, so nothing here has to be
// kept or released by the caller.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }

using Bdd = SaBdd;

// Owns the solver of one non-incremental check and destroys it on each return path of
// find_mcs_bmc. The holder is declared before the solver is created, so a failed creation leaves a
// null that the destructor skips.
struct SolverHold {
  SatSolver_ptr solver = nullptr;
  ~SolverHold()
  {
    if (solver != nullptr) SatSolver_destroy(solver);
  }
};

// The same ownership for the incremental solver, whose life is the whole search and not one check.
// It stays null in the engine variants that don't use it.
struct IncSolverHold {
  SatIncSolver_ptr solver = nullptr;
  ~IncSolverHold()
  {
    if (solver != nullptr) SatIncSolver_destroy(solver);
  }
};

// Narrows the solver's raw answer to the two values the searches can act on. Nothing is returned
// for the other answers: each of those branches ends in ErrorMgr_internal_error, and the switch
// relies on that call not coming back.
SatSolverResult checked(TamrixEnv_ptr env, int result, const char *who)
{
  switch (result) {
    case SAT_SOLVER_SATISFIABLE_PROBLEM:
    case SAT_SOLVER_UNSATISFIABLE_PROBLEM: return static_cast<SatSolverResult>(result);
    case SAT_SOLVER_TIMEOUT:
    case SAT_SOLVER_MEMOUT:
      ErrorMgr_internal_error(errors_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    case -1:
      ErrorMgr_internal_error(errors_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default: ErrorMgr_internal_error(errors_of(env), "%s: Unexpected value in sat result", who);
  }
}

// One engine call's inputs.
struct BmcRequest : SaBoundedRequest {
  Prop_ptr property = nullptr;
  // Chosen only when sbmc is false, because the engine tests sbmc first wherever it picks a solver
  // layout.
  bool incremental = false;
  bool sbmc = false;
  // This flag and the next two, for blocking at all steps and for completeness, reach the SBMC
  // search only; the two plain BMC layouts don't read them.
  bool virtual_unrolling = true;
  bool blocking_all_steps = false;
  bool completeness = false;
  bool bdd_completion = false;
  // Read only together with bdd_completion: it selects the cone-of-influence evaluation in place
  // of the layered one on the full BDD machine.
  bool dcoi = false;
  // Takes effect only when a tree is generated. It also postpones the ordering of the tree until
  // the event orders have been computed.
  bool dynamic = false;
  std::string prefix;
  const char *name = "ComputeFaultTreeBmc";
};

// Search state shared by both solver layouts.
struct Search {
  TamrixEnv_ptr env = nullptr;
  BddEnc_ptr enc = nullptr;
  DDMgr_ptr dd = nullptr;
  BeEnc_ptr be_enc = nullptr;
  Be_Manager_ptr be_mgr = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  BoolSexpFsm_ptr bool_fsm = nullptr;
  // The property NOT F TLE. Its status and trace number are set by the searches, so the result
  // stays visible in the property database.
  Prop_ptr check = nullptr;
  // The negation of check in negation normal form. A path that satisfies it reaches the event and
  // is therefore a counterexample of check.
  node_ptr bltl = nullptr;
  // The order matters: McsCache::failures is matched to this list by position, and the literals of
  // a cut set are joined in it.
  std::vector<node_ptr> failures;
  std::vector<node_ptr> blocking;  // NOT of each cut set, in the order found
  int max_failures = -1;
};

// At most s.max_failures of the failure variables true at time k (true
// without a bound): the running counts "at most j so far", one shared node
// per variable and count. The failure variables latch, so a bound at the
// last step of a path holds at every step of it.
be_ptr failure_bound_at(const Search &s, int k)
{
  // Example with a bound of 1 over a, b, c: le starts as [true, true]. After a it is [!a, true],
  // after b [!a & !b, !a | !b], and after c the last entry reads (!c & (!a | !b)) | (c & !a & !b),
  // which is at most one of the three.
  const int n = s.max_failures;
  // A negative bound means no limit, and a bound of at least the number of failure variables can't
  // be exceeded, so neither adds any formula.
  if (n < 0 || static_cast<size_t>(n) >= s.failures.size()) return Be_Truth(s.be_mgr);
  std::vector<be_ptr> le(static_cast<size_t>(n) + 1, Be_Truth(s.be_mgr));
  for (node_ptr v : s.failures) {
    be_ptr x = BeEnc_name_to_timed(s.be_enc, v, k);
    // A variable without a timed counterpart is passed over and doesn't count towards the bound.
    if (x == nullptr) continue;
    // Counts are updated from the highest down, because le[j] needs le[j - 1] as it was before
    // this variable. Going upwards would use the updated entry and count the same variable twice.
    for (size_t j = le.size(); j-- > 0;) {
      be_ptr off = Be_And(s.be_mgr, Be_Not(s.be_mgr, x), le[j]);
      le[j] = j == 0 ? off : Be_Or(s.be_mgr, off, Be_And(s.be_mgr, x, le[j - 1]));
    }
  }
  return le.back();
}

// The failure variables at time k as CNF variables: the solver decides
// failure modes first.
Slist_ptr preferred_at(const Search &s, int k)
{
  // The list goes to the caller, who destroys it after the solve. Its elements are the literals
  // themselves stored in the pointers, so they need no freeing of their own.
  Slist_ptr list = Slist_create();
  for (node_ptr v : s.failures) {
    be_ptr b = BeEnc_name_to_timed(s.be_enc, v, k);
    if (b == nullptr) continue;
    // The variable is taken through its index and its BE literal to the literal the solver knows.
    // A zero result names no CNF variable and is left out of the list.
    const int lit = Be_BeLiteral2CnfLiteral(s.be_mgr, Be_BeIndex2BeLiteral(s.be_mgr, Be_Var2Index(s.be_mgr, b)));
    if (lit != 0) Slist_push(list, reinterpret_cast<void *>(static_cast<intptr_t>(lit)));
  }
  return list;
}

be_ptr blocking_at(const Search &s, node_ptr b, int k)
{
  // The blocking expression is first converted without time and then moved to k. The caller picks
  // the time: the bound itself in the plain layouts, the internal time r(t) in SBMC.
  be_ptr untimed = Bmc_Conv_Bexp2Be(s.be_enc, Compile_detexpr2bexpr(s.enc, b));
  return BeEnc_untimed_expr_to_timed(s.be_enc, untimed, k);
}

void print_no_mcs(TamrixEnv_ptr env, int k, int loopback, const char *loop_text)
{
  FILE *out = out_of(env);
  std::fprintf(out, "-- no mcs found with bound %d%s", k, sa_bmc_loop_suffix(loopback, loop_text).c_str());
  std::fprintf(out, "\n");
  std::fflush(out);
}

// The counterexample of a satisfiable check, built whatever the option
// counter_examples says: the cut set is read from it. Its trace index.
int counterexample(const Search &s, SatSolver_ptr solver, be_ptr prob, int k)
{
  FILE *out = out_of(s.env);
  std::fprintf(out, "-- ");
  print_spec(out, s.check, get_prop_print_method(opts_of(s.env)));
  std::fprintf(out, "  is false\n");
  Prop_set_status(s.check, Prop_False);
  TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(s.env, ENV_TRACE_MGR));
  Bmc_Utils_generate_and_print_cntexample(s.be_enc, tm, solver, prob, k, "BMC Counterexample",
                                          SexpFsm_get_symbols_list(SEXP_FSM(s.bool_fsm)));
  // The new trace is the last one, so the manager's size is its number counted from one. The
  // property stores that number, while callers get the index counted from zero: a fifth trace is
  // stored as 5 and returned as 4.
  const int id = TraceMgr_get_size(tm);
  Prop_set_trace(s.check, id);
  std::fflush(out);
  return id - 1;
}

// One non-incremental bounded check; the trace index or -1.
int find_mcs_bmc(Search &s, int k, int loopback)
{
  int la = 0;
  char loop_text[16];
  // A bound that doesn't admit the requested loop returns -1 like an unsatisfiable one, so
  // sa_cut_set_loop simply moves on to the next bound.
  if (!sa_bmc_announce_bound(s.env, k, loopback, &la, loop_text, sizeof loop_text)) return -1;
  // Nothing survives from one call to the next in this layout. The path, the event formula, the
  // failure bound and the blocking constraint of every cut set found so far are built again at k.
  be_ptr prob = Bmc_Gen_LtlProblem(s.be_fsm, s.bltl, k, la);
  for (node_ptr b : s.blocking) prob = Be_And(s.be_mgr, prob, blocking_at(s, b, k));
  prob = Be_And(s.be_mgr, prob, failure_bound_at(s, k));
  const char *name = get_sat_solver(opts_of(s.env));
  SolverHold solver;
  solver.solver = Sat_CreateNonIncSolver(s.env, name);
  if (solver.solver == nullptr) {
    StreamMgr_print_error(streams_of(s.env), "Non-incremental sat solver '%s' is not available.\n",
                          name != nullptr ? name : "");
    ErrorMgr_internal_error(errors_of(s.env), "%s", "");
  }
  // The inlining keeps its equivalences whatever counter_examples says:
  // without them the model leaves inlined variables open and the trace,
  // which the cut set is read from, shows defaults.
  Be_Cnf_ptr cnf = Be_ConvertToCnf(s.be_mgr, Bmc_Utils_apply_inlining4inc(s.be_mgr, prob), 1);
  SatSolver_add(solver.solver, cnf, SatSolver_get_permanent_group(solver.solver));
  // Polarity 1 asserts the formula itself in the permanent group, in addition to the clauses added
  // for it just before.
  SatSolver_set_polarity(solver.solver, cnf, 1, SatSolver_get_permanent_group(solver.solver));
  Be_Cnf_Delete(cnf);
  Slist_ptr pref = preferred_at(s, k);
  // Set after the problem has been added and cleared again while the list still exists. Only then
  // is the list destroyed.
  SatSolver_set_preferred_variables(solver.solver, pref);
  const SatSolverResult r = checked(s.env, SatSolver_solve_all_groups(solver.solver), "Bmc_GenSolveLtl");
  SatSolver_clear_preferred_variables(solver.solver);
  Slist_destroy(pref);
  // The model is read out of the solver here, so the solver must still be alive; SolverHold
  // destroys it only after the trace has been built.
  if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) return counterexample(s, solver.solver, prob, k);
  print_no_mcs(s.env, k, loopback, loop_text);
  return -1;
}

// The incremental layout: init and every transition step permanent, the
// tableau and the blocking constraints of a bound in its group.
struct IncState {
  // Borrowed from the engine's IncSolverHold, which destroys it.
  SatIncSolver_ptr solver = nullptr;
  // Holds what is valid for one bound only. The engine's enter hook destroys it and creates an
  // empty one whenever the bound grows.
  SatSolverGroup group = 0;
  // The last time reached by the permanent transition steps. With 2 here and a bound of 3, only
  // the step from 2 to 3 is added.
  int unrolled = 0;
  int tableau_at = -1;  // the bound whose tableau the group holds
};

int find_mcs_bmc_inc(Search &s, IncState &st, const std::vector<node_ptr> &pending, int k, int loopback)
{
  int la = 0;
  char loop_text[16];
  if (!sa_bmc_announce_bound(s.env, k, loopback, &la, loop_text, sizeof loop_text)) return -1;
  const SatSolverGroup perm = SatSolver_get_permanent_group(SAT_SOLVER(st.solver));
  // Bounds skipped above leave unrolled behind, and the next accepted bound catches up in one go.
  // With a loop at absolute time 2, bounds 0 to 2 are skipped and bound 3 adds the steps from 0 to
  // 3.
  if (st.unrolled < k) {
    Bmc_Utils_add_be_into_inc_solver_positively(st.solver, perm, Bmc_Model_GetUnrolling(s.be_fsm, st.unrolled, k),
                                                s.be_enc);
    st.unrolled = k;
  }
  // Once per bound: a further call at the same bound adds only the newest
  // blocking constraint.
  if (st.tableau_at != k) {
    be_ptr tableau = Bmc_Tableau_GetLtlTableau(s.be_fsm, s.bltl, k, la);
    Bmc_Utils_add_be_into_inc_solver_positively(st.solver, st.group, tableau, s.be_enc);
    Bmc_Utils_add_be_into_inc_solver_positively(st.solver, st.group, failure_bound_at(s, k), s.be_enc);
    st.tableau_at = k;
  }
  // After a cut set, pending holds just the newest constraint, as the older ones are still in the
  // group. At a new bound the group is empty and pending holds all of them.
  for (node_ptr b : pending)
    Bmc_Utils_add_be_into_inc_solver_positively(st.solver, st.group, blocking_at(s, b, k), s.be_enc);
  Slist_ptr pref = preferred_at(s, k);
  SatSolver_set_preferred_variables(SAT_SOLVER(st.solver), pref);
  const SatSolverResult r =
      checked(s.env, SatSolver_solve_all_groups(SAT_SOLVER(st.solver)), "Bmc_GenSolveLtl");
  SatSolver_clear_preferred_variables(SAT_SOLVER(st.solver));
  Slist_destroy(pref);
  if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) return counterexample(s, SAT_SOLVER(st.solver), nullptr, k);
  print_no_mcs(s.env, k, loopback, loop_text);
  return -1;
}

// Incremental SBMC (simple bounded model checking): the loop selector and
// LastState encoding of the framework's incremental SBMC, at internal time
// r(t) = t + 2; a bound is searched again after each cut set with its
// k-dependent constraints kept in the volatile group.
struct SbmcState {
  BeFsm_ptr fsm = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  sbmc_MetaSolver *ms = nullptr;
  state_vars_struct_ptr svs = nullptr;
  hashPtr map = nullptr;
  // True while the SBMC layer is in place. The engine shuts the layer down itself once the search
  // is over and clears this flag, so that the destructor doesn't do it a second time.
  bool layer = false;
  node_ptr f0 = nullptr;
  node_ptr l_var = nullptr;
  node_ptr last_var = nullptr;
  be_ptr loop_exists = nullptr;
  // Kept between calls because the formulas for new times are built on those of the earlier times.
  std::vector<be_ptr> in_loop;
  bool initial_forced = false;
  // The bound of the last call. The start value lies far enough below zero that the loops, which
  // begin at max(previous + 1, 0) and the like, start from time 0 on the first call.
  int previous = -1000;
  // Each part is released only if it was created, so a setup that stopped early is cleaned up too.
  // The layer goes first, while the solver and the state variables still exist.
  ~SbmcState()
  {
    if (layer) sbmc_bmc_inc_shutdown_layer(fsm, bdd_enc, map);
    if (ms != nullptr) sbmc_MS_destroy(ms);
    if (svs != nullptr) sbmc_state_vars_destroy(svs);
  }
};

void sbmc_print_verdict(const Search &s, int k, const char *verdict)
{
  FILE *out = out_of(s.env);
  std::fprintf(out, "-- terminating with bound %d.\n", k);
  std::fprintf(out, "-- ");
  print_spec(out, s.check, get_prop_print_method(opts_of(s.env)));
  std::fprintf(out, "  %s\n", verdict);
  StreamMgr_flush_streams(streams_of(s.env));
}

// False when no incremental solver is available (the wrapper said so).
SaSbmcHook s_sbmc_hook = nullptr;

void sbmc_report(const SbmcState &sb, SaSbmcEventKind kind, int bound, int time = -1, node_ptr expr = nullptr)
{
  // Without a hook the search pays nothing for reporting.
  if (s_sbmc_hook == nullptr) return;
  SaSbmcEvent e;
  e.kind = kind;
  e.bound = bound;
  e.time = time;
  e.expr = expr;
  e.permanent_group = static_cast<int>(sb.ms->permanent_group);
  // A blocking constraint is reported with the group in force at that moment, which is the
  // permanent one under blocking at all steps. The other events concern the volatile group itself.
  if (kind == SA_SBMC_BLOCKING)
    e.group = static_cast<int>(sb.ms->using_volatile_group ? sb.ms->volatile_group : sb.ms->permanent_group);
  else
    e.group = static_cast<int>(sb.ms->volatile_group);
  s_sbmc_hook(e);
}

// The report comes after the creation so that it carries the number of the new group.
void sbmc_new_volatile_group(SbmcState &sb, int bound)
{
  sbmc_MS_create_volatile_group(sb.ms);
  sbmc_report(sb, SA_SBMC_VOLATILE_CREATED, bound);
}

// The report comes before the destruction, while the solver state still names the group that is
// about to go.
void sbmc_drop_volatile_group(SbmcState &sb, int bound)
{
  sbmc_report(sb, SA_SBMC_VOLATILE_DESTROYED, bound);
  sbmc_MS_destroy_volatile_group(sb.ms);
}

bool sbmc_setup(Search &s, SbmcState &sb, bool virtual_unrolling)
{
  TamrixEnv_ptr env = s.env;
  sb.fsm = s.be_fsm;
  sb.bdd_enc = s.enc;
  // The formula that the whole encoding is built around. It comes from the property set in
  // s.check, so the engine must have created that property and given it its machines before the
  // setup.
  sb.f0 = sbmc_make_boolean_formula(s.enc, s.check);
  sb.ms = sbmc_MS_create(s.be_enc);
  if (sb.ms == nullptr) return false;
  sb.svs = sbmc_state_vars_create(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts_of(env), 4)) sbmc_state_vars_print(sb.svs, Logger_get_stream(logger));
  {
    // The variables that tell two states of the machine apart are put among the transition state
    // variables, each at most once. This happens before the layer is set up and the relevant
    // variables are determined, as both work from this structure.
    Slist_ptr unique = Bmc_Utils_get_vars_list_for_uniqueness_fsm(s.be_enc, s.bool_fsm);
    NodeList_ptr trans = sbmc_state_vars_get_trans_state_vars(sb.svs);
    for (Siter it = Slist_first(unique); !Siter_is_end(it); it = Siter_next(it)) {
      node_ptr name = BeEnc_var_to_name(s.be_enc, static_cast<be_ptr>(Siter_element(it)));
      if (!NodeList_belongs_to(trans, name)) NodeList_append(trans, name);
    }
    Slist_destroy(unique);
  }
  node_ptr ass_var = nullptr;
  sb.layer = true;
  sb.map = sbmc_bmc_inc_setup_layer(env, s.be_fsm, s.enc, sb.svs, sb.f0, virtual_unrolling, &ass_var);
  sbmc_find_relevant_vars(sb.svs, s.be_fsm, sb.f0);
  if (opt_verbose_level_gt(opts_of(env), 4)) sbmc_state_vars_print(sb.svs, Logger_get_stream(logger));
  sb.l_var = sbmc_state_vars_get_l_var(sb.svs);
  sb.last_var = sbmc_state_vars_get_LastState_var(sb.svs);
  sb.loop_exists = BeEnc_name_to_timed(s.be_enc, sbmc_state_vars_get_LoopExists_var(sb.svs), sbmc_L_state());
  // With r(t) = t + 2 the first real state sits at internal time 2, which leaves the two times
  // below it to the L and E states. Their formula vectors are prepared here once; those of the
  // real states follow bound by bound.
  sbmc_init_state_vector(s.be_enc, sb.f0, sb.map, static_cast<unsigned>(sbmc_L_state()), sb.last_var, sb.loop_exists);
  sbmc_init_state_vector(s.be_enc, sb.f0, sb.map, static_cast<unsigned>(sbmc_E_state()), sb.last_var, sb.loop_exists);
  // The initial condition and the base constraints hold at every bound, so they are added before
  // any volatile group exists.
  sbmc_MS_force_true(sb.ms, Bmc_Model_GetInitI(s.be_fsm, sbmc_real_k(0)));
  sbmc_MS_force_constraint_list(sb.ms, sbmc_unroll_base(s.be_enc, sb.f0, sb.map, sb.loop_exists, 1));
  // The group for bound 0 is made here because the engine's enter hook does nothing for bound 0.
  sbmc_new_volatile_group(sb, 0);
  return true;
}

// Solves with whatever constraints are in place at the time of the call, so the same function
// serves both the completeness check and the search for a path of length k.
SatSolverResult sbmc_solve(Search &s, SbmcState &sb, int k)
{
  SatSolver_ptr solver = SAT_SOLVER(sbmc_MS_get_solver(sb.ms));
  Slist_ptr pref = preferred_at(s, sbmc_real_k(k));
  SatSolver_set_preferred_variables(solver, pref);
  const SatSolverResult r = checked(s.env, sbmc_MS_solve(sb.ms), "Sbmc_zigzag_incr");
  SatSolver_clear_preferred_variables(solver);
  Slist_destroy(pref);
  return r;
}

// One bounded step at bound k; the trace index or -1 (terminated set when
// the completeness check proved that no longer path matters).
int find_mcs_sbmc_inc(Search &s, SbmcState &sb, const std::vector<node_ptr> &pending, int k, bool complete,
                      bool all_steps, bool *terminated)
{
  TamrixEnv_ptr env = s.env;
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  BeEnc_ptr enc = s.be_enc;
  Be_Manager_ptr mgr = s.be_mgr;
  // Everything permanent is added just for the times after p. When the same bound is searched
  // again, p equals k, the loops below are empty, and only the new blocking constraints reach the
  // solver.
  const int p = sb.previous;
  *terminated = false;
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
  auto el = [&](int i) { return BeEnc_name_to_timed(enc, sb.l_var, sbmc_real_k(i)); };
  auto last_state = [&](int i) { return BeEnc_name_to_timed(enc, sb.last_var, sbmc_real_k(i)); };
  NodeList_ptr system = sbmc_state_vars_get_simple_path_system_vars(sb.svs);
  // The vectors run one state ahead of the bound. The first call at bound 0 prepares times 0 and
  // 1, and the call at bound 1 adds just time 2.
  for (int i = std::max(p + 2, 0); i <= k + 1; ++i)
    sbmc_init_state_vector(enc, sb.f0, sb.map, static_cast<unsigned>(sbmc_real_k(i)), sb.last_var, sb.loop_exists);
  for (int g = std::max(p, 0); g <= k - 1; ++g) {
    sbmc_MS_force_true(sb.ms, Bmc_Model_GetUnrolling(s.be_fsm, sbmc_real_k(g), sbmc_real_k(g + 1)));
    if (opt_verbose_level_gt(opts, 1)) StreamMgr_print_error(streams_of(env), "Forced T(%d,%d)\n", g, g + 1);
  }
  // The selector at j says that the loop starts there, so the state before it must equal the E
  // state. Time 0 has no state before it, and its selector is therefore forced to false.
  for (int j = std::max(p + 1, 0); j <= k; ++j) {
    if (j == 0)
      sbmc_MS_force_true(sb.ms, Be_Iff(mgr, el(0), Be_Falsity(mgr)));
    else
      sbmc_MS_force_true(sb.ms, Be_Implies(mgr, el(j),
                                           sbmc_equal_vectors_formula(enc, system, static_cast<unsigned>(sbmc_real_k(j - 1)),
                                                                      static_cast<unsigned>(sbmc_E_state()))));
  }
  // A time below the bound can't be the last one at any later bound either, so this is permanent.
  // The claim that k is the last state is made in the volatile group further down: at bound 2 it
  // holds for time 2, and on reaching bound 3 time 2 is fixed as not last.
  for (int t = std::max(p, 0); t <= k - 1; ++t) sbmc_MS_force_true(sb.ms, Be_Iff(mgr, last_state(t), Be_Falsity(mgr)));
  for (int t = std::max(p + 1, 0); t <= k; ++t) {
    // No formula comes back for a time that needs no constraint of this kind.
    be_ptr c = sbmc_build_InLoop_i(enc, sb.svs, sb.in_loop, static_cast<unsigned>(t));
    if (c != nullptr) sbmc_MS_force_true(sb.ms, c);
  }
  for (int t = std::max(p + 1, 0); t <= k; ++t) sbmc_MS_force_true(sb.ms, Be_Implies(mgr, el(t), sb.loop_exists));
  if (p < k)
    sbmc_MS_force_constraint_list(sb.ms, sbmc_unroll_invariant(enc, sb.f0, p, k, sb.svs, sb.in_loop, sb.map,
                                                               sb.loop_exists, 1));
  // Requires the formula to hold at the first real state, r(0) = 2. It belongs to all bounds and
  // is added once, after the translations of that time have been prepared above.
  if (!sb.initial_forced) {
    sbmc_trans_bes *bes = sbmc_node_info_get_trans_bes(sbmc_node_info_assoc_find(sb.map, sb.f0));
    sbmc_MS_force_true(sb.ms, (*bes)[static_cast<size_t>(sbmc_real_k(0))][0]);
    sb.initial_forced = true;
  }
  // This check must precede the k-dependent part. The volatile group of the bound is still empty
  // here, so an unsatisfiable answer concerns the permanent constraints alone and not just paths
  // that end at k. The engine sets the flag at each new bound and clears it after a cut set.
  if (complete) {
    for (int t = std::max(p + 1, 0); t <= k; ++t)
      for (be_ptr sp : sbmc_SimplePaths(enc, sb.svs, sb.in_loop, static_cast<unsigned>(t))) sbmc_MS_force_true(sb.ms, sp);
    // When the permanent part has no solution, a larger bound would have none either. The caller
    // learns this from terminated together with -1, which ends the search instead of moving to the
    // next bound.
    if (sbmc_solve(s, sb, k) == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
      sbmc_print_verdict(s, k, "is true");
      Prop_set_status(s.check, Prop_True);
      StreamMgr_flush_streams(streams_of(env));
      *terminated = true;
      return -1;
    }
    std::fprintf(out_of(env), "-- could not terminate yet with bound %d", k);
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(logger, " for ");
      print_spec(Logger_get_stream(logger), s.check, get_prop_print_method(opts));
    }
    std::fprintf(out_of(env), "\n");
  }
  if (opt_verbose_level_gt(opts, 1)) StreamMgr_print_error(streams_of(env), "Adding k-dependent stuff\n");
  sbmc_MS_switch_to_volatile_group(sb.ms);
  // The volatile group survives a repeated search at the same bound, so its k-dependent
  // constraints are added on the first visit only.
  if (p < k) {
    sbmc_MS_force_true(sb.ms, Be_Iff(mgr, last_state(k), Be_Truth(mgr)));
    sbmc_MS_force_constraint_list(sb.ms, sbmc_dependent(enc, sb.f0, static_cast<unsigned>(k), sb.svs, sb.in_loop,
                                                        sb.loop_exists, sb.map));
    sbmc_MS_force_true(sb.ms, failure_bound_at(s, sbmc_real_k(k)));
  }
  // Blocking at r(k) in the volatile group; with -B permanently, and again
  // at every earlier time when the same bound is searched again.
  if (all_steps) sbmc_MS_switch_to_permanent_group(sb.ms);
  for (node_ptr b : pending) {
    // Example with blocking at all steps: a cut set found at bound 3 is blocked at times 0 to 3
    // when bound 3 is searched again. At bound 4 every earlier cut set is pending once more but is
    // added at time 4 only, since the permanent group already has times 0 to 3.
    for (int t = all_steps && p == k ? 0 : k; t <= k; ++t) {
      sbmc_MS_force_true(sb.ms, blocking_at(s, b, sbmc_real_k(t)));
      sbmc_report(sb, SA_SBMC_BLOCKING, k, sbmc_real_k(t), b);
    }
  }
  const SatSolverResult r = sbmc_solve(s, sb, k);
  int index = -1;
  if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
    sbmc_print_verdict(s, k, "is false");
    Prop_set_status(s.check, Prop_False);
    // Built whatever counter_examples says: the cut set is read from it.
    TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    Sbmc_Utils_generate_and_print_cntexample(enc, tm, sb.ms, sb.l_var, k, "BMC Counterexample",
                                             SexpFsm_get_symbols_list(SEXP_FSM(s.bool_fsm)));
    const int id = TraceMgr_get_size(tm);
    Prop_set_trace(s.check, id);
    // The property keeps the trace number counted from one, the caller gets the index counted from
    // zero, as in the plain layouts.
    index = id - 1;
  }
  else {
    std::fprintf(out_of(env), "-- no mcs found with bound %d", k);
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(logger, " for ");
      print_spec(Logger_get_stream(logger), s.check, get_prop_print_method(opts));
    }
    std::fprintf(out_of(env), "\n");
  }
  std::fflush(out_of(env));
  // The next call begins with permanent constraints, so the solver is handed back in that mode. If
  // it stayed in the volatile group, those constraints would be lost at the next bound although
  // previous says they are in place.
  sbmc_MS_switch_to_permanent_group(sb.ms);
  sb.previous = k;
  return index;
}

// What find_bdd_mcs keeps between calls: the symbols a state needs (those
// whose variables the remaining event reads, and the failures), recomputed
// when the support of the remaining event changes, and the BDDs of the
// assignments and failures seen so far.
struct McsCache {
  DDMgr_ptr dd = nullptr;
  // Owned. Decides whether symbols is still valid.
  bdd_ptr support = nullptr;
  std::unordered_set<node_ptr> symbols;
  std::unordered_map<node_ptr, bdd_ptr> assignments;  // (symbol = value): its BDD
  std::vector<std::pair<bdd_ptr, bdd_ptr>> failures;  // x, !x in the order of Search::failures
  McsCache() = default;
  // The cache owns its BDD references and frees them at the end, so a copy would free them a
  // second time.
  McsCache(const McsCache &) = delete;
  McsCache &operator=(const McsCache &) = delete;
  ~McsCache()
  {
    if (support != nullptr) bdd_free(dd, support);
    for (auto &e : assignments) bdd_free(dd, e.second);
    for (auto &f : failures) {
      bdd_free(dd, f.first);
      bdd_free(dd, f.second);
    }
  }
};

const std::unordered_set<node_ptr> &mcs_symbols(const Search &s, McsCache &cache, Trace_ptr trace,
                                                bdd_ptr remaining)
{
  Bdd supp(s.dd, bdd_support(s.dd, remaining));
  // Equal BDDs are the same node within one manager, so comparing pointers is enough to see that
  // the support hasn't changed.
  if (cache.support != nullptr && cache.support == supp.f) return cache.symbols;
  if (cache.support != nullptr) bdd_free(s.dd, cache.support);
  cache.support = supp.take();
  cache.symbols.clear();
  NodeList_ptr read = BddEnc_get_vars_in_cube(s.enc, cache.support, Trace_get_sf_vars(trace), false);
  for (ListIter_ptr it = NodeList_get_first_iter(read); !ListIter_is_end(it); it = ListIter_get_next(it))
    cache.symbols.insert(NodeList_get_elem_at(read, it));
  NodeList_destroy(read);
  // Failures are wanted even if the remaining event doesn't read them, because the cut set must
  // fix the value of each one.
  cache.symbols.insert(s.failures.begin(), s.failures.end());
  return cache.symbols;
}

// The first step of the trace inside the remaining event, as a full
// assignment of the failure variables (a minterm over them); null when no
// step lies inside it.
bdd_ptr find_bdd_mcs(const Search &s, McsCache &cache, Trace_ptr trace, bdd_ptr remaining, bool *undetermined)
{
  *undetermined = false;
  // The destructor frees through this manager, so it is set before the first BDD is stored.
  cache.dd = s.dd;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(s.env, ENV_NODE_MGR));
  // The sizes differ only on the first call, which fills the cache with both literals of each
  // failure. With no failure variables there is nothing to fill.
  if (cache.failures.size() != s.failures.size()) {
    for (node_ptr v : s.failures) {
      bdd_ptr x = BddEnc_expr_to_bdd(s.enc, v, nullptr);
      cache.failures.emplace_back(x, bdd_not(s.dd, x));
    }
  }
  // The other symbols' variables are read neither by the event nor by the
  // failures: leaving them out of the state changes no answer below.
  const std::unordered_set<node_ptr> &wanted = mcs_symbols(s, cache, trace, remaining);
  // Pairs of level and BDD. The BDDs belong to the cache and are not freed here; the vector is
  // reused from step to step.
  std::vector<std::pair<int, bdd_ptr>> parts;
  for (TraceIter step = Trace_first_iter(trace); step != TRACE_END_ITER; step = TraceIter_get_next(step)) {
    // The state as the conjunction of its assignments: each (variable,
    // value) is one shared node the encoder evaluates once (the state's
    // whole expression was a new entry of the encoder's cache per step, all
    // rescanned when a layer is removed). Conjoined from the lowest level
    // up, each conjunction only puts nodes on top of the cube so far.
    parts.clear();
    TraceStepIterator it;
    node_ptr symbol = nullptr, value = nullptr;
    Trace_step_iter(&it, trace, step, TRACE_ITER_SF_VARS);
    while (Trace_step_iter_fetch(&it, &symbol, &value)) {
      if (wanted.count(symbol) == 0) continue;
      // A set value leaves several values open, so the symbol is constrained by membership and not
      // by equality. The node manager returns the same node for the same pair, which makes the
      // node usable as a cache key.
      node_ptr eq = NodeMgr_find_node(nodes, TraceUtils_is_set_value(value) ? SETIN : EQUAL, symbol, value);
      auto known = cache.assignments.find(eq);
      if (known == cache.assignments.end())
        known = cache.assignments.emplace(eq, BddEnc_expr_to_bdd(s.enc, eq, nullptr)).first;
      bdd_ptr a = known->second;
      const bool constant = bdd_is_true(s.dd, a) || bdd_is_false(s.dd, a);
      // Constants have no variable and get level -1, which places them last in the descending
      // order used below.
      parts.emplace_back(constant ? -1 : dd_get_level_at_index(s.dd, bdd_index(s.dd, a)), a);
    }
    std::sort(parts.begin(), parts.end(), [](const auto &x, const auto &y) { return x.first > y.first; });
    Bdd state(s.dd, bdd_true(s.dd));
    for (const auto &p : parts) bdd_and_accumulate(s.dd, &state.f, p.second);
    // The first step that meets the remaining event decides the result, and later steps aren't
    // looked at. Steps that meet only the part of the event already covered by known cut sets are
    // passed over here.
    if (bdd_intersected(s.dd, state.f, remaining) == 0) continue;
    // A failure the state assigns is decided by its literal; the event
    // decides the others, if anything does.
    std::unordered_set<bdd_ptr> literals;
    // Pointers suffice for this lookup as well: a state that assigns true to failure x contributes
    // the very node stored as its positive literal.
    for (const auto &p : parts) literals.insert(p.second);
    Bdd inside(s.dd, nullptr);
    bdd_ptr cfg = bdd_true(s.dd);
    for (const auto &f : cache.failures) {
      bool positive = literals.count(f.first) != 0, negative = literals.count(f.second) != 0;
      if (!positive && !negative) {
        // Computed at most once per state, and only if some failure isn't assigned by the state
        // directly.
        if (inside.f == nullptr) inside.reset(bdd_and(s.dd, state.f, remaining));
        // An implication test. If every event state within this step has x true, x belongs to the
        // configuration; if all have it false, the negative literal does. If neither holds, the
        // failure is left out and the caller is told through undetermined.
        positive = bdd_leq(s.dd, inside.f, f.first);
        negative = !positive && bdd_leq(s.dd, inside.f, f.second);
      }
      if (positive)
        bdd_and_accumulate(s.dd, &cfg, f.first);
      else if (negative)
        bdd_and_accumulate(s.dd, &cfg, f.second);
      else
        *undetermined = true;
    }
    return cfg;
  }
  return nullptr;
}

// 0 on success; the search of both layouts, then the prints and the tree.
int ComputeFaultTreeBmcEngine(TamrixEnv_ptr env, const BmcRequest &rq, ft_ptr *tree)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  Search s;
  s.env = env;
  s.enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  s.dd = BddEnc_get_dd_manager(s.enc);

  Prop_ptr source = rq.property;
  // The core expression of the property is taken as the event itself, not as its negation.
  node_ptr tle = Compile_FlattenSexp(st, Prop_get_expr_core(source), nullptr);
  Prop_Rewriter_ptr rewriter = nullptr;
  // Runs on each way out of the function. It is declared ahead of the solver and SBMC holders, and
  // so is destroyed after them, while they may still use the machines of the rewritten property.
  // It holds the address of the pointer because the rewriter is created later.
  struct RewriterRelease {
    Prop_Rewriter_ptr *r;
    ~RewriterRelease()
    {
      if (*r != nullptr) {
        Prop_Rewriter_update_original_property(*r);
        Prop_Rewriter_destroy(*r);
      }
    }
  } rewriter_release{&rewriter};
  if (Wff_Rewrite_is_rewriting_needed(st, tle, nullptr)) {
    // Inputs or next in the event: monitors turn it into a state condition.
    if (Prop_get_be_fsm(source) == nullptr) Prop_set_environment_fsms(env, source);
    // The BDD and the scalar machine are requested only when the BDD completion follows, as the
    // SAT search doesn't need them.
    const int mask = rq.bdd_completion ? (FSM_TYPE_BE | FSM_TYPE_BDD | FSM_TYPE_SEXP | FSM_TYPE_BOOL_SEXP)
                                       : (FSM_TYPE_BE | FSM_TYPE_BOOL_SEXP);
    rewriter = Prop_Rewriter_create(env, source, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                    mask, s.enc);
    Prop_Rewriter_make_monitor_vars_visible(rewriter);
    Prop_Rewriter_initialize_monitor_vars_to_false(rewriter);
    source = Prop_Rewriter_rewrite(rewriter);
    // The event must be read again, since the rewritten property speaks about the monitors instead
    // of the inputs or next expressions.
    tle = Compile_FlattenSexp(st, Prop_get_expr_core(source), nullptr);
  }

  bdd_ptr cube_raw = nullptr, other_raw = nullptr;
  ComputeVariableListBdd(env, s.enc, is_failure_var, &s.failures, &cube_raw, &other_raw);
  Bdd cube(s.dd, cube_raw), other(s.dd, other_raw);
  // Only a warning. If the event is reachable, the search then stops at its first path, because a
  // cut set without variables can't be blocked.
  if (s.failures.empty()) StreamMgr_print_error(streams, "\nWarning: no failure variables in current model\n");
  s.max_failures = rq.max_failures;

  // NOT F TLE: it stays in the database after the command.
  s.check = Prop_create_partial(env, Wff_make_not(nodes, Wff_make_eventually(nodes, tle)), Prop_Ltl);
  if (PropDb_add(db, s.check) != 0) {
    StreamMgr_print_error(streams, "\nProperty adding error in function %s\n", rq.name);
    return 1;
  }
  // The machine attached to the property wins over the one in the environment. After a rewrite
  // only the former knows the monitor variables.
  auto pick = [&](auto mine, auto env_key) { return mine != nullptr ? mine : decltype(mine)(TamrixEnv_get_value(env, env_key)); };
  BeFsm_ptr be_fsm = pick(Prop_get_be_fsm(source), ENV_BE_FSM);
  BoolSexpFsm_ptr bool_fsm = pick(Prop_get_bool_sexp_fsm(source), ENV_BOOL_FSM);
  SexpFsm_ptr scalar_fsm = pick(Prop_get_scalar_sexp_fsm(source), ENV_SEXP_FSM);
  BddFsm_ptr bdd_fsm = Prop_get_bdd_fsm(source);
  // A missing BDD machine isn't an error at this point: plain searches do without it, and the
  // later steps that need it check again.
  if (bdd_fsm == nullptr && TamrixEnv_has_value(env, ENV_BDD_FSM)) bdd_fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  if (be_fsm == nullptr || bool_fsm == nullptr) {
    StreamMgr_print_error(streams, "\nError: the BMC model is not built\n");
    return 1;
  }
  Prop_set_be_fsm(s.check, be_fsm);
  Prop_set_bool_sexp_fsm(s.check, bool_fsm);
  if (scalar_fsm != nullptr) Prop_set_scalar_sexp_fsm(s.check, scalar_fsm);
  if (bdd_fsm != nullptr) Prop_set_bdd_fsm(s.check, bdd_fsm);
  s.be_fsm = Prop_get_be_fsm(s.check);
  s.bool_fsm = Prop_get_bool_sexp_fsm(s.check);
  s.be_enc = BeFsm_get_be_encoding(s.be_fsm);
  s.be_mgr = BeEnc_get_be_manager(s.be_enc);
  // The check is NOT F TLE, so negating it and pushing the negations inwards gives F TLE, the
  // formula a path must satisfy to be a counterexample.
  s.bltl = Wff2Nnf(env, Wff_make_not(nodes, Compile_detexpr2bexpr(s.enc, Prop_get_expr_core(s.check))));

  // The event without the configurations covered by the cut sets found so far. It shrinks after
  // each one and tells find_bdd_mcs which step of a trace is new.
  Bdd remaining(s.dd, BddEnc_expr_to_bdd(s.enc, tle, nullptr));
  // The union of the configurations found. It is handed to the BDD completion as its starting
  // point, or presented directly.
  Bdd all(s.dd, bdd_false(s.dd));
  SaTraceReuse reuse;
  // New BDD checks of -e on the machine with the event's monitors.
  reuse.fsm = Prop_get_bdd_fsm(source);
  struct ReuseRelease {
    // The loop stores a reference of its own for each entry, and these are released here on every
    // return.
    DDMgr_ptr dd;
    SaTraceReuse &r;
    ~ReuseRelease()
    {
      for (auto &e : r.entries) bdd_free(dd, e.first);
    }
  } reuse_release{s.dd, reuse};

  // All three states are declared whatever the variant, and the unused ones stay empty. Their
  // order puts the release of IncState's borrowed solver in the hands of the holder before it.
  IncSolverHold inc;
  IncState ist;
  SbmcState sb;
  if (rq.sbmc) {
    if (!sbmc_setup(s, sb, rq.virtual_unrolling)) return 1;
  }
  else if (rq.incremental) {
    const char *name = get_sat_solver(opts);
    inc.solver = Sat_CreateIncSolver(env, name);
    if (inc.solver == nullptr) {
      StreamMgr_print_error(streams, "Incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
      return 1;
    }
    ist.solver = inc.solver;
    // The initial condition is permanent. The group for bound 0 is created right after it, because
    // the enter hook below skips bound 0.
    Bmc_Utils_add_be_into_inc_solver_positively(inc.solver, SatSolver_get_permanent_group(SAT_SOLVER(inc.solver)),
                                                Bmc_Model_GetInit0(s.be_fsm), s.be_enc);
    ist.group = SatIncSolver_create_group(inc.solver);
  }
  std::vector<node_ptr> pending;
  bool complete = rq.completeness;
  McsCache mcs_cache;
  // The description of the search for sa_cut_set_loop. It points to local variables of this
  // function and its hooks capture them by reference, so it must not outlive this call.
  SaCutSetRun run;
  run.env = env;
  run.enc = s.enc;
  run.failures = &s.failures;
  run.blocking = &s.blocking;
  run.all = &all.f;
  run.reuse = &reuse;
  run.bound = rq.k;
  run.max_cut_sets = rq.max_cut_sets;
  // Prepares the solver for a new bound: what was valid for the old one is dropped as a whole
  // group, and every blocking constraint becomes pending again because it has to be stated at the
  // new last time. The non-incremental layout keeps nothing and needs no step here.
  run.enter = [&](int i) {
    if (i == 0) return;
    if (rq.sbmc) {
      if (opt_verbose_level_gt(opts, 1)) StreamMgr_print_error(streams, "Deleting k-dependent stuff\n");
      sbmc_drop_volatile_group(sb, i - 1);
      sbmc_new_volatile_group(sb, i);
      pending = s.blocking;
      complete = rq.completeness;
    }
    else if (rq.incremental) {
      SatIncSolver_destroy_group(inc.solver, ist.group);
      ist.group = SatIncSolver_create_group(inc.solver);
      ist.tableau_at = -1;
      // Every blocking constraint again, at the new bound.
      pending = s.blocking;
    }
  };
  run.find = [&](int i, bool *terminated) {
    return rq.sbmc          ? find_mcs_sbmc_inc(s, sb, pending, i, complete, rq.blocking_all_steps, terminated)
           : rq.incremental ? find_mcs_bmc_inc(s, ist, pending, i, rq.loopback)
                            : find_mcs_bmc(s, i, rq.loopback);
  };
  run.cut_set = [&](int index) -> bdd_ptr {
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, index);
    bool undetermined = false;
    Bdd cfg(s.dd, find_bdd_mcs(s, mcs_cache, trace, remaining.f, &undetermined));
    // A null tells sa_cut_set_loop to stop with an error, and the property goes back to unchecked
    // since its false status can no longer be relied on.
    if (cfg.f == nullptr || undetermined) {
      // Blocking a configuration the path never shows would loop on this
      // bound or drop a cut set: the property fails instead.
      StreamMgr_print_error(streams, "internal error: counterexample outside the event\n");
      Prop_set_status(s.check, Prop_Unchecked);
      return nullptr;
    }
    // Ownership passes to the loop, so the holder must let go of the BDD before it leaves scope.
    bdd_ptr r = cfg.f;
    cfg.f = nullptr;
    return r;
  };
  run.blocked = [&](node_ptr expr, node_ptr block) {
    // The group of this bound still has the older constraints, so only the newest one is left to
    // add.
    pending.assign(1, block);
    Bdd e(s.dd, BddEnc_expr_to_bdd(s.enc, expr, nullptr));
    Bdd ne(s.dd, bdd_not(s.dd, e.f));
    // Taking the cut set out of the event also takes out its supersets when the expression lists
    // only true failures: once {a} is found, event states with a and b true no longer count as
    // new.
    bdd_and_accumulate(s.dd, &remaining.f, ne.f);
    // The completeness check runs once per bound.
    complete = false;
  };
  if (sa_cut_set_loop(run) != 0) return 1;

  // The layer must stay until the search is done, as the solver's variables live in it. It is
  // removed before the BDD evaluation and the presentation, and the flag is cleared for the
  // destructor.
  if (rq.sbmc && sb.layer) {
    sbmc_bmc_inc_shutdown_layer(sb.fsm, sb.bdd_enc, sb.map);
    sb.layer = false;
    sb.map = nullptr;
  }
  int trace_kind = rq.print_traces ? 5 : 0;
  if (rq.bdd_completion) {
    trace_kind = rq.print_traces ? 4 : 0;
    if (rq.dcoi) {
      StreamMgr_print_output(streams, "\nEvaluating specification using DCOI and layering ... ");
      StreamMgr_flush_streams(streams);
      // An event over inputs or next: the cone takes the rewriter's
      // monitors with the model, from the scalar machine holding both.
      SexpFsm_ptr with_monitors = rewriter != nullptr ? Prop_get_scalar_sexp_fsm(source) : nullptr;
      all.reset(EvaluateSpecDCOI(env, tle, s.failures, true, all.f, true,
                                 with_monitors != nullptr ? SexpFsm_get_hierarchy(with_monitors) : nullptr));
      // A null result means that the evaluation failed, and there is nothing to present.
      if (all.f == nullptr) return 1;
    }
    else {
      // Unlike the cone-of-influence evaluation, this one runs on a complete BDD machine, so its
      // absence ends the command here.
      BddFsm_ptr fsm = Prop_get_bdd_fsm(s.check);
      if (fsm == nullptr) {
        StreamMgr_print_error(streams, "\nError: the BDD model is not built\n");
        return 1;
      }
      StreamMgr_print_output(streams, "\nEvaluating specification using layering ... ");
      StreamMgr_flush_streams(streams);
      all.reset(EvaluateSpecLayered(env, s.enc, fsm, tle, s.failures, other.f, all.f));
    }
    StreamMgr_print_output(streams, "done!\n");
    // The completion reads off every reachable configuration.
    if (rq.max_failures >= 0) all.reset(sa_bound_failures(s.enc, all.f, s.failures, rq.max_failures));
  }
  // Called even if the search found nothing, in which case the union is false. Ordering is held
  // back for dynamic trees, because compute_orderings has to work on the tree first.
  const int r = sa_ft_present_cut_sets(env, s.enc, tle, all.f, s.failures, cube.f, trace_kind, rq.prefix, &reuse,
                                       rq.gen_tree, rq.ordered && !rq.dynamic, nullptr, tree);
  // Event orders make sense only for a real tree: without one, or with a tree that is constantly
  // true or false, the result of the presentation is final.
  if (r != 0 || !rq.gen_tree || !rq.dynamic || *tree == nullptr || ft_is_true(*tree) || ft_is_false(*tree)) return r;
  // The orders are found by BDD reachability over the model.
  BddFsm_ptr fsm = Prop_get_bdd_fsm(s.check);
  if (fsm == nullptr) fsm = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
  if (fsm == nullptr) {
    StreamMgr_print_error(streams, "\nError: dynamic fault trees need the BDD model\n");
    return 1;
  }
  const int d = compute_orderings(env, s.enc, fsm, tle, *tree);
  if (d != 0) return d;
  // The ordering that was held back above, done now that the orders are in the tree.
  if (rq.ordered && opt_sa_tridex_or_default(opts_of(env))) ft_order(*tree);
  return 0;
}

}  // namespace

std::string sa_bmc_loop_suffix(int loopback, const char *loop_text)
{
  std::string suffix;
  // An unrestricted loop adds no text, the absence of a loop is named, and a single loop is shown
  // with the text the caller converted.
  if (Bmc_Utils_IsNoLoopback(loopback))
    suffix = " and no loop";
  else if (!Bmc_Utils_IsAllLoopbacks(loopback))
    suffix = std::string(" and loop at ") + loop_text;
  // At most 15 characters are kept. The words before the loop text take 13 of them, which leaves
  // two for the value.
  if (suffix.size() > 15) suffix.resize(15);
  return suffix;
}

bool sa_bmc_announce_bound(TamrixEnv_ptr env, int k, int loopback, int *abs_loop, char *loop_text, size_t size)
{
  // The loop may be given relative to the bound, so it has to be converted again for each k. The
  // text keeps the form the user gave.
  const int la = Bmc_Utils_RelLoop2AbsLoop(loopback, k);
  Bmc_Utils_ConvertLoopFromInteger(loopback, loop_text, size);
  OptsHandler_ptr opts = opts_of(env);
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 0)) {
    if (Bmc_Utils_IsNoLoopback(la))
      Logger_log(logger, "\nGenerating problem with bound %d, no loopback...\n", k);
    else if (Bmc_Utils_IsAllLoopbacks(la))
      Logger_log(logger, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    else if (la >= 0 && la < k)
      Logger_log(logger, "\nGenerating problem with bound %d, loopback %s...\n", k, loop_text);
  }
  // A single loop must go back to a time from 0 to k - 1. At bound 0 that range is empty, so with
  // a single loop bound 0 is skipped. The output argument is written only when the bound is
  // accepted.
  if (Bmc_Utils_IsSingleLoopback(la) && (la < 0 || la >= k)) {
    StreamMgr_print_error(streams_of(env),
                          "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", k, loop_text);
    return false;
  }
  *abs_loop = la;
  return true;
}

int sa_cut_set_loop(SaCutSetRun &run)
{
  StreamMgr_ptr streams = streams_of(run.env);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(run.env, ENV_EXPR_MANAGER));
  DDMgr_ptr dd = BddEnc_get_dd_manager(run.enc);
  const std::vector<node_ptr> &failures = *run.failures;
  // A negative bound allows no search at all, and the hooks aren't called.
  if (run.bound < 0) return 0;
  if (run.enter) run.enter(0);
  // The bound grows only when find returns no trace. After a cut set the same bound is searched
  // again with one more constraint, which is how each bound is exhausted.
  for (int i = 0;;) {
    bool complete = false;
    const int index = run.find(i, &complete);
    // A completeness proof ends the search before the maximum bound. It is tested ahead of the
    // ordinary negative result, which would otherwise just move on.
    if (index < 0 && complete) {
      StreamMgr_print_error(streams, "-- induction complete\n");
      StreamMgr_print_output(streams, run.count == 0 ? "-- no mcs exist\n" : "-- no further mcs exist\n");
      return 0;
    }
    if (index < 0) {
      ++i;
      // The hook runs before the limit is tested, so it also sees one bound beyond the last one
      // searched.
      if (run.enter) run.enter(i);
      if (i > run.bound) {
        StreamMgr_print_output(streams, run.count == 0 ? "-- no mcs found\n" : "-- no further mcs found\n");
        return 0;
      }
      continue;
    }
    Bdd cfg(dd, run.cut_set(index));
    if (cfg.f == nullptr) return 1;
    bdd_or_accumulate(dd, run.all, cfg.f);
    // Keeps the configuration together with its trace, so the presentation can use that trace
    // again. The entry gets a reference of its own because cfg releases its one at the end of this
    // round.
    run.reuse->entries.emplace_back(bdd_dup(cfg.f), index);
    // The cut set as an expression, built directly: no text, no parse.
    node_ptr expr = nullptr;
    int order = 0;
    for (node_ptr v : failures) {
      Bdd x(dd, BddEnc_expr_to_bdd(run.enc, v, nullptr));
      // The configuration fixes every failure variable, so if it doesn't imply the variable, the
      // variable is false in it.
      const bool on = bdd_leq(dd, cfg.f, x.f) != 0;
      if (on) ++order;
      // Take failures a, b, c and a configuration with a and c true. When monotonic, the
      // expression is a & c, and its negation also rules out all three together. Otherwise it is a
      // & !b & c, and only this one configuration is blocked.
      if (!on && run.monotonic) continue;
      node_ptr lit = on ? v : ExprMgr_not(exprs, v);
      expr = expr == nullptr ? lit : ExprMgr_and(exprs, expr, lit);
    }
    // The event occurs without any failure. In the monotonic case no literal was collected and
    // nothing could be blocked, so the search ends successfully. The configuration has already
    // been added to the union and will be presented.
    if (order == 0 && (run.monotonic || failures.empty())) {
      StreamMgr_print_error(streams, "\nImplicant with no variables found: exiting\n");
      return 0;
    }
    ++run.count;
    node_ptr block = ExprMgr_not(exprs, expr);
    // Recorded before the hook runs, because the next change of bound takes its pending
    // constraints from this list.
    run.blocking->push_back(block);
    if (run.blocked) run.blocked(expr, block);
    // Zero or a negative limit means that the number of cut sets is unlimited.
    if (run.max_cut_sets > 0 && run.count >= run.max_cut_sets) {
      StreamMgr_print_error(streams, "\nComputed %d cut sets: exiting\n", run.count);
      return 0;
    }
    // An interruption is reported as a failure, so the engine returns without presenting the
    // partial result.
    if (Cmd_interrupt_pending()) return 1;
  }
}

// A null hook switches the reports off.
void sa_sbmc_set_solver_hook(SaSbmcHook hook) { s_sbmc_hook = hook; }

// Copies the options that bounded engines have in common; a command adds those of its own engine
// afterwards.
SaBoundedRequest sa_bounded_request(const SaCmdOptions &o)
{
  SaBoundedRequest rq;
  rq.k = o.bmc_length;
  rq.loopback = o.loopback;
  rq.max_cut_sets = o.max_cut_sets;
  rq.max_failures = o.max_failures;
  rq.gen_tree = o.gen_tree;
  rq.ordered = o.ordered;
  rq.print_traces = o.print_traces;
  return rq;
}

int sa_print_help(TamrixEnv_ptr env, const char *name, const std::vector<const char *> &lines)
{
  // A block of help text that several commands use, found by its key.
  struct Shared {
    const char *key;
    std::vector<const char *> text;
  };
  static const Shared shared[] = {
      {"@h", {"   -h \t\tPrints the command usage\n"}},
      {"@m",
       {"   -m \t\tPipes output through the program specified by\n", "      \t\tthe \"PAGER\" shell variable if defined,\n",
        "      \t\t else through UNIX \"more\"\n"}},
      {"@o", {"   -o file\tWrites the generated output to \"file\"\n"}},
      {"@k", {"   -k length \tset problem length to length\n"}},
      {"@l", {"   -l loop \tset loopback value to loop\n"}},
      {"@T", {"   -T mcs \tlimit number of cut sets to be computed to mcs\n"}},
      {"@Q",
       {"   -Q \t\tDisables construction of ordered FT and computes probability\n",
        "      \t\t only for the top level event (to speedup computation)\n"}},
      {"@e", {"   -e \t\tPrints counterexample traces\n"}},
      {"@p", {"   -p \t\tComputes probability\n"}},
      {"@S", {"   -S \t\tComputes probability also in symbolic form (python and octave/matlab)\n"}},
      {"@x", {"   -x prefix \tPrefixes generated file names with \"prefix\"\n"}},
      {"@c", {"   -c \t\tGenerates a compact FMEA table\n"}},
      {"@tle",
       {"   -n index \tUse given INVARSPEC or LTLSPEC property as !TLE\n",
        "   -P name \tUse given INVARSPEC or LTLSPEC property (from name) as !TLE\n",
        "   next-expr \tUse given expression as TLE \n\n", "   Options -n, -P and \"next-expr\" are mutually exclusive.\n",
        "   If none is specified, all INVARSPEC and LTLSPEC (which can be converted\n   into INVARSPEC) properties will be "
        "used to generate\n",
        "   multiple fault trees. In this case, the index of each property will \n",
        "   appear in the prefix of generated files.\n\n", "   Also notice that -n and -P take a property which is supposed to\n",
        "   hold in the nominal model, i.e. that describes a good behaviour\n",
        "   (\"the airplane can always fly\"). Instead the expression in \"next-expr\"\n",
        "   represents a bad state, a failure TLE.\n"}},
      {"@props",
       {"   Notice that -n takes properties which are supposed to\n",
        "   hold in the nominal model, i.e. that describe a good behaviour\n",
        "   (\"the airplane can always fly\"). Instead the expressions in \"next-expr\"\n",
        "   represent a bad state, a failure TLE.\n"}},
  };
  StreamMgr_ptr streams = streams_of(env);
  bool first = true;
  for (const char *l : lines) {
    if (first) {
      // The first line is a format that takes the command name. All later text is printed through
      // "%s", so a percent sign in it stays as it is.
      StreamMgr_print_error(streams, l, name);
      first = false;
      continue;
    }
    // A line that starts with @ but matches no key is printed unchanged, like any ordinary line.
    const Shared *s = nullptr;
    if (l[0] == '@')
      for (const Shared &c : shared)
        if (std::strcmp(c.key, l) == 0) s = &c;
    if (s == nullptr) {
      StreamMgr_print_error(streams, "%s", l);
      continue;
    }
    for (const char *t : s->text) StreamMgr_print_error(streams, "%s", t);
  }
  // Returned so that a usage function can pass it on directly as the status of the command.
  return 1;
}

namespace {

int usage_bmc(TamrixEnv_ptr env, const char *name, bool sbmc)
{
  std::vector<const char *> lines;
  auto add = [&lines](std::initializer_list<const char *> more) {
    for (const char *l : more) lines.push_back(l);
  };
  add({sbmc ? "usage: %s [-h] [-m| -o file] [-k length] [-T mcs] [-d] [-t [-Q]] [-e] [-p [-S]] [-V] [-c] "
              "[-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n"
            : "usage: %s [-h] [-m| -o file] [-k length] [-l loopback] [-T mcs] [-N NR_FAIL] [-d] [-t [-Q]] "
              "[-e] [-p [-S]] [-x \"prefix_string\"] [-n index | -P name | \"next-expr\"]\n",
       "@h", "@m", "@o", "@k"});
  // The options listed here have to agree with the switches accepted in do_compute_fault_tree_bmc:
  // the loop option for plain BMC, and the last three for SBMC.
  if (!sbmc) add({"@l"});
  add({"@T", "   -N NR_FAIL \tlimit number of possible failures to NR_FAIL\n", "   -d \t\tGenerates a dynamic fault tree\n",
       "   -t \t\tGenerates fault tree\n", "@Q", "@e", "@p", "@S"});
  if (sbmc)
    add({"   -V \t\tDoes not perform virtual unrolling\n", "   -B \t\tAdds blocking clauses at all time steps\n",
         "   -c \t\tPerforms completeness check\n"});
  add({"@x", "@tle"});
  return sa_print_help(env, name, lines);
}

int do_compute_fault_tree_bmc(TamrixEnv_ptr env, int argc, char **argv, bool sbmc, bool incremental,
                              bool bdd_completion)
{
  StreamMgr_ptr streams = streams_of(env);
  OptsHandler_ptr opts = opts_of(env);
  // Both tables share one order, and the index computed below relies on it.
  static const char *const kNames[6] = {"compute_fault_tree_bmc", "compute_fault_tree_bmc_inc",
                                        "compute_fault_tree_bmc_bdd", "compute_fault_tree_bmc_inc_bdd",
                                        "compute_fault_tree_sbmc_inc", "compute_fault_tree_sbmc_inc_bdd"};
  static const char *const kEngines[6] = {"ComputeFaultTreeBmc", "ComputeFaultTreeBmcInc", "ComputeFaultTreeBmcBdd",
                                          "ComputeFaultTreeBmcIncBdd", "ComputeFaultTreeSbmcInc",
                                          "ComputeFaultTreeSbmcIncBdd"};
  // Example: incremental BMC with BDD completion gives 1 + 2 = 3, the entry
  // compute_fault_tree_bmc_inc_bdd. SBMC uses entries 4 and 5 and ignores the incremental flag.
  const int which = sbmc ? 4 + (bdd_completion ? 1 : 0) : (incremental ? 1 : 0) + (bdd_completion ? 2 : 0);
  const char *name = kNames[which];
  const bool dcoi = bdd_completion && opt_sa_ft_dcoi(opts);
  SaFrame frame;
  frame.switches = SA_SW_K | SA_SW_T | SA_SW_N | SA_SW_TREE | SA_SW_E | SA_SW_M | SA_SW_P | SA_SW_Q | SA_SW_S |
                   SA_SW_O | SA_SW_X | SA_SW_NPROP | SA_SW_PNAME | SA_SW_D | SA_NEXT_EXPR |
                   (sbmc ? (SA_SW_VIRT | SA_SW_B | SA_SW_C) : SA_SW_L);
  // The name and the flag are captured by reference, so the usage text may be requested only while
  // this function is running.
  frame.usage = [&] { return usage_bmc(env, name, sbmc); };
  if (!frame.open(env, argc, argv)) return frame.status;
  SaCmdOptions &o = frame.o;
  // The completion evaluates the event layer by layer, so the command refuses to start without
  // that option instead of failing after the SAT search.
  if (bdd_completion && !opt_sa_ft_layering(opts)) {
    StreamMgr_print_output(streams, "Error: command requires option \"sa_ft_layering\"\n");
    return 1;
  }
  // The event orders of a dynamic tree come from BDD reachability, so even a purely SAT-based
  // search needs the BDD model in that case.
  if (o.dynamic && !bdd_completion && CheckModelBuilt(env, 0, true, true, false, false) != 0) return 1;
  if (bdd_completion && CheckModelBuilt(env, 0, !dcoi, true, dcoi, false) != 0) return 1;
  // The cone-of-influence evaluation manages without the full BDD model, but printing traces and
  // ordering a dynamic tree don't, so the model is required for these.
  if (dcoi && (o.print_traces || (o.dynamic && o.gen_tree)) && !sa_bdd_model_for_paths(env)) return 1;
  if (CheckModelBuilt(env, 1, true, true, false, false) != 0) return 1;
  SaRedirect redirect{env};
  if (!redirect.open(o)) return 1;
  SaForwardSearchGuard fsg{opts};
  if (dcoi) fsg.off();
  // Runs the engine for each event the options select. A fresh request is filled every time, so no
  // state passes from one event to the next except through the environment.
  return sa_cmd_run_events(env, o, frame.given, true, SaEventFsms::all, "command",
                           [&](Prop_ptr event, const std::string &prefix, ft_ptr *tree, bdd_ptr *) {
                             BmcRequest rq;
                             // Assigns only the part common to all bounded engines; the fields
                             // below it are specific to this one.
                             static_cast<SaBoundedRequest &>(rq) = sa_bounded_request(o);
                             rq.property = event;
                             rq.incremental = incremental;
                             rq.sbmc = sbmc;
                             rq.virtual_unrolling = o.virtual_unrolling;
                             rq.blocking_all_steps = o.blocking_clauses;
                             rq.completeness = o.completeness_check;
                             rq.bdd_completion = bdd_completion;
                             rq.dcoi = dcoi;
                             rq.dynamic = o.dynamic;
                             rq.name = kEngines[which];
                             rq.prefix = prefix;
                             return ComputeFaultTreeBmcEngine(env, rq, tree);
                           });
}

}  // namespace

// The three flags in this and the following commands are SBMC, incremental and BDD completion, in
// that order.
int CommandComputeFaultTreeBmc(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_bmc(env, argc, argv, false, false, false);
}
int CommandComputeFaultTreeBmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_bmc(env, argc, argv, false, true, false);
}
int CommandComputeFaultTreeBmcBdd(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_bmc(env, argc, argv, false, false, true);
}
int CommandComputeFaultTreeBmcIncBdd(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_bmc(env, argc, argv, false, true, true);
}
int CommandComputeFaultTreeSbmcInc(TamrixEnv_ptr env, int argc, char **argv)
{
  // The incremental flag is set for completeness of the call only: with SBMC chosen, neither the
  // name table nor the engine depends on it.
  return do_compute_fault_tree_bmc(env, argc, argv, true, true, false);
}
int CommandComputeFaultTreeSbmcIncBdd(TamrixEnv_ptr env, int argc, char **argv)
{
  return do_compute_fault_tree_bmc(env, argc, argv, true, true, true);
}
