// Logic recognisers: a master walker with a memo of kinds per expression and
// context, and the core walker for the model language's operators. A
// compound's kind is the strongest kind of its operator and its operands.
#include "core/wff/LogicRecognizer.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/utils.h"
#include "core/wff/LogicRecognizer_private.h"

namespace {

TamrixEnv_ptr env_of(void *object)
{
  return EnvObject_get_environment(ENV_OBJECT(object));
}

void logic_recognizer_base_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  logic_recognizer_base_deinit(LOGIC_RECOGNIZER_BASE(object));
  FREE(object);
}

LogicKind logic_recognizer_base_pure_recognize(LogicRecognizerBase_ptr self,
                                               node_ptr expr, node_ptr context)
{
  (void)expr;
  (void)context;
  ErrorMgr_internal_error(
      ERROR_MGR(TamrixEnv_get_value(env_of(self), ENV_ERROR_MANAGER)),
      "%s: Pure virtual method\n", "logic_recognizer_base_recognize");
}

// Null for a walker used without a master. Callers test for this, because a lone walker has
// neither a memo nor other walkers to turn to.
MasterLogicRecognizer_ptr master_of(LogicRecognizerBase_ptr self)
{
  return MASTER_LOGIC_RECOGNIZER(NODE_WALKER(self)->master);
}

// A child in the same context: this walker when it handles it, otherwise
// the master's dispatch.
LogicKind core_rec(LogicRecognizerBase_ptr self, node_ptr x, node_ptr ctx)
{
  // Without a master, a node this walker cannot handle quietly becomes LOGIC_UNRECOGNISED; with
  // one, the master warns if no walker fits.
  if (NodeWalker_can_handle(NODE_WALKER(self), x))
    return LogicRecognizerBase_recognize(self, x, ctx);
  MasterLogicRecognizer_ptr master = master_of(self);
  if (master == nullptr) return LOGIC_UNRECOGNISED;
  return master_logic_recognizer_recognize(master, x, ctx);
}

// The kind an operator brings by itself, before its operands are counted. Zero marks an operator
// that is not temporal; it is free for this because LogicKind starts at 1.
LogicKind operator_kind(int type)
{
  switch (type) {
  case NEXT:
    return LOGIC_NEXT;
  case S: case U: case T: case V: case X: case G: case F: case Y: case Z:
  case H: case O:
    return LOGIC_LTL;
  case EU: case AU: case EBU: case ABU: case EX: case AX: case EF: case AF:
  case EG: case AG: case EBF: case EBG: case ABF: case ABG:
    return LOGIC_CTL;
  default:
    return static_cast<LogicKind>(0);
  }
}

