// Cones of influence: the one-step cone of a variable (what its assignments
// and constraints depend on) and its closure by a frontier search, memoised
// per symbol table; bounded cones of expressions; the constants of an
// expression.
#include "core/compile/compileCone.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node_containers.h"

namespace {

// The one-step memo and the cone memo hold different sets under the same variable keys, so each
// memo needs a name of its own in the symbol table.
const char *const kStepMemo = "cc0h";
const char *const kConeMemo = "ccch";
const char *const kConstantsMemo = "cccoh";

// What the cones of a table were computed from. Kept in the one-step memo
// under a key of its own, so that it goes whenever the memo is emptied.
struct ConeState {
  // Pointer and change count are compared together: the same hierarchy object can be altered in
  // place, and then only the count differs.
  FlatHierarchy_ptr hierarchy = nullptr;
  unsigned long changes = 0;
  // Stays false until the walk over all variables has ended, so that a state left by an
  // interrupted walk is not taken for a complete one.
  bool initialized = false;
  // Who reads each variable in one step, and the variables with INIT, INVAR
  // or TRANS constraints of their own: what `close_under_constraints` needs.
  std::unordered_map<node_ptr, std::vector<node_ptr>> readers;
  std::unordered_set<node_ptr> constrained;
};
// Only the address matters: it cannot equal a node pointer, so the state can share the one-step
// memo with the variables.
char state_key;
// The value of a cone computed empty (an absent entry is not computed).
char empty_mark;

// Releases the three kinds of value the memos hold: the state, which is deleted; the shared empty
// mark, which nobody owns and must not be freed; and sets, which the memo owns.
enum st_retval release_entry(void *key, void *value, void *arg)
{
  (void)arg;
  if (key == &state_key) delete static_cast<ConeState *>(value);
  else if (value != &empty_mark) Set_ReleaseSet(static_cast<Set_t>(value));
  return ST_DELETE;
}

// Cones are stale once a symbol is added, removed or redeclared.
void clear_on_change(SymbTable_ptr table, node_ptr sym, SymbTriggerKind action, void *arg)
{
  (void)table;
  (void)sym;
  (void)action;
  // arg is the memo itself. Emptying the one-step memo also deletes its ConeState, so the next
  // prepare() finds none and computes everything again.
  hash_ptr h = static_cast<hash_ptr>(arg);
  if (h->num_entries != 0) clear_assoc_and_free_entries(h, release_entry);
}

hash_ptr cone_memo(SymbTable_ptr st, const char *name)
{
  return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, release_entry, clear_on_change,
                                        SymbTable_clear_handled_remove_action_hash, clear_on_change);
}

class Cones {
 public:
  // Looks up the managers and memos but computes nothing. Call prepare() before cone() or
  // close_under_constraints(), which rely on memos that match the hierarchy; step() reads the
  // hierarchy directly and needs no preparation.
  Cones(SymbTable_ptr st, FlatHierarchy_ptr h) : d_st(st), d_h(h)
  {
    TamrixEnv_ptr env = SymbTable_get_environment(st);
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    d_opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
    d_logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
    d_printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    d_streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    d_step = cone_memo(st, kStepMemo);
    d_cone = cone_memo(st, kConeMemo);
  }

