// Receptiveness check: the model is completed ("total FSM") with a sink that
// absorbs every value of the uncontrollables the model cannot accept, found
// by quantifying the controlled variables out of the BDD of the initial
// states and of the transition relation; receptiveness is then the LTL
// property "assumption -> G !sink" on the completed model.
#include "addons/recept/recept.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/compileWrite.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/node/node.h"
#include "core/node/node_containers.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Set.h"
#include "core/utils/Slist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/wff/wff.h"
#include "zolv/api/zolvane.h"



struct Recept_problem_TAG {
  int kind;
  SexpFsm_ptr model;
  BddFsm_ptr bdd_fsm;
  node_ptr sink;
  Slist_ptr uncontrollables;
  bdd_ptr unc_cube;
  // SMT kind: whether the last total FSM's dead-state conditions are exact
  // (an integer eliminated over the rationals makes them only a part).
  bool exact;
};

#define RECEPT_UNCONTROLLABLES "RECEPT_UNCONTROLLABLES"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
SymbTable_ptr symbols_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
BddEnc_ptr bdd_enc_of(TamrixEnv_ptr env) { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
FsmBuilder_ptr builder_of(TamrixEnv_ptr env) { return FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER)); }

// One reference on a BDD, released on every path out of the scope.
struct Bdd {
  DDMgr_ptr dd;
  bdd_ptr f;
  Bdd(DDMgr_ptr d, bdd_ptr g) : dd(d), f(g) {}
  Bdd(const Bdd &) = delete;
  Bdd &operator=(const Bdd &) = delete;
  ~Bdd()
  {
    if (f != nullptr) bdd_free(dd, f);
  }
};

BddFsm_ptr make_bdd_fsm(TamrixEnv_ptr env, SexpFsm_ptr sexp)
{
  return FsmBuilder_create_bdd_fsm(builder_of(env), bdd_enc_of(env), sexp,
                                   (TransType)get_partition_method(opts_of(env)));
}

Set_t set_of_list(Slist_ptr list)
{
  Set_t s = Set_MakeEmpty();
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it))
    s = Set_AddMember(s, (Set_Element_t)Siter_element(it));
  return s;
}

Slist_ptr shell_uncontrollables(TamrixEnv_ptr env, bool create)
{
  if (TamrixEnv_has_value(env, RECEPT_UNCONTROLLABLES))
    return (Slist_ptr)TamrixEnv_get_value(env, RECEPT_UNCONTROLLABLES);
  if (!create) return nullptr;
  Slist_ptr l = Slist_create();
  TamrixEnv_set_value(env, RECEPT_UNCONTROLLABLES, l);
  return l;
}

}  // namespace

void Recept_init(void) {}
void Recept_quit(void) {}

// Assignments become equalities and init(x) becomes x, so that the written
// model reads back as plain constraints. The walk keeps its own stack: the
// constraints of a large model are deep right-leaning chains.
namespace {

// Whether a node of one of the types occurs in e, each distinct node looked
// at once (shared subterms would otherwise be walked again per parent).
bool has_node_of_type(node_ptr e, std::initializer_list<int> types)
{
  std::vector<node_ptr> todo{e};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    const int t = node_get_type(n);
    for (int x : types)
      if (t == x) return true;
    if (t == ATOM || t == DOT || t == ARRAY || t == NUMBER || t == TRUE || t == FALSE || t == BIT) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// Whether a set constructor occurs in the expression: an assignment of a set
// is a membership, an equality with a set does not type-check.
bool has_set(node_ptr e) { return has_node_of_type(e, {UNION, TWODOTS}); }

bool is_leaf_type(int t)
{
  return t == ATOM || t == DOT || t == ARRAY || t == NUMBER || t == TRUE || t == FALSE || t == FAILURE ||
         t == BIT || t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD || t == NUMBER_FRAC ||
         t == NUMBER_REAL || t == NUMBER_EXP;
}

// expr rebuilt bottom up, each distinct node once: the node manager shares
// subterms, so a walk without a memo could visit one exponentially often,
// and the walk is iterative because constraints of large models are deep
// chains. replace(n) gives n's replacement, or null to keep going; leaves
// stay; build(n, l, r) makes n again from its rebuilt children.
template <class Replace, class Build>
node_ptr rewrite(node_ptr expr, Replace replace, Build build)
{
  if (expr == nullptr) return nullptr;
  std::unordered_map<node_ptr, node_ptr> memo;
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> todo{{expr, false}};
  auto done = [&memo](node_ptr c) { return c == nullptr ? nullptr : memo.at(c); };
  while (!todo.empty()) {
    const Frame fr = todo.back();
    todo.pop_back();
    node_ptr n = fr.n;
    if (n == nullptr) continue;
    if (fr.expanded) {
      memo[n] = build(n, done(car(n)), done(cdr(n)));
      continue;
    }
    if (memo.count(n)) continue;
    if (node_ptr r = replace(n)) {
      memo[n] = r;
      continue;
    }
    if (is_leaf_type(node_get_type(n))) {
      memo[n] = n;
      continue;
    }
    todo.push_back({n, true});
    todo.push_back({car(n), false});
    todo.push_back({cdr(n), false});
  }
  return memo.at(expr);
}

}  // namespace

node_ptr Recept_remove_eqdef(NodeMgr_ptr nm, node_ptr expr)
{
  return rewrite(
      expr, [](node_ptr) -> node_ptr { return nullptr; },
      [nm](node_ptr n, node_ptr l, node_ptr r) {
        const int t = node_get_type(n);
        if (t == SMALLINIT) return l;
        if (t == EQDEF) return NodeMgr_find_node(nm, has_set(r) ? SETIN : EQUAL, l, r);
        return l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nm, t, l, r);
      });
}

