// Consistency models of property sets: the synchronous product of the
// model's scalar FSM with the LTL tableaux (ltl2smv) of the requirements,
// the modules of the PSL ones compiled in suffix-operator normal form, the
// invariant requirements as INVAR, and the CTL property AF FALSE, which
// is false exactly when a fair path satisfies all requirements. Models are
// cached by requirement set in the environment.
#include "addons/virelda/Consistency.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/recept/recept.h"
#include "addons/sugar/sugarSonf.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/compileBuild.h"
#include "core/fsm/compileWrite.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/utils/assoc.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

// The environment value under this key is a hash from frozen property sets to Consistency objects.
// It owns both, and destroy_cache releases them.
#define CONSISTENCY_CACHE "virelda_consistency_props_hash"
// The symbol table's class of model layers; the layer of the consistency model built last is
// entered in it.
#define MODEL_CLASS "Model Class"

// One consistency model. Consistency_create fills the encoder, the layer and the translators;
// Consistency_create_fsm fills the rest and may fail halfway, so fsm and prop can be null.
struct Consistency_TAG {
  TamrixEnv_ptr env;
  // An own frozen copy of the requested set. It stays empty when all properties were meant.
  Set_t props;
  // An own copy of the finished product machine, separate from the one that belongs to prop.
  SexpFsm_ptr fsm;
  // Owned here only until PropDb_add; from then on it lives in the property database, which is why
  // Consistency_destroy leaves it alone.
  Prop_ptr prop;
  // Conjunction of the LTL requirements. With the optimized tableau it is also the one formula
  // that gets translated.
  node_ptr ltl_conj;
  node_ptr psl_conj;
  // The environment's shared encoder, borrowed and not destroyed with the model.
  BddEnc_ptr enc;
  // Receives the variables of all the tableaux of this model, so that removing this one layer
  // removes them together.
  SymbLayer_ptr layer;
  // The translators are kept as pointers, so the hierarchy builders can be run with others than
  // the defaults set in Consistency_create.
  Consistency_translator ltl2smv;
  Consistency_translator psl2smv;
};