  // The memos hold what the current hierarchy gives; otherwise they are
  // emptied and the one-step cones of every variable computed again.
  void prepare()
  {
    ConeState *state = static_cast<ConeState *>(find_assoc(d_step, &state_key));
    // All three conditions must hold for reuse: the last walk finished, it was for this hierarchy,
    // and the hierarchy has not changed since.
    if (state != nullptr && state->initialized && state->hierarchy == d_h &&
        state->changes == FlatHierarchy_get_changes(d_h))
      return;
    // A walk cut short leaves one-step cones without their constraint marks:
    // start again from nothing.
    clear_assoc_and_free_entries(d_step, release_entry);
    // The closures were built from the one-step cones just dropped, so they have to go with them.
    clear_assoc_and_free_entries(d_cone, release_entry);
    state = new ConeState;
    state->hierarchy = d_h;
    state->changes = FlatHierarchy_get_changes(d_h);
    // From here the memo owns the state, and release_entry deletes it when the memo is emptied.
    insert_assoc(d_step, &state_key, state);
    const bool v1 = opt_verbose_level_gt(d_opts, 1), v2 = opt_verbose_level_gt(d_opts, 2);
    if (v1) Logger_log(d_logger, "Initializing Cone Of Influence...\n");
    if (v2) Logger_log(d_logger, "*** INIT COI ***\n");
    SymbTableIterator it;
    for (SymbTable_gen_iter(d_st, &it, STT_VAR); !SymbTable_iter_is_end(d_st, &it); SymbTable_iter_next(d_st, &it)) {
      node_ptr v = SymbTable_iter_get_symbol(d_st, &it);
      bool constrained = false;
      // The flag is set only when a cone is really computed, not on a memo hit. As the memo was
      // emptied above, each variable's constraints are noticed here.
      Set_t one = step_memoised(v, &constrained);
      if (constrained) state->constrained.insert(v);
      // Records the reverse edge: with next(x) := y, the cone of x contains y, so x is added to
      // the readers of y.
      SET_FOREACH(one, rt) state->readers[Set_GetMember(one, rt)].push_back(v);
      if (v2) {
        Logger_nlog(d_logger, d_printer, "Variable  %N\n", v);
        if (constrained) Logger_log(d_logger, "  Has non-assign constraints\n");
        Logger_log(d_logger, "  Initial coi: ");
        Set_PrintSet(d_printer, Logger_get_stream(d_logger), one, nullptr, nullptr);
        Logger_log(d_logger, "\n");
      }
      Set_ReleaseSet(one);
    }
    // The walk may have computed constraints lazily; that is no change.
    state = static_cast<ConeState *>(find_assoc(d_step, &state_key));
    // The count is taken again after the walk. With the earlier one, constraints computed during
    // the walk would look like a change, and the next call would start all over.
    state->changes = FlatHierarchy_get_changes(d_h);
    state->initialized = true;
    cmp_struct_set_coi(cmps);
    if (v1) Logger_log(d_logger, "COI initialized.\n");
  }

  // The one-step cone of v, afresh.
  Set_t step(node_ptr v, bool *constrained)
  {
    Set_t result = Set_MakeEmpty();
    // Assignments and constraints can be filed under the variable itself, its init() and its
    // next(), so all three keys are looked up. NodeMgr_find_node gives the shared nodes that serve
    // as keys.
    node_ptr keys[] = {v, NodeMgr_find_node(d_nodes, SMALLINIT, v, nullptr), NodeMgr_find_node(d_nodes, NEXT, v, nullptr)};
    for (node_ptr key : keys) {
      node_ptr assign = FlatHierarchy_lookup_assign(d_h, key);
      if (assign != nullptr) result = add_dependencies(result, assign);
      // A conjunct constrains each variable it mentions, so the chains of
      // several variables share it: taken one by one, its dependencies come
      // from the memo after the first variable.
      node_ptr chain = FlatHierarchy_lookup_constrains(d_h, key);
      // The flag is only ever raised, so the caller must set it to false first; a null pointer
      // means the caller does not want it.
      if (chain != nullptr && constrained != nullptr) *constrained = true;
      // The chain nests to the left. For ((c1 & c2) & c3) the loop adds c3, then c2, and stops at
      // c1, which is not an AND and is added after the loop.
      for (; chain != nullptr && node_get_type(chain) == AND; chain = car(chain))
        result = add_dependencies(result, cdr(chain));
      if (chain != nullptr) result = add_dependencies(result, chain);
    }
    return result;
  }

