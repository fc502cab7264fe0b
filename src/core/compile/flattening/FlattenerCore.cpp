// The core flattener: names resolved in their module context, parameters
// replaced by their actual parameters, defines kept or expanded, casts and
// word constants rewritten, array accesses with computed indices unrolled
// into if-then-else chains, and array assignments and comparisons split
// element by element.
#include "core/compile/flattening/FlattenerCore.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/flattening/FlattenerBase_private.h"
#include "core/compile/flattening/MasterCompileFlattener_private.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/NodeDfs.h"
#include "core/node/NodeWalker_private.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/node/range_check.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/node/node_errors.h"
#include "core/node/node_line.h"

// Turns an expression into its flat form with an explicit walk: each node is asked about once to
// request its operands and visited again to build its result. Flat holds the state of one call.
// Its step is the visitor that NodeDfs drives; it sends a node first to start and later to finish,
// both reading the same table, shape_of. Names, array accesses and counts take extra stages, with
// pending data on stacks in Flat that must be pushed and popped in step with the walk. Nodes
// outside this walker's range go to the master flattener, and FlattenerCore_create installs the
// whole as a walker's flatten method.
typedef struct FlattenerCore_TAG {
  FlattenerBase __parent__;
} FlattenerCore;

namespace {

// Bounds of an array operand.
struct Bounds {
  // Both ends are inclusive, so an array declared over 2..5 has four elements. The pair {0, -1}
  // used as a starting value is the empty range: a loop from upper down to lower then runs zero
  // times.
  int lower;
  int upper;
};

// One flattening call: the walker, its arguments and the managers.
class Flat {
 public:
  // The context and mode passed here are just those of the root expression; step replaces d_ctx
  // and d_mode with the ones of the task at hand. A nested flattening that reaches this walker
  // again builds another Flat, so its stacks never mix with the ones here, while def_hash is
  // shared between them.
  Flat(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash, node_ptr ctx,
       MasterCompileFlattener_def_mode mode)
      : d_self(self), d_st(st), d_def_hash(def_hash), d_ctx(ctx), d_mode(mode)
  {
    d_env = EnvObject_get_environment(ENV_OBJECT(self));
    d_nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(d_env, ENV_NODE_MGR));
    d_exprs = EXPR_MGR(TamrixEnv_get_value(d_env, ENV_EXPR_MANAGER));
    d_errors = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    d_words = WORD_NUMBER_MGR(TamrixEnv_get_value(d_env, ENV_WORD_NUMBER_MGR));
    d_master = MASTER_COMPILE_FLATTENER(NODE_WALKER(self)->master);
  }

  node_ptr flatten(node_ptr expr);

  // A vector does not promise the order in which it destroys its elements, so the unfinished
  // defines are popped by hand. On a normal end the stack is already empty, since each define
  // pushed by ask_name is popped by defined.
  ~Flat()
  {
    // Bodies left by an error, innermost first.
    while (!d_defining.empty()) d_defining.pop_back();
  }
  Flat(const Flat &) = delete;
  Flat &operator=(const Flat &) = delete;

  // The visitor of the walk: a task is an expression in a module context,
  // with the line in force where it was asked for (what a sub-expression of
  // another walker's range is flattened under) and the mode for its defines
  // (a define's body expands the defines it names).
  struct Task {
    node_ptr e;
    node_ptr ctx;
    int line;
    MasterCompileFlattener_def_mode mode;
  };
  using Dfs = NodeDfs<Task, node_ptr>;
  // The walk keeps no results of its own. The same node can have different flat forms under
  // another context or mode, so the node alone would not be a sufficient key; the flat bodies of
  // defines are looked up in d_def_hash instead.
  bool known(const Task &, node_ptr *) { return false; }
  void remember(const Task &, node_ptr) {}
  void step(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t n);

 private:
  // The first visit of a node of the core's range.
  void start(Dfs &dfs, node_ptr expr);
  // Its visit again, with the flat forms of what it asked for.
  node_ptr finish(node_ptr expr, const node_ptr *r);
  // Sub-expressions in this call's context, or in another one.
  node_ptr sub(node_ptr e) { return in(e, d_ctx); }
  // This flattens at once, in a nested call on the machine's stack, whereas dfs.visit only puts a
  // task on the walk's stack. Use it for results needed in the middle of a step, and dfs.visit for
  // operands that may nest deeply. A null context is for names that are already resolved.
  node_ptr in(node_ptr e, node_ptr ctx)
  {
    return flattener_base_throw_flatten(d_self, d_st, d_def_hash, e, ctx, d_mode);
  }
  node_ptr fresh(int type, node_ptr l, node_ptr r) { return NodeMgr_new_node(d_nodes, type, l, r); }
  node_ptr shared(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(d_nodes, type, l, r); }
  node_ptr number(int v) { return shared(NUMBER, NODE_FROM_INT(v), nullptr); }
  node_ptr uword(WordNumberValue v, int width)
  {
    return shared(NUMBER_UNSIGNED_WORD,
                  NODE_PTR(WordNumberMgr_integer_to_word_number(d_words, v, width)), nullptr);
  }
  // For expressions that are already flat: their names are complete, so the checker gets no
  // context. An expression that still has the names of the source must go through type_in_context,
  // or they would be looked up outside their module.
  SymbType_ptr type_of(node_ptr flat)
  {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(d_st), flat, nullptr);
  }
  SymbType_ptr type_in_context(node_ptr e)
  {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(d_st), e, d_ctx);
  }
  // An enumeration made of integers alone counts as an integer. A null type gives false, so
  // callers may pass on the checker's result untested.
  static bool is_integer_type(SymbType_ptr t)
  {
    return t != nullptr && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t));
  }
  node_ptr definition(node_ptr name, MasterCompileFlattener_def_mode mode)
  {
    return master_compile_flattener_get_definition(d_master, d_st, d_def_hash, name, mode);
  }

  node_ptr name(node_ptr resolved);
  void ask_name(Dfs &dfs, node_ptr resolved);
  node_ptr defined(node_ptr body);
  node_ptr function_call(node_ptr expr, node_ptr args);
  void check_bounded(node_ptr expr);
  node_ptr cast_bool(node_ptr e);
  node_ptr cast_toint(node_ptr e);
  void count(Dfs &dfs, const node_ptr *r, size_t n);
  node_ptr sized_word(node_ptr expr, node_ptr e, node_ptr w);
  node_ptr wsizeof(node_ptr e);
  node_ptr word_constant(node_ptr expr, node_ptr v, node_ptr w);
  void ask_index(Dfs &dfs, node_ptr expr, node_ptr array);
  node_ptr array_access(node_ptr expr, node_ptr array, node_ptr index);
  node_ptr push_index(node_ptr e, node_ptr index, bool under_next);
  void ask_assignment(Dfs &dfs, node_ptr expr);
  node_ptr assignment(node_ptr expr, const node_ptr *r);
  node_ptr join(int type, node_ptr left, node_ptr right);
  node_ptr comparison(int type, node_ptr l, node_ptr r);
  node_ptr compare_arrays(int type, node_ptr l, node_ptr r);
  node_ptr wa_read(node_ptr a, node_ptr i);
  node_ptr wa_write(node_ptr expr, const node_ptr *r);
  node_ptr const_array(node_ptr t, node_ptr v);

  // Array operands.
  bool is_array_operand(node_ptr e);
  bool array_bounds(node_ptr e, Bounds *out);
  node_ptr array_element(node_ptr array, int k);
  node_ptr index_constant(int k, SymbType_ptr index_type);
  node_ptr out_of_bounds_failure()
  {
    return ErrorMgr_failure_make(d_errors, "array access out of bounds", FAILURE_ARRAY_OUT_OF_BOUNDS,
                                 tamrix_yylineno);
  }
  [[noreturn]] void different_bounds(const Bounds &a, const Bounds &b)
  {
    ErrorMgr_rpterr(d_errors, "arrays of different bounds [%d, %d] and [%d, %d]", a.lower, a.upper,
                    b.lower, b.upper);
  }
  // The value of a constant index, or false when it is none.
  bool constant_index(node_ptr flat_index, int *value);

  FlattenerBase_ptr d_self;
  SymbTable_ptr d_st;
  hash_ptr d_def_hash;
  // These two belong to the current task, not to the whole call. Read them within a step, and copy
  // them into each Task that is visited, because the next step may run in another module or mode.
  node_ptr d_ctx;
  MasterCompileFlattener_def_mode d_mode;
  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  ExprMgr_ptr d_exprs;
  ErrorMgr_ptr d_errors;
  WordNumberMgr_ptr d_words;
  MasterCompileFlattener_ptr d_master;
  // The defines whose bodies are on the walk's stack, innermost last.
  std::vector<std::unique_ptr<DefinitionInProgress>> d_defining;
  // The arrays of the accesses whose index is on the walk's stack, and the
  // operands left of the counts on it.
  std::vector<node_ptr> d_arrays;
  std::vector<node_ptr> d_counts;
};

