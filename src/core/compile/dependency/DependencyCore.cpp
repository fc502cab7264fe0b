// Dependencies of the SMV language: the symbols of an expression collected
// in one walk into one growing set (so that long conjunctions cost linear
// time), shared sub-expressions visited once, defines expanded through
// their memoised results, parameters through their actual parameters.
#include "core/compile/dependency/DependencyCore.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/DependencyBase_private.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

// A query creates one walk object that runs an explicit depth-first traversal and adds the symbols
// it meets to a single set. Names are resolved in the current context; parameters are replaced by
// their actuals, and defines are opened on the same traversal stack with a set of their own.
// Finished sets go into the memo shared by all walks on the symbol table, where an in-progress
// mark also exposes circular defines, even across nested walks. Expressions outside the core node
// range go through the master, which may start another walk. The filter bits decide which kinds of
// symbol are kept.
typedef struct DependencyCore_TAG {
  // Has to stay the first member, because the walker and object macros cast the pointer of the
  // whole record.
  DependencyBase __parent__;
} DependencyCore;

namespace {

constexpr int kUntimed = -2;
constexpr int kNext = -1;

// Identifies a visit within one walk. preserve_time is absent because it is fixed for the whole
// walk, whereas filter and time change below next() and ATTIME.
struct VisitKey {
  node_ptr expr;
  node_ptr ctx;
  int filter;
  int time;
  bool operator==(const VisitKey &o) const
  {
    return expr == o.expr && ctx == o.ctx && filter == o.filter && time == o.time;
  }
};

struct VisitKeyHash {
  size_t operator()(const VisitKey &k) const
  {
    size_t h = std::hash<node_ptr>()(k.expr);
    h = h * 1000003u ^ std::hash<node_ptr>()(k.ctx);
    h = h * 1000003u ^ static_cast<size_t>(k.filter);
    // The offset keeps the negative times positive before the cast: -2 becomes 1 and -1 becomes 2.
    return h * 1000003u ^ static_cast<size_t>(k.time + 3);
  }
};

// While a define's body is walked its memo entry holds the in-progress mark
// and its name is on the definition stack; an error unwinding through here
// takes both away, so that the next query does not call the define
// circular.
class DefineInProgress {
 public:
  // The key is copied twice: one heap copy belongs to the memo, the other stays in this object for
  // later lookups. The mark must be in the memo before the body is walked, or a define that
  // reaches itself would not be noticed.
  DefineInProgress(hash_ptr memo, ErrorMgr_ptr errors, const Tuple5 &key, node_ptr name)
      : d_memo(memo), d_errors(errors), d_key(key)
  {
    Tuple5_ptr stored = Tuple5_create(key.first, key.second, key.third, key.forth, key.fifth);
    Tuple5_freeze(stored);
    insert_assoc(d_memo, stored, dependency_memo_in_progress());
    ErrorMgr_io_atom_push(d_errors, name);
  }
  ~DefineInProgress()
  {
    // After finish the entry holds a real result and the name is already popped, so nothing may be
    // undone.
    if (d_done) return;
    // The memo may have been emptied since the mark went in; the entry is removed just when it
    // still holds the mark.
    if (find_assoc(d_memo, &d_key) == dependency_memo_in_progress()) {
      // st_delete looks the entry up through this pointer and overwrites it with the key the table
      // held, which is then ours to destroy.
      void *stored = &d_key;
      st_delete(d_memo, &stored, nullptr);
      Tuple5_destroy(static_cast<Tuple5_ptr>(stored));
    }
    // A located report empties the whole stack on its way out.
    if (!ErrorMgr_io_atom_is_empty(d_errors)) ErrorMgr_io_atom_pop(d_errors);
  }
  // Replaces the mark by a frozen copy of the result. The caller keeps its own set and has to
  // release or merge it.
  void finish(Set_t result)
  {
    ErrorMgr_io_atom_pop(d_errors);
    void *value = Set_IsEmpty(result) ? dependency_memo_empty()
                                      : static_cast<void *>(Set_Freeze(Set_Copy(result)));
    // The key already exists here, so insertion changes the value alone and the address of d_key
    // does not end up in the table.
    if (find_assoc(d_memo, &d_key) != nullptr) insert_assoc(d_memo, &d_key, value);
    else {
      // The memo was emptied meanwhile: store under a key of its own.
      Tuple5_ptr stored = Tuple5_create(d_key.first, d_key.second, d_key.third, d_key.forth, d_key.fifth);
      Tuple5_freeze(stored);
      insert_assoc(d_memo, stored, value);
    }
    d_done = true;
  }
  DefineInProgress(const DefineInProgress &) = delete;
  DefineInProgress &operator=(const DefineInProgress &) = delete;

