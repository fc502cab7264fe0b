// Layer, LTL information, state vectors and unrolling constraints of
// incremental SBMC (the encoding of Heljanko, Junttila and Latvala,
// "Incremental and complete bounded model checking for full PLTL"). Every
// walk over the formula is iterative, children before parents.
#include "core/bmc/sbmc/sbmcIncr.h"

#include <algorithm>
#include <string>
#include <unordered_set>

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

bool is_atom(int type) { return type == DOT || type == ATOM || type == ARRAY || type == BIT; }

bool is_binary(int type)
{
  switch (type) {
    case AND:
    case OR:
    case IMPLIES:
    case IFF:
    case XOR:
    case XNOR:
    case U:
    case V:
    case S:
    case T: return true;
    default: return false;
  }
}

bool is_unary(int type)
{
  switch (type) {
    case NOT:
    case X:
    case G:
    case F:
    case Y:
    case Z:
    case H:
    case O: return true;
    default: return false;
  }
}

TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }

[[noreturn]] void not_implemented(TamrixEnv_ptr env, node_ptr n, const char *what, const char *file, int line)
{
  FILE *err = err_of(env);
  print_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), err, n);
  std::fputs("\n", err);
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d: %s", file, line, what);
}

// The subformulas of f, each once, children before parents.
std::vector<node_ptr> post_order(TamrixEnv_ptr env, node_ptr f)
{
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> work{{f, false}};
  while (!work.empty()) {
    auto [n, expanded] = work.back();
    work.pop_back();
    if (done.count(n) != 0) continue;
    const int type = node_get_type(n);
    if (expanded || is_atom(type) || type == TRUE || type == FALSE) {
      done.insert(n);
      order.push_back(n);
      continue;
    }
    work.emplace_back(n, true);
    if (is_binary(type)) {
      work.emplace_back(cdr(n), false);
      work.emplace_back(car(n), false);
    } else if (is_unary(type)) {
      work.emplace_back(car(n), false);
    } else {
      not_implemented(env, n, "Something not yet implemented\n", __FILE__, __LINE__);
    }
  }
  return order;
}

sbmc_node_info *info_of(TamrixEnv_ptr env, hashPtr map, node_ptr f)
{
  sbmc_node_info *info = sbmc_node_info_assoc_find(map, f);
  if (info == nullptr) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Should not happen", __FILE__, __LINE__);
  return info;
}

// The reading side of the state vectors at one time index.
class Vec {
 public:
  Vec(BeEnc_ptr enc, hashPtr map) : d_enc(enc), d_mgr(BeEnc_get_be_manager(enc)), d_map(map), d_env(env_of(enc)) {}
  sbmc_node_info *info(node_ptr f) { return info_of(d_env, d_map, f); }
  int pd(node_ptr f) { return sbmc_node_info_get_past_depth(info(f)); }
  int m(node_ptr g, int d) { return std::min(d, pd(g)); }
  bool has_vars(node_ptr f) { return sbmc_node_info_get_trans_vars(info(f)) != nullptr; }
  be_ptr at(node_ptr f, unsigned t, int d)
  {
    sbmc_trans_bes *bes = sbmc_node_info_get_trans_bes(info(f));
    if (t >= bes->size() || (*bes)[t].empty())
      ErrorMgr_internal_error(errmgr_of(d_env), "%s:%d: Should not happen", __FILE__, __LINE__);
    return (*bes)[t][static_cast<size_t>(d)];
  }
  be_ptr L(node_ptr f, int d) { return at(f, static_cast<unsigned>(sbmc_L_state()), d); }
  be_ptr E(node_ptr f, int d) { return at(f, static_cast<unsigned>(sbmc_E_state()), d); }
  be_ptr i(node_ptr f, unsigned model, int d) { return at(f, static_cast<unsigned>(sbmc_real_k(static_cast<int>(model))), d); }
  be_ptr var(node_ptr name, unsigned t) { return BeEnc_name_to_timed(d_enc, name, static_cast<int>(t)); }
  be_ptr auxF(node_ptr f, unsigned t) { return var(sbmc_node_info_get_aux_F_node(info(f)), t); }
  be_ptr auxG(node_ptr f, unsigned t) { return var(sbmc_node_info_get_aux_G_node(info(f)), t); }
  Be_Manager_ptr mgr() const { return d_mgr; }
  bool is_input(node_ptr f)
  {
    return is_atom(node_get_type(f)) &&
           SymbTable_is_symbol_input_var(BaseEnc_get_symb_table(BASE_ENC(d_enc)), f);
  }

