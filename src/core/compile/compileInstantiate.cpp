// Instantiation of the module hierarchy: from module "main" every instance
// is declared under qualified names in the layer "model", its sections are
// collected in context into a flat hierarchy, and the module hierarchy tree
// is filled alongside while no process or ISA is met.
#include "core/compile/compileInstantiate.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/HrcNode.h"
#include "core/node/node.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Olist.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Keys of the state kept in the environment between calls, so that two environments do not share
// it. CompileFlatten_quit_flattener removes the table, the stack and the selector and puts both
// modes back to their defaults.
const char *const kModuleHash = "compile_module_hash";
const char *const kModuleStack = "module_stack";
const char *const kProcSelector = "proc_selector_vname";
const char *const kVarMode = "compile_variable_instantiate_mode";
const char *const kFunMode = "compile_function_instantiate_mode";
const char *const kInitialized = "flattener_initialized";

// The root marks a tree that instantiation could not complete.
void *const kUndefinedTree = reinterpret_cast<void *>(static_cast<intptr_t>(-1));

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

hash_ptr module_hash(TamrixEnv_ptr env) { return static_cast<hash_ptr>(TamrixEnv_get_value(env, kModuleHash)); }

node_ptr lookup_module_hash(TamrixEnv_ptr env, node_ptr name)
{
  // Null has three causes that callers need not tell apart: no table yet, a name that was not
  // hashed, and an entry that Flatten_remove_symbol_info has overwritten with null.
  hash_ptr h = module_hash(env);
  return h != nullptr ? static_cast<node_ptr>(find_assoc(h, name)) : nullptr;
}

void insert_module_hash(TamrixEnv_ptr env, node_ptr name, node_ptr def) { insert_assoc(module_hash(env), name, def); }

// Instantiation modes, stored as mode + 5 (absent: the default).
int get_mode(TamrixEnv_ptr env, const char *key, int absent)
{
  // A missing key reads as null, so mode 0 could not be told from it if stored plainly; with the
  // offset it is stored as 5 and comes back as 5 - 5 = 0.
  void *v = TamrixEnv_get_value(env, key);
  return v == nullptr ? absent : static_cast<int>(reinterpret_cast<intptr_t>(v)) - 5;
}
void set_mode(TamrixEnv_ptr env, const char *key, int mode)
{
  TamrixEnv_set_value(env, key, reinterpret_cast<void *>(static_cast<intptr_t>(mode + 5)));
}

std::string text_of(TamrixEnv_ptr env, node_ptr n)
{
  char *t = sprint_node(printer_of(env), n);
  std::string s = t != nullptr ? t : "";
  FREE(t);
  return s;
}

// The elements of a list in the order the parser read them (its lists are
// built last first).
std::vector<node_ptr> in_source_order(node_ptr list)
{
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) out.push_back(car(l));
  // For declarations a, b, c the parser's list reads c, b, a, and reversing the copy gives a, b,
  // c. The list itself is not changed.
  return std::vector<node_ptr>(out.rbegin(), out.rend());
}

// Formals and actuals paired in order; the three errors of a mismatch.
template <class Pair>
void pair_parameters(TamrixEnv_ptr env, node_ptr formals, node_ptr actuals, node_ptr context, Pair &&pair)
{
  // Both lists must run in the same direction, as they are walked in step. The callback has
  // already run for the earlier pairs when a mismatch shows: with two formals and one actual, one
  // pair is handed over before the error. A null context stands for the main module, which gets
  // its own message.
  ErrorMgr_ptr errors = errors_of(env);
  node_ptr a = actuals;
  for (node_ptr f = formals; f != nullptr; f = cdr(f)) {
    if (a == nullptr) {
      if (context == nullptr) ErrorMgr_rpterr(errors, "module 'main' cannot have formal parameters");
      StreamMgr_nprint_error(streams_of(env), printer_of(env), "While creating instance %N", context);
      ErrorMgr_rpterr(errors, "too few actual parameters");
    }
    pair(car(f), car(a));
    a = cdr(a);
  }
  if (a != nullptr) ErrorMgr_rpterr(errors, "too many actual parameters");
}

void compile_make_params_hrc(TamrixEnv_ptr env, node_ptr instance_name, node_ptr actuals, node_ptr formals,
                             HrcNode_ptr node)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // The pairs are collected first and the Olists made afterwards, so a mismatch raises its error
  // before there is a list to release.
  std::vector<node_ptr> f, a;
  pair_parameters(env, formals, actuals, instance_name, [&](node_ptr formal, node_ptr actual) {
    f.push_back(formal);
    a.push_back(actual);
  });
  // The parser's lists are last first, so walking the vectors backwards restores source order: for
  // m(a, b) instantiated as m(x, y) the pairs come as (b, y), (a, x), and the node receives a, b
  // and x, y.
  Olist_ptr fl = Olist_create();
  Olist_ptr al = Olist_create();
  for (auto it = f.rbegin(); it != f.rend(); ++it) Olist_append(fl, NodeMgr_cons(nodes, *it, nullptr));
  for (auto it = a.rbegin(); it != a.rend(); ++it) Olist_append(al, NodeMgr_cons(nodes, *it, nullptr));
  HrcNode_replace_formal_parameters(node, fl);
  HrcNode_replace_actual_parameters(node, al);
}

