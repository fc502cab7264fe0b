// Helpers shared by the SMT BMC checks of this package (not installed for
// other packages): streams, the verdict lines, solving under the test seam,
// traces, and the rewritten property of one check.
#ifndef QORVY_ADDONS_ZOLVANE_BMC_ZOLVBMC_PRIVATE_H
#define QORVY_ADDONS_ZOLVANE_BMC_ZOLVBMC_PRIVATE_H

#include <cstdio>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvPropRewriter.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/opt/opt.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"

namespace zolvbmc {

OptsHandler_ptr opts_of(TamrixEnv_ptr env);
StreamMgr_ptr streams_of(TamrixEnv_ptr env);
FILE *out_of(TamrixEnv_ptr env);
FILE *err_of(TamrixEnv_ptr env);
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env);
ExprMgr_ptr exprs_of(TamrixEnv_ptr env);
TraceMgr_ptr traces_of(TamrixEnv_ptr env);
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env);
TamrixEnv_ptr env_of(ZolvEnc_ptr enc);

// Logs text above the verbose level.
void vlog(TamrixEnv_ptr env, int level, const char *text);
// prefix, the property (print_invar or print_spec), suffix.
void print_prop_line(TamrixEnv_ptr env, const char *prefix, Prop_ptr prop, bool invar, const char *suffix);
// Asserts into the encoder; an internal error when the solver refuses.
void assert_expr(ZolvEnc_ptr enc, node_ptr e);
void assert_term(ZolvEnc_ptr enc, zolv_term t);
// 1 satisfiable, 0 unsatisfiable; any other answer is an internal error.
int solve(ZolvEnc_ptr enc);
// Asserts problem, solves, prints the line of the answer; true when SAT.
bool invoke(ZolvEnc_ptr enc, node_ptr problem, const char *sp, Prop_ptr sprop, const char *ss, const char *up,
            Prop_ptr uprop, const char *us, bool invar = true);
// Registers the trace of frames 0 .. k of the current model; its index.
int extract_register_trace(ZolvEnc_ptr enc, SexpFsm_ptr fsm, const char *desc, int k, int loop = -1);
// Whether the current model can be shown as the trace of frames time0 ..
// time0 + k over the symbols (the machine's when null); when not, prints why on the error
// stream, and the check gives the bound's no-verdict line instead.
bool evidence_shown(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int k, NodeList_ptr symbols = nullptr, int time0 = 0);
// The "as demonstrated" line and the trace; attaches it to prop when given.
void print_trace(TamrixEnv_ptr env, Prop_ptr prop, int index);

// The solver's search options for the BMC problems of the current model
// (integer/real models and Boolean/word ones differ); static, not owned.
const ZolvEncOption *search_options(TamrixEnv_ptr env);
// Those of the step encoder of dual (its path has no initial condition).
const ZolvEncOption *step_search_options(TamrixEnv_ptr env);
// Those of the base encoder of dual (its path grows by a frame per bound).
const ZolvEncOption *base_search_options(TamrixEnv_ptr env);

// The rewritten property and its machine for one check, and the check's
// encoder over them; every way out destroys the encoder, then the rewriter.
class Check {
 public:
  Check(TamrixEnv_ptr env, Prop_ptr prop, const ZolvEncOption *options = nullptr, bool interpolation = false)
      : d_env(env), d_rewriter(nullptr), d_enc(nullptr)
  {
    (void)Prop_compute_ground_sexp_fsm(env, prop);
    d_enc = zolv_bmc_new_encoder_ext(bdd_enc_of(env), interpolation, options);
    try {
      d_rewriter = new PropRewriterGuard(ZolvPropRewriter_create(
          env, prop, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT, d_enc, nullptr));
      d_prop = Prop_Rewriter_rewrite(d_rewriter->get());
      d_fsm = Prop_get_scalar_sexp_fsm(d_prop);
      if (d_fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the rewritten property has no scalar model");
      d_p = Prop_get_flattened_expr(d_prop, BaseEnc_get_symb_table(BASE_ENC(d_enc)));
    } catch (...) {
      release();
      throw;
    }
  }
  ~Check() { release(); }
  Check(const Check &) = delete;
  Check &operator=(const Check &) = delete;
  ZolvEnc_ptr enc() const { return d_enc; }
  SexpFsm_ptr fsm() const { return d_fsm; }
  Prop_ptr prop() const { return d_prop; }
  node_ptr p() const { return d_p; }

 private:
  // The rewriter takes its monitor layer out of the encoder: it goes first.
  void release()
  {
    delete d_rewriter;
    d_rewriter = nullptr;
    if (d_enc != nullptr) ZolvEnc_destroy(d_enc);
    d_enc = nullptr;
  }
  TamrixEnv_ptr d_env;
  PropRewriterGuard *d_rewriter;
  ZolvEnc_ptr d_enc;
  Prop_ptr d_prop = nullptr;
  SexpFsm_ptr d_fsm = nullptr;
  node_ptr d_p = nullptr;
};


}  // namespace zolvbmc

#endif