 private:
  hash_ptr d_memo;
  ErrorMgr_ptr d_errors;
  Tuple5 d_key;
  bool d_done = false;
};

// Holds the state of one query: the growing set, the visited expressions and the defines whose
// bodies are open. It owns its sets, so an error that unwinds through it leaves neither sets nor
// marks behind.
class CoreWalk {
 public:
  CoreWalk(DependencyBase_ptr self, SymbTable_ptr st, bool preserve_time, hash_ptr memo)
      : d_self(self), d_st(st), d_preserve_time(preserve_time), d_memo(memo)
  {
    d_env = EnvObject_get_environment(ENV_OBJECT(self));
    d_errors = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    d_exprs = EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER));
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(d_env, ENV_NODE_MGR));
  }
  ~CoreWalk()
  {
    // Defines left open by an error, innermost first.
    while (!d_defining.empty()) {
      // Popping the entry also runs the destructor of its mark, so names leave the definition
      // stack in the reverse order of their entry.
      Set_ReleaseSet(d_defining.back().outer);
      d_defining.pop_back();
    }
    Set_ReleaseSet(d_result);
  }
  CoreWalk(const CoreWalk &) = delete;
  CoreWalk &operator=(const CoreWalk &) = delete;

  void walk(node_ptr e, node_ptr ctx, int filter, int time)
  {
    (void)node_dfs<Task, NodeDfsNone>(*this, Task{e, ctx, filter, time, false});
  }
  // The collected set, handed over to the caller.
  Set_t take()
  {
    // A fresh empty set takes the place of the result, so the destructor does not release what the
    // caller now owns.
    Set_t r = d_result;
    d_result = Set_MakeEmpty();
    return r;
  }

 private:
  void add(node_ptr member) { d_result = Set_AddMember(d_result, member); }
  // Consumes its argument. A set that belongs to the memo must be copied before it is passed in.
  void merge(Set_t s)
  {
    d_result = Set_Union(d_result, s);
    Set_ReleaseSet(s);
  }
  // A sub-expression of another walker's range, or one walked through the
  // memo, goes through the master.
  void through_master(node_ptr e, node_ptr ctx, int filter, int time)
  {
    merge(dependency_base_throw_get_dependencies(d_self, d_st, e, ctx, filter, d_preserve_time, time,
                                                 d_memo));
  }

 public:
  // The visitor of the walk. A task marked `add` adds its expression to the
  // set once the tasks asked before it are done; one marked `close` ends
  // the define whose body was asked just before it.
  struct Task {
    node_ptr e;
    node_ptr ctx;
    int filter;
    int time;
    bool add;
    bool close = false;
  };
  using Dfs = NodeDfs<Task, NodeDfsNone>;
  // The traversal's own result cache is switched off: visits return no value here, and d_visited
  // does the work of skipping repeats.
  bool known(const Task &, NodeDfsNone *) { return false; }
  void remember(const Task &, const NodeDfsNone &) {}
  void step(Dfs &dfs, const Task &t, unsigned stage, const NodeDfsNone *, size_t);

 private:
  void definition(Dfs &dfs, node_ptr name, int filter, int time);
  void define(Dfs &dfs, node_ptr name, int filter, int time);
  void close_define();
  node_ptr timed(node_ptr var, int time, bool is_input);
  [[noreturn]] void undefined_connective(node_ptr e)
  {
    StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)),
                          "\ndependency_core_get_dependencies: Reached undefined connective (%d)\n",
                          node_get_type(e));
    ErrorMgr_tamrix_exit(d_errors, 1);
  }

  DependencyBase_ptr d_self;
  SymbTable_ptr d_st;
  bool d_preserve_time;
  hash_ptr d_memo;
  TamrixEnv_ptr d_env;
  ErrorMgr_ptr d_errors;
  ExprMgr_ptr d_exprs;
  NodeMgr_ptr d_nodes;
  Set_t d_result = Set_MakeEmpty();
  std::unordered_set<VisitKey, VisitKeyHash> d_visited;

  // A define whose body is walked on this walk's stack: the body collects
  // a set of its own (the define's memo entry) from nothing visited, and
  // what the walk had collected waits until it is done.
  struct Defining {
    // Held by pointer, as the mark can be neither copied nor moved while the vector needs movable
    // elements.
    std::unique_ptr<DefineInProgress> mark;
    Tuple5 body_key;
    node_ptr name;
    int filter;
    Set_t outer;
    std::unordered_set<VisitKey, VisitKeyHash> outer_visited;
  };
  std::vector<Defining> d_defining;
};