// The assignments of an ASSIGN body (a chain whose car is the rest and cdr
// one assignment) in the order written.
void compile_add_assign_hrc(NodeMgr_ptr nodes, HrcNode_ptr node, node_ptr body)
{
  std::vector<node_ptr> stack;
  // Two assignments form AND(AND(null, a1), a2). The descent along car pushes a2 and then a1, and
  // the backward loop below hands them out as a1, a2.
  for (node_ptr l = body; l != nullptr && node_get_type(l) == AND; l = car(l)) stack.push_back(cdr(l));
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    node_ptr eq = *it;
    if (eq == nullptr || node_get_type(eq) != EQDEF) continue;
    node_ptr lhs = car(eq);
    // The next or init operator is stripped from the left side because the list the assignment
    // goes into already tells its kind; a plain left side goes to the invariant assignments.
    if (node_get_type(lhs) == NEXT)
      HrcNode_add_next_assign_expr(node, NodeMgr_new_node(nodes, ASSIGN, car(lhs), cdr(eq)));
    else if (node_get_type(lhs) == SMALLINIT)
      HrcNode_add_init_assign_expr(node, NodeMgr_new_node(nodes, ASSIGN, car(lhs), cdr(eq)));
    else
      HrcNode_add_invar_assign_expr(node, NodeMgr_new_node(nodes, ASSIGN, lhs, cdr(eq)));
  }
}

// The walk over the instances of one flattening.
class Instantiation {
 public:
  // Borrows what it is given and owns none of it. The tree root is read from the environment, not
  // from the node being filled, so an instance walked without a node can still mark the whole
  // tree.
  Instantiation(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                hash_ptr instances, bool expand)
      : d_env(env), d_st(st), d_layer(layer), d_hierarchy(hierarchy), d_instances(instances), d_expand(expand)
  {
    d_nodes = nodes_of(env);
    d_errors = errors_of(env);
    d_root = HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY));
  }

  void by_name(node_ptr module_name, node_ptr context, node_ptr actuals, node_ptr *accumulator, HrcNode_ptr hrc);

 private:
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr in_context(node_ptr e, node_ptr context) { return find(CONTEXT, context, e); }
  // Also used for names about to be declared: the qualified name that comes back is the one the
  // declaration is then made under.
  node_ptr resolve(node_ptr name, node_ptr context)
  {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(d_st, name, context));
  }
  // Marks the root wherever in the hierarchy the walk stands; Compile_FlattenHierarchy and
  // CompileFlatten_flatten_smv test that mark once the walk is over.
  void mark_tree_undefined()
  {
    if (d_root != nullptr) HrcNode_set_undef(d_root, kUndefinedTree);
  }
  // Called after a declaration was refused, to choose the message: a clash with a formal parameter
  // is shadowing, other clashes are redefinitions.
  void refuse_name(node_ptr resolved)
  {
    if (SymbTable_is_symbol_parameter(d_st, resolved)) ErrorMgr_error_shadowing(d_errors, resolved);
    ErrorMgr_error_redefining(d_errors, resolved);
  }

  void parameters(node_ptr formals, node_ptr actuals, node_ptr context);
  void defines(node_ptr body, node_ptr context, HrcNode_ptr hrc);
  void statement(node_ptr stmt, node_ptr context, node_ptr *accumulator, HrcNode_ptr *hrc);
  node_ptr property(node_ptr stmt, node_ptr context);
  void vars(node_ptr list, node_ptr context, node_ptr *accumulator, HrcNode_ptr hrc);
  void var(node_ptr decl, node_ptr context, node_ptr *accumulator, HrcNode_ptr hrc);
  void add_array_elements(node_ptr name, SymbType_ptr type);
  void add_var_to_hrc(HrcNode_ptr hrc, node_ptr pair);
  void funs(node_ptr list, node_ptr context, HrcNode_ptr hrc);

  TamrixEnv_ptr d_env;
  SymbTable_ptr d_st;
  SymbLayer_ptr d_layer;
  FlatHierarchy_ptr d_hierarchy;
  hash_ptr d_instances;
  bool d_expand;
  NodeMgr_ptr d_nodes;
  ErrorMgr_ptr d_errors;
  HrcNode_ptr d_root;
};

