// LTL predicate abstraction. The formula walk is iterative (formulas are
// user-sized); predicates are named by their text so the abstracted
// formula reads back to the user, and grouped by shared identifiers so the
// all-SAT enumerates each group alone (the product of the groups' models
// would grow exponentially in their number).
#include "addons/zolvane/bmc/ZolvLtlSat.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "addons/zolvane/models/ZolvAllSat.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// Replaces comparisons of non-Boolean operands in an LTL formula with Boolean variables, then
// works out which truth combinations of those variables can hold. The formula walk asks for one
// variable per predicate; the two tables and the predicate list record the pairings, and the
// all-SAT step reads them, so it covers just the predicates registered before it runs. The layer
// leaves the encodings while the walk declares variables and is committed again afterwards.
// ZolvLtlSat_get_ltl_no_smt runs the whole sequence on a translator of its own and finally removes
// the layer.
struct ZolvLtlSat_translator_TAG {
  ZolvEnc_ptr enc;       // not owned
  hash_ptr pred_to_var;  // owned
  hash_ptr var_to_pred;  // owned
  SymbLayer_ptr layer;   // not owned
  std::vector<node_ptr> preds;  // in the order they were first met
};

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
SymbTable_ptr st_of(ZolvEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }

BaseEnc_ptr bool_of(ZolvEnc_ptr enc) { return BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))); }
BaseEnc_ptr bdd_of(ZolvEnc_ptr enc) { return BASE_ENC(ZolvEnc_get_bdd_enc(enc)); }

// The Boolean encoding comes first because the other two are its clients; uncommit goes in the
// reverse order. The occurrence checks let both be called whatever encodings hold the layer at
// that moment.
void commit(ZolvEnc_ptr enc, const char *name)
{
  if (!BaseEnc_layer_occurs(bool_of(enc), name)) BaseEnc_commit_layer(bool_of(enc), name);
  if (!BaseEnc_layer_occurs(bdd_of(enc), name)) BaseEnc_commit_layer(bdd_of(enc), name);
  if (!BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_commit_layer(BASE_ENC(enc), name);
}

void uncommit(ZolvEnc_ptr enc, const char *name)
{
  if (BaseEnc_layer_occurs(BASE_ENC(enc), name)) BaseEnc_remove_layer(BASE_ENC(enc), name);
  if (BaseEnc_layer_occurs(bdd_of(enc), name)) BaseEnc_remove_layer(bdd_of(enc), name);
  if (BaseEnc_layer_occurs(bool_of(enc), name)) BaseEnc_remove_layer(bool_of(enc), name);
}

bool is_comparison(int k) { return k == EQUAL || k == NOTEQUAL || k == LT || k == GT || k == LE || k == GE; }
// Operators the walk enters through car alone; cdr is carried over unchanged.
bool is_unary(int k)
{
  return k == VAR || k == NOT || k == X || k == G || k == F || k == Y || k == H || k == O || k == NEXT;
}
bool is_binary(int k)
{
  return k == CONTEXT || k == IMPLIES || k == IFF || k == OR || k == AND || k == S || k == U || k == V;
}

// Tells whether e, read in context ctx, is Boolean. This decides if a comparison is a connective
// to walk into or a predicate to abstract.
bool is_boolean(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr e, node_ptr ctx)
{
  SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, ctx);
  if (t == nullptr || SymbType_is_error(t)) {
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    char *text = sprint_node(wff, e);
    // The text is copied so that the printer's buffer can be freed before the error is raised. t
    // may be null here, so the return below relies on the error call not coming back.
    std::string s = text != nullptr ? text : "";
    FREE(text);
    ErrorMgr_rpterr(errmgr_of(env), "cannot type the operand %s of a comparison", s.c_str());
  }
  return SymbType_is_boolean(t);
}