Recept_problem_ptr Recept_problem_create(TamrixEnv_ptr env, int kind, SexpFsm_ptr model, node_ptr sink,
                                         Slist_ptr uncontrollables)
{
  SymbTable_ptr st = SexpFsm_get_symb_table(model);
  if (kind == RECEPT_ANY) {
    kind = RECEPT_BDD;
    Set_t vars = SexpFsm_get_vars(model);
    SET_FOREACH(vars, it)
    {
      node_ptr v = (node_ptr)Set_GetMember(vars, it);
      if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) kind = RECEPT_SMT;
    }
  }
  Recept_problem_ptr self = new Recept_problem_TAG{kind, model, nullptr, sink, uncontrollables, nullptr, true};
  try {
    if (kind == RECEPT_BDD) self->bdd_fsm = make_bdd_fsm(env, model);
    if (self->sink == nullptr) {
      SymbLayer_ptr layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
      self->sink = SymbTable_get_fresh_symbol_name(st, "__recept_sink");
      SymbLayer_declare_state_var(layer, self->sink, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      BaseEnc_commit_layer(BASE_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER)), SymbLayer_get_name(layer));
      BaseEnc_commit_layer(BASE_ENC(bdd_enc_of(env)), SymbLayer_get_name(layer));
      if (kind == RECEPT_SMT && TamrixEnv_has_value(env, ENV_ZOLV_ENCODER))
        BaseEnc_commit_layer(BASE_ENC(Zolv_get_zolv_encoding(env)), SymbLayer_get_name(layer));
    }
    if (kind == RECEPT_BDD) {
      Set_t u = set_of_list(uncontrollables);
      self->unc_cube = BddEnc_get_vars_cube(bdd_enc_of(env), u,
                                            BDD_ENC_CURRENT_STATE_VARS | BDD_ENC_INPUT_VARS | BDD_ENC_FROZEN_VARS);
      Set_ReleaseSet(u);
    }
  }
  catch (...) {
    Recept_problem_destroy(env, self);
    throw;
  }
  return self;
}

void Recept_problem_destroy(TamrixEnv_ptr env, Recept_problem_ptr self)
{
  if (self == nullptr) return;
  if (self->bdd_fsm != nullptr) BddFsm_destroy(self->bdd_fsm);
  if (self->unc_cube != nullptr) bdd_free(BddEnc_get_dd_manager(bdd_enc_of(env)), self->unc_cube);
  delete self;
}

int Recept_problem_get_kind(Recept_problem_ptr self) { return self->kind; }

bool Recept_problem_is_exact(Recept_problem_ptr self) { return self->exact; }