 private:
  BeEnc_ptr d_enc;
  Be_Manager_ptr d_mgr;
  hashPtr d_map;
  TamrixEnv_ptr d_env;
};

unsigned real(unsigned model) { return static_cast<unsigned>(sbmc_real_k(static_cast<int>(model))); }

}  // namespace

// ---- Layer --------------------------------------------------------------------

hashPtr sbmc_bmc_inc_setup_layer(TamrixEnv_ptr env, BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc,
                                 state_vars_struct_ptr state_vars, node_ptr ltlspec, bool do_virtual_unrolling,
                                 node_ptr *ass_var)
{
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  SymbLayer_ptr layer = SymbTable_create_layer(st, SBMC_LTL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, SBMC_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  sbmc_state_vars_set_l_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_l"));
  sbmc_state_vars_set_LoopExists_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_LoopExists"));
  *ass_var = sbmc_add_new_state_variable(env, layer, "#LTL_ass_SimplePath");
  sbmc_state_vars_set_LastState_var(state_vars, sbmc_add_new_state_variable(env, layer, "#LTL_LastState"));
  hashPtr map = sbmc_init_LTL_info(env, layer, ltlspec, sbmc_state_vars_get_translation_vars_pd0(state_vars),
                                   sbmc_state_vars_get_translation_vars_pdx(state_vars),
                                   sbmc_state_vars_get_translation_vars_aux(state_vars), 0, do_virtual_unrolling);
  // The map is freed by the caller's shutdown should a commit fail.
  struct MapGuard {
    hashPtr map;
    ~MapGuard()
    {
      if (map != nullptr) sbmc_node_info_assoc_free(&map);
    }
  } guard{map};
  // Not committed to the BDD encoding: the check reads its variables only
  // as Boolean expressions and SAT literals, and the BDD commit (two
  // diagram variables per translation variable, placed in the order) was
  // most of the set-up's time and memory where past operators nest.
  (void)bdd_enc;
  BaseEnc_commit_layer(bool_enc, SBMC_LTL_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be_enc), SBMC_LTL_LAYER_NAME);
  guard.map = nullptr;
  return map;
}

void sbmc_bmc_inc_shutdown_layer(BeFsm_ptr be_fsm, BddEnc_ptr bdd_enc, hashPtr info_map)
{
  if (info_map != nullptr) sbmc_node_info_assoc_free(&info_map);
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(be_fsm);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc)));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  for (BaseEnc_ptr enc : {BASE_ENC(bdd_enc), BASE_ENC(be_enc), bool_enc})
    if (BaseEnc_layer_occurs(enc, SBMC_LTL_LAYER_NAME)) BaseEnc_remove_layer(enc, SBMC_LTL_LAYER_NAME);
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, SBMC_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, SBMC_LTL_LAYER_NAME, ARTIFACTS_LAYERS_CLASS);
  SymbLayer_ptr layer = SymbTable_get_layer(st, SBMC_LTL_LAYER_NAME);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

// ---- LTL information --------------------------------------------------------------

