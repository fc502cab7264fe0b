// Package set-up of bounded model checking.
#include "core/bmc/bmcPkg.h"

#include <initializer_list>

#include "core/be/be.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcSimulate.h"
#include "core/bmc/bmcTest.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/enc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/opt/opt.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/array.h"

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Logs at verbosity 1 and above. The text goes through "%s", so a percent sign in it is printed as
// it stands.
void vlog(TamrixEnv_ptr env, const char *text)
{
  if (!opt_verbose_level_gt(opts_of(env), 0)) return;
  Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", text);
}

BeEnc_ptr be_enc_of(TamrixEnv_ptr env) { return BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER)); }

// The machine is taken out of the environment before it is destroyed, so no dangling pointer stays
// under the key. Does nothing when no machine is stored.
void drop_master_fsm(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_BE_FSM)) return;
  BeFsm_destroy(BE_FSM(TamrixEnv_remove_value(env, ENV_BE_FSM)));
}

}  // namespace

void Bmc_Init(TamrixEnv_ptr env)
{
  // The flag makes repeated calls harmless, which lets Bmc_Pkg_bmc_setup call this
  // unconditionally.
  if (cmp_struct_get_bmc_init(cmps)) return;
  vlog(env, "Initializing the BMC package... \n");
  Be_Init();
  // Has to precede be_enc_of, which reads the encoder from the environment.
  Enc_init_be_encoding(env);
  BeEnc_ptr enc = be_enc_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  array_t *layers = SymbTable_get_class_layer_names(st, nullptr);
  for (int i = 0; i < array_size(layers); ++i) BaseEnc_commit_layer(BASE_ENC(enc), array_fetch(const char *, layers, i));
  SBmc_Init(env);
  cmp_struct_set_bmc_init(cmps);
  // Starts with no current simulation trace, so that later queries get null and index -1.
  bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
}

void Bmc_QuitData(void) { Bmc_TestReset(); }

void Bmc_Pkg_build_master_be_fsm(TamrixEnv_ptr env)
{
  vlog(env, "Building the BMC FSM... \n");
  BeEnc_ptr enc = be_enc_of(env);
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  // Layers may have appeared since Bmc_Init committed the model's. The occurrence test keeps a
  // layer from being committed twice when the machine is rebuilt.
  if (SymbTable_has_layer(st, "inlining")) {
    for (const char *name : {"determ", "inlining"})
      if (SymbTable_has_layer(st, name) && !BaseEnc_layer_occurs(BASE_ENC(enc), name))
        BaseEnc_commit_layer(BASE_ENC(enc), name);
  }
  // The new machine is built while the old one is still stored; the old one is dropped just before
  // the replacement takes its key.
  BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(enc, BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
  drop_master_fsm(env);
  TamrixEnv_set_value(env, ENV_BE_FSM, fsm);
  vlog(env, "Done \n");
}

int Bmc_Pkg_bmc_setup(TamrixEnv_ptr env, bool forced)
{
  Bmc_Init(env);
  // With cone of influence on and no force, nothing is built and the setup flag stays unset;
  // Bmc_check_if_model_was_built accepts that state.
  if (!opt_cone_of_influence(opts_of(env)) || forced) {
    Bmc_Pkg_build_master_be_fsm(env);
    BeFsm_ptr fsm = BE_FSM(TamrixEnv_get_value(env, ENV_BE_FSM));
    BeEnc_ptr enc = be_enc_of(env);
    BddEnc_ptr bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    TraceMgr_ptr tm = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // The executors are given the machine just built, so registration has to follow the build.
    TraceExec_register_sat_executors(tm, fsm, enc, bdd_enc);
    cmp_struct_set_bmc_setup(cmps);
  } else {
    vlog(env, "Construction of BE model is delayed due to use of COI\n");
  }
  return 0;
}

int Bmc_check_if_model_was_built(TamrixEnv_ptr env, FILE *err, bool forced)
{
  if (cmp_struct_get_bmc_setup(cmps)) return 0;
  const bool coi = opt_cone_of_influence(opts_of(env));
  // With cone of influence an initialized package is enough, unless the caller insists on the full
  // model through forced.
  if (cmp_struct_get_bmc_init(cmps) && coi && !forced) return 0;
  FILE *errors = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  // This check reports on the error stream by itself, so the hint below is printed only if the
  // Boolean model is there and BMC setup is what is lacking.
  if (Compile_check_if_bool_model_was_built(env, errors, forced) != 0) return 1;
  if (err == nullptr) return 1;
  std::fprintf(err, "Bmc must be setup before. Use the command \"");
  if (forced && coi) std::fprintf(err, "bmc_setup -f\" as Cone Of Influence is enabled.\n");
  else std::fprintf(err, "bmc_setup\".\n");
  return 1;
}

void Bmc_Quit(TamrixEnv_ptr env)
{
  vlog(env, "Quitting the BMC package... \n");
  // The machine goes before Be_Quit closes the expression package it was built with.
  drop_master_fsm(env);
  SBmc_Quit(env);
  bmc_simulate_set_curr_sim_trace(env, nullptr, -1);
  Be_Quit();
  Bmc_QuitData();
  vlog(env, "Done \n");
  // Cleared last; from here on Bmc_Init does its full work again.
  cmp_struct_unset_bmc_init(cmps);
}
