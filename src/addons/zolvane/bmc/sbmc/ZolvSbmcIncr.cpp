// The SMT SBMC encoding over timed expressions: the shared encoding of
// core/bmc/sbmc/sbmcEncoding.h instantiated with the kind below, which
// also takes the encoder's Boolean leaves beyond the variables
// (comparisons, Boolean mod 2) and logs every constraint at verbose level 6.
#include <unordered_map>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"
#include "core/bmc/sbmc/sbmcEncoding.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/bmcConv.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"

namespace {

using sbmc_encoding::errmgr_of;
using sbmc_encoding::logger_of;
using sbmc_encoding::printer_of;
using sbmc_encoding::verbose;

// Supplies the SMT side of the shared SBMC templates: ZolvKind builds connectives, timed variables
// and equalities through the expression manager, and the public functions wrap an encoder in a new
// ZolvKind and forward to the templates. Data starts in zolv_sbmc_make_boolean_formula, which
// turns a property into a negated formula in negation normal form. zolv_sbmc_init_LTL_info builds
// the subformula map for it, and the state-vector, base, invariant and bound-dependent functions
// then work on that map. The constraints come back as lists or single expressions, and the caller
// has to assert them.
bool is_mod2(node_ptr n)
{
  // The divisor is the right operand and must be the literal 2: x mod 2 passes, while x mod 4, x
  // mod y or a missing operand give false.
  node_ptr r = cdr(n);
  return r != nullptr && node_get_type(r) == NUMBER && node_get_int(r) == 2;
}

// Marked noreturn, so boolean_mod and check need no code for what follows the error.
[[noreturn]] void non_boolean_mod(TamrixEnv_ptr env)
{
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: unexpected non-boolean mod\n", __FILE__, __LINE__,
                          "zolv_sbmc");
}

// Timed expressions of the SMT encoder.
class ZolvKind {
 public:
  using expr = node_ptr;

  explicit ZolvKind(ZolvEnc_ptr enc)
      : d_env(EnvObject_get_environment(ENV_OBJECT(enc))),
        d_e(EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER))),
        d_st(BaseEnc_get_symb_table(BASE_ENC(enc)))
  {
  }
  TamrixEnv_ptr env() const { return d_env; }

  static const char *counter_key() { return ZOLV_SBMC_UNIQUE_ID; }
  static constexpr bool loop_free_last = true;
  // Node kinds taken as one opaque Boolean, with nothing below them translated: for x < y the
  // whole comparison is the unit. Constants and mod are left out, so is_input answers false for
  // them without looking further.
  static bool is_atom(int type)
  {
    switch (type) {
      case ATOM:
      case DOT:
      case BIT:
      case ARRAY:
      case EQDEF:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
      case SETIN:
      case CAST_BOOL: return true;
      default: return false;
    }
  }
  // Only the node type is known here, so mod with any divisor counts as a leaf; the divisor is
  // tested where the node itself is at hand, in boolean_mod and check.
  static bool is_leaf(int type) { return is_atom(type) || type == TRUE || type == FALSE || type == MOD; }
  // Only mod 2 is Boolean.
  static bool boolean_mod(TamrixEnv_ptr env, node_ptr f)
  {
    // Three outcomes: x + 1 gives false, x mod 2 gives true, and x mod 3 raises the internal error
    // instead of returning.
    if (node_get_type(f) != MOD) return false;
    if (!is_mod2(f)) non_boolean_mod(env);
    return true;
  }
  static void check(TamrixEnv_ptr env, sbmc_encoding::Phase phase, node_ptr f)
  {
    const int type = node_get_type(f);
    // The base phase is stricter about mod and laxer about form: it refuses even mod 2, and
    // returns before the normal-form test. The dependent phase demands negation normal form, and
    // every phase other than the base one accepts mod with divisor 2 only.
    if (phase == sbmc_encoding::Phase::Base) {
      if (type == MOD)
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: unexpected mod operator\n", __FILE__, __LINE__,
                                "zolv_sbmc_unroll_base");
      return;
    }
    if (phase == sbmc_encoding::Phase::Dependent && sbmc_encoding::not_nnf(type)) sbmc_encoding::not_in_nnf(env);
    if (type == MOD && !is_mod2(f)) non_boolean_mod(env);
  }
  static bool details(TamrixEnv_ptr env) { return verbose(env, 6); }
  static void print_varmap(TamrixEnv_ptr env, node_ptr f, zolv_sbmc_node_info *info)
  {
    zolv_sbmc_print_varmap(env, Logger_get_stream(logger_of(env)), f, info);
  }
  static void print_auxmap(TamrixEnv_ptr env, bool eventually, node_ptr var, node_ptr f)
  {
    FILE *log = Logger_get_stream(logger_of(env));
    if (eventually) zolv_sbmc_print_Fvarmap(env, log, var, f);
    else zolv_sbmc_print_Gvarmap(env, log, var, f);
  }

  node_ptr T() const { return ExprMgr_true(d_e); }
  node_ptr F() const { return ExprMgr_false(d_e); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(d_e, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return ExprMgr_or(d_e, a, b); }
  node_ptr not_(node_ptr a) const { return ExprMgr_not(d_e, a); }
  node_ptr iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(d_e, a, b); }
  node_ptr imp(node_ptr a, node_ptr b) const { return ExprMgr_implies(d_e, a, b); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) const { return ExprMgr_ite(d_e, c, a, b, d_st); }
  node_ptr var(node_ptr name, int t) const { return ExprMgr_attime(d_e, name, t, d_st); }
  // Equality of one variable at two times. The type is looked up under the untimed name x, so x
  // must be a declared variable. Booleans are compared with iff, everything else with the typed
  // equality of the expression manager.
  node_ptr equal_var(node_ptr x, int t1, int t2) const
  {
    node_ptr a = var(x, t1), b = var(x, t2);
    const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(d_st, x));
    return boolean ? iff(a, b) : ExprMgr_equal(d_e, a, b, d_st);
  }
  // An atom that reads an input: its value at the last state of a
  // loop-free path is not part of the path (the trace drops it).
  bool is_input(node_ptr f)
  {
    // Connectives and temporal operators answer false even when an input occurs below them; the
    // question is only asked of whole atoms.
    if (!is_atom(node_get_type(f))) return false;
    // Both answers are cached, so a stored false also saves the dependency walk. The cache lives
    // as long as this ZolvKind, which is one call of a public function below.
    auto found = d_inputs.find(f);
    if (found != d_inputs.end()) return found->second;
    bool input = false;
    if (SymbTable_is_symbol_var(d_st, f)) {
      input = SymbTable_is_symbol_input_var(d_st, f);
    } else {
      // For a comparison one input among its variables is enough: with state variable s and input
      // i, s = i counts as an input atom and s = 0 does not. The loop stops at the first input
      // found.
      Set_t deps = Formula_GetDependencies(d_st, f, nullptr);
      for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && !input; it = Set_GetNextIter(it))
        input = SymbTable_is_symbol_input_var(d_st, static_cast<node_ptr>(Set_GetMember(deps, it)));
      Set_ReleaseSet(deps);
    }
    d_inputs.emplace(f, input);
    return input;
  }

 private:
  // Must stay declared before d_e: members are initialised in declaration order, and the
  // expression manager is looked up in d_env.
  TamrixEnv_ptr d_env;
  ExprMgr_ptr d_e;
  SymbTable_ptr d_st;
  std::unordered_map<node_ptr, bool> d_inputs;
};

}  // namespace