// Instantiates one module under context: binds its parameters, declares its defines, then works
// through its statements. Instances found among them come back here through var(), so the
// recursion follows the module hierarchy. Assignments gather in accumulator, which those nested
// instances share.
void Instantiation::by_name(node_ptr written, node_ptr context, node_ptr actuals, node_ptr *accumulator,
                            HrcNode_ptr hrc)
{
  // The parser's atoms are private: modules are known by the shared one.
  node_ptr module_name = NodeMgr_find_atom(d_nodes, written);
  node_ptr def = lookup_module_hash(d_env, module_name);
  if (def == nullptr) {
    tamrix_yylineno = node_get_lineno(written);
    ErrorMgr_error_undefined(d_errors, module_name);
  }
  // The stack of the modules being instantiated, innermost first.
  node_ptr stack = static_cast<node_ptr>(TamrixEnv_get_value(d_env, kModuleStack));
  // Comparing pointers is enough because the names on the stack are shared atoms. If main contains
  // a, a contains b and b contains a, the second a is refused; two instances of a side by side are
  // fine, as the first has been popped.
  for (node_ptr l = stack; l != nullptr; l = cdr(l))
    if (car(l) == module_name)
      ErrorMgr_rpterr(d_errors, "module \"%s\" is recursively defined", text_of(d_env, module_name).c_str());
  TamrixEnv_set_value(d_env, kModuleStack, NodeMgr_cons(d_nodes, module_name, stack));

  // Parameter errors point at the module.
  tamrix_yylineno = node_get_lineno(def);
  parameters(car(def), actuals, context);
  node_ptr body = cdr(def);
  // Defines get a pass of their own ahead of the statements, so a declaration can refer to a
  // define written further down in the same module.
  defines(body, context, hrc);
  for (node_ptr l = body; l != nullptr; l = cdr(l)) {
    node_ptr stmt = car(l);
    tamrix_yylineno = node_get_lineno(stmt);
    // hrc is passed by address because an ISA statement sets it to null for the statements that
    // follow. It is this call's own copy, so the enclosing module goes on recording.
    statement(stmt, context, accumulator, &hrc);
  }

  // Reached when the module is complete. An error leaves earlier, and its cells then stay in the
  // environment until CompileFlatten_quit_flattener frees the list.
  node_ptr top = static_cast<node_ptr>(TamrixEnv_get_value(d_env, kModuleStack));
  TamrixEnv_set_value(d_env, kModuleStack, cdr(top));
  NodeMgr_free_node(d_nodes, top);
}

// Declares each formal as context.formal, standing for its actual. An actual must arrive as a
// CONTEXT node: its car is the context it was written in and its cdr the expression, which keeps
// the caller's names apart from those of the new instance.
void Instantiation::parameters(node_ptr formals, node_ptr actuals, node_ptr context)
{
  MasterNormalizer_ptr normalizer = MASTER_NORMALIZER(TamrixEnv_get_value(d_env, ENV_NODE_NORMALIZER));
  pair_parameters(d_env, formals, actuals, context, [&](node_ptr formal, node_ptr actual) {
    node_ptr name = MasterNormalizer_normalize_node(normalizer, find(DOT, context, NodeMgr_find_atom(d_nodes, formal)));
    if (!SymbLayer_can_declare_parameter(d_layer, name)) {
      // Moves the error from the module's line, set by by_name, to the formal itself.
      tamrix_yylineno = node_get_lineno(formal);
      ErrorMgr_error_redefining(d_errors, name);
    }
    SymbLayer_declare_parameter(d_layer, name, car(actual), cdr(actual));
  });
}

// Scans the whole body but handles DEFINE sections alone; statement() later skips these. The
// symbol table gets the qualified name together with the context its body is to be read in.
void Instantiation::defines(node_ptr body, node_ptr context, HrcNode_ptr hrc)
{
  for (node_ptr l = body; l != nullptr; l = cdr(l)) {
    node_ptr stmt = car(l);
    if (node_get_type(stmt) != DEFINE) continue;
    for (node_ptr def : in_source_order(car(stmt))) {
      node_ptr name = car(def);
      node_ptr resolved = resolve(name, context);
      tamrix_yylineno = node_get_lineno(def);
      if (!SymbLayer_can_declare_define(d_layer, resolved)) {
        tamrix_yylineno = node_get_lineno(name);
        refuse_name(resolved);
      }
      node_ptr value = cdr(def);
      if (value != nullptr && node_get_type(value) == ARRAY_DEF) {
        instantiate_array_define(d_st, d_layer, resolved, context, value);
        // The tree keeps the name and value as written, since its node describes the module, while
        // the layer holds the qualified name.
        if (hrc != nullptr) HrcNode_add_array_define(hrc, NodeMgr_cons(d_nodes, name, value));
      }
      else {
        SymbLayer_declare_define(d_layer, resolved, context, value);
        if (hrc != nullptr) HrcNode_add_define(hrc, NodeMgr_cons(d_nodes, name, value));
      }
    }
  }
}

node_ptr Instantiation::property(node_ptr stmt, node_ptr context)
{
  const int type = node_get_type(stmt);
  node_ptr formula = car(stmt);
  node_ptr ctx_formula;
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    // A formula with a context of its own is relative to this instance: in instance a, a formula
    // written in context b is read in a.b. PSL formulas need a node made by the PSL constructor.
    node_ptr joined = CompileFlatten_concat_contexts(d_env, context, car(formula));
    ctx_formula = type == PSLSPEC ? PslNode_new_context(d_nodes, joined, cdr(formula)) : in_context(cdr(formula), joined);
  }
  else {
    ctx_formula = in_context(formula, context);
  }
  node_ptr name = cdr(stmt);
  if (name != nullptr) {
    // Qualifying the name lets a module with a property p be instantiated as m1 and m2, giving
    // m1.p and m2.p; the same qualified name twice is an error.
    name = CompileFlatten_concat_contexts(d_env, context, name);
    if (!FlatHierarchy_add_property_name(d_hierarchy, name)) ErrorMgr_error_redefining(d_errors, name);
  }
  return find(type, ctx_formula, name);
}