namespace {

typedef std::unordered_map<node_ptr, node_ptr> SubstMap;

// The expression with every key of subst replaced by its value.
node_ptr substitute(NodeMgr_ptr nm, node_ptr expr, const SubstMap &subst)
{
  return rewrite(
      expr,
      [&subst](node_ptr n) -> node_ptr {
        auto it = subst.find(n);
        return it == subst.end() ? nullptr : it->second;
      },
      [nm](node_ptr n, node_ptr l, node_ptr r) {
        return l == car(n) && r == cdr(n) ? n : NodeMgr_find_node(nm, node_get_type(n), l, r);
      });
}

bool reads_next(node_ptr e) { return has_node_of_type(e, {NEXT}); }

// Solved assignments: each key's value, which holds no key.
struct Subst {
  SubstMap map;
  bool has(node_ptr k) const { return map.count(k) != 0; }
};

// Splits the conjuncts of f into assignments k = e of the keys accepted by
// key_of (the key of a left side, or null) and the rest. The assignments
// are solved into a substitution whose values hold no key, so that
// exists k. (k = e & rest) is rest with e for k, exactly. Values are
// resolved depth first with a memo (linear in the expressions); an
// assignment that reaches its own key through others (a cycle) stays in
// the rest, so the keys left are acyclic.
void solve_assignments(NodeMgr_ptr nm, node_ptr f, const std::function<node_ptr(node_ptr)> &key_of, Subst *subst,
                       std::vector<node_ptr> *rest)
{
  std::vector<node_ptr> order;
  std::unordered_map<node_ptr, node_ptr> raw, conjunct;
  for (node_ptr c : node_conjuncts(f, false)) {
    const int t = node_get_type(c);
    node_ptr k = (t == EQDEF || t == EQUAL) ? key_of(car(c)) : nullptr;
    if (k == nullptr || has_set(cdr(c)) || raw.count(k)) {
      rest->push_back(c);
      continue;
    }
    raw[k] = cdr(c);
    conjunct[k] = c;
    order.push_back(k);
  }
  // The keys each value reads, in the order met.
  auto keys_read = [&raw](node_ptr value) {
    std::vector<node_ptr> keys, todo{value};
    std::unordered_set<node_ptr> seen;
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr || !seen.insert(n).second) continue;
      if (raw.count(n)) {
        keys.push_back(n);
        continue;
      }
      if (is_leaf_type(node_get_type(n))) continue;
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    }
    return keys;
  };
  // Depth first over the keys (an explicit stack: chains of assignments
  // can be as long as the model): a key resolves once the keys its value
  // reads have, so a value refers only to resolved keys (replaced) or to
  // dropped ones (left as variables). A key that reaches itself is dropped.
  // 0 unseen, 1 on the stack, 2 resolved, 3 dropped into the rest.
  std::unordered_map<node_ptr, int> state;
  struct Frame {
    node_ptr key;
    std::vector<node_ptr> reads;
    std::size_t next;
  };
  SubstMap &out = subst->map;
  for (node_ptr root : order) {
    if (state[root] != 0) continue;
    state[root] = 1;
    std::vector<Frame> stack;
    stack.push_back({root, keys_read(raw[root]), 0});
    while (!stack.empty()) {
      Frame &fr = stack.back();
      if (fr.next < fr.reads.size()) {
        node_ptr d = fr.reads[fr.next++];
        const int st = state[d];
        if (st == 0) {
          state[d] = 1;
          stack.push_back({d, keys_read(raw[d]), 0});
        } else if (st == 1) {
          state[fr.key] = 3;
          stack.pop_back();
        }
        continue;
      }
      out[fr.key] = substitute(nm, raw[fr.key], out);
      state[fr.key] = 2;
      stack.pop_back();
    }
  }
  for (node_ptr k : order)
    if (state[k] == 3) rest->push_back(conjunct[k]);
}

// The Boolean-encoding masks of the scalar variables of the machine, of
// the current state and inputs and, with next, of the next state.
node_ptr scalar_masks(TamrixEnv_ptr env, ZolvEnc_ptr enc, SexpFsm_ptr fsm, bool next)
{
  ExprMgr_ptr em = exprs_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  node_ptr r = ExprMgr_true(em);
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    if (SymbType_is_boolean(t) || SymbType_is_infinite_precision(t) || !BoolEnc_is_var_scalar(be, v)) continue;
    node_ptr m = BoolEnc_get_var_mask(be, v);
    if (m == nullptr) continue;
    r = ExprMgr_and(em, r, m);
    if (next && !SymbTable_is_symbol_input_var(st, v)) r = ExprMgr_and(em, r, ExprMgr_next(em, m, st));
  }
  return r;
}