// ---- Formula and variables ----------------------------------------------------------

node_ptr zolv_sbmc_make_boolean_formula(TamrixEnv_ptr env, Prop_ptr prop)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the property has no scalar model");
  // The check searches for a path that satisfies the negation, so a satisfiable encoding means the
  // property is false.
  node_ptr f = Wff_make_not(nodes, Prop_get_flattened_expr(prop, SexpFsm_get_symb_table(fsm)));
  // Each justice condition that is kept adds G F of it as a conjunct, which limits the search to
  // fair paths. With property G p and one condition J the result is !(G p) & G F J.
  node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  for (node_ptr l = kept; l != nullptr; l = cdr(l))
    f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(l))));
  // Released before the compassion test, because that test leaves the function through an error.
  free_list(nodes, kept);
  // A limit of the encodings, not a fault: refused as the Boolean SBMC
  // checks refuse it.
  if (SexpFsm_get_compassion(fsm) != nullptr)
    ErrorMgr_rpterr(errmgr_of(env), "Compassion not handled by simple bounded model checking.");
  // Done last, since the negation above sits on top of the formula: !(G p) & G F J becomes F !p &
  // G F J. The dependent phase of ZolvKind::check rejects formulas that are not in this form.
  return Wff2Nnf(env, f);
}

// The caller owns the returned list and has to destroy it. The members are put into the list
// before the dependency set is released.
NodeList_ptr zolv_sbmc_find_formula_vars(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr formula)
{
  if (verbose(env, 5)) Logger_nlog(logger_of(env), printer_of(env), "Finding vars occurring in %N\n", formula);
  NodeList_ptr result = NodeList_create();
  Set_t deps = Formula_GetDependencies(st, formula, nullptr);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    NodeList_append(result, static_cast<node_ptr>(Set_GetMember(deps, it)));
  Set_ReleaseSet(deps);
  return result;
}

