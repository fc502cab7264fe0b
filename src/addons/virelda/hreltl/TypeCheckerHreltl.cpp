// Type classes of HRELTL expressions against the declarations of one
// specification, with the error reports of ill-typed expressions.
#include "addons/virelda/hreltl/hreltl.h"

#include <vector>

#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

struct TypeCheckerHreltl_TAG {
  Hreltl_ptr spec;
  int depth = 0;
  // Set when the last exit came from a kind or name this checker does not
  // type (no report printed).
  bool unhandled = false;
};

namespace {

// Recursion is bounded: a deeper expression is refused with a message.
const int kMaxDepth = 2000;

struct Ctx {
  TypeCheckerHreltl_ptr self;
  TamrixEnv_ptr env;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  ErrorMgr_ptr errmgr;
};

node_ptr shared(TamrixEnv_ptr env, int kind)
{
  return NodeMgr_find_node((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), kind, nullptr,
                           nullptr);
}

[[noreturn]] void fail_two(Ctx &c, node_ptr e, node_ptr a, node_ptr b)
{
  FILE *err = StreamMgr_get_error_stream(c.streams);
  StreamMgr_nprint_error(c.streams, c.printer,
                         "Type Checking Error at line %d.\nOffending expression is:\n%N\nLeft type is ",
                         node_get_lineno(e), e);
  Hreltl_print_node(c.self->spec, err, a);
  std::fputs(" and right type is ", err);
  Hreltl_print_node(c.self->spec, err, b);
  std::fputs("\n", err);
  ErrorMgr_tamrix_exit(c.errmgr, 1);
}

[[noreturn]] void fail_one(Ctx &c, node_ptr e, node_ptr a)
{
  FILE *err = StreamMgr_get_error_stream(c.streams);
  StreamMgr_nprint_error(c.streams, c.printer,
                         "Type Checking Error at line %d.\nOffending expression is:\n%N\nOperand type is ",
                         node_get_lineno(e), e);
  Hreltl_print_node(c.self->spec, err, a);
  std::fputs("\n", err);
  ErrorMgr_tamrix_exit(c.errmgr, 1);
}

bool is_numeric(node_ptr t)
{
  const int k = node_get_type(t);
  return k == INTEGER || k == REAL || k == CONTINUOUS;
}

node_ptr check(Ctx &c, node_ptr e);

// A tree with a missing operand (as a normaliser without the HRELTL kinds
// leaves it) is refused rather than walked.
[[noreturn]] void fail_missing(Ctx &c, node_ptr parent)
{
  // The malformed tree is not printed: the printers walk it as well.
  if (parent != nullptr)
    StreamMgr_print_error(c.streams, "Type Checking Error at line %d.\nAn expression has a missing operand.\n",
                          node_get_lineno(parent));
  else
    StreamMgr_print_error(c.streams, "Type Checking Error: missing expression.\n");
  ErrorMgr_tamrix_exit(c.errmgr, 1);
}

node_ptr check_in(Ctx &c, node_ptr e, node_ptr parent = nullptr)
{
  if (e == nullptr) {
    c.self->depth = 0;
    fail_missing(c, parent);
  }
  if (++c.self->depth > kMaxDepth) {
    c.self->depth = 0;
    StreamMgr_print_error(c.streams, "Type Checking Error: expression nested deeper than %d.\n",
                          kMaxDepth);
    ErrorMgr_tamrix_exit(c.errmgr, 1);
  }
  node_ptr t = check(c, e);
  --c.self->depth;
  return t;
}

// A binary node of an associative operator (a unary PLUS or TIMES, with no
// right operand, is not).
bool is_chain_node(node_ptr n)
{
  const int k = node_get_type(n);
  if (k == PLUS || k == TIMES) return cdr(n) != nullptr;
  return k == AND || k == OR || k == XOR || k == XNOR || k == IFF;
}

// The type of one node of a chain from the types of its two operands, with
// the report the recursive check gives for that node.
node_ptr chain_step(Ctx &c, node_ptr e, node_ptr a, node_ptr b)
{
  const int k = node_get_type(e);
  if (k == PLUS || k == TIMES) {
    node_ptr g = Hreltl_get_greater_type(c.env, a, b);
    if (g == nullptr || !is_numeric(g)) fail_two(c, e, a, b);
    return g;
  }
  node_ptr boolean = shared(c.env, BOOLEAN);
  if (a != boolean || b != boolean) fail_two(c, e, a, b);
  return boolean;
}

// Nodes of one associative operator nested in each other are one list of
// operands to the user (a parsed a & b & ... is a deep binary tree): they
// are walked with an explicit stack, left operand first as the recursive
// check does, and only the operands of other kinds count a nesting level.
node_ptr check_chain(Ctx &c, node_ptr e)
{
  const int kind = node_get_type(e);
  struct Frame {
    node_ptr n;
    int done;  // operands typed so far
  };
  std::vector<Frame> stack{{e, 0}};
  std::vector<node_ptr> types;
  while (!stack.empty()) {
    Frame &f = stack.back();
    if (f.done == 2) {
      node_ptr b = types.back();
      types.pop_back();
      node_ptr a = types.back();
      types.pop_back();
      node_ptr n = f.n;
      stack.pop_back();
      types.push_back(chain_step(c, n, a, b));
      continue;
    }
    node_ptr operand = f.done == 0 ? car(f.n) : cdr(f.n);
    node_ptr parent = f.n;
    ++f.done;
    if (operand != nullptr && node_get_type(operand) == kind && is_chain_node(operand)) stack.push_back({operand, 0});
    else types.push_back(check_in(c, operand, parent));
  }
  return types.back();
}

node_ptr check(Ctx &c, node_ptr e)
{
  TamrixEnv_ptr env = c.env;
  if (is_chain_node(e)) return check_chain(c, e);
  node_ptr boolean = shared(env, BOOLEAN);
  Hreltl_ptr spec = c.self->spec;
  switch (node_get_type(e)) {
    case TRUE: case FALSE: return boolean;
    case NUMBER: return shared(env, INTEGER);
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: return shared(env, REAL);
    case ATOM: case DOT: {
      node_ptr t = Hreltl_get_type(spec, e);
      if (t != nullptr) return Hreltl_canonize_type(env, t);
      node_ptr body = Hreltl_get_define_body(spec, e);
      if (body != nullptr) return Hreltl_canonize_type(env, check_in(c, body, e));
      c.self->unhandled = true;
      ErrorMgr_tamrix_exit(c.errmgr, 1);
    }
    case ARRAY: {
      node_ptr t = Hreltl_get_type(spec, e);
      if (t != nullptr) return t;
      // An element of a declared array has the array's element type.
      t = Hreltl_get_type(spec, car(e));
      if (t == nullptr) {
        c.self->unhandled = true;
        ErrorMgr_tamrix_exit(c.errmgr, 1);
      }
      if (node_get_type(t) == ARRAY && car(t) != nullptr && node_get_type(car(t)) == TWODOTS)
        return Hreltl_canonize_type(env, cdr(t));
      return t;
    }
    case CASE: case IFTHENELSE: {
      node_ptr arm = car(e);
      if (arm == nullptr) fail_missing(c, e);
      node_ptr cond = check_in(c, car(arm), e);
      node_ptr value = check_in(c, cdr(arm), e);
      if (cdr(e) != nullptr && node_get_type(cdr(e)) == FAILURE) return value;
      if (cond != boolean) fail_one(c, car(arm), cond);
      node_ptr rest = check_in(c, cdr(e), e);
      node_ptr g = Hreltl_get_greater_type(env, value, rest);
      if (g == nullptr) fail_two(c, e, value, rest);
      return g;
    }
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case S: case U: {
      node_ptr a = check_in(c, car(e), e), b = check_in(c, cdr(e), e);
      if (a != boolean || b != boolean) fail_two(c, e, a, b);
      return boolean;
    }
    case NOT: case X: case G: case F: case Y: case H: case O: {
      node_ptr a = check_in(c, car(e), e);
      if (a != boolean) fail_one(c, e, a);
      return boolean;
    }
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: {
      node_ptr a = check_in(c, car(e), e), b = check_in(c, cdr(e), e);
      node_ptr g = Hreltl_get_greater_type(env, a, b);
      const int k = node_get_type(e);
      if (g == nullptr || (k != EQUAL && k != NOTEQUAL && !is_numeric(g))) fail_two(c, e, a, b);
      return boolean;
    }
    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      node_ptr a = check_in(c, car(e), e);
      node_ptr b = cdr(e) != nullptr ? check_in(c, cdr(e), e) : a;
      node_ptr g = Hreltl_get_greater_type(env, a, b);
      if (g == nullptr || !is_numeric(g)) fail_two(c, e, a, b);
      return g;
    }
    case UMINUS: {
      node_ptr a = check_in(c, car(e), e);
      if (!is_numeric(a)) fail_one(c, e, a);
      return a;
    }
    case NEXT: case HRELTL_DER: return check_in(c, car(e), e);
    case HRELTL_TIME_UNTIL: {
      node_ptr a = check_in(c, car(e), e);
      if (a != boolean) fail_one(c, e, a);
      return shared(env, CONTINUOUS);
    }
    default:
      // Unhandled kinds end the check without a report of their own.
      c.self->unhandled = true;
      ErrorMgr_tamrix_exit(c.errmgr, 1);
  }
}

}  // namespace

