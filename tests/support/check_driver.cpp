// A driver for cross-checks of the invariant and bounded model checkers:
// starts the framework as the program does, reads and builds a model, sets
// up bounded model checking, then runs the checks of a script, one a line:
//
//   !COMMAND                          a shell command
//   counter_examples                  prints "@@ OPT 0|1", the option
//   invar STRATEGY FORMULA            Mc_check_invar with that strategy
//   invar_silent FORMULA              Mc_CheckInvarSilently
//   invar_bmc classic FORMULA         Bmc_GenSolveInvar
//   invar_bmc een K FORMULA           Bmc_GenSolveInvar_EenSorensson
//   ltl_bmc K LOOP FORMULA            Bmc_GenSolveLtl, bounds 0 .. K
//   ltl_inc K LOOP FORMULA            Bmc_GenSolveLtlInc, bounds 0 .. K
//   invar_inc zigzag K FORMULA        Bmc_GenSolveInvarZigzag
//   invar_inc falsification K S FORMULA
//   invar_inc dual K forward|backward FORMULA
//   gen_invar TEMPLATE FORMULA        Bmc_GenSolveInvar dumping only
//   gen_ltl K LOOP TEMPLATE FORMULA   Bmc_GenSolveLtl dumping bound K only
//   gen_een K TEMPLATE FORMULA        Bmc_GenSolveInvar_EenSorensson with dumps
//
// After each check it prints "@@ RESULT <status> <trace states>" and the
// trace as "@@ S <n> name=value ..." and "@@ I <n> name=value ..." lines;
// "@@ ERROR" when the check raised an error. Everything the checkers print
// goes to the same standard output.
//
// BMC is set up first unless the script starts with the line "#nosetup".
//
//   check_driver MODEL SCRIPT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcPkg.h"
#include "core/bmc/bmcUtils.h"
#include "core/cinit/TamrixCore.h"
#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/mc/mcInvar.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "shell/cinit/cinitCmd.h"

namespace {

TamrixEnv_ptr g_env;

void print_trace(Trace_ptr trace)
{
  MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(g_env, ENV_WFF_PRINTER));
  int n = 1;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step), ++n) {
    for (int part = 0; part < 2; ++part) {
      std::printf("@@ %c %d", part == 0 ? 'S' : 'I', n);
      TraceStepIterator it;
      Trace_step_iter(&it, trace, step, part == 0 ? TRACE_ITER_SF_VARS : TRACE_ITER_I_VARS);
      node_ptr symbol, value;
      while (Trace_step_iter_fetch(&it, &symbol, &value)) {
        char *s = sprint_node(printer, symbol);
        char *v = sprint_node(printer, value);
        std::printf(" %s=%s", s, v);
        std::free(s);
        std::free(v);
      }
      std::printf("\n");
    }
  }
}

void report(Prop_ptr prop)
{
  std::fflush(stdout);
  Trace_ptr trace = nullptr;
  if (Prop_get_trace(prop) > 0)
    trace = TraceMgr_get_trace_at_index(TRACE_MGR(TamrixEnv_get_value(g_env, ENV_TRACE_MGR)), Prop_get_trace(prop) - 1);
  std::printf("@@ RESULT %s %u\n", Prop_get_status_as_string(prop), trace != nullptr ? Trace_get_length(trace) + 1 : 0);
  if (trace != nullptr) print_trace(trace);
  std::fflush(stdout);
}

Prop_ptr new_prop(const std::string &text, Prop_Type type)
{
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(g_env, ENV_PROP_DB));
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(g_env, ENV_SYMB_TABLE));
  const int index = PropDb_prop_parse_and_add(db, st, text.c_str(), type, nullptr);
  return index < 0 ? nullptr : PropDb_get_prop_at_index(db, index);
}

int strategy_code(const std::string &name)
{
  if (name == "forward") return MC_INVAR_FORWARD;
  if (name == "backward") return MC_INVAR_BACKWARD;
  if (name == "forward-backward") return MC_INVAR_FORWARD_BACKWARD;
  return MC_INVAR_BDD_BMC;
}

