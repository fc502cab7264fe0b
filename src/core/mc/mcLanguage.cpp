// Language emptiness of the fair paths and the PSL entry points.
#include <cmath>
#include <cstdio>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/bdd.h"
#include "core/mc/mcEntry.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trans/bdd/BddHold.h"
#include "core/trans/trans.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }

}  // namespace

// Prints whether the fair states meet the initial ones, using the algorithm whose number is set in
// the options. Both algorithms return early on an empty verdict, so the code after the switch runs
// only for a non-empty one.
void Mc_CheckLanguageEmptiness(TamrixEnv_ptr env, BddFsm_ptr fsm, bool all_init, bool verbose)
{
  StreamMgr_ptr streams = streams_of(env);
  DDMgr_ptr dd = BddFsm_get_dd_manager(fsm);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  switch (get_oreg_justice_emptiness_bdd_algorithm(opts_of(env))) {
    case 0: {
      BddHold invar(dd, BddFsm_get_state_constraints(fsm));
      BddHold fair(dd, BddFsm_get_fair_states(fsm));
      // Fair and initial states are both cut down to those meeting the state constraints before
      // they are compared, so a state that breaks the constraints cannot sway the verdict.
      fair.reset(bdd_and(dd, fair.get(), invar.get()));
      BddHold init(dd, BddFsm_get_init(fsm));
      init.reset(bdd_and(dd, init.get(), invar.get()));
      // With all_init every initial state has to be fair; otherwise one is enough. For initial
      // states {a, b} and fair states {b}, the first reading prints empty and the second not
      // empty.
      if (all_init) {
        StreamMgr_print_output(streams, bdd_entailed(dd, init.get(), fair.get()) ? "The language is not empty\n"
                                                                                 : "The language is empty\n");
      }
      else {
        BddHold x(dd, bdd_and(dd, init.get(), fair.get()));
        const bool empty = bdd_is_false(dd, x.get());
        StreamMgr_print_output(streams, empty ? "The language is empty\n" : "The language is not empty\n");
        BddHold mask(dd, BddEnc_get_state_frozen_vars_mask_bdd(enc));
        // Both counts are taken under the same mask, so the first cannot exceed the second.
        BddHold masked(dd, bdd_and(dd, x.get(), mask.get()));
        const double states = BddEnc_count_states_of_bdd(enc, masked.get());
        const double all = BddEnc_count_states_of_bdd(enc, mask.get());
        // Dividing by ln 2 turns the natural logarithm into a power of two: 8 states out of 32
        // print as 8 (2^3) out of 32 (2^5).
        StreamMgr_print_output(streams, "fair states: %g (2^%g) out of %g (2^%g)\n", states,
                               std::log(states) / 0.6931471805599453, all, std::log(all) / 0.6931471805599453);
        if (empty) return;
      }
      // The all_init branch above prints its verdict without leaving, so its empty case leaves
      // here.
      if (all_init && !bdd_entailed(dd, init.get(), fair.get())) return;
      break;
    }
    case 1: {
      Bdd_elfwd_SavedOptions_ptr saved = Bdd_elfwd_check_set_and_save_options(
          env, BDD_ELFWD_OPT_FORWARD_SEARCH | BDD_ELFWD_OPT_USE_REACHABLE_STATES);
      // The destructor puts the options back on the early return as well as on the break. The
      // flags have to match those given when saving. Being declared before revfair, this object is
      // destroyed after it.
      struct Restore {
        TamrixEnv_ptr env;
        Bdd_elfwd_SavedOptions_ptr saved;
        ~Restore()
        {
          Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_FORWARD_SEARCH | BDD_ELFWD_OPT_USE_REACHABLE_STATES, saved);
        }
      } restore{env, saved};
      BddHold revfair(dd, BddFsm_get_revfair_states(fsm));
      const bool empty = bdd_is_false(dd, revfair.get());
      StreamMgr_print_output(streams, empty ? "The language is empty\n" : "The language is not empty\n");
      if (empty) return;
      break;
    }
    default: error_unreachable_code();
  }
  if (verbose)
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
               "Mc_CheckLanguageEmptiness: verbose not yet implemented\n");
}

// Gives 0 when verification ran without a caught error and 1 otherwise; a property found false is
// not told apart here.
int Mc_check_psl_property(TamrixEnv_ptr env, Prop_ptr prop)
{
  OptsHandler_ptr opts = opts_of(env);
  // A built model or cone of influence is enough to go on. With neither, nothing is verified and
  // the user is shown the build command for the partition method now set.
  if (cmp_struct_get_build_model(cmps) != 0 || opt_cone_of_influence(opts)) {
    return ErrorMgr_protect(errors_of(env), [&] { Prop_verify(prop); }) ? 0 : 1;
  }
  const char *method = TransType_to_string(static_cast<TransType>(get_partition_method(opts)));
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "The current partition method %s has not yet be computed.\n", method);
  StreamMgr_print_error(streams, "Use \t \"build_model -f -m %s\"\nto build the transition relation.\n", method);
  return 1;
}

int Mc_check_psl_spec(TamrixEnv_ptr env, int index)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // Index -1 walks the whole database, passing over properties that are not PSL or not in the LTL
  // part. The first non-zero result ends the walk, so later properties stay unchecked; with no
  // match the result is 0.
  if (index == -1) {
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop_ptr prop = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(prop) != Prop_Psl || !Prop_is_psl_ltl(prop)) continue;
      const int r = Mc_check_psl_property(env, prop);
      if (r != 0) return r;
    }
    return 0;
  }
  Prop_ptr prop = PropDb_get_prop_at_index(db, index);
  // The null test has to come before the type check, which is handed the property.
  if (prop == nullptr) return 1;
  if (Prop_check_type(prop, Prop_Psl) != 0) return 1;
  return Mc_check_psl_property(env, prop);
}
