// The model writers and reports on flattened models of N instances (two
// variables, a define and two assignments each): the flat writer with its
// daggifier, the graph-term writer, show_vars, the hierarchy flattener
// over the recorded tree, and the Boolean writer. Reading and flattening
// are set-up, not timed. Each run checks the size of what it wrote.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "core/utils/TamrixEnv.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/hrc/HrcFlattener.h"
#include "core/compile/compile.h"
#include "core/compile/compileInstantiate.h"
#include "core/fsm/compileReport.h"
#include "core/fsm/compileWrite.h"
#include "core/prop/compileWriteCoi.h"
#include "core/fsm/compileWriteUdg.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "shell/compile/compileCmd.h"
#include "support/framework_env.h"

namespace {

// Generates a model of n chained cells, loads it through shell commands into an environment of its
// own and times one writer or report on the result. run() does the work for all the benchmarks,
// which differ only in the Writer value they pass and in their sizes. The commands run first,
// because the symbol table and the flat hierarchy are fetched from the environment after them.
// Each timed round writes to a new temporary file, whose length serves as both the counter and the
// check.
std::string model_file(int n)
{
  std::string t = "MODULE cell(left)\nVAR x : boolean; s : {idle, busy, done};\nDEFINE d := x & left;\n"
                  "ASSIGN\n  init(x) := FALSE;\n  next(x) := !left | d;\n"
                  "  next(s) := case d : busy; x : done; TRUE : idle; esac;\n";
  t += "MODULE main\nVAR\n  c0 : cell(TRUE);\n";
  // Each cell reads x of the one before it, and c0 takes TRUE as it has none. For n = 3 main holds
  // c0 : cell(TRUE), c1 : cell(c0.x) and c2 : cell(c1.x), so the dependencies form a chain as long
  // as the model.
  for (int i = 1; i < n; ++i) t += "  c" + std::to_string(i) + " : cell(c" + std::to_string(i - 1) + ".x);\n";
  // The process id and n keep concurrent runs and different sizes from writing to the same file.
  std::string path = "/tmp/qorvy_bench_writers_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".smv";
  FILE *f = std::fopen(path.c_str(), "w");
  std::fwrite(t.data(), 1, t.size(), f);
  std::fclose(f);
  return path;
}

// A new value needs a case in the switch of run(), which has no default, and a BM_ function that
// passes it.
enum Writer { kFlat, kUdg, kShowVars, kHrc, kBoolean };

void run(benchmark::State &state, Writer w)
{
  const int n = static_cast<int>(state.range(0));
  const std::string path = model_file(n);
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  unset_batch(fw.opts());
  Compile_init_cmd(env);
  // A command returns 0 on success; flattening is not tried if reading fails.
  if (Cmd_CommandExecute(env, ("read_model -i " + path).c_str()) != 0 ||
      Cmd_CommandExecute(env, "flatten_hierarchy") != 0) {
    state.SkipWithError("the model does not flatten");
    return;
  }
  // The model has been read and flattened by now, and nothing below opens the path again.
  std::remove(path.c_str());
  // Only the Boolean writer needs the encoding and the Boolean model, so the other writers skip
  // this set-up. The variables are encoded before the model is built.
  if (w == kBoolean &&
      (Cmd_CommandExecute(env, "encode_variables") != 0 || Cmd_CommandExecute(env, "build_boolean_model") != 0)) {
    state.SkipWithError("no Boolean machine");
    return;
  }
  SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  FlatHierarchy_ptr h = FLAT_HIERARCHY(TamrixEnv_get_value(env, ENV_FLAT_HIERARCHY));
  long bytes = 0;
  for (auto _ : state) {
    // A new, empty file each round makes the length below that of this round alone; the system
    // removes it when it is closed.
    FILE *out = std::tmpfile();
    switch (w) {
      case kFlat:
        Compile_WriteFlattenModel(env, out, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", h, true);
        break;
      case kUdg:
        Compile_WriteFlattenModel_udg(env, out, st, SymbTable_get_class_layer_names(st, nullptr), "MODULE main", h);
        break;
      case kShowVars: {
        OStream_ptr os = OStream_create(out);
        Compile_show_vars(env, false, false, false, true, true, true, os, false);
        // out is still flushed, measured and closed after the switch, so the wrapper has to go
        // without closing it.
        OStream_destroy_safe(os);
        break;
      }
      case kHrc: {
        // The hierarchy is flattened into a new symbol table each round, not into st, which
        // already holds this model from the set-up. The layer names must then come from fresh as
        // well.
        SymbTable_ptr fresh = SymbTable_create(env);
        FlatHierarchy_ptr again = HrcToFlatHierarchy(env, HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY)), fresh, nullptr);
        Compile_WriteFlattenModel(env, out, fresh, SymbTable_get_class_layer_names(fresh, nullptr), "MODULE main", again,
                                  true);
        // The hierarchy is destroyed before the table it was built with. Both steps are part of
        // the measured time.
        FlatHierarchy_destroy(again);
        SymbTable_destroy(fresh);
        break;
      }
      case kBoolean: Compile_write_model_flat_bool(env, "bench", out); break;
    }
    // Flushing inside the loop counts the cost of handing the buffered text to the system.
    std::fflush(out);
    bytes = std::ftell(out);
    std::fclose(out);
  }
  // A coarse lower bound of 20 bytes per cell: 1,000 cells must give at least 20,000 bytes. It
  // catches an empty or badly truncated output, not a wrong one.
  if (bytes < 20L * n) state.SkipWithError("the output is too short");
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetComplexityN(n);
}

void BM_FlatWriter(benchmark::State &s) { run(s, kFlat); }
void BM_UdgWriter(benchmark::State &s) { run(s, kUdg); }
void BM_ShowVars(benchmark::State &s) { run(s, kShowVars); }
void BM_HrcToFlatHierarchy(benchmark::State &s) { run(s, kHrc); }
void BM_BooleanWriter(benchmark::State &s) { run(s, kBoolean); }

}  // namespace

BENCHMARK(BM_FlatWriter)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
BENCHMARK(BM_UdgWriter)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
BENCHMARK(BM_ShowVars)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
BENCHMARK(BM_HrcToFlatHierarchy)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
// The Boolean writer stops at 10,000 cells, the others at 100,000.
BENCHMARK(BM_BooleanWriter)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
BENCHMARK_MAIN();
