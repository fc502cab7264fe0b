// The SBMC package's start and end and the non-incremental check: one
// problem per bound, each solved by a fresh solver. The loop-selector layer
// is held by a guard, so every way out (errors included) removes it.
#include "core/bmc/sbmc/sbmcBmc.h"

#include <cstdio>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcInt.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"

using namespace sbmc_int;

void SBmc_Init(TamrixEnv_ptr env)
{
  vlog(env, 1, "Initializing the SBMC package... \n");
  sbmc_reset_unique_id(env);
  vlog(env, 1, "Done \n");
}

void SBmc_Quit(TamrixEnv_ptr env)
{
  vlog(env, 1, "Resetting the SBMC module...\n");
  sbmc_reset_unique_id(env);
  vlog(env, 1, "Done \n");
}

namespace {

struct LoopLayerHold {
  BddEnc_ptr bdd_enc;
  BeFsm_ptr fsm;
  ~LoopLayerHold()
  {
    TamrixEnv_ptr env = SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(bdd_enc)));
    if (TamrixEnv_get_flag(env, SBMC_LOOPVAR_LAYER_ADDED)) sbmc_remove_loop_variable(bdd_enc, fsm);
  }
};

using bmc_machines::CnfHold;
using bmc_machines::SolverHold;

}  // namespace

int Bmc_SBMCGenSolveLtl(TamrixEnv_ptr env, Prop_ptr ltlprop, const int k, const int relative_loop,
                        const bool must_inc_length, const bool must_solve, const BmcDumpType dump_type,
                        const char *dump_fname_template)
{
  if (Prop_get_status(ltlprop) != Prop_Unchecked) return 0;
  const Machines m(env, ltlprop);
  refuse_compassion(env, ltlprop);
  BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BeEnc_ptr enc = BeFsm_get_be_encoding(m.be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  FILE *out = out_of(env);
  if (must_inc_length && k < 0) return 0;

  LoopLayerHold layer{bdd_enc, m.be_fsm};
  sbmc_add_loop_variable(bdd_enc, m.be_fsm);
  node_ptr bltl = sbmc_make_boolean_formula(bdd_enc, m.prop);
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(relative_loop, loop_text, sizeof(loop_text));

  for (int b = must_inc_length ? 0 : k; b <= k; ++b) {
    const int la = Bmc_Utils_RelLoop2AbsLoop(relative_loop, b);
    if (Bmc_Utils_IsNoLoopback(la)) vlog(env, 0, "\nGenerating problem with bound %d, no loopback...\n", b);
    else if (Bmc_Utils_IsAllLoopbacks(la))
      vlog(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", b);
    else if (la >= 0 && la < b) vlog(env, 0, "\nGenerating problem with bound %d, loopback %s...\n", b, loop_text);
    if (Bmc_Utils_IsSingleLoopback(la) && (la >= b || la < 0)) {
      std::fprintf(err_of(env), "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", b,
                   loop_text);
      continue;
    }
    be_ptr prob = Bmc_Utils_apply_inlining(mgr, Bmc_Gen_SBMCProblem(m.be_fsm, bltl, b, la));
    CnfHold cnf;
    if (dump_type != BMC_DUMP_NONE) {
      cnf.cnf = Be_ConvertToCnf(mgr, prob, 0);
      if (Bmc_Dump_WriteProblem(enc, cnf.cnf, ltlprop, b, la, dump_type, dump_fname_template) != 0)
        ErrorMgr_rpterr(errmgr_of(env), "The problem could not be dumped.");
    }
    if (!must_solve) continue;
    SolverHold solver;
    const char *name = get_sat_solver(opts_of(env));
    solver.solver = Sat_CreateNonIncSolver(env, name);
    if (solver.solver == nullptr) {
      std::fprintf(err_of(env), "Non-incremental sat solver '%s' is not available.\n", name != nullptr ? name : "");
      return 1;
    }
    if (cnf.cnf == nullptr) cnf.cnf = Be_ConvertToCnf(mgr, prob, 1);
    const SatSolverGroup group = SatSolver_get_permanent_group(solver.solver);
    SatSolver_add(solver.solver, cnf.cnf, group);
    SatSolver_set_polarity(solver.solver, cnf.cnf, 1, group);
    const SatSolverResult r = checked_result(env, SatSolver_solve_all_groups(solver.solver),
                                              "Bmc_GenSolveLtl: Unexpected value in sat result");
    if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) {
      std::fprintf(out, "-- ");
      print_spec(out, ltlprop, get_prop_print_method(opts_of(env)));
      std::fprintf(out, "  is false\n");
      Prop_set_status(m.prop, Prop_False);
      if (opt_counter_examples(opts_of(env))) {
        TraceMgr_ptr tm = traces_of(env);
        Bmc_Utils_generate_and_print_cntexample(enc, tm, solver.solver, prob, b, "BMC Counterexample",
                                                symbols_of(env, m.bool_fsm));
        Prop_set_trace(m.prop, TraceMgr_get_size(tm));
      }
      std::fflush(out);
      break;
    }
    bmc_machines::print_no_counterexample(env, out, ltlprop, b, relative_loop, loop_text);
  }
  return 0;
}

int Sbmc_Gen_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop, bool dump_prob, bool inc_sat,
                                bool do_completeness_check, bool do_virtual_unrolling, bool single_prob, int k,
                                int rel_loop)
{
  if (!Prop_is_psl_ltl(prop)) {
    std::fprintf(err_of(env), "SBMC can be used only with Psl/ltl properies.\n");
    return 1;
  }
  if (inc_sat) return Sbmc_zigzag_incr(env, prop, k, do_virtual_unrolling, do_completeness_check);
  const int r = Bmc_SBMCGenSolveLtl(env, prop, k, rel_loop, !single_prob, true,
                                    dump_prob ? BMC_DUMP_DIMACS : BMC_DUMP_NONE, get_bmc_dimacs_filename(opts_of(env)));
  return r != 0 ? 1 : 0;
}
