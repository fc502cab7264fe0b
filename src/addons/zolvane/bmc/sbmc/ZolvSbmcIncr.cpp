// The SMT SBMC encoding over timed expressions: past depths and translation
// variables, state vectors, InLoop, simple paths, and the base, invariant
// and bound-dependent constraints (Heljanko, Junttila and Latvala,
// "Incremental and complete bounded model checking for full PLTL"). Every
// walk over the formula is iterative, children before parents.
#include <algorithm>
#include <unordered_set>

#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/sbmc/ZolvSbmc.h"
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
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"

namespace {

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }
TamrixEnv_ptr env_of(ZolvEnc_ptr enc) { return EnvObject_get_environment(ENV_OBJECT(enc)); }
FILE *err_of(TamrixEnv_ptr env)
{
  return StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
}

bool verbose(TamrixEnv_ptr env, int level) { return opt_verbose_level_ge(opts_of(env), level); }

bool is_atom(int type)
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

bool is_leaf(int type) { return is_atom(type) || type == TRUE || type == FALSE || type == MOD; }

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

bool is_past(int type) { return type == Y || type == Z || type == H || type == O || type == S || type == T; }
bool not_nnf(int type) { return type == IMPLIES || type == IFF || type == XOR || type == XNOR; }

bool is_mod2(node_ptr n)
{
  node_ptr r = cdr(n);
  return r != nullptr && node_get_type(r) == NUMBER && node_get_int(r) == 2;
}

[[noreturn]] void not_implemented(TamrixEnv_ptr env, node_ptr n, const char *what)
{
  FILE *err = err_of(env);
  print_node(printer_of(env), err, n);
  std::fputs("\n", err);
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d: %s", __FILE__, __LINE__, what);
}

[[noreturn]] void non_boolean_mod(TamrixEnv_ptr env)
{
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: unexpected non-boolean mod\n", __FILE__, __LINE__,
                          "zolv_sbmc");
}

// The subformulas of f, each once, operands before the node (the right
// operand's subtree first when right_first).
std::vector<node_ptr> post_order(TamrixEnv_ptr env, node_ptr f, bool right_first = false)
{
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> work{{f, false}};
  while (!work.empty()) {
    auto [n, expanded] = work.back();
    work.pop_back();
    if (n == nullptr) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Should not happen", __FILE__, __LINE__);
    if (done.count(n) != 0) continue;
    const int type = node_get_type(n);
    if (expanded || is_leaf(type)) {
      done.insert(n);
      order.push_back(n);
      continue;
    }
    work.emplace_back(n, true);
    if (is_binary(type)) {
      if (right_first) {
        work.emplace_back(car(n), false);
        work.emplace_back(cdr(n), false);
      } else {
        work.emplace_back(cdr(n), false);
        work.emplace_back(car(n), false);
      }
    } else if (is_unary(type)) {
      work.emplace_back(car(n), false);
    } else {
      not_implemented(env, n, "Something not yet implemented\n");
    }
  }
  return order;
}

