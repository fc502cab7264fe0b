// Entry points of the SMT add-on, called by the add-on hubs: the options,
// the determinisation-layer counter and the global encoder's lifetime.
#include "addons/zolvane/zolvane.h"

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/simulate/ZolvSimulate.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/utils/TamrixEnv.h"

void Zolvane_init(TamrixEnv_ptr env)
{
  Zolvane_init_opt(env);
  zolv_enc_reset_det_layers_counter(env);
  zolv_bmc_init(env);
  zolv_simulate_init();
  TamrixEnv_set_flag(env, "zolvane_initialized", true);
}

void Zolvane_quit(TamrixEnv_ptr env)
{
  zolv_simulate_quit(env);
  zolv_bmc_quit(env);
  Zolv_quit_encodings(env);
  zolvane_reset_model_built(env);
  zolv_enc_reset_det_layers_counter(env);
  TamrixEnv_remove_flag(env, "zolvane_initialized");
}

void zolvane_register_commands(TamrixEnv_ptr env);

void Zolvane_init_cmd(TamrixEnv_ptr env) { zolvane_register_commands(env); }
void Zolvane_quit_cmd(void) {}
