// Semantic checks of the flat model: the placement of next(), input
// variables where they may not occur, and the assignments (targets,
// multiplicity, cycles through assignments and defines, a variable assigned
// both as x and as init(x) or next(x)).
#include "core/compile/compileCheck.h"

#include <exception>
#include <unordered_map>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/node/node_errors.h"
#include "core/node/node_line.h"

namespace {

// Walks expressions and assignment lists and reports the first violation through the error
// manager, after setting tamrix_yylineno to the line to blame. The walkers share the environment's
// services through Checker. Those for next() and for inputs keep their marks in hashes held by the
// symbol table, so work done in one call spares the next one. The assignment checker keeps its
// maps to itself for one run: a first pass over a process records its assignments, and a second
// follows them in search of cycles. Names are expanded through defines and parameters as the walks
// meet them.
const char *const kNextMemo = "ccnh";
const char *const kInputMemo = "ccih";

// States of a name in the next() memo; 0 is left free because it is what an unvisited name reads
// as.
constexpr int kVisiting = 3;
constexpr int kHasNext = 2;
constexpr int kNoNext = 1;

// The table hands back the same hash for the same name, so it is not freed here, and clearing it
// through one pointer clears it for every checker that uses that name.
hash_ptr memo(SymbTable_ptr st, const char *name)
{
  return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

bool is_property(int t) { return t == SPEC || t == LTLSPEC || t == INVARSPEC || t == COMPUTE || t == PSLSPEC; }

// Fetches the services once for the walkers derived from it. The pointers are borrowed from the
// environment.
struct Checker {
  explicit Checker(SymbTable_ptr st) : st(st), env(SymbTable_get_environment(st))
  {
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  }
  // Equal arguments give the same shared node, which is why the results can serve as map keys
  // compared by address.
  node_ptr find(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, type, l, r); }

  SymbTable_ptr st;
  TamrixEnv_ptr env;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
};

/* next() placement ------------------------------------------------------------ */

class NextCheck : Checker {
 public:
  NextCheck(SymbTable_ptr st, bool next_allowed) : Checker(st), d_allowed(next_allowed), d_memo(memo(st, kNextMemo)) {}

  // Returns whether e contains a next() once its names are expanded, and reports a forbidden or
  // nested one on the way. inside_next tells that an enclosing next() is already open, possibly
  // outside the define being walked.
  bool walk(node_ptr e, node_ptr ctx, bool inside_next)
  {
    if (e == nullptr || e == NODE_NO_VALUE || node_is_leaf(e)) return false;
    switch (node_get_type(e)) {
      case CONTEXT: return walk(cdr(e), car(e), inside_next);
      case ATOM:
      case DOT:
      case BIT: return name(e, ctx, inside_next);
      case ARRAY: {
        // An element declared on its own (x[3] : boolean) is a name; any
        // other access is an array and an index expression.
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
        if (ResolveSymbol_is_defined(rs)) return name(e, ctx, inside_next);
        // Base and index are both walked before the results are joined; stopping at the first true
        // would leave errors in the index unreported.
        const bool any = walk(car(e), ctx, inside_next);
        return walk(cdr(e), ctx, inside_next) || any;
      }
      case NEXT:
        if (inside_next) report(e, "Nested next operator.\n");
        if (!d_allowed) report(e, "Unexpected next operator.\n");
        // The answer is already known to be true, but the operand must still be walked to find a
        // nested operator: in next(next(x)) the inner one is met with inside_next set.
        walk(car(e), ctx, true);
        return true;
      default:
        // A property node holds its formula and its name: the name is no
        // expression.
        if (is_property(node_get_type(e))) return walk(car(e), ctx, inside_next);
        {
          // Long chains on the left (sections, lists) without a frame per link.
          bool any = false;
          node_ptr n = e;
          const int type = node_get_type(e);
          std::vector<node_ptr> rights;
          // For ((a & b) & c) & d this collects d, c, b and stops at a. The reversed loop below
          // then visits b, c, d, so the operands are checked in written order.
          while (n != nullptr && node_get_type(n) == type && (type == AND || type == CONS)) {
            rights.push_back(cdr(n));
            n = car(n);
          }
          // Reached by node types other than AND and CONS, for which the loop above takes no step.
          if (rights.empty()) {
            any = walk(car(e), ctx, inside_next);
            return walk(cdr(e), ctx, inside_next) || any;
          }
          any = walk(n, ctx, inside_next);
          for (auto it = rights.rbegin(); it != rights.rend(); ++it) any = walk(*it, ctx, inside_next) || any;
          return any;
        }
    }
  }

