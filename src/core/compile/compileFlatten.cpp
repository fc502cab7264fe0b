// Flattening entry points over the environment's master flattener, define
// chains, the evaluation of constant expressions and the rewriting of a
// word-to-integer cast into arithmetic over the word's bits.
#include "core/compile/compileFlatten.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/flattening/MasterCompileFlattener.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/NodeDfs.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

ErrorMgr_ptr errors_of(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
}

MasterCompileFlattener_ptr flattener_of(TamrixEnv_ptr env)
{
  return MASTER_COMPILE_FLATTENER(TamrixEnv_get_value(env, ENV_FLATTENER));
}

// Runs the flattening in a region of its own; an error is reported by the
// callee, and the report is ended once more towards the caller's region.
template <class Work>
node_ptr flatten_protected(SymbTable_ptr st, Work &&work)
{
  ErrorMgr_ptr errors = errors_of(SymbTable_get_environment(st));
  node_ptr result = nullptr;
  if (!ErrorMgr_protect(errors, [&] { result = work(); })) ErrorMgr_finish_parsing_err(errors);
  return result;
}

// Hashes by node address. The factor 31 makes the order of the two halves count, and a null
// context is a valid second half.
struct PairHash {
  size_t operator()(const std::pair<node_ptr, node_ptr> &p) const
  {
    return std::hash<node_ptr>()(p.first) * 31u + std::hash<node_ptr>()(p.second);
  }
};

// One evaluation on the walk's own stack, so that deep expressions (a
// computed index, a define's expanded body) cost no machine stack: results
// are remembered per (expression, context), so that shared sub-expressions
// of expanded defines are evaluated once.
class Evaluator {
 public:
  Evaluator(MasterCompileFlattener_ptr flattener, SymbTable_ptr st)
      : d_flattener(flattener), d_st(st)
  {
    TamrixEnv_ptr env = SymbTable_get_environment(st);
    d_nodes = nodes_of(env);
    d_exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  }

  node_ptr eval(node_ptr e, node_ptr ctx)
  {
    Dfs dfs;
    return dfs.run(*this, Task{e, ctx});
  }

  struct Task {
    node_ptr e;
    node_ptr ctx;
  };
  using Dfs = NodeDfs<Task, node_ptr>;

  // A null expression and NODE_NO_VALUE answer null without a look in the memo. A hit counts even
  // when the stored value is null, so the return value says whether an answer is known and v
  // carries it.
  bool known(const Task &t, node_ptr *v)
  {
    if (t.e == nullptr || t.e == NODE_NO_VALUE) {
      *v = nullptr;
      return true;
    }
    auto hit = d_memo.find({t.e, t.ctx});
    if (hit == d_memo.end()) return false;
    *v = hit->second;
    return true;
  }
  void remember(const Task &t, node_ptr v) { d_memo.emplace(std::make_pair(t.e, t.ctx), v); }