void CoreWalk::step(Dfs &dfs, const Task &t, unsigned stage, const NodeDfsNone *, size_t)
{
  // Nothing to do once the sub-expressions are visited.
  if (stage > 0) return;
  if (t.add) {
    add(t.e);
    return;
  }
  if (t.close) {
    close_define();
    return;
  }
  node_ptr e = t.e;
  node_ptr ctx = t.ctx;
  const int filter = t.filter;
  const int time = t.time;
  // Asks for a visit instead of recursing, so the depth of an expression does not use up the call
  // stack.
  auto walk = [&](node_ptr n, node_ptr c, int f, int tm) { dfs.visit(Task{n, c, f, tm, false}); };
  auto both = [&](node_ptr n, node_ptr c, int f, int tm) {
    walk(car(n), c, f, tm);
    walk(cdr(n), c, f, tm);
  };
  // Must come before the node type is read. A zero filter can also arise on the way, when next()
  // removes the last bit.
  if (e == nullptr || e == NODE_NO_VALUE || filter == 0) return;
  const int type = node_get_type(e);
  if (type < NODE_CORE_FIRST || type >= NODE_CORE_FIRST + NODE_CORE_COUNT) {
    through_master(e, ctx, filter, time);
    return;
  }
  // Literals contain no symbols, so they are not even recorded as visited.
  if (type == FAILURE || type == TWODOTS || type == FALSE || type == TRUE || node_kind_is_number(type) ||
      type == UWCONST || type == SWCONST)
    return;
  // A shared sub-expression adds nothing the second time.
  if (!d_visited.insert(VisitKey{e, ctx, filter, time}).second) return;

  if (node_kind_is_binary_operator(type)) {
    both(e, ctx, filter, time);
    return;
  }
  if (node_kind_is_unary_logic(type)) {
    walk(car(e), ctx, filter, time);
    return;
  }
  switch (type) {
    // The step of the ATTIME replaces the time in force outside it.
    case ATTIME: walk(car(e), ctx, filter, ExprMgr_attime_get_time(d_exprs, e)); return;
    // The car becomes the context in which the names of the body are resolved; it is not itself a
    // dependency.
    case CONTEXT: walk(cdr(e), car(e), filter, time); return;
    case CONSTARRAY: walk(cdr(e), ctx, filter, time); return;

    case CONS:
    case MINU:
    case MAXU:
    case EQDEF:
    case COLON:
    case CONCATENATION:
    case EXTEND:
    case WAREAD:
    case CAST_TO_UNSIGNED_WORD: both(e, ctx, filter, time); return;

    // For these kinds just the left operand is walked, and symbols in the right one are not
    // reported.
    case EBU:
    case ABU:
    case UMINUS:
    case SMALLINIT:
    case BIT:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WRESIZE:
    case WSIZEOF:
    case CAST_TOINT:
    case FLOOR: walk(car(e), ctx, filter, time); return;

    case CASE:
    case IFTHENELSE: {
      // A COLON arm is taken apart here, so condition and value are asked for directly; the cdr
      // holds the remaining arms or the else part.
      node_ptr arm = car(e);
      if (arm != nullptr && node_get_type(arm) == COLON) {
        walk(car(arm), ctx, filter, time);
        walk(cdr(arm), ctx, filter, time);
      }
      else {
        walk(arm, ctx, filter, time);
      }
      walk(cdr(e), ctx, filter, time);
      return;
    }

    case BIT_SELECTION:
    case WAWRITE: {
      walk(car(e), ctx, filter, time);
      // The right child is a pair that merely groups two operands, so its children are walked
      // without a look at its type.
      node_ptr r = cdr(e);
      if (r != nullptr) both(r, ctx, filter, time);
      return;
    }

    case ARRAY_DEF:
    case COUNT:
      // Walks the elements of a CONS list; a tail that is not a CONS is taken as the last element
      // and ends the loop.
      for (node_ptr l = car(e); l != nullptr; l = cdr(l)) {
        if (node_get_type(l) == CONS) walk(car(l), ctx, filter, time);
        else {
          walk(l, ctx, filter, time);
          break;
        }
      }
      return;

    case ATOM: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
      // An atom that fails to resolve raises its error here, whereas an unresolved DOT goes on
      // under its own node and is reported by definition().
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_parameter(rs)) {
        // The actual parameter is walked in place of the formal one, so the formal name does not
        // appear in the result.
        walk(SymbTable_get_flatten_actual_parameter(d_st, name), ctx, filter, time);
        return;
      }
      definition(dfs, name, filter, time);
      return;
    }

    case DOT: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (name != nullptr && SymbTable_is_symbol_parameter(d_st, name)) {
        walk(SymbTable_get_flatten_actual_parameter(d_st, name), ctx, filter, time);
        return;
      }
      definition(dfs, name != nullptr ? name : e, filter, time);
      return;
    }

    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // An access declared as a symbol, such as x[1] of a variable array, is treated like a plain
      // name and gives that element alone.
      if (name != nullptr && SymbTable_is_symbol_declared(d_st, name)) {
        if (SymbTable_is_symbol_parameter(d_st, name))
          walk(SymbTable_get_flatten_actual_parameter(d_st, name), ctx, filter, time);
        else
          definition(dfs, name, filter, time);
        return;
      }
      // An access with a computed index depends on the array and the index.
      both(e, ctx, filter, time);
      return;
    }

    case NEXT: {
      int f = filter;
      // Bit 1 asks for state variables, bit 2 for those below next(). Inside, bit 2 turns into bit
      // 1: filter 3 becomes 1 and 7 becomes 5. Without bit 2, bit 1 is dropped, so filter 1
      // becomes 0 and the operand is skipped.
      if ((f & 2) != 0) f = (f & ~3) | 1;
      else if ((f & 1) != 0) f &= ~1;
      walk(car(e), ctx, f, kNext);
      return;
    }

    case NFUNCTION: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, car(e), ctx);
      if (ResolveSymbol_is_ambiguous(rs)) ResolveSymbol_throw_error(rs, d_env);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      // A function may be passed as a parameter; the actual is then resolved once more, in the
      // null context, to reach the function itself.
      if (name != nullptr && SymbTable_is_symbol_parameter(d_st, name)) {
        rs = SymbTable_resolve_symbol(d_st, SymbTable_get_flatten_actual_parameter(d_st, name), nullptr);
        name = ResolveSymbol_get_resolved_name(rs);
      }
      if (name == nullptr || !SymbTable_is_symbol_function(d_st, name)) {
        StreamMgr_nprint_error(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)),
                               MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)),
                               "\ndependency_core_get_dependencies: Found an undefined function call (%N)\n",
                               name != nullptr ? name : car(e));
        ErrorMgr_tamrix_exit(d_errors, 1);
      }
      walk(cdr(e), ctx, filter, time);
      // Adding the name is queued as a task, so it enters the set after the symbols of the
      // arguments.
      if ((filter & 32) != 0) dfs.visit(Task{name, nullptr, filter, time, true});
      return;
    }

    default: undefined_connective(e);
  }
}

