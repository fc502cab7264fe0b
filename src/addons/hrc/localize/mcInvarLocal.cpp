// Localised invariant checking: localise, flatten into a scalar machine of
// a fresh symbol table, build its BDD machine over the model's encoding
// (the localised model's names are the model's own), check, and replay a
// counterexample of the over-approximation on the full machine.
#include "addons/hrc/localize/mcInvarLocal.h"

#include "addons/hrc/localize/hrcLocalize.h"
#include "core/hrc/HrcFlattener.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/mc/mcInvar.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/Trace.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

// Runs one invariant, or each invariant of the database, on a localised copy of the model and
// leaves the verdict and trace in the property. Mc_Invar_Loc_check_invar_loc tests the input and
// turns down invariants without a module instance, Mc_CheckLocalizedInvar makes that instance the
// single symbol to localise to, and Mc_CheckLocalizedInvarOverSet builds the machines and starts
// the check. The check is given only the property, so the machines must be set in it beforehand.
// The hierarchy, symbol table and machines made for one check are released when it ends.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return static_cast<OptsHandler_ptr>(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Gives null for a null expression and also for one without a CONTEXT node on top, so a caller
// that needs an instance tests has_context first.
node_ptr context_of(node_ptr e) { return e != nullptr && node_get_type(e) == CONTEXT ? car(e) : nullptr; }

// Only prints. The caller decides whether the refusal ends the command (one invariant asked for)
// or the loop goes on (all of them).
void refuse(TamrixEnv_ptr env, Prop_ptr prop)
{
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_error(streams, "Cannot check invariant '");
  Prop_print(prop, StreamMgr_get_error_stream(streams), get_prop_print_method(opts_of(env)));
  StreamMgr_print_error(streams, "'\n");
  StreamMgr_print_error(streams,
                        "Localized invariant checking can be used only with contextualized invariant (i.e. in a "
                        "MODULE instance)\n");
}

// A CONTEXT node with a null car counts as no context, since it gives no instance name to localise
// to.
bool has_context(Prop_ptr prop)
{
  node_ptr e = Prop_get_expr(prop);
  return e != nullptr && node_get_type(e) == CONTEXT && car(e) != nullptr;
}

}  // namespace