namespace {

// Only ever counts up, also across Consistency_Reset and Consistency_Quit, so layer names such as
// consistency_1 and consistency_2 do not repeat within the process.
int consistency_layer_name_suffix = 0;
// Borrowed pointer to the model built last. Whatever destroys that model has to clear it, because
// the next build reads its layer name.
Consistency_ptr last_consistency = nullptr;
// The environment's scalar machine as first seen, borrowed. It has to be forgotten when the model
// changes, which the reset functions below do.
SexpFsm_ptr original_model_fsm = nullptr;
bool consistency_commands_added = false;

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return (ExprMgr_ptr)TamrixEnv_get_value(env, ENV_EXPR_MANAGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
SymbTable_ptr symbols_of(TamrixEnv_ptr env) { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
PropDb_ptr props_of(TamrixEnv_ptr env) { return PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB)); }
void log_at(TamrixEnv_ptr env, int level, const char *text)
{
  if (opt_verbose_level_gt(opts_of(env), level))
    Logger_log((Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER), "%s", text);
}

std::vector<Prop_ptr> members(Set_t set)
{
  std::vector<Prop_ptr> out;
  SET_FOREACH(set, it) out.push_back((Prop_ptr)Set_GetMember(set, it));
  return out;
}

// Only the result 0 matters for the lookup: it means equal size and equal members. The other
// values do not form an order: two different sets of one element each give 1 in both directions.
int consistency_props_hash_comp_fun(const void *a, const void *b)
{
  Set_t x = (Set_t)a, y = (Set_t)b;
  if (Set_GiveCardinality(x) < Set_GiveCardinality(y)) return -1;
  return Set_Equals(x, y) ? 0 : 1;
}

// Adds up the members' addresses, so the iteration order does not matter and equal sets get equal
// hashes, as the table requires. With residues 10 and 20 and modulus 7 the result is 30 % 7 = 2
// either way round; an empty set gives 0. The sum is unsigned, so a large set wraps around instead
// of overflowing.
int consistency_props_hash_fun(const void *key, int modulus)
{
  unsigned int sum = 0;
  Set_t s = (Set_t)key;
  SET_FOREACH(s, it) sum += (unsigned int)((uintptr_t)Set_GetMember(s, it) % 65535u);
  return (int)(sum % (unsigned int)modulus);
}

// Null before Consistency_Init and after Consistency_Quit; callers then work without a cache.
hash_ptr cache_of(TamrixEnv_ptr env)
{
  return TamrixEnv_has_value(env, CONSISTENCY_CACHE) ? (hash_ptr)TamrixEnv_get_value(env, CONSISTENCY_CACHE)
                                                     : nullptr;
}

void destroy_cache(TamrixEnv_ptr env)
{
  hash_ptr cache = cache_of(env);
  if (cache == nullptr) return;
  // Taken out of the environment first, so nothing can look up a half-destroyed cache.
  TamrixEnv_remove_value(env, CONSISTENCY_CACHE);
  std::vector<std::pair<Set_t, Consistency_ptr>> entries;
  // The entries are collected before anything is released, because the keys are the sets that the
  // table hashes and compares.
  assoc_foreach(
      cache,
      [](void *k, void *v, void *arg) -> enum st_retval {
        ((std::vector<std::pair<Set_t, Consistency_ptr>> *)arg)->emplace_back((Set_t)k, (Consistency_ptr)v);
        return ST_CONTINUE;
      },
      (void *)&entries);
  for (auto &e : entries) {
    if (e.second == last_consistency) last_consistency = nullptr;
    Consistency_destroy(e.second);
    // Releases the key copy that Consistency_create_consistency made when it inserted the entry.
    Set_ReleaseSet(e.first);
  }
  free_assoc(cache);
}

SexpFsm_ptr consistency_get_model_fsm(TamrixEnv_ptr env)
{
  // Remembered on first use, so later models are again multiplied with the same user model. A null
  // result is not remembered as final: the next call looks again.
  if (original_model_fsm == nullptr) original_model_fsm = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
  return original_model_fsm;
}

// A SPEC list entry of the hierarchy: the formula in the empty context,
// without a name.
node_ptr spec_entry(NodeMgr_ptr nm, Prop_ptr prop)
{
  return NodeMgr_find_node(nm, SPEC, NodeMgr_find_node(nm, CONTEXT, nullptr, Prop_get_expr_core(prop)), nullptr);
}

// The constraint-free machine of the property: a hierarchy holding only the
// property's formula as SPEC.
SexpFsm_ptr CreateTrueSexpFsm(BddEnc_ptr enc, Prop_ptr prop)
{
  // The product needs a machine to start from. With no constraints of its own, this one lets the
  // tableaux and the model multiplied in later determine the behaviour.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  FlatHierarchy_ptr h = FlatHierarchy_create(st);
  NodeMgr_ptr nm = nodes_of(FlatHierarchy_get_environment(h));
  FlatHierarchy_set_spec(h, NodeMgr_cons(nm, spec_entry(nm, prop), nullptr));
  SexpFsm_ptr fsm = nullptr;
  try {
    // The machine does not take over h: the hierarchy is destroyed here on success and on failure
    // alike.
    fsm = SexpFsm_create(h, FlatHierarchy_get_vars(h));
  }
  catch (...) {
    FlatHierarchy_destroy(h);
    throw;
  }
  FlatHierarchy_destroy(h);
  return fsm;
}

// The hierarchy passed in started out empty, so a SPEC entry can only come from the translator's
// output. It would later be mistaken for a property of the model.
void check_no_ctl(TamrixEnv_ptr env, FlatHierarchy_ptr h)
{
  if (FlatHierarchy_get_spec(h) != nullptr)
    ErrorMgr_internal_error(errors_of(env),
                            "Error: CTL specification in tableau construction (check version of ltl2smv)\n");
}

// Adds the tableau of one requirement to the property's machine; 1 when it
// cannot be built or merged.
int consistency_prop_compile_and_add(Consistency_ptr self, node_ptr formula, bool is_psl)
{
  TamrixEnv_ptr env = self->env;
  node_ptr context = nullptr;
  // A formula may arrive wrapped with the module instance it belongs to. The translation takes the
  // two apart: the context on the left, the bare formula on the right.
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // Declared outside the protected block, so that it is released after it whether or not an error
  // cut the block short.
  FlatHierarchy_ptr h = nullptr;
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    h = Consistency_spec_to_hierarchy(self, formula, context, is_psl);
    // The first requirement creates the property's machine, and later ones find it and multiply
    // into it. After requirements r1 and r2 it is the product of both tableaux.
    if (Prop_get_scalar_sexp_fsm(self->prop) == nullptr) {
      SexpFsm_ptr t = CreateTrueSexpFsm(self->enc, self->prop);
      Prop_take_scalar_sexp_fsm(self->prop, t);
    }
    SexpFsm_ptr pf = Prop_get_scalar_sexp_fsm(self->prop);
    // A copy, because the union below must not alter the variable set that belongs to the machine.
    Set_t vars = Set_Copy(SexpFsm_get_vars(pf));
    SymbLayerIterator it;
    // The layer is shared by all requirements of the model, so this picks up the variables just
    // declared along with those of earlier tableaux.
    SymbLayer_gen_iter(self->layer, &it, STT_VAR);
    Set_t lv = SymbLayer_iter_to_set(self->layer, it);
    vars = Set_Union(vars, lv);
    Set_ReleaseSet(lv);
    vars = Set_Freeze(vars);
    SexpFsm_ptr f = nullptr;
    try {
      // A temporary machine for the new tableau alone. The product is accumulated in pf, and f is
      // destroyed afterwards.
      f = SexpFsm_create(h, vars);
      SexpFsm_apply_synchronous_product(pf, f);
    }
    catch (...) {
      if (f != nullptr) SexpFsm_destroy(f);
      Set_ReleaseSet(vars);
      throw;
    }
    SexpFsm_destroy(f);
    Set_ReleaseSet(vars);
  });
  if (h != nullptr) FlatHierarchy_destroy(h);
  return ok ? 0 : 1;
}

