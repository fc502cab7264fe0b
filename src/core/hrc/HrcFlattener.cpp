// The hierarchy flattener: a walk from a tree node down its instances,
// declaring each node's symbols in its context and gathering its sections
// into a flat hierarchy.
#include "core/hrc/HrcFlattener.h"

#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileInstantiate.h"
#include "core/fsm/compileWrite.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/HrcNode.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/object.h"

// Turns a tree of module instances into declarations in one symbol layer and, on request, one flat
// hierarchy. A single pre-order walk serves both uses: it declares a node's symbols first, then,
// if the build flag is set, adds the node's sections wrapped in the instance's context.
// flatten_hierarchy has to create the hierarchy and its assignment group before the walk, and
// collects variables and runs Compile_ProcessHierarchy after it. The two HrcTo functions at the
// end wrap this sequence and handle ownership on errors. The record borrows its pointers, and
// destroying it frees nothing but itself.
struct HrcFlattener_TAG {
  TamrixEnv_ptr env;
  FlatHierarchy_ptr hierarchy;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  HrcNode_ptr node;
  bool build;
};

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
TamrixEnv_ptr env_of(SymbTable_ptr st) { return EnvObject_get_environment(ENV_OBJECT(st)); }

node_ptr normalise(TamrixEnv_ptr env, node_ptr n)
{
  return MasterNormalizer_normalize_node(MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER)), n);
}

// Gives the full name of a symbol as seen from an instance: x in context a resolves to a.x.
node_ptr resolved_name(SymbTable_ptr st, node_ptr name, node_ptr context)
{
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

// The iterator is taken by value, so the caller's copy does not move. Elements are cast unchecked,
// so the list must hold nodes; an empty list never calls f.
template <class F>
void for_each(Oiter it, F &&f)
{
  for (; !Oiter_is_end(it); it = Oiter_next(it)) f(static_cast<node_ptr>(Oiter_element(it)));
}

void declare_variables(SymbTable_ptr st, SymbLayer_ptr layer, Oiter it, node_ptr context, int mode)
{
  TamrixEnv_ptr env = env_of(st);
  for_each(it, [&](node_ptr pair) {
    node_ptr name = normalise(env, resolved_name(st, car(pair), context));
    node_ptr type = cdr(pair);
    // A recoverable error: a tree built in memory may carry one.
    if (type != nullptr && node_get_type(type) == PROCESS)
      ErrorMgr_rpterr(errors_of(env), "Processes are not yet supported by the HRC hierarchy");
    // The type is instantiated in the instance's context before the declaration, because
    // Compile_DeclareVariable takes the resulting SymbType rather than the type expression.
    SymbType_ptr symb_type = Compile_InstantiateType(st, layer, name, type, context, false);
    Compile_DeclareVariable(st, layer, name, symb_type, context, mode);
  });
}

// The conjunction chain AND(e_k, ... AND(e_1, Nil)) of the list, in its
// context, conjoined in front of the section.
node_ptr add_section(TamrixEnv_ptr env, Oiter it, node_ptr context, node_ptr section)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // An empty list leaves the chain Nil, which contextualize_expr returns unwrapped, so the section
  // still gains one AND whose left side is Nil. Readers of a section must therefore accept Nil
  // operands.
  node_ptr chain = nullptr;
  for_each(it, [&](node_ptr e) { chain = NodeMgr_find_node(nodes, AND, e, chain); });
  return NodeMgr_find_node(nodes, AND, hrc_prefix_utils_contextualize_expr(env, chain, context), section);
}

// Wraps a node's properties of one kind as kind(CONTEXT(context, p), name) and puts them in front
// of that kind's list in the hierarchy. Any kind other than LTLSPEC, SPEC and PSLSPEC is filed
// under compute, both when the list is read and when it is stored, so the two selections must stay
// in step.
void add_properties(HrcFlattener_ptr self, Oiter it, int kind, node_ptr context)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nodes = nodes_of(env);
  FlatHierarchy_ptr h = self->hierarchy;
  node_ptr list = nullptr;
  for_each(it, [&](node_ptr prop) {
    node_ptr name = cdr(prop);
    // An unnamed property keeps a Nil name and skips the uniqueness check. Names are resolved
    // before the check, so property P of a module instantiated as a and b is registered as a.P and
    // b.P without a clash.
    if (name != nullptr) {
      name = resolved_name(self->st, name, context);
      if (!FlatHierarchy_add_property_name(h, name)) {
        ErrorMgr_internal_error(errors_of(env), "Property named %s already declared",
                                sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), name));
      }
    }
    list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, kind, hrc_prefix_utils_contextualize_expr(env, car(prop), context), name),
                        list);
  });
  node_ptr current = kind == LTLSPEC ? FlatHierarchy_get_ltlspec(h)
                     : kind == SPEC  ? FlatHierarchy_get_spec(h)
                     : kind == PSLSPEC ? FlatHierarchy_get_pslspec(h)
                                       : FlatHierarchy_get_compute(h);
  // The node's list, kept reversed, in front of the current one.
  std::vector<node_ptr> mine;
  // For properties p1, p2 and a current list (q), list is (p2 p1). Reading mine backwards conses
  // p1 and then p2, giving (p2 p1 q).
  for (node_ptr l = list; l != nullptr; l = cdr(l)) mine.push_back(car(l));
  for (auto i = mine.rbegin(); i != mine.rend(); ++i) current = NodeMgr_cons(nodes, *i, current);
  switch (kind) {
    case LTLSPEC: FlatHierarchy_set_ltlspec(h, current); break;
    case SPEC: FlatHierarchy_set_spec(h, current); break;
    case PSLSPEC: FlatHierarchy_set_pslspec(h, current); break;
    default: FlatHierarchy_set_compute(h, current); break;
  }
}

