// The in-process front end of the AIG verification library: one converter
// and one library handle per property, both gone when the check returns.
#include "addons/ic3/ic3Pelkor.h"

#include "addons/aig/Smv2Aig.h"
#include "addons/ic3/ic3Trace.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "pelkor/pelkor.h"

namespace {

// Process-wide and only ever incremented: once when no handle can be created, once when a check
// ends with a result outside 0, 1 and 2. With a witness callback that second case is not counted,
// because the function returns before the switch.
unsigned long s_lib_errors = 0;

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }

// Sets the defaults both kinds of property share. The fields preproc_level, liveness, klive_bmc,
// live_extract and live_extract_max are not touched here, so each public initialiser must assign
// all five, or they keep whatever the caller's memory held.
void init_common(Ic3_pelkor_opts *self, TamrixEnv_ptr env)
{
  self->aiger_binary = false;
  // Counterexamples follow the user's option; when it is off, a false property still gets its
  // verdict but no trace is built.
  self->gen_trace = opt_counter_examples(opts_of(env));
  self->ctg_gen = false;
  self->max_solvers = 1;
  self->verbosity = 0;
  self->abstraction = false;
  self->klive_max = 0;
  // Null leaves the choice to Ic3_pelkor_opts_to_pairs, which then picks one from liveness and
  // abstraction.
  self->algorithm = nullptr;
  // Zero means no limit is passed: -k is sent for positive values only, and klive_max works the
  // same way.
  self->max_depth = 0;
  self->portfolio = false;
}

}  // namespace

void Ic3_pelkor_opts_init_invar(Ic3_pelkor_opts *self, TamrixEnv_ptr env)
{
  init_common(self, env);
  self->preproc_level = 2;
  self->liveness = false;
  self->klive_bmc = false;
  self->live_extract = false;
  // Never reaches the library with these settings, since -E is sent for liveness checks only.
  self->live_extract_max = -1;
}

void Ic3_pelkor_opts_init_ltl(Ic3_pelkor_opts *self, TamrixEnv_ptr env)
{
  init_common(self, env);
  // Level 1 and not 2: Ic3_call_pelkor_exe refuses a liveness check with a level above 1.
  self->preproc_level = 1;
  self->liveness = true;
  self->klive_bmc = true;
  self->live_extract = true;
  self->live_extract_max = 3000;
}

// Invariant defaults give -p 1, -d 2, -a ic3, -m 1, -v 0. LTL defaults give -p 1, -e 3, -L 1, -E
// 3000, -m 1, -v 0. Ic3_pelkor_exe_args builds a separate command line from the same record, so a
// new setting has to be considered in both places.
std::vector<std::pair<std::string, std::string>> Ic3_pelkor_opts_to_pairs(const Ic3_pelkor_opts *o)
{
  std::vector<std::pair<std::string, std::string>> p;
  // The levels add up: level 1 sends -p alone, level 2 sends -p and -d.
  if (o->preproc_level > 0) p.emplace_back("-p", "1");
  if (o->preproc_level == 2) p.emplace_back("-d", "2");
  // A named algorithm wins over the abstraction flag, in which case neither aic3 nor -z is sent.
  // Without a name, a liveness check sends no -a at all.
  if (o->algorithm != nullptr) {
    p.emplace_back("-a", o->algorithm);
  }
  else if (!o->liveness) {
    if (o->abstraction) {
      p.emplace_back("-a", "aic3");
      p.emplace_back("-z", "1");
    }
    else {
      p.emplace_back("-a", "ic3");
    }
  }
  if (o->ctg_gen) {
    p.emplace_back("-g", "1");
    p.emplace_back("-D", "0");
    p.emplace_back("-I", "1");
    p.emplace_back("-X", "0");
  }
  if (o->liveness && o->live_extract) p.emplace_back("-e", "3");
  if (o->liveness && o->klive_bmc) p.emplace_back("-L", "1");
  // The library complements k-liveness with BMC unless told otherwise, so
  // switching it off must be said.
  if (o->liveness && !o->klive_bmc) p.emplace_back("-L", "0");
  if (o->liveness) p.emplace_back("-E", std::to_string(o->live_extract_max));
  p.emplace_back("-m", std::to_string(o->max_solvers));
  p.emplace_back("-v", std::to_string(o->verbosity));
  if (o->max_depth > 0) p.emplace_back("-k", std::to_string(o->max_depth));
  if (o->klive_max > 0) p.emplace_back("-ic3-klive-max", std::to_string(o->klive_max));
  return p;
}

