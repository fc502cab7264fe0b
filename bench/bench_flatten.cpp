// flatten_hierarchy throughput: read_model and flattening of generated
// hierarchies (chains of instances, many defines) and of the translated
// hardware benchmarks when the shared data folder is present. Each run
// checks the number of variables the flat model declares; a wrong count
// fails the run. Also chains of defines, each extending the one before,
// and the cone of influence of an input that every variable of a chain
// reads, with constrained variables along the chain.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/utils/TamrixEnv.h"
#include "support/shared_data.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileInstantiate.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/big_stack.h"
#include "support/framework_env.h"

namespace {

std::string write_model(const std::string &name, const std::string &text)
{
  std::string path = "/tmp/qorvy_bench_flatten_" + std::to_string(getpid()) + "_" + name;
  FILE *f = std::fopen(path.c_str(), "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

// N instances of a cell in a chain, each reading its left neighbour.
std::string instances_model(int n)
{
  std::string t = "MODULE cell(left)\nVAR x : boolean;\nDEFINE d := x & left;\nASSIGN\n  init(x) := FALSE;\n"
                  "  next(x) := !left | d;\nINVARSPEC d -> x\n";
  t += "MODULE main\nVAR\n  c0 : cell(TRUE);\n";
  for (int i = 1; i < n; ++i) t += "  c" + std::to_string(i) + " : cell(c" + std::to_string(i - 1) + ".x);\n";
  return t;
}

// N defines over 64 variables, each reading two earlier ones (depth log N).
std::string defines_model(int n)
{
  std::string t = "MODULE main\nVAR\n";
  for (int i = 0; i < 64; ++i) t += "  v" + std::to_string(i) + " : boolean;\n";
  t += "DEFINE\n  d0 := v0;\n";
  for (int i = 1; i < n; ++i)
    t += "  d" + std::to_string(i) + " := v" + std::to_string(i % 64) + " xor d" + std::to_string(i / 2) + " | d" +
         std::to_string((i - 1) / 3) + ";\n";
  t += "ASSIGN\n";
  for (int i = 0; i < 64; ++i) t += "  next(v" + std::to_string(i) + ") := d" + std::to_string(n - 1 - i) + ";\n";
  return t;
}

// One read_model and flatten_hierarchy in a fresh environment; the number
// of variables of the layer "model", or -1 on failure.
int read_and_flatten(const std::string &path)
{
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  unset_batch(fw.opts());
  ErrorMgr_ptr errors = fw.errmgr();
  int vars = -1;
  const bool ok = ErrorMgr_protect(errors, [&] {
    if (Parser_read_model(env, path.c_str()) != 0) return;
    if (CompileFlatten_flatten_smv(env, true, false) != 0) return;
    SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    SymbLayer_ptr model = SymbTable_get_layer(st, "model");
    FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
    const int declared = static_cast<int>(SymbLayer_get_vars_num(model));
    // The hierarchy's variables are the layer's.
    if (h != nullptr && static_cast<int>(Set_GiveCardinality(FlatHierarchy_get_vars(h))) == declared) vars = declared;
  });
  return ok ? vars : -1;
}

// The same on a big stack, as the shell runs its commands: the checks of
// the flat model recurse through chains of names.
int read_and_flatten_on_big_stack(const std::string &path)
{
  int vars = -1;
  Utils_run_on_big_stack([&] { vars = read_and_flatten(path); });
  return vars;
}

void run(benchmark::State &state, const std::string &path, int expected_vars, bool big_stack = false)
{
  for (auto _ : state) {
    const int vars = big_stack ? read_and_flatten_on_big_stack(path) : read_and_flatten(path);
    if (vars != expected_vars) {
      state.SkipWithError(("variable count " + std::to_string(vars) + " instead of " +
                           std::to_string(expected_vars)).c_str());
      break;
    }
  }
  state.counters["vars"] = expected_vars;
}

void BM_Instances(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  const std::string path = write_model("inst_" + std::to_string(n) + ".smv", instances_model(n));
  run(state, path, n);
  state.SetComplexityN(n);
  std::remove(path.c_str());
}
BENCHMARK(BM_Instances)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Defines(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  const std::string path = write_model("defs_" + std::to_string(n) + ".smv", defines_model(n));
  run(state, path, 64);
  state.SetComplexityN(n);
  std::remove(path.c_str());
}
BENCHMARK(BM_Defines)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// A chain of N defines, each the one before and a variable: every flat
// body holds the one before it, so the checks of the flat model must stop
// at what they have already seen. Per-define time is the counter to read.
std::string define_chain_model(int n)
{
  std::string t = "MODULE main\nVAR\n  x : boolean;\n  y : boolean;\nDEFINE\n  d0 := x;\n";
  for (int k = 1; k < n; ++k) t += "  d" + std::to_string(k) + " := d" + std::to_string(k - 1) + " & y;\n";
  t += "ASSIGN\n  next(x) := y;\n  next(y) := d" + std::to_string(n - 1) + ";\n";
  t += "INVARSPEC d" + std::to_string(n - 1) + " -> x\n";
  return t;
}

void BM_DefineChain(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  const std::string path = write_model("chain_" + std::to_string(n) + ".smv", define_chain_model(n));
  run(state, path, 2, true);
  // Time per define, printed in seconds with an SI prefix.
  state.counters["per_define"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
  std::remove(path.c_str());
}
BENCHMARK(BM_DefineChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();

// N variables in a chain, each reading its left neighbour and the input i;
// every tenth has an INVAR of its own. The cone of i is then the whole
// model: every constrained variable reads i and pulls in the chain before it.
std::string constrained_chain_model(int n)
{
  std::string t = "MODULE main\nIVAR i : boolean;\nVAR\n";
  for (int k = 0; k < n; ++k) t += "  v" + std::to_string(k) + " : boolean;\n";
  t += "ASSIGN\n  next(v0) := i;\n";
  for (int k = 1; k < n; ++k) t += "  next(v" + std::to_string(k) + ") := v" + std::to_string(k - 1) + " xor i;\n";
  for (int k = 9; k < n; k += 10) t += "INVAR v" + std::to_string(k) + " | v" + std::to_string(k - 1) + "\n";
  return t;
}

void BM_ConeThroughConstraints(benchmark::State &state)
{
  const int n = static_cast<int>(state.range(0));
  const std::string path = write_model("cone_" + std::to_string(n) + ".smv", constrained_chain_model(n));
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  unset_batch(fw.opts());
  bool flat = false;
  ErrorMgr_protect(fw.errmgr(), [&] {
    flat = Parser_read_model(env, path.c_str()) == 0 && CompileFlatten_flatten_smv(env, true, false) == 0;
  });
  std::remove(path.c_str());
  if (!flat) {
    state.SkipWithError("the model did not flatten");
    return;
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  Set_t seed = Set_MakeSingleton(NodeMgr_find_node(nodes, DOT, nullptr, sym_intern(env, "i")));
  // The first cone computes every variable's one-step cone: timed apart.
  const auto t0 = std::chrono::steady_clock::now();
  Set_ReleaseSet(ComputeCOI(st, h, seed));
  state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  for (auto _ : state) {
    Set_t cone = ComputeCOI(st, h, seed);
    const auto size = Set_GiveCardinality(cone);
    Set_ReleaseSet(cone);
    if (size != static_cast<std::uint64_t>(n) + 1) {
      state.SkipWithError(("cone of " + std::to_string(size) + " variables").c_str());
      break;
    }
  }
  Set_ReleaseSet(seed);
  state.SetComplexityN(n);
}
BENCHMARK(BM_ConeThroughConstraints)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// The translated hardware models, the variables counted from their
// declarations.
void BM_Hwmcc(benchmark::State &state, std::string path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  int declared = 0;
  static const std::regex decl(R"(^\s*[A-Za-z_][A-Za-z0-9_.$#-]*\s*:\s*boolean\s*;)", std::regex::multiline);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator(); ++it) ++declared;
  run(state, path, declared);
}

int register_hwmcc()
{
  const std::string dir = qorvy_test::shared_data_dir() + "/hwmcc-smv-translated";
  if (!std::ifstream(dir + "/README.txt")) return 0;
  const char *names[] = {"hwmcc08__eijkS208.smv", "hwmcc08__bj08amba2g5.smv", "hwmcc08__viselevatorp1.smv",
                         "hwmcc17__beemadd4b1.smv"};
  for (const char *name : names) {
    std::string path = dir + "/" + name;
    if (!std::ifstream(path)) continue;
    benchmark::RegisterBenchmark(("BM_Hwmcc/" + std::string(name)).c_str(), BM_Hwmcc, path)
        ->Unit(benchmark::kMillisecond);
  }
  return 1;
}
const int hwmcc_registered = register_hwmcc();

}  // namespace

BENCHMARK_MAIN();