void Mc_CheckLocalizedInvarOverSet(TamrixEnv_ptr env, Prop_ptr prop, bool recursive, Set_t symbols, bool silent)
{
  OptsHandler_ptr opts = opts_of(env);
  StreamMgr_ptr streams = streams_of(env);
  auto check = [&] {
    if (silent) {
      // The silent check keeps no counterexample; the option comes back as it was.
      const bool cex = opt_counter_examples(opts);
      unset_counter_examples(opts);
      struct Restore {
        OptsHandler_ptr o;
        bool v;
        ~Restore()
        {
          if (v) set_counter_examples(o);
        }
      } restore{opts, cex};
      Mc_CheckInvarSilently(env, prop, nullptr);
    }
    else {
      Mc_CheckInvar(env, prop);
    }
  };
  if (symbols == nullptr) {
    check();
    return;
  }
  if (opt_verbose_level_ge(opts, 1)) {
    Logger_ptr logger = static_cast<Logger_ptr>(TamrixEnv_get_value(env, ENV_LOGGER));
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    Logger_log(logger, "Verifying property ");
    Prop_print(prop, Logger_get_stream(logger), get_prop_print_method(opts));
    Logger_nlog(logger, wff, " using localization in '%N'\n", context_of(Prop_get_expr(prop)));
  }
  HrcNode_ptr root = HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY));
  HrcNode_ptr local = hrc_localize_localize_hierarchy(env, root, symbols, recursive);
  SymbTable_ptr st = SymbTable_create(env);
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr bdd = nullptr;
  // Everything made here goes on every way out, an error included.
  struct Release {
    HrcNode_ptr local;
    SymbTable_ptr st;
    // Both machines are held by address because they are still null when the guard is built; the
    // destructor must see the values assigned later.
    SexpFsm_ptr *sexp;
    BddFsm_ptr *bdd;
    ~Release()
    {
      // The order is the reverse of creation: the machines go before the symbol table they were
      // built over, and the hierarchy goes last.
      if (*bdd != nullptr) BddFsm_destroy(*bdd);
      if (*sexp != nullptr) SexpFsm_destroy(*sexp);
      SymbTable_destroy(st);
      HrcNode_destroy_recur(local);
    }
  } release{local, st, &sexp, &bdd};
  sexp = HrcToSexpFsm(env, local, st, nullptr);
  // The BDD and BMC machines are built from used. It needs no release of its own: it is either
  // sexp, which the guard frees, or the machine fetched from the property.
  SexpFsm_ptr used = sexp;
  if (opt_cone_of_influence(opts)) {
    Prop_apply_coi_for_scalar(env, prop);
    used = Prop_get_scalar_sexp_fsm(prop);
  }
  else {
    Prop_set_scalar_sexp_fsm(prop, sexp);
  }
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  FsmBuilder_ptr builder = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
  bdd = FsmBuilder_create_bdd_fsm(builder, enc, used, static_cast<TransType>(get_partition_method(opts)));
  Prop_set_bdd_fsm(prop, bdd);
  // The boolean and BE machines are built for the BDD_BMC strategy alone; the other strategies
  // skip that cost.
  if (opt_check_invar_strategy(opts) == MC_INVAR_BDD_BMC) {
    if (!cmp_struct_get_bmc_setup(cmps))
      ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                      "BMC has not be initialized, unable to use BDD_BMC strategy");
    BoolSexpFsm_ptr bool_fsm = BoolSexpFsm_create_from_scalar_fsm(used, enc, nullptr);
    BeFsm_ptr be = BeFsm_create_from_sexp_fsm(BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER)), bool_fsm);
    Prop_set_be_fsm(prop, be);
    BeFsm_destroy(be);
    BoolSexpFsm_destroy(bool_fsm);
  }
  check();
  // Leaving symbols declared but unassigned only adds behaviours, so a true verdict carries over
  // to the full model, while a counterexample may use a step the full model does not have. Hence
  // just a false verdict with a trace is replayed.
  if (!recursive && Prop_get_status(prop) == Prop_False && Prop_get_trace(prop) > 0) {
    TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
    // Trace numbers in a property start at 1 and the manager's positions at 0, so trace 3 is
    // fetched at index 2.
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, Prop_get_trace(prop) - 1);
    BddFsm_ptr full = BDD_FSM(TamrixEnv_get_value(env, ENV_BDD_FSM));
    BDDPartialTraceExecutor_ptr exec = BDDPartialTraceExecutor_create(full, enc);
    // The trace covers the symbols of the machine that was checked, so a partial executor runs it
    // on the full one. The new trace serves only as a yes or no: null means the replay failed,
    // anything else is destroyed.
    Trace_ptr replay =
        PartialTraceExecutor_execute(PARTIAL_TRACE_EXECUTOR(exec), trace, SexpFsm_get_symbols_list(used), nullptr);
    BDDPartialTraceExecutor_destroy(exec);
    if (replay != nullptr) {
      Trace_destroy(replay);
      StreamMgr_print_output(
          streams, "-- The trace has been proved to be compatible with the original model, the result is trustable\n");
    }
    else {
      StreamMgr_print_output(streams, "******** WARNING ********\n");
      StreamMgr_print_output(streams,
                             "The trace is not compatible with the original model: This result is not trustable\n");
      StreamMgr_print_output(streams, "******** WARNING ********\n");
    }
  }
}

void Mc_CheckLocalizedInvar(TamrixEnv_ptr env, Prop_ptr prop, bool recursive)
{
  // The property must satisfy has_context; otherwise the set would hold a null name.
  Set_t symbols = Set_MakeSingleton(context_of(Prop_get_expr(prop)));
  struct Release {
    Set_t s;
    ~Release() { Set_ReleaseSet(s); }
  } release{symbols};
  Mc_CheckLocalizedInvarOverSet(env, prop, recursive, symbols, false);
}

int Mc_Invar_Loc_check_invar_loc(TamrixEnv_ptr env, const char *expr, int index, bool recursive)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *err = StreamMgr_get_error_stream(streams);
  // The check reads the hierarchy, the encoding and the machines.
  if (Compile_check_if_model_was_built(env, err, false) != 0) return 1;
  if (TamrixEnv_get_value(env, ENV_HRC_HIERARCHY) == nullptr) {
    StreamMgr_print_error(streams, "The HRC structure is not available, cannot localize the model\n");
    return 1;
  }
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  if (expr != nullptr) {
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    index = PropDb_prop_parse_and_add(db, st, expr, Prop_Invar, nullptr);
    // A failed parse has to leave here, because -1 further down means every invariant and would
    // start a check of the whole database.
    if (index == -1) return 1;
  }
  if (index == -1) {
    const int size = PropDb_get_size(db);
    for (int i = 0; i < size; ++i) {
      Prop_ptr p = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(p) != Prop_Invar) continue;
      if (has_context(p)) Mc_CheckLocalizedInvar(env, p, recursive);
      else refuse(env, p);
    }
    // Refused invariants do not change the result of the loop, while a single refused one gives 1.
    return 0;
  }
  Prop_ptr p = PropDb_get_prop_at_index(db, index);
  if (p == nullptr) return 1;
  if (Prop_get_type(p) != Prop_Invar) {
    StreamMgr_print_error(streams, "Specified property is not an invariant specification\n");
    return 1;
  }
  if (!has_context(p)) {
    refuse(env, p);
    return 1;
  }
  Mc_CheckLocalizedInvar(env, p, recursive);
  return 0;
}