hashPtr sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr ltlspec, NodeList_ptr pd0,
                           NodeList_ptr pdx, NodeList_ptr aux, int force_state_vars, bool do_virtual_unrolling)
{
  if (opt_verbose_level_ge(opts_of(env), 4))
    Logger_nlog(logger_of(env), MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                "Computing the past depth information and allocating variables for %N\n", ltlspec);
  hashPtr map = sbmc_node_info_assoc_create();
  struct MapGuard {
    hashPtr map;
    ~MapGuard()
    {
      if (map != nullptr) sbmc_node_info_assoc_free(&map);
    }
  } guard{map};
  FILE *log = Logger_get_stream(logger_of(env));
  unsigned counter = 0;
  auto give_vars = [&](node_ptr n, sbmc_node_info *info) {
    sbmc_allocate_trans_vars(env, info, layer, pd0, pdx, &counter);
    sbmc_print_varmap(env, log, n, info);
  };
  auto give_aux_F = [&](node_ptr n) {
    sbmc_node_info *info = sbmc_node_info_assoc_find(map, n);
    if (sbmc_node_info_get_aux_F_node(info) != nullptr) return;
    node_ptr v = sbmc_1_fresh_state_var(env, layer, &counter);
    sbmc_node_info_set_aux_F_node(info, v);
    NodeList_prepend(aux, v);
    sbmc_print_Fvarmap(env, log, v, n);
  };
  auto give_aux_G = [&](node_ptr n) {
    sbmc_node_info *info = sbmc_node_info_assoc_find(map, n);
    if (sbmc_node_info_get_aux_G_node(info) != nullptr) return;
    node_ptr v = sbmc_1_fresh_state_var(env, layer, &counter);
    sbmc_node_info_set_aux_G_node(info, v);
    NodeList_prepend(aux, v);
    sbmc_print_Gvarmap(env, log, v, n);
  };
  std::vector<node_ptr> stack{ltlspec};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    if (sbmc_node_info_assoc_find(map, n) != nullptr) {
      stack.pop_back();
      continue;
    }
    const int type = node_get_type(n);
    const bool leaf = is_atom(type) || type == TRUE || type == FALSE;
    if (!leaf && !is_binary(type) && !is_unary(type))
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Something not yet implemented\n", __FILE__, __LINE__);
    if (!leaf) {
      node_ptr l = car(n), r = is_binary(type) ? cdr(n) : nullptr;
      const bool lmiss = sbmc_node_info_assoc_find(map, l) == nullptr;
      const bool rmiss = r != nullptr && sbmc_node_info_assoc_find(map, r) == nullptr;
      if (lmiss || rmiss) {
        // The right child on top: the right subtree is handled first.
        if (lmiss) stack.push_back(l);
        if (rmiss) stack.push_back(r);
        continue;
      }
    }
    auto *info = sbmc_alloc_node_info();
    sbmc_node_info_assoc_insert(map, n, info);
    auto depth = [&](node_ptr c) { return sbmc_node_info_get_past_depth(sbmc_node_info_assoc_find(map, c)); };
    int pd = 0;
    bool vars = force_state_vars != 0;
    if (!leaf) {
      const int lp = depth(car(n));
      const int rp = is_binary(type) ? depth(cdr(n)) : 0;
      switch (type) {
        case S:
        case T: pd = std::max(lp, rp) + 1; break;
        case Y:
        case Z:
        case H:
        case O: pd = lp + 1; break;
        default: pd = std::max(lp, rp); break;
      }
      if (!do_virtual_unrolling) pd = 0;
      switch (type) {
        case U:
        case V:
        case S:
        case T:
        case X:
        case G:
        case F:
        case Y:
        case Z:
        case H:
        case O: vars = true; break;
        default: break;
      }
    }
    sbmc_node_info_set_past_depth(info, pd);
    if (vars) give_vars(n, info);
    switch (type) {
      case X:
      case Y:
      case Z: {
        sbmc_node_info *child = sbmc_node_info_assoc_find(map, car(n));
        if (sbmc_node_info_get_trans_vars(child) == nullptr) give_vars(car(n), child);
        break;
      }
      case U: give_aux_F(cdr(n)); break;
      case V: give_aux_G(cdr(n)); break;
      case G: give_aux_G(car(n)); break;
      case F: give_aux_F(car(n)); break;
      default: break;
    }
    stack.pop_back();
    if (opt_verbose_level_ge(opts_of(env), 6))
      Logger_nlog(logger_of(env), MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                  " The past depth of %N is %u\n", n, static_cast<unsigned>(pd));
  }
  guard.map = nullptr;
  return map;
}

// ---- State vectors ---------------------------------------------------------------