  // Takes over result and returns the grown set, so callers must go on with the returned value.
  // The dependencies of e are released here.
  Set_t add_dependencies(Set_t result, node_ptr e)
  {
    Set_t d = Formula_GetDependenciesByType(d_st, e, nullptr, DEPENDENCY_COI, false);
    result = Set_Union(result, d);
    Set_ReleaseSet(d);
    return result;
  }

  // Returns a set the caller must release, whether it came from the memo or not. On a memo hit,
  // constrained is left untouched.
  Set_t step_memoised(node_ptr v, bool *constrained = nullptr)
  {
    void *known = find_assoc(d_step, v);
    if (known == &empty_mark) return Set_MakeEmpty();
    if (known != nullptr) return Set_Copy(static_cast<Set_t>(known));
    Set_t s = step(v, constrained);
    // The memo keeps a frozen copy of its own, while the caller gets s to change or release. An
    // empty cone is stored as the mark, so that it is told apart from one not yet computed.
    insert_assoc(d_step, v, Set_IsEmpty(s) ? static_cast<void *>(&empty_mark) : static_cast<void *>(Set_Freeze(Set_Copy(s))));
    return s;
  }

  // The closure of {v}, memoised.
  Set_t cone(node_ptr v)
  {
    // A closure contains at least v, so no empty mark is needed in this memo.
    Set_t known = static_cast<Set_t>(find_assoc(d_cone, v));
    if (known != nullptr) return Set_Copy(known);
    Set_t c = Set_MakeSingleton(v);
    Set_t frontier = Set_MakeSingleton(v);
    // With next(a) := b, next(b) := c and next(c) := a, the cone of a grows from {a} to {a, b} to
    // {a, b, c}. The third round yields only a, which is already present, so the frontier becomes
    // empty and the cycle ends.
    while (!Set_IsEmpty(frontier)) {
      Set_t next = Set_MakeEmpty();
      SET_FOREACH(frontier, it)
      {
        Set_t one = step_memoised(Set_GetMember(frontier, it));
        next = Set_Union(next, one);
        Set_ReleaseSet(one);
      }
      Set_ReleaseSet(frontier);
      // The difference must be taken before the union. Once c contains next, nothing would look
      // new and the search would stop after one round.
      frontier = Set_Difference(Set_Copy(next), c);
      c = Set_Union(c, next);
      Set_ReleaseSet(next);
    }
    insert_assoc(d_cone, v, Set_Freeze(Set_Copy(c)));
    return c;
  }

  // Assignments alone never restrict what they read, but a variable with
  // constraints of its own does (INVAR x with next(x) := i forbids i's
  // false values). So a constrained variable whose cone reaches the set
  // belongs to it, with its cone. Found by a search backwards over the
  // readers from the set and forwards over the one-step cones of what
  // joins it, each variable taken once each way. Without it a property's
  // cone could drop such a constraint and give a wrong verdict.
  Set_t close_under_constraints(Set_t c)
  {
    // Without constrained variables nothing can join, and c goes back as it came. The function
    // takes over c in any case, so callers use only the returned set.
    const ConeState *state = static_cast<const ConeState *>(find_assoc(d_step, &state_key));
    if (state == nullptr || state->constrained.empty()) return c;
    // in_c mirrors the members of c, while seen holds the variables already queued for the
    // backward search. They differ: a reader may be passed through backwards without belonging to
    // the cone.
    std::unordered_set<node_ptr> in_c, seen;
    std::vector<node_ptr> forward, backward;
    SET_FOREACH(c, it)
    {
      node_ptr v = Set_GetMember(c, it);
      in_c.insert(v);
      if (seen.insert(v).second) backward.push_back(v);
    }
    // Adds u to the cone and queues it both ways: forward so that what it depends on joins too,
    // backward so that its own readers are examined.
    auto join = [&](node_ptr u) {
      if (!in_c.insert(u).second) return;
      c = Set_AddMember(c, u);
      forward.push_back(u);
      if (seen.insert(u).second) backward.push_back(u);
    };
    // Ends because in_c and seen admit each variable once, so each enters either list at most
    // once.
    while (!forward.empty() || !backward.empty()) {
      if (!forward.empty()) {
        node_ptr u = forward.back();
        forward.pop_back();
        Set_t one = step_memoised(u);
        SET_FOREACH(one, jt) join(Set_GetMember(one, jt));
        Set_ReleaseSet(one);
        continue;
      }
      node_ptr z = backward.back();
      backward.pop_back();
      auto r = state->readers.find(z);
      if (r == state->readers.end()) continue;
      for (node_ptr w : r->second) {
        if (!seen.insert(w).second) continue;
        // An unconstrained reader is followed but not added. With next(y) := i, next(x) := y and a
        // constraint on x, starting from {i}: y is only passed through, x joins as constrained,
        // and the forward search from x then brings in y.
        backward.push_back(w);
        if (state->constrained.count(w) != 0) join(w);
      }
    }
    return c;
  }