// NOT exists vars (encodable, at their frames) . timed, as an untimed
// expression; exact cleared when the elimination was only a relaxation.
node_ptr smt_none_exists(TamrixEnv_ptr env, ZolvEnc_ptr enc, node_ptr timed, const std::vector<zolv_term> &vars,
                         bool *exact)
{
  zolv_env z = ZolvEnc_get_environment(enc);
  zolv_term f = ZolvEnc_expr_to_term(enc, timed);
  int ex = 1;
  zolv_term r = zolv_exist_elim(z, f, vars.data(), vars.size(), &ex);
  if (ZOLV_ERROR_TERM(r))
    ErrorMgr_rpterr(errors_of(env), "receptiveness: the quantifier elimination failed: %s",
                    zolv_last_error_message(z));
  if (ex == 0) *exact = false;
  return ExprMgr_not(exprs_of(env), ZolvEnc_term_to_untimed_expr(enc, r));
}

// The encodable variables of vars (bits of scalars) at frame t.
void add_terms(ZolvEnc_ptr enc, const std::vector<node_ptr> &vars, int t, std::vector<zolv_term> &out)
{
  NodeList_ptr l = NodeList_create();
  for (node_ptr v : vars) NodeList_append(l, v);
  NodeList_ptr enc_vars = ZolvEnc_get_encodable_vars(enc, l);
  NodeList_destroy(l);
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    zolv_term term = ZolvEnc_term_from_timed_var(enc, NodeList_get_elem_at(enc_vars, it), t);
    if (!ZOLV_ERROR_TERM(term)) out.push_back(term);
  }
  NodeList_destroy(enc_vars);
}

}  // namespace