// Without preserve_time the bare variable is returned. Otherwise x below next() gives next(x),
// while an input variable stays bare, and x at step 3 gives x wrapped in an ATTIME of 3.
node_ptr CoreWalk::timed(node_ptr var, int time, bool is_input)
{
  if (!d_preserve_time) return var;
  if (time == kNext) return is_input ? var : ExprMgr_next(d_exprs, var, d_st);
  if (time >= 0) return ExprMgr_attime(d_exprs, var, time, d_st);
  return var;
}

// Sorts a resolved name by its kind in the symbol table. Variables and constants end here, while
// defines and arrays lead to further names; a name of no known kind ends the program with an
// error.
void CoreWalk::definition(Dfs &dfs, node_ptr name, int filter, int time)
{
  if (SymbTable_is_symbol_var(d_st, name)) {
    const bool is_input = SymbTable_is_symbol_input_var(d_st, name);
    // Bit 4 keeps input variables, bit 1 state variables and bit 8 frozen ones. A variable whose
    // bit is unset is dropped silently.
    const bool keep = (is_input && (filter & 4) != 0) ||
                      (SymbTable_is_symbol_state_var(d_st, name) && (filter & 1) != 0) ||
                      (SymbTable_is_symbol_frozen_var(d_st, name) && (filter & 8) != 0);
    if (keep) add(timed(name, time, is_input));
    return;
  }
  if (SymbTable_is_symbol_define(d_st, name)) {
    define(dfs, name, filter, time);
    return;
  }
  if (SymbTable_is_symbol_array_define(d_st, name)) {
    // The body is walked in its own context as a separate query, and its result is merged before
    // the define's name is added under bit 16.
    through_master(SymbTable_get_array_define_body(d_st, name),
                   SymbTable_get_array_define_context(d_st, name), filter, time);
    if ((filter & 16) != 0) add(name);
    return;
  }
  if (SymbTable_is_symbol_variable_array(d_st, name)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(d_st, name);
    const long long upper = SymbType_get_array_upper_bound(t);
    // Both bounds are inclusive: bounds 0 and 2 give the elements 0, 1 and 2. The wide counter
    // lets the loop end even when the upper bound is the largest int. An element that is itself an
    // array is expanded by the recursive call.
    for (long long i = SymbType_get_array_lower_bound(t); i <= upper; ++i) {
      node_ptr index = NodeMgr_find_node(d_nodes, NUMBER, NODE_FROM_INT(static_cast<int>(i)), nullptr);
      definition(dfs, NodeMgr_find_node(d_nodes, ARRAY, name, index), filter, time);
    }
    return;
  }
  if (SymbTable_is_symbol_constant(d_st, name) &&
      (node_get_type(name) == ATOM || node_get_type(name) == DOT || node_get_type(name) == CONTEXT)) {
    // Constants are reported under bit 64 alone; otherwise they are accepted without a trace.
    if ((filter & 64) != 0) add(name);
    return;
  }
  StreamMgr_nprint_error(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)),
                         MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)),
                         "Undefined symbol \"%N\"\n", name);
  ErrorMgr_tamrix_exit(d_errors, 1);
}

