// A started framework with a model layer of declared variables, the error
// stream captured, node builders and a small evaluator of constraints over
// integer assignments (for checking rewritten formulas against the
// originals).
#ifndef QORVY_TESTS_UNIT_CORE_WFF_FORMULAS_FORMULA_ENV_H
#define QORVY_TESTS_UNIT_CORE_WFF_FORMULAS_FORMULA_ENV_H

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "support/framework_env.h"
#include "core/node/node_errors.h"

namespace qorvy_test {

// Gives each test a started framework with one symbol layer to declare variables in, node
// builders, and an integer evaluator that works without the code under test. SetUp fetches the
// managers and creates the layer, the variable helpers declare into that layer, and the builders
// combine the resulting nodes into formulas. The evaluator looks variables up by node pointer, so
// an assignment must use the same nodes as the formula, and equivalent() drives it over a whole
// range of values to compare two formulas.
class FormulaEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    fw.up_started();
    env = fw.env();
    nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    streams = fw.streams();
    errors = fw.capture_errors();
    ASSERT_NE(errors, nullptr);
    // Created last, so it stays null if the assertion above fails; a fatal failure in SetUp makes
    // GoogleTest skip the test body.
    layer = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  }

  void TearDown() override
  {
    fw.down();
  }

  // Death tests report on the real error stream.
  void errors_to_stderr() { StreamMgr_set_error_stream(streams, stderr); }

  std::string err() { return FrameworkEnv::read_file(errors); }

  SymbTable_ptr table() { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }
  // Builds the name without declaring it. Tests use this directly when they need a symbol that the
  // symbol table does not know.
  node_ptr name(const char *n) { return NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, n)); }
  node_ptr bool_var(const char *n)
  {
    node_ptr v = name(n);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    return v;
  }
  node_ptr int_var(const char *n)
  {
    node_ptr v = name(n);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
    return v;
  }
  node_ptr input_var(const char *n)
  {
    node_ptr v = name(n);
    SymbLayer_declare_input_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
    return v;
  }
  node_ptr frozen_var(const char *n)
  {
    node_ptr v = name(n);
    SymbLayer_declare_frozen_var(layer, v, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
    return v;
  }

  node_ptr tt() { return ExprMgr_true(exprs); }
  node_ptr ff() { return ExprMgr_false(exprs); }
  node_ptr num(int v) { return ExprMgr_number(exprs, v); }
  node_ptr node(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr neg(node_ptr a) { return node(NOT, a); }
  node_ptr conj(node_ptr a, node_ptr b) { return node(AND, a, b); }
  node_ptr eq(node_ptr a, node_ptr b) { return node(EQUAL, a, b); }
  node_ptr next(node_ptr a) { return node(NEXT, a); }
  node_ptr at(node_ptr a, int t) { return node(ATTIME, a, num(t)); }
  node_ptr plus(node_ptr a, node_ptr b) { return node(PLUS, a, b); }
  // The condition and its value share a COLON node on the left and the rest sits on the right, so
  // another ite() as e forms a chain of cases.
  node_ptr ite(node_ptr c, node_ptr t, node_ptr e) { return node(CASE, node(COLON, c, t), e); }
  node_ptr failure(FailureKind kind)
  {
    return ErrorMgr_failure_make(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                                 "case conditions are not exhaustive", kind, 3);
  }

  // Values of variables (and of next(v), keyed by the NEXT node).
  typedef std::map<node_ptr, int> Assignment;

  // Yields 0 or 1 for logical operators and relations, and a plain integer for numbers, variables
  // and sums. Logical operators short-circuit as in C++, so a variable missing from the assignment
  // throws only if evaluation gets to it.
  int eval(node_ptr e, const Assignment &a)
  {
    // A null expression counts as true, as an empty constraint does.
    if (e == nullptr) return 1;
    switch (node_get_type(e)) {
    case TRUE: return 1;
    case FALSE: return 0;
    case NUMBER: return node_get_int(e);
    // NEXT is looked up as a whole and its operand is not evaluated: next(x) needs its own entry,
    // separate from that of x.
    case DOT: case NEXT: {
      auto it = a.find(e);
      if (it == a.end()) throw std::runtime_error("unassigned variable");
      return it->second;
    }
    case NOT: return !eval(car(e), a);
    case AND: return eval(car(e), a) && eval(cdr(e), a);
    case OR: return eval(car(e), a) || eval(cdr(e), a);
    case IMPLIES: return !eval(car(e), a) || eval(cdr(e), a);
    case IFF: case EQUAL: return eval(car(e), a) == eval(cdr(e), a);
    case NOTEQUAL: case XOR: return eval(car(e), a) != eval(cdr(e), a);
    case XNOR: return eval(car(e), a) == eval(cdr(e), a);
    case GT: return eval(car(e), a) > eval(cdr(e), a);
    case LT: return eval(car(e), a) < eval(cdr(e), a);
    case GE: return eval(car(e), a) >= eval(cdr(e), a);
    case LE: return eval(car(e), a) <= eval(cdr(e), a);
    case PLUS: return eval(car(e), a) + eval(cdr(e), a);
    case SETIN: return in_set(eval(car(e), a), cdr(e), a);
    case EQDEF: return in_set(eval(car(e), a), cdr(e), a);
    case CASE: case IFTHENELSE:
      return eval(car(car(e)), a) ? eval(cdr(car(e)), a) : eval(cdr(e), a);
    default: throw std::runtime_error("operator outside the evaluator");
    }
  }

  // Walks a tree of UNION nodes down to its members and evaluates each until one matches. For v =
  // 3 and the set 1 union (3 union 5), the left member fails and the nested union succeeds at 3. A
  // set without UNION is a single value.
  bool in_set(int v, node_ptr s, const Assignment &a)
  {
    if (node_get_type(s) == UNION) return in_set(v, car(s), a) || in_set(v, cdr(s), a);
    return v == eval(s, a);
  }

  // Whether f and g agree on every assignment of the keys to lo..hi.
  bool equivalent(node_ptr f, node_ptr g, const std::vector<node_ptr> &keys, int lo, int hi)
  {
    Assignment a;
    for (node_ptr k : keys) a[k] = lo;
    // Counts through the assignments like an odometer whose first key turns fastest. With three
    // keys over 0..1 it goes 000, 100, 010, 110 and so on, eight comparisons in all. The keys must
    // be distinct, as a repeated one would make two digits share a map entry.
    for (;;) {
      // The negations reduce both results to truth values, so 1 and 2 count as agreeing.
      if (!eval(f, a) != !eval(g, a)) return false;
      size_t i = 0;
      for (; i < keys.size(); ++i) {
        if (++a[keys[i]] <= hi) break;
        a[keys[i]] = lo;
      }
      // Each key has wrapped back to lo, so the whole range has been compared. With no keys this
      // holds after one comparison.
      if (i == keys.size()) return true;
    }
  }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
  ExprMgr_ptr exprs = nullptr;
  StreamMgr_ptr streams = nullptr;
  SymbLayer_ptr layer = nullptr;
  FILE *errors = nullptr;
};

}  // namespace qorvy_test

#endif