 private:
  [[noreturn]] void report(node_ptr at, const char *message)
  {
    // The names being expanded are still marked as visiting, and the memo outlives this checker.
    // Left in place, the marks would make a later check report a cycle that does not exist.
    clear_assoc(d_memo);
    tamrix_yylineno = node_get_lineno(at);
    ErrorMgr_rpterr(errors, "%s", message);
  }

  // Judges a name by its definition and remembers the result under the resolved name, so a define
  // used in many places is expanded once.
  bool name(node_ptr e, node_ptr ctx, bool inside_next)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    node_ptr n = ResolveSymbol_get_resolved_name(rs);
    const int known = NODE_TO_INT(static_cast<node_ptr>(find_assoc(d_memo, n)));
    // The name was met again while its own body is still being walked, so it is defined through
    // itself.
    if (known == kVisiting) {
      clear_assoc(d_memo);
      ErrorMgr_error_circular(errors, e);
    }
    // A remembered next() must still be judged for this use. With d := next(x) already accepted at
    // the top level, a later next(d) finds the mark and is reported as nested without walking d
    // again.
    if (known == kHasNext) {
      if (inside_next) report(e, "Nested next operator.\n");
      if (d_allowed) return true;
      report(e, "Unexpected next operator.\n");
    }
    if (known == kNoNext) return false;
    if (ResolveSymbol_is_ambiguous(rs)) {
      clear_assoc(d_memo);
      ErrorMgr_error_ambiguous(errors, e);
    }
    if (ResolveSymbol_is_constant(rs)) return false;
    // Variables, functions and variable arrays have no body to expand; they end the walk as names
    // without a next().
    if (ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs) || ResolveSymbol_is_array(rs)) {
      insert_assoc(d_memo, n, NODE_FROM_INT(kNoNext));
      return false;
    }
    node_ptr body, body_ctx;
    if (ResolveSymbol_is_define(rs)) {
      body = SymbTable_get_define_body(st, n);
      body_ctx = SymbTable_get_define_context(st, n);
    }
    else if (ResolveSymbol_is_parameter(rs)) {
      body = SymbTable_get_actual_parameter(st, n);
      body_ctx = SymbTable_get_actual_parameter_context(st, n);
    }
    else if (ResolveSymbol_is_array_def(rs)) {
      body = SymbTable_get_array_define_body(st, n);
      body_ctx = SymbTable_get_array_define_context(st, n);
    }
    else {
      // A name the table does not know: an ordinary error.
      clear_assoc(d_memo);
      ErrorMgr_error_undefined(errors, n != nullptr ? n : e);
    }
    // The visiting mark must be in place before the body is walked, because it is what stops a
    // circular definition. The final verdict overwrites it afterwards.
    insert_assoc(d_memo, n, NODE_FROM_INT(kVisiting));
    const bool has_next = walk(body, body_ctx, inside_next);
    insert_assoc(d_memo, n, NODE_FROM_INT(has_next ? kHasNext : kNoNext));
    return has_next;
  }

  bool d_allowed;
  hash_ptr d_memo;
};

/* Inputs inside next() -------------------------------------------------------- */

