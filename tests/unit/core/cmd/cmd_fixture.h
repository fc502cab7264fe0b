// An environment with just what the interpreter needs (streams, logger,
// strings, options, error manager, interpreter) and a probe command "t"
// that records the words it is called with.
#ifndef QORVY_TESTS_CORE_CMD_CMD_FIXTURE_H
#define QORVY_TESTS_CORE_CMD_CMD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "support/framework_env.h"

class CmdTest : public ::testing::Test {
 protected:
  static std::vector<std::vector<std::string>> &calls()
  {
    static std::vector<std::vector<std::string>> c;
    return c;
  }

  static int probe(TamrixEnv_ptr, int argc, char **argv)
  {
    calls().emplace_back(argv, argv + argc);
    return 0;
  }

  void SetUp() override
  {
    calls().clear();
    fw.up<qorvy_test::kCommands>();
    env = fw.env();
    streams = fw.streams();
    opts = fw.opts();
    err_file = fw.capture_errors(qorvy_test::FrameworkEnv::Release::detach_and_close);
    out_file = fw.capture_output(qorvy_test::FrameworkEnv::Release::detach_and_close);
    Cmd_CommandAdd(env, "t", probe, 0, true);
  }

  void TearDown() override { fw.down(); }

  // The text so far; the next writes start again at the beginning.
  static std::string read_all(FILE *f)
  {
    std::string text = qorvy_test::FrameworkEnv::read_file(f);
    std::rewind(f);
    return text;
  }

  std::string err() { return read_all(err_file); }
  std::string out() { return read_all(out_file); }

  void add_alias(const std::string &name, const std::vector<std::string> &words)
  {
    CmdAliasEntry *alias = ALLOC(CmdAliasEntry, 1);
    alias->name = util_strsav(name.c_str());
    alias->argc = static_cast<int>(words.size());
    alias->argv = ALLOC(char *, words.size());
    for (size_t i = 0; i < words.size(); ++i) alias->argv[i] = util_strsav(words[i].c_str());
    avl_insert(cmd_alias_table(env), alias->name, alias);
  }

  void add_history(const std::string &line)
  {
    array_insert_last(char *, cmd_history(env), util_strsav(line.c_str()));
  }

  void set_user_option(const char *name, const char *value)
  {
    if (OptsHandler_is_option_registered(opts, name))
      OptsHandler_set_option_value(opts, name, value);
    else
      OptsHandler_register_user_option(opts, name, value);
  }

  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  FILE *err_file = nullptr;
  FILE *out_file = nullptr;
};

using Words = std::vector<std::string>;
using Calls = std::vector<Words>;

#endif
