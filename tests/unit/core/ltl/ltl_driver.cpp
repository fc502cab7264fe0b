// Test driver for the BDD LTL checker: reads, flattens, encodes and builds
// the model given on the command line, then checks every LTL property of
// the database (or, with -p, the formula of each further argument) and
// dumps each counterexample with all its values as lines starting with
// "@@" for the explicit-state oracle.
//   ltl_driver [-o option=value]... model.smv [-p formula]...
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/fsm/compileBuild.h"
#include "core/ltl/ltl.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "shell/cinit/cinitCmd.h"

namespace {

// Takes a model from text to a built machine, checks formulas on it and prints verdicts and traces
// in a line format a program can read. main sets up the environment, run carries out the steps and
// picks the properties, and check prints one verdict and passes the property on to have its trace
// dumped. The property itself carries the status and the trace number between these steps. Each
// dumped line is a tag followed by name=value pairs, with a question mark where the trace has no
// value for a symbol at that step.
void dump_values(TamrixEnv_ptr env, Trace_ptr trace, TraceIter step, NodeList_ptr symbols, const char *tag)
{
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  std::printf("%s", tag);
  for (ListIter_ptr it = NodeList_get_first_iter(symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr sym = NodeList_get_elem_at(symbols, it);
    node_ptr value = Trace_step_get_value(trace, step, sym);
    char *name = sprint_node(printer, sym);
    char *text = value != nullptr ? sprint_node(printer, value) : nullptr;
    std::printf(" %s=%s", name, text != nullptr ? text : "?");
    FREE(name);
    if (text != nullptr) FREE(text);
  }
  std::printf("\n");
}

void dump_trace(TamrixEnv_ptr env, Prop_ptr prop)
{
  const int id = Prop_get_trace(prop);
  // Trace numbers start at 1 and the manager's index at 0, so number 1 is index 0; zero or less
  // means that the check stored no trace.
  if (id <= 0) {
    std::printf("@@ notrace\n");
    return;
  }
  TraceMgr_ptr mgr = TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR));
  Trace_ptr trace = TraceMgr_get_trace_at_index(mgr, id - 1);
  std::printf("@@ trace %s\n", Trace_get_desc(trace));
  int k = 0;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++k) {
    // The inputs of step k led into state k, so they are printed before it, and step 0 has none.
    if (k > 0) dump_values(env, trace, step, Trace_get_i_vars(trace), "@@ input");
    dump_values(env, trace, step, Trace_get_sf_vars(trace), "@@ state");
    // The line names the state just printed: @@ loop 2 comes right after the third @@ state line.
    if (Trace_step_is_loopback(trace, step)) std::printf("@@ loop %d\n", k);
  }
  std::printf("@@ end\n");
}

void check(TamrixEnv_ptr env, Prop_ptr prop)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // Errors inside the check leave through the error manager and come back as false, so one bad
  // formula does not end the whole run.
  const bool ok = ErrorMgr_protect(errors, [&] { Ltl_CheckLtlSpec(env, prop); });
  // Flushes all output streams, so that what the checker wrote comes out before the @@ lines that
  // follow.
  std::fflush(nullptr);
  if (!ok) {
    std::printf("@@ error\n");
    return;
  }
  // Any status other than Prop_True is printed as false.
  std::printf("@@ verdict %s\n", Prop_get_status(prop) == Prop_True ? "true" : "false");
  dump_trace(env, prop);
}

int run(TamrixEnv_ptr env, int argc, char **argv)
{
  int i = 1;
  // Options come first and are set before the model is read, so they hold for every later step.
  for (; i + 1 < argc && std::strcmp(argv[i], "-o") == 0; i += 2) {
    std::string line = std::string("set ") + argv[i + 1];
    const size_t eq = line.find('=');
    // Only the first equals sign becomes a space, so a value may contain others: x=y=z becomes set
    // x y=z.
    if (eq != std::string::npos) line[eq] = ' ';
    if (Cmd_CommandExecute(env, line.c_str()) != 0) return 1;
  }
  // Exit code 2 means that no model was given, 1 that a preparing step failed.
  if (i >= argc) return 2;
  const std::string model = argv[i++];
  if (Cmd_CommandExecute(env, ("read_model -i " + model).c_str()) != 0) return 1;
  if (Cmd_CommandExecute(env, "flatten_hierarchy") != 0) return 1;
  if (Cmd_CommandExecute(env, "encode_variables") != 0) return 1;
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  // This step is called directly and not as a command, so it needs its own protection to turn an
  // error into an exit code.
  if (!ErrorMgr_protect(errors, [&] { Compile_build_model(env, -1); })) return 1;
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  // With nothing after the model the database is checked; otherwise only the formulas given with
  // -p are.
  if (i >= argc) {
    for (int p = 0; p < PropDb_get_size(db); ++p) {
      Prop_ptr prop = PropDb_get_prop_at_index(db, p);
      // PSL properties take part only when they can be read as LTL.
      if (Prop_get_type(prop) == Prop_Ltl || (Prop_get_type(prop) == Prop_Psl && Prop_is_psl_ltl(prop)))
        check(env, prop);
    }
  }
  for (; i + 1 < argc && std::strcmp(argv[i], "-p") == 0; i += 2) {
    Prop_ptr prop = Prop_create_from_string(env, argv[i + 1], Prop_Ltl);
    // A formula that does not parse gives an error line and the loop goes on; neither this nor a
    // failed check changes the exit code 0.
    if (prop == nullptr) {
      std::printf("@@ error\n");
      continue;
    }
    // The property is added to the database first and then fetched by its index, so the checked
    // object is the one stored there.
    const int index = PropDb_add(db, prop);
    check(env, PropDb_get_prop_at_index(db, index));
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv)
{
  TamrixCore_init_data();
  TamrixEnv_ptr env = TamrixEnv_create();
  const TamrixCoreInitQuitPair pairs[] = {{CInit_init_cmd, CInit_quit_cmd}};
  TamrixCore_init(env, pairs, 1);
  const int rc = run(env, argc, argv);
  // Flushes the results before the shutdown below, which could write output of its own.
  std::fflush(nullptr);
  TamrixCore_quit_extended(env, true);
  TamrixEnv_destroy(env);
  return rc;
}