// Reads the state vectors and builds timed expressions.
class Vec {
 public:
  Vec(ZolvEnc_ptr enc, zolv_sbmc_info_map *map)
      : d_env(env_of(enc)),
        d_e(EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER))),
        d_st(BaseEnc_get_symb_table(BASE_ENC(enc))),
        d_map(map)
  {
  }
  TamrixEnv_ptr env() const { return d_env; }
  ExprMgr_ptr e() const { return d_e; }
  SymbTable_ptr st() const { return d_st; }
  zolv_sbmc_node_info *info(node_ptr f)
  {
    auto it = d_map->find(f);
    if (it == d_map->end()) ErrorMgr_internal_error(errmgr_of(d_env), "%s:%d: Should not happen", __FILE__, __LINE__);
    return it->second;
  }
  int pd(node_ptr f) { return info(f)->past_depth; }
  int m(node_ptr g, int d) { return std::min(d, pd(g)); }
  bool has_vars(node_ptr f) { return info(f)->trans_vars != nullptr; }
  node_ptr at(node_ptr f, int t, int d)
  {
    zolv_sbmc_trans_bes *bes = info(f)->trans_bes;
    if (t < 0 || static_cast<size_t>(t) >= bes->size() || (*bes)[static_cast<size_t>(t)].empty())
      ErrorMgr_internal_error(errmgr_of(d_env), "%s:%d: Should not happen", __FILE__, __LINE__);
    return (*bes)[static_cast<size_t>(t)].at(static_cast<size_t>(d));
  }
  node_ptr L(node_ptr f, int d) { return at(f, zolv_sbmc_L_state(), d); }
  node_ptr E(node_ptr f, int d) { return at(f, zolv_sbmc_E_state(), d); }
  node_ptr var(node_ptr name, int t) { return ExprMgr_attime(d_e, name, t, d_st); }
  node_ptr auxF(node_ptr f, int t) { return var(info(f)->aux_F_node, t); }
  node_ptr auxG(node_ptr f, int t) { return var(info(f)->aux_G_node, t); }
  // An atom that reads an input: its value at the last state of a
  // loop-free path is not part of the path (the trace drops it).
  bool is_input(node_ptr f)
  {
    if (!is_atom(node_get_type(f))) return false;
    auto found = d_inputs.find(f);
    if (found != d_inputs.end()) return found->second;
    bool input = false;
    if (SymbTable_is_symbol_var(d_st, f)) {
      input = SymbTable_is_symbol_input_var(d_st, f);
    } else {
      Set_t deps = Formula_GetDependencies(d_st, f, nullptr);
      for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it) && !input; it = Set_GetNextIter(it))
        input = SymbTable_is_symbol_input_var(d_st, static_cast<node_ptr>(Set_GetMember(deps, it)));
      Set_ReleaseSet(deps);
    }
    d_inputs.emplace(f, input);
    return input;
  }
  node_ptr T() const { return ExprMgr_true(d_e); }
  node_ptr F() const { return ExprMgr_false(d_e); }
  node_ptr and_(node_ptr a, node_ptr b) const { return ExprMgr_and(d_e, a, b); }
  node_ptr or_(node_ptr a, node_ptr b) const { return ExprMgr_or(d_e, a, b); }
  node_ptr not_(node_ptr a) const { return ExprMgr_not(d_e, a); }
  node_ptr iff(node_ptr a, node_ptr b) const { return ExprMgr_iff(d_e, a, b); }
  node_ptr imp(node_ptr a, node_ptr b) const { return ExprMgr_implies(d_e, a, b); }
  node_ptr ite(node_ptr c, node_ptr a, node_ptr b) const { return ExprMgr_ite(d_e, c, a, b, d_st); }

 private:
  TamrixEnv_ptr d_env;
  ExprMgr_ptr d_e;
  SymbTable_ptr d_st;
  zolv_sbmc_info_map *d_map;
  std::unordered_map<node_ptr, bool> d_inputs;
};

// Constraints of one call, built in visiting order and handed out with the
// last one first (the encoding prepends).
struct Out {
  zolv_sbmc_list list;
  TamrixEnv_ptr env;
  explicit Out(TamrixEnv_ptr e) : env(e) {}
  void add(node_ptr c)
  {
    if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), "  Adding constraint: %N\n", c);
    list.push_back(c);
  }
  zolv_sbmc_list front_first()
  {
    std::reverse(list.begin(), list.end());
    return std::move(list);
  }
};

void vlog(TamrixEnv_ptr env, int level, const char *text, int a = 0, int b = 0, int c = 0)
{
  if (verbose(env, level)) Logger_log(logger_of(env), text, a, b, c);
}

void vlog_expr(TamrixEnv_ptr env, const char *head, node_ptr e)
{
  if (!verbose(env, 2)) return;
  Logger_log(logger_of(env), "%s", head);
  if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), ": %N", e);
  Logger_log(logger_of(env), "\n");
}

}  // namespace

// ---- Formula and variables ----------------------------------------------------------