// Stages of the visits that take more than the kind's row: a name once its
// define's body is flat, an array access once its array is flat and once
// its index is, a count once one more operand is.
constexpr unsigned kDefined = ~0u;
// These values lie at the top of the unsigned range to stay apart from stage 0 and the low stages
// that step hands to finish. A new special stage needs its own value here and its own branch in
// step, or it would end up in finish.
constexpr unsigned kArrayFlat = ~0u - 1;
constexpr unsigned kIndexFlat = ~0u - 2;
constexpr unsigned kCountNext = ~0u - 3;

node_ptr Flat::flatten(node_ptr expr)
{
  // Every step sets the line of its node; the caller's comes back after.
  NodeLineScope line(tamrix_yylineno);
  return node_dfs<Task, node_ptr>(*this, Task{expr, d_ctx, tamrix_yylineno, d_mode});
}

// Each step either answers its task or visits operands and is called again with their answers in
// r. With resume_at the next call carries the chosen stage. The answers of earlier stages stay in
// r, which is why an array access finds its index in r[1] after its array in r[0].
void Flat::step(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t n)
{
  node_ptr expr = t.e;
  d_ctx = t.ctx;
  d_mode = t.mode;
  // Nil and the no-value marker are their own flat form. They are answered before the line is
  // read, since a null pointer has no node to take it from.
  if (expr == nullptr || expr == NODE_NO_VALUE) {
    dfs.answer(expr);
    return;
  }
  // A node of another walker's range leaves this walk for the master's dispatch. It gets the line
  // in force where it was asked for, since the global line may by now be that of some other node.
  // Without a master the answer is null.
  if (!NodeWalker_can_handle(NODE_WALKER(d_self), expr)) {
    tamrix_yylineno = t.line;
    dfs.answer(d_master != nullptr ? master_compile_flattener_flatten(d_master, d_st, d_def_hash, expr, d_ctx, d_mode)
                                   : nullptr);
    return;
  }
  tamrix_yylineno = node_get_lineno(expr);
  if (stage == 0) start(dfs, expr);
  else if (stage == kDefined) dfs.answer(defined(r[0]));
  else if (stage == kArrayFlat) ask_index(dfs, expr, r[0]);
  else if (stage == kIndexFlat) {
    // The array comes from d_arrays and not from r[0], because ask_index may have replaced a
    // define's name with what it stands for. Accesses inside the index pushed and popped their own
    // arrays meanwhile, so the top entry is again this one's.
    node_ptr array = d_arrays.back();
    d_arrays.pop_back();
    dfs.answer(array_access(expr, array, r[1]));
  }
  else if (stage == kCountNext) count(dfs, r, n);
  else dfs.answer(finish(expr, r));
}

// What the walk asks of a node of each kind and how it builds the node's
// flat form from the answers, one row a kind for both stages; a kind with
// code of its own in a stage says Own there.
enum class Ask : uint8_t { Own, Car, CarCdr, CarMaybeCdr, Bounded };
enum class Make : uint8_t { Own, First, Shared, Unary, Binary, MaybeBinary, KeepCdr };
// The two halves of a row must agree: finish reads r[1] just where the ask half requested a second
// operand. Changing ask from CarCdr to Car while make stays Binary would read an answer that was
// never produced.
struct Shape {
  Ask ask;
  Make make;
};