namespace {

// The dead-state conditions by BDDs: the initial values of the
// uncontrollables with no legal initial state (*ni), the current states
// and uncontrollable values with no successor (*nt).
void bdd_dead_conditions(TamrixEnv_ptr env, Recept_problem_ptr self, node_ptr *ni, node_ptr *nt)
{
  BddEnc_ptr enc = bdd_enc_of(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  BddFsm_ptr fsm = self->bdd_fsm;
  Bdd sc(dd, BddFsm_get_state_constraints(fsm));
  Bdd init(dd, BddFsm_get_init(fsm));
  Bdd bi(dd, bdd_and(dd, init.f, sc.f));
  Bdd sf(dd, BddEnc_get_state_frozen_vars_cube(enc));
  Bdd a(dd, bdd_cube_diff(dd, sf.f, self->unc_cube));
  Bdd ex_i(dd, bdd_forsome(dd, bi.f, a.f));
  Bdd nbi(dd, bdd_not(dd, ex_i.f));
  *ni = BddEnc_bdd_to_expr(enc, nbi.f);
  Bdd tr(dd, BddFsm_get_monolithic_trans_bdd(fsm));
  Bdd nsc(dd, BddEnc_state_var_to_next_state_var(enc, sc.f));
  Bdd ic(dd, BddFsm_get_input_constraints(fsm));
  Bdd bt0(dd, bdd_and(dd, tr.f, sc.f));
  Bdd bt1(dd, bdd_and(dd, bt0.f, nsc.f));
  Bdd bt(dd, bdd_and(dd, bt1.f, ic.f));
  Bdd stc(dd, BddEnc_get_state_vars_cube(enc));
  Bdd st_u(dd, bdd_cube_diff(dd, stc.f, self->unc_cube));
  Bdd nst_u(dd, BddEnc_state_var_to_next_state_var(enc, st_u.f));
  Bdd inp(dd, BddEnc_get_input_vars_cube(enc));
  Bdd frz(dd, BddEnc_get_frozen_vars_cube(enc));
  Bdd inp_u(dd, bdd_cube_diff(dd, inp.f, self->unc_cube));
  Bdd frz_u(dd, bdd_cube_diff(dd, frz.f, self->unc_cube));
  Bdd q0(dd, bdd_cube_union(dd, nst_u.f, inp_u.f));
  Bdd q(dd, bdd_cube_union(dd, q0.f, frz_u.f));
  Bdd ex_t(dd, bdd_forsome(dd, bt.f, q.f));
  Bdd nbt(dd, bdd_not(dd, ex_t.f));
  *nt = BddEnc_bdd_to_expr(enc, nbt.f);
}

// The same conditions on the SMT encoding, by quantifier elimination. A
// controlled integer variable assigned next(x) := e is replaced by e
// (exact), so only the others are eliminated over the rationals; then the
// conditions are only a part of the dead states (self->exact cleared).
void smt_dead_conditions(TamrixEnv_ptr env, Recept_problem_ptr self, node_ptr *ni, node_ptr *nt)
{
  if (!TamrixEnv_has_value(env, ENV_ZOLV_ENCODER))
    ErrorMgr_rpterr(errors_of(env), "receptiveness: the model has no SMT encoding (go_zolv)");
  ZolvEnc_ptr enc = Zolv_get_zolv_encoding(env);
  ExprMgr_ptr em = exprs_of(env);
  NodeMgr_ptr nm = nodes_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(self->model);
  ZolvEnc_allocates_vars_upto_time(enc, 1);
  std::vector<node_ptr> unc;
  for (Siter it = Slist_first(self->uncontrollables); !Siter_is_end(it); it = Siter_next(it))
    unc.push_back((node_ptr)Siter_element(it));
  auto controlled = [&](node_ptr v) { return std::find(unc.begin(), unc.end(), v) == unc.end(); };

  auto exact_kind = [&](node_ptr v) {
    return SymbTable_is_symbol_state_var(st, v) && controlled(v) &&
           SymbType_is_infinite_precision(SymbTable_get_var_type(st, v));
  };
  // Initial states: init(x) := e and x = e for such x.
  Subst init_subst;
  std::vector<node_ptr> init_rest;
  solve_assignments(
      nm, ExprMgr_and(em, SexpFsm_get_init(self->model), SexpFsm_get_invar(self->model)),
      [&](node_ptr l) -> node_ptr {
        node_ptr v = node_get_type(l) == SMALLINIT ? car(l) : l;
        return exact_kind(v) && !reads_next(v) ? v : nullptr;
      },
      &init_subst, &init_rest);
  // Transitions: next(x) := e with e over the current state and inputs.
  Subst subst;
  std::vector<node_ptr> rest;
  solve_assignments(
      nm, SexpFsm_get_trans(self->model),
      [&](node_ptr l) -> node_ptr { return node_get_type(l) == NEXT && exact_kind(car(l)) ? l : nullptr; },
      &subst, &rest);
  for (auto it = subst.map.begin(); it != subst.map.end();) {
    if (reads_next(it->second)) {
      // A value over other next values: kept as a constraint.
      rest.push_back(ExprMgr_equal(em, it->first, it->second, st));
      it = subst.map.erase(it);
    } else {
      ++it;
    }
  }
  node_ptr V = SexpFsm_get_invar(self->model);
  node_ptr E = ExprMgr_and(em, V, ExprMgr_next(em, V, st));
  for (node_ptr c : rest) E = ExprMgr_and(em, E, c);
  E = ExprMgr_and(em, E, SexpFsm_get_input(self->model));
  E = ExprMgr_and(em, E, scalar_masks(env, enc, self->model, true));
  E = substitute(nm, E, subst.map);
  node_ptr B = ExprMgr_true(em);
  for (node_ptr c : init_rest) B = ExprMgr_and(em, B, c);
  B = ExprMgr_and(em, B, scalar_masks(env, enc, self->model, false));
  B = substitute(nm, B, init_subst.map);

  auto in_subst = [](const Subst &m, node_ptr k) { return m.has(k); };
  std::vector<node_ptr> state_frozen, next_state, inputs_frozen;
  NodeList_ptr vars = SexpFsm_get_vars_list(self->model);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (!controlled(v)) continue;
    if (SymbTable_is_symbol_input_var(st, v)) {
      inputs_frozen.push_back(v);
      continue;
    }
    if (!in_subst(init_subst, v)) state_frozen.push_back(v);
    if (SymbTable_is_symbol_frozen_var(st, v)) inputs_frozen.push_back(v);
    else if (!in_subst(subst, ExprMgr_next(em, v, st))) next_state.push_back(v);
  }
  std::vector<zolv_term> qi, qt;
  add_terms(enc, state_frozen, 0, qi);
  add_terms(enc, next_state, 1, qt);
  add_terms(enc, inputs_frozen, 0, qt);
  bool exact = true;
  *ni = smt_none_exists(env, enc, ZolvEnc_expr_to_timed_expr(enc, B, 0), qi, &exact);
  *nt = smt_none_exists(env, enc, ZolvEnc_expr_to_timed_expr(enc, E, 0), qt, &exact);
  self->exact = exact;
}

}  // namespace