TypeCheckerHreltl_ptr TypeCheckerHreltl_create(Hreltl_ptr spec)
{
  TypeCheckerHreltl_ptr self = new TypeCheckerHreltl_TAG();
  self->spec = spec;
  return self;
}

void TypeCheckerHreltl_destroy(TypeCheckerHreltl_ptr self) { delete self; }

node_ptr TypeCheckerHreltl_check_expr(TypeCheckerHreltl_ptr self, node_ptr expr)
{
  TamrixEnv_ptr env = Hreltl_get_environment(self->spec);
  Ctx c{self, env, (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER),
        MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
        (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER)};
  self->depth = 0;
  self->unhandled = false;
  return check_in(c, expr);
}

bool TypeCheckerHreltl_check_hreltl(TypeCheckerHreltl_ptr self)
{
  bool reported = false;
  TamrixEnv_ptr env = Hreltl_get_environment(self->spec);
  ErrorMgr_ptr errmgr = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  bool ok = true;
  // The first ill-typed define ends the defines; the first ill-typed
  // constraint ends the check.
  for (node_ptr l = Hreltl_get_defines(self->spec); l != nullptr && ok; l = cdr(l)) {
    ok = ErrorMgr_protect(errmgr, [&] {
      (void)TypeCheckerHreltl_check_expr(self, Hreltl_get_define_body(self->spec, car(l)));
    });
    if (!ok && !self->unhandled) reported = true;
  }
  bool constraints_ok = true;
  node_ptr boolean = shared(env, BOOLEAN);
  for (node_ptr l = Hreltl_get_constraints(self->spec); l != nullptr && constraints_ok; l = cdr(l)) {
    self->unhandled = false;
    constraints_ok = ErrorMgr_protect(errmgr, [&] {
      node_ptr t = TypeCheckerHreltl_check_expr(self, car(l));
      // A constraint is a formula: a term in its place is refused here
      // rather than by the engines.
      if (t != boolean) {
        Ctx c{self, env, (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER),
              MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), errmgr};
        fail_one(c, car(l), t);
      }
    });
    if (!constraints_ok && !self->unhandled) reported = true;
  }
  return !reported;
}