void Instantiation::statement(node_ptr stmt, node_ptr context, node_ptr *accumulator, HrcNode_ptr *hrc_io)
{
  HrcNode_ptr hrc = *hrc_io;
  FlatHierarchy_ptr h = d_hierarchy;
  node_ptr e = car(stmt);
  switch (node_get_type(stmt)) {
    case TRANS:
      // Most sections are recorded twice: in the flat hierarchy wrapped in this instance's
      // context, and in the tree as written. Constraints of this kind are joined by AND onto what
      // earlier modules left there, so the chain starts from whatever the hierarchy held at first.
      FlatHierarchy_set_trans(h, find(AND, FlatHierarchy_get_trans(h), in_context(e, context)));
      if (hrc != nullptr) HrcNode_add_trans_expr(hrc, e);
      return;
    case INIT:
      FlatHierarchy_set_init(h, find(AND, FlatHierarchy_get_init(h), in_context(e, context)));
      if (hrc != nullptr) HrcNode_add_init_expr(hrc, e);
      return;
    case INVAR:
      FlatHierarchy_set_invar(h, find(AND, FlatHierarchy_get_invar(h), in_context(e, context)));
      if (hrc != nullptr) HrcNode_add_invar_expr(hrc, e);
      return;
    case ASSIGN:
      // Assignments do not go to the hierarchy yet. They collect in the accumulator, and
      // Compile_ConstructHierarchy files them under one instance name when its walk is done.
      if (e != nullptr) *accumulator = find(AND, *accumulator, in_context(e, context));
      if (hrc != nullptr) compile_add_assign_hrc(d_nodes, hrc, e);
      return;
    case JUSTICE:
      FlatHierarchy_set_justice(h, NodeMgr_cons(d_nodes, in_context(e, context), FlatHierarchy_get_justice(h)));
      if (hrc != nullptr) HrcNode_add_justice_expr(hrc, e);
      return;
    case COMPASSION:
      // A compassion constraint is a pair of formulas, and both halves need the context, so they
      // are wrapped separately and paired again.
      FlatHierarchy_set_compassion(
          h, NodeMgr_cons(d_nodes, NodeMgr_cons(d_nodes, in_context(car(e), context), in_context(cdr(e), context)),
                          FlatHierarchy_get_compassion(h)));
      if (hrc != nullptr) HrcNode_add_compassion_expr(hrc, NodeMgr_cons(d_nodes, car(e), cdr(e)));
      return;
    case SPEC:
      FlatHierarchy_set_spec(h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_spec(h)));
      // The tree receives the whole statement here, not just the formula, so a property name in
      // its cdr is kept.
      if (hrc != nullptr) HrcNode_add_ctl_property_expr(hrc, stmt);
      return;
    case LTLSPEC:
      FlatHierarchy_set_ltlspec(h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_ltlspec(h)));
      if (hrc != nullptr) HrcNode_add_ltl_property_expr(hrc, stmt);
      return;
    case INVARSPEC:
      FlatHierarchy_set_invarspec(h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_invarspec(h)));
      if (hrc != nullptr) HrcNode_add_invar_property_expr(hrc, stmt);
      return;
    case COMPUTE:
      FlatHierarchy_set_compute(h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_compute(h)));
      if (hrc != nullptr) HrcNode_add_compute_property_expr(hrc, stmt);
      return;
    case PSLSPEC:
      FlatHierarchy_set_pslspec(h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_pslspec(h)));
      if (hrc != nullptr) HrcNode_add_psl_property_expr(hrc, stmt);
      return;
    case DEFINE_PROPERTY:
      FlatHierarchy_set_property_patterns(
          h, NodeMgr_cons(d_nodes, property(stmt, context), FlatHierarchy_get_property_patterns(h)));
      return;
    case DEFINE: return;
    case ISA:
      mark_tree_undefined();
      // ISA pulls the other module's content into the present context, with no new name level. No
      // actuals are passed, so a module with formal parameters is refused, and names that clash
      // with those already declared are errors.
      by_name(e, context, nullptr, accumulator, nullptr);
      // The rest of this module is no longer recorded in the tree.
      *hrc_io = nullptr;
      return;
    case CONSTANTS: {
      std::vector<node_ptr> values = in_source_order(e);
      node_ptr list = nullptr;
      // Consing from the last value back to the first leaves the list in source order. The cells
      // are freed at the end of this case, so nothing may hold on to the list beyond these two
      // calls.
      for (auto it = values.rbegin(); it != values.rend(); ++it) list = NodeMgr_cons(d_nodes, *it, list);
      flatten_declare_constants_within_list(d_st, d_layer, list);
      if (hrc != nullptr) HrcNode_add_constants(hrc, list);
      free_list(d_nodes, list);
      return;
    }
    case PRED:
      FlatHierarchy_add_pred(h, find(PRED, find(EQDEF, in_context(car(e), context), in_context(cdr(e), context)),
                                     cdr(stmt)));
      return;
    case MIRROR: FlatHierarchy_add_mirror(h, find(MIRROR, in_context(e, context), nullptr)); return;
    case VAR: vars(e, context, accumulator, hrc); return;
    case FROZENVAR:
    case IVAR:
      // var() learns the kind of variable from this environment entry, 1 for frozen and 2 for
      // input, and not from an argument.
      set_mode(d_env, kVarMode, node_get_type(stmt) == FROZENVAR ? 1 : 2);
      {
        // The mode goes back to state variables on every way out.
        struct Reset {
          TamrixEnv_ptr env;
          ~Reset() { set_mode(env, kVarMode, 0); }
        } reset{d_env};
        // Must run while reset is in scope: its destructor restores mode 0, also when an error
        // unwinds from a declaration. Otherwise later VAR sections would declare frozen or input
        // variables.
        vars(e, context, accumulator, hrc);
      }
      return;
    case FUN: funs(e, context, hrc); return;
    default: error_unreachable_code();
  }
}