 private:
  SymbTable_ptr d_st;
  FlatHierarchy_ptr d_h;
  NodeMgr_ptr d_nodes;
  OptsHandler_ptr d_opts;
  Logger_ptr d_logger;
  MasterPrinter_ptr d_printer;
  StreamMgr_ptr d_streams;
  hash_ptr d_step;
  hash_ptr d_cone;
};

/* Constants ----------------------------------------------------------------- */

class Constants {
 public:
  explicit Constants(SymbTable_ptr st) : d_st(st)
  {
    d_env = SymbTable_get_environment(st);
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(d_env, ENV_NODE_MGR));
    d_errors = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
  }
  // Releases what the walk gathered if take() was not called; take() leaves a fresh empty set
  // behind, so a set handed out is not released twice.
  ~Constants() { Set_ReleaseSet(d_result); }
  Constants(const Constants &) = delete;
  Constants &operator=(const Constants &) = delete;

  Set_t take()
  {
    Set_t r = d_result;
    d_result = Set_MakeEmpty();
    return r;
  }

  // Runs on the NodeDfs walk, with step() scheduling sub-expressions through dfs.visit. Nothing is
  // returned from child to parent: constants go straight into d_result.
  void walk(node_ptr e, node_ptr ctx) { (void)node_dfs<Task, NodeDfsNone>(*this, Task{e, ctx}); }

  // The visitor of the walk.
  struct Task {
    node_ptr e;
    node_ptr ctx;
  };
  using Dfs = NodeDfs<Task, NodeDfsNone>;
  // The walk's own memo is unused; step() skips repeated work through d_visited.
  bool known(const Task &, NodeDfsNone *) { return false; }
  void remember(const Task &, const NodeDfsNone &) {}
  void step(Dfs &dfs, const Task &t, unsigned stage, const NodeDfsNone *, size_t)
  {
    // Nothing to do once the sub-expressions are visited.
    if (stage > 0) return;
    node_ptr e = t.e;
    node_ptr ctx = t.ctx;
    if (e == nullptr || e == NODE_NO_VALUE) return;
    const int type = node_get_type(e);
    // PSL nodes are split off first, since their operands are reached through the psl_node
    // accessors and not through car and cdr.
    if (type >= NODE_PSL_FIRST && type < NODE_PSL_FIRST + NODE_PSL_COUNT) {
      psl(dfs, e, ctx);
      return;
    }
    if (type == FALSE || type == TRUE || node_kind_is_number(type) || type == UWCONST || type == SWCONST) {
      // The shared node is stored, so that equal constants found at different places make one
      // member.
      d_result = Set_AddMember(d_result, NodeMgr_find_atom(d_nodes, e));
      return;
    }
    // Leaves that add nothing. The bounds of a range such as 0..7 are not collected, as TWODOTS is
    // not descended into.
    switch (type) {
      case FAILURE:
      case TWODOTS:
      case BIT:
      case UNSIGNED_WORD:
      case SIGNED_WORD: return;
      default: break;
    }
    // Shared sub-expressions are walked once per context. The context belongs to the key because
    // the same name can resolve to different symbols in different contexts.
    if (!d_visited.insert({e, ctx}).second) return;
    auto sub = [&](node_ptr n) { dfs.visit(Task{n, ctx}); };
    if (node_kind_is_unary_logic(type)) {
      sub(car(e));
      return;
    }
    if (node_kind_is_binary_operator(type)) {
      sub(car(e));
      sub(cdr(e));
      return;
    }
    switch (type) {
      // Only the left child is visited for these; whatever the right one holds gives no constants.
      case ATTIME:
      case EBU:
      case ABU:
      case UMINUS:
      case NEXT:
      case SMALLINIT:
      case CAST_BOOL:
      case CAST_WORD1:
      case CAST_SIGNED:
      case CAST_UNSIGNED:
      case WSIZEOF:
      case CAST_TOINT:
      case FLOOR: sub(car(e)); return;
      // The node carries its own context on the left, which replaces the current one for the
      // expression on the right.
      case CONTEXT: dfs.visit(Task{cdr(e), car(e)}); return;
      case MINU:
      case MAXU:
      case CONS:
      case EQDEF:
      case COLON:
      case CONCATENATION:
      case EXTEND:
      case WRESIZE:
      case WAREAD:
        sub(car(e));
        sub(cdr(e));
        return;
      case ARRAY:
      case ATOM:
      case DOT: name(dfs, e, ctx); return;
      case CASE:
      case IFTHENELSE:
        // A branch is a COLON of condition and value, opened here directly; the right child holds
        // the remaining branches or the else part.
        if (car(e) != nullptr && node_get_type(car(e)) == COLON) {
          sub(car(car(e)));
          sub(cdr(car(e)));
        }
        else {
          sub(car(e));
        }
        sub(cdr(e));
        return;
      case BIT_SELECTION:
      case WAWRITE:
        sub(car(e));
        // The right child is a pair whose two halves are visited separately, so w[7:0] contributes
        // 7 and 0.
        if (cdr(e) != nullptr) {
          sub(car(cdr(e)));
          sub(cdr(cdr(e)));
        }
        return;
      // The left child, the function's name, is skipped; only the arguments can hold constants.
      case NFUNCTION: sub(cdr(e)); return;
      case COUNT:
        for (node_ptr l = car(e); l != nullptr; l = cdr(l)) sub(car(l));
        return;
      default: undefined(type);
    }
  }

 private:
  // Prints the message and ends the command. It must not return: callers such as the PSL cases put
  // no return after it and would run on into the next case.
  [[noreturn]] void undefined(int type)
  {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)),
                          "\nformulaGetConstantsRecur: Reached undefined connective (%d)\n", type);
    ErrorMgr_tamrix_exit(d_errors, 1);
  }

  // Decides by what the name resolves to: a constant is collected, a parameter or define is
  // replaced by its expression, and a variable adds nothing, not even the values of its type.
  void name(Dfs &dfs, node_ptr e, node_ptr ctx)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
    node_ptr n = ResolveSymbol_get_resolved_name(rs);
    // Has to come before the error check, because an access such as a[i + 1] resolves to no symbol
    // and would otherwise be reported as an undefined name.
    if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs)) {
      // An access with a computed index: its array and its index.
      dfs.visit(Task{car(e), ctx});
      dfs.visit(Task{cdr(e), ctx});
      return;
    }
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);
    if (ResolveSymbol_is_constant(rs)) {
      d_result = Set_AddMember(d_result, n);
      return;
    }
    if (ResolveSymbol_is_parameter(rs)) {
      dfs.visit(Task{SymbTable_get_flatten_actual_parameter(d_st, n), ctx});
      return;
    }
    // The body is walked in the define's own context, not in the one where the define is used,
    // since its names belong to the place of its declaration.
    if (ResolveSymbol_is_define(rs))
      dfs.visit(Task{SymbTable_get_define_body(d_st, n), SymbTable_get_define_context(d_st, n)});
  }

  void psl(Dfs &dfs, node_ptr e, node_ptr ctx)
  {
    auto sub = [&](node_ptr n) { dfs.visit(Task{n, ctx}); };
    const int op = psl_node_get_op(e);
    switch (op) {
      case PSL_SERE_BLOCK:
      case PSL_SERE_COMBINE:
      case PSL_OP_ALWAYS:
      case PSL_OP_NEVER:
      case PSL_OP_EVENTUALLY_S: sub(psl_node_get_left(e)); return;
      // Only the repeated expression is visited, so a repetition count is not among the constants.
      case PSL_SERE_REPEAT: sub(psl_node_sere_repeated_get_expr(e)); return;
      case PSL_REPLICATED: sub(psl_node_repl_prop_get_property(e)); return;
      case PSL_INFINITY:
      case PSL_BOUNDS: return;
      // These operators belong to a repetition or replication node, whose cases above step over
      // them. Meeting one as an expression of its own is an error.
      case PSL_REPL_ALL:
      case PSL_REPL_ANY:
      case PSL_REP_STAR:
      case PSL_REP_EQUAL:
      case PSL_REP_GOTO:
      case PSL_REP_PLUS: undefined(op);
      case PSL_IMPL_OVERLAP:
      case PSL_IMPL_DIAMOND:
      case PSL_IMPL_NEXT:
        sub(psl_node_suffix_implication_get_premise(e));
        sub(psl_node_suffix_implication_get_consequence(e));
        return;
      case PSL_OP_WITHIN_S:
      case PSL_OP_WITHIN:
      case PSL_OP_WITHIN_S_INC:
      case PSL_OP_WITHIN_INC:
        // The left operand holds a pair of expressions, opened here, and the right one the
        // property they bound.
        if (psl_node_get_left(e) != nullptr) {
          sub(psl_node_get_left(psl_node_get_left(e)));
          sub(psl_node_get_right(psl_node_get_left(e)));
        }
        sub(psl_node_get_right(e));
        return;
      case PSL_COND:
        sub(psl_node_get_ite_cond(e));
        sub(psl_node_get_ite_then(e));
        sub(psl_node_get_ite_else(e));
        return;
      case PSL_BIT_SELECT:
        sub(psl_node_get_left(e));
        if (psl_node_get_right(e) != nullptr) {
          sub(psl_node_get_left(psl_node_get_right(e)));
          sub(psl_node_get_right(psl_node_get_right(e)));
        }
        return;
      default:
        // The range test relies on the order of the operator codes: one inserted between its ends
        // is treated as an extended next. It must precede the general case, which would miss the
        // when and condition parts.
        if ((op >= PSL_OP_NEXT_EVENT_ALL_S && op <= PSL_OP_NEXT) || op == PSL_OP_X_S || op == PSL_OP_X) {
          sub(psl_node_extended_next_get_expr(e));
          sub(psl_node_extended_next_get_when(e));
          sub(psl_node_extended_next_get_condition(e));
          return;
        }
        // The remaining known operators are read as binary. An absent operand is harmless, since
        // step() drops null expressions.
        if (op < PSL_SERE_BLOCK || op > PSL_BIT_SELECT) undefined(op);
        sub(psl_node_get_left(e));
        sub(psl_node_get_right(e));
        return;
    }
  }

  struct PairHash {
    size_t operator()(const std::pair<node_ptr, node_ptr> &p) const
    {
      // The factor makes the order count, so that a pair and its swapped form do not hash alike as
      // a rule.
      return std::hash<node_ptr>()(p.first) * 31u + std::hash<node_ptr>()(p.second);
    }
  };

  SymbTable_ptr d_st;
  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  ErrorMgr_ptr d_errors;
  Set_t d_result = Set_MakeEmpty();
  std::unordered_set<std::pair<node_ptr, node_ptr>, PairHash> d_visited;
};

