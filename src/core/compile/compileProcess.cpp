// The second half of flattening: the process selector and running defines,
// the collected sections flattened, the assignments of every process
// recorded with the interleaving semantics of processes, and the checks of
// the flat model.
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCheck.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/node.h"
#include "core/node/node_line.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

namespace {

// Environment key under which create_process_variables stores the selector node.
// compileFlattenProcessRecur reads it back, and a null value there means assignments are recorded
// without interleaving.
const char *const kProcSelector = "proc_selector_vname";

// Looks name up from the instance ctx (Nil for the top) and returns only the resolved name,
// dropping the rest of the lookup result.
node_ptr resolve(SymbTable_ptr st, node_ptr name, node_ptr ctx)
{
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, ctx));
}

// Builds the selector, whose values are the process names, and one running define per process. It
// must run before the assignments are recorded, since recording chooses its semantics by the
// stored selector.
void create_process_variables(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr h)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  ErrorMgr_warning_processes_deprecated(errors);
  node_ptr selector = NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, "_process_selector_"));
  // Stored as a node, so the recording step needs no extra parameter to learn that several
  // processes exist.
  TamrixEnv_set_value(env, kProcSelector, selector);

  // The process names in the ASSIGN list's order, the top module as "main".
  std::vector<node_ptr> names;
  // The top module has a Nil context, which cannot serve as an enum value; the first such entry is
  // therefore named by the atom main.
  bool main_seen = false;
  for (node_ptr l = FlatHierarchy_get_assign(h); l != nullptr; l = cdr(l)) {
    node_ptr ctx = car(car(l));
    if (ctx == nullptr && !main_seen) {
      main_seen = true;
      names.push_back(sym_intern(env, "main"));
    }
    else {
      names.push_back(ctx);
    }
  }
  if (SymbTable_is_symbol_declared(st, selector)) ErrorMgr_error_redefining_operational_symbol(errors, selector);
  node_ptr list = nullptr;
  // Consing from the back keeps the order of names: main, p2, p1 gives the list (main p2 p1).
  for (auto it = names.rbegin(); it != names.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
  // The process names become constants before the enum type over them is used for the selector.
  flatten_declare_constants_within_list(st, layer, list);
  SymbLayer_declare_input_var(layer, selector, SymbType_create(env, SYMB_TYPE_ENUM, list));
  FlatHierarchy_add_var(h, selector);

  node_ptr main_atom = sym_intern(env, "main");
  for (node_ptr p : names) {
    // The atom main is mapped back to the Nil context, so the top module gets plain running, while
    // a process p1 gets p1.running, defined as _process_selector_ = p1.
    node_ptr running = resolve(st, sym_intern(env, "running"), p == main_atom ? nullptr : p);
    if (SymbTable_is_symbol_declared(st, running)) ErrorMgr_error_redefining_operational_symbol(errors, running);
    SymbLayer_declare_define(layer, running, nullptr, NodeMgr_find_node(nodes, EQUAL, selector, p));
  }
}

// The assignment bodies of the ASSIGN list (for the type check).
node_ptr assignment_bodies(NodeMgr_ptr nodes, node_ptr assign)
{
  // Only the list cells are new; the bodies stay shared with the ASSIGN list. The caller frees the
  // cells with free_list.
  node_ptr bodies = nullptr;
  for (node_ptr l = assign; l != nullptr; l = cdr(l)) bodies = NodeMgr_cons(nodes, cdr(car(l)), bodies);
  return reverse(bodies);
}

}  // namespace

