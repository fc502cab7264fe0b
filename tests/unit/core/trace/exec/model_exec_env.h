// Models read and built by the real commands (read_model to build_model and
// build_boolean_model), with the BDD executors build_model registers and the
// SAT executors registered over a BE machine made from the Boolean machine.
// Traces are made over the scalar machine's symbols.
#ifndef QORVY_TESTS_UNIT_CORE_TRACE_EXEC_MODEL_EXEC_ENV_H
#define QORVY_TESTS_UNIT_CORE_TRACE_EXEC_MODEL_EXEC_ENV_H

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../../wff/expr_env.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/enc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/BDDTraceExecutor.h"
#include "core/trace/exec/BaseTraceExecutor.h"
#include "core/bmc/SATTraceExecutor.h"
#include "shell/compile/compileCmd.h"
#include "shell/parser/parserCmd.h"
#include "shell/trace/traceCmd.h"

namespace qorvy_test {

// Takes a model text through the real commands and leaves BDD and SAT executors registered with
// the trace manager, ready to run traces made by hand. A test calls load once, builds traces with
// make, picks executors with complete or partial, and reads what they printed with take. The
// manager, the encodings and the BE machine are shared by these steps, so load must come before
// make, sym and the executor lookups. Teardown runs the other way: traces, then the framework with
// its executors, then the streams and the BE machine they used.
class ModelExecEnv : public ExprEnv {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    ASSERT_NE(output, nullptr);
    Parser_Cmd_init(env);
    Compile_init_cmd(env);
    traceCmd_init(env);
    char tmpl[] = "/tmp/qorvy-exec-XXXXXX";
    dir = mkdtemp(tmpl);
  }

  void TearDown() override
  {
    // Traces refer to the symbol table, so they are destroyed before the framework goes down.
    for (Trace_ptr t : traces) Trace_destroy(t);
    traces.clear();
    // The executors registered over the BE machine go (with the trace
    // manager) before it.
    fw.down();
    // The executors were given these two streams by quiet, so the streams are closed only after
    // the framework has released the executors.
    std::fclose(exec_out);
    std::fclose(exec_err);
    if (be_fsm != nullptr) BeFsm_destroy(be_fsm);
    be_fsm = nullptr;
    // The encoder is only forgotten here, because the encodings package owns it.
    be_enc = nullptr;
    for (const std::string &f : files) std::remove(f.c_str());
    files.clear();
    // A directory can be removed only when it is empty. A test that puts a file there without
    // calling write must add its path to files itself.
    std::remove(dir.c_str());
    ExprEnv::TearDown();
  }

  std::string write(const std::string &name, const std::string &text)
  {
    const std::string path = dir + "/" + name;
    // The path is recorded before the file is opened, so cleanup covers it even when writing
    // fails.
    files.push_back(path);
    FILE *f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
    return path;
  }

  // Reads and builds the model, then the BE machine and its executors.
  void load(const std::string &model)
  {
    const std::string path = write("m.smv", model);
    ASSERT_EQ(run("read_model -i " + path), 0) << err();
    // The order matters: encoding works on the flattened model, and both builds need the encoded
    // variables.
    for (const char *cmd : {"flatten_hierarchy", "encode_variables", "build_model", "build_boolean_model"})
      ASSERT_EQ(run(cmd), 0) << cmd << "\n" << err();
    st = table();
    bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    sexp = SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM));
    // The program's own BE encoding (released with the encodings package).
    Enc_init_be_encoding(env);
    be_enc = BE_ENC(TamrixEnv_get_value(env, ENV_BE_ENCODER));
    // Both layers are committed before the machine is created, since converting the Boolean
    // machine needs BE variables for the symbols its expressions use.
    BaseEnc_commit_layer(BASE_ENC(be_enc), MODEL_LAYER_NAME);
    BaseEnc_commit_layer(BASE_ENC(be_enc), DETERM_LAYER_NAME);
    be_fsm = BeFsm_create_from_sexp_fsm(be_enc, BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM)));
    // From here the manager holds executors that point to be_fsm, which is why TearDown may
    // destroy the machine only after fw.down().
    TraceExec_register_sat_executors(mgr(), be_fsm, be_enc, bdd_enc);
    for (const char *name : {"bdd", "sat"}) {
      quiet(TraceMgr_get_complete_trace_executor(mgr(), name));
      quiet(TraceMgr_get_partial_trace_executor(mgr(), name));
    }
    // "sat_r" is looked up only as a partial executor, so it stays out of the loop above.
    quiet(TraceMgr_get_partial_trace_executor(mgr(), "sat_r"));
    symbols = SexpFsm_get_symbols_list(sexp);
  }
  template <class E>
  void quiet(E e)
  {
    // Complete and partial executors are different types; the template lets one body check either
    // for null and then treat it as the base executor that carries the streams.
    ASSERT_NE(e, nullptr);
    BaseTraceExecutor_set_output_stream(BASE_TRACE_EXECUTOR(e), exec_out);
    BaseTraceExecutor_set_error_stream(BASE_TRACE_EXECUTOR(e), exec_err);
  }

  int run(const std::string &line) { return Cmd_CommandExecute(env, line.c_str()); }
  TraceMgr_ptr mgr() { return static_cast<TraceMgr_ptr>(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }
  CompleteTraceExecutor_ptr complete(const char *name) { return TraceMgr_get_complete_trace_executor(mgr(), name); }
  PartialTraceExecutor_ptr partial(const char *name) { return TraceMgr_get_partial_trace_executor(mgr(), name); }
  // Parses the name and flattens it, giving the resolved node under which the trace and the
  // encoders know the symbol.
  node_ptr sym(const char *name)
  {
    return Compile_FlattenSexp(st, Compile_compile_nextwff_from_string(env, st, name), nullptr);
  }

  // One step: symbol name to value.
  using Values = std::map<std::string, node_ptr>;
  // Symbols a map leaves out get no value, which is how partial traces are made. An empty vector
  // still gives a trace with its first step. With keep false the caller must hand the trace to
  // another owner, such as the trace manager.
  Trace_ptr make(const std::vector<Values> &steps, bool keep = true)
  {
    Trace_ptr t = Trace_create(st, "test", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    Trace_freeze(t);
    bool first = true;
    for (const Values &s : steps) {
      TraceIter step = first ? Trace_first_iter(t) : Trace_append_step(t);
      for (const auto &[name, value] : s) EXPECT_TRUE(Trace_step_put_value(t, step, sym(name.c_str()), value)) << name;
      first = false;
    }
    if (keep) traces.push_back(t);
    return t;
  }
  Trace_ptr keep(Trace_ptr t)
  {
    // Null passes through, so the result of a partial execution that failed can be wrapped
    // directly.
    if (t != nullptr) traces.push_back(t);
    return t;
  }
  // What the executors wrote since the last look (and forgets it).
  static std::string take(FILE *f)
  {
    std::string s = FrameworkEnv::read_file(f);
    // Truncating alone would leave the write position at the old end, and the next output would
    // follow a gap of zero bytes. Moving to the start first avoids that.
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) ADD_FAILURE();
    return s;
  }

  FILE *output = nullptr;
  FILE *exec_out = std::tmpfile();
  FILE *exec_err = std::tmpfile();
  std::string dir;
  std::vector<std::string> files;
  SymbTable_ptr st = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  BeEnc_ptr be_enc = nullptr;
  BeFsm_ptr be_fsm = nullptr;
  SexpFsm_ptr sexp = nullptr;
  NodeList_ptr symbols = nullptr;
  std::vector<Trace_ptr> traces;
};

}  // namespace qorvy_test

#endif