SexpFsm_ptr Recept_build_total_fsm(TamrixEnv_ptr env, Recept_problem_ptr self)
{
  ExprMgr_ptr em = exprs_of(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(self->model);
  node_ptr s = self->sink;
  node_ptr ns = ExprMgr_next(em, s, st);

  node_ptr I = SexpFsm_get_init(self->model);
  node_ptr T = SexpFsm_get_trans(self->model);
  node_ptr V = SexpFsm_get_invar(self->model);
  node_ptr IN = SexpFsm_get_input(self->model);

  node_ptr NI = nullptr, NT = nullptr;
  if (self->kind == RECEPT_BDD) bdd_dead_conditions(env, self, &NI, &NT);
  else smt_dead_conditions(env, self, &NI, &NT);

  node_ptr init2 = ExprMgr_or(em, ExprMgr_and(em, ExprMgr_and(em, I, V), ExprMgr_not(em, s)),
                              ExprMgr_and(em, NI, s));
  // Current states and uncontrollable values with no successor.
  node_ptr E = ExprMgr_and(em, ExprMgr_and(em, T, V), ExprMgr_and(em, ExprMgr_next(em, V, st), IN));
  node_ptr H = ExprMgr_or(em, ExprMgr_and(em, E, ExprMgr_and(em, ExprMgr_not(em, s), ExprMgr_not(em, ns))),
                          ExprMgr_and(em, s, ns));
  node_ptr trans2 = ExprMgr_or(em, H, ExprMgr_and(em, NT, ExprMgr_and(em, ExprMgr_not(em, s), ns)));

  FlatHierarchy_ptr model_h = SexpFsm_get_hierarchy(self->model);
  FlatHierarchy_ptr h = FlatHierarchy_create_from_members(st, init2, nullptr, trans2, nullptr,
                                                          SexpFsm_get_justice(self->model),
                                                          SexpFsm_get_compassion(self->model));
  Set_t mv = FlatHierarchy_get_vars(model_h);
  SET_FOREACH(mv, it) FlatHierarchy_add_var(h, (node_ptr)Set_GetMember(mv, it));
  // The sink is a variable of the completed model too (cone of influence,
  // per-variable parts of the machine).
  FlatHierarchy_add_var(h, s);
  SexpFsm_ptr total = nullptr;
  try {
    total = SexpFsm_create(h, FlatHierarchy_get_vars(h));
  }
  catch (...) {
    FlatHierarchy_destroy(h);
    throw;
  }
  FlatHierarchy_destroy(h);
  return total;
}

Prop_ptr Recept_build_receptiveness_test(TamrixEnv_ptr env, Recept_problem_ptr self, SexpFsm_ptr total,
                                         node_ptr assumption)
{
  ExprMgr_ptr em = exprs_of(env);
  SexpFsm_ptr own = total == nullptr ? Recept_build_total_fsm(env, self) : SexpFsm_copy(total);
  if (assumption == nullptr) assumption = ExprMgr_true(em);
  node_ptr f = ExprMgr_implies(em, assumption, Wff_make_globally(nodes_of(env), ExprMgr_not(em, self->sink)));
  Prop_ptr p = Prop_create_partial(env, f, Prop_Ltl);
  try {
    if (self->kind == RECEPT_BDD) Prop_take_bdd_fsm(p, make_bdd_fsm(env, own));
  }
  catch (...) {
    SexpFsm_destroy(own);
    Prop_destroy(p);
    throw;
  }
  Prop_take_scalar_sexp_fsm(p, own);
  return p;
}

int Recept_test_receptiveness(TamrixEnv_ptr env, Recept_problem_ptr self, SexpFsm_ptr total, node_ptr assumption)
{
  if (self->kind != RECEPT_BDD)
    ErrorMgr_rpterr(errors_of(env), "SMT engine disabled.Configure with qe and --enable-zolvexistelim to enable it.");
  Prop_ptr p = Recept_build_receptiveness_test(env, self, total, assumption);
  int status = Prop_NoStatus;
  try {
    Ltl_CheckLtlSpec(env, p);
    status = Prop_get_status(p);
  }
  catch (...) {
    Prop_destroy(p);
    throw;
  }
  Prop_destroy(p);
  return status;
}

int Recept_dump_receptiveness_smv(TamrixEnv_ptr env, Recept_problem_ptr self, SexpFsm_ptr total, node_ptr assumption,
                                  const char *file_name)
{
  // Opened first: a file that cannot be written leaves nothing built.
  FILE *out = std::fopen(file_name, "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", file_name);
    return 1;
  }
  OptsHandler_ptr opts = opts_of(env);
  const bool dag = opt_is_daggifier_enabled(opts);
  Prop_ptr p = nullptr;
  FlatHierarchy_ptr h = nullptr;
  array_t *names = nullptr;
  auto cleanup = [&] {
    if (h != nullptr) FlatHierarchy_destroy(h);
    if (names != nullptr) array_free(names);
    if (p != nullptr) Prop_destroy(p);
    std::fclose(out);
    if (dag) opt_enable_daggifier(opts);
  };
  try {
    p = Recept_build_receptiveness_test(env, self, total, assumption);
    opt_disable_daggifier(opts);
    SymbTable_ptr st = symbols_of(env);
    names = array_do_alloc(sizeof(const char *), 0);
    NodeList_ptr layers = SymbTable_get_layers(st);
    for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it))
      array_insert_last(const char *, names, SymbLayer_get_name(SYMB_LAYER(NodeList_get_elem_at(layers, it))));
    SexpFsm_ptr fsm = Prop_get_scalar_sexp_fsm(p);
    NodeMgr_ptr nm = nodes_of(env);
    node_ptr comp = Recept_remove_eqdef(nm, SexpFsm_get_compassion(fsm));
    node_ptr just = Recept_remove_eqdef(nm, SexpFsm_get_justice(fsm));
    node_ptr tr = Recept_remove_eqdef(nm, SexpFsm_get_trans(fsm));
    node_ptr inv = Recept_remove_eqdef(nm, SexpFsm_get_invar(fsm));
    node_ptr ini = Recept_remove_eqdef(nm, SexpFsm_get_init(fsm));
    h = FlatHierarchy_create_from_members(st, ini, inv, tr, nullptr, just, comp);
    node_ptr spec = NodeMgr_find_node(nm, LTLSPEC, Prop_get_expr(p), Prop_get_name(p));
    FlatHierarchy_set_ltlspec(h, NodeMgr_cons(nm, spec, FlatHierarchy_get_ltlspec(h)));
    Compile_WriteFlattenModel(env, out, st, names, "MODULE main", h, false);
  }
  catch (...) {
    cleanup();
    throw;
  }
  cleanup();
  return 0;
}