class InputNextCheck : Checker {
 public:
  // A mark here means only "already checked"; there is no visiting state, and this walk does not
  // report cycles.
  explicit InputNextCheck(SymbTable_ptr st) : Checker(st), d_memo(memo(st, kInputMemo)) {}

  // Marks are set under two kinds of key: the pair of context and expression for compound nodes,
  // and the resolved name for definitions.
  void walk(node_ptr e, node_ptr ctx)
  {
    if (e == nullptr || e == NODE_NO_VALUE || node_is_leaf(e)) return;
    const int type = node_get_type(e);
    switch (type) {
      case CONTEXT:
        walk(cdr(e), car(e));
        mark(e);
        return;
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT: name(e, ctx); return;
      case NEXT: {
        node_ptr key = find(CONTEXT, ctx, e);
        if (marked(key)) return;
        // The dependencies of the whole next() are collected at once, through whatever definitions
        // it uses, instead of walking its operand.
        Set_t deps = Formula_GetDependencies(st, e, ctx);
        const bool inputs = SymbTable_list_contains_input_var(st, Set_Set2List(deps));
        // Released after the list taken from the set has been read, and before the error below can
        // leave the function.
        Set_ReleaseSet(deps);
        if (inputs) {
          tamrix_yylineno = node_get_lineno(e);
          ErrorMgr_error_next_exp_contains_input_vars(errors, e);
        }
        // Marked only after passing, so an offending expression is examined again if it is met
        // again.
        mark(key);
        return;
      }
      default: {
        if (is_property(type)) {
          walk(car(e), ctx);
          return;
        }
        node_ptr key = find(CONTEXT, ctx, e);
        if (marked(key)) return;
        // Chains on the left walked with a loop, down to the first link
        // already checked (defines that extend one another share their
        // chains: descending past it again would cost the chain per define).
        std::vector<node_ptr> rights;
        node_ptr n = e;
        // The first link is exempt from the test because e was found unmarked just above. If a & b
        // was walked before, (a & b) & c collects only c, and the walk of a & b returns at once.
        while (n != nullptr && node_get_type(n) == type && (type == AND || type == CONS) &&
               (n == e || !marked(find(CONTEXT, ctx, n)))) {
          rights.push_back(cdr(n));
          n = car(n);
        }
        if (rights.empty()) {
          walk(car(e), ctx);
          walk(cdr(e), ctx);
        }
        else {
          walk(n, ctx);
          for (auto it = rights.rbegin(); it != rights.rend(); ++it) walk(*it, ctx);
        }
        // Only the whole chain is marked, not the links the loop passed over.
        mark(key);
        return;
      }
    }
  }

 private:
  bool marked(node_ptr key) { return find_assoc(d_memo, key) != nullptr; }
  void mark(node_ptr key) { insert_assoc(d_memo, key, NODE_FROM_INT(1)); }

  void name(node_ptr e, node_ptr ctx)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    node_ptr n = ResolveSymbol_get_resolved_name(rs);
    // Names without a body have nothing to search: an input variable is an error only beneath a
    // next(), and that case is settled by the dependencies there.
    if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs) || ResolveSymbol_is_function(rs) ||
        ResolveSymbol_is_array(rs) || (n != nullptr && marked(n)))
      return;
    if (ResolveSymbol_is_define(rs)) {
      // Marked before the body is walked, so a definition that leads back to itself ends here
      // instead of recursing without end.
      mark(n);
      // Flattened bodies carry complete names, hence the null context.
      walk(SymbTable_get_define_flatten_body(st, n), nullptr);
      return;
    }
    if (ResolveSymbol_is_array_def(rs)) {
      mark(n);
      walk(SymbTable_get_array_define_flatten_body(st, n), nullptr);
      return;
    }
    if (ResolveSymbol_is_parameter(rs)) {
      mark(n);
      walk(SymbTable_get_flatten_actual_parameter(st, n), nullptr);
      return;
    }
    if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) {
      // An index expression.
      walk(cdr(e), ctx);
      mark(find(CONTEXT, ctx, e));
      return;
    }
    // A resolution error is raised with its own message; what remains is a kind of symbol this
    // walk does not expect.
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
    ErrorMgr_internal_error(errors, "impossible code in function compileCheckNoNextInputs");
  }

  hash_ptr d_memo;
};