// The names a compiled PSL module declares (its normalisation symbols,
// automaton states, their definitions): every compilation uses the same
// few, so two requirements, or two models of one set, would declare them
// twice. Each module's get the prefix "PSL_<n>_"; names are only renamed
// where they start a symbol (the right of a dot is a user name).
node_ptr rename_module_symbols(TamrixEnv_ptr env, node_ptr module, unsigned int n)
{
  // Works in two passes: the first collects the names the module declares, the second rebuilds the
  // tree with those names replaced. With n = 3 a declared name s becomes PSL_3_s, while names the
  // module merely uses, such as the model's variables, stay as they are. The input tree is not
  // modified.
  NodeMgr_ptr nm = nodes_of(env);
  // By text: the parser's atoms need not be the shared ones.
  std::unordered_map<std::string, node_ptr> by_text;
  const std::string prefix = "PSL_" + std::to_string(n) + "_";
  for (node_ptr d = cdr(module); d != nullptr; d = cdr(d)) {
    node_ptr section = car(d);
    if (section == nullptr) continue;
    const int t = node_get_type(section);
    // Only these sections declare names; constraints and the like only use them and are handled by
    // the second pass.
    if (t != VAR && t != IVAR && t != FROZENVAR && t != FUN && t != DEFINE) continue;
    for (node_ptr l = car(section); l != nullptr; l = cdr(l)) {
      node_ptr decl = car(l);
      // Declarations have the form "name : type" and definitions "name := body"; in both the name
      // is the left child.
      if (decl == nullptr || (node_get_type(decl) != COLON && node_get_type(decl) != EQDEF)) continue;
      node_ptr name = car(decl);
      if (name == nullptr || node_get_type(name) != ATOM) continue;
      const std::string text = UStringMgr_get_string_text((string_ptr)car(name));
      // A name is interned once, however often it is declared, so all its uses map to the same
      // node.
      if (by_text.count(text) == 0) by_text[text] = sym_intern(env, (prefix + text).c_str());
    }
  }
  if (by_text.empty()) return module;
  // Post-order over the tree with an explicit stack: the module's size
  // follows the formula's.
  std::unordered_map<node_ptr, node_ptr> done;
  // A node is visited twice: first to schedule its children, then, once they are done, to be
  // rebuilt from their results.
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{module, false}};
  // Null children never get an entry in the map, so they are answered separately. For any other
  // node the entry has to exist, and at() would throw if the post-order were broken.
  auto result = [&](node_ptr x) -> node_ptr { return x == nullptr ? nullptr : done.at(x); };
  while (!stack.empty()) {
    Frame f = stack.back();
    node_ptr x = f.n;
    // Shared subtrees can be pushed more than once. The map makes the later visits free and keeps
    // the sharing in the result.
    if (x == nullptr || done.count(x) != 0) {
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(x);
    // Tested before the general leaf case, because an atom is looked up by its text while other
    // leaves are kept unchanged.
    if (t == ATOM) {
      auto it = by_text.find(UStringMgr_get_string_text((string_ptr)car(x)));
      done[x] = it != by_text.end() ? it->second : x;
      stack.pop_back();
      continue;
    }
    if (node_is_leaf(x)) {
      done[x] = x;
      stack.pop_back();
      continue;
    }
    // Only the first word of a dotted name or a bit selection is a symbol.
    const bool left_only = t == DOT || t == BIT;
    if (!f.expanded) {
      // The flag is set on the stack's own frame, as f is only a copy, and before the pushes,
      // which may move the vector's storage.
      stack.back().expanded = true;
      stack.push_back({car(x), false});
      if (!left_only) stack.push_back({cdr(x), false});
      continue;
    }
    stack.pop_back();
    node_ptr l = result(car(x));
    // For s.s with n = 3 the result is PSL_3_s.s: the left side is renamed and the right side is
    // taken over untouched.
    node_ptr r = left_only ? cdr(x) : result(cdr(x));
    // A node whose children did not change is reused, so only the paths leading to a renamed
    // symbol are copied. New nodes keep the line number of the old ones.
    done[x] = l == car(x) && r == cdr(x) ? x : NodeMgr_new_lined_node(nm, t, l, r, node_get_lineno(x));
  }
  return done.at(module);
}

}  // namespace

// Returns a model without a machine; Consistency_create_fsm has to succeed before it can be
// written or installed. The caller releases it with Consistency_destroy.
Consistency_ptr Consistency_create(TamrixEnv_ptr env)
{
  Consistency_ptr self = new Consistency_TAG{};
  self->env = env;
  self->enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  ++consistency_layer_name_suffix;
  char name[64];
  std::snprintf(name, sizeof(name), "consistency_%d", consistency_layer_name_suffix);
  try {
    // All tableau variables go here, apart from the user's layers. If the creation throws, there
    // is no layer to remove yet, so only the bare object is deleted.
    self->layer = SymbTable_create_layer(BaseEnc_get_symb_table(BASE_ENC(self->enc)), name,
                                         SYMB_LAYER_POS_BOTTOM);
  }
  catch (...) {
    delete self;
    throw;
  }
  self->ltl2smv = ltl2smv;
  self->psl2smv = consistency_psl2smv;
  // An empty set rather than null, so that Consistency_create_fsm and Consistency_destroy can
  // release it without a test.
  self->props = Set_MakeEmpty();
  return self;
}