// The data pointer must be the environment, as registered in ic3_aiger_check_property_lib. The
// flush makes each bound visible while a long proof is still running.
void pelkor_search_bound_cb(int32_t bound, void *data)
{
  TamrixEnv_ptr env = static_cast<TamrixEnv_ptr>(data);
  StreamMgr_ptr streams = streams_of(env);
  StreamMgr_print_output(streams, "-- no proof or counterexample found with bound %d\n", bound);
  StreamMgr_flush_streams(streams);
}

unsigned long Ic3_lib_error_count(void) { return s_lib_errors; }

// Translates the property into an AIG, hands it to a fresh handle, sets the options, proves, and
// then maps the result code: 0 is true, 1 is false, 2 is bound reached, and the rest is an error.
// Liveness and invariant checks share this path and differ only in opts and in the property.
Trace_ptr ic3_aiger_check_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc,
                                       Ic3LibSetupFn setup, void *setup_data, Ic3LibWitnessFn witness_fn,
                                       void *witness_data)
{
  (void)Prop_compute_ground_sexp_fsm(env, prop);
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(prop);
  // A property without a machine of its own is checked on the environment's boolean one. The same
  // machine must serve the converter and the trace builder below.
  if (fsm == nullptr) fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  Smv2Aig_ptr conv = Smv2Aig_create(enc, fsm);
  // Declared null before the guard, which keeps the addresses of both variables. The guard
  // therefore sees the handle created later, and also one a setup callback may have put in its
  // place.
  pelkor_handle *handle = nullptr;
  // Both go on every way out, an error raised by the conversion included.
  struct Guard {
    Smv2Aig_ptr *conv;
    pelkor_handle **handle;
    ~Guard()
    {
      // The handle goes before the converter because its model was fetched from the converter and
      // is not freed separately here.
      if (*handle != nullptr) pelkor_delete(*handle);
      Smv2Aig_destroy(*conv);
    }
  } guard{&conv, &handle};
  Smv2Aig_set_property(conv, prop);
  aiger *model = Smv2Aig_get_aiger_manager(conv);
  handle = pelkor_new();
  // The property's status stays as it was on this path; the guard skips the null handle and still
  // destroys the converter.
  if (handle == nullptr) {
    StreamMgr_print_output(streams_of(env), "The algorithm terminated with an error\n");
    ++s_lib_errors;
    return nullptr;
  }
  // Runs before pelkor_init, so the callback sees the converter with its property set and a handle
  // that has no model yet.
  if (setup != nullptr) setup(conv, &handle, 0, setup_data);
  int result = pelkor_init(handle, model);
  if (result == 0) {
    for (const auto &kv : Ic3_pelkor_opts_to_pairs(opts)) (void)pelkor_setopt(handle, kv.first.c_str(), kv.second.c_str());
    (void)pelkor_set_search_bound_callback(handle, pelkor_search_bound_cb, env);
    result = pelkor_prove(handle, 0);
  }
  // The callback runs even when pelkor_init returned nonzero and nothing was proved, so it has to
  // look at the result first. Whatever it needs from the handle or converter must be taken before
  // it returns, as the guard then drops both.
  if (witness_fn != nullptr) {
    (void)witness_fn(conv, &handle, result, witness_data);
    return nullptr;
  }
  StreamMgr_ptr streams = streams_of(env);
  Trace_ptr trace = nullptr;
  switch (result) {
    case 1:
      // Stored before the witness is asked for, so a null witness leaves the property false,
      // without a trace, and the function returns null.
      Prop_set_status(prop, Prop_False);
      if (opts->gen_trace) {
        int32_t *w = pelkor_witness(handle);
        if (w != nullptr) {
          BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
          ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
          trace = ic3_aiger_create_trace(env, w, opts, aiger_is_reencoded(model) != 0, benc, conv, fsm, exprs);
          // The witness array is ours to release, with the library's own function, once the trace
          // has been built from it.
          pelkor_free(w);
          TraceMgr_ptr traces = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
          TraceMgr_register_trace(traces, trace);
          Prop_set_trace(prop, Trace_get_id(trace));
        }
      }
      break;
    case 0: Prop_set_status(prop, Prop_True); break;
    case 2:
      StreamMgr_print_output(streams, "Maximum bound reached\n");
      StreamMgr_flush_streams(streams);
      // Reaching the bound proves nothing either way, so the property goes back to unchecked.
      Prop_set_status(prop, Prop_Unchecked);
      break;
    default:
      StreamMgr_print_output(streams, "The algorithm terminated with an error\n");
      StreamMgr_flush_streams(streams);
      // The status is left alone here; the printed line and this count are what tell the caller
      // that the check failed.
      ++s_lib_errors;
  }
  return trace;
}

