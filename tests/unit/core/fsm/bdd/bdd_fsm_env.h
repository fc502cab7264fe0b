// Models read and flattened by the real commands, encoded by a Boolean and
// a BDD encoding of the "model" layer, and made into scalar and BDD
// machines by a machine builder; helpers to evaluate flat expressions and
// count states, and to read what the streams and the logger received.
#ifndef QORVY_TESTS_UNIT_CORE_FSM_BDD_BDD_FSM_ENV_H
#define QORVY_TESTS_UNIT_CORE_FSM_BDD_BDD_FSM_ENV_H

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../wff/expr_env.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileFlatten.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/array.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"
#include "core/trans/bdd/BddHold.h"

namespace qorvy_test {

class BddFsmEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    ASSERT_NE(output, nullptr);
    dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    char tmpl[] = "/tmp/qorvy-fsm-XXXXXX";
    dir = mkdtemp(tmpl);
  }

  void TearDown() override
  {
    release_log();
    if (TamrixEnv_has_value(env, ENV_BDD_FSM)) TamrixEnv_remove_value(env, ENV_BDD_FSM);
    for (BddFsm_ptr m : bdd_machines) BddFsm_destroy(m);
    bdd_machines.clear();
    for (SexpFsm_ptr m : sexp_machines) SexpFsm_destroy(m);
    sexp_machines.clear();
    for (bdd_ptr b : held) bdd_free(dd, b);
    held.clear();
    if (vars != nullptr) Set_ReleaseSet(vars);
    if (builder != nullptr) FsmBuilder_destroy(builder);
    if (enc != nullptr) BddEnc_destroy(enc);
    if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
    enc = nullptr;
    // Every BDD of the machines and the encoding went with them.
    EXPECT_EQ(dd_checkzeroref(dd), 0);
    set_verbose_level(fw.opts(), 0);
    for (const std::string &f : files) std::remove(f.c_str());
    files.clear();
    std::remove(dir.c_str());
    vars = nullptr;
    builder = nullptr;
    bool_enc = nullptr;
    loaded = false;
    err_seen = out_seen = 0;
    ExprEnv::TearDown();
  }

  // Reads, flattens and encodes the model; a second model starts a fresh
  // framework (a model is read once per start).
  void load(const std::string &model)
  {
    if (loaded) {
      TearDown();
      SetUp();
    }
    loaded = true;
    const std::string path = dir + "/m" + std::to_string(files.size()) + ".smv";
    files.push_back(path);
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(model.c_str(), f);
    std::fclose(f);
    ASSERT_EQ(run("read_model -i " + path), 0) << err();
    ASSERT_EQ(run("flatten_hierarchy"), 0) << err();
    st = table();
    bool_enc = BoolEnc_create(st);
    enc = BddEnc_create(st, bool_enc, VARS_HANDLER(TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER)), nullptr);
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    hierarchy = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
    array_t *names = array_do_alloc(sizeof(const char *), 1);
    array_insert_last(const char *, names, "model");
    NodeList_ptr list = SymbTable_get_layers_sf_i_vars(st, names);
    array_free(names);
    vars = Set_MakeEmpty();
    vars = Set_AddMembersFromList(vars, list);
    NodeList_destroy(list);
    builder = FsmBuilder_create(env);
  }

  SexpFsm_ptr scalar()
  {
    SexpFsm_ptr m = FsmBuilder_create_scalar_sexp_fsm(builder, hierarchy, vars);
    sexp_machines.push_back(m);
    return m;
  }

  BddFsm_ptr machine(TransType type = TRANS_TYPE_THRESHOLD)
  {
    BddFsm_ptr m = FsmBuilder_create_bdd_fsm(builder, enc, scalar(), type);
    bdd_machines.push_back(m);
    return m;
  }
  BddFsm_ptr own(BddFsm_ptr m)
  {
    bdd_machines.push_back(m);
    return m;
  }

  int run(const std::string &line) { return Cmd_CommandExecute(env, line.c_str()); }

  // A flat propositional expression over the model's variables, as a BDD
  // (kept to the end of the test).
  bdd_ptr bdd(const char *text)
  {
    node_ptr e = Compile_compile_nextwff_from_string(env, st, text);
    EXPECT_NE(e, nullptr) << text << "\n" << err();
    return keep(BddEnc_expr_to_bdd(enc, Compile_FlattenSexp(st, e, nullptr), nullptr));
  }
  bdd_ptr keep(bdd_ptr f)
  {
    held.push_back(f);
    return f;
  }
  double states(bdd_ptr f)
  {
    BddHold masked(dd, BddEnc_apply_state_frozen_vars_mask_bdd(enc, f));
    return BddEnc_count_states_of_bdd(enc, masked.get());
  }

  // What a stream received since the last look.
  static std::string since(FILE *f, size_t &seen)
  {
    std::string all = FrameworkEnv::read_file(f);
    std::string fresh = all.substr(seen);
    seen = all.size();
    return fresh;
  }
  std::string new_err() { return since(errors, err_seen); }
  std::string new_out() { return since(output, out_seen); }

  // The logger writes to a temporary file from now on.
  void capture_log()
  {
    if (log_ != nullptr) return;
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    OStream_set_stream(Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER))), log_);
  }
  std::string log() { return log_ != nullptr ? FrameworkEnv::read_file(log_) : std::string(); }
  void release_log()
  {
    if (log_ == nullptr) return;
    OStream_ptr os = Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)));
    (void)OStream_reset_stream(os);
    OStream_set_stream(os, stderr);
    std::fclose(log_);
    log_ = nullptr;
  }

  OStream_ptr out_stream() { return StreamMgr_get_output_ostream(streams); }

  FILE *output = nullptr;
  size_t err_seen = 0, out_seen = 0;
  std::string dir;
  std::vector<std::string> files;
  DDMgr_ptr dd = nullptr;
  SymbTable_ptr st = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  FlatHierarchy_ptr hierarchy = nullptr;
  Set_t vars = nullptr;
  FsmBuilder_ptr builder = nullptr;
  std::vector<SexpFsm_ptr> sexp_machines;
  std::vector<BddFsm_ptr> bdd_machines;
  std::vector<bdd_ptr> held;
  bool loaded = false;

 private:
  FILE *log_ = nullptr;
};

constexpr const char *kCounter =
    "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n";
constexpr const char *kDeadlock = "MODULE main\nVAR b : boolean;\nINIT !b\nTRANS !b & next(b)\n";

}  // namespace qorvy_test

#endif
