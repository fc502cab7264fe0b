// The developer command _test_sexp_inliner: it inlines each constraint
// section of the flat model and proves with a solver that the inlining kept
// its meaning (SAT through the Boolean-expression encoding when every
// variable involved is finite, the SMT encoder otherwise).
#include "core/enc/compileBEval.h"
#include "addons/testcmd/testcmd.h"

#include <string>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/be/be.h"
#include "core/bmc/bmcUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/be/bmcConv.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/encUtils.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/opt.h"
#include "core/sat/SatSolver.h"
#include "core/sat/sat.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/w2w.h"

namespace {

// Process-wide and sticky: a mode set once applies to each later self-check until
// SexpInliner_test_set_corruption is called again.
int s_corruption = 0;
// Borrowed from the caller and written only when a check fails, so the pointed-to storage has to
// outlive the checks that may use it.
node_ptr *s_failed_formula = nullptr;

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

void vlog(TamrixEnv_ptr env, const char *text)
{
  if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "%s", text);
}

// Carries the running conjunction through assoc_foreach, whose callback takes a single untyped
// argument.
struct Conj {
  ExprMgr_ptr em;
  node_ptr acc;
};
enum st_retval and_value(void *key, void *value, void *arg)
{
  (void)key;
  Conj *c = static_cast<Conj *>(arg);
  // The accumulator is replaced at each entry, so entries e1 and e2 starting from TRUE end as
  // (TRUE & e1) & e2. The hash's key plays no part; only its values are conjoined.
  c->acc = ExprMgr_and_nil(c->em, c->acc, static_cast<node_ptr>(value));
  return ST_CONTINUE;
}

// Every layer of the table, in table order, that the encoding lacks.
void commit_all(SymbTable_ptr st, BaseEnc_ptr enc)
{
  NodeList_ptr layers = SymbTable_get_layers(st);
  for (ListIter_ptr i = NodeList_get_first_iter(layers); !ListIter_is_end(i); i = ListIter_get_next(i)) {
    const char *name = SymbLayer_get_name(SYMB_LAYER(NodeList_get_elem_at(layers, i)));
    // The test makes the function repeatable: an encoding that already holds some of the layers
    // receives just the missing ones.
    if (!BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
  }
}

// True when the formula is unsatisfiable, by SAT over the BE encoding.
bool sat_unsat(TamrixEnv_ptr env, SymbTable_ptr st, BoolEnc_ptr bool_enc, BddEnc_ptr bdd, BeEnc_ptr be, node_ptr f,
               int check)
{
  const char *name = get_sat_solver(opts_of(env));
  SatSolver_ptr solver = Sat_CreateNonIncSolver(env, name);
  if (solver == nullptr)
    ErrorMgr_internal_error(errmgr_of(env), "SexpInliner: solver '%s' is not available.", name != nullptr ? name : "");
  // A throwaway layer for the variables that the Boolean conversion below may need. It is passed
  // to Compile_expr2bexpr and disappears with this call, so one check leaves nothing in the symbol
  // table for the next.
  SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_BOTTOM);
  const std::string layer_name = SymbLayer_get_name(layer);
  // Undoes the set-up in reverse on return and on error alike: CNF and solver first, then the
  // layer out of the BE encoding, out of the Boolean encoding, and last out of the table. The
  // occurrence tests are needed because the conversion can fail before either commit has happened.
  struct Release {
    SymbTable_ptr st;
    SymbLayer_ptr layer;
    std::string name;
    BoolEnc_ptr bool_enc;
    BeEnc_ptr be;
    SatSolver_ptr solver;
    Be_Cnf_ptr cnf = nullptr;
    ~Release()
    {
      if (cnf != nullptr) Be_Cnf_Delete(cnf);
      SatSolver_destroy(solver);
      if (BaseEnc_layer_occurs(BASE_ENC(be), name.c_str())) BaseEnc_remove_layer(BASE_ENC(be), name.c_str());
      if (BaseEnc_layer_occurs(BASE_ENC(bool_enc), name.c_str()))
        BaseEnc_remove_layer(BASE_ENC(bool_enc), name.c_str());
      SymbTable_remove_layer(st, layer);
    }
  } release{st, layer, layer_name, bool_enc, be, solver};
  // The BE conversion takes next only over variables.
  node_ptr bexp = ExprMgr_move_next_to_leaves(exprs_of(env), st, Wff2Nnf(env, Compile_expr2bexpr(bdd, layer, f)));
  // Committed only after the conversion, when the layer's contents are complete. The Boolean
  // encoding comes first because the BE encoding was created on top of it.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), layer_name.c_str());
  BaseEnc_commit_layer(BASE_ENC(be), layer_name.c_str());
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be);
  // The conversion memo is shared by every BE encoding of the table: none
  // of another encoding's BEs may come back here, nor ours go out.
  Bmc_Conv_clear_memo(be);
  be_ptr b = Bmc_Utils_apply_inlining(mgr, Bmc_Conv_Bexp2Be(be, bexp));
  Bmc_Conv_clear_memo(be);
  // The same 1 goes to the CNF conversion and to set_polarity below: the formula is asserted to be
  // true, so the two have to change together.
  release.cnf = Be_ConvertToCnf(mgr, b, 1);
  SatSolver_add(solver, release.cnf, SatSolver_get_permanent_group(solver));
  SatSolver_set_polarity(solver, release.cnf, 1, SatSolver_get_permanent_group(solver));
  const SatSolverResult r = SatSolver_solve_all_groups(solver);
  // The formula given here is a negated claim, so "unsatisfiable" means the claim is proved and
  // "satisfiable" means there is a counterexample. Any other answer is raised as an error rather
  // than returned as false, which the caller would report as a failed check.
  if (r == SAT_SOLVER_UNSATISFIABLE_PROBLEM) return true;
  if (r == SAT_SOLVER_SATISFIABLE_PROBLEM) return false;
  ErrorMgr_internal_error(errmgr_of(env), check == 1 ? "SexpInliner: sat solver failed"
                                                     : "SexpInliner: sat solver failed (check %d)",
                          check);
}