// Tells whether e depends on an input variable anywhere, under a next() or not. The names in e are
// taken as complete.
bool has_input(SymbTable_ptr st, node_ptr e)
{
  Set_t deps = Formula_GetDependencies(st, e, nullptr);
  const bool inputs = SymbTable_list_contains_input_var(st, Set_Set2List(deps));
  Set_ReleaseSet(deps);
  return inputs;
}

/* Assignments ------------------------------------------------------------------- */

class AssignCheck : Checker {
 public:
  explicit AssignCheck(SymbTable_ptr st) : Checker(st) {}

  // Each element of processes pairs a name with that process's assignments. d_assignments lasts
  // for one process, while d_lines and d_plain gather over all of them for the final test.
  void run(node_ptr processes)
  {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
    const bool verbose = opt_verbose_level_gt(opts, 1);
    for (node_ptr l = processes; l != nullptr; l = cdr(l)) {
      node_ptr process = car(l);
      if (verbose) Logger_nlog(logger, printer, "checking for multiple assignments in process %N...\n", car(process));
      // Must run before the cycle pass, which finds its way through the entries recorded here.
      walk(cdr(process), nullptr, true);
      if (verbose) Logger_log(logger, "Done\n");
      if (verbose) Logger_nlog(logger, printer, "checking for circular assignments in process %N...\n", car(process));
      walk(cdr(process), nullptr, false);
      if (verbose) Logger_log(logger, "Done\n");
      // The next process starts empty, so the same variable assigned in two processes is not taken
      // for a multiple assignment.
      d_assignments.clear();
    }
    // A variable assigned as x := e may not be assigned through next() or
    // init() as well.
    for (node_ptr x : d_plain) {
      if (!SymbTable_is_symbol_state_frozen_var(st, x)) continue;
      node_ptr others[] = {find(NEXT, x, nullptr), find(SMALLINIT, x, nullptr)};
      for (node_ptr other : others) {
        auto it = d_lines.find(other);
        if (it == d_lines.end()) continue;
        tamrix_yylineno = d_lines[x];
        ErrorMgr_error_assign_both(errors, x, other, d_lines[x], it->second);
      }
    }
  }

 private:
  // Assignment chains are long on the left: walked with a stack.
  void walk(node_ptr e, node_ptr ctx, bool checking)
  {
    std::vector<std::pair<node_ptr, node_ptr>> todo{{e, ctx}};
    while (!todo.empty()) {
      node_ptr n = todo.back().first;
      node_ptr c = todo.back().second;
      todo.pop_back();
      if (n == nullptr) continue;
      switch (node_get_type(n)) {
        case AND:
          // The right side is pushed first so that the left is popped first, which keeps the
          // assignments in written order and decides which of two duplicates is reported.
          todo.emplace_back(cdr(n), c);
          todo.emplace_back(car(n), c);
          break;
        case CONTEXT: todo.emplace_back(cdr(n), car(n)); break;
        case EQDEF:
          if (checking) check(n, c);
          else cycles(n, c);
          break;
        default: ErrorMgr_internal_error(errors, "check_assign: type = %d", node_get_type(n));
      }
    }
  }