Shape shape_of(int type)
{
  switch (type) {
    // Asking is special because the operand must be visited in the context held in the car.
    // Building is plain: the node vanishes and its body's flat form takes its place, as the names
    // in it are resolved by then.
    case CONTEXT: return {Ask::Own, Make::First};
    // The property's formula is a CONTEXT node; the name is dropped.
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE: return {Ask::Car, Make::First};
    case NOT:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case UMINUS:
    case NEXT:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case TYPEOF: return {Ask::Car, Make::Unary};
    case CAST_BOOL:
    case CAST_TOINT:
    case FLOOR:
    case WSIZEOF: return {Ask::Car, Make::Own};
    // Conjunctions and lists are long chains on their left: the walk's
    // stack takes them, not the machine's.
    case ATTIME: return {Ask::CarCdr, Make::Shared};
    case MINU:
    case MAXU:
    case CASE:
    case COLON:
    case IFTHENELSE:
    case CONCATENATION:
    case CAST_TO_UNSIGNED_WORD:
    case BIT_SELECTION:
    case ARRAY_DEF: return {Ask::CarCdr, Make::Binary};
    case CONS:
    case AND:
    case EQUAL:
    case NOTEQUAL:
    case EXTEND:
    case WRESIZE:
    case UWCONST:
    case SWCONST:
    case WAREAD:
    case CONSTARRAY: return {Ask::CarCdr, Make::Own};
    case X:
    case G:
    case F:
    case Y:
    case Z:
    case H:
    case O: return {Ask::CarMaybeCdr, Make::MaybeBinary};
    case EBU:
    case ABU:
    case EBF:
    case EBG:
    case ABF:
    case ABG: return {Ask::Bounded, Make::KeepCdr};
    default:
      // The other operators of two operands are kept as they are.
      if (node_kind_is_binary_operator(type)) return {Ask::CarCdr, Make::Binary};
      return {Ask::Own, Make::Own};
  }
}

void Flat::start(Dfs &dfs, node_ptr expr)
{
  // The line is already that of expr, so operands inherit it as the place they were asked from. It
  // matters for an operand that belongs to another walker.
  auto ask = [&](node_ptr e) { dfs.visit(Task{e, d_ctx, tamrix_yylineno, d_mode}); };
  const int type = node_get_type(expr);
  if (node_is_leaf(expr)) {
    dfs.answer(NodeMgr_find_atom(d_nodes, expr));
    return;
  }
  switch (shape_of(type).ask) {
    // The range is checked before any work on the operand and then kept as it is by finish, so it
    // is never visited itself. The fall through asks for the formula alone.
    case Ask::Bounded: check_bounded(expr); [[fallthrough]];
    case Ask::Car: ask(car(expr)); return;
    case Ask::CarCdr:
      ask(car(expr));
      ask(cdr(expr));
      return;
    case Ask::CarMaybeCdr:
      ask(car(expr));
      if (cdr(expr) != nullptr) ask(cdr(expr));
      return;
    case Ask::Own: break;
  }
  switch (type) {
    // The sole place where a task changes module: the body in the cdr is visited under the context
    // in the car instead of d_ctx. The mode carries over.
    case CONTEXT: dfs.visit(Task{cdr(expr), car(expr), tamrix_yylineno, d_mode}); return;

    case TWODOTS:
    case BIT: dfs.answer(expr); return;

    case SELF:
      StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)),
                            "flattener_core_flatten: invalid usage of identifier \"self\"\n");
      ErrorMgr_tamrix_exit(d_errors, 1);

    case ATOM:
    case DOT: {
      // Resolution turns a name as written in the module into its full name. A constant atom is
      // answered straight away; the remaining names may be parameters, defines or variables, and
      // ask_name tells them apart.
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, expr, d_ctx);
      if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);
      node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
      if (type == ATOM && ResolveSymbol_is_constant(rs)) dfs.answer(resolved);
      else ask_name(dfs, resolved);
      return;
    }
    // Only the arguments are walked. The function's name is not an expression to be flattened like
    // the others, so function_call resolves it on the second visit.
    case NFUNCTION: ask(cdr(expr)); return;
    case FLAT_ARRAY: dfs.answer(fresh(FLAT_ARRAY, car(expr), cdr(expr))); return;
    case COUNT:
      d_counts.push_back(car(expr));
      count(dfs, nullptr, 0);
      return;
    case ARRAY: {
      // An element declared on its own (a variable, a define element).
      node_ptr resolved = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(d_st, expr, d_ctx));
      // The access as a whole is tried as a name first. If a[3] is itself declared, it is treated
      // as that symbol and a is never flattened on its own. An access that does not resolve is no
      // error at this point; it just goes on to the general route.
      if (resolved != nullptr && SymbTable_is_symbol_declared(d_st, resolved)) {
        ask_name(dfs, resolved);
        return;
      }
      node_ptr a = car(expr);
      // For next(a)[i] only a is flattened here. array_access looks at the car of expr again to
      // learn that there was a NEXT and puts it back on the result.
      ask(a != nullptr && node_get_type(a) == NEXT ? car(a) : a);
      dfs.resume_at(kArrayFlat);
      return;
    }
    case EQDEF: ask_assignment(dfs, expr); return;
    // The cdr is a pair of index and value that carries no meaning of its own, so its halves are
    // asked for separately. wa_write then finds the array, index and value in r[0], r[1] and r[2],
    // and must not read the last two when the cdr is null.
    case WAWRITE:
      ask(car(expr));
      if (cdr(expr) != nullptr) {
        ask(car(cdr(expr)));
        ask(cdr(cdr(expr)));
      }
      return;

    // Statements, declarations and type nodes have no flat form.
    default: dfs.answer(nullptr); return;
  }
}

node_ptr Flat::finish(node_ptr expr, const node_ptr *r)
{
  const int type = node_get_type(expr);
  switch (shape_of(type).make) {
    case Make::First: return r[0];
    case Make::Shared: return shared(type, r[0], r[1]);
    case Make::Unary: return fresh(type, r[0], nullptr);
    case Make::Binary: return fresh(type, r[0], r[1]);
    // With a null cdr only one operand was asked for and r[1] does not exist, so the test here has
    // to match the one in start.
    case Make::MaybeBinary: return fresh(type, r[0], cdr(expr) != nullptr ? r[1] : nullptr);
    case Make::KeepCdr: return fresh(type, r[0], cdr(expr));
    case Make::Own: break;
  }
  switch (type) {
    case NFUNCTION: return function_call(expr, r[0]);
    case CAST_BOOL: return cast_bool(r[0]);
    case CAST_TOINT: return cast_toint(r[0]);
    // The floor of an integer is the integer itself, so the operator disappears; for other types
    // it is kept.
    case FLOOR: return is_integer_type(type_of(r[0])) ? r[0] : fresh(FLOOR, r[0], nullptr);
    case EXTEND:
    case WRESIZE: return sized_word(expr, r[0], r[1]);
    case WSIZEOF: return wsizeof(r[0]);
    case UWCONST:
    case SWCONST: return word_constant(expr, r[0], r[1]);
    case EQDEF: return assignment(expr, r);
    case CONS:
    case AND: return join(type, r[0], r[1]);
    case EQUAL:
    case NOTEQUAL: return comparison(type, r[0], r[1]);
    case WAREAD: return wa_read(r[0], r[1]);
    case WAWRITE: return wa_write(expr, r);
    case CONSTARRAY: return const_array(r[0], r[1]);
    default: error_unreachable_code();
  }
}