// The counterpart of sat_unsat for models with infinite variables, with the same meaning of the
// result: true when f has no solution.
bool smt_unsat(TamrixEnv_ptr env, ZolvEnc_ptr enc, node_ptr f, int check)
{
  // One encoder serves all three checks. Without the reset, check 2 would be solved together with
  // the formula of check 1, which was just found unsatisfiable, and would pass whatever it says.
  // Check 1 starts on a fresh encoder and needs no reset.
  if (check > 1) ZolvEnc_reset_assertions(enc);
  if (ZolvEnc_assert_expr(enc, f) != 0)
    ErrorMgr_internal_error(errmgr_of(env), "SexpInliner: smt solver failed (check %d)", check);
  const int r = zolv_solve(ZolvEnc_get_environment(enc));
  if (r == ZOLV_UNSAT) return true;
  if (r == ZOLV_SAT) return false;
  // Say why (arrays, for one, are not decided with models yet).
  const char *why = zolv_last_error_message(ZolvEnc_get_environment(enc));
  if (why != nullptr && why[0] != '\0') StreamMgr_print_error(streams_of(env), "%s\n", why);
  ErrorMgr_internal_error(errmgr_of(env), check == 1 ? "SexpInliner: smt solver failed"
                                                     : "SexpInliner: smt solver failed (check %d)",
                          check);
}

}  // namespace

void SexpInliner_test_set_corruption(int mode, node_ptr *failed_formula)
{
  s_corruption = mode;
  s_failed_formula = failed_formula;
}

