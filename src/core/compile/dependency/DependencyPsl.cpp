// Dependencies of PSL: the union over the operands each operator has; the
// expressions inside go back to the master.
#include "core/compile/dependency/DependencyPsl.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/dependency/DependencyBase_private.h"
#include "core/node/node.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"

// Computes the dependencies of one PSL node by choosing the operand slots its operator uses,
// querying each through the base's throw function and uniting the sets that come back.
// DependencyPsl_create hooks the walk and the finalizer into the object as function pointers. Each
// walk keeps its fixed query and its growing union in a PslWalk, then stores the result in the
// memo under the key that formula_dependency_dispatch looks up.
typedef struct DependencyPsl_TAG {
  DependencyBase __parent__;
} DependencyPsl;

namespace {

// Owns d_result and merely borrows the pointers of the query. Copying is deleted because two
// copies would release the same set twice.
class PslWalk {
 public:
  PslWalk(DependencyBase_ptr self, SymbTable_ptr st, node_ptr ctx, int filter, bool preserve_time,
          int time, hash_ptr memo)
      : d_self(self), d_st(st), d_ctx(ctx), d_filter(filter), d_preserve_time(preserve_time),
        d_time(time), d_memo(memo)
  {
  }
  ~PslWalk() { Set_ReleaseSet(d_result); }
  PslWalk(const PslWalk &) = delete;
  PslWalk &operator=(const PslWalk &) = delete;

  // A null operand adds nothing, so the cases of the switch can pass optional operands without
  // testing them. The operand's set stays ours after the union and is released here.
  void add(node_ptr e)
  {
    if (e == nullptr) return;
    Set_t s = dependency_base_throw_get_dependencies(d_self, d_st, e, d_ctx, d_filter,
                                                     d_preserve_time, d_time, d_memo);
    d_result = Set_Union(d_result, s);
    Set_ReleaseSet(s);
  }
  // Hands the union to the caller and leaves a fresh empty set behind, so the destructor does not
  // release the set just given away.
  Set_t take()
  {
    Set_t r = d_result;
    d_result = Set_MakeEmpty();
    return r;
  }

