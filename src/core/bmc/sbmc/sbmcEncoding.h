// The incremental SBMC encoding written once over an expression kind (the
// linear encoding of Heljanko, Junttila and Latvala, "Incremental and
// complete bounded model checking for full PLTL"): past depths and
// translation variables, state vectors, InLoop, simple paths, and the base,
// invariant and bound-dependent constraints. The BE engine instantiates it
// over BE literals, the SMT engine over timed expressions. Every walk over
// the formula is iterative, operands before the node.
//
// A kind K provides:
//   expr                          the expression handle (a pointer type)
//   env()                         the environment
//   T() F() and_ or_ not_ iff imp ite, var(name, t), equal_var(name, t1, t2)
//   is_input(f)                   whether the leaf f reads an input variable
//   static counter_key()          the key of the engine's variable counter
//   static is_atom(type), is_leaf(type)
//   static boolean_mod(env, f)    whether f is a Boolean leaf beyond the
//                                 atoms (an error for one it cannot take)
//   static check(env, phase, f)   the engine's own refusals, per phase
//   static details(env)           whether the per-constraint trace is on
//   static print_varmap(env, f, info), print_auxmap(env, eventually, var, f)
//   static constexpr bool loop_free_last: the "no loop, no L copy"
//                                 constraints after the whole walk (else
//                                 with each subformula)
#ifndef QORVY_CORE_BMC_SBMC_SBMCENCODING_H
#define QORVY_CORE_BMC_SBMC_SBMCENCODING_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace sbmc_encoding {

enum class Phase { Info, Base, Past, Dependent };

inline ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
inline Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
inline MasterPrinter_ptr printer_of(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}
inline bool verbose(TamrixEnv_ptr env, int level)
{
  return opt_verbose_level_ge(OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)), level);
}

inline bool is_binary(int type)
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

inline bool is_unary(int type)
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

inline bool is_past(int type) { return type == Y || type == Z || type == H || type == O || type == S || type == T; }
inline bool not_nnf(int type) { return type == IMPLIES || type == IFF || type == XOR || type == XNOR; }

[[noreturn]] inline void not_implemented(TamrixEnv_ptr env, node_ptr n, const char *what)
{
  FILE *err = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  print_node(printer_of(env), err, n);
  std::fputs("\n", err);
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d: %s", __FILE__, __LINE__, what);
}

[[noreturn]] inline void should_not_happen(TamrixEnv_ptr env)
{
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Should not happen", __FILE__, __LINE__);
}

[[noreturn]] inline void not_in_nnf(TamrixEnv_ptr env)
{
  ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Formula not in NNF\n", __FILE__, __LINE__);
}

// The subformulas of f, each once, operands before the node (the right
// operand's subtree first when right_first).
template <class K>
std::vector<node_ptr> post_order(TamrixEnv_ptr env, node_ptr f, bool right_first = false)
{
  std::vector<node_ptr> order;
  std::unordered_set<node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> work{{f, false}};
  while (!work.empty()) {
    auto [n, expanded] = work.back();
    work.pop_back();
    if (n == nullptr) should_not_happen(env);
    if (done.count(n) != 0) continue;
    const int type = node_get_type(n);
    if (expanded || K::is_leaf(type)) {
      done.insert(n);
      order.push_back(n);
      continue;
    }
    work.emplace_back(n, true);
    if (is_binary(type)) {
      work.emplace_back(right_first ? car(n) : cdr(n), false);
      work.emplace_back(right_first ? cdr(n) : car(n), false);
    } else if (is_unary(type)) {
      work.emplace_back(car(n), false);
    } else {
      not_implemented(env, n, "Something not yet implemented\n");
    }
  }
  return order;
}