void Instantiation::vars(node_ptr list, node_ptr context, node_ptr *accumulator, HrcNode_ptr hrc)
{
  for (node_ptr decl : in_source_order(list)) var(decl, context, accumulator, hrc);
}

// Adds the scalar elements of an array to the hierarchy, going down one dimension per call. For a
// : array 0..1 of array 2..3 of boolean it adds a[0][2], a[0][3], a[1][2] and a[1][3]; the inner
// arrays themselves are not added.
void Instantiation::add_array_elements(node_ptr name, SymbType_ptr type)
{
  const long long high = SymbType_get_array_upper_bound(type);
  // The upper bound is inclusive. Counting in long long lets k step past the largest int without
  // overflow, so the loop ends for that bound too.
  for (long long k = SymbType_get_array_lower_bound(type); k <= high; ++k) {
    node_ptr element = find(ARRAY, name, find(NUMBER, NODE_FROM_INT(static_cast<int>(k)), nullptr));
    SymbType_ptr sub = SymbType_get_array_subtype(type);
    if (SymbType_is_array(sub)) add_array_elements(element, sub);
    else FlatHierarchy_add_var(d_hierarchy, element);
  }
}

// Sorts a (name, type) pair into the list matching the mode in force, with both parts as written.
void Instantiation::add_var_to_hrc(HrcNode_ptr hrc, node_ptr pair)
{
  switch (get_mode(d_env, kVarMode, 0)) {
    case 0: HrcNode_add_state_variable(hrc, pair); return;
    case 1: HrcNode_add_frozen_variable(hrc, pair); return;
    case 2: HrcNode_add_input_variable(hrc, pair); return;
    default: ErrorMgr_internal_error(d_errors, "compile_instantiate_var: impossible mode");
  }
}

void Instantiation::var(node_ptr decl, node_ptr context, node_ptr *accumulator, HrcNode_ptr hrc)
{
  node_ptr name = car(decl);
  node_ptr type = cdr(decl);
  tamrix_yylineno = node_get_lineno(name);
  node_ptr resolved = resolve(name, context);
  // Module instances are not declared as variables, so the layer alone would not notice a name
  // used for an instance and then for a variable. The key in d_instances fills that gap: after a :
  // m(), a declaration a : boolean finds the key and is refused.
  node_ptr instance_key = find(MODTYPE, NodeMgr_find_atom(d_nodes, context), NodeMgr_find_atom(d_nodes, name));
  if (!SymbLayer_can_declare_var(d_layer, resolved) || find_assoc(d_instances, instance_key) != nullptr)
    refuse_name(resolved);

  switch (node_get_type(type)) {
    case MODTYPE: {
      // The stored value merely has to be non-null, since find_assoc tells a missing key by null.
      // The entry is made before descending into the instance.
      insert_assoc(d_instances, instance_key, NODE_FROM_INT(1));
      node_ptr module = car(type);
      node_ptr actuals = nullptr;
      // Actuals belong to the enclosing module, so each is wrapped in the present context and not
      // in that of the new instance. Consing in source order puts the list back to last first, the
      // direction the formals have.
      for (node_ptr a : in_source_order(cdr(type))) actuals = NodeMgr_cons(d_nodes, in_context(a, context), actuals);
      HrcNode_ptr child = nullptr;
      if (hrc != nullptr) {
        node_ptr def = lookup_module_hash(d_env, NodeMgr_find_atom(d_nodes, module));
        if (def == nullptr) ErrorMgr_error_undefined(d_errors, module);
        child = HrcNode_create(d_env);
        HrcNode_set_symbol_table(child, d_st);
        HrcNode_set_name(child, module);
        HrcNode_set_lineno(child, node_get_lineno(def));
        HrcNode_set_instance_name(child, name);
        // The child is linked before its content is filled in, so it already has its place in the
        // tree while by_name works below it.
        HrcNode_link_nodes(hrc, child);
        compile_make_params_hrc(d_env, resolved, cdr(type), car(def), child);
      }
      by_name(module, resolved, actuals, accumulator, child);
      return;
    }
    case PROCESS: {
      // A process goes through Compile_ConstructHierarchy, not by_name, so its assignments get an
      // entry of their own in the hierarchy in place of joining the enclosing module's
      // accumulator. It shares the hierarchy and the instance table with this walk, and passes a
      // null node because processes have no place in the tree.
      mark_tree_undefined();
      node_ptr modtype = car(type);
      node_ptr actuals = nullptr;
      for (node_ptr a : in_source_order(cdr(modtype))) actuals = NodeMgr_cons(d_nodes, in_context(a, context), actuals);
      Compile_ConstructHierarchy(d_env, d_st, d_layer, car(modtype), resolved, actuals, d_hierarchy, nullptr,
                                 d_instances, d_expand);
      return;
    }
    case BOOLEAN:
    case SCALAR:
    case TWODOTS:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case INTEGER:
    case REAL:
    case WORDARRAY_TYPE:
    case INTARRAY_TYPE: {
      SymbType_ptr t = Compile_InstantiateType(d_st, d_layer, resolved, type, context, d_expand);
      node_ptr single = nullptr;
      // An enumeration with a single value leaves nothing to choose. If Compile_DeclareVariable
      // reports that no variable was made, the tree records a define instead: x : {ok} becomes x
      // := ok, with ok noted as a constant. A numeric value such as 3 needs no constant entry.
      if (SymbType_is_enum(t) && SymbType_get_enum_type_values(t) != nullptr &&
          cdr(SymbType_get_enum_type_values(t)) == nullptr)
        single = car(SymbType_get_enum_type_values(t));
      const bool declared = Compile_DeclareVariable(d_st, d_layer, resolved, t, context, get_mode(d_env, kVarMode, 0));
      if (declared) {
        // The hierarchy lists the name just when a variable was declared, so its variables agree
        // with what the layer holds.
        FlatHierarchy_add_var(d_hierarchy, resolved);
        if (hrc != nullptr) add_var_to_hrc(hrc, NodeMgr_cons(d_nodes, name, type));
      }
      else if (hrc != nullptr && single != nullptr) {
        HrcNode_add_define(hrc, NodeMgr_cons(d_nodes, name, single));
        if (node_get_type(single) != NUMBER) {
          node_ptr one = NodeMgr_cons(d_nodes, single, nullptr);
          HrcNode_add_constants(hrc, one);
          NodeMgr_free_node(d_nodes, one);
        }
      }
      return;
    }
    case ARRAY_TYPE: {
      // The elements are listed separately below, because an array as such is no entry among the
      // hierarchy's variables. This needs the declaration first, as the bounds are read back from
      // the symbol table.
      SymbType_ptr t = Compile_InstantiateType(d_st, d_layer, resolved, type, context, false);
      Compile_DeclareVariable(d_st, d_layer, resolved, t, context, get_mode(d_env, kVarMode, 0));
      if (SymbTable_is_symbol_variable_array(d_st, resolved))
        add_array_elements(resolved, SymbTable_get_variable_array_type(d_st, resolved));
      // The tree keeps the array as one variable with its written type, whatever its number of
      // elements.
      if (hrc != nullptr) add_var_to_hrc(hrc, NodeMgr_cons(d_nodes, name, type));
      return;
    }
    default: ErrorMgr_internal_error(d_errors, "compile_instantiate_var: type = %d", node_get_type(type));
  }
}