/* Names ------------------------------------------------------------------- */

node_ptr Flat::name(node_ptr resolved)
{
  // A parameter stands for the expression passed when the module was instantiated, and that
  // expression is flattened in its place. Any other name goes to the master, which decides by the
  // mode what to answer.
  if (SymbTable_is_symbol_parameter(d_st, resolved))
    return sub(SymbTable_get_flatten_actual_parameter(d_st, resolved));
  return definition(resolved, d_mode);
}

void Flat::ask_name(Dfs &dfs, node_ptr resolved)
{
  // Parameters are tested first, so a name that is a parameter never reaches the define branch.
  // Both a parameter and a name that is no define are answered at once, without a further stage.
  if (SymbTable_is_symbol_parameter(d_st, resolved) || !SymbTable_is_symbol_define(d_st, resolved)) {
    dfs.answer(name(resolved));
    return;
  }
  node_ptr body = static_cast<node_ptr>(find_assoc(d_def_hash, resolved));
  // Finding the marker means that the define's own body is still being walked. With a := b + 1 and
  // b := a, flattening a enters b and then meets a again, and the error is raised here instead of
  // the walk going round forever.
  if (body == master_compile_flattener_in_progress()) ErrorMgr_error_circular(d_errors, resolved);
  if (body != nullptr) {
    // The table holds the expanded body whatever the mode was. The mode only chooses the answer:
    // the body when defines are expanded, the full name when they are kept.
    dfs.answer(d_mode == Flattener_Expand_Def_Mode ? body : resolved);
    return;
  }
  // The body on this walk's stack rather than in a walk of its own: chains
  // of defines are as long as the model makes them.
  d_defining.push_back(std::make_unique<DefinitionInProgress>(d_def_hash, d_errors, resolved));
  // The body is visited in the module that declares the define, not in the one that names it, and
  // always in expanding mode. The outer mode is still in this task and is read again by defined.
  dfs.visit(Task{SymbTable_get_define_body(d_st, resolved), SymbTable_get_define_context(d_st, resolved),
                 tamrix_yylineno, Flattener_Expand_Def_Mode});
  dfs.resume_at(kDefined);
}

node_ptr Flat::defined(node_ptr body)
{
  // The walk goes depth first, so the body that has just come back is that of the innermost
  // define, the last one pushed. The mark is taken off the stack first and then told the flat
  // body.
  std::unique_ptr<DefinitionInProgress> mark = std::move(d_defining.back());
  d_defining.pop_back();
  mark->finish(body);
  return d_mode == Flattener_Expand_Def_Mode ? body : mark->name();
}

node_ptr Flat::function_call(node_ptr expr, node_ptr args)
{
  // Resolved in d_ctx, which step has set back to the context of this call after the arguments
  // were walked. If the function came in as a parameter, the flat actual parameter gives the name.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, car(expr), d_ctx);
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, d_env);
  node_ptr fname = ResolveSymbol_get_resolved_name(rs);
  if (SymbTable_is_symbol_parameter(d_st, fname))
    fname = sub(SymbTable_get_flatten_actual_parameter(d_st, fname));
  return fresh(NFUNCTION, fname, args);
}

void Flat::check_bounded(node_ptr expr)
{
  node_ptr range = cdr(expr);
  if (!Utils_check_subrange_not_negative(range)) ErrorMgr_error_invalid_subrange(d_errors, range);
}

/* Casts and word operators ------------------------------------------------ */

node_ptr Flat::cast_bool(node_ptr e)
{
  SymbType_ptr t = type_of(e);
  if (t != nullptr && SymbType_is_boolean(t)) return e;
  node_ptr zero;
  // The constant compared with must have the operand's type: an integer 0 for integers, a one-bit
  // word 0 for word[1]. Wider words and any other type are rejected.
  if (is_integer_type(t)) zero = number(0);
  else if (t != nullptr && SymbType_is_word_1(t)) zero = uword(0, 1);
  else ErrorMgr_error_invalid_bool_cast(d_errors, e);
  // Builds "case e = 0 : FALSE; TRUE", so every value other than zero gives true. An integer e of
  // 5 fails the first condition and takes the default.
  return fresh(CASE, fresh(COLON, fresh(EQUAL, e, zero), ExprMgr_false(d_exprs)), ExprMgr_true(d_exprs));
}

node_ptr Flat::cast_toint(node_ptr e)
{
  SymbType_ptr t = type_of(e);
  if (is_integer_type(t)) return e;
  // A boolean e becomes "case e : 1; 0". Integers are returned untouched, and words are rewritten
  // by a helper that needs their type. The closing error call must not return, as there is no
  // value to give back after it.
  if (t != nullptr && SymbType_is_boolean(t)) return fresh(CASE, fresh(COLON, e, number(1)), number(0));
  if (t != nullptr && SymbType_is_word(t)) return compile_flatten_rewrite_word_toint_cast(d_env, e, t);
  ErrorMgr_error_invalid_toint_cast(d_errors, e);
}

// One operand more of the count on top of d_counts, or the sum of the n
// flat ones (r) once none is left.
void Flat::count(Dfs &dfs, const node_ptr *r, size_t n)
{
  node_ptr l = d_counts.back();
  if (l != nullptr) {
    node_ptr arg = car(l);
    // The operand is not flat yet, so it is typed in the module's context. The check comes before
    // the cast is built because cast_toint also accepts integers and words, which a count does
    // not.
    SymbType_ptr t = type_in_context(arg);
    if (t == nullptr || !SymbType_is_boolean(t)) ErrorMgr_error_invalid_count_operator(d_errors, arg);
    // The list is moved on before the operand is walked, so the next resume finds the one after
    // it. A count nested in the operand pushes its own list on top and removes it before this one
    // is resumed.
    d_counts.back() = cdr(l);
    dfs.visit(Task{fresh(CAST_TOINT, arg, nullptr), d_ctx, tamrix_yylineno, d_mode});
    dfs.resume_at(kCountNext);
    return;
  }
  d_counts.pop_back();
  node_ptr sum = nullptr;
  // Each later operand goes in front of the sum so far. Three operands give r[2] + (r[1] + r[0]),
  // a single one is returned without a PLUS, and an empty list gives 0.
  for (size_t i = 0; i < n; ++i) sum = sum == nullptr ? r[i] : fresh(PLUS, r[i], sum);
  dfs.answer(sum != nullptr ? sum : number(0));
}