// The identifiers of a predicate; constants hold none.
std::set<node_ptr> identifiers(node_ptr e)
{
  std::set<node_ptr> ids;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const int k = node_get_type(n);
    // A compound name counts as one identifier and is not entered: m.x and m.y are two different
    // ones and do not link their predicates. For a predicate wrapped in CONTEXT, the context name
    // is collected too, so predicates of one context share a group.
    if (k == ATOM || k == DOT || k == BIT || k == ARRAY) {
      ids.insert(n);
      continue;
    }
    // These leaves hold values, not child nodes, so following car and cdr would be wrong.
    if (k == NUMBER || k == TRUE || k == FALSE || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD ||
        k == NUMBER_FRAC || k == NUMBER_REAL || k == NUMBER_EXP || k == FAILURE)
      continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return ids;
}

}  // namespace

ZolvLtlSat_translator_ptr ZolvLtlSat_translator_create(ZolvEnc_ptr enc, SymbLayer_ptr layer)
{
  auto *self = new ZolvLtlSat_translator_TAG();
  self->enc = enc;
  self->layer = layer;
  self->pred_to_var = new_assoc();
  self->var_to_pred = new_assoc();
  commit(enc, SymbLayer_get_name(layer));
  return self;
}

// Frees the tables only. The layer stays wherever it is committed; taking it out is up to the
// caller.
void ZolvLtlSat_translator_destroy(ZolvLtlSat_translator_ptr self)
{
  if (self == nullptr) return;
  free_assoc(self->pred_to_var);
  free_assoc(self->var_to_pred);
  delete self;
}

hash_ptr ZolvLtlSat_translator_get_var_pred(ZolvLtlSat_translator_ptr self) { return self->var_to_pred; }
SymbLayer_ptr ZolvLtlSat_translator_get_layer(ZolvLtlSat_translator_ptr self) { return self->layer; }

node_ptr ZolvLtlSat_translator_get_pred(ZolvLtlSat_translator_ptr self, node_ptr var)
{
  return static_cast<node_ptr>(find_assoc(self->var_to_pred, var));
}

// Looks the predicate up by node and declares a variable only on a miss, so repeated comparisons
// share one. The new variable goes into the layer but not into the encodings; that needs a later
// commit.
node_ptr ZolvLtlSat_translator_get_var(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self, node_ptr pred)
{
  if (node_ptr v = static_cast<node_ptr>(find_assoc(self->pred_to_var, pred))) return v;
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  char *printed = sprint_node(wff, pred);
  std::string text;
  for (const char *c = printed != nullptr ? printed : ""; *c != '\0'; ++c) {
    // The text ends up inside a quoted identifier, so line breaks become spaces and inner quotes
    // are dropped.
    if (*c == '\n') text += ' ';
    else if (*c != '"') text += *c;
  }
  FREE(printed);
  SymbTable_ptr st = st_of(self->enc);
  // A name taken already gets a number inside the quotes, so that it stays
  // one identifier when written out.
  node_ptr var = nullptr;
  for (unsigned n = 0;; ++n) {
    // For x < 3 the first candidate is "__x < 3__", then "__x < 3__1", "__x < 3__2" and so on.
    // Distinct predicates can print alike, for instance when they differ only in dropped quotes.
    const std::string name = "\"__" + text + "__" + (n == 0 ? std::string() : std::to_string(n)) + "\"";
    var = NodeMgr_find_node(nodes_of(env), DOT, nullptr, sym_intern(env, name.c_str()));
    // Both tests are needed: the name must be unknown to the symbol table and also acceptable to
    // this layer.
    if (!SymbTable_is_symbol_declared(st, var) && SymbLayer_can_declare_var(self->layer, var)) break;
  }
  SymbLayer_declare_state_var(self->layer, var, SymbTablePkg_boolean_type(env));
  insert_assoc(self->pred_to_var, pred, var);
  insert_assoc(self->var_to_pred, var, pred);
  self->preds.push_back(pred);
  return var;
}