node_ptr zolv_sbmc_make_boolean_formula(TamrixEnv_ptr env, Prop_ptr prop)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(prop);
  if (fsm == nullptr) ErrorMgr_internal_error(errmgr_of(env), "the property has no scalar model");
  node_ptr f = Wff_make_not(nodes, Prop_get_flattened_expr(prop, SexpFsm_get_symb_table(fsm)));
  node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  for (node_ptr l = kept; l != nullptr; l = cdr(l))
    f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(l))));
  free_list(nodes, kept);
  if (SexpFsm_get_compassion(fsm) != nullptr)
    ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Compassion not handled", __FILE__, __LINE__);
  return Wff2Nnf(env, f);
}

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
  auto renew = [](NodeList_ptr l) {
    if (NodeList_is_empty(l)) return l;
    NodeList_destroy(l);
    return NodeList_create();
  };
  zolv_sbmc_state_vars_set_formula_state_vars(svs, renew(zolv_sbmc_state_vars_get_formula_state_vars(svs)));
  zolv_sbmc_state_vars_set_formula_input_vars(svs, renew(zolv_sbmc_state_vars_get_formula_input_vars(svs)));
  zolv_sbmc_state_vars_set_simple_path_system_vars(svs,
                                                   renew(zolv_sbmc_state_vars_get_simple_path_system_vars(svs)));
  NodeList_ptr states = zolv_sbmc_state_vars_get_formula_state_vars(svs);
  NodeList_ptr inputs = zolv_sbmc_state_vars_get_formula_input_vars(svs);
  NodeList_ptr vars = zolv_sbmc_find_formula_vars(env, st, formula);
  struct Release {
    NodeList_ptr l;
    ~Release() { NodeList_destroy(l); }
  } release{vars};
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(states, v);
    else if (SymbTable_is_symbol_input_var(st, v)) NodeList_append(inputs, v);
    else if (!SymbTable_is_symbol_frozen_var(st, v))
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Unknown variable type (nor state nor input nor frozen)",
                              __FILE__, __LINE__);
  }
  NodeList_ptr system = zolv_sbmc_state_vars_get_simple_path_system_vars(svs);
  for (NodeList_ptr from : {zolv_sbmc_state_vars_get_trans_state_vars(svs), states, inputs})
    for (ListIter_ptr it = NodeList_get_first_iter(from); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(from, it);
      if (!NodeList_belongs_to(system, v)) NodeList_append(system, v);
    }
}

// ---- LTL information ----------------------------------------------------------------------

zolv_sbmc_info_map *zolv_sbmc_init_LTL_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                            NodeList_ptr pd0, NodeList_ptr pdx, NodeList_ptr aux, int all_vars,
                                            int virtual_unrolling)
{
  if (verbose(env, 4))
    Logger_nlog(logger_of(env), printer_of(env),
                "Computing the past depth information and allocating variables for %N\n", formula);
  auto *map = new zolv_sbmc_info_map();
  struct Guard {
    zolv_sbmc_info_map *map;
    ~Guard() { zolv_sbmc_info_map_free(map); }
  } guard{map};
  FILE *log = Logger_get_stream(logger_of(env));
  unsigned counter = 0;
  auto give_vars = [&](node_ptr n, zolv_sbmc_node_info *info) {
    zolv_sbmc_allocate_trans_vars(env, info, layer, pd0, pdx, &counter);
    zolv_sbmc_print_varmap(env, log, n, info);
  };
  auto give_aux = [&](node_ptr n, bool eventually) {
    zolv_sbmc_node_info *info = map->at(n);
    node_ptr &slot = eventually ? info->aux_F_node : info->aux_G_node;
    if (slot != nullptr) return;
    slot = zolv_sbmc_1_fresh_state_var(env, layer, &counter);
    NodeList_prepend(aux, slot);
    if (eventually) zolv_sbmc_print_Fvarmap(env, log, slot, n);
    else zolv_sbmc_print_Gvarmap(env, log, slot, n);
  };
  for (node_ptr n : post_order(env, formula, true)) {
    const int type = node_get_type(n);
    if (type == MOD && !is_mod2(n)) non_boolean_mod(env);
    auto *info = zolv_sbmc_alloc_node_info();
    map->emplace(n, info);
    auto depth = [&](node_ptr c) { return map->at(c)->past_depth; };
    int pd = 0;
    bool vars = all_vars != 0;
    if (!is_leaf(type)) {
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
      if (virtual_unrolling == 0) pd = 0;
      if (type != AND && type != OR && type != NOT && !not_nnf(type)) vars = true;
    }
    info->past_depth = pd;
    if (vars) give_vars(n, info);
    switch (type) {
      case X:
      case Y:
      case Z:
        if (map->at(car(n))->trans_vars == nullptr) give_vars(car(n), map->at(car(n)));
        break;
      case U: give_aux(cdr(n), true); break;
      case V: give_aux(cdr(n), false); break;
      case G: give_aux(car(n), false); break;
      case F: give_aux(car(n), true); break;
      default: break;
    }
    if (verbose(env, 6))
      Logger_nlog(logger_of(env), printer_of(env), " The past depth of %N is %u\n", n, static_cast<unsigned>(pd));
  }
  guard.map = nullptr;
  return map;
}

// ---- State vectors -------------------------------------------------------------------------