void sbmc_init_state_vector(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, unsigned i_real,
                            node_ptr LastState_var, be_ptr be_LoopExists)
{
  TamrixEnv_ptr env = env_of(be_enc);
  if (opt_verbose_level_ge(opts_of(env), 2))
    Logger_log(logger_of(env), "Initializing state vector at time %s\n", sbmc_real_k_string(i_real).c_str());
  Vec v(be_enc, info_map);
  Be_Manager_ptr mgr = v.mgr();
  be_ptr guard_input = nullptr;
  if (LastState_var != nullptr)
    guard_input = Be_Or(mgr, Be_Not(mgr, v.var(LastState_var, i_real)), be_LoopExists);
  for (node_ptr f : post_order(env, ltlspec)) {
    sbmc_node_info *info = v.info(f);
    sbmc_trans_bes *bes = sbmc_node_info_get_trans_bes(info);
    if (bes->size() <= i_real) bes->resize(i_real + 1);
    const int pd = sbmc_node_info_get_past_depth(info);
    std::vector<be_ptr> &entry = (*bes)[i_real];
    entry.assign(static_cast<size_t>(pd) + 1, nullptr);
    std::vector<node_ptr> *tv = sbmc_node_info_get_trans_vars(info);
    const int type = node_get_type(f);
    for (int d = 0; d <= pd; ++d) {
      be_ptr r;
      if (tv != nullptr) r = v.var((*tv)[static_cast<size_t>(d)], i_real);
      else if (is_atom(type)) {
        r = v.var(f, i_real);
        if (guard_input != nullptr && v.is_input(f)) r = Be_And(mgr, r, guard_input);
      } else if (type == TRUE) r = Be_Truth(mgr);
      else if (type == FALSE) r = Be_Falsity(mgr);
      else if (type == OR || type == AND) {
        be_ptr a = v.at(car(f), i_real, v.m(car(f), d));
        be_ptr b = v.at(cdr(f), i_real, v.m(cdr(f), d));
        r = type == OR ? Be_Or(mgr, a, b) : Be_And(mgr, a, b);
      } else if (type == NOT) {
        r = Be_Not(mgr, v.at(car(f), i_real, d));
        if (guard_input != nullptr && v.is_input(car(f))) r = Be_And(mgr, r, guard_input);
      } else if (type == IMPLIES || type == IFF || type == XOR || type == XNOR) {
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
      } else {
        not_implemented(env, f, "Something not implemented", __FILE__, __LINE__);
      }
      entry[static_cast<size_t>(d)] = r;
    }
  }
}

be_ptr sbmc_build_InLoop_i(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                           unsigned i_model)
{
  TamrixEnv_ptr env = env_of(be_enc);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  if (InLoop_array.size() <= i_model) InLoop_array.resize(i_model + 1, nullptr);
  const bool verbose = opt_verbose_level_ge(opts_of(env), 2);
  if (i_model == 0) {
    if (InLoop_array[0] == nullptr) {
      InLoop_array[0] = Be_Falsity(mgr);
      if (verbose) Logger_log(logger_of(env), "Constructed InLoop_%d := FALSE\n", 0);
    }
    return nullptr;
  }
  be_ptr prev = InLoop_array[i_model - 1];
  if (prev == nullptr) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Should not happen", __FILE__, __LINE__);
  be_ptr l_i = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_l_var(state_vars), sbmc_real_k(static_cast<int>(i_model)));
  be_ptr c = Be_Implies(mgr, prev, Be_Not(mgr, l_i));
  if (verbose) Logger_log(logger_of(env), "Created the constraint (InLoop_%u => !l_%u)\n", i_model - 1, i_model);
  if (InLoop_array[i_model] == nullptr) {
    InLoop_array[i_model] = Be_Or(mgr, prev, l_i);
    if (verbose) Logger_log(logger_of(env), "Constructed InLoop_%u := InLoop_%u | l_%u\n", i_model, i_model - 1, i_model);
  }
  return c;
}

be_ptr sbmc_equal_vectors_formula(BeEnc_ptr be_enc, NodeList_ptr vars, unsigned i_real, unsigned j_real)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  be_ptr r = Be_Truth(mgr);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    r = Be_And(mgr, r,
               Be_Iff(mgr, BeEnc_name_to_timed(be_enc, v, static_cast<int>(i_real)),
                      BeEnc_name_to_timed(be_enc, v, static_cast<int>(j_real))));
  }
  return r;
}

// ---- Constraints ------------------------------------------------------------------

namespace {

// Collects constraints; put at the front or appended, as each operation says.
struct Out {
  sbmc_be_list list;
  void add(be_ptr c) { list.push_back(c); }
  sbmc_be_list front_first()
  {
    std::reverse(list.begin(), list.end());
    return std::move(list);
  }
};

}  // namespace

