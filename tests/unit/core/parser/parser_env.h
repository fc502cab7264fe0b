// An environment with the packages the readers need (streams with the error
// stream captured, strings, options, errors, nodes, word numbers, the
// interpreter, the preprocessor list and the parser), and helpers that feed
// texts to the readers and write parse trees as s-expressions.
#ifndef QORVY_TESTS_UNIT_CORE_PARSER_PARSER_ENV_H
#define QORVY_TESTS_UNIT_CORE_PARSER_PARSER_ENV_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/utils/TamrixEnv.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "support/framework_env.h"

namespace qorvy_test {

class ParserEnv : public ::testing::Test {
 protected:
  void SetUp() override
  {
    tamrix_yylineno = 0;
    fw.up<kReaderLayer>();
    env = fw.env();
    streams = fw.streams();
    opts = fw.opts();
    errmgr = fw.errmgr();
    errors = fw.capture_errors();
    ASSERT_NE(errors, nullptr);
    // Interactive behaviour: a syntax error fails the parse instead of
    // ending the process.
    unset_batch(opts);
    char dir[] = "/tmp/qorvy_parser_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    scratch = dir;
  }

  void TearDown() override
  {
    fw.down();
    std::string cmd = "rm -rf '" + scratch + "'";
    (void)std::system(cmd.c_str());
    tamrix_yylineno = 0;
  }

 public:
  std::string err() { return FrameworkEnv::read_file(errors); }

  // Writes text into the scratch directory; returns the path.
  std::string file(const std::string &name, const std::string &text)
  {
    std::string path = scratch + "/" + name;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  // Reads a model text; located errors are caught here (false in *completed).
  int read_model_text(const std::string &text, bool *completed = nullptr,
                      const std::string &name = "model.smv")
  {
    std::string path = file(name, text);
    int rc = -1;
    bool done = ErrorMgr_protect(errmgr, [&] { rc = Parser_ReadSMVFromFile(env, path.c_str()); });
    if (completed != nullptr) *completed = done;
    return done ? rc : -1;
  }

  void set_option(const char *name, const char *value)
  {
    ASSERT_TRUE(OptsHandler_set_option_value(opts, name, value)) << name;
  }

  string_ptr str(const char *text)
  {
    UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
    return UStringMgr_find_string(strings, text);
  }

  NodeMgr_ptr nodes() { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

  // An s-expression of the tree, written without recursion so that very
  // deep trees can be shown: leaves as their text, other nodes as
  // (TYPE left right) with "nil" for an absent child.
  std::string sexp(node_ptr root);

  FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  ErrorMgr_ptr errmgr = nullptr;
  FILE *errors = nullptr;
  std::string scratch;
};

const char *type_name(int type);

}  // namespace qorvy_test

#endif