  node_ptr resolve(node_ptr name, node_ptr ctx)
  {
    // Gives only the name; callers test for themselves whether it is declared.
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, ctx));
  }

  // The left-hand side over its resolved name.
  node_ptr target(node_ptr lhs, node_ptr ctx, node_ptr *var)
  {
    // For next(x) or init(x) the key is that operator over the resolved name and *var is the bare
    // name. For a plain x both are the same node, so the three forms occupy separate entries.
    const int t = node_get_type(lhs);
    if (t == NEXT || t == SMALLINIT) {
      *var = resolve(car(lhs), ctx);
      return find(t, *var, nullptr);
    }
    *var = resolve(lhs, ctx);
    return *var;
  }

  void check(node_ptr eq, node_ptr ctx)
  {
    tamrix_yylineno = node_get_lineno(eq);
    node_ptr var;
    node_ptr key = target(car(eq), ctx, &var);
    const int kind = node_get_type(key);
    // The tests run from the specific to the general, so that an undeclared name, an input or a
    // frozen variable gets its own message before the catch-all for symbols that are neither state
    // nor frozen.
    if (var == nullptr || !SymbTable_is_symbol_declared(st, var)) ErrorMgr_error_undefined(errors, var != nullptr ? var : car(eq));
    if (SymbTable_is_symbol_input_var(st, var)) ErrorMgr_error_assign_input_var(errors, key);
    // A frozen variable may be given an initial value and nothing else.
    if (SymbTable_is_symbol_frozen_var(st, var) && kind != SMALLINIT) ErrorMgr_error_assign_frozen_var(errors, key);
    if (!SymbTable_is_symbol_state_frozen_var(st, var)) ErrorMgr_error_redefining(errors, var);
    if (d_assignments.count(key) != 0) ErrorMgr_error_multiple_assignment(errors, key);
    // The right-hand side is stored with its context, so that the cycle search can later resolve
    // its names where they were written.
    d_assignments[key] = find(CONTEXT, ctx, cdr(eq));
    // emplace keeps the first line seen for a key, also across processes, and its success flag
    // puts a plain target into d_plain just once.
    if (d_lines.emplace(key, node_get_lineno(eq)).second && kind != NEXT && kind != SMALLINIT) d_plain.push_back(key);
  }

  void cycles(node_ptr eq, node_ptr ctx)
  {
    tamrix_yylineno = node_get_lineno(eq);
    node_ptr var;
    node_ptr key = target(car(eq), ctx, &var);
    // Only the right-hand side of next(x) := e may contain next(); for x := e and init(x) := e the
    // search starts with it forbidden.
    if (node_get_type(key) == NEXT) search(var, true, true);
    else search(key, false, false);
  }

  // The entry of a key, or Nil.
  node_ptr entry(node_ptr key)
  {
    // The value found may also be one of the two marks, so callers compare it with them before
    // taking it apart.
    auto it = d_assignments.find(key);
    return it == d_assignments.end() ? nullptr : it->second;
  }

  // Depth-first search over definitions: an entry becomes open while its right-hand side is
  // followed and closed afterwards. is_next says that n is read in the next state, which makes
  // next(x) and x different places in the graph.
  void search(node_ptr n, bool is_next, bool next_allowed)
  {
    if (is_next && node_get_type(n) == NUMBER) return;
    node_ptr key = is_next ? find(NEXT, n, nullptr) : n;
    node_ptr value = entry(key);
    // The current value of a variable without a plain assignment is followed through its initial
    // one. With init(a) := b and init(b) := a, the search goes from init(a) to b, through init(b)
    // to a, and finds init(a) still open.
    if (value == nullptr && !is_next) value = entry(find(SMALLINIT, n, nullptr));
    if (value == d_closed) return;
    // Meeting an open entry means the path has returned to a definition it is still following.
    if (value == d_open) {
      ErrorMgr_start_parsing_err(errors);
      StreamMgr_nprint_error(streams, printer, "recursively defined: %N\n", n);
      chain();
    }
    node_ptr continuation;
    node_ptr cont_ctx;
    bool cont_next = false;
    if (value == nullptr) {
      // Without an assignment only a define leads any further; a free variable ends the path.
      if (!SymbTable_is_symbol_define(st, n)) return;
      continuation = SymbTable_get_define_body(st, n);
      cont_ctx = SymbTable_get_define_context(st, n);
      if (continuation == nullptr) {
        if (SymbTable_is_symbol_constant(st, n)) return;
        ErrorMgr_error_undefined(errors, n);
      }
      // A define read under next() has its whole body read in the next state. An assigned
      // right-hand side is read as written instead, so next(x) := x + 1 leads from next(x) to the
      // current x and is no cycle.
      cont_next = is_next;
    }
    else {
      continuation = cdr(value);
      cont_ctx = car(value);
    }
    // The mark replaces the stored right-hand side, which is why continuation and cont_ctx were
    // read beforehand.
    d_assignments[key] = d_open;
    // Pushes and pops must stay paired around the walk: chain prints this stack as the path to the
    // cycle.
    ErrorMgr_io_atom_push(errors, key);
    expr(continuation, cont_ctx, cont_next, next_allowed);
    ErrorMgr_io_atom_pop(errors);
    d_assignments[key] = d_closed;
  }

  // Recurses into the left operand and loops on the right one, so long lists on the right do not
  // deepen the stack.
  void expr(node_ptr e, node_ptr ctx, bool is_next, bool next_allowed)
  {
    while (e != nullptr && e != NODE_NO_VALUE && !node_is_leaf(e)) {
      switch (node_get_type(e)) {
        case CONTEXT:
          ctx = car(e);
          e = cdr(e);
          continue;
        case ARRAY: {
          node_ptr n = resolve(e, ctx);
          // A declared element is followed as a variable of its own; otherwise the access depends
          // on both the array and the index.
          if (n != nullptr && SymbTable_is_symbol_declared(st, n)) {
            search(n, is_next, next_allowed);
            return;
          }
          expr(car(e), ctx, is_next, next_allowed);
          e = cdr(e);
          continue;
        }
        case ATOM:
        case DOT:
        case BIT: {
          ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
          if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, env);
          node_ptr n = ResolveSymbol_get_resolved_name(rs);
          // A parameter stands for its actual argument, read in the caller's context. is_next is
          // kept, so a parameter under next() stays in the next state.
          if (ResolveSymbol_is_parameter(rs)) {
            ctx = SymbTable_get_actual_parameter_context(st, n);
            e = SymbTable_get_actual_parameter(st, n);
            continue;
          }
          if (ResolveSymbol_is_constant(rs)) return;
          search(n, is_next, next_allowed);
          return;
        }
        case NEXT:
          if (is_next) {
            ErrorMgr_start_parsing_err(errors);
            StreamMgr_nprint_error(streams, printer, "nested NEXT operators: %N\n", e);
            chain();
          }
          if (!next_allowed) {
            ErrorMgr_start_parsing_err(errors);
            StreamMgr_nprint_error(streams, printer, "found unexpected next operator: %N\n", e);
            chain();
          }
          // The raised flag cannot spill over to a sibling operand: the loop goes on only inside
          // this operand, and left operands are walked by a call with its own copy.
          is_next = true;
          e = car(e);
          continue;
        case TYPEOF:
          // Only the variable's type: init(a) := CONSTARRAY(typeof(a), v)
          // reads no value of a.
          return;
        default:
          expr(car(e), ctx, is_next, next_allowed);
          e = cdr(e);
          continue;
      }
    }
  }

  // The definitions being followed, most recent first, then the end of the
  // report.
  [[noreturn]] void chain()
  {
    // Popping also empties the error manager's stack, so nothing of this path is left for a later
    // report.
    while (!ErrorMgr_io_atom_is_empty(errors)) {
      node_ptr k = ErrorMgr_io_atom_pop(errors);
      auto it = d_lines.find(k);
      // Only assignment keys have a recorded line. Defines are printed without one, and so is a
      // variable that was reached through its init entry.
      if (it != d_lines.end()) StreamMgr_nprint_error(streams, printer, "in definition of %N at line %d\n", k, it->second);
      else StreamMgr_nprint_error(streams, printer, "in definition of %N\n", k);
    }
    d_assignments.clear();
    ErrorMgr_finish_parsing_err(errors);
  }

  // The marks of the cycle search (never expressions).
  node_TAG d_open_mark{};
  node_TAG d_closed_mark{};
  // Only the addresses of the two nodes are used, which cannot equal any stored context node.
  node_ptr d_open = &d_open_mark;
  node_ptr d_closed = &d_closed_mark;
  std::unordered_map<node_ptr, node_ptr> d_assignments;  // lhs -> CONTEXT(ctx, rhs), or a mark
  std::unordered_map<node_ptr, int> d_lines;             // lhs -> line of its assignment
  std::vector<node_ptr> d_plain;                          // x of x := e, in order
};