// Adds one node's sections to the hierarchy in context c. Init, invar and trans are rebuilt as
// conjunctions, fairness and properties are consed in front of their lists, and assignments go
// into the shared group. Sections of nodes walked later thus stand before those of earlier ones.
void add_sections(HrcFlattener_ptr self, HrcNode_ptr n, node_ptr c)
{
  TamrixEnv_ptr env = self->env;
  NodeMgr_ptr nodes = nodes_of(env);
  FlatHierarchy_ptr h = self->hierarchy;
  FlatHierarchy_set_init(h, add_section(env, HrcNode_get_init_exprs_iter(n), c, FlatHierarchy_get_init(h)));
  FlatHierarchy_set_invar(h, add_section(env, HrcNode_get_invar_exprs_iter(n), c, FlatHierarchy_get_invar(h)));
  FlatHierarchy_set_trans(h, add_section(env, HrcNode_get_trans_exprs_iter(n), c, FlatHierarchy_get_trans(h)));

  // The pair is rebuilt as a cons cell and wrapped as a whole, so both halves share one CONTEXT
  // node: CONTEXT(c, (p . q)).
  for_each(HrcNode_get_compassion_exprs_iter(n), [&](node_ptr pair) {
    FlatHierarchy_set_compassion(
        h, NodeMgr_cons(nodes, hrc_prefix_utils_contextualize_expr(env, NodeMgr_cons(nodes, car(pair), cdr(pair)), c),
                        FlatHierarchy_get_compassion(h)));
  });
  for_each(HrcNode_get_justice_exprs_iter(n), [&](node_ptr e) {
    FlatHierarchy_set_justice(h, NodeMgr_cons(nodes, hrc_prefix_utils_contextualize_expr(env, e, c),
                                              FlatHierarchy_get_justice(h)));
  });

  // One chain collects the three assignment kinds, told apart by the left side: SMALLINIT(x),
  // NEXT(x) or plain x. With init(x) := 1 and next(x) := y it becomes AND(EQDEF(NEXT(x), y),
  // AND(EQDEF(SMALLINIT(x), 1), Nil)).
  node_ptr chain = nullptr;
  for_each(HrcNode_get_init_assign_exprs_iter(n), [&](node_ptr a) {
    chain = NodeMgr_find_node(
        nodes, AND, NodeMgr_find_node(nodes, EQDEF, NodeMgr_find_node(nodes, SMALLINIT, car(a), nullptr), cdr(a)), chain);
  });
  for_each(HrcNode_get_next_assign_exprs_iter(n), [&](node_ptr a) {
    chain = NodeMgr_find_node(
        nodes, AND, NodeMgr_find_node(nodes, EQDEF, NodeMgr_find_node(nodes, NEXT, car(a), nullptr), cdr(a)), chain);
  });
  for_each(HrcNode_get_invar_assign_exprs_iter(n), [&](node_ptr a) {
    chain = NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, EQDEF, car(a), cdr(a)), chain);
  });
  // A node without assignments leaves the group untouched. Otherwise its chain is wrapped once in
  // CONTEXT(c, chain) and put in front of the group's cdr. The cell is changed in place, so the
  // hierarchy's assign list needs no new set call.
  if (chain != nullptr) {
    node_ptr group = car(FlatHierarchy_get_assign(h));
    setcdr(group, NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, CONTEXT, c, chain), cdr(group)));
  }

  add_properties(self, HrcNode_get_ltl_properties_iter(n), LTLSPEC, c);
  add_properties(self, HrcNode_get_ctl_properties_iter(n), SPEC, c);
  add_properties(self, HrcNode_get_psl_properties_iter(n), PSLSPEC, c);
  add_properties(self, HrcNode_get_compute_properties_iter(n), COMPUTE, c);
}

