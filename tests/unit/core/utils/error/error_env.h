// An environment with the packages the error manager needs, its error
// stream captured in a temporary file.
#ifndef QORVY_TESTS_UNIT_CORE_UTILS_ERROR_ERROR_ENV_H
#define QORVY_TESTS_UNIT_CORE_UTILS_ERROR_ERROR_ENV_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace qorvy_test {

class ErrorEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    tamrix_yylineno = 0;
    // Nodes alone: the error manager needs no sets or word numbers.
    fw.up<kNodes>();
    env = fw.env();
    streams = fw.streams();
    opts = fw.opts();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    ASSERT_NE(errors, nullptr);
  }

  void TearDown() override
  {
    fw.down();
    tamrix_yylineno = 0;
  }


 public:
  // What was printed on the error stream so far.
  std::string err()
  {
    return FrameworkEnv::read_file(StreamMgr_get_error_stream(streams));
  }

  NodeMgr_ptr nodes() { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

  node_ptr atom(const char *name)
  {
    UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    return NodeMgr_find_node(nodes(), ATOM,
                             (node_ptr)UStringMgr_find_string(strings, name), nullptr);
  }

  // A shared atom made while the scanner is at the given line.
  node_ptr lined_atom(const char *name, int line)
  {
    int saved = tamrix_yylineno;
    tamrix_yylineno = line;
    node_ptr n = atom(name);
    tamrix_yylineno = saved;
    return n;
  }

  node_ptr node(int type, node_ptr left, node_ptr right = nullptr)
  {
    return NodeMgr_find_node(nodes(), type, left, right);
  }


 protected:
  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
};

}  // namespace qorvy_test

#endif