sbmc_be_list sbmc_unroll_base(BeEnc_ptr be_enc, node_ptr ltlspec, hashPtr info_map, be_ptr be_LoopExists,
                              int do_optimization)
{
  TamrixEnv_ptr env = env_of(be_enc);
  vlog(env, 1, "Creating the base constraints\n");
  Vec v(be_enc, info_map);
  Be_Manager_ptr mgr = v.mgr();
  const unsigned E = static_cast<unsigned>(sbmc_E_state());
  Out out;
  const bool opt = do_optimization != 0;
  for (node_ptr f : post_order(env, ltlspec)) {
    const int type = node_get_type(f);
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = is_atom(type) || type == TRUE || type == FALSE ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto nextL = [&](int d) { return v.L(f, std::min(d + 1, pd)); };
    if (is_atom(type)) {
      if (tv && opt && !v.is_input(f)) out.add(Be_Iff(mgr, v.E(f, 0), v.var(f, E)));
    } else if (type == TRUE || type == FALSE) {
      if (tv && opt) out.add(Be_Iff(mgr, v.E(f, 0), type == TRUE ? Be_Truth(mgr) : Be_Falsity(mgr)));
    } else if (type == OR || type == AND) {
      if (tv && opt)
        for (int d = 0; d <= pd; ++d) {
          be_ptr a = v.E(g, v.m(g, d)), b = v.E(h, v.m(h, d));
          out.add(Be_Iff(mgr, v.E(f, d), type == OR ? Be_Or(mgr, a, b) : Be_And(mgr, a, b)));
        }
    } else if (type == NOT) {
      if (tv && opt && !v.is_input(g))
        for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.E(f, d), Be_Not(mgr, v.E(g, d))));
    } else if (type == U) {
      out.add(Be_Implies(mgr, be_LoopExists, Be_Implies(mgr, v.E(f, pd), v.auxF(h, E))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          out.add(Be_Iff(mgr, v.E(f, d), Be_Or(mgr, v.E(h, v.m(h, d)), Be_And(mgr, v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == V) {
      out.add(Be_Implies(mgr, be_LoopExists, Be_Implies(mgr, v.auxG(h, E), v.E(f, pd))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          out.add(Be_Iff(mgr, v.E(f, d), Be_And(mgr, v.E(h, v.m(h, d)), Be_Or(mgr, v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == X) {
      if (opt)
        for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.E(f, d), v.L(g, std::min(d + 1, pd))));
    } else if (type == G) {
      out.add(Be_Implies(mgr, be_LoopExists, Be_Implies(mgr, v.auxG(g, E), v.E(f, pd))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.E(f, d), Be_And(mgr, v.E(g, d), nextL(d))));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, v.E(f, d), v.E(f, d + 1)));
        out.add(Be_Implies(mgr, v.E(f, pd), v.auxG(g, E)));
      }
    } else if (type == F) {
      out.add(Be_Implies(mgr, be_LoopExists, Be_Implies(mgr, v.E(f, pd), v.auxF(g, E))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.E(f, d), Be_Or(mgr, v.E(g, d), nextL(d))));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, v.E(f, d + 1), v.E(f, d)));
        out.add(Be_Implies(mgr, v.auxF(g, E), v.E(f, pd)));
      }
    } else if (type == H) {
      if (opt)
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, v.E(f, d + 1), v.E(f, d)));
    } else if (type == O) {
      if (opt)
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, v.E(f, d), v.E(f, d + 1)));
    } else if (type == S || type == T || type == Y || type == Z) {
    } else if (type == IMPLIES || type == IFF || type == XOR || type == XNOR) {
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    } else {
      not_implemented(env, f, "Something not yet implemented\n", __FILE__, __LINE__);
    }
    // Without a loop the L copies are all false.
    if (tv)
      for (int d = 0; d <= pd; ++d) out.add(Be_Implies(mgr, Be_Not(mgr, be_LoopExists), Be_Not(mgr, v.L(f, d))));
  }
  return out.front_first();
}