// Functions follow the path of variables, including the check against instance names. Mode 1 is
// set on entry and is the one mode the tree accepts.
void Instantiation::funs(node_ptr list, node_ptr context, HrcNode_ptr hrc)
{
  set_mode(d_env, kFunMode, 1);
  for (node_ptr decl : in_source_order(list)) {
    node_ptr name = car(decl);
    node_ptr type = cdr(decl);
    tamrix_yylineno = node_get_lineno(name);
    node_ptr resolved = resolve(name, context);
    node_ptr instance_key = find(MODTYPE, NodeMgr_find_atom(d_nodes, context), NodeMgr_find_atom(d_nodes, name));
    if (!SymbLayer_can_declare_var(d_layer, resolved) || find_assoc(d_instances, instance_key) != nullptr)
      refuse_name(resolved);
    if (node_get_type(type) != NFUNCTION_TYPE)
      ErrorMgr_internal_error(d_errors, "compile_instantiate_fun: type = %d", node_get_type(type));
    SymbType_ptr t = Compile_InstantiateType(d_st, d_layer, resolved, type, context, false);
    const int mode = get_mode(d_env, kFunMode, 1);
    Compile_DeclareFunction(d_st, d_layer, resolved, t, context, mode);
    if (hrc != nullptr) {
      if (mode != 1) ErrorMgr_internal_error(d_errors, "compile_instantiate_fun: impossible mode");
      HrcNode_add_frozen_function(hrc, NodeMgr_cons(d_nodes, name, type));
    }
  }
}

// Releases a partly made hierarchy when an error unwinds through its maker.
struct HierarchyGuard {
  // The instance table is freed on success as well, since nothing needs it after the walk. A null
  // hierarchy tells the destructor that ownership has passed on.
  FlatHierarchy_ptr hierarchy;
  hash_ptr instances;
  ~HierarchyGuard()
  {
    if (instances != nullptr) free_assoc(instances);
    if (hierarchy != nullptr) FlatHierarchy_destroy(hierarchy);
  }
};

}  // namespace

/* Module table ------------------------------------------------------------- */

void CompileFlatten_init_flattener(TamrixEnv_ptr env)
{
  if (opt_verbose_level_gt(opts_of(env), 2)) Logger_log(logger_of(env), "Initializing the flattener...\n");
  // A table from an earlier run is dropped, so modules of a previously read model cannot be found
  // by name in this one.
  if (TamrixEnv_has_value(env, kModuleHash)) free_assoc(module_hash(env));
  TamrixEnv_set_value(env, kModuleHash, new_assoc());
  // The whole table is filled before instantiation begins, so a module can be used ahead of the
  // place where it is declared.
  for (node_ptr l = parsed_tree; l != nullptr; l = cdr(l)) {
    node_ptr m = car(l);
    if (m != nullptr && node_get_type(m) == MODULE) CompileFlatten_hash_module(env, m);
  }
  TamrixEnv_set_flag(env, kInitialized, true);
}