node_ptr Flat::sized_word(node_ptr expr, node_ptr e, node_ptr w)
{
  // The width is resolved just to prove that it is a number. The node that is built keeps w as it
  // was flattened, not the resolved value.
  node_ptr value = CompileFlatten_resolve_number(d_st, w, nullptr);
  if (value == nullptr || node_get_type(value) != NUMBER) {
    if (node_get_type(expr) == EXTEND) ErrorMgr_error_not_constant_extend_width(d_errors, cdr(expr));
    ErrorMgr_error_not_constant_resize_width(d_errors, cdr(expr));
  }
  return fresh(node_get_type(expr), e, w);
}

node_ptr Flat::wsizeof(node_ptr e)
{
  SymbType_ptr t = type_of(e);
  // Only a word has a width to report.
  if (t == nullptr || SymbType_is_error(t) || !SymbType_is_word(t))
    ErrorMgr_error_not_word_wsizeof(d_errors, e);
  return number(SymbType_get_word_width(t));
}

node_ptr Flat::word_constant(node_ptr expr, node_ptr v, node_ptr w)
{
  const int type = node_get_type(expr);
  // Both operands may be constant expressions, so they are evaluated to numbers first. The width
  // may come out as an integer or as a word; the value must be an integer.
  node_ptr wv = compile_flatten_eval_number(d_master, d_st, w, nullptr);
  node_ptr vv = compile_flatten_eval_number(d_master, d_st, v, nullptr);

  int64_t width = 0;
  const int wt = wv != nullptr ? node_get_type(wv) : -1;
  if (wt == NUMBER) width = node_get_int(wv);
  else if (wt == NUMBER_UNSIGNED_WORD) {
    WordNumberValue u = WordNumber_get_unsigned_value(WORD_NUMBER(car(wv)));
    // Checked while still unsigned: a large 64-bit word converted first could turn into a negative
    // width.
    if (u > static_cast<WordNumberValue>(INT32_MAX))
      ErrorMgr_rpterr(d_errors, "width specifier of swconst/uwconst operator is not representable as int");
    width = static_cast<int64_t>(u);
  }
  else if (wt == NUMBER_SIGNED_WORD) {
    WordNumberSignedValue s = WordNumber_get_signed_value(WORD_NUMBER(car(wv)));
    if (s > INT32_MAX || s < INT32_MIN)
      ErrorMgr_rpterr(d_errors, "width specifier of swconst/uwconst operator is not representable as int");
    width = s;
  }
  else if (wv != nullptr && (node_is_leaf(wv) || SymbTable_is_symbol_constant(d_st, wv)))
    ErrorMgr_rpterr(d_errors, "width specifier of swconst/uwconst operator is not an integer or word constant");
  else
    ErrorMgr_rpterr(d_errors, "width specifier of swconst/uwconst operator is not a constant");

  const int max = WordNumber_max_width();
  if (width < 1 || width > max) ErrorMgr_rpterr(d_errors, "width specifier is out of range [0, %i]", max);
  if (vv == nullptr || node_get_type(vv) != NUMBER)
    ErrorMgr_rpterr(d_errors, "value specifier of swconst/uwconst operator is not an integer constant");

  // Values are 32-bit integers and widths at most 64: compare in 64 bits,
  // without ever forming 2 to the 64.
  const int64_t value = node_get_int(vv);
  const int W = static_cast<int>(width);
  bool fits;
  if (value >= 0) {
    // One bit of a signed constant is its sign. With width 8, uwconst takes up to 255 because 255
    // < 256, while swconst stops at 127 because 128 < 128 is false. From 63 bits on any 32-bit
    // value fits, and the shift is skipped because it would leave the range of int64_t.
    const int bits = type == UWCONST ? W : W - 1;
    fits = bits >= 63 || value < (int64_t{1} << bits);
  }
  else {
    // The lower limit is the same for both operators: at width 8 a value of -128 passes and -129
    // is an error. A negative value given to uwconst is therefore accepted within this limit.
    fits = W - 1 >= 63 || value >= -(int64_t{1} << (W - 1));
  }
  if (!fits)
    ErrorMgr_rpterr(d_errors,
                    "value specifier of swconst/uwconst operator is not representable with provided width");

  // The sign of the value picks the conversion, but the operator picks the kind of the node. So
  // uwconst(-1, 8) goes through the signed conversion and still yields an unsigned word node.
  WordNumber_ptr number = value >= 0
                              ? WordNumberMgr_integer_to_word_number(d_words, static_cast<WordNumberValue>(value), W)
                              : WordNumberMgr_signed_integer_to_word_number(d_words, value, W);
  return shared(type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, NODE_PTR(number), nullptr);
}

/* Arrays ------------------------------------------------------------------ */

bool Flat::constant_index(node_ptr flat_index, int *value)
{
  // False here means "treat the index as not constant", not an error. It is also the result for a
  // word constant too large for an int. In that case value is left unset.
  node_ptr c = CompileFlatten_resolve_number(d_st, flat_index, nullptr);
  if (c == nullptr) return false;
  switch (node_get_type(c)) {
    case NUMBER: *value = node_get_int(c); return true;
    case NUMBER_UNSIGNED_WORD: {
      WordNumberValue u = WordNumber_get_unsigned_value(WORD_NUMBER(car(c)));
      if (u > static_cast<WordNumberValue>(INT32_MAX)) return false;
      *value = static_cast<int>(u);
      return true;
    }
    case NUMBER_SIGNED_WORD: {
      // A signed index means its signed value (the unsigned one would turn
      // -1 into the largest index).
      WordNumberSignedValue s = WordNumber_get_signed_value(WORD_NUMBER(car(c)));
      if (s > INT32_MAX || s < INT32_MIN) return false;
      *value = static_cast<int>(s);
      return true;
    }
    default: return false;
  }
}

bool Flat::array_bounds(node_ptr e, Bounds *out)
{
  if (e == nullptr) return false;
  if (flat_array_is(e)) {
    out->lower = flat_array_lower(e);
    // The upper bound is derived from the count: a value starting at 2 with 4 elements ends at 2 +
    // 4 - 1 = 5.
    out->upper = out->lower + flat_array_count(e) - 1;
    return true;
  }
  if (SymbTable_is_symbol_variable_array(d_st, e)) {
    SymbType_ptr t = SymbTable_get_variable_array_type(d_st, e);
    out->lower = SymbType_get_array_lower_bound(t);
    out->upper = SymbType_get_array_upper_bound(t);
    return true;
  }
  if (SymbTable_is_symbol_array_define(d_st, e)) {
    // The elements of an array define are numbered from 0, so three entries give 0..2. A body that
    // is not an ARRAY_DEF has length 0 here and gives the empty range 0..-1, still with true as
    // the result.
    node_ptr body = SymbTable_get_array_define_body(d_st, e);
    int length = 0;
    if (body != nullptr && node_get_type(body) == ARRAY_DEF) length = llength(car(body));
    out->lower = 0;
    out->upper = length - 1;
    return true;
  }
  return false;
}