// Builds the property's machine in this order: tableaux of the requirements, commit of their
// variables, invariants, product with the user's model, BDD machine. Returns 0 on success and 1 on
// failure, after which the caller still has to destroy self.
int Consistency_create_fsm(Consistency_ptr self, Set_t props, bool optimize_tableau, bool keep_properties)
{
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr em = exprs_of(env);
  NodeMgr_ptr nm = nodes_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
  StreamMgr_ptr streams = streams_of(env);
  PropDb_ptr db = props_of(env);

  Set_ReleaseSet(self->props);
  self->props = Set_Freeze(Set_Copy(props));
  // AF FALSE demands that FALSE be reached on every fair path, which no path can do. It therefore
  // holds only where there is no fair path, and a counterexample to it is an execution that meets
  // all the requirements.
  self->prop = Prop_create_partial(env, NodeMgr_find_node(nm, AF, ExprMgr_false(em), nullptr), Prop_Ctl);
  self->ltl_conj = ExprMgr_true(em);
  self->psl_conj = ExprMgr_true(em);
  node_ptr invar_conj = ExprMgr_true(em);

  std::vector<Prop_ptr> reqs;
  // An empty set means all properties of the database, in index order. The new AF FALSE is not
  // stored there yet, so it cannot pick itself; those of earlier models are CTL and fall into the
  // default case below.
  if (Set_IsEmpty(props))
    for (int i = 0; i < PropDb_get_size(db); ++i) reqs.push_back(PropDb_get_prop_at_index(db, i));
  else reqs = members(props);

  // Until the property sits in the database, a failure must release it.
  auto fail = [&] {
    Prop_destroy(self->prop);
    // Cleared along with the release, so the half-built model keeps no dangling pointer to the
    // property.
    self->prop = nullptr;
    return 1;
  };
  for (Prop_ptr p : reqs) {
    switch (Prop_get_type(p)) {
      case Prop_Ltl: {
        node_ptr e = Prop_get_expr(p);
        // Three LTL requirements give three tableaux without the option, and a single one for
        // their conjunction with it. For the conjunction each formula is flattened first, since
        // its parts may come from different contexts and the joint formula is translated without
        // any.
        if (optimize_tableau) {
          node_ptr flat = nullptr;
          if (!ErrorMgr_protect(errors_of(env), [&] { flat = Compile_FlattenSexp(st, e, nullptr); })) return fail();
          e = flat;
        }
        else if (consistency_prop_compile_and_add(self, e, false) != 0) return fail();
        self->ltl_conj = ExprMgr_and(em, self->ltl_conj, e);
        break;
      }
      case Prop_Psl:
        // PSL requirements get a module of their own whatever optimize_tableau says, since the
        // option concerns only the LTL conjunction.
        if (consistency_prop_compile_and_add(self, Prop_get_expr(p), true) != 0) return fail();
        self->psl_conj = ExprMgr_and(em, self->psl_conj, Prop_get_expr(p));
        break;
      // An invariant needs no tableau: its flattened body is collected and later becomes an INVAR
      // constraint of the machine.
      case Prop_Invar: {
        node_ptr flat = nullptr;
        if (!ErrorMgr_protect(errors_of(env), [&] { flat = Compile_FlattenSexp(st, Prop_get_expr(p), nullptr); }))
          return fail();
        invar_conj = ExprMgr_and(em, invar_conj, flat);
        break;
      }
      default: StreamMgr_print_error(streams, "WARNING: property not considered!\n"); break;
    }
  }
  // The single tableau is built after the loop, when the conjunction is complete. If there was no
  // LTL requirement it is the tableau of TRUE, which excludes no path.
  if (optimize_tableau && consistency_prop_compile_and_add(self, self->ltl_conj, false) != 0) return fail();

  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    // Done once, after the last tableau, because the layer must hold all its variables when the
    // encodings take it. The Boolean encoding comes first, as the BDD one works on top of it; the
    // SMT encoding takes part only if there is one.
    BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc))),
                         SymbLayer_get_name(self->layer));
    BaseEnc_commit_layer(BASE_ENC(self->enc), SymbLayer_get_name(self->layer));
    ZolvEnc_ptr z = Zolv_get_zolv_encoding(env);
    if (z != nullptr) BaseEnc_commit_layer(BASE_ENC(z), SymbLayer_get_name(self->layer));
  });
  if (!ok) return fail();
  // From here on the database holds the property, so the failures below return 1 without calling
  // fail.
  PropDb_add(db, self->prop);

  SexpFsm_ptr model = consistency_get_model_fsm(env);
  if (model == nullptr) return 1;
  return ErrorMgr_protect(errors_of(env),
                          [&] {
                            SexpFsm_ptr pf = Prop_get_scalar_sexp_fsm(self->prop);
                            // A machine exists if some requirement had a tableau. With invariants
                            // alone there is none yet, and the constraint-free machine takes the
                            // collected INVAR instead.
                            if (pf != nullptr) {
                              FlatHierarchy_ptr h = SexpFsm_get_hierarchy(pf);
                              FlatHierarchy_set_invar(h, ExprMgr_and(em, FlatHierarchy_get_invar(h), invar_conj));
                            }
                            else {
                              SexpFsm_ptr t = CreateTrueSexpFsm(self->enc, self->prop);
                              FlatHierarchy_set_invar(SexpFsm_get_hierarchy(t), invar_conj);
                              Prop_take_scalar_sexp_fsm(self->prop, t);
                              pf = t;
                            }
                            // The user's model comes in last and as the second operand: the result
                            // gathers in the property's machine, and the model can serve the next
                            // consistency model.
                            SexpFsm_apply_synchronous_product(pf, model);
                            FlatHierarchy_ptr h = SexpFsm_get_hierarchy(pf);
                            // Leaves AF FALSE as the only specification and empties the other
                            // lists, so a check of the installed model answers the consistency
                            // question alone. With keep_properties the lists stay as the product
                            // left them.
                            if (!keep_properties) {
                              FlatHierarchy_set_spec(h, NodeMgr_cons(nm, spec_entry(nm, self->prop), nullptr));
                              FlatHierarchy_set_ltlspec(h, nullptr);
                              FlatHierarchy_set_invarspec(h, nullptr);
                              FlatHierarchy_set_pslspec(h, nullptr);
                              FlatHierarchy_set_compute(h, nullptr);
                            }
                            // A separate copy that Consistency_destroy can release, as pf belongs
                            // to the property.
                            self->fsm = SexpFsm_copy(pf);
                            // The CTL check takes the property's own BDD
                            // machine; without it the environment's (the
                            // model alone) would be used.
                            FsmBuilder_ptr b = FSM_BUILDER(TamrixEnv_get_value(env, ENV_FSM_BUILDER));
                            Prop_take_bdd_fsm(self->prop,
                                              FsmBuilder_create_bdd_fsm(
                                                  b, self->enc, pf, (TransType)get_partition_method(opts_of(env))));
                          })
             ? 0
             : 1;
}