// The LTL information of the formula: a new map (sbmc_info_map_free), the
// translation variables declared in the layer and put in front of the
// three lists.
template <class K>
SbmcInfoMap<typename K::expr> *ltl_info(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula, NodeList_ptr pd0,
                                        NodeList_ptr pdx, NodeList_ptr aux, bool all_vars, bool virtual_unrolling)
{
  using info_t = SbmcNodeInfo<typename K::expr>;
  if (verbose(env, 4))
    Logger_nlog(logger_of(env), printer_of(env),
                "Computing the past depth information and allocating variables for %N\n", formula);
  auto *map = new SbmcInfoMap<typename K::expr>();
  struct Guard {
    SbmcInfoMap<typename K::expr> *map;
    ~Guard() { sbmc_info_map_free(map); }
  } guard{map};
  unsigned counter = 0;
  auto give_vars = [&](node_ptr n, info_t *info) {
    sbmc_give_trans_vars(env, K::counter_key(), info, layer, pd0, pdx, &counter);
    K::print_varmap(env, n, info);
  };
  auto give_aux = [&](node_ptr n, bool eventually) {
    info_t *info = map->at(n);
    node_ptr &slot = eventually ? info->aux_F_node : info->aux_G_node;
    if (slot != nullptr) return;
    slot = sbmc_numbered_fresh_state_vars(env, K::counter_key(), layer, 1, &counter)[0];
    NodeList_prepend(aux, slot);
    K::print_auxmap(env, eventually, slot, n);
  };
  for (node_ptr n : post_order<K>(env, formula, true)) {
    const int type = node_get_type(n);
    K::check(env, Phase::Info, n);
    auto *info = sbmc_node_info_new<typename K::expr>();
    map->emplace(n, info);
    auto depth = [&](node_ptr c) { return map->at(c)->past_depth; };
    int pd = 0;
    bool vars = all_vars;
    if (!K::is_leaf(type)) {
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
      if (!virtual_unrolling) pd = 0;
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

// The state vectors read at time indices, and the constraints of one call.
template <class K>
class Vectors {
 public:
  using expr = typename K::expr;
  using info_t = SbmcNodeInfo<expr>;

  Vectors(K &k, SbmcInfoMap<expr> *map) : d_k(k), d_map(map), d_env(k.env()) {}
  TamrixEnv_ptr env() const { return d_env; }
  info_t *info(node_ptr f)
  {
    auto it = d_map->find(f);
    if (it == d_map->end()) should_not_happen(d_env);
    return it->second;
  }
  int pd(node_ptr f) { return info(f)->past_depth; }
  int m(node_ptr g, int d) { return std::min(d, pd(g)); }
  bool has_vars(node_ptr f) { return info(f)->trans_vars != nullptr; }
  expr at(node_ptr f, int t, int d)
  {
    std::vector<std::vector<expr>> *bes = info(f)->trans_bes;
    if (t < 0 || static_cast<size_t>(t) >= bes->size() || (*bes)[static_cast<size_t>(t)].empty())
      should_not_happen(d_env);
    return (*bes)[static_cast<size_t>(t)].at(static_cast<size_t>(d));
  }
  expr L(node_ptr f, int d) { return at(f, sbmc_L_state(), d); }
  expr E(node_ptr f, int d) { return at(f, sbmc_E_state(), d); }
  expr auxF(node_ptr f, int t) { return d_k.var(info(f)->aux_F_node, t); }
  expr auxG(node_ptr f, int t) { return d_k.var(info(f)->aux_G_node, t); }

  // Built in visiting order and handed out with the last one first (the
  // encoding prepends).
  void add(expr c)
  {
    if (K::details(d_env)) Logger_nlog(logger_of(d_env), printer_of(d_env), "  Adding constraint: %N\n", c);
    d_out.push_back(c);
  }
  std::vector<expr> front_first()
  {
    std::reverse(d_out.begin(), d_out.end());
    return std::move(d_out);
  }

 private:
  K &d_k;
  SbmcInfoMap<expr> *d_map;
  TamrixEnv_ptr d_env;
  std::vector<expr> d_out;
};

// "head", and at the detailed level the expression after it.
template <class K>
void note(TamrixEnv_ptr env, const std::string &head, typename K::expr e)
{
  if (!verbose(env, 2)) return;
  Logger_log(logger_of(env), "%s", head.c_str());
  if (K::details(env)) Logger_nlog(logger_of(env), printer_of(env), ": %N", e);
  Logger_log(logger_of(env), "\n");
}

template <class K>
void init_state_vector(K &k, node_ptr formula, SbmcInfoMap<typename K::expr> *map, int t, node_ptr LastState_var,
                       typename K::expr LoopExists)
{
  using expr = typename K::expr;
  TamrixEnv_ptr env = k.env();
  const std::string when = sbmc_real_k_string(static_cast<unsigned>(t));
  if (verbose(env, 2)) Logger_log(logger_of(env), "Initializing state vector at time %s\n", when.c_str());
  Vectors<K> v(k, map);
  expr guard_input{};
  if (LastState_var != nullptr) guard_input = k.or_(k.not_(k.var(LastState_var, t)), LoopExists);
  for (node_ptr f : post_order<K>(env, formula)) {
    SbmcNodeInfo<expr> *info = v.info(f);
    std::vector<std::vector<expr>> *bes = info->trans_bes;
    if (bes->size() <= static_cast<size_t>(t)) bes->resize(static_cast<size_t>(t) + 1);
    std::vector<expr> &entry = (*bes)[static_cast<size_t>(t)];
    const int pd = info->past_depth;
    if (entry.empty()) entry.assign(static_cast<size_t>(pd) + 1, expr{});
    const int type = node_get_type(f);
    for (int d = 0; d <= pd; ++d) {
      expr r;
      if (info->trans_vars != nullptr) r = k.var((*info->trans_vars)[static_cast<size_t>(d)], t);
      else if (K::is_atom(type) || K::boolean_mod(env, f)) {
        r = k.var(f, t);
        if (guard_input != nullptr && k.is_input(f)) r = k.and_(r, guard_input);
      } else if (type == TRUE) r = k.T();
      else if (type == FALSE) r = k.F();
      else if (type == OR || type == AND) {
        expr a = v.at(car(f), t, v.m(car(f), d)), b = v.at(cdr(f), t, v.m(cdr(f), d));
        r = type == OR ? k.or_(a, b) : k.and_(a, b);
      } else if (type == NOT) {
        r = k.not_(v.at(car(f), t, d));
        if (guard_input != nullptr && k.is_input(car(f))) r = k.and_(r, guard_input);
      } else if (not_nnf(type)) {
        not_in_nnf(env);
      } else {
        not_implemented(env, f, "Something not implemented");
      }
      entry[static_cast<size_t>(d)] = r;
      if (K::details(env))
        Logger_nlog(logger_of(env), printer_of(env), "  [[%N]]_%s^%d := %N\n", f, when.c_str(), d, r);
    }
  }
}

// Extends InLoop to model time i; the step's constraint (InLoop_{i-1} =>
// !l_i), none at i = 0.
template <class K>
typename K::expr build_InLoop_i(K &k, state_vars_struct_ptr svs, std::vector<typename K::expr> &InLoop, int i)
{
  TamrixEnv_ptr env = k.env();
  if (InLoop.size() <= static_cast<size_t>(i)) InLoop.resize(static_cast<size_t>(i) + 1, nullptr);
  if (i == 0) {
    if (InLoop[0] == nullptr) {
      InLoop[0] = k.F();
      note<K>(env, "Constructed InLoop_0 := FALSE", InLoop[0]);
    }
    return nullptr;
  }
  typename K::expr prev = InLoop.at(static_cast<size_t>(i) - 1);
  if (prev == nullptr) should_not_happen(env);
  typename K::expr l_i = k.var(sbmc_state_vars_get_l_var(svs), sbmc_real_k(i));
  typename K::expr c = k.imp(prev, k.not_(l_i));
  const std::string now = std::to_string(i), before = std::to_string(i - 1);
  note<K>(env, "Created the constraint (InLoop_" + before + " => !l_" + now + ")", c);
  if (InLoop[static_cast<size_t>(i)] == nullptr) {
    InLoop[static_cast<size_t>(i)] = k.or_(prev, l_i);
    note<K>(env, "Constructed InLoop_" + now + " := InLoop_" + before + " | l_" + now, InLoop[static_cast<size_t>(i)]);
  }
  return c;
}

template <class K>
typename K::expr equal_vectors(K &k, NodeList_ptr vars, int t1, int t2)
{
  typename K::expr r = k.T();
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it))
    r = k.and_(r, k.equal_var(NodeList_get_elem_at(vars, it), t1, t2));
  return r;
}

template <class K>
std::vector<typename K::expr> simple_paths(K &k, state_vars_struct_ptr svs, std::vector<typename K::expr> &InLoop,
                                           int bound)
{
  using expr = typename K::expr;
  std::vector<expr> out;
  const int tk = sbmc_real_k(bound);
  for (int i = 0; i < bound; ++i) {
    const int ti = sbmc_real_k(i);
    auto differ = [&](NodeList_ptr vars) { return k.not_(equal_vectors(k, vars, ti, tk)); };
    expr il_i = InLoop.at(static_cast<size_t>(i)), il_k = InLoop.at(static_cast<size_t>(bound));
    expr c = k.or_(differ(sbmc_state_vars_get_simple_path_system_vars(svs)),
                   k.or_(k.not_(k.iff(il_i, il_k)),
                         k.or_(differ(sbmc_state_vars_get_translation_vars_pd0(svs)),
                               k.and_(k.and_(il_i, il_k),
                                      k.or_(differ(sbmc_state_vars_get_translation_vars_pdx(svs)),
                                            differ(sbmc_state_vars_get_translation_vars_aux(svs)))))));
    out.push_back(c);
    note<K>(k.env(), "Created SimplePath_{" + std::to_string(i) + "," + std::to_string(bound) + "}", c);
  }
  return out;
}

template <class K>
std::vector<typename K::expr> formula_dependent(K &k, node_ptr formula, int bound, SbmcInfoMap<typename K::expr> *map)
{
  TamrixEnv_ptr env = k.env();
  if (verbose(env, 2)) {
    Logger_log(logger_of(env), "Creating the formula specific k-dependent constraints for k=%d\n", bound);
    std::fflush(Logger_get_stream(logger_of(env)));
  }
  Vectors<K> v(k, map);
  const int E = sbmc_E_state();
  const int tk = sbmc_real_k(bound);
  for (node_ptr f : post_order<K>(env, formula)) {
    K::check(env, Phase::Dependent, f);
    const int pd = v.pd(f);
    if (v.has_vars(f)) {
      for (int d = 0; d <= pd; ++d) v.add(k.iff(v.E(f, d), v.at(f, tk, d)));
      for (int d = 0; d <= pd; ++d) v.add(k.iff(v.at(f, tk + 1, d), v.L(f, std::min(d + 1, pd))));
    }
    if (v.info(f)->aux_F_node != nullptr) v.add(k.iff(v.auxF(f, E), v.auxF(f, tk)));
    if (v.info(f)->aux_G_node != nullptr) v.add(k.iff(v.auxG(f, E), v.auxG(f, tk)));
  }
  return v.front_first();
}

template <class K>
std::vector<typename K::expr> dependent(K &k, node_ptr formula, int bound, state_vars_struct_ptr svs,
                                        std::vector<typename K::expr> &InLoop, typename K::expr LoopExists,
                                        SbmcInfoMap<typename K::expr> *map)
{
  TamrixEnv_ptr env = k.env();
  std::vector<typename K::expr> out;
  out.push_back(k.iff(k.var(sbmc_state_vars_get_l_var(svs), sbmc_real_k(bound + 1)), k.F()));
  note<K>(env, "Forced (l_" + std::to_string(bound + 1) + " <=> FALSE)", out.back());
  out.push_back(equal_vectors(k, sbmc_state_vars_get_simple_path_system_vars(svs), sbmc_E_state(), sbmc_real_k(bound)));
  note<K>(env, "Forced (s_E = s_" + std::to_string(bound) + ")", out.back());
  out.push_back(k.iff(LoopExists, InLoop.at(static_cast<size_t>(bound))));
  note<K>(env, "Forced (LoopExists <=> InLoop_" + std::to_string(bound) + ")", out.back());
  std::vector<typename K::expr> f = formula_dependent(k, formula, bound, map);
  out.insert(out.end(), f.begin(), f.end());
  return out;
}

template <class K>
std::vector<typename K::expr> unroll_base(K &k, node_ptr formula, SbmcInfoMap<typename K::expr> *map,
                                          typename K::expr LoopExists, bool opt)
{
  using expr = typename K::expr;
  TamrixEnv_ptr env = k.env();
  if (verbose(env, 2)) Logger_log(logger_of(env), "%s", "Creating the base constraints\n");
  Vectors<K> v(k, map);
  const int E = sbmc_E_state();
  // Without a loop the L copies are all false.
  auto loop_free = [&](node_ptr f) {
    if (v.has_vars(f))
      for (int d = 0; d <= v.pd(f); ++d) v.add(k.imp(k.not_(LoopExists), k.not_(v.L(f, d))));
  };
  for (node_ptr f : post_order<K>(env, formula)) {
    const int type = node_get_type(f);
    K::check(env, Phase::Base, f);
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = K::is_leaf(type) ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto nextL = [&](int d) { return v.L(f, std::min(d + 1, pd)); };
    if (K::details(env)) Logger_nlog(logger_of(env), printer_of(env), " Translating formula %N at timestep E\n", f);
    if (K::is_atom(type)) {
      if (tv && opt && !k.is_input(f)) v.add(k.iff(v.E(f, 0), k.var(f, E)));
    } else if (type == TRUE || type == FALSE) {
      if (tv && opt) v.add(k.iff(v.E(f, 0), type == TRUE ? k.T() : k.F()));
    } else if (type == OR || type == AND) {
      if (tv && opt)
        for (int d = 0; d <= pd; ++d) {
          expr a = v.E(g, v.m(g, d)), b = v.E(h, v.m(h, d));
          v.add(k.iff(v.E(f, d), type == OR ? k.or_(a, b) : k.and_(a, b)));
        }
    } else if (type == NOT) {
      if (tv && opt && !k.is_input(g))
        for (int d = 0; d <= pd; ++d) v.add(k.iff(v.E(f, d), k.not_(v.E(g, d))));
    } else if (type == U) {
      v.add(k.imp(LoopExists, k.imp(v.E(f, pd), v.auxF(h, E))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          v.add(k.iff(v.E(f, d), k.or_(v.E(h, v.m(h, d)), k.and_(v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == V) {
      v.add(k.imp(LoopExists, k.imp(v.auxG(h, E), v.E(f, pd))));
      if (opt)
        for (int d = 0; d <= pd; ++d)
          v.add(k.iff(v.E(f, d), k.and_(v.E(h, v.m(h, d)), k.or_(v.E(g, v.m(g, d)), nextL(d)))));
    } else if (type == X) {
      if (opt)
        for (int d = 0; d <= pd; ++d) v.add(k.iff(v.E(f, d), v.L(g, std::min(d + 1, pd))));
    } else if (type == G) {
      v.add(k.imp(LoopExists, k.imp(v.auxG(g, E), v.E(f, pd))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) v.add(k.iff(v.E(f, d), k.and_(v.E(g, v.m(g, d)), nextL(d))));
        for (int d = 0; d < pd; ++d) v.add(k.imp(v.E(f, d), v.E(f, d + 1)));
        v.add(k.imp(v.E(f, pd), v.auxG(g, E)));
      }
    } else if (type == F) {
      v.add(k.imp(LoopExists, k.imp(v.E(f, pd), v.auxF(g, E))));
      if (opt) {
        for (int d = 0; d <= pd; ++d) v.add(k.iff(v.E(f, d), k.or_(v.E(g, v.m(g, d)), nextL(d))));
        for (int d = 0; d < pd; ++d) v.add(k.imp(v.E(f, d + 1), v.E(f, d)));
        v.add(k.imp(v.auxF(g, E), v.E(f, pd)));
      }
    } else if (type == H) {
      if (opt)
        for (int d = 0; d < pd; ++d) v.add(k.imp(v.E(f, d + 1), v.E(f, d)));
    } else if (type == O) {
      if (opt)
        for (int d = 0; d < pd; ++d) v.add(k.imp(v.E(f, d), v.E(f, d + 1)));
    } else if (type == S || type == T || type == Y || type == Z) {
    } else if (not_nnf(type)) {
      not_in_nnf(env);
    } else {
      not_implemented(env, f, "Something not yet implemented\n");
    }
    if (!K::loop_free_last) loop_free(f);
  }
  if (K::loop_free_last)
    for (node_ptr f : post_order<K>(env, formula)) loop_free(f);
  return v.front_first();
}

// The future part of model time i, then the aux and binding-to-L steps;
// propositional: only the Boolean connectives, inputs unguarded.
template <class K>
std::vector<typename K::expr> unroll_future(K &k, node_ptr formula, int i, SbmcInfoMap<typename K::expr> *map,
                                            typename K::expr InLoop_i, typename K::expr l_i,
                                            typename K::expr LastState_i, typename K::expr LoopExists, bool opt,
                                            bool propositional)
{
  using expr = typename K::expr;
  TamrixEnv_ptr env = k.env();
  if (verbose(env, 2)) {
    if (propositional)
      std::fprintf(StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER))),
                   "Unrolling k-invariant propositional stuff at time %u\n", static_cast<unsigned>(i));
    else Logger_log(logger_of(env), "Unrolling k-invariant future stuff at time %u\n", static_cast<unsigned>(i));
  }
  Vectors<K> v(k, map);
  const int E = sbmc_E_state();
  const int ti = sbmc_real_k(i);
  expr guard_input = propositional ? expr{} : k.or_(k.not_(LastState_i), LoopExists);
  for (node_ptr f : post_order<K>(env, formula)) {
    const int type = node_get_type(f);
    const int pd = v.pd(f);
    const bool tv = v.has_vars(f);
    node_ptr g = K::is_leaf(type) ? nullptr : car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto next = [&](node_ptr n, int d) { return v.at(n, ti + 1, d); };
    if (K::details(env))
      Logger_nlog(logger_of(env), printer_of(env), " Translating formula %N at timestep %u\n", f,
                  static_cast<unsigned>(i));
    if (K::is_atom(type) || K::boolean_mod(env, f)) {
      if (tv) {
        expr p = k.var(f, ti);
        if (guard_input != nullptr && k.is_input(f)) p = k.and_(p, guard_input);
        v.add(k.iff(now(f, 0), p));
      }
    } else if (type == TRUE || type == FALSE) {
      if (tv) v.add(k.iff(now(f, 0), type == TRUE ? k.T() : k.F()));
    } else if (type == OR || type == AND) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          expr a = now(g, v.m(g, d)), b = now(h, v.m(h, d));
          v.add(k.iff(now(f, d), type == OR ? k.or_(a, b) : k.and_(a, b)));
        }
    } else if (type == NOT) {
      if (tv)
        for (int d = 0; d <= pd; ++d) {
          expr n = k.not_(now(g, d));
          if (guard_input != nullptr && k.is_input(g)) n = k.and_(n, guard_input);
          v.add(k.iff(now(f, d), n));
        }
    } else if (propositional) {
      if (not_nnf(type)) not_in_nnf(env);
      if (!is_binary(type) && !is_unary(type)) not_implemented(env, f, "Something not yet implemented\n");
    } else if (type == U || type == V) {
      for (int d = 0; d <= pd; ++d) {
        expr hv = now(h, v.m(h, d)), gv = now(g, v.m(g, d)), n = next(f, d);
        v.add(k.iff(now(f, d), type == U ? k.or_(hv, k.and_(gv, n)) : k.and_(hv, k.or_(gv, n))));
      }
    } else if (type == X) {
      for (int d = 0; d <= pd; ++d) v.add(k.iff(now(f, d), next(g, v.m(g, d))));
    } else if (type == G) {
      for (int d = 0; d <= pd; ++d) v.add(k.iff(now(f, d), k.and_(now(g, v.m(g, d)), next(f, d))));
      if (opt) {
        v.add(k.imp(now(f, pd), v.auxG(g, ti)));
        for (int d = 0; d < pd; ++d) v.add(k.imp(InLoop_i, k.imp(now(f, d), now(f, d + 1))));
        for (int d = 0; d < pd; ++d) v.add(k.imp(now(f, d), v.E(f, d)));
      }
    } else if (type == F) {
      for (int d = 0; d <= pd; ++d) v.add(k.iff(now(f, d), k.or_(now(g, v.m(g, d)), next(f, d))));
      if (opt) {
        v.add(k.imp(v.auxF(g, ti), now(f, pd)));
        for (int d = 0; d < pd; ++d) v.add(k.imp(InLoop_i, k.imp(now(f, d + 1), now(f, d))));
        for (int d = 0; d < pd; ++d) v.add(k.imp(v.E(f, d), now(f, d)));
      }
    } else if (is_past(type)) {
    } else if (not_nnf(type)) {
      not_in_nnf(env);
    } else {
      not_implemented(env, f, "Something not yet implemented\n");
    }
    SbmcNodeInfo<expr> *info = v.info(f);
    if (info->aux_F_node != nullptr) {
      if (K::details(env)) Logger_nlog(logger_of(env), printer_of(env), " Doing <<F f>> translation for %N\n", f);
      expr a = v.auxF(f, ti);
      if (i > 0) v.add(k.iff(a, k.or_(v.auxF(f, ti - 1), k.and_(InLoop_i, now(f, pd)))));
      else v.add(k.iff(a, k.F()));
      if (opt) v.add(k.imp(a, v.auxF(f, E)));
    }
    if (info->aux_G_node != nullptr) {
      if (K::details(env)) Logger_nlog(logger_of(env), printer_of(env), " Doing <<G f>> translation for %N\n", f);
      expr a = v.auxG(f, ti);
      if (i > 0) v.add(k.iff(a, k.and_(v.auxG(f, ti - 1), k.or_(k.not_(InLoop_i), now(f, pd)))));
      else v.add(k.iff(a, k.T()));
      if (opt) v.add(k.imp(v.auxG(f, E), a));
    }
    if (tv) {
      if (K::details(env)) Logger_nlog(logger_of(env), printer_of(env), " Doing binding to L for %N\n", f);
      for (int d = 0; d <= pd; ++d) v.add(k.imp(l_i, k.iff(v.L(f, d), now(f, d))));
    }
  }
  return v.front_first();
}

template <class K>
std::vector<typename K::expr> unroll_past(K &k, node_ptr formula, int i, SbmcInfoMap<typename K::expr> *map,
                                          typename K::expr InLoop_i, typename K::expr l_i, bool opt)
{
  using expr = typename K::expr;
  TamrixEnv_ptr env = k.env();
  if (verbose(env, 2))
    Logger_log(logger_of(env), "Unrolling k-invariant past stuff at time %u\n", static_cast<unsigned>(i));
  Vectors<K> v(k, map);
  const int ti = sbmc_real_k(i);
  for (node_ptr f : post_order<K>(env, formula)) {
    const int type = node_get_type(f);
    K::check(env, Phase::Past, f);
    if (!is_past(type)) continue;
    const int pd = v.pd(f);
    node_ptr g = car(f);
    node_ptr h = is_binary(type) ? cdr(f) : nullptr;
    auto now = [&](node_ptr n, int d) { return v.at(n, ti, d); };
    auto before = [&](node_ptr n, int d) { return v.at(n, ti - 1, d); };
    // One step back at depth d > 0 (from E one unrolling lower at a
    // loop-selected time), or at the top depth when extra.
    auto back = [&](int d, bool extra) {
      return extra ? k.ite(l_i, v.E(f, pd), before(f, pd)) : k.ite(l_i, v.E(f, d - 1), before(f, d));
    };
    auto rhs = [&](int d, bool extra) -> expr {
      if (i == 0) {
        switch (type) {
          case S:
          case T: return v.at(h, sbmc_real_k(0), 0);
          case Y: return k.F();
          case Z: return k.T();
          default: return v.at(g, sbmc_real_k(0), 0);
        }
      }
      const int dd = extra ? pd : d;
      switch (type) {
        case S:
        case T: {
          expr hv = now(h, v.m(h, dd)), gv = now(g, v.m(g, dd));
          expr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == S ? k.or_(hv, k.and_(gv, b)) : k.and_(hv, k.or_(gv, b));
        }
        case Y:
        case Z:
          if (extra) return k.ite(l_i, v.E(g, v.m(g, pd)), before(g, v.m(g, pd)));
          if (d == 0) return before(g, 0);
          return k.ite(l_i, v.E(g, v.m(g, d - 1)), before(g, v.m(g, d)));
        default: {
          expr gv = now(g, v.m(g, dd));
          expr b = (d == 0 && !extra) ? before(f, 0) : back(d, extra);
          return type == O ? k.or_(gv, b) : k.and_(gv, b);
        }
      }
    };
    for (int d = 0; d <= pd; ++d) v.add(k.iff(now(f, d), rhs(d, false)));
    if (i > 0) v.add(k.iff(now(f, pd), rhs(pd, true)));
    if (opt && (type == H || type == O))
      for (int d = 0; d < pd; ++d) {
        if (type == H) {
          v.add(k.imp(InLoop_i, k.imp(now(f, d + 1), now(f, d))));
          v.add(k.imp(InLoop_i, k.imp(v.E(f, d), now(f, d))));
        } else {
          v.add(k.imp(InLoop_i, k.imp(now(f, d), now(f, d + 1))));
          v.add(k.imp(InLoop_i, k.imp(now(f, d), v.E(f, d))));
        }
      }
  }
  return v.front_first();
}

// The invariant constraints of model times previous_k + 1 .. bound (from 0
// when previous_k is below -1): each time's future part, then its past part.
template <class K>
std::vector<typename K::expr> unroll_invariant(K &k, node_ptr formula, int previous_k, int bound,
                                               state_vars_struct_ptr svs, std::vector<typename K::expr> &InLoop,
                                               SbmcInfoMap<typename K::expr> *map, typename K::expr LoopExists,
                                               bool opt)
{
  std::vector<typename K::expr> all;
  const int from = previous_k < -1 ? 0 : previous_k + 1;
  for (int i = from; i <= bound; ++i) {
    const int ti = sbmc_real_k(i);
    typename K::expr l_i = k.var(sbmc_state_vars_get_l_var(svs), ti);
    typename K::expr ls_i = k.var(sbmc_state_vars_get_LastState_var(svs), ti);
    typename K::expr il = InLoop.at(static_cast<size_t>(i));
    std::vector<typename K::expr> a = unroll_future(k, formula, i, map, il, l_i, ls_i, LoopExists, opt, false);
    std::vector<typename K::expr> b = unroll_past(k, formula, i, map, il, l_i, opt);
    all.insert(all.end(), a.begin(), a.end());
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

}  // namespace sbmc_encoding

#endif /* QORVY_CORE_BMC_SBMC_SBMCENCODING_H */