  // Advances one task. At stage 0 an operator asks for its operands; back at a later stage it
  // finds their values in r and is folded, so 2 + 3 takes two visits before ExprMgr_resolve runs.
  // Cases that merely pass on another task's value resume at kValue.
  void step(Dfs &dfs, const Task &t, unsigned stage, const node_ptr *r, size_t n)
  {
    if (stage == kValue) {
      dfs.answer(r[n - 1]);
      return;
    }
    node_ptr e = t.e;
    node_ptr ctx = t.ctx;
    const int type = node_get_type(e);
    switch (type) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: dfs.answer(NodeMgr_find_atom(d_nodes, e)); return;
      // The context stored in the node replaces ctx; the two are not joined. What stands inside is
      // looked up relative to car(e) alone.
      case CONTEXT:
        dfs.visit(Task{cdr(e), car(e)});
        dfs.resume_at(kValue);
        return;
      case ARRAY: array(dfs, e, ctx); return;
      case ATOM:
      case DOT:
      case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
        name(dfs, ResolveSymbol_get_resolved_name(rs), e);
        return;
      }
      case EBU:
      case ABU:
      case EBF:
      case EBG:
      case ABF:
      case ABG:
        if (stage == 0) {
          dfs.visit(Task{car(e), ctx});
          return;
        }
        // Just the first child is evaluated; cdr(e) goes to the expression manager as it was
        // written.
        dfs.answer(ExprMgr_resolve(d_exprs, d_st, type, r[0], cdr(e)));
        return;
      // Children that are not expressions.
      case FLAT_ARRAY:
      case BDD: dfs.answer(e); return;
      default:
        if (type < EXPRESSIONS_FIRST || type > EXPRESSIONS_END) {
          dfs.answer(e);
          return;
        }
        if (stage == 0) {
          dfs.visit(Task{cdr(e), ctx});
          dfs.visit(Task{car(e), ctx});
          return;
        }
        // The right child was asked for first, so its value is r[0] and the left one's is r[1];
        // swapping them would turn 5 - 2 into 2 - 5.
        dfs.answer(ExprMgr_resolve(d_exprs, d_st, type, r[1], r[0]));
        return;
    }
  }

 private:
  // The stage that answers the last result asked for (apart from the
  // stages the operators count up from 0).
  static constexpr unsigned kValue = ~0u;

  // An access is first tried as a whole name, since an element such as a[1] can itself be a
  // symbol. Failing that, the flattener rewrites it and the result is evaluated with no context,
  // its names being flat already. Without a flattener the access is its own answer.
  void array(Dfs &dfs, node_ptr e, node_ptr ctx)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, ctx);
    if (!ResolveSymbol_is_undefined(rs)) {
      name(dfs, ResolveSymbol_get_resolved_name(rs), e);
      return;
    }
    if (d_flattener == nullptr) {
      dfs.answer(e);
      return;
    }
    node_ptr flat = MasterCompileFlattener_flatten(d_flattener, d_st, e, ctx);
    // A flat access that is still no name stays what it is.
    if (flat == nullptr || node_get_type(flat) == ARRAY) {
      // Handing an ARRAY back to the walk would bring it through here and into the flattener once
      // more.
      dfs.answer(flat);
      return;
    }
    dfs.visit(Task{flat, nullptr});
    dfs.resume_at(kValue);
  }

  // A name the table resolved: a define or parameter stands for its flat
  // body.
  void name(Dfs &dfs, node_ptr resolved, node_ptr written)
  {
    if (resolved == nullptr) {
      dfs.answer(written);
      return;
    }
    // Both kinds of body come from the table already flattened, hence the null context. With N :=
    // M + 1 and M := 2, evaluating N visits the body of N, then that of M, and folds to 3. Other
    // symbols, such as variables, end the chain as their resolved name.
    if (SymbTable_is_symbol_define(d_st, resolved))
      dfs.visit(Task{SymbTable_get_define_flatten_body(d_st, resolved), nullptr});
    else if (SymbTable_is_symbol_parameter(d_st, resolved))
      dfs.visit(Task{SymbTable_get_flatten_actual_parameter(d_st, resolved), nullptr});
    else {
      dfs.answer(resolved);
      return;
    }
    dfs.resume_at(kValue);
  }

  MasterCompileFlattener_ptr d_flattener;
  SymbTable_ptr d_st;
  NodeMgr_ptr d_nodes;
  ExprMgr_ptr d_exprs;
  std::unordered_map<std::pair<node_ptr, node_ptr>, node_ptr, PairHash> d_memo;
};

bool is_name(node_ptr e)
{
  const int t = node_get_type(e);
  return t == ARRAY || t == ATOM || t == DOT;
}

}  // namespace

/* Entry points ------------------------------------------------------------ */

node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  MasterCompileFlattener_ptr flattener = flattener_of(SymbTable_get_environment(st));
  return flatten_protected(st, [&] { return MasterCompileFlattener_flatten(flattener, st, expr, context); });
}

node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  MasterCompileFlattener_ptr flattener = flattener_of(SymbTable_get_environment(st));
  return flatten_protected(
      st, [&] { return MasterCompileFlattener_flatten_expand_define(flattener, st, expr, context); });
}

// Runs without a region of its own, unlike the two functions above, so an error goes directly to
// the region the caller has set up.
node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, bool expand)
{
  return MasterCompileFlattener_get_definition(flattener_of(SymbTable_get_environment(st)), st, name,
                                               expand ? Flattener_Expand_Def_Mode : Flattener_Get_Def_Mode);
}