void zolv_sbmc_init_state_vector(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, int t,
                                 node_ptr LastState_var, node_ptr LoopExists)
{
  TamrixEnv_ptr env = env_of(enc);
  if (verbose(env, 2))
    Logger_log(logger_of(env), "Initializing state vector at time %s\n", zolv_sbmc_real_k_string(t).c_str());
  Vec v(enc, map);
  node_ptr guard_input = nullptr;
  if (LastState_var != nullptr) guard_input = v.or_(v.not_(v.var(LastState_var, t)), LoopExists);
  for (node_ptr f : post_order(env, formula)) {
    zolv_sbmc_node_info *info = v.info(f);
    zolv_sbmc_trans_bes *bes = info->trans_bes;
    if (bes->size() <= static_cast<size_t>(t)) bes->resize(static_cast<size_t>(t) + 1);
    std::vector<node_ptr> &entry = (*bes)[static_cast<size_t>(t)];
    const int pd = info->past_depth;
    if (entry.empty()) entry.assign(static_cast<size_t>(pd) + 1, nullptr);
    const int type = node_get_type(f);
    for (int d = 0; d <= pd; ++d) {
      node_ptr r;
      if (info->trans_vars != nullptr) r = v.var((*info->trans_vars)[static_cast<size_t>(d)], t);
      else if (type == TRUE) r = v.T();
      else if (type == FALSE) r = v.F();
      else if (type == OR || type == AND) {
        node_ptr a = v.at(car(f), t, v.m(car(f), d)), b = v.at(cdr(f), t, v.m(cdr(f), d));
        r = type == OR ? v.or_(a, b) : v.and_(a, b);
      } else if (type == NOT) {
        r = v.not_(v.at(car(f), t, d));
        if (guard_input != nullptr && v.is_input(car(f))) r = v.and_(r, guard_input);
      } else if (is_atom(type) || (type == MOD && is_mod2(f))) {
        r = v.var(f, t);
        if (guard_input != nullptr && v.is_input(f)) r = v.and_(r, guard_input);
      } else if (not_nnf(type)) {
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
      } else if (type == MOD) {
        non_boolean_mod(env);
      } else {
        not_implemented(env, f, "Something not implemented");
      }
      entry[static_cast<size_t>(d)] = r;
      if (verbose(env, 6))
        Logger_nlog(logger_of(env), printer_of(env), "  [[%N]]_%s^%d := %N\n", f, zolv_sbmc_real_k_string(t).c_str(),
                    d, r);
    }
  }
}

// ---- Loop, simple paths, bound-dependent constraints -------------------------------------------

node_ptr zolv_sbmc_build_InLoop_i(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop, int i)
{
  TamrixEnv_ptr env = env_of(enc);
  Vec v(enc, nullptr);
  if (InLoop.size() <= static_cast<size_t>(i)) InLoop.resize(static_cast<size_t>(i) + 1, nullptr);
  if (i == 0) {
    if (InLoop[0] == nullptr) {
      InLoop[0] = v.F();
      vlog_expr(env, "Constructed InLoop_0 := FALSE", InLoop[0]);
    }
    return nullptr;
  }
  node_ptr prev = InLoop.at(static_cast<size_t>(i) - 1);
  if (prev == nullptr) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Should not happen", __FILE__, __LINE__);
  node_ptr l_i = v.var(zolv_sbmc_state_vars_get_l_var(svs), zolv_sbmc_real_k(i));
  node_ptr c = v.imp(prev, v.not_(l_i));
  vlog_expr(env, ("Created the constraint (InLoop_" + std::to_string(i - 1) + " => !l_" + std::to_string(i) + ")").c_str(),
            c);
  if (InLoop[static_cast<size_t>(i)] == nullptr) {
    InLoop[static_cast<size_t>(i)] = v.or_(prev, l_i);
    vlog_expr(env,
              ("Constructed InLoop_" + std::to_string(i) + " := InLoop_" + std::to_string(i - 1) + " | l_" +
               std::to_string(i))
                  .c_str(),
              InLoop[static_cast<size_t>(i)]);
  }
  return c;
}

node_ptr zolv_sbmc_equal_vectors_formula(ZolvEnc_ptr enc, NodeList_ptr vars, int t1, int t2)
{
  Vec v(enc, nullptr);
  node_ptr r = v.T();
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr x = NodeList_get_elem_at(vars, it);
    node_ptr a = v.var(x, t1), b = v.var(x, t2);
    const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(v.st(), x));
    r = v.and_(r, boolean ? v.iff(a, b) : ExprMgr_equal(v.e(), a, b, v.st()));
  }
  return r;
}