// The name is already resolved, so it is keyed with a null context. Filter and time belong to the
// key because one define gives different sets inside and outside next().
void CoreWalk::define(Dfs &dfs, node_ptr name, int filter, int time)
{
  Tuple5 key;
  dependency_memo_key(&key, name, nullptr, filter, d_preserve_time, time);
  void *known = find_assoc(d_memo, &key);
  // Meeting the mark means that the body of this define is still being walked further up, in this
  // walk or in an enclosing one.
  if (known == dependency_memo_in_progress()) ErrorMgr_error_circular(d_errors, name);
  if (known == dependency_memo_empty()) return;
  if (known != nullptr) {
    // Copied because merge releases its argument and the memo keeps its set.
    merge(Set_Copy(static_cast<Set_t>(known)));
    return;
  }
  node_ptr body = SymbTable_get_define_body(d_st, name);
  node_ptr body_ctx = SymbTable_get_define_context(d_st, name);
  Tuple5 body_key;
  dependency_memo_key(&body_key, body, body_ctx, filter, d_preserve_time, time);
  const int type = body != nullptr ? node_get_type(body) : 0;
  const bool core = type >= NODE_CORE_FIRST && type < NODE_CORE_FIRST + NODE_CORE_COUNT;
  if (body == nullptr || !core || find_assoc(d_memo, &body_key) != nullptr) {
    // Nothing to walk: the master answers at once.
    DefineInProgress mark(d_memo, d_errors, key, name);
    Set_t deps = dependency_base_throw_get_dependencies(d_self, d_st, body, body_ctx, filter, d_preserve_time,
                                                        time, d_memo);
    if ((filter & 16) != 0) deps = Set_AddMember(deps, name);
    // The memo takes its copy before merge releases the set.
    mark.finish(deps);
    merge(deps);
    return;
  }
  // The body on this walk's stack rather than in a walk of its own: chains
  // of defines are as long as the model makes them.
  d_defining.push_back(Defining{std::make_unique<DefineInProgress>(d_memo, d_errors, key, name), body_key, name,
                                filter, d_result, std::move(d_visited)});
  // The body starts from an empty set and nothing visited, since its memo entry must be complete
  // by itself. In a & d with d := a | b, the a seen before would otherwise be missing from d's
  // entry.
  d_result = Set_MakeEmpty();
  // The preceding move leaves the container in an unspecified state, so it is cleared explicitly.
  d_visited.clear();
  dfs.visit(Task{body, body_ctx, filter, time, false});
  // Queued after the body, so close_define finds the finished set. The two tasks have to stay in
  // this order.
  dfs.visit(Task{name, nullptr, filter, time, false, true});
}