void CompileFlatten_hash_module(TamrixEnv_ptr env, node_ptr module)
{
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr head = car(module);
  node_ptr name = NodeMgr_find_atom(nodes, car(head));
  if (node_ptr earlier = lookup_module_hash(env, name); earlier != nullptr) {
    // Point at the later of the two declarations, whatever order they are hashed in.
    tamrix_yylineno = std::max(node_get_lineno(module), node_get_lineno(earlier));
    ErrorMgr_error_redefining(errors_of(env), name);
  }
  // A definition is a LAMBDA node with the formals as car and the body as cdr, the shape by_name
  // takes apart. It carries the module's line for parameter errors.
  node_ptr def = NodeMgr_new_lined_node(nodes, LAMBDA, cdr(head), reverse(cdr(module)), node_get_lineno(module));
  // The body now reads in source order; the MODULE node points at it.
  setcdr(module, cdr(def));
  insert_module_hash(env, name, def);
}

void CompileFlatten_quit_flattener(TamrixEnv_ptr env)
{
  // Forgetting a symbol makes the module table even before any flattening:
  // it goes in any case.
  hash_ptr h = static_cast<hash_ptr>(TamrixEnv_remove_value(env, kModuleHash));
  if (h != nullptr) free_assoc(h);
  // The remaining state is cleared just when the flattener was initialized; a second call
  // therefore stops here.
  if (!TamrixEnv_get_flag(env, kInitialized)) return;
  if (opt_verbose_level_gt(opts_of(env), 3)) Logger_log(logger_of(env), "Clearing the flattener...\n");
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr stack = static_cast<node_ptr>(TamrixEnv_remove_value(env, kModuleStack));
  if (nodes != nullptr) free_list(nodes, stack);
  node_ptr selector = static_cast<node_ptr>(TamrixEnv_remove_value(env, kProcSelector));
  if (nodes != nullptr && selector != nullptr) NodeMgr_free_node(nodes, selector);
  set_mode(env, kVarMode, 0);
  set_mode(env, kFunMode, 1);
  TamrixEnv_remove_flag(env, kInitialized);
}

void Flatten_remove_symbol_info(TamrixEnv_ptr env, node_ptr name)
{
  if (!TamrixEnv_has_value(env, kModuleHash)) TamrixEnv_set_value(env, kModuleHash, new_assoc());
  hash_ptr h = module_hash(env);
  // The entry is overwritten with null, which lookup_module_hash reports as absent, so a module of
  // that name can be hashed again without a redefinition error.
  if (find_assoc(h, name) != nullptr) insert_assoc(h, name, nullptr);
  MasterCompileFlattener_ptr flattener = MASTER_COMPILE_FLATTENER(TamrixEnv_get_value(env, ENV_FLATTENER));
  // Without a flattener or a symbol table in the environment there is no flattened body to forget,
  // and the step is skipped.
  if (flattener != nullptr && TamrixEnv_has_value(env, ENV_SYMB_TABLE))
    MasterCompileFlattener_remove_define_info(flattener, SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)), name);
}

/* Instantiation ----------------------------------------------------------------- */

node_ptr Compile_ConstructHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                    node_ptr instance_name, node_ptr actual_params, FlatHierarchy_ptr hierarchy,
                                    HrcNode_ptr hrc_node, hash_ptr instances, bool expand_bounded_arrays)
{
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr accumulator = nullptr;
  Instantiation walk(env, st, layer, hierarchy, instances, expand_bounded_arrays);
  walk.by_name(module_name, instance_name, actual_params, &accumulator, hrc_node);
  // The hierarchy's assignment list is read after the walk, because processes met on the way have
  // put their own entries there; an earlier reading would lose them. This instance goes in front
  // as the pair (instance name, assignments), even when it has no assignments.
  node_ptr assign = NodeMgr_cons(nodes, NodeMgr_cons(nodes, instance_name, accumulator), FlatHierarchy_get_assign(hierarchy));
  FlatHierarchy_set_assign(hierarchy, assign);
  return assign;
}

FlatHierarchy_ptr Compile_FlattenHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                           node_ptr instance_name, node_ptr actual_params, bool create_process_variables,
                                           bool calc_vars_constrains, bool expand_bounded_arrays, HrcNode_ptr hrc_root)
{
  // From here on an error in the walk or in the processing step releases both objects through the
  // guard.
  HierarchyGuard guard{FlatHierarchy_create(st), new_assoc()};
  if (hrc_root != nullptr) {
    // The root is filled here because by_name sets no attributes on the node it receives; var()
    // does the same for the children. A missing module is reported before the walk begins.
    node_ptr def = lookup_module_hash(env, NodeMgr_find_atom(nodes_of(env), module_name));
    if (def == nullptr) ErrorMgr_error_undefined(errors_of(env), module_name);
    HrcNode_set_symbol_table(hrc_root, st);
    HrcNode_set_lineno(hrc_root, node_get_lineno(def));
    HrcNode_set_name(hrc_root, module_name);
    HrcNode_set_instance_name(hrc_root, instance_name);
  }
  Compile_ConstructHierarchy(env, st, layer, module_name, instance_name, actual_params, guard.hierarchy, hrc_root,
                             guard.instances, expand_bounded_arrays);
  // Runs after the complete walk, when the sections and variables of every instance have been
  // collected.
  Compile_ProcessHierarchy(env, st, layer, guard.hierarchy, instance_name, create_process_variables,
                           calc_vars_constrains);

  StreamMgr_ptr streams = streams_of(env);
  if (FlatHierarchy_get_compassion(guard.hierarchy) != nullptr)
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains COMPASSION declarations.        ***\n"
                           "WARNING *** Full fairness is not yet fully supported in Tamrix. ***\n"
                           "WARNING *** Currently, COMPASSION declarations are only        ***\n"
                           "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
                           "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
                           "WARNING *** Model Checking may be wrong.                       ***\n");
  if (hrc_root != nullptr && HrcNode_get_undef(hrc_root) == kUndefinedTree)
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                           "WARNING *** The HRC hierarchy will not be usable. ***\n");

  // Clearing the guard's pointer hands the hierarchy to the caller; without it the destructor
  // would destroy what is being returned.
  FlatHierarchy_ptr result = guard.hierarchy;
  guard.hierarchy = nullptr;
  return result;
}