/* Constants --------------------------------------------------------------- */

node_ptr compile_flatten_eval_number(MasterCompileFlattener_ptr flattener, SymbTable_ptr st,
                                     node_ptr expr, node_ptr context)
{
  // A new evaluator per call keeps remembered values from outliving it, so a define changed
  // between two calls is evaluated afresh.
  Evaluator evaluator(flattener, st);
  return evaluator.eval(expr, context);
}

node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  if (expr == nullptr) return nullptr;
  node_ptr value =
      compile_flatten_eval_number(flattener_of(SymbTable_get_environment(st)), st, expr, context);
  if (value == nullptr) return nullptr;
  // A result that is no integer or word constant counts as no number: with x a variable, x + 1
  // yields null, and so does TRUE.
  switch (node_get_type(value)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: return value;
    default: return nullptr;
  }
}

int compile_flatten_get_int(node_ptr node)
{
  if (node != nullptr) {
    if (node_get_type(node) == NUMBER) return node_get_int(node);
    // Signed words are read by their unsigned pattern too: an 8-bit signed word holding -1 gives
    // 255.
    if (node_get_type(node) == NUMBER_UNSIGNED_WORD || node_get_type(node) == NUMBER_SIGNED_WORD)
      return static_cast<int>(WordNumber_get_unsigned_value(WORD_NUMBER(car(node))));
  }
  error_unreachable_code();
}

/* Define chains ----------------------------------------------------------- */

node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expr, node_ptr context)
{
  // A round of the loop either moves expr one step closer to what it stands for or ends the chain.
  // Once expr has been flattened or resolved, context is set to null; a context still present
  // after the loop marks an expression that is yet to be flattened.
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errors = errors_of(env);
  bool is_next = false;
  // Defines and parameters followed so far: a chain that comes back to one
  // of them is circular (it would be followed for ever).
  std::unordered_set<node_ptr> followed;

  while (expr != nullptr) {
    const int type = node_get_type(expr);
    if (is_name(expr)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, expr, context);
      if (ResolveSymbol_is_undefined(rs)) {
        expr = Compile_FlattenSexp(st, expr, context);
        context = nullptr;
        break;
      }
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (!is_name(name)) {
        expr = name;
        context = nullptr;
        break;
      }
      if (SymbTable_is_symbol_constant(st, name) || SymbTable_is_symbol_var(st, name) ||
          SymbTable_is_symbol_variable_array(st, name) || SymbTable_is_symbol_function(st, name) ||
          SymbTable_is_symbol_array_define(st, name)) {
        expr = name;
        context = nullptr;
        break;
      }
      const bool is_param = SymbTable_is_symbol_parameter(st, name);
      if (is_param || SymbTable_is_symbol_define(st, name)) {
        // With a := b and b := a, starting from a puts a and then b in the set; on meeting a again
        // insert fails and the circle is reported.
        if (!followed.insert(name).second) ErrorMgr_error_circular(errors, name);
        node_ptr body = is_param ? SymbTable_get_actual_parameter(st, name) : SymbTable_get_define_body(st, name);
        node_ptr ctx = is_param ? SymbTable_get_actual_parameter_context(st, name)
                                : SymbTable_get_define_context(st, name);
        // With a context the body is flattened, which qualifies its names but keeps defines by
        // name, so the next rounds can follow them one at a time. Without one the body goes on as
        // it is.
        if (ctx != nullptr) {
          expr = Compile_FlattenSexp(st, body, ctx);
          context = nullptr;
        }
        else {
          expr = body;
          context = nullptr;
        }
        continue;
      }
      if (node_get_type(name) != ARRAY || SymbTable_is_symbol_declared(st, name)) {
        char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), name);
        std::string printed = text != nullptr ? text : "";
        FREE(text);
        ErrorMgr_rpterr(errors, "\nUnknown (%s) identifier : %s\n",
                        SymbTable_is_symbol_declared(st, name) ? "declared" : "undeclared", printed.c_str());
      }
      expr = Compile_FlattenSexp(st, name, nullptr);
      context = nullptr;
      continue;
    }
    if (type == CONTEXT) {
      expr = Compile_FlattenSexp(st, expr, context);
      context = nullptr;
      continue;
    }
    if (type == NEXT) {
      // The operator is taken off so that the name under it can be followed, and put back after
      // the loop: next(d) with d := x becomes next(x). The context stays, as the operand is still
      // written in it.
      expr = car(expr);
      is_next = true;
      continue;
    }
    break;
  }
  if (is_next) expr = ExprMgr_next(EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)), expr, st);
  // A context is left when the chain never started, as for a + b; the whole expression, a restored
  // next included, is flattened here.
  if (context != nullptr) expr = Compile_FlattenSexp(st, expr, context);
  return expr;
}

