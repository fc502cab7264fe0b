// A started framework (expression manager and main symbol table made at
// start-up) with the error stream captured, and node builders.
#ifndef QORVY_TESTS_UNIT_CORE_WFF_EXPR_ENV_H
#define QORVY_TESTS_UNIT_CORE_WFF_EXPR_ENV_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/wff/ExprMgr.h"
#include "support/framework_env.h"

namespace qorvy_test {

// Brings up a started framework for each test and offers short helpers that build expression nodes
// in it. SetUp starts the framework first, because the environment, node manager and expression
// manager are all fetched from it, and then has the error stream captured so that err() can read
// back what was reported. The helpers work through those cached pointers, so they may be called
// only between SetUp and TearDown.
class ExprEnv : public ::testing::Test {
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
  }

  void TearDown() override
  {
    fw.down();
  }

  std::string err() { return FrameworkEnv::read_file(errors); }

  node_ptr T() { return ExprMgr_true(exprs); }
  node_ptr F() { return ExprMgr_false(exprs); }
  node_ptr var(const char *name) { return NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, name)); }
  node_ptr num(int v) { return ExprMgr_number(exprs, v); }
  node_ptr node(int type, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nodes, type, l, r); }
  node_ptr neg(node_ptr a) { return node(NOT, a); }
  // The sign picks only the node type: value and width make the word number the same way in both
  // cases. The word number goes in the left child slot, hence the cast, and must not be walked as
  // an expression node.
  node_ptr word(uint64_t value, int width, bool is_signed = false)
  {
    WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, value, width);
    return node(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(w));
  }
  SymbTable_ptr table() { return SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)); }

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
  ExprMgr_ptr exprs = nullptr;
  StreamMgr_ptr streams = nullptr;
  FILE *errors = nullptr;
};

}  // namespace qorvy_test

#endif
