// A started framework with a model read, flattened, encoded and built from
// SMV text, and the helpers the encoder tests share: expressions parsed from
// text, encoders over the model's BDD encoder, errors caught.
#ifndef QORVY_TESTS_UNIT_ADDONS_ZOLVANE_ENC_ZOLV_ENC_ENV_H
#define QORVY_TESTS_UNIT_ADDONS_ZOLVANE_ENC_ZOLV_ENC_ENV_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../../../core/wff/expr_env.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/zolvaneOpts.h"
#include "core/compile/compile.h"
#include "core/compile/compileBuild.h"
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

  FILE *output = nullptr;
  std::string path;
  std::vector<ZolvEnc_ptr> encoders;
};

}  // namespace qorvy_test

#endif
