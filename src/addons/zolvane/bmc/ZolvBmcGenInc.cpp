// Generators of the incremental invariant algorithms: per-frame pieces of
// an unrolled path that are asserted once and kept while the bound grows
// (k-induction with loop-free paths, after Een and Sorensson's temporal
// induction), and the uniqueness constraint of one new frame.
#include "addons/zolvane/bmc/ZolvBmc.h"

#include <vector>

#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/utils/NodeList.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "zolv/api/zolvane.h"

namespace {

// Bundles the handles looked up from one encoder and model. The pointers are borrowed: there is no
// destructor, so a value can be built on the stack in each generator and must not outlive the
// encoder.
struct Gb {
  ExprMgr_ptr e;
  SymbTable_ptr st;
  ZolvEnc_ptr enc;
  SexpFsm_ptr fsm;
  Gb(ZolvEnc_ptr enc_, SexpFsm_ptr fsm_)
      : e(EXPR_MGR(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(enc_)), ENV_EXPR_MANAGER))),
        st(BaseEnc_get_symb_table(BASE_ENC(enc_))),
        enc(enc_),
        fsm(fsm_)
  {
  }
  node_ptr at(node_ptr x, int t) const { return ExprMgr_attime(e, x, t, st); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(e, a, b); }
  // A null section stands for no constraint, and TRUE leaves a conjunction unchanged.
  node_ptr orT(node_ptr x) const { return x != nullptr ? x : ExprMgr_true(e); }
};

// The validity masks of the input variables: the transition of a frame
// reads its inputs, and a range or enumeration encoded in bits has unused
// patterns that must not count as values.
node_ptr input_masks(const Gb &g)
{
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(g.enc));
  // Starting from TRUE means a model without masked inputs adds no constraint. The result is
  // untimed; the caller shifts it to a frame.
  node_ptr r = ExprMgr_true(g.e);
  NodeList_ptr vars = SexpFsm_get_vars_list(g.fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (!SymbTable_is_symbol_input_var(g.st, v) || !BoolEnc_is_var_scalar(be, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(g.st, v);
    if (SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) || SymbType_is_wordarray(type)) continue;
    // For example, a range of five values needs three bits, which have eight patterns; the mask
    // rules out the three spare ones.
    r = g.and_(r, BoolEnc_get_var_mask(be, v));
  }
  return r;
}

// (Tr(i-1) and Inv(i)) and P at i-1.
node_ptr step_piece(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  Gb g(enc, fsm);
  // Needs i >= 1, so callers handle frame 0 themselves. For i = 3 this is Tr(2), Inv(3) and P(2).
  // P stops at i - 1 because the query for bound i asks for its negation at i; asserting P(i) here
  // would make that query unsatisfiable.
  return g.and_(g.and_(ZolvBmc_Model_GetTransAtTime(enc, fsm, i - 1), ZolvBmc_Model_GetInvarAtTime(enc, fsm, i)),
                g.at(p, i - 1));
}

}  // namespace

node_ptr ZolvBmc_Model_GetTransAtTime(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int t)
{
  Gb g(enc, fsm);
  // The masks are joined before the shift, so they constrain the inputs of frame t, the frame the
  // transition leaves.
  return g.at(g.and_(ZolvBmc_Model_GetTrans(enc, fsm), input_masks(g)), t);
}

// Each call gives only what frame i adds, so the caller must assert the pieces for 0, 1, 2 and so
// on in order.
node_ptr Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  if (i <= 0) return ZolvBmc_Model_GetInit0(enc, fsm);
  return step_piece(enc, fsm, p, i);
}

node_ptr Zolv_Bmc_Gen_InvarProblem_Dual_base(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  return Zolv_Bmc_Gen_InvarProblem_Falsification_incremental(enc, fsm, p, i);
}

node_ptr Zolv_Bmc_Gen_InvarProblem_Dual_step(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  Gb g(enc, fsm);
  // Frame 0 gets the invariants but not the initial condition, so the path may start in any state
  // that meets them. That makes an unsatisfiable step query an induction proof.
  node_ptr path = i <= 0 ? ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0) : step_piece(enc, fsm, p, i);
  return g.and_(path, Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness(enc, fsm, p, i));
}

// Leaves out the initial condition so that the same kept pieces serve both the base and the step
// query; the base adds it inside its own backtrack point.
node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_common(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  Gb g(enc, fsm);
  if (i <= 0) return ZolvBmc_Model_GetInvarAtTime(enc, fsm, 0);
  return g.and_(ZolvBmc_Model_GetInvarAtTime(enc, fsm, i - 1), step_piece(enc, fsm, p, i));
}