// Writes the product machine as a single flat main module. It needs a successful
// Consistency_create_fsm, since it reads the machine of the property. Returns 1 if the file cannot
// be opened or the writing raises an error.
int Consistency_writetofile(Consistency_ptr self, const char *file_name)
{
  TamrixEnv_ptr env = self->env;
  FILE *out = std::fopen(file_name, "w");
  if (out == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", file_name);
    return 1;
  }
  // Names the layers whose variables are declared in the file: the user's model and this model's
  // tableau variables, without which the constraints would mention undeclared symbols.
  array_t *names = array_do_alloc(sizeof(const char *), 0);
  array_insert_last(const char *, names, "model");
  array_insert_last(const char *, names, SymbLayer_get_name(self->layer));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    // The machine's constraints hold its assignments as well (as ":="):
    // written once, as equalities, the file reads back.
    FlatHierarchy_ptr h = FlatHierarchy_copy(SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(self->prop)));
    struct Release {
      FlatHierarchy_ptr h;
      ~Release() { FlatHierarchy_destroy(h); }
    } release{h};
    NodeMgr_ptr nm = nodes_of(env);
    FlatHierarchy_set_init(h, Recept_remove_eqdef(nm, FlatHierarchy_get_init(h)));
    FlatHierarchy_set_invar(h, Recept_remove_eqdef(nm, FlatHierarchy_get_invar(h)));
    FlatHierarchy_set_trans(h, Recept_remove_eqdef(nm, FlatHierarchy_get_trans(h)));
    FlatHierarchy_set_assign(h, nullptr);
    Compile_WriteFlattenFsm(env, out, st, names, "MODULE main", h, true);
    Compile_WriteFlattenSpecs(env, out, st, h, true);
  });
  array_free(names);
  std::fflush(out);
  std::fclose(out);
  return ok ? 0 : 1;
}

// Accepts null, which CommandCreateConsistencyProp relies on when the creation itself failed.
void Consistency_destroy(Consistency_ptr self)
{
  if (self == nullptr) return;
  // The text belongs to the layer, so it is used only until SymbTable_remove_layer below.
  const char *name = SymbLayer_get_name(self->layer);
  BaseEnc_ptr bdd = BASE_ENC(self->enc);
  // The layer leaves the encodings before the table, and the BDD and SMT encodings before the
  // Boolean one beneath them. The occurrence tests cover a model whose construction failed before
  // the commits.
  if (BaseEnc_layer_occurs(bdd, name)) BaseEnc_remove_layer(bdd, name);
  ZolvEnc_ptr z = Zolv_get_zolv_encoding(self->env);
  if (z != nullptr && BaseEnc_layer_occurs(BASE_ENC(z), name)) BaseEnc_remove_layer(BASE_ENC(z), name);
  BaseEnc_ptr boolean = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc)));
  if (BaseEnc_layer_occurs(boolean, name)) BaseEnc_remove_layer(boolean, name);
  SymbTable_ptr st = BaseEnc_get_symb_table(bdd);
  if (SymbTable_is_layer_in_class(st, name, MODEL_CLASS)) SymbTable_layer_remove_from_class(st, name, MODEL_CLASS);
  SymbTable_remove_layer(st, self->layer);
  Set_ReleaseSet(self->props);
  if (self->fsm != nullptr) SexpFsm_destroy(self->fsm);
  if (self == last_consistency) last_consistency = nullptr;
  delete self;
}

// Finds or builds the model of a property set and makes its machine the environment's flat
// hierarchy. The result belongs to the cache when there is one, so callers do not destroy it. Null
// means the build failed, and the environment's hierarchy is then left as it was.
Consistency_ptr Consistency_create_consistency(TamrixEnv_ptr env, Set_t props, bool optimize_tableau,
                                               bool keep_properties)
{
  hash_ptr cache = cache_of(env);
  Consistency_ptr c = cache != nullptr ? (Consistency_ptr)find_assoc(cache, props) : nullptr;
  if (c == nullptr) {
    c = Consistency_create(env);
    if (Consistency_create_fsm(c, props, optimize_tableau, keep_properties) != 0) {
      // A broken model is neither cached nor installed: a later call with
      // the same set tries again.
      StreamMgr_print_error(streams_of(env), "Error: the consistency model could not be built\n");
      Consistency_destroy(c);
      return nullptr;
    }
    // The key is the cache's own frozen copy, so the caller may release or change its set
    // afterwards.
    if (cache != nullptr) insert_assoc(cache, Set_Freeze(Set_Copy(props)), c);
  }
  // Runs for a cached model too, because another model may have been installed since. The old
  // hierarchy is destroyed, as the environment owns it.
  if (TamrixEnv_has_value(env, ENV_FLAT_HIERARCHY))
    FlatHierarchy_destroy(FLAT_HIERARCHY(TamrixEnv_remove_value(env, ENV_FLAT_HIERARCHY)));
  // Installs a copy: the next call destroys whatever is stored here, and the property's machine
  // must survive that.
  TamrixEnv_set_value(env, ENV_FLAT_HIERARCHY,
                      FlatHierarchy_copy(SexpFsm_get_hierarchy(Prop_get_scalar_sexp_fsm(c->prop))));
  return c;
}

int Consistency_build_consistency_model(TamrixEnv_ptr env, Set_t props, bool optimize_tableau,
                                        bool keep_properties)
{
  Consistency_ptr c = Consistency_create_consistency(env, props, optimize_tableau, keep_properties);
  if (c == nullptr) return 1;
  SymbTable_ptr st = symbols_of(env);
  // Only the layer of the current model may stay in the class; otherwise the variables of the
  // previous tableaux would still count as part of the model. If the same model is requested
  // again, its layer is taken out here and put back below.
  if (last_consistency != nullptr) {
    const char *old = SymbLayer_get_name(last_consistency->layer);
    if (SymbTable_is_layer_in_class(st, old, MODEL_CLASS)) SymbTable_layer_remove_from_class(st, old, MODEL_CLASS);
  }
  const char *name = SymbLayer_get_name(c->layer);
  if (!SymbTable_is_layer_in_class(st, name, MODEL_CLASS)) SymbTable_layer_add_to_class(st, name, MODEL_CLASS);
  last_consistency = c;
  // Tells the user which property index to check for the answer.
  StreamMgr_print_error(streams_of(env), "Result of consistency in property %d\n", Prop_get_index(c->prop));
  return 0;
}