// Null until something is registered. CompileFlatten_flatten_smv calls it when building the
// hierarchy fails, and skips it when it is null.
static void (*core_reset_hook)(TamrixEnv_ptr env) = nullptr;

void Compile_set_core_reset_hook(void (*hook)(TamrixEnv_ptr env)) { core_reset_hook = hook; }

// Reports success by returning 0. When no hook is set the step counts as successful, so flattening
// also completes without properties.
static int (*fill_properties_hook)(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr hierarchy) = nullptr;
static void (*clean_properties_hook)(TamrixEnv_ptr env) = nullptr;
static void (*model_layer_hook)(TamrixEnv_ptr env, const char *layer_name) = nullptr;

void Compile_set_property_hooks(int (*fill)(TamrixEnv_ptr env, SymbTable_ptr st, FlatHierarchy_ptr hierarchy),
                                void (*clean)(TamrixEnv_ptr env))
{
  fill_properties_hook = fill;
  clean_properties_hook = clean;
}

void Compile_set_model_layer_hook(void (*hook)(TamrixEnv_ptr env, const char *layer_name))
{
  model_layer_hook = hook;
}

// Returns 0 when the model is flattened and registered, 1 on failure. Errors stop at the two
// protected regions, and the clean-up differs between them: a failed build resets the core through
// the hook, a failure while filling properties is undone step by step at the end.
int CompileFlatten_flatten_smv(TamrixEnv_ptr env, bool calc_vars_constrains, bool expand_bounded_arrays)
{
  ErrorMgr_ptr errors = errors_of(env);
  CompileFlatten_init_flattener(env);
  HrcNode_ptr root = HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");

  FlatHierarchy_ptr hierarchy = nullptr;
  const bool built = ErrorMgr_protect(errors, [&] {
    hierarchy = Compile_FlattenHierarchy(env, st, layer, sym_intern(env, "main"), nullptr, nullptr, true,
                                         calc_vars_constrains, expand_bounded_arrays, root);
  });
  if (!built) {
    // Everything declared so far goes with the whole core.
    if (core_reset_hook != nullptr) core_reset_hook(env);
    return 1;
  }

  // A tree marked by a process or an ISA is incomplete. It is destroyed and its environment entry
  // removed together, so that no later lookup gets a dangling pointer; root must not be used below
  // this point.
  if (root != nullptr && HrcNode_get_undef(root) == kUndefinedTree) {
    HrcNode_destroy_recur(root);
    TamrixEnv_remove_value(env, ENV_HRC_HIERARCHY);
  }

  // Starts as a failure, so that an error leaving the region before the assignment cannot look
  // like success.
  int filled = 1;
  const bool completed = ErrorMgr_protect(errors, [&] {
    filled = fill_properties_hook != nullptr ? fill_properties_hook(env, st, hierarchy) : 0;
  });
  if (completed && filled == 0) {
    // The environment takes the hierarchy over here, before the layer hook runs, so the hook can
    // find it there.
    TamrixEnv_set_value(env, ENV_FLAT_HIERARCHY, hierarchy);
    if (model_layer_hook != nullptr) model_layer_hook(env, "model");
    // With syntax errors on record the model counts as having a module tree but not as flattened:
    // the flag set by cmp_struct_set_flatten_hrc stays untouched, though the function still
    // returns 0.
    if (Parser_get_syntax_errors_list(env) != nullptr) {
      StreamMgr_ptr streams = streams_of(env);
      StreamMgr_print_error(streams, "\nWarning! Syntax errors have been found, no flattening is possible.\n");
      StreamMgr_print_error(streams, "However, as option '%s' is set, a partial construction\nof the HRC was done.\n",
                            "parser_is_lax");
      StreamMgr_print_error(streams, "This allows you to dump the HRC.\n");
      cmp_struct_set_hrc_built(cmps);
    }
    else {
      cmp_struct_set_hrc_built(cmps);
      cmp_struct_set_flatten_hrc(cmps);
      if (opt_verbose_level_gt(opts_of(env), 0)) Logger_log(logger_of(env), "...done\n");
    }
    return 0;
  }

  // Undoes the build from the inside out: the hierarchy was created over the symbol table and goes
  // first, then the layer with its declarations, the properties and the flattener's own state.
  FlatHierarchy_destroy(hierarchy);
  SymbTable_remove_layer(st, layer);
  if (clean_properties_hook != nullptr) clean_properties_hook(env);
  CompileFlatten_quit_flattener(env);
  // The module table is gone at this point, so the model no longer counts as read either.
  cmp_struct_unset_read_model(cmps);
  return 1;
}