// Leaves and CONTEXT nodes are settled first and return without storing anything for themselves.
// For other nodes the memo is read, the operands are recognised recursively and merged, and the
// result is stored. For AND(X(p), EF(q)) the operands give LOGIC_LTL (3) and LOGIC_CTL (4), so the
// result is LOGIC_CTL.
LogicKind logic_recognizer_core_recognize(LogicRecognizerBase_ptr self,
                                          node_ptr expr, node_ptr ctx)
{
  switch (node_get_type(expr)) {
  case FAILURE: case ARRAY: case TWODOTS: case FALSE: case TRUE: case SELF:
  case ATOM: case NUMBER: case DOT: case BIT: case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
  case NUMBER_EXP: case UWCONST: case SWCONST:
    return LOGIC_PROPOSITIONAL;
  // The context named by the node replaces ctx for the body; the two are not combined. The rest is
  // the choice core_rec makes, with car(expr) as the context.
  case CONTEXT: {
    node_ptr body = cdr(expr);
    if (NodeWalker_can_handle(NODE_WALKER(self), body))
      return LogicRecognizerBase_recognize(self, body, car(expr));
    MasterLogicRecognizer_ptr master = master_of(self);
    if (master == nullptr) return LOGIC_UNRECOGNISED;
    return master_logic_recognizer_recognize(master, body, car(expr));
  }
  default:
    break;
  }

  MasterLogicRecognizer_ptr master = master_of(self);
  if (master != nullptr) {
    // Without this lookup, a subterm reachable by many paths would be walked once per path.
    // Reading 0 means nothing is stored yet, since no kind has that value.
    LogicKind memo = master_logic_recognizer_lookup(master, expr, ctx);
    if (memo != 0) return memo;
  }

  LogicKind res;
  const int type = node_get_type(expr);
  const LogicKind op = operator_kind(type);
  if (op != 0) {
    // The operands count too: NEXT(G(p)) is LTL, not propositional with
    // next, so no invariant checker takes it for one of its own.
    res = op;
    if (car(expr) != nullptr)
      res = master_logic_recognizer_merge(res, core_rec(self, car(expr), ctx));
    if (cdr(expr) != nullptr)
      res = master_logic_recognizer_merge(res, core_rec(self, cdr(expr), ctx));
  }
  else {
    switch (type) {
    case CONS:
      res = core_rec(self, car(expr), ctx);
      if (cdr(expr) != nullptr)
        res = master_logic_recognizer_merge(res, core_rec(self, cdr(expr), ctx));
      break;
    case NOT: case UMINUS: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
    case CAST_UNSIGNED: case WSIZEOF: case CAST_TOINT: case FLOOR:
      res = core_rec(self, car(expr), ctx);
      break;
    case COUNT:
      // The counted conditions may use next as any other operand.
      res = car(expr) == nullptr ? LOGIC_PROPOSITIONAL
                                 : core_rec(self, car(expr), ctx);
      break;
    // Only the arguments in cdr(expr) count; car(expr) is not visited. A call without arguments is
    // therefore LOGIC_PROPOSITIONAL, and one with next(x) as its sole argument is LOGIC_NEXT.
    case NFUNCTION:
      res = LOGIC_PROPOSITIONAL;
      for (node_ptr a = cdr(expr); a != nullptr; a = cdr(a))
        res = master_logic_recognizer_merge(res, core_rec(self, car(a), ctx));
      break;
    // CASE and COLON are merged like the other binary operators, so a next in just one branch is
    // enough to make the whole case at least LOGIC_NEXT.
    case CASE: case COLON: case IFTHENELSE: case IMPLIES: case IFF: case OR:
    case XOR: case XNOR: case AND: case EQUAL: case NOTEQUAL: case LT:
    case GT: case LE: case GE: case UNION: case SETIN: case MOD: case PLUS:
    case MINUS: case TIMES: case DIVIDE: case LSHIFT: case RSHIFT:
    case LROTATE: case RROTATE: case BIT_SELECTION: case CONCATENATION:
    case EXTEND: case WAREAD: case WAWRITE: case WRESIZE: case CAST_TO_UNSIGNED_WORD:
      res = master_logic_recognizer_merge(core_rec(self, car(expr), ctx),
                                          core_rec(self, cdr(expr), ctx));
      break;
    // Types that are not expression operators, such as declarations, end here.
    // ErrorMgr_tamrix_exit does not return, so res is not read without a value and nothing is
    // stored for expr.
    default: {
      TamrixEnv_ptr env = env_of(self);
      StreamMgr_nprint_error(
          STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
          static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)),
          "Internal Error: unhandled operator in expr \n%N\n", expr);
      ErrorMgr_tamrix_exit(
          ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), 1);
    }
    }
  }

  // Stored after the operands, so an error raised below leaves no entry for this node.
  // LOGIC_UNRECOGNISED coming from an operand is stored too, and a later hit then skips the
  // warning.
  if (master != nullptr) master_logic_recognizer_insert(master, expr, ctx, res);
  return res;
}

void logic_recognizer_core_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  logic_recognizer_base_deinit(LOGIC_RECOGNIZER_BASE(object));
  FREE(object);
}

void master_logic_recognizer_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  MasterLogicRecognizer_ptr self = MASTER_LOGIC_RECOGNIZER(object);
  free_assoc(self->expr_to_logic);
  master_node_walker_deinit(MASTER_NODE_WALKER(self));
  FREE(self);
}

// Joins context and expression in one node so that a single pointer can be the hash key, giving
// the same expression separate entries per context. The key is the node CONTEXT(ctx, expr) itself,
// so asking about that node with a null context finds the entry of expr in ctx, which has the same
// kind.
node_ptr memo_key(MasterLogicRecognizer_ptr self, node_ptr expr, node_ptr ctx)
{
  if (ctx == nullptr) return expr;
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(
      TamrixEnv_get_value(env_of(self), ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, CONTEXT, ctx, expr);
}

}  // namespace

// Derived create functions call this first and then override finalize and recognize; in the
// opposite order their methods would be overwritten by the base ones, and recognition would end in
// the pure virtual error.
void logic_recognizer_base_init(LogicRecognizerBase_ptr self,
                                TamrixEnv_ptr env, const char *name, int low,
                                size_t num)
{
  node_walker_init(NODE_WALKER(self), env, name, low, num, false);
  OBJECT(self)->finalize = logic_recognizer_base_finalize;
  self->recognize = logic_recognizer_base_pure_recognize;
}