// Every value of the constants memo is a set of its own, without marks or state, so no case has to
// be told apart as in release_entry.
enum st_retval release_set(void *key, void *value, void *arg)
{
  (void)key;
  (void)arg;
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ST_DELETE;
}

}  // namespace

Set_t ComputeCOI(SymbTable_ptr st, FlatHierarchy_ptr hierarchy, Set_t vars)
{
  Cones cones(st, hierarchy);
  // Must come before cone(): the memos outlive this object and may describe another or an older
  // hierarchy.
  cones.prepare();
  // vars stays with the caller, so the union grows a copy.
  Set_t result = Set_Copy(vars);
  SET_FOREACH(vars, it)
  {
    Set_t c = cones.cone(Set_GetMember(vars, it));
    result = Set_Union(result, c);
    Set_ReleaseSet(c);
  }
  // The memoised cones only follow dependencies forwards. Constrained readers are added here for
  // the whole set, and this part is computed on each call.
  return cones.close_under_constraints(result);
}

Set_t ComputeCOIFixpoint(SymbTable_ptr st, FlatHierarchy_ptr hierarchy, node_ptr expr, int steps, bool *converged)
{
  Set_t c = Formula_GetDependenciesByType(st, expr, nullptr, DEPENDENCY_COI, false);
  // converged is not written on this path, so a caller passing -1 must not read it.
  if (steps == -1) {
    Set_t cone = ComputeCOI(st, hierarchy, c);
    Set_ReleaseSet(c);
    return cone;
  }
  // No prepare() here: step() computes from the given hierarchy and neither reads nor fills the
  // memos.
  Cones cones(st, hierarchy);
  Set_t frontier = Set_Copy(c);
  for (int i = 0; i < steps && !Set_IsEmpty(frontier); ++i) {
    Set_t next = Set_MakeEmpty();
    SET_FOREACH(frontier, it)
    {
      Set_t one = cones.step(Set_GetMember(frontier, it), nullptr);
      next = Set_Union(next, one);
      Set_ReleaseSet(one);
    }
    Set_ReleaseSet(frontier);
    frontier = Set_Difference(Set_Copy(next), c);
    c = Set_Union(c, next);
    Set_ReleaseSet(next);
  }
  // Convergence is known only after a step that finds nothing new. With next(a) := b and b free,
  // one step from a gives {a, b} with b still in the frontier, so false; a second step adds
  // nothing and gives true.
  if (converged != nullptr) *converged = Set_IsEmpty(frontier);
  Set_ReleaseSet(frontier);
  return c;
}

Set_t Formula_GetConstants(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  if (expr == nullptr) return Set_MakeEmpty();
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_NODE_MGR));
  hash_ptr memo = SymbTable_get_handled_hash_ptr(st, kConstantsMemo, nullptr, nullptr, release_set, nullptr,
                                                 SymbTable_clear_handled_remove_action_hash, nullptr);
  // Joins context and expression in one shared node, so that a single pointer serves as the key
  // for both.
  node_ptr key = NodeMgr_find_node(nodes, CONTEXT, context, expr);
  Set_t known = static_cast<Set_t>(find_assoc(memo, key));
  if (known != nullptr) return Set_Copy(known);
  Constants walk(st);
  walk.walk(expr, context);
  Set_t result = walk.take();
  // Empty results are not stored, so an expression without constants is walked again on each call.
  // The memo owns a frozen copy and the caller owns result.
  if (!Set_IsEmpty(result)) insert_assoc(memo, key, Set_Freeze(Set_Copy(result)));
  return result;
}