zolv_sbmc_list zolv_sbmc_SimplePaths(ZolvEnc_ptr enc, zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                     int k)
{
  TamrixEnv_ptr env = env_of(enc);
  Vec v(enc, nullptr);
  zolv_sbmc_list out;
  const int tk = zolv_sbmc_real_k(k);
  node_ptr il_k = InLoop.at(static_cast<size_t>(k));
  for (int i = 0; i < k; ++i) {
    const int ti = zolv_sbmc_real_k(i);
    auto differ = [&](NodeList_ptr vars) { return v.not_(zolv_sbmc_equal_vectors_formula(enc, vars, ti, tk)); };
    node_ptr il_i = InLoop.at(static_cast<size_t>(i));
    node_ptr c = v.or_(
        differ(zolv_sbmc_state_vars_get_simple_path_system_vars(svs)),
        v.or_(v.not_(v.iff(il_i, il_k)),
              v.or_(differ(zolv_sbmc_state_vars_get_translation_vars_pd0(svs)),
                    v.and_(v.and_(il_i, il_k), v.or_(differ(zolv_sbmc_state_vars_get_translation_vars_pdx(svs)),
                                                     differ(zolv_sbmc_state_vars_get_translation_vars_aux(svs)))))));
    out.push_back(c);
    vlog_expr(env, ("Created SimplePath_{" + std::to_string(i) + "," + std::to_string(k) + "}").c_str(), c);
  }
  return out;
}

zolv_sbmc_list zolv_sbmc_formula_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_info_map *map)
{
  TamrixEnv_ptr env = env_of(enc);
  if (verbose(env, 2)) {
    Logger_log(logger_of(env), "Creating the formula specific k-dependent constraints for k=%d\n", k);
    std::fflush(Logger_get_stream(logger_of(env)));
  }
  Vec v(enc, map);
  const int E = zolv_sbmc_E_state();
  const int tk = zolv_sbmc_real_k(k);
  Out out(env);
  for (node_ptr f : post_order(env, formula)) {
    const int type = node_get_type(f);
    if (not_nnf(type)) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    if (type == MOD && !is_mod2(f)) non_boolean_mod(env);
    const int pd = v.pd(f);
    if (v.has_vars(f)) {
      for (int d = 0; d <= pd; ++d) out.add(v.iff(v.E(f, d), v.at(f, tk, d)));
      for (int d = 0; d <= pd; ++d) out.add(v.iff(v.at(f, tk + 1, d), v.L(f, std::min(d + 1, pd))));
    }
    zolv_sbmc_node_info *info = v.info(f);
    if (info->aux_F_node != nullptr) out.add(v.iff(v.auxF(f, E), v.auxF(f, tk)));
    if (info->aux_G_node != nullptr) out.add(v.iff(v.auxG(f, E), v.auxG(f, tk)));
  }
  return out.front_first();
}

zolv_sbmc_list zolv_sbmc_dependent(ZolvEnc_ptr enc, node_ptr formula, int k, zolv_sbmc_state_vars_ptr svs,
                                   std::vector<node_ptr> &InLoop, node_ptr LoopExists, zolv_sbmc_info_map *map)
{
  TamrixEnv_ptr env = env_of(enc);
  Vec v(enc, map);
  zolv_sbmc_list out;
  out.push_back(v.iff(v.var(zolv_sbmc_state_vars_get_l_var(svs), zolv_sbmc_real_k(k + 1)), v.F()));
  vlog_expr(env, ("Forced (l_" + std::to_string(k + 1) + " <=> FALSE)").c_str(), out.back());
  out.push_back(zolv_sbmc_equal_vectors_formula(enc, zolv_sbmc_state_vars_get_simple_path_system_vars(svs),
                                                zolv_sbmc_E_state(), zolv_sbmc_real_k(k)));
  vlog_expr(env, ("Forced (s_E = s_" + std::to_string(k) + ")").c_str(), out.back());
  out.push_back(v.iff(LoopExists, InLoop.at(static_cast<size_t>(k))));
  vlog_expr(env, ("Forced (LoopExists <=> InLoop_" + std::to_string(k) + ")").c_str(), out.back());
  zolv_sbmc_list f = zolv_sbmc_formula_dependent(enc, formula, k, map);
  out.insert(out.end(), f.begin(), f.end());
  return out;
}

// ---- Base and invariant constraints ----------------------------------------------------------------

