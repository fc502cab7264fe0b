// Layer, LTL information, state vectors and unrolling constraints of
// incremental SBMC over BE literals: the shared encoding of
// sbmcEncoding.h instantiated with the BE kind below.
#include "core/bmc/sbmc/sbmcIncr.h"

#include "core/bmc/sbmc/sbmcEncoding.h"
#include "core/bmc/sbmc/sbmcInt.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/printers/MasterPrinter.h"

using namespace sbmc_int;

namespace {

// BE literals of the encoding's timed variables.
class BeKind {
 public:
  using expr = be_ptr;

  // Each object is built from the encoding alone: the manager, symbol table and environment are
  // looked up once here, so the wrappers below can make a kind on the stack for every call.
  explicit BeKind(BeEnc_ptr enc)
      : d_enc(enc),
        d_mgr(BeEnc_get_be_manager(enc)),
        d_st(BaseEnc_get_symb_table(BASE_ENC(enc))),
        d_env(SymbTable_get_environment(d_st))
  {
  }
  TamrixEnv_ptr env() const { return d_env; }

  static const char *counter_key() { return SBMC_UNIQUE_ID; }
  static constexpr bool loop_free_last = false;
  // Node types that name a variable. Constants are left out on purpose, since is_input goes on to
  // look the node up in the symbol table.
  static bool is_atom(int type) { return type == DOT || type == ATOM || type == ARRAY || type == BIT; }
  // Adds the two constants to the atoms, so a leaf is a node without a temporal or Boolean
  // operator, though not necessarily one with a symbol.
  static bool is_leaf(int type) { return is_atom(type) || type == TRUE || type == FALSE; }
  // This hook and the next two ignore their arguments: for BE literals the first and last answer
  // false, and check does nothing at either phase or node.
  static bool boolean_mod(TamrixEnv_ptr, node_ptr) { return false; }
  static void check(TamrixEnv_ptr, sbmc_encoding::Phase, node_ptr) {}
  static bool details(TamrixEnv_ptr) { return false; }
  // The stream is asked from the logger on every call, so a log redirected between two calls is
  // followed.
  static void print_varmap(TamrixEnv_ptr env, node_ptr f, sbmc_node_info *info)
  {
    sbmc_print_varmap(env, Logger_get_stream(logger_of(env)), f, info);
  }
  // The flag picks the printer: true goes to the F map, false to the G map, with the auxiliary
  // variable before the formula in both.
  static void print_auxmap(TamrixEnv_ptr env, bool eventually, node_ptr var, node_ptr f)
  {
    FILE *log = Logger_get_stream(logger_of(env));
    if (eventually) sbmc_print_Fvarmap(env, log, var, f);
    else sbmc_print_Gvarmap(env, log, var, f);
  }

  be_ptr T() const { return Be_Truth(d_mgr); }
  be_ptr F() const { return Be_Falsity(d_mgr); }
  be_ptr and_(be_ptr a, be_ptr b) const { return Be_And(d_mgr, a, b); }
  be_ptr or_(be_ptr a, be_ptr b) const { return Be_Or(d_mgr, a, b); }
  be_ptr not_(be_ptr a) const { return Be_Not(d_mgr, a); }
  be_ptr iff(be_ptr a, be_ptr b) const { return Be_Iff(d_mgr, a, b); }
  be_ptr imp(be_ptr a, be_ptr b) const { return Be_Implies(d_mgr, a, b); }
  be_ptr ite(be_ptr c, be_ptr a, be_ptr b) const { return Be_Ite(d_mgr, c, a, b); }
  // Every timed literal of this kind is made here, and equal_var goes through it too. The index t
  // is passed to the encoding as it stands, with no offset added.
  be_ptr var(node_ptr name, int t) const { return BeEnc_name_to_timed(d_enc, name, t); }
  // Equality of one variable at two times, as a single BE: for times 2 and 5 it is var(name, 2)
  // <-> var(name, 5).
  be_ptr equal_var(node_ptr name, int t1, int t2) const { return iff(var(name, t1), var(name, t2)); }
  // The type test comes first and short-circuits, so the symbol table is not asked about operators
  // or constants.
  bool is_input(node_ptr f) const { return is_atom(node_get_type(f)) && SymbTable_is_symbol_input_var(d_st, f); }