// Instances are walked with an explicit stack: the depth of the tree is
// the user's to choose.
void walk(HrcFlattener_ptr self)
{
  struct Item {
    HrcNode_ptr node;
    node_ptr context;
  };
  // The start node gets the Nil context even when it is a subtree, so names come out relative to
  // it.
  std::vector<Item> todo{{self->node, nullptr}};
  while (!todo.empty()) {
    // Copied rather than referenced, because pop_back and the later push_back calls would leave a
    // reference dangling.
    Item item = todo.back();
    todo.pop_back();
    // Declaration comes before the children are stacked, so an instance's symbols are in the layer
    // before those of its sub-instances.
    hrc_symb_table_utils_populate_symb_table(self->st, self->layer, item.node, item.context);
    if (self->build) add_sections(self, item.node, item.context);
    // Children from the top of the list, the first one walked first.
    std::vector<Item> children;
    Slist_ptr list = HrcNode_get_child_hrc_nodes(item.node);
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
      HrcNode_ptr child = HRC_NODE(Siter_element(it));
      children.push_back(
          {child, hrc_prefix_utils_concat_context(self->env, item.context, HrcNode_get_instance_name(child))});
    }
    // Pushed in reverse because the stack pops from the back. With children a and b, b is pushed
    // first and a is popped next; a's own children then land above b, so a's whole subtree is done
    // before b.
    for (auto i = children.rbegin(); i != children.rend(); ++i) todo.push_back(*i);
  }
}

}  // namespace

// A supplied layer is used as it is: its class and the table's default class stay unchanged.
HrcFlattener_ptr HrcFlattener_create(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer)
{
  if (layer == nullptr) {
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
  }
  // The hierarchy stays null until flatten_hierarchy runs, and the getter returns null until then.
  return new HrcFlattener_TAG{env, nullptr, st, layer, node, false};
}

void HrcFlattener_destroy(HrcFlattener_ptr self) { delete self; }
FlatHierarchy_ptr HrcFlattener_get_flat_hierarchy(HrcFlattener_ptr self) { return self->hierarchy; }
SymbTable_ptr HrcFlattener_get_symbol_table(HrcFlattener_ptr self) { return self->st; }
SymbLayer_ptr HrcFlattener_get_symbol_layer(HrcFlattener_ptr self) { return self->layer; }

// With build off the walk never touches the hierarchy, so this works without one.
void HrcFlattener_populate_symbol_table(HrcFlattener_ptr self)
{
  self->build = false;
  walk(self);
}

void HrcFlattener_flatten_hierarchy(HrcFlattener_ptr self)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  self->build = true;
  self->hierarchy = FlatHierarchy_create(self->st);
  // One assignment group: the Nil context and its (growing) assignments.
  FlatHierarchy_set_assign(self->hierarchy, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, nullptr), nullptr));
  walk(self);
  // Variables are read from the layer after the walk, when the declarations of every instance are
  // in it. A variable that a supplied layer held beforehand is therefore added too.
  SymbLayerIterator iter;
  for (SymbLayer_gen_iter(self->layer, &iter, STT_VAR); !SymbLayer_iter_is_end(self->layer, &iter);
       SymbLayer_iter_next(self->layer, &iter))
    FlatHierarchy_add_var(self->hierarchy, SymbLayer_iter_get_symbol(self->layer, &iter));
  // Runs last because it is handed the hierarchy with its sections, assignments and variables
  // filled in.
  Compile_ProcessHierarchy(self->env, self->st, self->layer, self->hierarchy, nullptr, true, true);
}

// Call flatten_hierarchy first: before it there is no hierarchy to write.
void HrcFlattener_write_flatten_model(HrcFlattener_ptr self, FILE *out)
{
  Compile_WriteFlattenModel(self->env, out, self->st, SymbTable_get_class_layer_names(self->st, nullptr),
                            "MODULE main", self->hierarchy, true);
}

FlatHierarchy_ptr HrcToFlatHierarchy(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer)
{
  HrcFlattener_ptr f = HrcFlattener_create(env, node, st, layer);
  // The destructor runs on normal return and when an exception passes through, so the flattener is
  // released either way.
  struct Release {
    HrcFlattener_ptr f;
    ~Release()
    {
      // An error leaves the half-built hierarchy to no one.
      if (f->hierarchy != nullptr) FlatHierarchy_destroy(f->hierarchy);
      HrcFlattener_destroy(f);
    }
  } release{f};
  HrcFlattener_flatten_hierarchy(f);
  FlatHierarchy_ptr result = f->hierarchy;
  // Clearing the field hands the hierarchy to the caller; otherwise the guard would destroy the
  // object being returned.
  f->hierarchy = nullptr;
  return result;
}

