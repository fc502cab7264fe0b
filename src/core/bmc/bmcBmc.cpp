// Problem generation and non-incremental solving: each problem is one BE,
// converted to CNF and solved by a fresh solver. Solvers and CNFs are held
// by guards, so every way out (errors included) releases them.
#include "core/bmc/bmcBmc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/enc/be/bmcConv.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcMachines.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"
#include "core/compile/wffRewrite.h"
#include "core/enc/compileBEval.h"

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

using bmc_machines::err_of;
using bmc_machines::errmgr_of;
using bmc_machines::opts_of;
using bmc_machines::out_of;
using bmc_machines::streams_of;
using bmc_machines::traces_of;
using bmc_machines::vlog;
using bmc_machines::CnfHold;
using bmc_machines::Machines;
using bmc_machines::SolverHold;

// Owns the list from the moment it is assigned. A copy of the guard would destroy the same list
// twice, so keep it as a local and do not pass it by value.
struct SlistHold {
  Slist_ptr list = nullptr;
  ~SlistHold()
  {
    if (list != nullptr) Slist_destroy(list);
  }
};

// A fresh solver of the option sat_solver, or null after the message.
SatSolver_ptr new_solver(TamrixEnv_ptr env)
{
  // The option can be null, hence the empty string in the message: printing a null pointer with %s
  // is undefined. The caller owns the solver and puts it straight into a guard.
  const char *name = get_sat_solver(opts_of(env));
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, name);
  if (solver == nullptr)
    std::fprintf(err_of(env), "Non-incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
  return solver;
}

// Solves the CNF forced true; 0, 1 and -1 are internal errors.
SatSolverResult solve(TamrixEnv_ptr env, SatSolver_ptr solver, Be_Cnf_ptr cnf, const char *who)
{
  // Adding the CNF brings in its clauses; setting polarity 1 is what demands that the formula
  // itself be true. Both go to the permanent group, as the solver serves this one problem.
  const SatSolverGroup group = SatSolver_get_permanent_group(solver);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  // Taken as an int because the switch also handles -1. The error cases have no break or return:
  // they count on ErrorMgr_internal_error not coming back.
  const int result = static_cast<int>(SatSolver_solve_all_groups(solver));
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

using bmc_machines::print_no_counterexample;

NodeList_ptr symbols_of(BoolSexpFsm_ptr bool_fsm) { return SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm)); }

// The result is a boolean expression over the encoding's bits, which the BE conversion needs.
// Callers pass the rewritten property of their Machines, not the one the user gave.
node_ptr property_bexpr(TamrixEnv_ptr env, Prop_ptr prop)
{
  BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  return Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(prop));
}

// The trace's id once registered.
int register_trace(TamrixEnv_ptr env, Trace_ptr trace)
{
  // The manager counts from 0 and the ids kept in properties from 1: the first trace has index 0
  // and id 1.
  return TraceMgr_register_trace(traces_of(env), trace) + 1;
}

void print_registered_trace(TamrixEnv_ptr env, Prop_ptr prop, Trace_ptr trace)
{
  std::fprintf(out_of(env), "-- as demonstrated by the following execution sequence\n");
  const int id = register_trace(env, trace);
  // The plugin wants the manager's index again, so the 1 added at registration is taken off; the
  // property keeps the id.
  TraceMgr_execute_plugin(traces_of(env), nullptr, -1, id - 1);
  Prop_set_trace(prop, id);
}

// Writes the CNF with the file name template; an unwritable file is an
// error of the command.
void dump(TamrixEnv_ptr env, BeEnc_ptr enc, Be_Cnf_ptr cnf, Prop_ptr prop, int k, int l, BmcDumpType type,
          const char *fname)
{
  if (Bmc_Dump_WriteProblem(enc, cnf, prop, k, l, type, fname) != 0)
    ErrorMgr_rpterr(errmgr_of(env), "The problem could not be dumped.");
}

Slist_ptr uniqueness_vars(BeEnc_ptr enc, BoolSexpFsm_ptr bool_fsm)
{
  return Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc, bool_fsm);
}

// Diff(i, j): some uniqueness variable differs between times i and j.
be_ptr states_differ(BeEnc_ptr enc, Slist_ptr vars, int i, int j)
{
  // Shifts every untimed bit to both times and joins the differences. For bits a and b with i=0
  // and j=2 this is (a2 XOR a0) OR (b2 XOR b0). An empty list gives FALSE: without variables no
  // two states can differ.
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Falsity(mgr);
  for (Siter it = Slist_first(vars); it != Slist_end(); it = Siter_next(it)) {
    be_ptr v = static_cast<be_ptr>(Siter_element(it));
    r = Be_Or(mgr, r, Be_Xor(mgr, BeEnc_var_to_timed(enc, v, j), BeEnc_var_to_timed(enc, v, i)));
  }
  return r;
}

std::string with_suffix(const char *fname, const char *suffix)
{
  std::string s = fname != nullptr ? fname : "";
  // The name is cut before the suffix goes on, so "_base" and "_step" stay whole and the two dumps
  // keep different templates. A null name counts as empty.
  if (s.size() > 4094) s.resize(4094);
  return s + suffix;
}

}  // namespace

// ---- Problems ------------------------------------------------------------------

be_ptr Bmc_Gen_LtlProblem(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  // The formula must already be the negated property in negation normal form. A model is then a
  // path from an initial state that breaks the property, with `l` an absolute loop position for
  // bound `k`.
  Be_Manager_ptr mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  be_ptr tableau = Bmc_Tableau_GetLtlTableau(be_fsm, ltl_wff, k, l);
  return Be_And(mgr, tableau, Bmc_Model_GetPathWithInit(be_fsm, k));
}

// Init and the invariants at time 0 imply P at time 0. This is an implication to be proved valid,
// not a problem to be solved; Bmc_Gen_InvarProblem negates it.
be_ptr Bmc_Gen_InvarBaseStep(const BeFsm_ptr be_fsm, const node_ptr wff)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr p0 = BeEnc_untimed_expr_to_timed(enc, Bmc_Conv_Bexp2Be(enc, wff), 0);
  be_ptr init = Be_And(mgr, Bmc_Model_GetInit0(be_fsm), Bmc_Model_GetInvarAtTime(be_fsm, 0));
  return Be_Implies(mgr, init, p0);
}

