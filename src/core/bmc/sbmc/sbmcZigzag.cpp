// Incremental SBMC: bound after bound on one incremental solver, the
// constraints that close the path at k in a volatile group, and the
// completeness check on simple paths that proves a property once no
// longer loop-free prefix can lead to a counterexample. Everything the
// check creates is held by one guard, so every way out, errors included,
// removes the layer and frees the solver.
#include <cstdint>
#include <vector>

#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/bmc/sbmc/sbmcIncr.h"
#include "core/bmc/sbmc/sbmcInt.h"
#include "core/bmc/sbmc/sbmcSolver.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/compile/compile.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/printers/MasterPrinter.h"

using namespace sbmc_int;

namespace {

// Searches bound by bound for a run that satisfies the negated property and, between those
// searches, tries to show that none can exist. Both public functions lead into zigzag, which keeps
// what it creates in a Check, whose destructor undoes it on return or exception. Constraints that
// stay valid at later bounds go into the solver's permanent group, and the completeness check is
// solved on these alone. What holds only for a path ending at k goes into a volatile group, which
// is solved and then dropped. The verdict is left in the property's status, not in the return
// value.
struct Check {
  BeFsm_ptr fsm = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  sbmc_MetaSolver *ms = nullptr;
  state_vars_struct_ptr svs = nullptr;
  bool layer = false;
  hashPtr map = nullptr;
  Slist_ptr solver_assumptions = nullptr;
  ~Check()
  {
    // With a layer the map is left to the shutdown call; it is still null here if the set-up
    // raised an error before returning one.
    if (layer) sbmc_bmc_inc_shutdown_layer(fsm, bdd_enc, map);
    else if (map != nullptr) sbmc_node_info_assoc_free(&map);
    if (ms != nullptr) sbmc_MS_destroy(ms);
    if (svs != nullptr) sbmc_state_vars_destroy(svs);
    if (solver_assumptions != nullptr) Slist_destroy(solver_assumptions);
  }
};

// Returns 1 only when no solver could be created; a proof, a counterexample and an exhausted bound
// all return 0, so callers must read the property's status to tell them apart. *conflict is
// written only when the property is proved in the variant with assumptions, so the caller has to
// initialise it.
int zigzag(TamrixEnv_ptr env, Prop_ptr ltlprop, const int max_k, const bool do_virtual_unrolling,
           const bool do_completeness_check, const bool with_assumptions, Slist_ptr assumptions,
           Slist_ptr *conflict, long completeness_budget)
{
  // A property that already has a verdict is left as it is, before a solver or layer is created.
  if (Prop_get_status(ltlprop) != Prop_Unchecked) return 0;
  const Machines m(env, ltlprop);
  refuse_compassion(env, ltlprop);
  Check c;
  c.fsm = m.be_fsm;
  c.bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  // f0 describes the violating runs, so a satisfiable problem below means the property is false
  // and an unsatisfiable one that it is true.
  node_ptr f0 = sbmc_make_boolean_formula(c.bdd_enc, m.prop);

  c.ms = sbmc_MS_create(enc);
  if (c.ms == nullptr) return 1;
  c.svs = sbmc_state_vars_create(env);
  FILE *log = Logger_get_stream(logger_of(env));
  if (opt_verbose_level_gt(opts_of(env), 4)) sbmc_state_vars_print(c.svs, log);
  {
    // Adds the machine's uniqueness variables to the record's transition variables, skipping names
    // already listed. This comes before sbmc_find_relevant_vars because the simple-path variables
    // are built from the transition relation's state variables.
    Slist_ptr unique = Bmc_Utils_get_vars_list_for_uniqueness_fsm(enc, m.bool_fsm);
    NodeList_ptr trans = sbmc_state_vars_get_trans_state_vars(c.svs);
    for (Siter it = Slist_first(unique); !Siter_is_end(it); it = Siter_next(it)) {
      node_ptr name = BeEnc_var_to_name(enc, static_cast<be_ptr>(Siter_element(it)));
      if (!NodeList_belongs_to(trans, name)) NodeList_append(trans, name);
    }
    Slist_destroy(unique);
  }
  node_ptr ass_var = nullptr;
  // Raised before the set-up call rather than after it, so that an error in the middle of the
  // set-up still leads to the layer's shutdown.
  c.layer = true;
  c.map = sbmc_bmc_inc_setup_layer(env, m.be_fsm, c.bdd_enc, c.svs, f0, do_virtual_unrolling, &ass_var);
  sbmc_find_relevant_vars(c.svs, m.be_fsm, f0);
  if (opt_verbose_level_gt(opts_of(env), 4)) sbmc_state_vars_print(c.svs, log);

  node_ptr l_var = sbmc_state_vars_get_l_var(c.svs);
  node_ptr last_var = sbmc_state_vars_get_LastState_var(c.svs);
  // The loop-exists variable is read at the one fixed index L, so the same expression serves all
  // bounds and can be used in permanent constraints.
  be_ptr loop_exists = BeEnc_name_to_timed(enc, sbmc_state_vars_get_LoopExists_var(c.svs), sbmc_L_state());
  // Lives outside the bound loop because the InLoop, invariant, simple-path and k-dependent
  // builders share it from one bound to the next.
  std::vector<be_ptr> in_loop;
  auto el = [&](int i) { return BeEnc_name_to_timed(enc, l_var, sbmc_real_k(i)); };
  auto last_state = [&](int i) { return BeEnc_name_to_timed(enc, last_var, sbmc_real_k(i)); };
  // Fetched only after sbmc_find_relevant_vars has run; these are the variables compared when a
  // loop is closed.
  NodeList_ptr system = sbmc_state_vars_get_simple_path_system_vars(c.svs);

  // The vectors for the special indices L and E belong to no bound, so they are set up once here;
  // ordinary times get theirs inside the loop.
  sbmc_init_state_vector(enc, f0, c.map, static_cast<unsigned>(sbmc_L_state()), last_var, loop_exists);
  sbmc_init_state_vector(enc, f0, c.map, static_cast<unsigned>(sbmc_E_state()), last_var, loop_exists);
  sbmc_MS_force_true(c.ms, Bmc_Model_GetInitI(m.be_fsm, sbmc_real_k(0)));
  sbmc_MS_force_constraint_list(c.ms, sbmc_unroll_base(enc, f0, c.map, loop_exists, 1));

  // The variant: the assumptions at time 0, and A enabling the simple paths.
  std::vector<be_ptr> assumption_bes;
  // Stays null without assumptions; the places that use it are guarded by with_assumptions.
  be_ptr A = nullptr;
  int a_literal = 0;
  // An assumption variable has a CNF literal only once a clause mentions
  // it, which may be after set-up: each is handed to the solver as soon as
  // it has one, so that no assumption the completeness proof relies on is
  // left out of its conflict.
  struct PendingAssumption {
    be_ptr var;
    bool negated;
    bool pushed;
  };
  std::vector<PendingAssumption> pending;
  // Translates the variable to its index, then to a BE literal and a CNF literal, where 0 means
  // that no clause mentions it yet and it is retried on the next call. The pushed flag keeps an
  // assumption from entering the list twice.
  auto push_pending = [&] {
    for (PendingAssumption &pa : pending) {
      if (pa.pushed) continue;
      const int lit = Be_BeLiteral2CnfLiteral(mgr, Be_BeIndex2BeLiteral(mgr, Be_Var2Index(mgr, pa.var)));
      if (lit == 0) continue;
      Slist_push(c.solver_assumptions,
                 reinterpret_cast<void *>(static_cast<intptr_t>(pa.negated ? Be_CnfLiteral_Negate(mgr, lit) : lit)));
      pa.pushed = true;
    }
  };
  if (with_assumptions) {
    c.solver_assumptions = Slist_create();
    for (Siter it = Slist_first(assumptions); !Siter_is_end(it); it = Siter_next(it)) {
      node_ptr a = static_cast<node_ptr>(Siter_element(it));
      // An assumption is either a variable name or NOT of one; for NOT x the variable is car(a)
      // and the sign is kept apart, since the literal is looked up for the plain variable.
      const bool negated = node_get_type(a) == NOT;
      be_ptr v = BeEnc_name_to_timed(enc, negated ? car(a) : a, sbmc_real_k(0));
      assumption_bes.push_back(negated ? Be_Not(mgr, v) : v);
      pending.push_back({v, negated, false});
    }
    push_pending();
    // A joins the list forced in the volatile group, so the simple-path constraints guarded by it
    // also apply during the counterexample search.
    A = BeEnc_name_to_timed(enc, ass_var, sbmc_real_k(0));
    assumption_bes.push_back(A);
  }

  bool found = false;
  bool a_pushed = false;
  // Conflicts the completeness checks may still spend (negative: no limit).
  // Once spent, the bounds left are searched for counterexamples only; the
  // counterexample searches themselves are never limited.
  long budget = completeness_budget < 0 ? -1 : completeness_budget;
  bool budget_noted = false;
  SatSolver_ptr sat = SAT_SOLVER(sbmc_MS_get_solver(c.ms));
  for (int k = 0; k <= max_k; ++k) {
    const int p = k - 1;  // absent (-1) at the first bound
    vlog(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
    // Keeps the state vectors one time ahead of the bound: k = 0 prepares times 0 and 1, and a
    // later bound only k + 1, so k = 3 (p = 2) prepares just time 4.
    for (int t = k == 0 ? 0 : p + 2; t <= k + 1; ++t)
      sbmc_init_state_vector(enc, f0, c.map, static_cast<unsigned>(sbmc_real_k(t)), last_var, loop_exists);
    // Adds the single step that is new at this bound: nothing for k = 0, T(0,1) for k = 1, T(1,2)
    // for k = 2. Earlier steps are already in the permanent group.
    for (int j = std::max(p, 0); j <= k - 1; ++j) {
      sbmc_MS_force_true(c.ms, Bmc_Model_GetUnrolling(m.be_fsm, sbmc_real_k(j), sbmc_real_k(j + 1)));
      if (opt_verbose_level_gt(opts_of(env), 1)) std::fprintf(err_of(env), "Forced T(%d,%d)\n", j, j + 1);
    }
    const int i = k;  // the one new time
    // If the loop starts at i, the state before it must equal the state at E on the system
    // variables. Time 0 has no predecessor, so its selector is fixed to false.
    if (i == 0) sbmc_MS_force_true(c.ms, Be_Iff(mgr, el(0), Be_Falsity(mgr)));
    else
      sbmc_MS_force_true(c.ms, Be_Implies(mgr, el(i), sbmc_equal_vectors_formula(enc, system, static_cast<unsigned>(sbmc_real_k(i - 1)),
                                                                                static_cast<unsigned>(sbmc_E_state()))));
    // The previous bound had time k - 1 as last state, but only in its volatile group. With that
    // group gone, the opposite can be fixed permanently without a contradiction.
    for (int j = std::max(p, 0); j <= k - 1; ++j) sbmc_MS_force_true(c.ms, Be_Iff(mgr, last_state(j), Be_Falsity(mgr)));
    be_ptr inloop_c = sbmc_build_InLoop_i(enc, c.svs, in_loop, static_cast<unsigned>(i));
    if (inloop_c != nullptr) sbmc_MS_force_true(c.ms, inloop_c);
    sbmc_MS_force_true(c.ms, Be_Implies(mgr, el(i), loop_exists));
    sbmc_MS_force_constraint_list(c.ms, sbmc_unroll_invariant(enc, f0, k == 0 ? -1000 : p, k, c.svs, in_loop, c.map,
                                                              loop_exists, 1));
    // Requires the whole formula, at past depth 0, to hold at the first time. Once is enough, as
    // the constraint is permanent.
    if (k == 0) {
      sbmc_trans_bes *bes = sbmc_node_info_get_trans_bes(sbmc_node_info_assoc_find(c.map, f0));
      sbmc_MS_force_true(c.ms, (*bes)[static_cast<size_t>(sbmc_real_k(0))][0]);
    }
    if (do_completeness_check) {
      // With assumptions the constraints hold only under A, so a conflict reveals whether the
      // proof needed them; otherwise they are forced directly.
      for (be_ptr sp : sbmc_SimplePaths(enc, c.svs, in_loop, static_cast<unsigned>(i)))
        sbmc_MS_force_true(c.ms, with_assumptions ? Be_Implies(mgr, A, sp) : sp);
      // Stands for "no answer" when the solver is not called because the budget is spent.
      SatSolverResult r = SAT_SOLVER_TIMEOUT;
      SatSolver_set_conflict_budget(sat, budget);
      if (budget == 0) {
        // Spent: no proof at this bound.
      } else if (with_assumptions) {
        // Done after this bound's permanent constraints were added, since these may have given a
        // waiting assumption its literal.
        push_pending();
        if (!a_pushed) {
          // A gets a literal only once a simple-path constraint mentions it, so the lookup is
          // repeated at later bounds until it succeeds.
          a_literal = Be_BeIndex2CnfLiteral(mgr, Be_Var2Index(mgr, A));
          if (a_literal != 0) {
            Slist_push(c.solver_assumptions, reinterpret_cast<void *>(static_cast<intptr_t>(a_literal)));
            a_pushed = true;
          }
        }
        r = sbmc_MS_solve_assume(c.ms, c.solver_assumptions);
      } else {
        r = sbmc_MS_solve(c.ms);
      }
      // Carries the remainder over to the next bound: with 1000 conflicts allowed and 300 spent,
      // 700 are left. The limit is then lifted, because the counterexample search below uses the
      // same solver.
      if (budget >= 0) {
        budget = SatSolver_get_conflict_budget(sat);
        SatSolver_set_conflict_budget(sat, -1);
      }
      // Running out of budget is an accepted outcome, reported once; a timeout with budget left,
      // or with no limit set, goes through checked_result like any other answer.
      if (r == SAT_SOLVER_TIMEOUT && budget == 0) {
        if (!budget_noted) vlog(env, 0, "\nThe completeness check spent its budget at bound %d.\n", k);
        budget_noted = true;
      } else {
        r = checked_result(env, r, "Sbmc_zigzag_incr: Unexpected value in satResult");
      }
      // No volatile constraint is active here, so the contradiction does not depend on the path
      // ending at k and holds for longer paths too.
      if (r == SAT_SOLVER_UNSATISFIABLE_PROBLEM) {
        sbmc_print_verdict(env, ltlprop, k, "is true");
        Prop_set_status(m.prop, Prop_True);
        if (with_assumptions && conflict != nullptr) {
          Slist_ptr conflicts = sbmc_MS_get_conflicts(c.ms);
          const bool has_a = a_literal != 0 && Slist_contains(conflicts, reinterpret_cast<void *>(static_cast<intptr_t>(a_literal)));
          if (has_a) vlog(env, 1, "\n\nThe conflict clause contains SimplePath.\n\n");
          // If A took part in the conflict, all the assumptions handed to the solver are reported
          // instead of just those in the conflict; A itself is filtered out below.
          Slist_ptr chosen = has_a ? c.solver_assumptions : conflicts;
          NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
          *conflict = Slist_create();
          for (Siter it = Slist_first(chosen); !Siter_is_end(it); it = Siter_next(it)) {
            const int lit = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
            if (lit == a_literal) continue;
            const int be_lit = Be_CnfLiteral2BeLiteral(mgr, lit);
            if (be_lit == 0) continue;
            // Goes back from the timed variable to its untimed name and restores the sign, so an
            // assumption NOT x comes back as NOT x.
            be_ptr var = BeEnc_index_to_var(enc, Be_BeLiteral2BeIndex(mgr, be_lit));
            node_ptr name = BeEnc_var_to_name(enc, BeEnc_var_to_untimed(enc, var));
            Slist_push(*conflict, Be_BeLiteral_IsSignPositive(mgr, be_lit) ? name
                                                                           : NodeMgr_find_node(nodes, NOT, name, nullptr));
          }
        }
        return 0;
      }
      sbmc_print_bound_line(env, ltlprop, "-- could not terminate yet with bound %d", k);
    }
    if (opt_verbose_level_gt(opts_of(env), 1)) {
      if (with_assumptions) std::fprintf(err_of(env), "Adding k-dependent stuff\n");
      else Logger_log(logger_of(env), "Adding k-dependent stuff\n");
    }
    // From here to the return to the permanent group, whatever is forced is valid for this k only.
    sbmc_MS_goto_volatile_group(c.ms);
    sbmc_MS_force_true(c.ms, Be_Iff(mgr, last_state(k), Be_Truth(mgr)));
    sbmc_MS_force_constraint_list(c.ms, sbmc_dependent(enc, f0, static_cast<unsigned>(k), c.svs, in_loop, loop_exists, c.map));
    if (with_assumptions)
      for (be_ptr a : assumption_bes) sbmc_MS_force_true(c.ms, a);
    const SatSolverResult r =
        checked_result(env, sbmc_MS_solve(c.ms), "Sbmc_zigzag_incr: Unexpected value in satResult");
    if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      sbmc_print_verdict(env, ltlprop, k, "is false");
      Prop_set_status(m.prop, Prop_False);
      if (opt_counter_examples(opts_of(env))) {
        TraceMgr_ptr tm = traces_of(env);
        // The trace is read from the solver's model, so this must happen before the volatile group
        // is left.
        Sbmc_Utils_generate_and_print_cntexample(enc, tm, c.ms, l_var, k, "BMC Counterexample",
                                                 symbols_of(env, m.bool_fsm));
        // Taken after the trace was registered, so the size is the new trace's number: 1 if the
        // manager was empty.
        Prop_set_trace(m.prop, TraceMgr_get_size(tm));
      }
      found = true;
    } else {
      sbmc_print_bound_line(env, ltlprop, "-- no counterexample found with bound %d", k);
    }
    if (opt_verbose_level_gt(opts_of(env), with_assumptions ? 2 : 1))
      std::fprintf(err_of(env), "Deleting k-dependent stuff\n");
    sbmc_MS_goto_permanent_group(c.ms);
    // Leaves the loop only after the volatile group has been dropped.
    if (found) break;
    if (k + 1 > max_k) {
      std::fprintf(out_of(env), "-- terminating with bound %d.\n", k);
      std::fflush(out_of(env));
    }
  }
  // A negative maximum bound examines nothing: the bound is shown as given.
  if (max_k < 0) {
    std::fprintf(out_of(env), "-- terminating with bound %d.\n", max_k);
    std::fflush(out_of(env));
  }
  return 0;
}

}  // namespace

// Passes no assumptions, so the simple-path constraints are unconditional and no conflict is
// reported.
int Sbmc_zigzag_incr(TamrixEnv_ptr env, Prop_ptr ltlprop, const int max_k, const bool do_virtual_unrolling,
                     const bool do_completeness_check, long completeness_budget)
{
  return zigzag(env, ltlprop, max_k, do_virtual_unrolling, do_completeness_check, false, nullptr, nullptr,
                completeness_budget);
}

// On a proof, *conflict receives a new list of the assumptions it relied on, given as names or NOT
// of names.
int Sbmc_zigzag_incr_assume(TamrixEnv_ptr env, Prop_ptr ltlprop, const int max_k, const bool do_virtual_unrolling,
                            const bool do_completeness_check, Slist_ptr assumptions, Slist_ptr *conflict,
                            long completeness_budget)
{
  return zigzag(env, ltlprop, max_k, do_virtual_unrolling, do_completeness_check, true, assumptions, conflict,
                completeness_budget);
}
