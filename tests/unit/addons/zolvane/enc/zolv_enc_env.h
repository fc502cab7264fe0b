// A started framework with a model read, flattened, encoded and built from
// SMV text, and the helpers the encoder tests share: expressions parsed from
// text, encoders over the model's BDD encoder, errors caught.
#ifndef QORVY_TESTS_UNIT_ADDONS_ZOLVANE_ENC_ZOLV_ENC_ENV_H
#define QORVY_TESTS_UNIT_ADDONS_ZOLVANE_ENC_ZOLV_ENC_ENV_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../core/wff/expr_env.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/zolvane.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"

namespace qorvy_test {

class ZolvEncEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    if (!TamrixEnv_has_flag(env, "zolvane_initialized")) Zolvane_init(env);
  }
  void TearDown() override
  {
    for (ZolvEnc_ptr e : encoders) ZolvEnc_destroy(e);
    encoders.clear();
    if (!path.empty()) std::remove(path.c_str());
    ExprEnv::TearDown();
  }
  void build(const char *model)
  {
    char tmpl[] = "/tmp/qorvy-zenc-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path = tmpl;
    FILE *f = std::fopen(path.c_str(), "w");
    std::fputs(model, f);
    std::fclose(f);
    ASSERT_EQ(Cmd_CommandExecute(env, ("read_model -i " + path).c_str()), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "flatten_hierarchy"), 0) << err();
    ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << err();
  }
  BddEnc_ptr bdd() { return BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)); }
  ZolvEnc_ptr encoder()
  {
    ZolvEnc_ptr e = zolv_bmc_new_encoder(bdd());
    encoders.push_back(e);
    return e;
  }
  // A flattened expression parsed from text (next allowed).
  node_ptr parse(const std::string &text)
  {
    node_ptr e = Compile_compile_nextwff_from_string(env, table(), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << err();
    if (e == nullptr) return nullptr;
    node_ptr flat = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { flat = Compile_FlattenSexp(table(), e, nullptr); }))
        << text << "\n" << err();
    return flat;
  }
  std::string print(node_ptr n)
  {
    MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
    char *s = sprint_node(wff, n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  static std::string repr(zolv_term t)
  {
    char *s = zolv_term_repr(t);
    std::string r = s != nullptr ? s : "(null)";
    zolv_free(s);
    return r;
  }
  // Runs work; true when it raised an error of the error manager.
  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(fw.errmgr(), work);
  }

  // Runs a program (no shell) and gives its standard output, or "absent"
  // when it cannot be run.
  static std::string run_program(std::vector<std::string> argv)
  {
    int pipefd[2];
    if (pipe(pipefd) != 0) return "absent";
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(pipefd[1], 1);
      close(pipefd[0]);
      close(pipefd[1]);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "absent";
    return out;
  }
  // Runs z3 on a script; its standard output, or "absent".
  static std::string run_z3(const std::string &script)
  {
    char tmpl[] = "/tmp/qorvy-zenc-z3-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return "absent";
    FILE *f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::string out = run_program({"z3", tmpl});
    std::remove(tmpl);
    return out;
  }
  static bool have_z3() { return run_z3("(check-sat)\n").find("sat") != std::string::npos; }
  // The encoder's SMT-LIB 2 script of the named expressions.
  std::string script_of(ZolvEnc_ptr enc, std::vector<node_ptr> exprs, std::vector<const char *> names)
  {
    FILE *f = std::tmpfile();
    EXPECT_EQ(ZolvEnc_write_smt_formulas(enc, (int)exprs.size(), exprs.data(), names.data(), f), 0);
    std::string s = FrameworkEnv::read_file(f);
    std::fclose(f);
    // The writer's names of the integer/word conversions; z3 4.8 knows them
    // as int2bv and bv2nat.
    for (size_t p; (p = s.find("(_ to_bv ")) != std::string::npos;) s.replace(p, 9, "(_ int2bv ");
    for (size_t p; (p = s.find("ubv_to_int")) != std::string::npos;) s.replace(p, 10, "bv2nat");
    return s;
  }
  // z3's verdict that two expressions are equivalent (names a and b).
  std::string z3_equivalence(ZolvEnc_ptr enc, node_ptr a, node_ptr b)
  {
    return run_z3(script_of(enc, {a, b}, {"qa", "qb"}) + "(assert (not (= qa qb)))\n(check-sat)\n");
  }

  FILE *output = nullptr;
  std::string path;
  std::vector<ZolvEnc_ptr> encoders;
};

}  // namespace qorvy_test

#endif