/* Word to integer --------------------------------------------------------- */

node_ptr compile_flatten_rewrite_word_toint_cast(TamrixEnv_ptr env, node_ptr expr, SymbType_ptr type)
{
  if (type == nullptr || !SymbType_is_word(type)) return nullptr;
  NodeMgr_ptr nodes = nodes_of(env);
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  const int width = SymbType_get_word_width(type);
  const bool is_signed = SymbType_is_signed_word(type);
  // Bounds the shifts below as well: an unsigned word uses bits 0 to 30 and a signed one sums at
  // most its low 31 bits, so the largest term is 1 << 30.
  if (width > (is_signed ? 32 : 31) || width < 1)
    ErrorMgr_error_out_of_bounds_word_toint_cast(errors_of(env), expr);

  auto fresh = [&](int t, node_ptr l, node_ptr r) { return NodeMgr_new_node(nodes, t, l, r); };
  auto number = [&](int v) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(v), nullptr); };
  auto bit1 = [&](WordNumberValue v) {
    return NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                             NODE_PTR(WordNumberMgr_integer_to_word_number(words, v, 1)), nullptr);
  };
  auto select = [&](int i) { return fresh(BIT_SELECTION, expr, fresh(COLON, number(i), number(i))); };
  // 2 to the i when bit i is 1 (is 0, when negated), else 0.
  auto bit_term = [&](int i, bool negated) {
    node_ptr test = fresh(negated ? NOTEQUAL : EQUAL, select(i), bit1(1));
    return fresh(IFTHENELSE, fresh(COLON, test, number(1 << i)), number(0));
  };
  auto sum = [&](int bits, bool negated) {
    // The unsigned word 101 gives 1 + 0 + 4 = 5. Bit 0 is taken before the loop, so there is a
    // term even when bits is 0.
    node_ptr s = bit_term(0, negated);
    for (int i = 1; i < bits; ++i) s = fresh(PLUS, s, bit_term(i, negated));
    return s;
  };

  if (!is_signed) return sum(width, false);
  // With the sign bit clear the value is the sum of the lower bits. Otherwise q adds up the places
  // of their zeros: in the four-bit word 1101 the low bits 101 have a zero at place 1, so q is 2
  // and the result -3. In a one-bit word the same bit is both sign and term 0, which gives 0 for 0
  // and -1 for 1.
  node_ptr sign_clear = fresh(EQUAL, select(width - 1), bit1(0));
  node_ptr p = sum(width - 1, false);
  node_ptr q = sum(width - 1, true);
  // -q - 1 rather than -(q + 1): q + 1 is 2^31 for the least 32-bit word,
  // which no integer constant holds.
  return fresh(CASE, fresh(COLON, sign_clear, p), fresh(MINUS, fresh(UMINUS, q, nullptr), number(1)));
}

void error_bit_selection_assignment_not_supported(TamrixEnv_ptr env, node_ptr expr)
{
  ErrorMgr_ptr errors = errors_of(env);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  // The report is located through this global, so it is set before the report is opened.
  tamrix_yylineno = node_get_lineno(expr);
  ErrorMgr_start_parsing_err(errors);
  StreamMgr_nprint_error(streams, printer, "Bit selection '%N':\n", expr);
  StreamMgr_print_error(streams, "Error: Current version does not support assignment of bit selections.\n");
  ErrorMgr_finish_parsing_err(errors);
}