// Checks each assignment by its kind. The value for next(x) may read inputs as long as they are
// not under a next(), while the values for init(x) and x may not depend on an input at all.
void walk_assign_inputs(SymbTable_ptr st, FlatHierarchy_ptr h, node_ptr list)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  std::vector<node_ptr> todo{list};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr) continue;
    switch (node_get_type(e)) {
      case DOT: continue;
      case CONS:
      case AND:
        todo.push_back(cdr(e));
        todo.push_back(car(e));
        continue;
      case EQDEF: break;
      default:
        StreamMgr_print_error(streams, "compileCheckAssignForInputVars: unknown token (%d)\n", node_get_type(e));
        ErrorMgr_internal_error(errors, "compileCheckAssignForInputVars: unknown token (%d)", node_get_type(e));
    }
    tamrix_yylineno = node_get_lineno(e);
    node_ptr lhs = car(e);
    switch (node_get_type(lhs)) {
      case NEXT: {
        InputNextCheck check(st);
        // The right-hand side is taken from the flat hierarchy under the rebuilt key, not from the
        // assignment node itself.
        check.walk(FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nodes, NEXT, car(lhs), nullptr)), nullptr);
        break;
      }
      case SMALLINIT:
        if (has_input(st, FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nodes, SMALLINIT, car(lhs), nullptr))))
          ErrorMgr_error_assign_exp_contains_input_vars(errors, lhs);
        break;
      case ATOM:
      case DOT:
      case ARRAY:
        if ((node_get_type(lhs) == ARRAY && SymbTable_is_symbol_input_var(st, lhs)) ||
            has_input(st, FlatHierarchy_lookup_assign(h, lhs)))
          ErrorMgr_error_assign_exp_contains_input_vars(errors, lhs);
        break;
      default:
        StreamMgr_print_error(streams, "compileCheckAssignForInputVars: unrecognised token (%d)\n", node_get_type(lhs));
        ErrorMgr_internal_error(errors, "compileCheckAssignForInputVars: unrecognised token (%d)", node_get_type(lhs));
    }
  }
}

}  // namespace