// Rebuilds the formula bottom-up with an explicit stack. Predicates add up over successive calls
// on one translator, and a comparison met before gets the same variable again.
node_ptr ZolvLtlSat_translator_smt_to_bool(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self, node_ptr formula,
                                           void *requirements)
{
  (void)requirements;
  if (formula == nullptr) return nullptr;
  const char *name = SymbLayer_get_name(self->layer);
  // Variables are declared during the walk, so the layer is out of the encodings until the commit
  // at the end, which then takes in all of them.
  uncommit(self->enc, name);
  SymbTable_ptr st = st_of(self->enc);
  NodeMgr_ptr nodes = nodes_of(env);

  // Post-order over (node, context); a memo keyed by both keeps shared
  // sub-formulas to one visit.
  struct Frame {
    node_ptr n;
    node_ptr ctx;
    bool expanded;
  };
  std::map<std::pair<node_ptr, node_ptr>, node_ptr> done;
  auto result_of = [&](node_ptr n, node_ptr ctx) -> node_ptr {
    if (n == nullptr) return nullptr;
    return done.at({n, ctx});
  };
  std::vector<Frame> todo{{formula, nullptr, false}};
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (f.n == nullptr || done.count({f.n, f.ctx}) != 0) continue;
    const int k = node_get_type(f.n);
    bool both = is_binary(k);
    const bool one = is_unary(k);
    if (is_comparison(k)) {
      // With two Boolean operands, as in (x < 3) = (y > 1), the comparison acts as a connective
      // and its sides are abstracted. Otherwise, as in x = y over integers, the whole comparison
      // becomes one predicate.
      both = is_boolean(env, st, car(f.n), f.ctx) && is_boolean(env, st, cdr(f.n), f.ctx);
      if (!both) {
        // The context is kept in the predicate, so the same comparison under two contexts yields
        // two predicates and two variables.
        node_ptr pred = f.ctx != nullptr ? NodeMgr_find_node(nodes, CONTEXT, f.ctx, f.n) : f.n;
        done[{f.n, f.ctx}] = ZolvLtlSat_translator_get_var(env, self, pred);
        continue;
      }
    }
    if (!both && !one) {
      // Anything else, such as an identifier or a constant, is kept whole and its children are not
      // visited.
      done[{f.n, f.ctx}] = f.n;
      continue;
    }
    // The right side of a CONTEXT is read in the context named on its left, which replaces any
    // outer one.
    node_ptr ctx_right = k == CONTEXT ? car(f.n) : f.ctx;
    if (!f.expanded) {
      // The node goes back under its operands, so it is popped again once their results are in the
      // memo. The right operand is on top and is walked first: in x < 3 U y > 1, the variable of y
      // > 1 is declared first.
      todo.push_back({f.n, f.ctx, true});
      todo.push_back({car(f.n), f.ctx, false});
      if (both) todo.push_back({cdr(f.n), ctx_right, false});
      continue;
    }
    node_ptr l = result_of(car(f.n), f.ctx);
    node_ptr r = both ? result_of(cdr(f.n), ctx_right) : cdr(f.n);
    if (k == CONTEXT) l = car(f.n);  // the context itself is a name, not a formula
    done[{f.n, f.ctx}] = NodeMgr_find_node(nodes, k, l, r);
  }
  node_ptr result = done.at({formula, nullptr});
  commit(self->enc, name);
  return result;
}