void Compile_ProcessHierarchy(TamrixEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr h,
                              node_ptr context, bool create_process_vars, bool calc_vars_constrains)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));

  // The list counts the top module too, so a model without processes has one entry and gets no
  // selector; a second next assignment to a variable is then an error.
  if (create_process_vars && llength(FlatHierarchy_get_assign(h)) > 1) create_process_variables(env, st, layer, h);

  FlatHierarchy_set_init(h, Compile_FlattenSexp(st, FlatHierarchy_get_init(h), context));
  FlatHierarchy_set_trans(h, Compile_FlattenSexp(st, FlatHierarchy_get_trans(h), context));
  FlatHierarchy_set_invar(h, Compile_FlattenSexp(st, FlatHierarchy_get_invar(h), context));
  // Unlike the three sections above, the fairness lists are turned round before flattening, and
  // the result replaces the stored list.
  FlatHierarchy_set_justice(h, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_justice(h)), context));
  FlatHierarchy_set_compassion(h, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_compassion(h)), context));
  // Properties are flattened by the property database.
  FlatHierarchy_set_spec(h, reverse(FlatHierarchy_get_spec(h)));
  FlatHierarchy_set_ltlspec(h, reverse(FlatHierarchy_get_ltlspec(h)));
  FlatHierarchy_set_invarspec(h, reverse(FlatHierarchy_get_invarspec(h)));
  FlatHierarchy_set_pslspec(h, reverse(FlatHierarchy_get_pslspec(h)));
  FlatHierarchy_set_compute(h, reverse(FlatHierarchy_get_compute(h)));
  FlatHierarchy_set_property_patterns(h, reverse(FlatHierarchy_get_property_patterns(h)));

  // The first entry (the top module) first, the processes in the order
  // they were met.
  std::vector<node_ptr> entries;
  for (node_ptr l = FlatHierarchy_get_assign(h); l != nullptr; l = cdr(l)) entries.push_back(car(l));
  std::vector<node_ptr> ordered;
  // The guard matters: with no entries, front() and the it + 1 comparison below would both be
  // invalid.
  if (!entries.empty()) {
    ordered.push_back(entries.front());
    // Walks backwards and stops short of the front entry, already placed. Entries main, p2, p1
    // become main, p1, p2.
    for (auto it = entries.rbegin(); it + 1 != entries.rend(); ++it) ordered.push_back(*it);
  }
  node_ptr assign = nullptr;
  for (node_ptr entry : ordered) {
    node_ptr ctx = car(entry);
    // Flattened under Nil rather than ctx, and handed on with Nil below; ctx serves only to label
    // the new entry and to find the process's running define.
    node_ptr flat = Compile_FlattenSexp(st, cdr(entry), nullptr);
    node_ptr running = resolve(st, sym_intern(env, "running"), ctx);
    // Consing turns the order round again, so main, p1, p2 is stored as p2, p1, main, with the top
    // module last.
    assign = NodeMgr_cons(nodes, NodeMgr_cons(nodes, ctx, flat), assign);
    // The order of these calls shows in the result: a later process wraps the next value recorded
    // by an earlier one.
    compileFlattenProcessRecur(env, st, flat, nullptr, running, h);
  }
  FlatHierarchy_set_assign(h, assign);

  if (calc_vars_constrains) FlatHierarchy_calculate_vars_constrains(h);

  // Without the syntactic checks the model is still type checked: an
  // ill-typed model must not reach the encoders.
  const bool checks = !opt_syntactic_checks_disabled(opts);
  if (!checks) {
    StreamMgr_print_output(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                           "WARNING *** Input model well-formance check skipped ***\n");
  }
  else {
    // The last argument differs by section: it is true for TRANS, INVARSPEC, LTLSPEC and the
    // defines, and false for the rest.
    Compile_check_next(st, FlatHierarchy_get_init(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_invar(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_trans(h), nullptr, true);
    Compile_check_next(st, FlatHierarchy_get_justice(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_compassion(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_compute(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_spec(h), nullptr, false);
    Compile_check_next(st, FlatHierarchy_get_invarspec(h), nullptr, true);
    Compile_check_next(st, FlatHierarchy_get_ltlspec(h), nullptr, true);
    Compile_check_next(st, FlatHierarchy_get_pslspec(h), nullptr, false);
    SymbTableIterator it;
    // Walks the defines of the whole table, not just this layer, so a define that no section
    // mentions is checked as well.
    for (SymbTable_gen_iter(st, &it, STT_DEFINE | STT_ARRAY_DEFINE); !SymbTable_iter_is_end(st, &it);
         SymbTable_iter_next(st, &it)) {
      node_ptr name = SymbTable_iter_get_symbol(st, &it);
      // Errors unwind through the walk: the iterator must not stay live.
      struct Release {
        SymbTable_ptr st;
        SymbTableIterator *it;
        // Stays false while the checks run, so an error thrown from them makes the destructor
        // release the iterator.
        bool done = false;
        ~Release()
        {
          if (!done) SymbTable_iter_release(st, it);
        }
      } release{st, &it};
      Compile_check_next(st, name, nullptr, true);
      Compile_check_input_next(st, name, nullptr);
      // On the normal path the iterator must survive the destructor, because the loop header
      // advances it next.
      release.done = true;
    }
  }

  TypeChecker_ptr checker = SymbTable_get_type_checker(st);
  bool typed = TypeChecker_check_layer(checker, layer);
  // The constraints are checked only when the layer's declarations are well typed; either failure
  // ends in the same error below.
  if (typed) {
    node_ptr bodies = assignment_bodies(nodes, FlatHierarchy_get_assign(h));
    typed = TypeChecker_check_constrains(checker, FlatHierarchy_get_init(h), FlatHierarchy_get_trans(h),
                                         FlatHierarchy_get_invar(h), bodies, FlatHierarchy_get_justice(h),
                                         FlatHierarchy_get_compassion(h));
    // Freed before the error is raised, so an ill-typed model does not leave these cells behind.
    free_list(nodes, bodies);
  }
  if (!typed) ErrorMgr_error_type_system_violation(errors);
  if (create_process_vars) {
    // The input variable check follows the syntactic checks option, whereas the assignment check
    // after it does not.
    if (checks) compileCheckForInputVars(st, h);
    Compile_CheckAssigns(st, FlatHierarchy_get_assign(h));
  }
}

void compileFlattenProcessRecur(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr assigns, node_ptr context,
                                node_ptr running, FlatHierarchy_ptr h)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  node_ptr selector = static_cast<node_ptr>(TamrixEnv_get_value(env, kProcSelector));
  // Assignment lists are long chains: walked with a stack, car first.
  std::vector<std::pair<node_ptr, node_ptr>> todo{{assigns, context}};
  while (!todo.empty()) {
    node_ptr e = todo.back().first;
    node_ptr ctx = todo.back().second;
    todo.pop_back();
    if (e == nullptr) continue;
    NodeLineScope line(node_get_lineno(e));
    switch (node_get_type(e)) {
      // The context travels with each stack entry, so it governs only the subtree under this node.
      case CONTEXT: todo.emplace_back(cdr(e), car(e)); continue;
      case CONS:
      case AND:
        // The cdr is pushed first so that the car is popped first and assignments are recorded in
        // list order.
        todo.emplace_back(cdr(e), ctx);
        todo.emplace_back(car(e), ctx);
        continue;
      case EQDEF: break;
      default: ErrorMgr_internal_error(errors, "compileFlattenProcessRecur: type = %d", node_get_type(e));
    }
    node_ptr lhs = car(e);
    node_ptr rhs = cdr(e);
    // Keys take three forms, next(x), init(x) and plain x, so an init and a next assignment of one
    // variable do not collide. The shared nodes from NodeMgr_find_node let a later lookup meet the
    // same key.
    node_ptr key;
    node_ptr value = rhs;
    if (node_get_type(lhs) == NEXT) {
      node_ptr x = resolve(st, car(lhs), ctx);
      key = NodeMgr_find_node(nodes, NEXT, x, nullptr);
      node_ptr previous = FlatHierarchy_lookup_assign(h, key);
      if (selector != nullptr) {
        // The process's assignment applies while it runs, the earlier one
        // (or the unchanged value) otherwise.
        value = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, running, rhs),
                                 previous != nullptr ? previous : x);
      }
      else if (previous != nullptr) {
        ErrorMgr_error_reassigning(errors, x);
      }
    }
    else {
      node_ptr x = resolve(st, node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs, ctx);
      key = node_get_type(lhs) == SMALLINIT ? NodeMgr_find_node(nodes, SMALLINIT, x, nullptr) : x;
      // Init and plain assignments are not guarded by running, so a second one is an error even
      // when it comes from another process.
      if (FlatHierarchy_lookup_assign(h, key) != nullptr) ErrorMgr_error_reassigning(errors, x);
    }
    // With a selector, the earlier value is already nested inside the new one, so entering the key
    // again loses no process's assignment.
    FlatHierarchy_insert_assign(h, key, value);
  }
}