void CoreWalk::close_define()
{
  Defining &d = d_defining.back();
  // As a walk of the body alone would have stored it.
  dependency_memo_store(d_memo, &d.body_key, d_result);
  // The body's entry is stored before the name is added. For d := a & b with filter 17 and state
  // variables a and b, the body's entry holds a and b, and d's entry holds a, b and d.
  if ((d.filter & 16) != 0) d_result = Set_AddMember(d_result, d.name);
  d.mark->finish(d_result);
  Set_t body = d_result;
  // The outer set is put back before the merge, and its ownership returns to the walk. The
  // reference d is dead after pop_back, so everything needed from it is taken first.
  d_result = d.outer;
  d_visited = std::move(d.outer_visited);
  d_defining.pop_back();
  merge(body);
}

// Installed as the walker's get_dependencies. The memo receives a copy and the caller owns the
// returned set, which is a new one for the trivial queries too.
Set_t dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                       node_ptr context, int filter, bool preserve_time, int time,
                                       hash_ptr memo)
{
  if (filter == 0 || formula == nullptr) return Set_MakeEmpty();
  CoreWalk walk(self, st, preserve_time, memo);
  walk.walk(formula, context, filter, time);
  Set_t result = walk.take();
  // A name that resolves to itself and names a define is stored under the
  // define's own entry already.
  Tuple5 key;
  dependency_memo_key(&key, formula, context, filter, preserve_time, time);
  dependency_memo_store(memo, &key, result);
  return result;
}

void dependency_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  dependency_base_deinit(DEPENDENCY_BASE(object));
  FREE(object);
}

}  // namespace

DependencyCore_ptr DependencyCore_create(TamrixEnv_ptr env, const char *name)
{
  DependencyCore_ptr self = ALLOC(DependencyCore, 1);
  // Unlike a plain base walker, this one accepts a null expression, which its method answers with
  // the empty set.
  dependency_base_init(DEPENDENCY_BASE(self), env, name, NODE_CORE_FIRST, NODE_CORE_COUNT, true);
  // Both overrides follow the base initialisation, which would otherwise set the default methods
  // over them.
  OBJECT(self)->finalize = dependency_core_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = dependency_core_get_dependencies;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