 private:
  BeEnc_ptr d_enc;
  Be_Manager_ptr d_mgr;
  SymbTable_ptr d_st;
  // Members are initialised in declaration order and the initialiser of d_env reads d_st, so d_env
  // has to stay declared after it.
  TamrixEnv_ptr d_env;
};

}  // namespace

// ---- Layer --------------------------------------------------------------------

hashPtr sbmc_bmc_inc_setup_layer(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                                 state_vars_struct_ptr state_vars, node_ptr ltlspec, bool do_virtual_unrolling,
                                 node_ptr *ass_var)
{
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  // The Boolean encoding is not a parameter: it is reached as the one be_enc is a client of, and
  // the shutdown finds it the same way.
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  // The layer must exist before any variable is made, because the calls below add their variables
  // to it. Commits wait until it is complete.
  SymbLayer_ptr layer = SymbTable_create_layer(st, SBMC_LTL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, SBMC_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  // Three of the four fixed variables are kept in state_vars; the simple-path assumption goes out
  // through ass_var instead, so the caller has to hold on to it.
  sbmc_state_vars_set_l_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_l"));
  sbmc_state_vars_set_LoopExists_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
  *ass_var = sbmc_add_new_state_variable(env, layer, "#LTL_ass_SimplePath");
  sbmc_state_vars_set_LastState_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
  // The three translation lists come from state_vars and are handed on together with the layer, so
  // this has to run before the commits below. The 0 leaves force_state_vars off.
  hashPtr map = sbmc_init_LTL_info(env, layer, ltlspec, sbmc_state_vars_get_translation_vars_pd0(state_vars),
                                   sbmc_state_vars_get_translation_vars_pdx(state_vars),
                                   sbmc_state_vars_get_translation_vars_aux(state_vars), 0, do_virtual_unrolling);
  // The map is freed by the caller's shutdown should a commit fail.
  struct MapGuard {
    hashPtr map;
    ~MapGuard()
    {
      // Runs on every way out of the function. While the pointer is set the map is freed, since a
      // caller that gets no return value has no handle on it.
      if (map != nullptr) sbmc_node_info_assoc_free(&map);
    }
  } guard{map};
  // Not committed to the BDD encoding: the check reads its variables only
  // as Boolean expressions and SAT literals, and the BDD commit (two
  // diagram variables per translation variable, placed in the order) was
  // most of the set-up's time and memory where past operators nest.
  (void)bdd_enc;
  // The Boolean encoding takes the layer before its client be_enc; the shutdown removes it in the
  // opposite order.
  BaseEnc_commit_layer(bool_enc, SBMC_LTL_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be_enc), SBMC_LTL_LAYER_NAME);
  // Disarms the guard. Without this the destructor would free the map on the normal return and the
  // caller would receive a dangling pointer.
  guard.map = nullptr;
  return map;
}

// Copes with a set-up that got only part of the way: a null map is skipped, and so is an encoding
// that does not hold the layer.
void sbmc_bmc_inc_shutdown_layer(BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, hashPtr info_map)
{
  // The pointer was passed by value, so the caller's own copy is not cleared and must not be used
  // after this call.
  if (info_map != nullptr) sbmc_node_info_assoc_free(&info_map);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  // Clients come before the Boolean encoding they may rest on. The occurrence test matters for
  // bdd_enc in particular, as the set-up does not commit the layer there.
  for (BaseEnc_ptr enc : {BASE_ENC(bdd_enc), BASE_ENC(be_enc), bool_enc})
    if (BaseEnc_layer_occurs(enc, SBMC_LTL_LAYER_NAME)) BaseEnc_remove_layer(enc, SBMC_LTL_LAYER_NAME);
  // Last step, once none of the three encodings refers to the layer's variables any more.
  sbmc_drop_layer(st, SBMC_LTL_LAYER_NAME);
}

// ---- LTL information --------------------------------------------------------------