bool Flat::is_array_operand(node_ptr e)
{
  if (e == nullptr) return false;
  // A single NEXT is looked through, so next(a) counts as an array just as a does. Names of array
  // defines do not count here, although array_bounds knows their bounds.
  if (node_get_type(e) == NEXT) e = car(e);
  return flat_array_is(e) || SymbTable_is_symbol_variable_array(d_st, e);
}

// Element k of an array operand (NEXT kept on the element).
node_ptr Flat::array_element(node_ptr array, int k)
{
  // next(a) at k becomes next(a[k]): the NEXT moves from the array down to the element. A flat
  // array gives its stored element, and a declared one has the access a[k] flattened. The caller
  // must keep k within bounds.
  if (node_get_type(array) == NEXT) return fresh(NEXT, array_element(car(array), k), nullptr);
  if (flat_array_is(array)) return flat_array_get(array, k);
  return in(shared(ARRAY, array, number(k)), nullptr);
}

node_ptr Flat::index_constant(int k, SymbType_ptr index_type)
{
  // The constant must have the index's type for the comparison with it to be well typed. A signed
  // 4-bit index is compared with signed 4-bit words, an integer index with plain numbers.
  if (index_type != nullptr && SymbType_is_word(index_type)) {
    const int width = SymbType_get_word_width(index_type);
    if (SymbType_is_signed_word(index_type))
      return shared(NUMBER_SIGNED_WORD,
                    NODE_PTR(WordNumberMgr_signed_integer_to_word_number(d_words, k, width)), nullptr);
    return uword(static_cast<WordNumberValue>(k), width);
  }
  return number(k);
}

node_ptr Flat::push_index(node_ptr e, node_ptr index, bool under_next)
{
  if (e == nullptr) return nullptr;
  switch (node_get_type(e)) {
    // A failure has no elements, so it stands for the failed access as well and ends the descent.
    case FAILURE: return e;
    case CASE:
    case IFTHENELSE: {
      // The access moves into both parts of the conditional. (c ? a : b)[i] becomes c ? a[i] :
      // b[i], which leaves arrays that have bounds of their own to be looked up at the leaves.
      node_ptr l = push_index(car(e), index, under_next);
      return shared(node_get_type(e), l, push_index(cdr(e), index, under_next));
    }
    case COLON: {
      // The NEXT removed from around the whole conditional applied to its conditions too, so each
      // condition gets it back here. The branches receive theirs at the leaves.
      node_ptr cond = under_next ? shared(NEXT, car(e), nullptr) : car(e);
      return shared(COLON, cond, push_index(cdr(e), index, under_next));
    }
    case NEXT: return push_index(car(e), index, true);
    default: {
      node_ptr access;
      // For a number the NEXT can enclose the whole access, since a constant is the same in both
      // states. For a computed index it goes around the array alone: next(a)[i] reads i in the
      // current state, and next(a[i]) would read it in the next one.
      if (!under_next) access = shared(ARRAY, e, index);
      else if (node_get_type(index) == NUMBER) access = shared(NEXT, shared(ARRAY, e, index), nullptr);
      else access = shared(ARRAY, shared(NEXT, e, nullptr), index);
      return in(access, nullptr);
    }
  }
}

// The access's array is flat: through chains of defines to what they stand
// for, then the index.
void Flat::ask_index(Dfs &dfs, node_ptr expr, node_ptr array)
{
  // Repeated because flattening a body may answer with another define's name when the mode keeps
  // defines. The loop ends at something that is no define, such as a variable array, a flat array
  // or a conditional.
  while (array != nullptr && SymbTable_is_symbol_define(d_st, array))
    array = in(SymbTable_get_define_body(d_st, array), SymbTable_get_define_context(d_st, array));
  d_arrays.push_back(array);
  dfs.visit(Task{cdr(expr), d_ctx, tamrix_yylineno, d_mode});
  dfs.resume_at(kIndexFlat);
}