// ---- Commands ---------------------------------------------------------------

namespace {

int usage_edit(TamrixEnv_ptr env, const char *name)
{
  StreamMgr_print_error(streams_of(env),
                        "usage: %s [-h | -l | [[ -a | -r ] \"var\"]] \n\t -h \t\t Prints the command usage.\n"
                        "\t -a \"var\" Adds the variable to the controllables list \n"
                        "\t -r \"var\" Removes the variable to the controllables list \n"
                        "\t -l \t\t Prints the controllables list \n",
                        name);
  return 1;
}

int usage_check(TamrixEnv_ptr env, const char *name)
{
  StreamMgr_print_error(streams_of(env),
                        "usage: %s [-h] [-a <algorithm>] [-o <filename> ] [-p]\n\t -h \t\t Prints the command usage.\n"
                        "\t -a bdd:smt:zolv \t\t The algorithm to use for building the total machine\n"
                        "\t -p \t\t Generate the problem but do not solve it\n"
                        "\t -o <filename> \t\t Dump the problem into an SMV file\n",
                        name);
  return 1;
}

int CommandReceptEditUncontrollables(TamrixEnv_ptr env, int argc, char **argv)
{
  enum { NONE, ADD, REMOVE, LIST } action = NONE;
  std::string var;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ha:r:l")) != EOF) {
    switch (c) {
      case 'a': action = ADD; var = util_optarg; break;
      case 'r': action = REMOVE; var = util_optarg; break;
      case 'l': action = LIST; break;
      default: return usage_edit(env, argv[0]);
    }
  }
  if (action == NONE || util_optind != argc) return usage_edit(env, argv[0]);
  if (!cmp_struct_get_read_model(cmps) && Cmd_CommandExecute(env, "read_model") != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && Cmd_CommandExecute(env, "flatten_hierarchy -d") != 0) return 1;
  Slist_ptr list = shell_uncontrollables(env, true);
  StreamMgr_ptr streams = streams_of(env);
  if (action == LIST) {
    StreamMgr_print_output(streams, "%d uncontrollables defined:\n", Slist_get_size(list));
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
      debug_print_node(env, (node_ptr)Siter_element(it));
      StreamMgr_print_output(streams, "\n");
    }
    return 0;
  }
  node_ptr parsed = nullptr;
  int failed = 1;
  const bool ran = ErrorMgr_protect(errors_of(env), [&] {
    failed = Parser_ReadIdentifierExprFromString(env, var.c_str(), &parsed);
  });
  if (!ran || failed != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams, "Uncontrollable not found.\n");
    return 1;
  }
  node_ptr name = nullptr;
  if (!ErrorMgr_protect(errors_of(env), [&] {
        node_ptr flat = Compile_FlattenSexp(symbols_of(env), car(parsed), nullptr);
        name = MasterNormalizer_normalize_node(
            MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), flat);
      }))
    return 1;
  if (action == ADD) {
    Slist_push(list, name);
    StreamMgr_print_output(streams, "%s added.\n", var.c_str());
  }
  else if (Slist_remove(list, name)) StreamMgr_print_output(streams, "%s removed.\n", var.c_str());
  else StreamMgr_print_output(streams, "%s was not in the list.\n", var.c_str());
  return 0;
}

