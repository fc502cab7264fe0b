// An environment with the core packages the expression layer needs: streams
// (error stream captured), strings, options, errors, nodes, sets and word
// numbers.
#ifndef QORVY_TESTS_UNIT_CORE_NODE_NODE_ENV_H
#define QORVY_TESTS_UNIT_CORE_NODE_NODE_ENV_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace qorvy_test {

// Starts the node layer of the framework for each test and offers short builders for strings,
// nodes and words. SetUp copies the handles out of fw, so they are valid only until TearDown takes
// the framework down. The helpers atom, num, node and word look nodes up in the shared table, so
// equal arguments give the same pointer and tests can compare expressions with ==; priv goes
// around that table.
class NodeEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // This global outlives the environment, so it is reset before and after each test to keep one
    // test's line number out of the next.
    tamrix_yylineno = 0;
    fw.up<kNodeLayer>();
    env = fw.env();
    streams = fw.streams();
    opts = fw.opts();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    // A fatal failure in SetUp keeps the test body from running without a captured error stream.
    ASSERT_NE(errors, nullptr);
  }

  void TearDown() override
  {
    fw.down();
    tamrix_yylineno = 0;
  }

 public:
  // What was printed on the error stream so far.
  std::string err() { return FrameworkEnv::read_file(errors); }

  NodeMgr_ptr nodes() { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
  WordNumberMgr_ptr words()
  {
    return WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  }
  MasterPrinter_ptr printer(const char *key = ENV_WFF_PRINTER)
  {
    return MASTER_PRINTER(TamrixEnv_get_value(env, key));
  }

  string_ptr str(const char *text)
  {
    UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    return UStringMgr_find_string(strings, text);
  }

  // Shared leaves and nodes.
  node_ptr atom(const char *name, int instance = 0)
  {
    // The instance number is part of the key: atom("x") and atom("x", 3) are different nodes.
    return NodeMgr_find_node(nodes(), ATOM, (node_ptr)str(name),
                             NODE_FROM_INT(instance));
  }
  node_ptr num(int value)
  {
    return NodeMgr_find_node(nodes(), NUMBER, NODE_FROM_INT(value), nullptr);
  }
  node_ptr node(int type, node_ptr left, node_ptr right = nullptr)
  {
    return NodeMgr_find_node(nodes(), type, left, right);
  }
  // A private node.
  node_ptr priv(int type, node_ptr left, node_ptr right = nullptr)
  {
    return NodeMgr_new_node(nodes(), type, left, right);
  }
  node_ptr word(const char *literal, bool is_signed = false)
  {
    char *error = nullptr;
    WordNumber_ptr w =
        WordNumberMgr_parsed_string_to_word_number(words(), literal, &error);
    EXPECT_NE(w, nullptr) << literal << ": " << (error ? error : "");
    // The flag alone selects the node type and is not compared with the literal, so a literal such
    // as 0sd8_3 needs true.
    return node(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
                (node_ptr)w);
  }

  // The text of a node printed by the master under key.
  std::string text(node_ptr n, const char *key = ENV_WFF_PRINTER)
  {
    // The returned string belongs to the caller and is freed after copying. A null result is
    // reported and becomes an empty text, since std::string cannot be built from null.
    char *s = sprint_node(printer(key), n);
    EXPECT_NE(s, nullptr);
    std::string res = s != nullptr ? s : "";
    std::free(s);
    return res;
  }

 protected:
  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;

 public:
  // Lets code outside the class, such as the row builders of the printer tests, reach the
  // protected error manager.
  ErrorMgr_ptr errmgr_() { return errmgr; }

 protected:
  FILE *errors = nullptr;
};

}  // namespace qorvy_test

#endif