 private:
  DependencyBase_ptr d_self;
  SymbTable_ptr d_st;
  node_ptr d_ctx;
  int d_filter;
  bool d_preserve_time;
  int d_time;
  hash_ptr d_memo;
  Set_t d_result = Set_MakeEmpty();
};

[[noreturn]] void undefined_connective(TamrixEnv_ptr env, int op)
{
  StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                        "\ndependency_psl_get_dependencies: Reached undefined connective (%d)\n", op);
  ErrorMgr_tamrix_exit(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
}

// Temporal operators do not shift the time: each operand is queried with the same context, filter
// and time as the node itself.
Set_t dependency_psl_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr formula,
                                      node_ptr context, int filter, bool preserve_time, int time,
                                      hash_ptr memo)
{
  // Returns before the conversion and without touching the memo.
  if (filter == 0 || formula == nullptr) return Set_MakeEmpty();
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  PslNode_ptr e = PslNode_convert_from_node_ptr(formula);
  const int op = psl_node_get_op(e);
  // Relies on the order of the operator constants: one added outside these two bounds ends the
  // program here, while one added between them without its own case is treated as binary by the
  // default branch.
  if (op < PSL_SERE_BLOCK || op > PSL_BIT_SELECT) undefined_connective(env, op);

  PslWalk w(self, st, context, filter, preserve_time, time, memo);
  switch (op) {
    case PSL_SERE_BLOCK:
    case PSL_SERE_COMBINE:
    case PSL_OP_ALWAYS:
    case PSL_OP_NEVER:
    case PSL_OP_EVENTUALLY_S: w.add(psl_node_get_left(e)); break;
    case PSL_SERE_REPEAT: w.add(psl_node_sere_repeated_get_expr(e)); break;
    case PSL_REPLICATED: w.add(psl_node_repl_prop_get_property(e)); break;
    // These contribute no names; the empty set is still stored in the memo below.
    case PSL_INFINITY:
    case PSL_BOUNDS: break;
    case PSL_REPL_ALL:
    case PSL_REPL_ANY:
    case PSL_REP_STAR:
    case PSL_REP_EQUAL:
    case PSL_REP_GOTO:
    // The call never returns, so control does not run on into the implication cases.
    case PSL_REP_PLUS: undefined_connective(env, op);
    case PSL_IMPL_OVERLAP:
    case PSL_IMPL_DIAMOND:
    case PSL_IMPL_NEXT:
      w.add(psl_node_suffix_implication_get_premise(e));
      w.add(psl_node_suffix_implication_get_consequence(e));
      break;
    case PSL_OP_WITHIN_S:
    case PSL_OP_WITHIN:
    case PSL_OP_WITHIN_S_INC:
    case PSL_OP_WITHIN_INC: {
      // The left operand is a pair, opened here so that its halves are queried one by one. With
      // halves a and b and a right operand c, the result is the union of the sets of a, b and c.
      PslNode_ptr l = psl_node_get_left(e);
      if (l != nullptr) {
        w.add(psl_node_get_left(l));
        w.add(psl_node_get_right(l));
      }
      w.add(psl_node_get_right(e));
      break;
    }
    case PSL_OP_NEXT_EVENT_ALL_S:
    case PSL_OP_NEXT_EVENT_ALL:
    case PSL_OP_NEXT_EVENT_SOME_S:
    case PSL_OP_NEXT_EVENT_SOME:
    case PSL_OP_NEXT_EVENT_S:
    case PSL_OP_NEXT_EVENT:
    case PSL_OP_NEXT_ALL_S:
    case PSL_OP_NEXT_SOME_S:
    case PSL_OP_NEXT_ALL:
    case PSL_OP_NEXT_SOME:
    case PSL_OP_NEXT_S:
    case PSL_OP_NEXT:
    case PSL_OP_X_S:
    case PSL_OP_X:
      w.add(psl_node_extended_next_get_expr(e));
      w.add(psl_node_extended_next_get_when(e));
      w.add(psl_node_extended_next_get_condition(e));
      break;
    case PSL_COND:
      w.add(psl_node_get_ite_cond(e));
      w.add(psl_node_get_ite_then(e));
      w.add(psl_node_get_ite_else(e));
      break;
    case PSL_BIT_SELECT: {
      w.add(psl_node_get_left(e));
      // Here the pair is on the right: its two halves are queried separately, after the selected
      // expression.
      PslNode_ptr r = psl_node_get_right(e);
      if (r != nullptr) {
        w.add(psl_node_get_left(r));
        w.add(psl_node_get_right(r));
      }
      break;
    }
    default:
      w.add(psl_node_get_left(e));
      w.add(psl_node_get_right(e));
      break;
  }
  // Taken out of the walk first, since the same set is both stored and returned, and must outlive
  // w.
  Set_t result = w.take();
  Tuple5 key;
  // Must be built from the same five values as in formula_dependency_dispatch, or later lookups
  // would miss this entry.
  dependency_memo_key(&key, formula, context, filter, preserve_time, time);
  dependency_memo_store(memo, &key, result);
  return result;
}

void dependency_psl_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  dependency_base_deinit(DEPENDENCY_BASE(object));
  FREE(object);
}

}  // namespace

DependencyPsl_ptr DependencyPsl_create(TamrixEnv_ptr env, const char *name)
{
  DependencyPsl_ptr self = ALLOC(DependencyPsl, 1);
  // Runs before the two assignments below, so that this walker's own functions are the ones left
  // in place.
  dependency_base_init(DEPENDENCY_BASE(self), env, name, NODE_PSL_FIRST, NODE_PSL_COUNT, true);
  OBJECT(self)->finalize = dependency_psl_finalize;
  DEPENDENCY_BASE(self)->get_dependencies = dependency_psl_get_dependencies;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