void logic_recognizer_base_deinit(LogicRecognizerBase_ptr self)
{
  node_walker_deinit(NODE_WALKER(self));
}

LogicKind LogicRecognizerBase_recognize(LogicRecognizerBase_ptr self,
                                        node_ptr expr, node_ptr context)
{
  return self->recognize(self, expr, context);
}

LogicRecognizerCore_ptr LogicRecognizerCore_create(TamrixEnv_ptr env)
{
  LogicRecognizerCore_ptr self = ALLOC(LogicRecognizerCore, 1);
  logic_recognizer_base_init(LOGIC_RECOGNIZER_BASE(self), env,
                             "Core WFF Logic Recognizer", EXPRESSIONS_FIRST,
                             EXPRESSIONS_END - EXPRESSIONS_FIRST);
  OBJECT(self)->finalize = logic_recognizer_core_finalize;
  LOGIC_RECOGNIZER_BASE(self)->recognize = logic_recognizer_core_recognize;
  return self;
}

MasterLogicRecognizer_ptr MasterLogicRecognizer_create(TamrixEnv_ptr env)
{
  MasterLogicRecognizer_ptr self = ALLOC(MasterLogicRecognizer, 1);
  master_node_walker_init(MASTER_NODE_WALKER(self), env);
  self->expr_to_logic = new_assoc();
  OBJECT(self)->finalize = master_logic_recognizer_finalize;
  return self;
}

MasterLogicRecognizer_ptr
MasterLogicRecognizer_create_with_default_recognizers(TamrixEnv_ptr env)
{
  MasterLogicRecognizer_ptr self = MasterLogicRecognizer_create(env);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(self),
                                   NODE_WALKER(LogicRecognizerCore_create(env)));
  return self;
}

void MasterLogicRecognizer_destroy(MasterLogicRecognizer_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

// Entry point for callers outside the walkers. It stores nothing itself; the core walker does that
// for operators, so a leaf is dispatched again on each call.
LogicKind MasterLogicRecognizer_recognize(MasterLogicRecognizer_ptr self,
                                          node_ptr expr, node_ptr context)
{
  LogicKind memo = master_logic_recognizer_lookup(self, expr, context);
  if (memo != 0) return memo;
  return master_logic_recognizer_recognize(self, expr, context);
}

// The first walker in list order that can handle the node wins, so the order matters if ranges
// overlap. A failed dispatch is not put in the memo here, and asking for the same bare expression
// again repeats the warning.
LogicKind master_logic_recognizer_recognize(MasterLogicRecognizer_ptr self,
                                            node_ptr expr, node_ptr context)
{
  NodeList_ptr walkers = MASTER_NODE_WALKER(self)->walkers;
  for (ListIter_ptr it = NodeList_get_first_iter(walkers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    NodeWalker_ptr w = NODE_WALKER(NodeList_get_elem_at(walkers, it));
    if (NodeWalker_can_handle(w, expr))
      return LogicRecognizerBase_recognize(LOGIC_RECOGNIZER_BASE(w), expr,
                                           context);
  }

  TamrixEnv_ptr env = env_of(self);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *err = StreamMgr_get_error_stream(streams);
  std::fprintf(err, "Warning: no compatible logic recognizer found for expression:\n");
  print_node(static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
             err, expr);
  std::fprintf(err, "\n");
  print_node(static_cast<MasterPrinter_ptr>(TamrixEnv_get_value(env, ENV_SEXP_PRINTER)),
             err, expr);
  return LOGIC_UNRECOGNISED;
}

LogicKind master_logic_recognizer_lookup(MasterLogicRecognizer_ptr self,
                                         node_ptr expr, node_ptr context)
{
  return static_cast<LogicKind>(PTR_TO_INT(
      find_assoc(self->expr_to_logic, memo_key(self, expr, context))));
}

void master_logic_recognizer_insert(MasterLogicRecognizer_ptr self,
                                    node_ptr expr, node_ptr context,
                                    LogicKind kind)
{
  insert_assoc(self->expr_to_logic, memo_key(self, expr, context),
               NODE_FROM_INT(kind));
}

// LOGIC_UNRECOGNISED has the greatest value, so one unrecognised operand makes the whole
// expression unrecognised. Mixing LTL and CTL gives LOGIC_CTL, so that result does not prove a
// formula is pure CTL.
LogicKind master_logic_recognizer_merge(LogicKind a, LogicKind b)
{
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}