void run_line(const std::string &line)
{
  if (line.empty() || line[0] == '#') return;
  if (line.rfind("counter_examples", 0) == 0) {
    std::printf("@@ OPT %d\n", opt_counter_examples(OPTS_HANDLER(TamrixEnv_get_value(g_env, ENV_OPTS_HANDLER))) ? 1 : 0);
    return;
  }
  if (line[0] == '!') {
    std::fflush(stdout);
    std::printf("@@ CMD %d\n", Cmd_CommandExecute(g_env, line.c_str() + 1));
    return;
  }
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string a, b, c;
  auto rest = [&in]() {
    std::string r;
    std::getline(in, r);
    const size_t first = r.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : r.substr(first);
  };
  ErrorMgr_ptr err = ERROR_MGR(TamrixEnv_get_value(g_env, ENV_ERROR_MANAGER));
  Prop_ptr prop = nullptr;
  int rc = 0;
  const bool ok = ErrorMgr_protect(err, [&] {
    if (verb == "invar") {
      in >> a;
      prop = new_prop(rest(), Prop_Invar);
      if (prop == nullptr) return;
      McCheckInvarOpts opts;
      McCheckInvarOpts_init(&opts, g_env);
      opts.strategy = strategy_code(a);
      rc = Mc_check_invar(g_env, prop, &opts);
    } else if (verb == "invar_silent") {
      prop = new_prop(rest(), Prop_Invar);
      if (prop != nullptr) Mc_CheckInvarSilently(g_env, prop, nullptr);
    } else if (verb == "invar_bmc") {
      in >> a;
      if (a == "classic") {
        prop = new_prop(rest(), Prop_Invar);
        if (prop != nullptr) rc = Bmc_GenSolveInvar(g_env, prop, true, BMC_DUMP_NONE, nullptr);
      } else {
        in >> b;
        prop = new_prop(rest(), Prop_Invar);
        if (prop != nullptr)
          rc = Bmc_GenSolveInvar_EenSorensson(g_env, prop, std::atoi(b.c_str()), BMC_DUMP_NONE, nullptr, false);
      }
    } else if (verb == "ltl_bmc" || verb == "gen_ltl") {
      in >> a >> b;
      if (verb == "gen_ltl") in >> c;
      prop = new_prop(rest(), Prop_Ltl);
      if (prop == nullptr) return;
      const int loop = Bmc_Utils_ConvertLoopFromString(b.c_str(), nullptr);
      if (verb == "ltl_bmc") rc = Bmc_GenSolveLtl(g_env, prop, std::atoi(a.c_str()), loop, true, true, BMC_DUMP_NONE, nullptr);
      else rc = Bmc_GenSolveLtl(g_env, prop, std::atoi(a.c_str()), loop, false, false, BMC_DUMP_DIMACS, c.c_str());
    } else if (verb == "invar_inc") {
      in >> a >> b;
      if (a == "zigzag") {
        prop = new_prop(rest(), Prop_Invar);
        if (prop != nullptr) rc = Bmc_GenSolveInvarZigzag(g_env, prop, std::atoi(b.c_str()));
      } else {
        in >> c;
        prop = new_prop(rest(), Prop_Invar);
        if (prop == nullptr) return;
        if (a == "falsification") rc = Bmc_GenSolveInvarFalsification(g_env, prop, std::atoi(b.c_str()), std::atoi(c.c_str()));
        else
          rc = Bmc_GenSolveInvarDual(g_env, prop, std::atoi(b.c_str()),
                                     c == "forward" ? BMC_INVAR_FORWARD_CLOSURE : BMC_INVAR_BACKWARD_CLOSURE);
      }
    } else if (verb == "ltl_inc") {
      in >> a >> b;
      prop = new_prop(rest(), Prop_Ltl);
      if (prop != nullptr)
        rc = Bmc_GenSolveLtlInc(g_env, prop, std::atoi(a.c_str()), Bmc_Utils_ConvertLoopFromString(b.c_str(), nullptr), true);
    } else if (verb == "gen_invar") {
      in >> a;
      prop = new_prop(rest(), Prop_Invar);
      if (prop != nullptr) rc = Bmc_GenSolveInvar(g_env, prop, false, BMC_DUMP_DIMACS, a.c_str());
    } else if (verb == "gen_een") {
      in >> a >> b;
      prop = new_prop(rest(), Prop_Invar);
      if (prop != nullptr)
        rc = Bmc_GenSolveInvar_EenSorensson(g_env, prop, std::atoi(a.c_str()), BMC_DUMP_DIMACS, b.c_str(), false);
    } else {
      std::printf("@@ BADLINE %s\n", line.c_str());
    }
  });
  std::fflush(stdout);
  if (!ok || prop == nullptr) {
    std::printf("@@ ERROR\n");
  } else {
    std::printf("@@ RC %d\n", rc);
    report(prop);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_driver MODEL SCRIPT\n");
    return 2;
  }
  const TamrixCoreInitQuitPair pairs[] = {{CInit_init_cmd, CInit_quit_cmd}};
  TamrixCore_init_data();
  TamrixCore_set_tool_name("qorvy");
  g_env = TamrixEnv_create();
  TamrixCore_init(g_env, pairs, 1);
  int status = 0;
  const std::string model = argv[1];
  for (const char *cmd : {"read_model -i", "flatten_hierarchy", "encode_variables", "build_flat_model",
                          "build_boolean_model", "build_model"}) {
    std::string line = cmd;
    if (line == "read_model -i") line += " " + model;
    if (Cmd_CommandExecute(g_env, line.c_str()) != 0) {
      std::printf("@@ BUILD FAILED %s\n", line.c_str());
      status = 1;
      break;
    }
  }
  if (status == 0) {
    std::ifstream script(argv[2]);
    std::string line;
    bool first = true;
    while (std::getline(script, line)) {
      // A script that starts "#nosetup" runs without bounded model checking.
      if (first && line != "#nosetup") Bmc_Pkg_bmc_setup(g_env, false);
      first = false;
      run_line(line);
    }
  }
  std::fflush(stdout);
  TamrixCore_quit(g_env);
  TamrixEnv_destroy(g_env);
  return status;
}