SymbLayer_ptr Consistency_get_tableau_layer(Consistency_ptr self) { return self->layer; }
BddEnc_ptr Consistency_get_bdd_enc(Consistency_ptr self) { return self->enc; }
Prop_ptr Consistency_get_prop(Consistency_ptr self) { return self->prop; }

// Translates one LTL requirement, declaring its variables in the given layer. A null translator
// selects ltl2smv. The caller destroys the returned hierarchy; on an error it is destroyed here
// and the error passed on.
FlatHierarchy_ptr Consistency_ltlspec_to_hierarchy(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                                   node_ptr context, Consistency_translator translator)
{
  FlatHierarchy_ptr h = FlatHierarchy_create(symbols_of(env));
  try {
    Ltl_spec_to_hierarchy(env, formula, context, translator != nullptr ? translator : ltl2smv, layer, h);
    check_no_ctl(env, h);
  }
  catch (...) {
    FlatHierarchy_destroy(h);
    throw;
  }
  return h;
}

// Fills one hierarchy in up to two passes: the PSL translator produces the automata, and the LTL
// translator then handles what they leave over. Null translators select the defaults. Ownership
// and errors are as in the LTL variant.
FlatHierarchy_ptr Consistency_pslspec_to_hierarchy(TamrixEnv_ptr env, SymbLayer_ptr layer, node_ptr formula,
                                                   node_ptr context, Consistency_translator psl_translator,
                                                   Consistency_translator ltl_translator)
{
  ExprMgr_ptr em = exprs_of(env);
  FlatHierarchy_ptr h = FlatHierarchy_create(symbols_of(env));
  try {
    Ltl_spec_to_hierarchy(env, formula, context, psl_translator != nullptr ? psl_translator : consistency_psl2smv,
                          layer, h);
    // The compiled text leaves the obligation its automata do not cover as
    // LTLSPEC entries (negated): their conjunction, negated back, gets an
    // ordinary tableau.
    node_ptr entries = FlatHierarchy_get_ltlspec(h);
    if (entries != nullptr) {
      node_ptr c = ExprMgr_true(em);
      for (node_ptr l = entries; l != nullptr; l = cdr(l)) {
        node_ptr e = car(l);
        // An entry can be wrapped twice, as LTLSPEC around CONTEXT around the formula. Either
        // wrapper may be absent, and a missing context stays null.
        if (e != nullptr && node_get_type(e) == LTLSPEC) e = car(e);
        node_ptr ctx = nullptr;
        if (e != nullptr && node_get_type(e) == CONTEXT) {
          ctx = car(e);
          e = cdr(e);
        }
        // Flat, so that the tableau needs no context: the requirement may
        // sit in a module instance.
        c = ExprMgr_and(em, c, Compile_FlattenSexp(symbols_of(env), e, ctx));
      }
      // The entries have to go before the second pass: they are obligations to be turned into a
      // tableau, not specifications of the resulting machine.
      FlatHierarchy_set_ltlspec(h, nullptr);
      // A single entry LTLSPEC !p makes c equal to TRUE & !p, and its negation asks for the
      // tableau of p. The result is added to the same hierarchy and layer as the automata.
      Ltl_spec_to_hierarchy(env, ExprMgr_not(em, c), nullptr, ltl_translator != nullptr ? ltl_translator : ltl2smv,
                            layer, h);
    }
    check_no_ctl(env, h);
  }
  catch (...) {
    FlatHierarchy_destroy(h);
    throw;
  }
  return h;
}