void sexp_inliner_self_check(TamrixEnv_ptr env, VarsHandler_ptr dd_vars, SexpInliner_ptr inliner, InlineRes_ptr res)
{
  ExprMgr_ptr em = exprs_of(env);
  SymbTable_ptr st = SexpInliner_get_symb_table(inliner);
  vlog(env, "SexpInliner: self-checking...\n");
  node_ptr tt = ExprMgr_true(em);
  node_ptr O = InlineRes_get_original_expr(res);
  node_ptr I = InlineRes_get_inlined_expr(res);
  // A null expression stands for a section without constraints, hence TRUE, the neutral element of
  // the conjunctions below.
  if (O == nullptr) O = tt;
  if (I == nullptr) I = tt;
  node_ptr B = tt;
  Set_t equivs = InlineRes_get_equivalences(res);
  bool dropped = false;
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    // The flag limits the loss to the first member the iterator yields. With an empty set of
    // equivalences this mode changes nothing.
    if (s_corruption == 1 && !dropped) {
      dropped = true;  // test seam: lose one extracted equivalence
      continue;
    }
    B = ExprMgr_and(em, B, static_cast<node_ptr>(Set_GetMember(equivs, it)));
  }
  Set_t invars = InlineRes_get_invariants(res);
  for (Set_Iterator_t it = Set_GetFirstIter(invars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    B = ExprMgr_and(em, B, static_cast<node_ptr>(Set_GetMember(invars, it)));
  if (s_corruption == 2 && I != tt) I = tt;  // test seam: weaken the inlined expression
  // B becomes false as a whole, so check 1 turns into "O implies FALSE" and fails as soon as O has
  // a solution.
  if (s_corruption == 3) B = ExprMgr_and(em, B, ExprMgr_false(em));  // test seam: a false extracted fact
  // N stands on both sides of checks 2 and 3, so the expressions are compared only where the facts
  // in the hashes hold.
  Conj n{em, tt};
  assoc_foreach(SexpInliner_get_var2expr_hash(inliner), and_value, &n);
  assoc_foreach(SexpInliner_get_var2invar_hash(inliner), and_value, &n);
  node_ptr N = n.acc != nullptr ? n.acc : tt;

  // Finite variables only: SAT; otherwise the SMT encoder. Every part of
  // the checked formulas is looked at on its own: the simplifying
  // conjunction O & B can fold away O's variables (B false), and I and N
  // may name others, which the Boolean encoding cannot take.
  bool finite = true;
  for (node_ptr part : {O, B, I, N}) {
    Set_t deps = Formula_GetDependencies(st, part, nullptr);
    // The scan stops at the first infinite variable, since one is enough to choose the SMT
    // encoder. The set is released after the loop in either case.
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && finite; it = Set_GetNextIter(it)) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
      if (SymbTable_is_symbol_var(st, v) && !SymbTable_is_var_finite(st, v)) finite = false;
    }
    Set_ReleaseSet(deps);
  }

  // Check 1: what was extracted follows from O. Check 2: the extracted facts with the inlined
  // expression are equivalent to O under N. Check 3: the inlined expression adds nothing to O
  // under N, so O & I & N equals O & N. Entry 0 is reported as check 1.
  const node_ptr checks[3] = {
      ExprMgr_not(em, ExprMgr_implies(em, O, B)),
      ExprMgr_not(em, ExprMgr_iff(em, ExprMgr_and(em, ExprMgr_and(em, B, I), N), ExprMgr_and(em, O, N))),
      ExprMgr_not(em, ExprMgr_iff(em, ExprMgr_and(em, ExprMgr_and(em, O, I), N), ExprMgr_and(em, O, N))),
  };

  BoolEnc_ptr bool_enc = BoolEnc_create(st);
  // The Boolean encoding is filled before the BDD encoding is created, because the ordering file
  // is parsed against it.
  commit_all(st, BASE_ENC(bool_enc));
  BddEnc_ptr bdd = BddEnc_create(st, bool_enc, dd_vars,
                                 enc_utils_parse_ordering_file(env, get_input_order_file(opts_of(env)), bool_enc));
  BeEnc_ptr be = nullptr;
  ZolvEnc_ptr smt = nullptr;
  // The be and smt members are references because both encodings are assigned after this guard
  // exists. The users of an encoding go before the encoding itself: SMT before BDD, BE and BDD
  // before Boolean. Be_Quit runs last, once no BE encoding is left.
  struct Release {
    BoolEnc_ptr bool_enc;
    BddEnc_ptr bdd;
    BeEnc_ptr &be;
    ZolvEnc_ptr &smt;
    bool be_init = false;
    ~Release()
    {
      if (smt != nullptr) ZolvEnc_destroy(smt);
      if (be != nullptr) BeEnc_destroy(be);
      BddEnc_destroy(bdd);
      BoolEnc_destroy(bool_enc);
      if (be_init) Be_Quit();
    }
  } release{bool_enc, bdd, be, smt};
  if (finite) {
    // When BMC is already initialised the BE package is in use elsewhere, so it is neither started
    // here nor shut down by the guard.
    if (!cmp_struct_get_bmc_init(cmps)) {
      Be_Init();
      release.be_init = true;
    }
    be = BeEnc_create(st, bool_enc);
    commit_all(st, BASE_ENC(be));
  } else {
    smt = ZolvEnc_create(bdd, true);
  }
  commit_all(st, BASE_ENC(bdd));
  if (smt != nullptr) commit_all(st, BASE_ENC(smt));

  for (int check = 1; check <= 3; ++check) {
    node_ptr f = checks[check - 1];
    const bool unsat = finite ? sat_unsat(env, st, bool_enc, bdd, be, f, check) : smt_unsat(env, smt, f, check);
    if (!unsat) {
      // Stored before the error is raised, because control does not come back from it.
      if (s_failed_formula != nullptr) *s_failed_formula = f;
      ErrorMgr_internal_error(errmgr_of(env), "SexpInliner: self-checking %d [FAILED]", check);
    }
  }
  vlog(env, "SexpInliner: self-checking [PASS]\n");
}