sbmc_be_list sbmc_unroll_invariant_f(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, be_ptr LastState_i, be_ptr LoopExists,
                                     int do_optimization)
{
  TamrixEnv_ptr env = env_of(be_enc);
  if (opt_verbose_level_ge(opts_of(env), 2))
    Logger_log(logger_of(env), "Unrolling k-invariant future stuff at time %u\n", i_model);
  Vec v(be_enc, info_map);
  Be_Manager_ptr mgr = v.mgr();
  const unsigned E = static_cast<unsigned>(sbmc_E_state());
  const unsigned ti = real(i_model);
  const bool opt = do_optimization != 0;
  be_ptr guard_input = Be_Or(mgr, Be_Not(mgr, LastState_i), LoopExists);
  Out out;
  for (node_ptr f : post_order(env, ltlspec)) {
    const int type = node_get_type(f);
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = is_atom(type) || type == TRUE || type == FALSE ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto next = [&](node_ptr n, int d) { return v.at(n, ti + 1, d); };
    if (is_atom(type)) {
      if (tv) {
        be_ptr p = v.var(f, ti);
        if (v.is_input(f)) p = Be_And(mgr, p, guard_input);
        out.add(Be_Iff(mgr, now(f, 0), p));
      }
    } else if (type == TRUE || type == FALSE) {
      if (tv) out.add(Be_Iff(mgr, now(f, 0), type == TRUE ? Be_Truth(mgr) : Be_Falsity(mgr)));
    } else if (type == OR || type == AND) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          be_ptr a = now(g, v.m(g, d)), b = now(h, v.m(h, d));
          out.add(Be_Iff(mgr, now(f, d), type == OR ? Be_Or(mgr, a, b) : Be_And(mgr, a, b)));
        }
    } else if (type == NOT) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          be_ptr n = Be_Not(mgr, now(g, d));
          if (v.is_input(g)) n = Be_And(mgr, n, guard_input);
          out.add(Be_Iff(mgr, now(f, d), n));
        }
    } else if (type == U || type == V) {
      for (int d = 0; d <= pd; ++d) {
        be_ptr hv = now(h, v.m(h, d)), gv = now(g, v.m(g, d)), n = next(f, d);
        be_ptr r = type == U ? Be_Or(mgr, hv, Be_And(mgr, gv, n)) : Be_And(mgr, hv, Be_Or(mgr, gv, n));
        out.add(Be_Iff(mgr, now(f, d), r));
      }
    } else if (type == X) {
      for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, now(f, d), next(g, d)));
    } else if (type == G) {
      for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, now(f, d), Be_And(mgr, now(g, d), next(f, d))));
      if (opt) {
        out.add(Be_Implies(mgr, now(f, pd), v.auxG(g, ti)));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, now(f, d), now(f, d + 1))));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, now(f, d), v.E(f, d)));
      }
    } else if (type == F) {
      for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, now(f, d), Be_Or(mgr, now(g, d), next(f, d))));
      if (opt) {
        out.add(Be_Implies(mgr, v.auxF(g, ti), now(f, pd)));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, now(f, d + 1), now(f, d))));
        for (int d = 0; d < pd; ++d) out.add(Be_Implies(mgr, v.E(f, d), now(f, d)));
      }
    } else if (type == S || type == T || type == Y || type == Z || type == H || type == O) {
    } else if (type == IMPLIES || type == IFF || type == XOR || type == XNOR) {
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    } else {
      not_implemented(env, f, "Something not yet implemented\n", __FILE__, __LINE__);
    }
    sbmc_node_info *info = v.info(f);
    if (sbmc_node_info_get_aux_F_node(info) != nullptr) {
      be_ptr a = v.auxF(f, ti);
      if (i_model > 0)
        out.add(Be_Iff(mgr, a, Be_Or(mgr, v.auxF(f, ti - 1), Be_And(mgr, InLoop_i, now(f, pd)))));
      else out.add(Be_Iff(mgr, a, Be_Falsity(mgr)));
      if (opt) out.add(Be_Implies(mgr, a, v.auxF(f, E)));
    }
    if (sbmc_node_info_get_aux_G_node(info) != nullptr) {
      be_ptr a = v.auxG(f, ti);
      if (i_model > 0)
        out.add(Be_Iff(mgr, a, Be_And(mgr, v.auxG(f, ti - 1), Be_Or(mgr, Be_Not(mgr, InLoop_i), now(f, pd)))));
      else out.add(Be_Iff(mgr, a, Be_Truth(mgr)));
      if (opt) out.add(Be_Implies(mgr, v.auxG(f, E), a));
    }
    if (tv)
      for (int d = 0; d <= pd; ++d) out.add(Be_Implies(mgr, l_i, Be_Iff(mgr, v.L(f, d), now(f, d))));
  }
  return out.front_first();
}