// Goes through text: the compiled requirement is printed as a module into a temporary file, read
// back by the model parser, and returned as a module tree with its symbols renamed. The number n
// becomes part of both the module name and the symbol prefix. It has the same signature as
// ltl2smv, so either can serve as a Consistency_translator.
node_ptr consistency_psl2smv(TamrixEnv_ptr env, unsigned int n, node_ptr formula)
{
  ErrorMgr_ptr errors = errors_of(env);
  StreamMgr_ptr streams = streams_of(env);
  // The error is the requirement's, not a place in the model file.
  auto fail = [&](const char *message, const char *file) {
    // The messages are format strings with exactly one %s; those that name no file get an empty
    // string for it.
    StreamMgr_print_error(streams, message, file);
    ErrorMgr_tamrix_exit(errors, 1);
  };
  char *name = Utils_get_temp_filename_in_dir(nullptr, "psl2smvXXXXXX");
  if (name == nullptr) fail("Unable to create a temporary file for a PSL requirement%s\n", "");
  // The file goes on every way out, a failed read or compilation included.
  struct TempFile {
    // Taken over from Utils_get_temp_filename_in_dir and released with free.
    char *name;
    FILE *f = nullptr;
    ~TempFile()
    {
      if (f != nullptr) std::fclose(f);
      std::remove(name);
      std::free(name);
    }
  } tmp{name};
  // Created exclusively: a file someone made under the name meanwhile is
  // not ours to overwrite.
  tmp.f = std::fopen(name, "wx");
  if (tmp.f == nullptr) fail("Unable to open file \"%s\".\n", name);
  // A refusal is only recorded inside the block and raised after it, once the output stream is
  // restored and the file closed.
  int refused = 0;
  {
    // The PSL printer writes to the manager's output stream, so that stream is pointed at the file
    // for the length of this block. Restore puts the saved one back even if the printer throws;
    // otherwise later command output would go into a closed file.
    FILE *saved = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, tmp.f);
    struct Restore {
      StreamMgr_ptr s;
      FILE *f;
      ~Restore()
      {
        (void)StreamMgr_reset_output_stream(s);
        StreamMgr_set_output_stream(s, f);
      }
    } restore{streams, saved};
    // The printer supplies only the body of the module. For n = 7 the header reads "MODULE
    // ltl_spec_7", the name searched for after parsing.
    std::fprintf(tmp.f, "MODULE %s%u\n", "ltl_spec_", n);
    node_ptr f = PslNode_convert_to_node_ptr(
        PslNode_new_context(nodes_of(env), nullptr, PslNode_convert_from_node_ptr(formula)));
    refused = psl_print_SONF_DATE(env, f, 0, 0, 0, 0);
  }
  // Flushing forces buffered text out, so a full disk shows up here and not as a puzzling parse
  // error later.
  const bool written = std::fflush(tmp.f) == 0;
  std::fclose(tmp.f);
  // Cleared so that the guard does not close the file a second time. The file itself stays on disk
  // until the function ends, since the parser still has to read it.
  tmp.f = nullptr;
  if (refused != 0) fail("The PSL requirement cannot be compiled%s\n", "");
  if (!written) fail("Unable to write file \"%s\".\n", name);
  // The model's own tree stays the parser's tree.
  node_ptr model_tree = parsed_tree;
  int failed = 1;
  try {
    failed = Parser_ReadSMVFromFile(env, name);
  }
  catch (...) {
    // The parser reports its result through the global parsed_tree, so the user's tree is put back
    // on this path as well as on the normal one.
    parsed_tree = model_tree;
    throw;
  }
  node_ptr tree = parsed_tree;
  parsed_tree = model_tree;
  if (failed != 0 || tree == nullptr) fail("The compiled PSL requirement cannot be read%s\n", "");
  const std::string want = "ltl_spec_" + std::to_string(n);
  for (node_ptr l = tree; l != nullptr; l = cdr(l)) {
    node_ptr m = car(l);
    // The name sits three levels down on the left, so each level is tested before it is followed.
    if (m == nullptr || node_get_type(m) != MODULE || car(m) == nullptr || car(car(m)) == nullptr) continue;
    if (want == UStringMgr_get_string_text((string_ptr)car(car(car(m))))) return rename_module_symbols(env, m, n);
  }
  fail("The compiled PSL requirement cannot be read%s\n", "");
  return nullptr;
}

// Chooses the builder by the kind of requirement. The PSL one gets both translators, because part
// of a PSL formula may end up as LTL.
FlatHierarchy_ptr Consistency_spec_to_hierarchy(Consistency_ptr self, node_ptr formula, node_ptr context,
                                                bool is_psl)
{
  if (is_psl)
    return Consistency_pslspec_to_hierarchy(self->env, self->layer, formula, context, self->psl2smv,
                                            self->ltl2smv);
  return Consistency_ltlspec_to_hierarchy(self->env, self->layer, formula, context, self->ltl2smv);
}

void Consistency_Init(TamrixEnv_ptr env)
{
  log_at(env, 0, "Initializing the Consistency package... \n");
  // Creates an empty cache with the set-based comparison and hash, so a lookup finds a model by
  // its members and not by the address of the set.
  TamrixEnv_set_value(env, CONSISTENCY_CACHE,
                      new_assoc_with_params(consistency_props_hash_comp_fun, consistency_props_hash_fun));
}

void Consistency_Quit(TamrixEnv_ptr env)
{
  log_at(env, 0, "Quitting the Consistency package... \n");
  // Destroying the cached models removes their layers from the encodings and the symbol table, so
  // this has to run while those still exist.
  destroy_cache(env);
  last_consistency = nullptr;
  original_model_fsm = nullptr;
}

void Consistency_Reset(TamrixEnv_ptr env)
{
  // The old cache leaves the environment first, which makes room to register the new one under the
  // same key.
  destroy_cache(env);
  TamrixEnv_set_value(env, CONSISTENCY_CACHE,
                      new_assoc_with_params(consistency_props_hash_comp_fun, consistency_props_hash_fun));
  original_model_fsm = nullptr;
  log_at(env, 0, "Resetting the Consistency package... \n");
}

// This function and the next only forget a borrowed pointer; nothing is released.
void consistency_reset_last_consistency(void) { last_consistency = nullptr; }
void consistency_reset_model_fsm(void) { original_model_fsm = nullptr; }

// ---- Commands ---------------------------------------------------------------

namespace {

// Returns 1, like the other usage functions, so that a command can return the call directly.
int usage_go(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "usage: go_consistency [-h]\n   -h \t\tPrints the command usage.\n");
  return 1;
}

int usage_create(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env), "usage: create_consistency_prop [-h][-o fname]\n"
                                         "   -h \t\tPrints the command usage.\n"
                                         "   -o fname\toutput file name\n"
                                         "   -t \t\tOptimizes the tableau construction (no)\n"
                                         "   -k \t\tKeeps properties in the model (no)\n");
  return 1;
}

