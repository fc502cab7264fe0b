// A started framework with a model layer, typed declarations, option
// switches and the type checker of the main symbol table.
#ifndef QORVY_TESTS_UNIT_CORE_COMPILE_TYPE_CHECKING_TC_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_COMPILE_TYPE_CHECKING_TC_FIXTURE_H

#include <initializer_list>
#include <string>

#include "../../wff/expr_env.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"

namespace qorvy_test {

// Gives type checker tests a running environment with one layer named model, short ways to declare
// typed variables in it, and builders for the nodes they check. The declare helpers return the
// variable's name node, which tests then put into expressions for type_of() or wellformed(). Both
// go to the checker owned by the symbol table, so what it remembers carries over between calls in
// a test.
class TcEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    // Nodes take their line number from this global, so zero keeps a line out of the expected
    // error headers.
    tamrix_yylineno = 0;
    model = SymbTable_create_layer(table(), "model", SYMB_LAYER_POS_DEFAULT);
  }
  void TearDown() override
  {
    tamrix_yylineno = 0;
    ExprEnv::TearDown();
  }

  OptsHandler_ptr opts() { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
  TypeChecker_ptr tc() { return SymbTable_get_type_checker(table()); }
  // Passes a null context, so names are looked up at the top level and not inside a module
  // instance.
  SymbType_ptr type_of(node_ptr e) { return TypeChecker_get_expression_type(tc(), e, nullptr); }
  bool wellformed(node_ptr e) { return TypeChecker_is_specification_wellformed(tc(), e); }

  node_ptr declare(const char *name, SymbTypeTag tag, node_ptr body = nullptr)
  {
    node_ptr v = var(name);
    SymbLayer_declare_state_var(model, v, SymbType_create(env, tag, body));
    return v;
  }
  node_ptr boolean(const char *name) { return declare(name, SYMB_TYPE_BOOLEAN); }
  node_ptr integer(const char *name) { return declare(name, SYMB_TYPE_INTEGER); }
  node_ptr uword(const char *name, int width) { return declare(name, SYMB_TYPE_UNSIGNED_WORD, num(width)); }
  node_ptr sword(const char *name, int width) { return declare(name, SYMB_TYPE_SIGNED_WORD, num(width)); }
  node_ptr list(std::initializer_list<node_ptr> items)
  {
    node_ptr res = nullptr;
    // Conses from the last item to the first, so the list reads in the order given; an empty
    // initializer yields null.
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) res = NodeMgr_cons(nodes, *it, res);
    return res;
  }
  node_ptr colon(node_ptr a, node_ptr b) { return node(COLON, a, b); }
  node_ptr case2(node_ptr c, node_ptr v1, node_ptr v2)
  {
    // The second condition is TRUE and the chain ends in a FAILURE node, the form of a case
    // without a further default.
    return node(CASE, colon(c, v1), node(CASE, colon(T(), v2), node(FAILURE, nullptr)));
  }
  node_ptr real(const char *text) { return node(NUMBER_REAL, sym_intern(env, text)); }
  node_ptr sym(const char *name) { return var(name); }

  SymbLayer_ptr model = nullptr;
};

}  // namespace qorvy_test

#endif