node_ptr Flat::array_access(node_ptr expr, node_ptr array, node_ptr index)
{
  bool under_next = car(expr) != nullptr && node_get_type(car(expr)) == NEXT;
  if (array != nullptr && node_get_type(array) == NEXT) {
    // The NEXT may be written in the source or appear only when the array is flattened, say from a
    // parameter. Either way it is taken off, so the code below sees the bare array, and the flag
    // records it.
    under_next = true;
    array = car(array);
  }

  if (index == nullptr) error_unreachable_code();
  int k = 0;
  const bool is_constant = constant_index(index, &k);
  // A word constant is replaced by the plain number it stands for, so elements are always named by
  // integers: a[0ud4_2] and a[2] reach the same element.
  if (is_constant) index = number(k);

  // A conditional array has no bounds of its own, so this comes before any bounds check. The
  // checks happen when the accesses at its leaves are flattened.
  if (array != nullptr && (node_get_type(array) == CASE || node_get_type(array) == IFTHENELSE))
    return push_index(array, index, under_next);

  Bounds b{0, -1};
  if (is_constant) {
    // The bounds of arrays the table declares are known without typing.
    if (!array_bounds(array, &b)) {
      SymbType_ptr t = array != nullptr ? type_of(array) : nullptr;
      if (t == nullptr || !SymbType_is_array(t)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
      b.lower = SymbType_get_array_lower_bound(t);
      b.upper = SymbType_get_array_upper_bound(t);
    }
    // A constant index outside the array is reported right here. A computed one cannot be judged
    // yet and gets a failure branch instead.
    if (k < b.lower || k > b.upper) ErrorMgr_error_array_out_of_bounds(d_errors, k, b.lower, b.upper);
    if (flat_array_is(array)) {
      node_ptr element = flat_array_get(array, k);
      return under_next ? fresh(NEXT, element, nullptr) : element;
    }
    node_ptr element = definition(shared(ARRAY, array, index), Flattener_Expand_Def_Mode);
    return under_next ? shared(NEXT, element, nullptr) : element;
  }

  if (!array_bounds(array, &b)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
  SymbType_ptr itype = type_of(index);
  if (itype != nullptr && SymbType_is_word(itype)) {
    const int width = SymbType_get_word_width(itype);
    const bool is_signed = SymbType_is_signed_word(itype);
    // The largest value the index can take, without overflowing 64 bits.
    const int bits = is_signed ? width - 1 : width;
    const int64_t max = bits >= 32 ? INT32_MAX : (int64_t{1} << bits) - 1;
    if (!is_signed && b.lower < 0) b.lower = 0;
    if (is_signed && b.lower < -(max + 1)) b.lower = static_cast<int>(-(max + 1));
    if (b.upper > 0 && b.upper > max) b.upper = static_cast<int>(max);
  }
  node_ptr result = out_of_bounds_failure();
  // Built from the last element inwards out, so the lowest index is tested first. For bounds 0..2
  // this gives i = 0 ? a[0] : i = 1 ? a[1] : i = 2 ? a[2] : failure. The counter has 64 bits so
  // that going below the smallest int cannot overflow.
  for (int64_t j = b.upper; j >= b.lower; --j) {
    const int i = static_cast<int>(j);
    node_ptr c = index_constant(i, itype);
    node_ptr element = flat_array_is(array) ? flat_array_get(array, i) : in(shared(ARRAY, array, number(i)), nullptr);
    if (under_next) element = fresh(NEXT, element, nullptr);
    result = ExprMgr_ite(d_exprs, ExprMgr_equal(d_exprs, index, c, d_st), element, result, d_st);
  }
  return result;
}

/* Assignments and conjunctions -------------------------------------------- */

void Flat::ask_assignment(Dfs &dfs, node_ptr expr)
{
  node_ptr lhs = car(expr);
  // init(x) and next(x) are taken off so that the variable alone is flattened. assignment looks at
  // the original left side once more and wraps the flat variable the same way.
  const bool wrapped = lhs != nullptr && (node_get_type(lhs) == SMALLINIT || node_get_type(lhs) == NEXT);
  dfs.visit(Task{wrapped ? car(lhs) : lhs, d_ctx, tamrix_yylineno, d_mode});
  dfs.visit(Task{cdr(expr), d_ctx, tamrix_yylineno, d_mode});
}

node_ptr Flat::assignment(node_ptr expr, const node_ptr *r)
{
  node_ptr lhs = car(expr);
  node_ptr flhs;
  node_ptr target = r[0];
  if (lhs != nullptr && (node_get_type(lhs) == SMALLINIT || node_get_type(lhs) == NEXT))
    flhs = fresh(node_get_type(lhs), target, nullptr);
  else
    flhs = target;
  node_ptr frhs = r[1];

  // An access with a computed index flattens to a conditional, and that names no single variable
  // that could be assigned. This check comes first to give that case its own message.
  if (target != nullptr && (node_get_type(target) == CASE || node_get_type(target) == IFTHENELSE))
    ErrorMgr_rpterr(d_errors, "Expressions not allowed in array subscripts on left hand side of assignments");
  // A whole array may be assigned here even though it is no single variable. It remains one EQDEF
  // until join splits it.
  if (target == nullptr || !SymbTable_is_symbol_variable_array(d_st, target)) {
    if (target != nullptr && node_get_type(target) == BIT_SELECTION)
      error_bit_selection_assignment_not_supported(d_env, lhs);
    if (target == nullptr || !SymbTable_is_symbol_var(d_st, target))
      ErrorMgr_error_assign_expected_var(d_errors, expr);
  }
  return fresh(EQDEF, flhs, frhs);
}

// left and right joined by a node of the type; an assignment to a whole
// array becomes one assignment per element.
node_ptr Flat::join(int type, node_ptr left, node_ptr right)
{
  // Anything that is not an assignment is joined unchanged. A null right operand is allowed, as at
  // the end of a list.
  if (right == nullptr || node_get_type(right) != EQDEF) return fresh(type, left, right);
  node_ptr target = car(right);
  bool target_next = false, target_init = false;
  if (target != nullptr && node_get_type(target) == NEXT) {
    target_next = true;
    target = car(target);
  }
  if (target != nullptr && node_get_type(target) == SMALLINIT) {
    target_init = true;
    target = car(target);
  }
  if (target == nullptr || !SymbTable_is_symbol_variable_array(d_st, target)) return fresh(type, left, right);

  node_ptr value = cdr(right);
  bool value_next = false;
  if (value != nullptr && node_get_type(value) == NEXT) {
    value_next = true;
    value = car(value);
  }
  Bounds tb{0, -1}, vb{0, -1};
  array_bounds(target, &tb);
  if (value == nullptr || !array_bounds(value, &vb)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
  // Both ends must agree, not just the lengths: arrays over 0..2 and 1..3 cannot be assigned to
  // each other, since elements are paired by the same index.
  if (tb.lower != vb.lower || tb.upper != vb.upper) different_bounds(tb, vb);

  node_ptr result = left;
  for (int64_t j = tb.upper; j >= tb.lower; --j) {
    const int k = static_cast<int>(j);
    // The left side is rebuilt in reverse of how it was unwrapped: the access, then SMALLINIT,
    // then NEXT. Each wrapper ends up around the element instead of the array.
    node_ptr lhs = shared(ARRAY, target, number(k));
    if (target_init) lhs = fresh(SMALLINIT, lhs, nullptr);
    if (target_next) lhs = fresh(NEXT, lhs, nullptr);
    node_ptr element = array_element(value, k);
    if (value_next) element = fresh(NEXT, element, nullptr);
    // An element that is an array itself is split in turn.
    result = join(type, result, fresh(EQDEF, lhs, element));
  }
  return result;
}

node_ptr Flat::comparison(int type, node_ptr l, node_ptr r)
{
  // The left operand decides. Once it is an array, compare_arrays demands known and equal bounds
  // on the right one too and reports an error otherwise.
  if (!is_array_operand(l)) return fresh(type, l, r);
  return compare_arrays(type, l, r);
}

node_ptr Flat::compare_arrays(int type, node_ptr l, node_ptr r)
{
  // The NEXT is removed only to find the bounds. The loop passes the original l and r to
  // array_element, which puts the NEXT on each element.
  node_ptr la = node_get_type(l) == NEXT ? car(l) : l;
  node_ptr ra = r != nullptr && node_get_type(r) == NEXT ? car(r) : r;
  Bounds lb{0, -1}, rb{0, -1};
  if (!array_bounds(la, &lb)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
  if (ra == nullptr || !array_bounds(ra, &rb)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
  if (lb.lower != rb.lower || lb.upper != rb.upper) different_bounds(lb, rb);

  node_ptr result = nullptr;
  for (int64_t j = lb.upper; j >= lb.lower; --j) {
    const int k = static_cast<int>(j);
    node_ptr le = array_element(l, k);
    node_ptr re = array_element(r, k);
    // Elements that are arrays themselves are compared element by element.
    node_ptr cmp;
    if (is_array_operand(le)) cmp = compare_arrays(type, le, re);
    else if (type == EQUAL) cmp = ExprMgr_equal(d_exprs, le, re, d_st);
    else cmp = ExprMgr_notequal(d_exprs, le, re, d_st);
    if (result == nullptr) result = cmp;
    else if (type == EQUAL) result = ExprMgr_and(d_exprs, result, cmp);
    else result = ExprMgr_or(d_exprs, result, cmp);
  }
  // Empty arrays are equal.
  if (result == nullptr) result = type == EQUAL ? ExprMgr_true(d_exprs) : ExprMgr_false(d_exprs);
  return result;
}

/* Word arrays and array values -------------------------------------------- */

node_ptr Flat::wa_read(node_ptr a, node_ptr i)
{
  // A flat array has its elements at hand, so the read is resolved here: one element for a
  // constant index, otherwise a chain of tests ending in a failure, as in array_access.
  if (flat_array_is(a)) {
    Bounds b{0, -1};
    array_bounds(a, &b);
    int k = 0;
    if (constant_index(i, &k)) {
      if (k < b.lower || k > b.upper) ErrorMgr_error_array_out_of_bounds(d_errors, k, b.lower, b.upper);
      return flat_array_get(a, k);
    }
    SymbType_ptr itype = type_of(i);
    node_ptr result = out_of_bounds_failure();
    for (int64_t j = b.upper; j >= b.lower; --j) {
      const int n = static_cast<int>(j);
      result = ExprMgr_ite(d_exprs, ExprMgr_equal(d_exprs, i, index_constant(n, itype), d_st),
                           flat_array_get(a, n), result, d_st);
    }
    return result;
  }
  SymbType_ptr t = type_of(a);
  // Arrays of these two types have no list of elements to unroll, so the operator itself is kept.
  if (t != nullptr && (SymbType_is_intarray(t) || SymbType_is_wordarray(t))) return fresh(WAREAD, a, i);
  // A bounded array: an ordinary access.
  return in(shared(ARRAY, a, i), nullptr);
}

node_ptr Flat::wa_write(node_ptr expr, const node_ptr *r)
{
  node_ptr a = r[0];
  node_ptr i = cdr(expr) != nullptr ? r[1] : nullptr;
  node_ptr v = cdr(expr) != nullptr ? r[2] : nullptr;
  // A flat array is recognised without asking the type checker. Its null type then makes the test
  // below fail and leads on to the element by element route.
  SymbType_ptr t = flat_array_is(a) ? nullptr : type_of(a);
  if (t != nullptr && (SymbType_is_intarray(t) || SymbType_is_wordarray(t)))
    return fresh(WAWRITE, a, fresh(WAWRITE, i, v));

  Bounds b{0, -1};
  if (!array_bounds(a, &b)) ErrorMgr_error_lhs_of_index_is_not_array(d_errors);
  int k = 0;
  const bool is_constant = i != nullptr && constant_index(i, &k);
  if (is_constant && (k < b.lower || k > b.upper))
    ErrorMgr_error_array_out_of_bounds(d_errors, k, b.lower, b.upper);
  // The index's type is needed only to build the constants for the comparisons, so it is not
  // computed for a constant index.
  SymbType_ptr itype = is_constant || i == nullptr ? nullptr : type_of(i);

  // A new value: the operand, which may be shared, is never changed.
  node_ptr result = master_compile_flattener_new_array_value(d_master, b.lower, b.upper - b.lower + 1);
  for (int64_t j = b.upper; j >= b.lower; --j) {
    const int n = static_cast<int>(j);
    node_ptr old = flat_array_is(a) ? flat_array_get(a, n) : in(shared(ARRAY, a, number(n)), nullptr);
    node_ptr element;
    // A constant index replaces exactly one element: writing v at 1 in an array over 0..2 gives
    // a[0], v, a[2]. Otherwise each element n becomes "i != n ? old : v", so an index that matches
    // no element leaves the array as it was.
    if (is_constant) element = n == k ? v : old;
    else element = ExprMgr_ite(d_exprs, ExprMgr_notequal(d_exprs, i, index_constant(n, itype), d_st), old, v, d_st);
    flat_array_set(result, n, element);
  }
  return result;
}

node_ptr Flat::const_array(node_ptr t, node_ptr v)
{
  // The type is given as typeof(variable), so it is read from the declaration of that variable.
  // Any other form leaves type null, and the node is kept as CONSTARRAY.
  node_ptr var = t != nullptr && node_get_type(t) == TYPEOF ? car(t) : nullptr;
  SymbType_ptr type = nullptr;
  if (var != nullptr && SymbTable_is_symbol_var(d_st, var)) type = SymbTable_get_var_type(d_st, var);
  else if (var != nullptr && SymbTable_is_symbol_variable_array(d_st, var))
    type = SymbTable_get_variable_array_type(d_st, var);
  if (type != nullptr && (SymbType_is_intarray(type) || SymbType_is_wordarray(type)))
    return fresh(CONSTARRAY, t, v);
  if (type != nullptr && SymbType_is_array(type)) {
    const int lower = SymbType_get_array_lower_bound(type);
    const int upper = SymbType_get_array_upper_bound(type);
    node_ptr result = master_compile_flattener_new_array_value(d_master, lower, upper - lower + 1);
    // Every element refers to the same node v; it is not copied. For bounds 2..4 three elements
    // are set.
    for (int64_t j = lower; j <= upper; ++j) flat_array_set(result, static_cast<int>(j), v);
    return result;
  }
  return fresh(CONSTARRAY, t, v);
}

node_ptr flattener_core_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                node_ptr expr, node_ptr context,
                                MasterCompileFlattener_def_mode mode)
{
  // The stacks and the current context live in this local object, so calls may nest freely and an
  // error that unwinds out of flatten runs the destructor.
  Flat call(self, st, def_hash, context, mode);
  return call.flatten(expr);
}

void flattener_core_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  // The base part is released while the record still exists; the memory itself goes last.
  flattener_base_deinit(FLATTENER_BASE(object));
  FREE(object);
}

}  // namespace

FlattenerCore_ptr FlattenerCore_create(TamrixEnv_ptr env, const char *name)
{
  FlattenerCore_ptr self = ALLOC(FlattenerCore, 1);
  // Initialisation comes before the two assignments below, so that they replace whatever it stored
  // for finalize and flatten. The final true lets the walker take Nil, which step answers with
  // Nil.
  flattener_base_init(FLATTENER_BASE(self), env, name, NODE_CORE_FIRST, NODE_CORE_COUNT, true);
  OBJECT(self)->finalize = flattener_core_finalize;
  FLATTENER_BASE(self)->flatten = flattener_core_flatten;
  node_walker_log_creation(NODE_WALKER(self));
  return self;
}
