// Bounded model checking: package entry points and its options.
#ifndef QORVY_CORE_BMC_BMC_H
#define QORVY_CORE_BMC_BMC_H

#include "core/opt/opt.h"

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

// Registers the BMC options with their defaults, once per environment.
void Bmc_init_opt(TamrixEnv_ptr env);
// Shuts the package down.
void Bmc_Quit(TamrixEnv_ptr env);

// Typed accessors of the BMC options. Setters answer true when the
// registry accepted the value.
bool opt_bmc_mode(OptsHandler_ptr opts);
bool set_bmc_mode(OptsHandler_ptr opts);
bool unset_bmc_mode(OptsHandler_ptr opts);
const char *get_bmc_dimacs_filename(OptsHandler_ptr opts);
bool set_bmc_dimacs_filename(OptsHandler_ptr opts, const char *name);
const char *get_bmc_invar_dimacs_filename(OptsHandler_ptr opts);
bool set_bmc_invar_dimacs_filename(OptsHandler_ptr opts, const char *name);
// get_bmc_pb_length, set_bmc_pb_length: core/opt/opt.h.
const char *get_bmc_pb_loop(OptsHandler_ptr opts);
bool set_bmc_pb_loop(OptsHandler_ptr opts, const char *loop);
// get_bmc_invar_alg: core/opt/opt.h.
bool set_bmc_invar_alg(OptsHandler_ptr opts, const char *alg);
const char *get_bmc_inc_invar_alg(OptsHandler_ptr opts);
bool set_bmc_inc_invar_alg(OptsHandler_ptr opts, const char *alg);
bool opt_bmc_optimized_tableau(OptsHandler_ptr opts);
bool set_bmc_optimized_tableau(OptsHandler_ptr opts);
bool unset_bmc_optimized_tableau(OptsHandler_ptr opts);
bool opt_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool set_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool unset_bmc_force_pltl_tableau(OptsHandler_ptr opts);
bool opt_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool set_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool unset_bmc_sbmc_il_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool set_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool unset_bmc_sbmc_gf_fg_opt(OptsHandler_ptr opts);
bool opt_bmc_sbmc_cache(OptsHandler_ptr opts);
bool set_bmc_sbmc_cache(OptsHandler_ptr opts);
bool unset_bmc_sbmc_cache(OptsHandler_ptr opts);

#endif