void Compile_check_next(SymbTable_ptr st, node_ptr expr, node_ptr context, bool next_allowed)
{
  if (expr == nullptr) return;
  // Scopes the line of this expression to the call.
  NodeLineScope line(node_get_lineno(expr));
  hash_ptr next_memo = memo(st, kNextMemo);
  // An error anywhere in the walk (a resolution error, say) must not leave
  // "being visited" marks behind.
  struct Clear {
    hash_ptr memo;
    // Comparing with the count at entry recognises only an exception thrown during this walk.
    // Entered with 0, the destructor sees 1 when the walk throws and clears the memo; after a
    // normal return it keeps the verdicts for later calls.
    int exceptions = std::uncaught_exceptions();
    ~Clear()
    {
      if (std::uncaught_exceptions() > exceptions) clear_assoc(memo);
    }
  } clear{next_memo};
  NextCheck check(st, next_allowed);
  check.walk(expr, context, false);
}

// Does not stop at the first next() without inputs: the whole expression is walked, and its marks
// stay in the table for later calls.
void Compile_check_input_next(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  InputNextCheck check(st);
  check.walk(expr, context);
}

void compileCheckForInputVars(SymbTable_ptr st, FlatHierarchy_ptr h)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  // Without input variables none of the tests below can fail, so the dependency computations are
  // spared.
  if (SymbTable_get_input_vars_num(st) == 0) {
    if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "No check for input vars\n");
    return;
  }
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Check for input vars\n");
  node_ptr init = FlatHierarchy_get_init(h);
  // Initial and invariant constraints may not mention inputs at all, whereas the transition
  // relation below is only searched for inputs under next().
  if (has_input(st, init)) {
    // An absent constraint has no line, so the current one is kept.
    tamrix_yylineno = init != nullptr ? node_get_lineno(init) : tamrix_yylineno;
    ErrorMgr_error_init_exp_contains_input_vars(errors, init);
  }
  node_ptr invar = FlatHierarchy_get_invar(h);
  if (has_input(st, invar)) {
    tamrix_yylineno = invar != nullptr ? node_get_lineno(invar) : tamrix_yylineno;
    ErrorMgr_error_invar_exp_contains_input_vars(errors, invar);
  }
  if (FlatHierarchy_get_trans(h) != nullptr) Compile_check_input_next(st, FlatHierarchy_get_trans(h), nullptr);
  walk_assign_inputs(st, h, FlatHierarchy_get_assign(h));
}