int usage_build(TamrixEnv_ptr env)
{
  StreamMgr_print_error(streams_of(env),
                        "usage: build_consistency_model [-h][-t][-p \"properties\"]\n"
                        "   -h \t\tPrints the command usage.\n"
                        "   -t \t\tOptimizes the tableau construction (no)\n"
                        "   -k \t\tKeeps properties in the model (no)\n"
                        "   -p \"props\"\tConstructs the consistency model out of \n"
                        "\t\t a subset of properties whose indices are given as argument.\n"
                        "\t\t Indices are separated by comma ',' or colon ':'.\n"
                        "\t\t Ranges are allowed where lower and upper bounds are separated\n"
                        "\t\t by dash '-'. For example \"1:3-6:8\" for indices 1,3,4,5,6,8\n");
  return 1;
}

int CommandGoConsistency(TamrixEnv_ptr env, int argc, char **argv)
{
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) return usage_go(env);
  if (util_optind != argc) return usage_go(env);
  // The four steps depend on one another in this order, and the first failure ends the command. A
  // step whose flag is already set is skipped, so the command can be repeated or continue a partly
  // prepared model.
  if (!cmp_struct_get_read_model(cmps) && Cmd_CommandExecute(env, "read_model") != 0) return 1;
  if (!cmp_struct_get_flatten_hrc(cmps) && Cmd_CommandExecute(env, "flatten_hierarchy -d") != 0) return 1;
  if (!cmp_struct_get_build_flat_model(cmps) && Cmd_CommandExecute(env, "build_flat_model") != 0) return 1;
  if (!cmp_struct_get_encode_variables(cmps) && Cmd_CommandExecute(env, "encode_variables") != 0) return 1;
  return 0;
}

// The encoder used by Consistency_create and the machine used for the product exist only after
// these stages.
int require_model(TamrixEnv_ptr env)
{
  FILE *err = StreamMgr_get_error_stream(streams_of(env));
  if (Compile_check_if_flat_model_was_built(env, err, true) != 0) return 1;
  if (Compile_check_if_encoding_was_built(env, err) != 0) return 1;
  return 0;
}

int CommandBuildConsistencyModel(TamrixEnv_ptr env, int argc, char **argv)
{
  bool optimize = false, keep = false;
  Set_t props = Set_MakeEmpty();
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "htkp:")) != EOF) {
    switch (c) {
      case 't': optimize = true; break;
      case 'k': keep = true; break;
      // The option may be repeated, and the sets are united: -p "1:3-4" -p "6" selects 1, 3, 4 and
      // 6. A list that raises an error or selects nothing ends the command, because an empty set
      // further down would mean all properties.
      case 'p': {
        Set_t more = Set_MakeEmpty();
        if (!ErrorMgr_protect(errors_of(env),
                              [&] { more = PropDb_get_props_at_indices(props_of(env), errors_of(env), util_optarg); }) ||
            Set_IsEmpty(more)) {
          Set_ReleaseSet(props);
          return 1;
        }
        props = Set_Union(props, more);
        Set_ReleaseSet(more);
        break;
      }
      default: Set_ReleaseSet(props); return usage_build(env);
    }
  }
  // Starts as a failure, so a missing model needs no branch of its own.
  int rc = 1;
  if (util_optind != argc) rc = usage_build(env);
  else if (require_model(env) == 0) {
    if (!ErrorMgr_protect(errors_of(env),
                          [&] { rc = Consistency_build_consistency_model(env, props, optimize, keep); }))
      rc = 1;
  }
  // Possible even after a successful build, as the model and the cache work on their own copies of
  // the set.
  Set_ReleaseSet(props);
  return rc;
}

// Builds a model of all properties without using the cache or replacing the environment's flat
// hierarchy. The Consistency object lives only for this call, so the file has to be written before
// the destruction at the end.
int CommandCreateConsistencyProp(TamrixEnv_ptr env, int argc, char **argv)
{
  bool optimize = false, keep = false;
  const char *file = nullptr;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:tk")) != EOF) {
    switch (c) {
      case 'o': file = util_optarg; break;
      case 't': optimize = true; break;
      case 'k': keep = true; break;
      default: return usage_create(env);
    }
  }
  if (util_optind != argc) return usage_create(env);
  if (require_model(env) != 0) return 1;
  int rc = 0;
  // Stays null if Consistency_create raises an error inside the protected block.
  Consistency_ptr model = nullptr;
  const bool ok = ErrorMgr_protect(errors_of(env), [&] {
    model = Consistency_create(env);
    if (Consistency_create_fsm(model, Set_MakeEmpty(), optimize, keep) != 0) {
      StreamMgr_print_error(streams_of(env), "Error: the consistency model could not be built\n");
      rc = 1;
    }
    else if (file != nullptr) rc = Consistency_writetofile(model, file);
  });
  Consistency_destroy(model);
  // An error caught by the protection gives 1; otherwise rc tells whether building and writing
  // succeeded.
  return ok ? rc : 1;
}

// The positions matter: Consistency_Cmd_init pairs each index with its function, while
// Consistency_Cmd_quit just walks the list.
const char *const kCommands[] = {"create_consistency_prop", "go_consistency", "build_consistency_model"};

}  // namespace

void Consistency_Cmd_init(TamrixEnv_ptr env)
{
  // The flag makes a second call harmless, so the commands are registered once until
  // Consistency_Cmd_quit clears it.
  if (consistency_commands_added) return;
  Cmd_CommandAdd(env, kCommands[0], CommandCreateConsistencyProp, 0, false);
  Cmd_CommandAdd(env, kCommands[1], CommandGoConsistency, 0, false);
  Cmd_CommandAdd(env, kCommands[2], CommandBuildConsistencyModel, 0, false);
  consistency_commands_added = true;
}

void Consistency_Cmd_quit(TamrixEnv_ptr env)
{
  if (!consistency_commands_added) return;
  for (const char *name : kCommands)
    if (!Cmd_CommandRemove(env, name)) break;
  consistency_commands_added = false;
}