// Enumerates each group's models separately and conjoins the results. Ten unrelated predicates,
// each able to be true or false, cost 20 models this way instead of 1024.
node_ptr ZolvLtlSat_translator_get_allsat_expression(TamrixEnv_ptr env, ZolvLtlSat_translator_ptr self,
                                                     node_ptr constraint)
{
  ExprMgr_ptr exprs = exprs_of(env);
  if (self->preds.empty()) return ExprMgr_true(exprs);

  // Groups: predicates without identifiers each alone, the others merged
  // while they share one.
  struct Group {
    std::set<node_ptr> ids;
    std::vector<node_ptr> preds;
  };
  std::vector<Group> singles, merged;
  for (node_ptr p : self->preds) {
    std::set<node_ptr> ids = identifiers(p);
    if (ids.empty()) {
      singles.push_back({{}, {p}});
      continue;
    }
    Group g;
    std::vector<Group> rest;
    // Every group sharing an identifier with p is folded into g, the others pass through. With
    // groups {x < 3} and {y > 1}, adding x = y leaves one group of three. Groups in merged
    // therefore stay pairwise disjoint in their identifiers.
    for (Group &h : merged) {
      const bool meets = std::any_of(h.ids.begin(), h.ids.end(), [&](node_ptr i) { return ids.count(i) != 0; });
      if (!meets) {
        rest.push_back(std::move(h));
        continue;
      }
      g.ids.insert(h.ids.begin(), h.ids.end());
      g.preds.insert(g.preds.end(), h.preds.begin(), h.preds.end());
    }
    g.ids.insert(ids.begin(), ids.end());
    g.preds.push_back(p);
    rest.push_back(std::move(g));
    merged = std::move(rest);
  }
  singles.insert(singles.end(), merged.begin(), merged.end());

  // Variables declared by a direct get_var since the last commit are not
  // in the encodings yet: the layer is committed again.
  const char *name = SymbLayer_get_name(self->layer);
  uncommit(self->enc, name);
  commit(self->enc, name);
  // A separate encoder is used, so the resets and assertions below do not touch the one given to
  // the translator.
  ZolvEnc_ptr enc = zolv_bmc_new_encoder(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
  NodeList_ptr vars = NodeList_create();
  struct Release {
    ZolvEnc_ptr e;
    NodeList_ptr l;
    ~Release()
    {
      NodeList_destroy(l);
      ZolvEnc_destroy(e);
    }
  } release{enc, vars};
  node_ptr result = ExprMgr_true(exprs);
  for (const Group &g : singles) {
    // Drops the previous group's assertions, the constraint included, which is why the constraint
    // is asserted again for each group.
    ZolvEnc_reset_assertions(enc);
    if (constraint != nullptr && ZolvEnc_assert_expr(enc, constraint) != 0)
      ErrorMgr_internal_error(errmgr_of(env), "the SMT solver refused an assertion");
    node_ptr conj = ExprMgr_true(exprs);
    NodeList_destroy(vars);
    // The guard has to follow the new list; otherwise it would destroy the old one twice and leak
    // this one.
    vars = release.l = NodeList_create();
    for (node_ptr p : g.preds) {
      node_ptr v = static_cast<node_ptr>(find_assoc(self->pred_to_var, p));
      // Tying each variable to its predicate makes the models over the variables exactly the
      // possible truth combinations. For x < 3 and x > 5, three of the four remain: both true is
      // impossible.
      conj = ExprMgr_and(exprs, conj, ExprMgr_iff(exprs, v, p));
      NodeList_append(vars, v);
    }
    if (ZolvEnc_assert_expr(enc, conj) != 0)
      ErrorMgr_internal_error(errmgr_of(env), "the SMT solver refused an assertion");
    node_ptr models = Zolv_get_all_models_as_expr(enc, vars, 0);
    // The models are turned back into an untimed expression so that they can stand under G in the
    // formula.
    result = ExprMgr_and(exprs, result, ZolvEnc_expr_to_untimed_expr(enc, models));
  }
  return NodeMgr_find_node(nodes_of(env), G, result, nullptr);
}

node_ptr ZolvLtlSat_get_ltl_no_smt(TamrixEnv_ptr env, ZolvEnc_ptr enc, node_ptr formula, SymbLayer_ptr layer)
{
  ZolvLtlSat_translator_ptr t = ZolvLtlSat_translator_create(enc, layer);
  struct Release {
    ZolvLtlSat_translator_ptr t;
    ~Release() { ZolvLtlSat_translator_destroy(t); }
  } release{t};
  node_ptr abstracted = ZolvLtlSat_translator_smt_to_bool(env, t, formula, nullptr);
  node_ptr result = ExprMgr_and(exprs_of(env), abstracted, ZolvLtlSat_translator_get_allsat_expression(env, t, nullptr));
  // The encodings let go of the layer before the symbol table does. The guard destroys the
  // translator after that, which is fine because destroying it does not use the layer.
  uncommit(enc, SymbLayer_get_name(layer));
  SymbTable_remove_layer(st_of(enc), layer);
  return result;
}