void Compile_CheckAssigns(SymbTable_ptr st, node_ptr processes)
{
  // A fresh checker for each call, so lines and targets recorded in an earlier run cannot clash
  // with these.
  AssignCheck check(st);
  check.run(processes);
}

// Warns about case expressions whose last condition is not literally true. Names are not expanded,
// so a case inside a define's body is not seen through the define's name.
void Compile_check_case(SymbTable_ptr st, node_ptr expr)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  std::vector<node_ptr> todo{expr};
  while (!todo.empty()) {
    node_ptr e = todo.back();
    todo.pop_back();
    if (e == nullptr || e == NODE_NO_VALUE) continue;
    const int type = node_get_type(e);
    // The FAILURE that closes a case chain is consumed further down and not pushed, so one that
    // arrives here stands where an expression should be.
    if (type == FAILURE) ErrorMgr_internal_error(errors, "unexpected FAILURE node");
    if (node_is_leaf(e) || type == ATOM || type == BIT) continue;
    if (type == CASE || type == IFTHENELSE) {
      // Along the chain: conditions and values, ending at its last rest.
      node_ptr n = e;
      node_ptr last_cond = nullptr;
      // Follows the whole chain in one go, so its later links are not mistaken for separate cases
      // with conditions of their own.
      while (n != nullptr && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE) && car(n) != nullptr &&
             node_get_type(car(n)) == COLON) {
        last_cond = car(car(n));
        todo.push_back(car(car(n)));
        todo.push_back(cdr(car(n)));
        n = cdr(n);
      }
      if (n != nullptr && node_get_type(n) == FAILURE) {
        // Only the last condition is looked at, and only for the constant TRUE or the number 1.
        // Branches a and b draw a warning, branches a and TRUE do not, and a followed by !a is
        // warned about although it covers everything.
        const bool covered = last_cond != nullptr && (node_get_type(last_cond) == TRUE ||
                                                      (node_get_type(last_cond) == NUMBER && node_get_int(last_cond) == 1));
        if (!covered) ErrorMgr_warning_case_not_exhaustive(errors, n);
      }
      else {
        // A chain that does not end in FAILURE has a real final value, such as an else branch,
        // which is checked like any other expression.
        todo.push_back(n);
      }
      continue;
    }
    todo.push_back(car(e));
    todo.push_back(cdr(e));
  }
}