int CommandReceptCheckReceptiveness(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  Slist_ptr list = shell_uncontrollables(env, false);
  if (list == nullptr || Slist_is_empty(list)) {
    StreamMgr_print_error(streams,
                          "At least one uncontrollable must be defined before performing the receptiveness check.\n"
                          "See command recept_edit_uncontrollables\n");
    return 1;
  }
  std::string assumption_text, engine, file;
  bool have_assumption = false, have_engine = false, have_file = false, only_problem = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "a:e:pho:")) != EOF) {
    switch (c) {
      case 'a': have_assumption = true; assumption_text = util_optarg; break;
      case 'e': have_engine = true; engine = util_optarg; break;
      case 'o': have_file = true; file = util_optarg; break;
      case 'p': only_problem = true; break;
      default: return usage_check(env, argv[0]);
    }
  }
  if (util_optind != argc) return usage_check(env, argv[0]);
  if (have_engine && engine != "bdd") {
    if (engine == "smt" || engine == "zolv") {
      StreamMgr_print_error(streams,
                            "SMT engine disabled.Configure with qe and --enable-zolvexistelim to enable it.\n");
      return 1;
    }
    return usage_check(env, argv[0]);
  }
  node_ptr assumption = nullptr;
  if (have_assumption) {
    const char *words[] = {argv[0], assumption_text.c_str()};
    node_ptr parsed = nullptr;
    int failed = 1;
    const bool ran = ErrorMgr_protect(errors_of(env), [&] {
      failed = Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &parsed);
    });
    if (!ran || failed != 0 || parsed == nullptr || node_get_type(parsed) != LTLWFF || car(parsed) == nullptr) {
      StreamMgr_print_error(streams, "Parsing error: expected an LTL expression.\n");
      return 1;
    }
    assumption = car(parsed);
  }
  (void)Cmd_CommandExecute(env, "go");
  // Without a built model there is nothing to complete.
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0) return 1;
  int result = 0;
  Recept_problem_ptr problem = nullptr;
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    if (assumption != nullptr) assumption = Compile_FlattenSexp(symbols_of(env), assumption, nullptr);
    problem = Recept_problem_create(env, RECEPT_BDD, SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)), nullptr,
                                    list);
    if (only_problem) {
      Prop_ptr p = Recept_build_receptiveness_test(env, problem, nullptr, assumption);
      PropDb_add(PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)), p);
    }
    else if (have_file) {
      result = Recept_dump_receptiveness_smv(env, problem, nullptr, assumption, file.c_str());
    }
    else {
      const int status = Recept_test_receptiveness(env, problem, nullptr, assumption);
      if (status == Prop_True) StreamMgr_print_output(streams, "PASSED\n");
      else if (status == Prop_False) StreamMgr_print_output(streams, "FAILED\n");
      else if (status == Prop_Unchecked && Recept_problem_get_kind(problem) == RECEPT_SMT)
        StreamMgr_print_output(streams, "PASSED UP TO BOUND\n");
      else {
        StreamMgr_print_error(streams, "Unexpected error\n");
        result = 1;
      }
    }
  });
  // Nothing keeps the problem afterwards: the property made by -p holds its
  // own machines.
  Recept_problem_destroy(env, problem);
  return ok ? result : 1;
}

const char *const kCommands[] = {"recept_edit_uncontrollables", "recept_check_receptiveness"};

}  // namespace

void Recept_init_cmd(TamrixEnv_ptr env)
{
  Cmd_CommandAdd(env, kCommands[0], CommandReceptEditUncontrollables, 0, true);
  Cmd_CommandAdd(env, kCommands[1], CommandReceptCheckReceptiveness, 0, true);
}

void Recept_quit_cmd(TamrixEnv_ptr env)
{
  for (const char *name : kCommands)
    if (!Cmd_CommandRemove(env, name)) break;
  if (TamrixEnv_has_value(env, RECEPT_UNCONTROLLABLES))
    Slist_destroy((Slist_ptr)TamrixEnv_remove_value(env, RECEPT_UNCONTROLLABLES));
}
