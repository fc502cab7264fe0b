// An environment with the interpreter, the built-in commands and set/unset,
// its streams captured in temporary files, and a probe command "t" that
// records the words it is called with.
#ifndef QORVY_TESTS_SHELL_CMD_SHELL_FIXTURE_H
#define QORVY_TESTS_SHELL_CMD_SHELL_FIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/cmd/cmdInt.h"
#include "core/compile/compile.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "shell/cmd/cmdCmd.h"
#include "shell/cmd/optCmd.h"
#include "support/framework_env.h"

using Words = std::vector<std::string>;

class ShellTest : public ::testing::Test {
 protected:
  static std::vector<Words> &calls()
  {
    static std::vector<Words> c;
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
    // The compile status alone: whether a model has been read.
    cmps = cmp_struct_init();
    Cmd_init_cmd(env);
    Opt_Cmd_init(env);
    streams = fw.streams();
    opts = fw.opts();
    err_file = fw.capture_errors(qorvy_test::FrameworkEnv::Release::detach_and_close);
    out_file = fw.capture_output(qorvy_test::FrameworkEnv::Release::detach_and_close);
    Cmd_CommandAdd(env, "t", probe, 0, true);
  }

  void TearDown() override
  {
    // The streams go back before the shell commands quit; a file a test
    // let the stream close (its pointer cleared) is not closed again.
    if (err_file == nullptr) fw.disown_errors();
    if (out_file == nullptr) fw.disown_output();
    fw.restore_streams();
    err_file = out_file = nullptr;
    Cmd_quit_cmd(env);
    cmp_struct_quit(cmps);
    cmps = nullptr;
    fw.down();
  }

  static std::string read_all(FILE *f) { return qorvy_test::FrameworkEnv::read_file(f); }

  // The text written since the last call (the file is emptied).
  static std::string take(FILE *f)
  {
    std::string text = read_all(f);
    std::rewind(f);
    (void)!ftruncate(fileno(f), 0);
    return text;
  }

  std::string err() { return take(err_file); }
  std::string out() { return take(out_file); }

  int run(const std::string &line) { return Cmd_CommandExecute(env, line.c_str()); }

  void add_history(const std::string &line)
  {
    array_insert_last(char *, cmd_history(env), util_strsav(line.c_str()));
  }

  std::string option(const char *name)
  {
    char *text = OptsHandler_get_string_representation_option_value(opts, name);
    std::string value = text != nullptr ? text : "<unregistered>";
    MMfree(text);
    return value;
  }

  // A file in a fresh temporary directory, removed with the fixture.
  std::string temp_path(const std::string &name)
  {
    if (dir.empty()) {
      char tmpl[] = "/tmp/qorvy-shell-XXXXXX";
      dir = mkdtemp(tmpl);
    }
    std::string path = dir + "/" + name;
    made.push_back(path);
    return path;
  }

  std::string write_file(const std::string &name, const std::string &text)
  {
    const std::string path = temp_path(name);
    FILE *f = std::fopen(path.c_str(), "w");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
  }

  ~ShellTest() override
  {
    for (const std::string &p : made) std::remove(p.c_str());
    if (!dir.empty()) std::remove(dir.c_str());
  }

  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  StreamMgr_ptr streams = nullptr;
  OptsHandler_ptr opts = nullptr;
  FILE *err_file = nullptr;
  FILE *out_file = nullptr;
  std::string dir;
  std::vector<std::string> made;
};

#endif