void zolv_sbmc_find_relevant_vars(TamrixEnv_ptr env, zolv_sbmc_state_vars_ptr svs, SexpFsm_ptr fsm, node_ptr formula)
{
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  NodeList_ptr vars = zolv_sbmc_find_formula_vars(env, st, formula);
  // The destructor frees the list even if the sorting below leaves by an exception.
  struct Release {
    NodeList_ptr l;
    ~Release() { NodeList_destroy(l); }
  } release{vars};
  sbmc_sort_relevant_vars(svs, st, vars);
}

// ---- LTL information ----------------------------------------------------------------------

zolv_sbmc_info_map *zolv_sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                            NodeList_ptr pd0, NodeList_ptr pdx, NodeList_ptr aux, int all_vars,
                                            int virtual_unrolling)
{
  // New variables go into the given layer, which the caller must commit to the encoders
  // afterwards. Any nonzero value switches on the two integer options.
  return sbmc_encoding::ltl_info<ZolvKind>(env, layer, formula, pd0, pdx, aux, all_vars != 0, virtual_unrolling != 0);
}

// ---- State vectors, loop and constraints -------------------------------------------------

void zolv_sbmc_init_state_vector(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, int t,
                                 node_ptr LastState_var, node_ptr LoopExists)
{
  // The time t is an internal one: the L state, the E state or a result of zolv_sbmc_real_k. The
  // zig-zag check prepares L and E first, then the steps up to k + 1 before it unrolls to bound k.
  ZolvKind k(enc);
  sbmc_encoding::init_state_vector(k, formula, map, t, LastState_var, LoopExists);
}

// InLoop is passed by reference and carries state from one index to the next, so the zig-zag check
// calls this for i = 0, 1, 2 and so on without gaps. The result can be null, meaning there is
// nothing to assert for that index.
node_ptr zolv_sbmc_build_InLoop_i(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop, int i)
{
  ZolvKind k(enc);
  return sbmc_encoding::build_InLoop_i(k, svs, InLoop, i);
}

// t1 and t2 are internal times, not bounds: for s_2 = s_E pass zolv_sbmc_real_k(2) and
// zolv_sbmc_E_state().
node_ptr zolv_sbmc_equal_vectors_formula(ZolvEnc_ptr enc, NodeList_ptr vars, int t1, int t2)
{
  ZolvKind k(enc);
  return sbmc_encoding::equal_vectors(k, vars, t1, t2);
}

// Called once for each new index k; the constraints of smaller indices are expected to be asserted
// already and to stay so.
zolv_sbmc_list zolv_sbmc_SimplePaths(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                     int k)
{
  ZolvKind kind(enc);
  return sbmc_encoding::simple_paths(kind, svs, InLoop, k);
}

zolv_sbmc_list zolv_sbmc_formula_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_info_map *map)
{
  ZolvKind kind(enc);
  return sbmc_encoding::formula_dependent(kind, formula, k, map);
}

// These constraints fit the current bound only. They must be asserted under a backtrack point and
// removed before the next bound, or they would contradict it.
zolv_sbmc_list zolv_sbmc_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_state_vars_ptr svs,
                                   std::vector<node_ptr> &InLoop, node_ptr LoopExists, zolv_sbmc_info_map *map)
{
  ZolvKind kind(enc);
  return sbmc_encoding::dependent(kind, formula, k, svs, InLoop, LoopExists, map);
}

// Takes no bound, so the result is asserted once, ahead of the loop over the bounds.
zolv_sbmc_list zolv_sbmc_unroll_base(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, node_ptr LoopExists,
                                     int optimise)
{
  ZolvKind k(enc);
  return sbmc_encoding::unroll_base(k, formula, map, LoopExists, optimise != 0);
}

// previous_k is the last bound already unrolled, which lets each call add just the new part. The
// zig-zag check passes -1000 on the first call, when there is no earlier bound.
zolv_sbmc_list zolv_sbmc_unroll_invariant(ZolvEnc_ptr enc, node_ptr formula, int previous_k, int k,
                                          zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                          zolv_sbmc_info_map *map, node_ptr LoopExists, int optimise)
{
  ZolvKind kind(enc);
  return sbmc_encoding::unroll_invariant(kind, formula, previous_k, k, svs, InLoop, map, LoopExists, optimise != 0);
}

zolv_sbmc_list zolv_sbmc_unroll_invariant_propositional(ZolvEnc_ptr enc, node_ptr formula, int i,
                                                        zolv_sbmc_info_map *map, node_ptr InLoop_i, node_ptr l_i,
                                                        int optimise)
{
  ZolvKind k(enc);
  // Handles the single index i, with InLoop_i and l_i handed in as ready expressions in place of
  // the variable record and InLoop vector that zolv_sbmc_unroll_invariant takes.
  return sbmc_encoding::unroll_future(k, formula, i, map, InLoop_i, l_i, nullptr, nullptr, optimise != 0, true);
}
