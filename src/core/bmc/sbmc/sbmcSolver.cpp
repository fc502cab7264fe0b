// The SBMC solver wrapper. Constraints of one bound go to a volatile group
// whose destruction takes them (and what was learnt from them) away.
#include "core/bmc/sbmc/sbmcSolver.h"

#include <cstdio>

#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/opt/opt.h"
#include "core/sat/sat.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"

namespace {

// The wrapper stores no environment; it is found through the encoding's symbol table when an error
// must be reported.
TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }

// A volatile group must exist before it is used.
void need_volatile(sbmc_MetaSolver *ms)
{
  // Tests the flag and not the group id, because without a volatile group the id equals that of
  // the permanent one.
  if (!ms->has_volatile_group)
    ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env_of(ms->be_enc), ENV_ERROR_MANAGER)),
                            "sbmc_MS: no volatile group");
}

}  // namespace

// Gives back null, after printing an error, when the configured solver cannot be created, so
// callers must test the result.
sbmc_MetaSolver *sbmc_MS_create(BeEnc_ptr be_enc)
{
  TamrixEnv_ptr env = env_of(be_enc);
  const char *name = get_sat_solver(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)));
  SatIncSolver_ptr solver = Sat_CreateIncSolver(env, name);
  if (solver == nullptr) {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                          "Incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
    return nullptr;
  }
  auto *ms = new sbmc_MetaSolver;
  ms->be_enc = be_enc;
  ms->using_volatile_group = 0;
  ms->solver = solver;
  ms->permanent_group = SatSolver_get_permanent_group(SAT_SOLVER(solver));
  // A placeholder that keeps the field valid until a group is created; has_volatile_group tells
  // the two situations apart.
  ms->volatile_group = ms->permanent_group;
  ms->has_volatile_group = false;
  return ms;
}

// Frees the solver and the wrapper only. The encoding was borrowed at creation and outlives both.
void sbmc_MS_destroy(sbmc_MetaSolver *ms)
{
  SatIncSolver_destroy(ms->solver);
  delete ms;
}

SatIncSolver_ptr sbmc_MS_get_solver(sbmc_MetaSolver *ms) { return ms->solver; }

void sbmc_MS_force_true(sbmc_MetaSolver *ms, be_ptr be_constraint)
{
  if (ms->using_volatile_group) need_volatile(ms);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(ms->be_enc);
  be_ptr inlined = Bmc_Utils_apply_inlining4inc(mgr, be_constraint);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(mgr, inlined, 1);
  // Chosen once and used for both calls below, so the clauses and the assertion of their top
  // literal disappear together when a volatile group is destroyed.
  const SatSolverGroup group = ms->using_volatile_group ? ms->volatile_group : ms->permanent_group;
  SatSolver_add(SAT_SOLVER(ms->solver), cnf, group);
  // Adding the CNF only brings in its clauses; setting the polarity to 1 is what makes the formula
  // itself required to hold.
  SatSolver_set_polarity(SAT_SOLVER(ms->solver), cnf, 1, group);
  Be_Cnf_Delete(cnf);
}

void sbmc_MS_force_constraint_list(sbmc_MetaSolver *ms, const std::vector<be_ptr> &list)
{
  for (be_ptr c : list) sbmc_MS_force_true(ms, c);
}

// Creates without switching: constraints keep going where they went before. An earlier volatile
// group should be destroyed first, since its id is overwritten here.
void sbmc_MS_create_volatile_group(sbmc_MetaSolver *ms)
{
  ms->volatile_group = SatIncSolver_create_group(ms->solver);
  ms->has_volatile_group = true;
}

void sbmc_MS_destroy_volatile_group(sbmc_MetaSolver *ms)
{
  need_volatile(ms);
  SatIncSolver_destroy_group(ms->solver, ms->volatile_group);
  ms->has_volatile_group = false;
  // Back to the state after creation, so later constraints land in the permanent group.
  ms->volatile_group = ms->permanent_group;
  ms->using_volatile_group = 0;
}

void sbmc_MS_goto_volatile_group(sbmc_MetaSolver *ms)
{
  sbmc_MS_create_volatile_group(ms);
  ms->using_volatile_group = 1;
}

// Destroys the volatile group with its constraints. To leave it alive and only redirect new
// constraints, use the switch function below.
void sbmc_MS_goto_permanent_group(sbmc_MetaSolver *ms) { sbmc_MS_destroy_volatile_group(ms); }

// Resumes the existing group with what it already holds, whereas goto_volatile_group starts a new
// one.
void sbmc_MS_switch_to_volatile_group(sbmc_MetaSolver *ms)
{
  need_volatile(ms);
  ms->using_volatile_group = 1;
}

void sbmc_MS_switch_to_permanent_group(sbmc_MetaSolver *ms) { ms->using_volatile_group = 0; }

// Constraints of both groups count, whichever one is currently being filled.
SatSolverResult sbmc_MS_solve(sbmc_MetaSolver *ms) { return SatSolver_solve_all_groups(SAT_SOLVER(ms->solver)); }

// The assumptions hold for this call alone and are not added to any group.
SatSolverResult sbmc_MS_solve_assume(sbmc_MetaSolver *ms, Slist_ptr assumptions)
{
  return SatSolver_solve_all_groups_assume(SAT_SOLVER(ms->solver), assumptions);
}

// Meaningful only after a satisfiable answer; the conflicts below belong to an unsatisfiable one
// under assumptions.
Slist_ptr sbmc_MS_get_model(sbmc_MetaSolver *ms) { return SatSolver_get_model(SAT_SOLVER(ms->solver)); }

Slist_ptr sbmc_MS_get_conflicts(sbmc_MetaSolver *ms) { return SatSolver_get_conflicts(SAT_SOLVER(ms->solver)); }