// One transition between arbitrary states, with no initial condition: if P holds at time 0 it must
// hold at time 1. States that cannot be reached count too, which is why a true invariant can still
// fail this step.
be_ptr Bmc_Gen_InvarInductStep(const BeFsm_ptr be_fsm, const node_ptr wff)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  be_ptr path = Be_And(mgr, Bmc_Model_GetPathNoInit(be_fsm, 1), BeEnc_untimed_expr_to_timed(enc, p, 0));
  return Be_Implies(mgr, path, BeEnc_untimed_expr_to_timed(enc, p, 1));
}

// Negates base AND step, so unsatisfiable means that both are valid and the invariant is proved. A
// model breaks at least one of them and does not say that a bad state is reachable.
be_ptr Bmc_Gen_InvarProblem(const BeFsm_ptr be_fsm, const node_ptr wff)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  return Be_Not(mgr, Be_And(mgr, Bmc_Gen_InvarBaseStep(be_fsm, wff), Bmc_Gen_InvarInductStep(be_fsm, wff)));
}

// Collects the untimed bits that tell two states apart, a boolean variable giving one and other
// variables all their encoding bits. The caller owns the list and destroys it; the three invariant
// algorithms with uniqueness constraints do so through SlistHold.
Slist_ptr Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, BoolSexpFsm_ptr bool_fsm)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  Slist_ptr result = Slist_create();
  Slist_ptr reversed = Slist_create();
  NodeList_ptr vars = SexpFsm_get_vars_list(SEXP_FSM(bool_fsm));
  for (ListIter_ptr it = NodeList_get_first_iter(vars); it != nullptr; it = ListIter_get_next(it)) {
    node_ptr var = NodeList_get_elem_at(vars, it);
    // Inputs must stay out: two visits to the same state under different inputs would otherwise
    // count as different states, and a path could go round a loop without breaking the uniqueness
    // constraint.
    if (!SymbTable_is_symbol_state_var(st, var)) continue;
    if (SymbTable_is_symbol_bool_var(st, var)) {
      Slist_push(reversed, BeEnc_name_to_untimed(be_enc, var));
    } else {
      NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var);
      for (ListIter_ptr b = NodeList_get_first_iter(bits); b != nullptr; b = ListIter_get_next(b))
        Slist_push(reversed, BeEnc_name_to_untimed(be_enc, NodeList_get_elem_at(bits, b)));
      NodeList_destroy(bits);
    }
  }
  // Slist_push puts in front: reverse into the variables' order.
  while (!Slist_is_empty(reversed)) Slist_push(result, Slist_pop(reversed));
  Slist_destroy(reversed);
  return result;
}

// ---- LTL -----------------------------------------------------------------------