// Each section gets a fresh inliner, so facts learned from one section cannot enter the proof of
// another. The first section that fails ends the run through the error raised in the self-check.
void SexpInliner_test(TamrixEnv_ptr env, VarsHandler_ptr dd_vars, SexpFsm_ptr fsm)
{
  FlatHierarchy_ptr hier = SexpFsm_get_hierarchy(fsm);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  const node_ptr sections[4] = {FlatHierarchy_get_invar(hier), FlatHierarchy_get_init(hier),
                                FlatHierarchy_get_trans(hier), FlatHierarchy_get_invar(hier)};
  for (node_ptr section : sections) {
    SexpInliner_ptr inliner = SexpInliner_create(st, 0);
    InlineRes_ptr res = nullptr;
    // Holds references, so a result assigned after the guard was made is still released. The
    // result goes before the inliner that produced it.
    struct Release {
      SexpInliner_ptr &inliner;
      InlineRes_ptr &res;
      ~Release()
      {
        if (res != nullptr) InlineRes_destroy(res);
        SexpInliner_destroy(inliner);
      }
    } release{inliner, res};
    res = SexpInliner_inline(inliner, section, nullptr);
    sexp_inliner_self_check(env, dd_vars, inliner, res);
  }
}

namespace {

int CommandTestSexpInliner(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  // The loop-free test is enough: the only option is -h, and an unknown one gives the same usage
  // text and status 1.
  if (util_getopt(argc, argv, "h") != EOF) {
    StreamMgr_print_error(streams_of(env), "usage: _test_sexp_inliner [-h]\n");
    StreamMgr_print_error(streams_of(env), "  -h \t\tPrints the command usage.\n");
    return 1;
  }
  FILE *err = StreamMgr_get_error_stream(streams_of(env));
  // The machine fetched from the environment below exists only once the flat model is built, so
  // the command stops here otherwise.
  if (Compile_check_if_flat_model_was_built(env, err, true) != 0) return 1;
  VarsHandler_ptr dd_vars = static_cast<VarsHandler_ptr>(TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER));
  SexpFsm_ptr fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  SexpInliner_test(env, dd_vars, fsm);
  return 0;
}

}  // namespace

void TestCmd_init(void) {}
void TestCmd_quit(void) {}
void TestCmd_init_cmd(TamrixEnv_ptr env) { Cmd_CommandAdd(env, "_test_sexp_inliner", CommandTestSexpInliner, 0, true); }
void TestCmd_quit_cmd(TamrixEnv_ptr env) { Cmd_CommandRemove(env, "_test_sexp_inliner"); }