hashPtr sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr ltlspec, NodeList_ptr pd0,
                           NodeList_ptr pdx, NodeList_ptr aux, int force_state_vars, bool do_virtual_unrolling)
{
  // No encoding is at hand here, so the kind is given as a type only and no BeKind object is
  // passed. Any non-zero force_state_vars counts as true.
  return sbmc_encoding::ltl_info<BeKind>(env, layer, ltlspec, pd0, pdx, aux, force_state_vars != 0,
                                         do_virtual_unrolling);
}

// ---- State vectors, loop and constraints -------------------------------------------

void sbmc_init_state_vector(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, unsigned i_real,
                            node_ptr LastState_var, be_ptr be_LoopExists)
{
  // The time index is unsigned in this interface and int in the shared encoding, here and in the
  // wrappers below, so it has to fit an int.
  BeKind k(be_enc);
  sbmc_encoding::init_state_vector(k, ltlspec, info_map, static_cast<int>(i_real), LastState_var, be_LoopExists);
}

// The array is passed by reference and carries the InLoop expressions from one bound to the next.
// At i = 3 the returned constraint is InLoop_2 => !l_3, so bounds have to be built in ascending
// order.
be_ptr sbmc_build_InLoop_i(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                           unsigned i_model)
{
  BeKind k(be_enc);
  return sbmc_encoding::build_InLoop_i(k, state_vars, InLoop_array, static_cast<int>(i_model));
}

be_ptr sbmc_equal_vectors_formula(BeEnc_ptr be_enc, NodeList_ptr vars, unsigned i_real, unsigned j_real)
{
  // Both indices are passed on in the given order and without conversion between real and model
  // time.
  BeKind k(be_enc);
  return sbmc_encoding::equal_vectors(k, vars, static_cast<int>(i_real), static_cast<int>(j_real));
}

sbmc_be_list sbmc_unroll_base(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, be_ptr be_LoopExists,
                              int do_optimization)
{
  BeKind k(be_enc);
  return sbmc_encoding::unroll_base(k, ltlspec, info_map, be_LoopExists, do_optimization != 0);
}

sbmc_be_list sbmc_unroll_invariant_f(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                                     int do_optimization)
{
  // The trailing false is fixed by this wrapper; callers cannot choose it.
  BeKind k(be_enc);
  return sbmc_encoding::unroll_future(k, ltlspec, static_cast<int>(i_model), info_map, InLoop_i, l_i, LastState_i,
                                      LoopExists, do_optimization != 0, false);
}

sbmc_be_list sbmc_unroll_invariant_p(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, int do_optimization)
{
  // The past part takes neither LastState_i nor LoopExists, unlike the future part above; loop
  // information reaches it through InLoop_i and l_i alone.
  BeKind k(be_enc);
  return sbmc_encoding::unroll_past(k, ltlspec, static_cast<int>(i_model), info_map, InLoop_i, l_i,
                                    do_optimization != 0);
}

sbmc_be_list sbmc_unroll_invariant(BeEnc_ptr be_enc, node_ptr bltlspec, int previous_k, int new_k,
                                   state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                                   hashPtr info_map, be_ptr be_LoopExists, int opt_do_optimization)
{
  // Both bounds are signed already and go through without a cast, so a negative previous_k arrives
  // unchanged.
  BeKind k(be_enc);
  return sbmc_encoding::unroll_invariant(k, bltlspec, previous_k, new_k, state_vars, InLoop_array, info_map,
                                         be_LoopExists, opt_do_optimization != 0);
}

sbmc_be_list sbmc_formula_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k_model, hashPtr info_map)
{
  BeKind k(be_enc);
  return sbmc_encoding::formula_dependent(k, ltlspec, static_cast<int>(k_model), info_map);
}

sbmc_be_list sbmc_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k, state_vars_struct_ptr state_vars,
                            std::vector<be_ptr> &InLoop_array, be_ptr be_LoopExists, hashPtr info_map)
{
  // Named kind rather than k, because k is the bound in this function and in the simple-path one
  // below.
  BeKind kind(be_enc);
  return sbmc_encoding::dependent(kind, ltlspec, static_cast<int>(k), state_vars, InLoop_array, be_LoopExists,
                                  info_map);
}

sbmc_be_list sbmc_SimplePaths(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                              unsigned k)
{
  BeKind kind(be_enc);
  return sbmc_encoding::simple_paths(kind, state_vars, InLoop_array, static_cast<int>(k));
}
