// An environment with the packages the error manager needs, its error
// stream captured in a temporary file.
#ifndef QORVY_TESTS_UNIT_CORE_UTILS_ERROR_ERROR_ENV_H
#define QORVY_TESTS_UNIT_CORE_UTILS_ERROR_ERROR_ENV_H

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/cinit/TamrixCore.h"
#include "core/cinit/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"

namespace qorvy_test {

class ErrorEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    tamrix_yylineno = 0;
    env = TamrixEnv_create();
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
    opts = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
    errmgr = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
    errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    StreamMgr_set_error_stream(streams, errors);
  }

  void TearDown() override
  {
    StreamMgr_set_error_stream(streams, stderr);
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
    tamrix_yylineno = 0;
  }


 public:
  // What was printed on the error stream so far.
  std::string err()
  {
    FILE *file = StreamMgr_get_error_stream(streams);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), file)) > 0) text.append(buf, n);
    return text;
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
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
};

}  // namespace qorvy_test

#endif