zolv_sbmc_list zolv_sbmc_unroll_base(ZolvEnc_ptr enc, node_ptr formula, zolv_sbmc_info_map *map, node_ptr LoopExists,
                                     int optimise)
{
  TamrixEnv_ptr env = env_of(enc);
  vlog(env, 2, "Creating the base constraints\n");
  Vec v(enc, map);
  const int E = zolv_sbmc_E_state();
  const bool opt = optimise != 0;
  Out out(env);
  for (node_ptr f : post_order(env, formula)) {
    const int type = node_get_type(f);
    if (type == MOD)
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d:%s: unexpected mod operator\n", __FILE__, __LINE__,
                              "zolv_sbmc_unroll_base");
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = is_leaf(type) ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto nextL = [&](int d) { return v.L(f, std::min(d + 1, pd)); };
    if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), " Translating formula %N at timestep E\n", f);
    if (is_atom(type)) {
      if (tv && opt && !v.is_input(f)) out.add(v.iff(v.E(f, 0), v.var(f, E)));
    } else if (type == TRUE || type == FALSE) {
      if (tv && opt) out.add(v.iff(v.E(f, 0), type == TRUE ? v.T() : v.F()));
    } else if (type == OR || type == AND) {
      if (tv && opt)
        for (int d = 0; d <= pd; ++d) {
          node_ptr a = v.E(g, v.m(g, d)), b = v.E(h, v.m(h, d));
          out.add(v.iff(v.E(f, d), type == OR ? v.or_(a, b) : v.and_(a, b)));
        }
    } else if (type == NOT) {
      if (tv && opt && !v.is_input(g))
        for (int d = 0; d <= pd; ++d) out.add(v.iff(v.E(f, d), v.not_(v.E(g, d))));
    } else if (type == U) {
      out.add(v.imp(LoopExists, v.imp(v.E(f, pd), v.auxF(h, E))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          out.add(v.iff(v.E(f, d), v.or_(v.E(h, v.m(h, d)), v.and_(v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == V) {
      out.add(v.imp(LoopExists, v.imp(v.auxG(h, E), v.E(f, pd))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          out.add(v.iff(v.E(f, d), v.and_(v.E(h, v.m(h, d)), v.or_(v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == X) {
      if (opt)
        for (int d = 0; d <= pd; ++d) out.add(v.iff(v.E(f, d), v.L(g, std::min(d + 1, pd))));
    } else if (type == G) {
      out.add(v.imp(LoopExists, v.imp(v.auxG(g, E), v.E(f, pd))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) out.add(v.iff(v.E(f, d), v.and_(v.E(g, v.m(g, d)), nextL(d))));
        for (int d = 0; d < pd; ++d) out.add(v.imp(v.E(f, d), v.E(f, d + 1)));
        out.add(v.imp(v.E(f, pd), v.auxG(g, E)));
      }
    } else if (type == F) {
      out.add(v.imp(LoopExists, v.imp(v.E(f, pd), v.auxF(g, E))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) out.add(v.iff(v.E(f, d), v.or_(v.E(g, v.m(g, d)), nextL(d))));
        for (int d = 0; d < pd; ++d) out.add(v.imp(v.E(f, d + 1), v.E(f, d)));
        out.add(v.imp(v.auxF(g, E), v.E(f, pd)));
      }
    } else if (type == H) {
      if (opt)
        for (int d = 0; d < pd; ++d) out.add(v.imp(v.E(f, d + 1), v.E(f, d)));
    } else if (type == O) {
      if (opt)
        for (int d = 0; d < pd; ++d) out.add(v.imp(v.E(f, d), v.E(f, d + 1)));
    } else if (type == S || type == T || type == Y || type == Z) {
    } else if (not_nnf(type)) {
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    } else {
      not_implemented(env, f, "Something not yet implemented\n");
    }
  }
  // Without a loop the L copies are all false.
  for (node_ptr f : post_order(env, formula))
    if (v.has_vars(f))
      for (int d = 0; d <= v.pd(f); ++d) out.add(v.imp(v.not_(LoopExists), v.not_(v.L(f, d))));
  return out.front_first();
}

namespace {

// The future part of model time i, then the aux and binding-to-L steps.
zolv_sbmc_list unroll_future(ZolvEnc_ptr enc, node_ptr formula, int i, zolv_sbmc_info_map *map, node_ptr InLoop_i,
                             node_ptr l_i, node_ptr LastState_i, node_ptr LoopExists, bool opt, bool propositional)
{
  TamrixEnv_ptr env = env_of(enc);
  if (propositional) {
    if (verbose(env, 2)) std::fprintf(err_of(env), "Unrolling k-invariant propositional stuff at time %u\n",
                                      static_cast<unsigned>(i));
  } else {
    vlog(env, 2, "Unrolling k-invariant future stuff at time %u\n", i);
  }
  Vec v(enc, map);
  const int E = zolv_sbmc_E_state();
  const int ti = zolv_sbmc_real_k(i);
  node_ptr guard_input = propositional ? nullptr : v.or_(v.not_(LastState_i), LoopExists);
  Out out(env);
  for (node_ptr f : post_order(env, formula)) {
    const int type = node_get_type(f);
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = is_leaf(type) ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto next = [&](node_ptr n, int d) { return v.at(n, ti + 1, d); };
    if (verbose(env, 6))
      Logger_nlog(logger_of(env), printer_of(env), " Translating formula %N at timestep %u\n", f,
                  static_cast<unsigned>(i));
    if (is_atom(type) || type == MOD) {
      if (type == MOD && !is_mod2(f)) non_boolean_mod(env);
      if (tv) {
        node_ptr p = v.var(f, ti);
        if (guard_input != nullptr && v.is_input(f)) p = v.and_(p, guard_input);
        out.add(v.iff(now(f, 0), p));
      }
    } else if (type == TRUE || type == FALSE) {
      if (tv) out.add(v.iff(now(f, 0), type == TRUE ? v.T() : v.F()));
    } else if (type == OR || type == AND) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          node_ptr a = now(g, v.m(g, d)), b = now(h, v.m(h, d));
          out.add(v.iff(now(f, d), type == OR ? v.or_(a, b) : v.and_(a, b)));
        }
    } else if (type == NOT) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          node_ptr n = v.not_(now(g, d));
          if (guard_input != nullptr && v.is_input(g)) n = v.and_(n, guard_input);
          out.add(v.iff(now(f, d), n));
        }
    } else if (propositional) {
      if (not_nnf(type)) ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
      if (!is_binary(type) && !is_unary(type)) not_implemented(env, f, "Something not yet implemented\n");
    } else if (type == U || type == V) {
      for (int d = 0; d <= pd; ++d) {
        node_ptr hv = now(h, v.m(h, d)), gv = now(g, v.m(g, d)), n = next(f, d);
        out.add(v.iff(now(f, d), type == U ? v.or_(hv, v.and_(gv, n)) : v.and_(hv, v.or_(gv, n))));
      }
    } else if (type == X) {
      for (int d = 0; d <= pd; ++d) out.add(v.iff(now(f, d), next(g, v.m(g, d))));
    } else if (type == G) {
      for (int d = 0; d <= pd; ++d) out.add(v.iff(now(f, d), v.and_(now(g, v.m(g, d)), next(f, d))));
      if (opt) {
        out.add(v.imp(now(f, pd), v.auxG(g, ti)));
        for (int d = 0; d < pd; ++d) out.add(v.imp(InLoop_i, v.imp(now(f, d), now(f, d + 1))));
        for (int d = 0; d < pd; ++d) out.add(v.imp(now(f, d), v.E(f, d)));
      }
    } else if (type == F) {
      for (int d = 0; d <= pd; ++d) out.add(v.iff(now(f, d), v.or_(now(g, v.m(g, d)), next(f, d))));
      if (opt) {
        out.add(v.imp(v.auxF(g, ti), now(f, pd)));
        for (int d = 0; d < pd; ++d) out.add(v.imp(InLoop_i, v.imp(now(f, d + 1), now(f, d))));
        for (int d = 0; d < pd; ++d) out.add(v.imp(v.E(f, d), now(f, d)));
      }
    } else if (is_past(type)) {
    } else if (not_nnf(type)) {
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
    } else {
      not_implemented(env, f, "Something not yet implemented\n");
    }
    zolv_sbmc_node_info *info = v.info(f);
    if (info->aux_F_node != nullptr) {
      if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), " Doing <<F f>> translation for %N\n", f);
      node_ptr a = v.auxF(f, ti);
      if (i > 0) out.add(v.iff(a, v.or_(v.auxF(f, ti - 1), v.and_(InLoop_i, now(f, pd)))));
      else out.add(v.iff(a, v.F()));
      if (opt) out.add(v.imp(a, v.auxF(f, E)));
    }
    if (info->aux_G_node != nullptr) {
      if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), " Doing <<G f>> translation for %N\n", f);
      node_ptr a = v.auxG(f, ti);
      if (i > 0) out.add(v.iff(a, v.and_(v.auxG(f, ti - 1), v.or_(v.not_(InLoop_i), now(f, pd)))));
      else out.add(v.iff(a, v.T()));
      if (opt) out.add(v.imp(v.auxG(f, E), a));
    }
    if (tv) {
      if (verbose(env, 6)) Logger_nlog(logger_of(env), printer_of(env), " Doing binding to L for %N\n", f);
      for (int d = 0; d <= pd; ++d) out.add(v.imp(l_i, v.iff(v.L(f, d), now(f, d))));
    }
  }
  return out.front_first();
}

zolv_sbmc_list unroll_past(ZolvEnc_ptr enc, node_ptr formula, int i, zolv_sbmc_info_map *map, node_ptr InLoop_i,
                           node_ptr l_i, bool opt)
{
  TamrixEnv_ptr env = env_of(enc);
  vlog(env, 2, "Unrolling k-invariant past stuff at time %u\n", i);
  Vec v(enc, map);
  const int ti = zolv_sbmc_real_k(i);
  Out out(env);
  for (node_ptr f : post_order(env, formula)) {
    const int type = node_get_type(f);
    if (type == MOD && !is_mod2(f)) non_boolean_mod(env);
    if (!is_past(type)) continue;
    const int pd = v.pd(f);
    node_ptr g = car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto before = [&](node_ptr n, int d) { return v.at(n, ti - 1, d); };
    // One step back at depth d > 0 (from E one unrolling lower at a
    // loop-selected time), or at the top depth when extra.
    auto back = [&](int d, bool extra) {
      return extra ? v.ite(l_i, v.E(f, pd), before(f, pd)) : v.ite(l_i, v.E(f, d - 1), before(f, d));
    };
    auto rhs = [&](int d, bool extra) -> node_ptr {
      if (i == 0) {
        switch (type) {
          case S:
          case T: return v.at(h, zolv_sbmc_real_k(0), 0);
          case Y: return v.F();
          case Z: return v.T();
          default: return v.at(g, zolv_sbmc_real_k(0), 0);
        }
      }
      const int dd = extra ? pd : d;
      switch (type) {
        case S:
        case T: {
          node_ptr hv = now(h, v.m(h, dd)), gv = now(g, v.m(g, dd));
          node_ptr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == S ? v.or_(hv, v.and_(gv, b)) : v.and_(hv, v.or_(gv, b));
        }
        case Y:
        case Z:
          if (extra) return v.ite(l_i, v.E(g, v.m(g, pd)), before(g, v.m(g, pd)));
          if (d == 0) return before(g, 0);
          return v.ite(l_i, v.E(g, v.m(g, d - 1)), before(g, v.m(g, d)));
        default: {
          node_ptr gv = now(g, v.m(g, dd));
          node_ptr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == O ? v.or_(gv, b) : v.and_(gv, b);
        }
      }
    };
    for (int d = 0; d <= pd; ++d) out.add(v.iff(now(f, d), rhs(d, false)));
    if (i > 0) out.add(v.iff(now(f, pd), rhs(pd, true)));
    if (opt && (type == H || type == O))
      for (int d = 0; d < pd; ++d) {
        if (type == H) {
          out.add(v.imp(InLoop_i, v.imp(now(f, d + 1), now(f, d))));
          out.add(v.imp(InLoop_i, v.imp(v.E(f, d), now(f, d))));
        } else {
          out.add(v.imp(InLoop_i, v.imp(now(f, d), now(f, d + 1))));
          out.add(v.imp(InLoop_i, v.imp(now(f, d), v.E(f, d))));
        }
      }
  }
  return out.front_first();
}

}  // namespace

zolv_sbmc_list zolv_sbmc_unroll_invariant(ZolvEnc_ptr enc, node_ptr formula, int previous_k, int k,
                                          zolv_sbmc_state_vars_ptr svs, std::vector<node_ptr> &InLoop,
                                          zolv_sbmc_info_map *map, node_ptr LoopExists, int optimise)
{
  Vec v(enc, map);
  zolv_sbmc_list all;
  const int from = previous_k < -1 ? 0 : previous_k + 1;
  for (int i = from; i <= k; ++i) {
    const int ti = zolv_sbmc_real_k(i);
    node_ptr l_i = v.var(zolv_sbmc_state_vars_get_l_var(svs), ti);
    node_ptr ls_i = v.var(zolv_sbmc_state_vars_get_LastState_var(svs), ti);
    node_ptr il = InLoop.at(static_cast<size_t>(i));
    zolv_sbmc_list a = unroll_future(enc, formula, i, map, il, l_i, ls_i, LoopExists, optimise != 0, false);
    zolv_sbmc_list b = unroll_past(enc, formula, i, map, il, l_i, optimise != 0);
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

zolv_sbmc_list zolv_sbmc_unroll_invariant_propositional(ZolvEnc_ptr enc, node_ptr formula, int i,
                                                        zolv_sbmc_info_map *map, node_ptr InLoop_i, node_ptr l_i,
                                                        int optimise)
{
  return unroll_future(enc, formula, i, map, InLoop_i, l_i, nullptr, nullptr, optimise != 0, true);
}