sbmc_be_list sbmc_unroll_invariant_p(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned i_model, hashPtr info_map,
                                     be_ptr InLoop_i, be_ptr l_i, int do_optimization)
{
  TamrixEnv_ptr env = env_of(be_enc);
  vlog(env, 1, "Unrolling k-invariant past stuff at time %u\n", i_model);
  Vec v(be_enc, info_map);
  Be_Manager_ptr mgr = v.mgr();
  const unsigned ti = real(i_model);
  const bool opt = do_optimization != 0;
  Out out;
  for (node_ptr f : post_order(env, ltlspec)) {
    const int type = node_get_type(f);
    if (type != S && type != T && type != Y && type != Z && type != H && type != O) continue;
    const int pd = v.pd(f);
    node_ptr g = car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto before = [&](node_ptr n, int d) { return v.at(n, ti - 1, d); };
    // The value one step back at depth d > 0 (or the extra R' at pd).
    auto back = [&](int d, bool extra) {
      return extra ? Be_Ite(mgr, l_i, v.E(f, pd), before(f, pd)) : Be_Ite(mgr, l_i, v.E(f, d - 1), before(f, d));
    };
    auto rhs = [&](int d, bool extra) -> be_ptr {
      if (i_model == 0) {
        switch (type) {
          case S:
          case T: return v.i(h, 0, 0);
          case Y: return Be_Falsity(mgr);
          case Z: return Be_Truth(mgr);
          default: return v.i(g, 0, 0);
        }
      }
      const int dd = extra ? pd : d;
      switch (type) {
        case S:
        case T: {
          be_ptr hv = now(h, v.m(h, dd)), gv = now(g, v.m(g, dd));
          be_ptr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == S ? Be_Or(mgr, hv, Be_And(mgr, gv, b)) : Be_And(mgr, hv, Be_Or(mgr, gv, b));
        }
        case Y:
        case Z:
          if (extra) return Be_Ite(mgr, l_i, v.E(g, v.m(g, pd)), before(g, v.m(g, pd)));
          if (d == 0) return before(g, 0);
          return Be_Ite(mgr, l_i, v.E(g, d - 1), before(g, v.m(g, d)));
        default: {
          be_ptr gv = now(g, v.m(g, dd));
          be_ptr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == O ? Be_Or(mgr, gv, b) : Be_And(mgr, gv, b);
        }
      }
    };
    for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, now(f, d), rhs(d, false)));
    if (i_model > 0) out.add(Be_Iff(mgr, now(f, pd), rhs(pd, true)));
    if (opt && (type == H || type == O))
      for (int d = 0; d < pd; ++d) {
        if (type == H) {
          out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, now(f, d + 1), now(f, d))));
          out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, v.E(f, d), now(f, d))));
        } else {
          out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, now(f, d), now(f, d + 1))));
          out.add(Be_Implies(mgr, InLoop_i, Be_Implies(mgr, now(f, d), v.E(f, d))));
        }
      }
  }
  return out.front_first();
}

sbmc_be_list sbmc_unroll_invariant(BeEnc_ptr be_enc, node_ptr bltlspec, int previous_k, int new_k,
                                   state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                                   hashPtr info_map, be_ptr be_LoopExists, int opt_do_optimization)
{
  sbmc_be_list all;
  const int from = previous_k < -1 ? 0 : previous_k + 1;
  for (int i = from; i <= new_k; ++i) {
    const int ti = sbmc_real_k(i);
    be_ptr l_i = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_l_var(state_vars), ti);
    be_ptr ls_i = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_LastState_var(state_vars), ti);
    be_ptr il = InLoop_array.at(static_cast<size_t>(i));
    sbmc_be_list a = sbmc_unroll_invariant_f(be_enc, bltlspec, static_cast<unsigned>(i), info_map, il, l_i, ls_i,
                                             be_LoopExists, opt_do_optimization);
    sbmc_be_list b = sbmc_unroll_invariant_p(be_enc, bltlspec, static_cast<unsigned>(i), info_map, il, l_i,
                                             opt_do_optimization);
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