Trace_ptr Ic3_aiger_check_invar_property_lib_extended(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts,
                                                      BddEnc_ptr enc, Ic3LibSetupFn setup, void *setup_data,
                                                      Ic3LibWitnessFn witness, void *witness_data)
{
  return ic3_aiger_check_property_lib(env, prop, opts, enc, setup, setup_data, witness, witness_data);
}

// Drops the returned trace, which stays reachable through the trace number stored in the property.
// The void result also makes this function fit Ic3InvarCheckFn.
void Ic3_aiger_check_invar_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  (void)ic3_aiger_check_property_lib(env, prop, opts, enc, nullptr, nullptr, nullptr, nullptr);
}

Trace_ptr Ic3_aiger_check_ltl_property_lib(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  return ic3_aiger_check_property_lib(env, prop, opts, enc, nullptr, nullptr, nullptr, nullptr);
}

// The 0 does not mean that the checks succeeded: a library error in one property does not stop the
// list and shows only in Ic3_lib_error_count.
int Ic3_aiger_check_invar_properties_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it))
    Ic3_aiger_check_invar_property_lib(env, PROP(NodeList_get_elem_at(props, it)), opts, enc);
  return 0;
}

int Ic3_aiger_check_ltl_properties_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it))
    (void)Ic3_aiger_check_ltl_property_lib(env, PROP(NodeList_get_elem_at(props, it)), opts, enc);
  return 0;
}

// Sorts the list by property type and leaves the engine to check, so the library and the
// executable share the rewriting and the skip messages. Skipped properties do not change the
// result, which is 0.
int Ic3_check_properties_as_invar_by(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc,
                                     Ic3InvarCheckFn check)
{
  StreamMgr_ptr streams = streams_of(env);
  FILE *err = StreamMgr_get_error_stream(streams);
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    Prop_ptr prop = PROP(NodeList_get_elem_at(props, it));
    const Prop_Type type = Prop_get_type(prop);
    if (type == Prop_Invar) {
      check(env, prop, opts, enc);
    }
    else if (type == Prop_Ltl) {
      SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
      // LTL holds on fair paths only: as an invariant it would also be
      // refuted by prefixes no fair path extends.
      if (fsm != nullptr && (SexpFsm_get_justice(fsm) != nullptr || SexpFsm_get_compassion(fsm) != nullptr)) {
        StreamMgr_print_error(streams, "The property \"");
        Prop_print(prop, err, get_prop_print_method(opts_of(env)));
        StreamMgr_print_error(streams, "\" cannot be converted into INVARSPEC under fairness constraints. Skipping it.\n");
        continue;
      }
      Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_LTL_TO_INVAR,
                                                  FSM_TYPE_BOOL_SEXP, enc);
      // Stays in scope across the call to check below, so the rewriter is still there while its
      // property is being checked.
      PropRewriterGuard guard(rw);
      Prop_ptr rewritten = Prop_Rewriter_rewrite(rw);
      // The rewriter may hand back something that is not an invariant; the message then prints the
      // property as the user wrote it, not the rewritten form.
      if (Prop_get_type(rewritten) == Prop_Invar) {
        check(env, rewritten, opts, enc);
      }
      else {
        StreamMgr_print_error(streams, "The property \"");
        Prop_print(prop, err, get_prop_print_method(opts_of(env)));
        StreamMgr_print_error(streams, "\" cannot be converted into INVARSPEC. Skipping it.\n");
      }
    }
    else {
      StreamMgr_print_error(streams, "The property \"");
      Prop_print(prop, err, get_prop_print_method(opts_of(env)));
      StreamMgr_print_error(streams, "\" is neither LTL nor INVARSPEC. Skipping it.\n");
    }
  }
  return 0;
}

int Ic3_check_properties_as_invar_lib(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts, BddEnc_ptr enc)
{
  return Ic3_check_properties_as_invar_by(env, props, opts, enc, Ic3_aiger_check_invar_property_lib);
}