node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_base_init(ZolvEnc_ptr enc, SexpFsm_ptr fsm)
{
  Gb g(enc, fsm);
  return g.at(g.orT(SexpFsm_get_init(fsm)), 0);
}

// For i = 2 and state variables a and b: (a2 != a0 or b2 != b0) and (a2 != a1 or b2 != b1).
// Without state variables each disjunction stays FALSE, so from i = 1 on the result is FALSE.
node_ptr Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr p, int i)
{
  (void)p;
  Gb g(enc, fsm);
  node_ptr r = ExprMgr_true(g.e);
  if (i <= 0) return r;
  std::vector<node_ptr> vars;
  NodeList_ptr all = SexpFsm_get_vars_list(fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    // Inputs are skipped: frames that agree on the state but differ in inputs still count as a
    // repeat.
    if (SymbTable_is_symbol_state_var(g.st, v)) vars.push_back(v);
  }
  for (int j = 0; j < i; ++j) {
    node_ptr d = ExprMgr_false(g.e);
    for (node_ptr v : vars) {
      node_ptr x = g.at(v, i), y = g.at(v, j);
      const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(g.st, v));
      d = ExprMgr_or(g.e, d, boolean ? ExprMgr_xor(g.e, x, y) : ExprMgr_notequal(g.e, x, y, g.st));
    }
    r = g.and_(r, d);
  }
  return r;
}

// An error term here means "use the expression form instead", not a failed solve, so callers must
// test for it.
zolv_term Zolv_Bmc_Gen_InvarProblem_Zigzag_uniqueness_term(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int i)
{
  const zolv_term none{nullptr};
  if (i <= 0) return none;
  Gb g(enc, fsm);
  // The encoder's last log level shows the normalised expression.
  if (opt_verbose_level_ge(OPTS_HANDLER(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(enc)),
                                                            ENV_OPTS_HANDLER)),
                           7))
    return none;
  std::vector<node_ptr> vars;
  NodeList_ptr all = SexpFsm_get_vars_list(fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(all); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(all, it);
    if (!SymbTable_is_symbol_state_var(g.st, v)) continue;
    // Other types' disequalities go through the encoder's booleanisation.
    if (!SymbType_is_boolean(SymbTable_get_var_type(g.st, v))) return none;
    vars.push_back(v);
  }
  if (vars.empty()) return none;
  ZolvEnc_allocates_vars_upto_time(enc, i);
  // Frame i's terms are fetched once and reused against every earlier frame.
  std::vector<zolv_term> now;
  for (node_ptr v : vars) {
    now.push_back(ZolvEnc_term_from_timed_var(enc, v, i));
    if (ZOLV_ERROR_TERM(now.back())) return none;
  }
  // The terms the translation of the expression makes, in its order: the
  // expression's structure with TRUE and FALSE folded away.
  zolv_env z = ZolvEnc_get_environment(enc);
  zolv_term r = none;
  for (int j = 0; j < i; ++j) {
    zolv_term d = none;
    for (size_t n = 0; n < vars.size(); ++n) {
      const zolv_term y = ZolvEnc_term_from_timed_var(enc, vars[n], j);
      if (ZOLV_ERROR_TERM(y)) return none;
      const zolv_term x = zolv_make_xor(z, now[n], y);
      d = ZOLV_ERROR_TERM(d) ? x : zolv_make_or(z, d, x);
      // The error term also marks an empty accumulator, so a failure must leave at once; otherwise
      // the next round would start afresh and silently drop the disjuncts gathered so far.
      if (ZOLV_ERROR_TERM(d)) return none;
    }
    r = ZOLV_ERROR_TERM(r) ? d : zolv_make_and(z, r, d);
    if (ZOLV_ERROR_TERM(r)) return none;
  }
  return r;
}

// Carries no P, unlike the incremental piece, because a window's query looks for a violation at
// any of its frames. With a window of 3, 4 and 5, assuming P(3) or P(4) beforehand would hide
// violations there.
node_ptr Zolv_Bmc_Gen_unrolling_fragment(ZolvEnc_ptr enc, SexpFsm_ptr fsm, int i)
{
  Gb g(enc, fsm);
  if (i <= 0) return ZolvBmc_Model_GetInit0(enc, fsm);
  return g.and_(ZolvBmc_Model_GetInvarAtTime(enc, fsm, i - 1),
                g.and_(ZolvBmc_Model_GetTransAtTime(enc, fsm, i - 1), ZolvBmc_Model_GetInvarAtTime(enc, fsm, i)));
}