sbmc_be_list sbmc_formula_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k_model, hashPtr info_map)
{
  TamrixEnv_ptr env = env_of(be_enc);
  vlog(env, 1, "Creating the formula specific k-dependent constraints for k=%d\n", static_cast<int>(k_model));
  Vec v(be_enc, info_map);
  Be_Manager_ptr mgr = v.mgr();
  const unsigned E = static_cast<unsigned>(sbmc_E_state());
  const unsigned tk = real(k_model);
  Out out;
  for (node_ptr f : post_order(env, ltlspec)) {
    const int pd = v.pd(f);
    if (v.has_vars(f)) {
      for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.E(f, d), v.at(f, tk, d)));
      for (int d = 0; d <= pd; ++d) out.add(Be_Iff(mgr, v.at(f, tk + 1, d), v.L(f, std::min(d + 1, pd))));
    }
    sbmc_node_info *info = v.info(f);
    if (sbmc_node_info_get_aux_F_node(info) != nullptr) out.add(Be_Iff(mgr, v.auxF(f, E), v.auxF(f, tk)));
    if (sbmc_node_info_get_aux_G_node(info) != nullptr) out.add(Be_Iff(mgr, v.auxG(f, E), v.auxG(f, tk)));
  }
  return out.front_first();
}

sbmc_be_list sbmc_dependent(BeEnc_ptr be_enc, node_ptr ltlspec, unsigned k, state_vars_struct_ptr state_vars,
                            std::vector<be_ptr> &InLoop_array, be_ptr be_LoopExists, hashPtr info_map)
{
  TamrixEnv_ptr env = env_of(be_enc);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  sbmc_be_list out;
  be_ptr l_k1 = BeEnc_name_to_timed(be_enc, sbmc_state_vars_get_l_var(state_vars), sbmc_real_k(static_cast<int>(k) + 1));
  out.push_back(Be_Iff(mgr, l_k1, Be_Falsity(mgr)));
  vlog(env, 1, "Forced (l_%d <=> FALSE)\n", static_cast<int>(k) + 1);
  out.push_back(sbmc_equal_vectors_formula(be_enc, sbmc_state_vars_get_simple_path_system_vars(state_vars),
                                           static_cast<unsigned>(sbmc_E_state()), real(k)));
  vlog(env, 1, "Forced (s_E = s_%d)\n", static_cast<int>(k));
  out.push_back(Be_Iff(mgr, be_LoopExists, InLoop_array.at(k)));
  vlog(env, 1, "Forced (LoopExists <=> InLoop_%d)\n", static_cast<int>(k));
  sbmc_be_list f = sbmc_formula_dependent(be_enc, ltlspec, k, info_map);
  out.insert(out.end(), f.begin(), f.end());
  return out;
}

sbmc_be_list sbmc_SimplePaths(BeEnc_ptr be_enc, state_vars_struct_ptr state_vars, std::vector<be_ptr> &InLoop_array,
                              unsigned k)
{
  TamrixEnv_ptr env = env_of(be_enc);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  sbmc_be_list out;
  const unsigned tk = real(k);
  for (unsigned i = 0; i < k; ++i) {
    const unsigned ti = real(i);
    auto differ = [&](NodeList_ptr vars) { return Be_Not(mgr, sbmc_equal_vectors_formula(be_enc, vars, ti, tk)); };
    be_ptr il_i = InLoop_array.at(i), il_k = InLoop_array.at(k);
    be_ptr c = Be_Or(mgr, differ(sbmc_state_vars_get_simple_path_system_vars(state_vars)),
                     Be_Or(mgr, Be_Not(mgr, Be_Iff(mgr, il_i, il_k)),
                           Be_Or(mgr, differ(sbmc_state_vars_get_translation_vars_pd0(state_vars)),
                                 Be_And(mgr, Be_And(mgr, il_i, il_k),
                                        Be_Or(mgr, differ(sbmc_state_vars_get_translation_vars_pdx(state_vars)),
                                              differ(sbmc_state_vars_get_translation_vars_aux(state_vars)))))));
    out.push_back(c);
    if (opt_verbose_level_ge(opts_of(env), 2)) Logger_log(logger_of(env), "Created SimplePath_{%u,%u}\n", i, k);
  }
  return out;
}