int Bmc_GenSolveLtl(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                    const bool must_inc_length, const bool must_solve, const BmcDumpType dump_type,
                    const char *dump_fname_template)
{
  // A property that already has a verdict is left alone and counts as success. The return value
  // says whether the check could run, not what it found: 1 means there was no solver.
  if (Prop_get_status(ltlprop) != Prop_Unchecked) return 0;
  Machines m(env, ltlprop);
  NodeMgr_ptr nodes = nodes_of(env);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // The search is for a path satisfying the negation, so satisfiable means false. The booleanised
  // property is negated first and then brought to negation normal form.
  node_ptr bltl = Wff2Nnf(env, Wff_make_not(nodes, property_bexpr(env, m.prop)));
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(relative_loop, loop_text, sizeof(loop_text));

  for (int i = must_inc_length ? 0 : k; i <= k; ++i) {
    // Resolved anew for each bound, because the same relative loop lands at a different time as
    // the path grows.
    const int la = Bmc_Utils_RelLoop2AbsLoop(relative_loop, i);
    if (Bmc_Utils_IsNoLoopback(la)) vlog(env, 0, "\nGenerating problem with bound %d, no loopback...\n", i);
    else if (Bmc_Utils_IsAllLoopbacks(la))
      vlog(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    else if (la >= 0 && la < i) vlog(env, 0, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);

    // A single loop must go back to a time from 0 to i-1. At bound 0 no time qualifies, so a
    // single loopback is skipped there and the search goes on with longer paths.
    if (Bmc_Utils_IsSingleLoopback(la) && (la < 0 || la >= i)) {
      std::fprintf(err_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                   loop_text);
      continue;
    }
    be_ptr prob = Bmc_Utils_apply_inlining(mgr, Bmc_Gen_LtlProblem(m.be_fsm, bltl, i, la));
    CnfHold cnf;
    if (dump_type != BMC_DUMP_NONE) {
      cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
      // Named by the property the user gave, not by its rewritten copy.
      dump(env, enc, cnf.cnf, ltlprop, i, la, dump_type, dump_fname_template);
    }
    // When only dumping is asked for, the loop still visits each bound and writes its problem, but
    // gives no verdict.
    if (!must_solve) continue;
    SolverHold solver;
    solver.solver = new_solver(env);
    if (solver.solver == nullptr) return 1;
    // The CNF made for the dump is used again if there is one, so the file and the solver get the
    // same clauses.
    if (cnf.cnf == nullptr) cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
    const SatSolverResult r = solve(env, solver.solver, cnf.cnf, "Bmc_GenSolveLtl");
    FILE *out = out_of(env);
    if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      std::fprintf(out, "-- ");
      print_spec(out, ltlprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is false\n");
      Prop_set_status(m.prop, Prop_False);
      if (opt_counter_examples(opts_of(env))) {
        TraceMgr_ptr tm = traces_of(env);
        Bmc_Utils_generate_and_print_cntexample(enc, tm, solver.solver, prob, i, "BMC Counterexample",
                                                symbols_of(m.bool_fsm));
        // Printing the counterexample adds it to the manager as the last trace, so the size equals
        // its one-based id: with three traces the new one is number 3.
        Prop_set_trace(m.prop, TraceMgr_get_size(tm));
      }
      std::fflush(out);
      // With increasing bounds, the first satisfiable one gives the shortest counterexample of the
      // requested loop kind, so longer bounds are not tried.
      break;
    }
    print_no_counterexample(env, out, ltlprop, i, relative_loop, loop_text);
  }
  return 0;
}

// ---- Invariants: classic induction --------------------------------------------

int Bmc_induction_algorithm(TamrixEnv_ptr env, BeFsm_ptr be_fsm, node_ptr binvarspec, Trace_ptr *trace,
                            NodeList_ptr symbols)
{
  // Returns 0 when the invariant is proved, 2 when the induction fails and 1 when there is no
  // solver. There is no code for "false", since a model may start from an unreachable state.
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr prob = Bmc_Utils_apply_inlining(mgr, Bmc_Gen_InvarProblem(be_fsm, binvarspec));
  SolverHold solver;
  solver.solver = new_solver(env);
  if (solver.solver == nullptr) return 1;
  CnfHold cnf;
  cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
  if (solve(env, solver.solver, cnf.cnf, "Bmc_induction_algorithm") == SAT_SOLVER_UNSATISFIABLE_PROBLEM) return 0;
  // The trace is taken while the solver still holds its model, and has length 1 because the
  // problem speaks of times 0 and 1. The caller's pointer is written on this path only, so it must
  // start as null.
  if (opt_counter_examples(opts_of(env)) && trace != nullptr)
    *trace = Bmc_Utils_generate_cntexample(enc, solver.solver, prob, 1, "BMC Failed Induction", symbols);
  return 2;
}

int Bmc_GenSolveInvar(TamrixEnv_ptr env, Prop_ptr invarprop, const bool must_solve, const BmcDumpType dump_type,
                      const char *dump_fname_template)
{
  if (Prop_get_status(invarprop) != Prop_Unchecked) return 0;
  Machines m(env, invarprop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // Not negated here, unlike in the LTL check: Bmc_Gen_InvarProblem puts the negation around the
  // whole problem.
  node_ptr p = Wff2Nnf(env, property_bexpr(env, m.prop));
  vlog(env, 0, "\nGenerating invariant problem\n");
  if (dump_type != BMC_DUMP_NONE) {
    CnfHold cnf;
    // The dump has a CNF of its own because Bmc_induction_algorithm builds the problem again for
    // itself. It is converted with both polarities, while the one to be solved needs just the
    // positive one.
    cnf.cnf = Be_ConvertToCnf(mgr, Bmc_Utils_apply_inlining(mgr, Bmc_Gen_InvarProblem(m.be_fsm, p)), 0);
    dump(env, enc, cnf.cnf, invarprop, 1, Bmc_Utils_GetNoLoopback(), dump_type, dump_fname_template);
  }
  if (!must_solve) return 0;
  Trace_ptr trace = nullptr;
  const int result = Bmc_induction_algorithm(env, m.be_fsm, p, &trace, symbols_of(m.bool_fsm));
  FILE *out = out_of(env);
  switch (result) {
    case 0:
      std::fprintf(out, "-- ");
      print_invar(out, invarprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is true\n");
      Prop_set_status(m.prop, Prop_True);
      break;
    // The status stays unchecked, as a failed induction decides nothing. The trace, if
    // counterexamples are switched on, shows the failing step.
    case 2:
      std::fprintf(out, "-- cannot prove the ");
      print_invar(out, invarprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, " is true or false : the induction fails\n");
      if (trace != nullptr) print_registered_trace(env, m.prop, trace);
      break;
    default:
      // No solver: the message is out; the check did not run.
      return 1;
  }
  std::fflush(out);
  return 0;
}

// ---- Invariants: temporal induction --------------------------------------------

int Bmc_een_sorensson_algorithm(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BoolSexpFsm_ptr bool_fsm, node_ptr binvarspec,
                                int max_k, const BmcDumpType dump_type, const char *dump_fname_template,
                                Prop_ptr pp, int /*unused*/, bool print_steps, bool use_extra_step,
                                Trace_ptr *trace)
{
  // Returns 0 for proved, 1 for a counterexample, 2 when max_k is used up without a decision and 3
  // when there is no solver. Each bound first looks for a real violation (the base) and then tries
  // to show that longer paths cannot bring one (the step).
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  FILE *out = out_of(env);
  vlog(env, 0, "\nGenerating invariant problem (Een/Sorensson)\n");
  be_ptr p = Bmc_Conv_Bexp2Be(enc, binvarspec);
  be_ptr i0 = Bmc_Model_GetInit0(be_fsm);
  SlistHold unique;
  unique.list = uniqueness_vars(enc, bool_fsm);
  const std::string base_name = with_suffix(dump_fname_template, "_base");
  const std::string step_name = with_suffix(dump_fname_template, "_step");

  // Invariant at times 0 .. k-1 and its violation at k.
  be_ptr p_before = Be_Truth(mgr);
  // These conjunctions grow with k instead of being rebuilt. At k=0 all three are TRUE, so the
  // first step problem asks merely whether some state violates P.
  be_ptr not_init_after = Be_Truth(mgr);
  be_ptr unique_c = Be_Truth(mgr);
  for (int k = 0; k <= max_k; ++k) {
    if (k > 0) {
      p_before = Be_And(mgr, p_before, BeEnc_untimed_expr_to_timed(enc, p, k - 1));
      // Collects NOT Init for times 1 to k. Only the extra step uses it, to keep to paths that do
      // not come back to an initial state.
      not_init_after = Be_And(mgr, not_init_after, Be_Not(mgr, Bmc_Model_GetInitI(be_fsm, k)));
      // Adds the pairs of time k-1 with all earlier times: nothing at k=1, (0,1) at k=2, then
      // (0,2) and (1,2) at k=3. States 0 to k-1 are then pairwise different, while state k is not
      // compared.
      for (int j = 0; j < k - 1; ++j) unique_c = Be_And(mgr, unique_c, states_differ(enc, unique.list, j, k - 1));
    }
    be_ptr not_pk = Be_Not(mgr, BeEnc_untimed_expr_to_timed(enc, p, k));
    be_ptr unrolling = Bmc_Model_GetUnrolling(be_fsm, 0, k);

    vlog(env, 1, "\nBuilding the base for k=%d\n", k);
    // The path starts in an initial state, keeps P up to k-1 and breaks it at k. Demanding P
    // earlier loses nothing, as the previous bounds found no violation there.
    be_ptr base = Bmc_Utils_apply_inlining(mgr, Be_And(mgr, Be_And(mgr, unrolling, i0), Be_And(mgr, p_before, not_pk)));
    {
      // The inner block releases the solver and CNF of the base before those of the step are made.
      CnfHold cnf;
      cnf.cnf = Be_ConvertToCnf(mgr, base, 1);
      if (dump_type != BMC_DUMP_NONE)
        dump(env, enc, cnf.cnf, pp, k, Bmc_Utils_GetNoLoopback(), dump_type, base_name.c_str());
      SolverHold solver;
      solver.solver = new_solver(env);
      if (solver.solver == nullptr) return 3;
      if (solve(env, solver.solver, cnf.cnf, "Bmc_een_sorensson_algorithm") == SAT_SOLVER_SATISFIABLE_PROBLEM) {
        if (opt_counter_examples(opts_of(env)) && trace != nullptr)
          *trace = Bmc_Utils_generate_cntexample(enc, solver.solver, base, k, "BMC Counterexample",
                                                 SexpFsm_get_symbols_list(SEXP_FSM(bool_fsm)));
        return 1;
      }
    }

    vlog(env, 0, "\nBuilding the step for k=%d\n", k);
    // Same path without the initial condition, plus uniqueness. If no chain of k different good
    // states can lead to a bad one, then no violation lies at k or beyond, given that the bases
    // before found none.
    be_ptr step = Bmc_Utils_apply_inlining(mgr, Be_And(mgr, Be_And(mgr, unrolling, Be_And(mgr, p_before, not_pk)),
                                                       unique_c));
    std::vector<be_ptr> problems{step};
    // Proves from the other end: if no path of length k leaves an initial state without returning
    // to one or repeating a state, the bases have already covered what can be reached.
    if (use_extra_step)
      problems.push_back(Bmc_Utils_apply_inlining(
          mgr, Be_And(mgr, Be_And(mgr, unrolling, Be_And(mgr, i0, not_init_after)), unique_c)));
    // Either problem alone is enough: the first unsatisfiable one ends the search with a proof.
    // This is sound only because the base for the same k was solved before.
    for (be_ptr problem : problems) {
      CnfHold cnf;
      cnf.cnf = Be_ConvertToCnf(mgr, problem, 1);
      if (dump_type != BMC_DUMP_NONE)
        dump(env, enc, cnf.cnf, pp, k, Bmc_Utils_GetNoLoopback(), dump_type, step_name.c_str());
      SolverHold solver;
      solver.solver = new_solver(env);
      if (solver.solver == nullptr) return 3;
      if (solve(env, solver.solver, cnf.cnf, "Bmc_een_sorensson_algorithm") == SAT_SOLVER_UNSATISFIABLE_PROBLEM)
        return 0;
      if (print_steps) {
        std::fprintf(out, "-- no proof or counterexample found with bound %d", k);
        if (pp != nullptr && opt_verbose_level_gt(opts_of(env), 2)) {
          Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
          Logger_log(logger, " for ");
          print_invar(Logger_get_stream(logger), pp, get_prop_print_method(opts_of(env)));
        }
        std::fprintf(out, "\n");
        std::fflush(out);
      }
    }
  }
  // Also the answer for a negative max_k, where the loop does not run at all.
  return 2;
}

// The null property is acceptable here because it is used only for dumping and for printing the
// steps, and both are switched off.
int Bmc_een_sorensson_algorithm_without_dump(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BoolSexpFsm_ptr bool_fsm,
                                             node_ptr binvarspec, int max_k, bool use_extra_step, Trace_ptr *trace)
{
  return Bmc_een_sorensson_algorithm(env, be_fsm, bool_fsm, binvarspec, max_k, BMC_DUMP_NONE, nullptr, nullptr, 0,
                                     false, use_extra_step, trace);
}

int Bmc_GenSolveInvar_EenSorensson(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k,
                                   const BmcDumpType dump_type, const char *dump_fname_template,
                                   bool use_extra_step)
{
  if (Prop_get_status(invarprop) != Prop_Unchecked) return 0;
  Machines m(env, invarprop);
  node_ptr p = Wff2Nnf(env, property_bexpr(env, m.prop));
  Trace_ptr trace = nullptr;
  // The original property goes in for messages and dump names, while the expression and the
  // verdict belong to the rewritten one in `m`.
  const int result = Bmc_een_sorensson_algorithm(env, m.be_fsm, m.bool_fsm, p, max_k, dump_type,
                                                 dump_fname_template, invarprop, 0, true, use_extra_step, &trace);
  FILE *out = out_of(env);
  switch (result) {
    case 1:
      std::fprintf(out, "-- ");
      print_invar(out, invarprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is false\n");
      Prop_set_status(m.prop, Prop_False);
      if (trace != nullptr) print_registered_trace(env, m.prop, trace);
      break;
    case 0:
      std::fprintf(out, "-- ");
      print_invar(out, invarprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is true\n");
      Prop_set_status(m.prop, Prop_True);
      break;
    // Running out of bounds leaves the status unchecked, so the property can be tried again with a
    // larger max_k.
    case 2:
      std::fprintf(out, "-- cannot prove the ");
      print_invar(out, invarprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, " is true or false.\n");
      break;
    default:
      // No solver: the message is out; the check did not run.
      return 1;
  }
  std::fflush(out);
  return 0;
}

// ---- PSL -------------------------------------------------------------------------

int Bmc_Gen_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat, bool single_prob,
                               int k, int rel_loop)
{
  if (!Prop_is_psl_ltl(prop)) {
    std::fprintf(err_of(env), "BMC can be used only with Psl/ltl properties.\n");
    return 1;
  }
  // `single_prob` is the opposite of increasing the length: with k=10 it means bound 10 alone,
  // otherwise bounds 0 to 10. The incremental way writes no dump, so `dump_prob` matters only
  // below.
  if (inc_sat) return Bmc_GenSolveLtlInc(env, prop, k, rel_loop, !single_prob);
  return Bmc_GenSolveLtl(env, prop, k, rel_loop, !single_prob, true, dump_prob ? BMC_DUMP_DIMACS : BMC_DUMP_NONE,
                         get_bmc_dimacs_filename(opts_of(env)));
}

// ---- Incremental solving ----------------------------------------------------------
// Constraints valid at every larger bound go to the permanent group; those of
// one bound to a group destroyed afterwards. A CNF added with both
// polarities whose literal is forced false in a group means NOT b while the
// group lives; forced true in the permanent group afterwards it means b.

namespace {

using bmc_machines::IncSolverHold;

// Unlike SlistHold this one makes its list itself, so the pointer needs no null test when it is
// destroyed.
struct OlistHold {
  Olist_ptr list = Olist_create();
  ~OlistHold() { Olist_destroy(list); }
};

SatIncSolver_ptr new_inc_solver(TamrixEnv_ptr env)
{
  const char *name = get_sat_solver(opts_of(env));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  if (solver == nullptr)
    std::fprintf(err_of(env), "Incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
  return solver;
}

// The incremental counterpart of the switch in `solve`: only the two real answers get through, so
// callers may read "not satisfiable" as "unsatisfiable". The error cases again count on the error
// call not returning.
SatSolverResult checked_result(TamrixEnv_ptr env, int result)
{
  switch (result) {
    case SAT_SOLVER_SATISFIABLE_PROBLEM:
    case SAT_SOLVER_UNSATISFIABLE_PROBLEM: return static_cast<SatSolverResult>(result);
    case SAT_SOLVER_TIMEOUT:
    case SAT_SOLVER_MEMOUT:
      ErrorMgr_internal_error(errmgr_of(env), "Sorry, solver ran out of resources and aborted the execution.\n");
    case -1:
      ErrorMgr_internal_error(errmgr_of(env),
                              "Sorry, solver answered with a fatal Internal Failure during problem solving.\n");
    default:
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: Unexpected value in satResult (%d)", __FILE__, __LINE__,
                              __func__, result);
  }
}

void add_positively(SatIncSolver_ptr solver, SatSolverGroup group, be_ptr b, BeEnc_ptr enc)
{
  Bmc_Utils_add_be_into_inc_solver_positively(solver, group, b, enc);
}

// What goes in here cannot be withdrawn, so it must hold at all later bounds as well. A constraint
// of one bound put here by mistake could make later problems unsatisfiable and pass for a proof.
void add_permanently(SatIncSolver_ptr solver, be_ptr b, BeEnc_ptr enc)
{
  add_positively(solver, SatSolver_get_permanent_group(SAT_SOLVER(solver)), b, enc);
}

// b with both polarities in the group; the CNF goes to the caller.
Be_Cnf_ptr add_be(SatIncSolver_ptr solver, SatSolverGroup group, be_ptr b, int polarity, BeEnc_ptr enc)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // Polarity 0 yields clauses for both directions, tying the CNF's literal to b without asserting
  // either. The caller can then force it false in a passing group and true for good later, and so
  // must keep the CNF until the last of these calls.
  Be_Cnf_ptr cnf = Be_ConvertToCnf(mgr, Bmc_Utils_apply_inlining4inc(mgr, b), polarity);
  SatSolver_add(SAT_SOLVER(solver), cnf, group);
  return cnf;
}

// State `to` differs from each of the states `from` to `to`-1. Called once per bound, the columns
// add up to all pairs: (0,1) from the first, then (0,2) and (1,2). With `from` equal to `to` the
// result is TRUE and adds nothing.
be_ptr uniqueness_column(BeEnc_ptr enc, Slist_ptr vars, int from, int to)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Truth(mgr);
  for (int i = from; i < to; ++i) r = Be_And(mgr, r, states_differ(enc, vars, i, to));
  return r;
}

// The format takes one or two ints. Callers with one number pass 0 for `b`, which fprintf
// evaluates and ignores.
void print_no_decision(TamrixEnv_ptr env, Prop_ptr prop, const char *format, int a, int b)
{
  FILE *out = out_of(env);
  std::fprintf(out, format, a, b);
  if (opt_verbose_level_gt(opts_of(env), 2)) {
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
    Logger_log(logger, " for ");
    print_invar(Logger_get_stream(logger), prop, get_prop_print_method(opts_of(env)));
  }
  std::fprintf(out, "\n");
  std::fflush(out);
}

// The verdict line names the original; the verdict goes to the checked
// (rewritten) property.
void invar_is_true(TamrixEnv_ptr env, Prop_ptr prop, Prop_ptr checked)
{
  // Only the verdict is set here. Callers return right after, and their guards release the solver.
  FILE *out = out_of(env);
  std::fprintf(out, "-- ");
  print_invar(out, prop, get_prop_print_method(opts_of(env)));
  std::fprintf(out, "  is true\n");
  std::fflush(out);
  Prop_set_status(checked, Prop_True);
}

// Must be called directly after a satisfiable answer, before a group is destroyed or the solver is
// used again, because the trace is read from the solver's current model. `k` is the time of the
// violation and so the length of the trace.
void invar_is_false(TamrixEnv_ptr env, Prop_ptr prop, Prop_ptr checked, BeEnc_ptr enc, SatSolver_ptr solver, int k,
                    BoolSexpFsm_ptr bool_fsm)
{
  FILE *out = out_of(env);
  std::fprintf(out, "-- ");
  print_invar(out, prop, get_prop_print_method(opts_of(env)));
  std::fprintf(out, "  is false\n");
  Prop_set_status(checked, Prop_False);
  if (opt_counter_examples(opts_of(env))) {
    TraceMgr_ptr tm = traces_of(env);
    // The constraints have gone into the solver piece by piece, so there is no single problem to
    // hand over and null takes its place.
    Bmc_Utils_generate_and_print_cntexample(enc, tm, solver, nullptr, k, "BMC Counterexample", symbols_of(bool_fsm));
    Prop_set_trace(checked, TraceMgr_get_size(tm));
  }
  std::fflush(out);
}

}  // namespace

int Bmc_GenSolveLtlInc(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                       const bool must_inc_length)
{
  if (Prop_get_status(ltlprop) != Prop_Unchecked) return 0;
  IncSolverHold solver;
  // Created before the machines, so an unavailable solver is reported without the work of building
  // the model.
  solver.solver = new_inc_solver(env);
  if (solver.solver == nullptr) return 1;
  Machines m(env, ltlprop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  node_ptr bltl = Wff2Nnf(env, Wff_make_not(nodes_of(env), property_bexpr(env, m.prop)));
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(relative_loop, loop_text, sizeof(loop_text));
  add_permanently(solver.solver, Bmc_Model_GetInit0(m.be_fsm), enc);
  // The time up to which transitions are already in the solver. It trails `i` when bounds are
  // skipped, and the next admissible bound makes up for it in one go: starting directly at k=10
  // adds the unrolling from 0 to 10 at once.
  int unrolled = 0;
  FILE *out = out_of(env);
  for (int i = must_inc_length ? 0 : k; i <= k; ++i) {
    const int la = Bmc_Utils_RelLoop2AbsLoop(relative_loop, i);
    if (Bmc_Utils_IsNoLoopback(la)) vlog(env, 0, "\nGenerating problem with bound %d, no loopback...\n", i);
    else if (Bmc_Utils_IsAllLoopbacks(la))
      vlog(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", i);
    else if (la >= 0 && la < i) vlog(env, 0, "\nGenerating problem with bound %d, loopback %s...\n", i, loop_text);
    if (Bmc_Utils_IsSingleLoopback(la) && (la < 0 || la >= i)) {
      std::fprintf(err_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", i,
                   loop_text);
      continue;
    }
    // The tableau depends on the bound and its loop, so it lives in this group, while Init and the
    // transitions stay valid for longer paths.
    const SatSolverGroup group = SatIncSolver_create_group(solver.solver);
    if (unrolled < i) {
      add_permanently(solver.solver, Bmc_Model_GetUnrolling(m.be_fsm, unrolled, i), enc);
      unrolled = i;
    }
    add_positively(solver.solver, group, Bmc_Tableau_GetLtlTableau(m.be_fsm, bltl, i, la), enc);
    const SatSolverResult r = checked_result(env, SatSolver_solve_all_groups(solver.plain()));
    if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      std::fprintf(out, "-- ");
      print_spec(out, ltlprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is false\n");
      Prop_set_status(m.prop, Prop_False);
      if (opt_counter_examples(opts_of(env))) {
        TraceMgr_ptr tm = traces_of(env);
        Bmc_Utils_generate_and_print_cntexample(enc, tm, solver.plain(), nullptr, i, "BMC Counterexample",
                                                symbols_of(m.bool_fsm));
        Prop_set_trace(m.prop, TraceMgr_get_size(tm));
      }
      std::fflush(out);
      // The last group is left in place; the solver goes away with its guard.
      break;
    }
    print_no_counterexample(env, out, ltlprop, i, relative_loop, loop_text);
    // Withdraws the tableau of this bound. If it stayed, its unsatisfiable constraints would make
    // all later bounds look free of counterexamples.
    SatIncSolver_destroy_group(solver.solver, group);
  }
  return 0;
}

int Bmc_GenSolveInvarZigzag(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k)
{
  vlog(env, 2, "The invariant solving algorithm is ZigZag\n");
  if (Prop_get_status(invarprop) != Prop_Unchecked) return 0;
  Machines m(env, invarprop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  node_ptr p = Wff2Nnf(env, property_bexpr(env, m.prop));
  be_ptr p_be = Bmc_Conv_Bexp2Be(enc, p);
  vlog(env, 0, "\nSolving invariant problem (ZigZag)\n");
  IncSolverHold solver;
  solver.solver = new_inc_solver(env);
  if (solver.solver == nullptr) return 1;
  SlistHold unique;
  unique.list = uniqueness_vars(enc, m.bool_fsm);
  const SatSolverGroup perm = SatSolver_get_permanent_group(solver.plain());
  // Init gets a group of its own because one solver answers two questions: the base with it and
  // the step without it. In the permanent group it could not be left out of the step.
  const SatSolverGroup init_group = SatIncSolver_create_group(solver.solver);
  add_positively(solver.solver, init_group, Bmc_Model_GetInit0(m.be_fsm), enc);
  OlistHold excluded;
  // The list holds pointers, so the group number is stored as a pointer-sized integer. The list
  // does not change during the loop.
  Olist_append(excluded.list, reinterpret_cast<void *>(static_cast<intptr_t>(init_group)));
  for (int k = 0; k <= max_k; ++k) {
    vlog(env, 0, "\nExtending the step to k=%d\n", k);
    const SatSolverGroup group = SatIncSolver_create_group(solver.solver);
    CnfHold pk;
    // P at time k is defined permanently, since its literal is needed twice: false in this bound's
    // group now, true for all later bounds if no violation turns up.
    pk.cnf = add_be(solver.solver, perm, BeEnc_untimed_expr_to_timed(enc, p_be, k), 0, enc);
    SatSolver_set_polarity(solver.plain(), pk.cnf, -1, group);
    // The step, solved without Init: earlier states satisfy P and differ from each other, state k
    // breaks P. Unsatisfiable proves the invariant even before the base for k is tried, because
    // adding Init could not make it satisfiable, and smaller bases were refuted in earlier rounds.
    if (checked_result(env, SatIncSolver_solve_without_groups(solver.solver, excluded.list)) ==
        SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
      invar_is_true(env, invarprop, m.prop);
      return 0;
    }
    vlog(env, 0, "\nExtending the base to k=%d\n", k);
    // Now with Init as well, so a model is a real path to a violation at time k.
    if (checked_result(env, SatSolver_solve_all_groups(solver.plain())) == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      invar_is_false(env, invarprop, m.prop, enc, solver.plain(), k, m.bool_fsm);
      return 0;
    }
    vlog(env, 0, "No counter-example path of length %d found\n", k);
    // The group with NOT P[k] must go before the next solve. Together with P[k] asserted below it
    // would be a contradiction, and the next step would report a proof.
    SatIncSolver_destroy_group(solver.solver, group);
    SatSolver_set_polarity(solver.plain(), pk.cnf, 1, perm);
    add_permanently(solver.solver, Bmc_Model_GetUnrolling(m.be_fsm, k, k + 1), enc);
    // Added after the tests of bound k, so at k+1 the states 0 to k are pairwise different and the
    // newest one is still free. The base is not harmed, since a shortest path to a violation
    // repeats no state.
    add_permanently(solver.solver, uniqueness_column(enc, unique.list, 0, k), enc);
    print_no_decision(env, invarprop, "-- no proof or counterexample found with bound %d", k, 0);
  }
  // Reached with the status still unchecked when max_k is used up.
  return 0;
}

int Bmc_GenSolveInvarFalsification(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k, const int step)
{
  vlog(env, 2, "The invariant solving algorithm is Falsification\n");
  if (Prop_get_status(invarprop) != Prop_Unchecked) return 0;
  Machines m(env, invarprop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  node_ptr p = Wff2Nnf(env, property_bexpr(env, m.prop));
  be_ptr p_be = Bmc_Conv_Bexp2Be(enc, p);
  // A step below 1 would keep the loop from advancing, so it counts as 1.
  const int s = step < 1 ? 1 : step;
  vlog(env, 0, "\nSolving invariant problem (Falsification)\n");
  IncSolverHold solver;
  solver.solver = new_inc_solver(env);
  if (solver.solver == nullptr) return 1;
  const SatSolverGroup perm = SatSolver_get_permanent_group(solver.plain());
  add_permanently(solver.solver, Bmc_Model_GetInit0(m.be_fsm), enc);
  for (int k = 0; k <= max_k; k += s) {
    // `e` is the first time after the window. With max_k=10 and a step of 4 the windows are 0 to
    // 3, 4 to 7 and 8 to 10, the last one cut off at e=11.
    const int e = std::min(k + s, max_k + 1);
    if (s == 1) vlog(env, 0, "\nExtending the base to k=%d\n", k);
    else vlog(env, 0, "\nExtending the base to k in [%d:%d]\n", k, e);
    // A violation at time i of the window needs the path up to i only: a
    // state without successors may be the bad one.
    const SatSolverGroup group = SatIncSolver_create_group(solver.solver);
    // Created at full size, so the guards are filled in place and not copied. They keep the CNFs
    // of the window until P is asserted for its times.
    std::vector<CnfHold> kept(static_cast<size_t>(e - k));
    std::vector<be_ptr> bad_at;
    be_ptr bad = Be_Falsity(mgr);
    for (int i = k; i < e; ++i) {
      be_ptr pi = BeEnc_untimed_expr_to_timed(enc, p_be, i);
      kept[static_cast<size_t>(i - k)].cnf = add_be(solver.solver, perm, pi, 0, enc);
      // The unrolling starts at k because the transitions before it are already permanent. Those
      // of the window are not, so each alternative brings along its own part.
      bad_at.push_back(Be_And(mgr, Be_Not(mgr, pi), Bmc_Model_GetUnrolling(m.be_fsm, k, i)));
      bad = Be_Or(mgr, bad, bad_at.back());
    }
    // A window of one time needs no new encoding of Bad = NOT P[k]: P[k] is
    // already in the solver both ways, so forcing its literal false in G is
    // the same constraint. Learnt clauses then carry G's selector only when
    // they depend on the violation itself, so what the solver learns about
    // the path survives into the next bound.
    if (e - k == 1) SatSolver_set_polarity(solver.plain(), kept[0].cnf, -1, group);
    else add_positively(solver.solver, group, bad, enc);
    if (checked_result(env, SatSolver_solve_all_groups(solver.plain())) == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      // The first time of the window with a violation gives the trace.
      SatIncSolver_destroy_group(solver.solver, group);
      // The model of the whole window does not tell which alternative was met, and a later one may
      // have been chosen. Solving again for each time in rising order finds the earliest and
      // leaves a model that fits the trace length i.
      for (int i = k; i < e; ++i) {
        const SatSolverGroup at = SatIncSolver_create_group(solver.solver);
        add_positively(solver.solver, at, bad_at[static_cast<size_t>(i - k)], enc);
        if (checked_result(env, SatSolver_solve_all_groups(solver.plain())) == SAT_SOLVER_SATISFIABLE_PROBLEM) {
          invar_is_false(env, invarprop, m.prop, enc, solver.plain(), i, m.bool_fsm);
          return 0;
        }
        SatIncSolver_destroy_group(solver.solver, at);
      }
      // `bad` is the disjunction of the cases just tried, so one of them has to be satisfiable if
      // the window was.
      ErrorMgr_internal_error(errmgr_of(env), "Bmc_GenSolveInvarFalsification: the violation has no time");
    }
    if (s == 1) vlog(env, 0, "No counter-example path of length %d found\n", k);
    else vlog(env, 0, "No counter-example path of length between %d and %d found\n", k, e - 1);
    SatIncSolver_destroy_group(solver.solver, group);
    // The whole window had no violation, so P may be asserted at each of its times; this narrows
    // the search for later windows.
    for (CnfHold &c : kept) SatSolver_set_polarity(solver.plain(), c.cnf, 1, perm);
    // The path now reaches e, which is where the next window begins.
    add_permanently(solver.solver, Bmc_Model_GetUnrolling(m.be_fsm, k, e), enc);
    if (s == 1) print_no_decision(env, invarprop, "-- no proof or counterexample found with bound %d", k, 0);
    else print_no_decision(env, invarprop, "-- no proof or counterexample found with bound between %d and %d", k, e - 1);
  }
  // This search has no step case, so it can show an invariant false but not true; without a
  // violation the status stays unchecked.
  return 0;
}

int Bmc_GenSolveInvarDual(TamrixEnv_ptr env, Prop_ptr invarprop, const int max_k, int strategy)
{
  if (strategy != BMC_INVAR_BACKWARD_CLOSURE && strategy != BMC_INVAR_FORWARD_CLOSURE) error_unreachable_code();
  vlog(env, 2, "The invariant solving algorithm is Dual\n");
  vlog(env, 2, strategy == BMC_INVAR_FORWARD_CLOSURE ? "using forward closure strategy\n"
                                                     : "using backward closure strategy\n");
  if (Prop_get_status(invarprop) != Prop_Unchecked) return 0;
  Machines m(env, invarprop);
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // Refused before a solver is made. The result 1 says that the check did not run and leaves the
  // property unchecked.
  if (strategy == BMC_INVAR_BACKWARD_CLOSURE && BeEnc_get_input_vars_num(enc) >= 1) {
    std::fprintf(err_of(env),
                 "Dual algorithm with backward closure strategy\ncan not be used when the model being checked\n"
                 "contains input variables. Use forward strategy\ninstead.\n");
    return 1;
  }
  node_ptr p = Wff2Nnf(env, property_bexpr(env, m.prop));
  vlog(env, 0, "\nSolving invariant problem (Dual)\n");
  // Two independent solvers: `base` looks for a violation from the initial states, `closure` for a
  // proof without them. Their groups and constraints do not mix, so each group belongs to the
  // solver that made it.
  IncSolverHold base, closure;
  base.solver = new_inc_solver(env);
  if (base.solver == nullptr) return 1;
  closure.solver = new_inc_solver(env);
  if (closure.solver == nullptr) return 1;
  SlistHold unique;
  unique.list = uniqueness_vars(enc, m.bool_fsm);
  be_ptr p_be = Bmc_Conv_Bexp2Be(enc, p);
  const SatSolverGroup base_perm = SatSolver_get_permanent_group(base.plain());
  const SatSolverGroup closure_perm = SatSolver_get_permanent_group(closure.plain());
  add_permanently(base.solver, Bmc_Model_GetInit0(m.be_fsm), enc);
  if (strategy == BMC_INVAR_BACKWARD_CLOSURE) {
    CnfHold p0;
    p0.cnf = add_be(closure.solver, closure_perm, BeEnc_untimed_expr_to_timed(enc, p_be, 0), 0, enc);
    // Fixes time 0 as the bad state for good. In this strategy time runs backward: state 1 is a
    // predecessor of state 0, state 2 a predecessor of state 1.
    SatSolver_set_polarity(closure.plain(), p0.cnf, -1, closure_perm);
  }
  be_ptr trans = BeFsm_get_trans(m.be_fsm);
  for (int k = 0; k <= max_k; ++k) {
    vlog(env, 0, "\nExtending the base to k=%d\n", k);
    {
      const SatSolverGroup group = SatIncSolver_create_group(base.solver);
      CnfHold pk;
      pk.cnf = add_be(base.solver, base_perm, BeEnc_untimed_expr_to_timed(enc, p_be, k), 0, enc);
      // NOT P[k] is demanded through the literal just defined, in a group that goes away after the
      // solve.
      SatSolver_set_polarity(base.plain(), pk.cnf, -1, group);
      if (checked_result(env, SatSolver_solve_all_groups(base.plain())) == SAT_SOLVER_SATISFIABLE_PROBLEM) {
        invar_is_false(env, invarprop, m.prop, enc, base.plain(), k, m.bool_fsm);
        return 0;
      }
      vlog(env, 0, "No counter-example path of length %d found\n", k);
      SatIncSolver_destroy_group(base.solver, group);
      // No violation at k was found, so P[k] becomes permanent once the group is gone, and the
      // path is then extended by one transition.
      SatSolver_set_polarity(base.plain(), pk.cnf, 1, base_perm);
      add_permanently(base.solver, Bmc_Model_GetUnrolling(m.be_fsm, k, k + 1), enc);
      vlog(env, 0, "\nExtending the step to k=%d\n", k);
    }
    if (strategy == BMC_INVAR_FORWARD_CLOSURE) {
      add_permanently(closure.solver, Bmc_Model_Invar_Dual_forward_unrolling(m.be_fsm, p_be, k), enc);
      // State k differs from states 0 to k-1. At k=0 there is no pair to add.
      if (k > 0) add_permanently(closure.solver, uniqueness_column(enc, unique.list, 0, k), enc);
      // Here P[k] goes in the passing group as a whole, as its literal is not needed again after
      // this test. In the base the same formula is permanent because it is forced true later.
      const SatSolverGroup group = SatIncSolver_create_group(closure.solver);
      CnfHold pk;
      pk.cnf = add_be(closure.solver, group, BeEnc_untimed_expr_to_timed(enc, p_be, k), 0, enc);
      SatSolver_set_polarity(closure.plain(), pk.cnf, -1, group);
      // No chain of this kind ends in a violation, and the base has just ruled out one at k from
      // the initial states, so the invariant holds.
      if (checked_result(env, SatSolver_solve_all_groups(closure.plain())) == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
        invar_is_true(env, invarprop, m.prop);
        return 0;
      }
      SatIncSolver_destroy_group(closure.solver, group);
    } else {
      // At k=0 the question is whether a bad state exists at all; later, whether one can be
      // entered by a chain of k good states. Unsatisfiable is a proof because the base has already
      // excluded violations up to k.
      if (checked_result(env, SatSolver_solve_all_groups(closure.plain())) == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
        invar_is_true(env, invarprop, m.prop);
        return 0;
      }
      // One more state at the front of the backward path.
      be_ptr back = BeEnc_untimed_expr_to_times(enc, trans, k + 1, k + 1, k + 1, k);
      // The transition leads from time k+1 to time k, and the invariants must hold at both ends.
      be_ptr step_c = Be_And(mgr, back, Be_And(mgr, Bmc_Model_GetInvarAtTime(m.be_fsm, k),
                                               Bmc_Model_GetInvarAtTime(m.be_fsm, k + 1)));
      add_permanently(closure.solver, step_c, enc);
      // The new predecessor satisfies P, so time 0 stays the only bad state on the path: another
      // one would begin a shorter chain of its own.
      add_permanently(closure.solver, BeEnc_untimed_expr_to_timed(enc, p_be, k + 1), enc);
      // Compares the new state with the earlier good ones: at k=2 these are the pairs (1,3) and
      // (2,3). State 0 is left out, being set apart already by violating P.
      if (k > 1) add_permanently(closure.solver, uniqueness_column(enc, unique.list, 1, k + 1), enc);
    }
    print_no_decision(env, invarprop, "-- no proof or counterexample found with bound %d", k, 0);
  }
  // No decision within max_k is still a completed run, with the status unchecked.
  return 0;
}