SexpFsm_ptr HrcToSexpFsm(TamrixEnv_ptr env, HrcNode_ptr node, SymbTable_ptr st, SymbLayer_ptr layer)
{
  FlatHierarchy_ptr h = HrcToFlatHierarchy(env, node, st, layer);
  // The guard acts after the return expression has been evaluated, so the hierarchy is still alive
  // while SexpFsm_create reads it, and it is also released if that call throws.
  struct Release {
    FlatHierarchy_ptr h;
    ~Release() { FlatHierarchy_destroy(h); }
  } release{h};
  return SexpFsm_create(h, FlatHierarchy_get_vars(h));
}

node_ptr hrc_prefix_utils_concat_context(TamrixEnv_ptr env, node_ptr context, node_ptr name)
{
  return CompileFlatten_concat_contexts(env, context, name);
}

node_ptr hrc_prefix_utils_contextualize_expr(TamrixEnv_ptr env, node_ptr expression, node_ptr context)
{
  // Nil stays Nil, so empty expressions get no CONTEXT wrapper.
  if (expression == nullptr) return nullptr;
  NodeMgr_ptr nodes = nodes_of(env);
  // Merging looks at the outermost node alone; a CONTEXT deeper inside the expression stays as it
  // is.
  if (node_get_type(expression) == CONTEXT)
    return NodeMgr_find_node(nodes, CONTEXT, hrc_prefix_utils_concat_context(env, context, car(expression)),
                             cdr(expression));
  return NodeMgr_find_node(nodes, CONTEXT, context, expression);
}

// Declares one node's symbols, parameters first. The order matters: the later steps resolve names
// against the table, and the define check can recognise a clash with a parameter because the
// parameters are already there.
void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer, HrcNode_ptr node,
                                              node_ptr context)
{
  TamrixEnv_ptr env = env_of(st);
  ErrorMgr_ptr errors = errors_of(env);
  // Formals and actuals walked in step; lists of unequal length come only
  // from trees built in memory and are refused.
  Oiter f = HrcNode_get_formal_parameters_iter(node);
  Oiter a = HrcNode_get_actual_parameters_iter(node);
  // The actuals drive the loop. Formals (x, y) with the single actual 1 stop after one step with y
  // left over, which the check after the loop reports; formal (x) with actuals 1 and 2 fails
  // inside the second step.
  for (; !Oiter_is_end(a); a = Oiter_next(a), f = Oiter_next(f)) {
    if (Oiter_is_end(f)) ErrorMgr_rpterr(errors, "too many actual parameters");
    node_ptr formal = car(static_cast<node_ptr>(Oiter_element(f)));
    node_ptr actual = car(static_cast<node_ptr>(Oiter_element(a)));
    node_ptr name = normalise(env, hrc_prefix_utils_concat_context(env, context, formal));
    if (!SymbLayer_can_declare_parameter(layer, name)) ErrorMgr_error_redefining(errors, name);
    // The actual is recorded with the left part of the context, since it is written in the scope
    // of the enclosing instance: for context a.b that is a. The start node has no context, so Nil
    // is used.
    SymbLayer_declare_parameter(layer, name, context != nullptr ? car(context) : nullptr, actual);
  }
  if (!Oiter_is_end(f)) ErrorMgr_rpterr(errors, "too few actual parameters");

  // The last argument is the variable kind passed to Compile_DeclareVariable: 0 for state, 1 for
  // frozen, 2 for input.
  declare_variables(st, layer, HrcNode_get_state_variables_iter(node), context, 0);
  declare_variables(st, layer, HrcNode_get_frozen_variables_iter(node), context, 1);
  declare_variables(st, layer, HrcNode_get_input_variables_iter(node), context, 2);

  for_each(HrcNode_get_defines_iter(node), [&](node_ptr pair) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, car(pair), context);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    // A name that cannot be declared is reported as shadowing when it resolves to a parameter, and
    // as a redefinition otherwise.
    if (!SymbLayer_can_declare_define(layer, name)) {
      if (ResolveSymbol_is_parameter(rs)) ErrorMgr_error_shadowing(errors, name);
      ErrorMgr_error_redefining(errors, name);
    }
    SymbLayer_declare_define(layer, name, context, cdr(pair));
  });
  for_each(HrcNode_get_array_defines_iter(node), [&](node_ptr pair) {
    hrc_symb_table_utils_instantiate_array_define(st, layer, resolved_name(st, car(pair), context), context, cdr(pair));
  });
  // Constants are normalised but not given a context, so two instances of one module bring the
  // same constant. The repeat is skipped silently instead of being an error.
  for_each(HrcNode_get_constants_iter(node), [&](node_ptr k) {
    node_ptr c = normalise(env, k);
    if (SymbLayer_can_declare_constant(layer, c)) SymbLayer_declare_constant(layer, c);
  });
}

void hrc_symb_table_utils_instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                                   node_ptr context, node_ptr body)
{
  instantiate_array_define(st, layer, name, context, body);
}
