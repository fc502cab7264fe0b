// Reading kzs specifications from text in memory: a formula of n conjuncts
// (the kind check walks all of it) and a component with n ports; and
// compiling specifications of n components in a three-level hierarchy.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "addons/kesto/KestoSpec.h"
#include "addons/kesto/kesto.h"
#include "addons/kesto/kestoCompile.h"
#include "addons/kesto/parser/kestoParser.h"
#include "addons/virelda/hreltl/hreltl.h"
#include "support/framework_env.h"
#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"

namespace {

// One library environment per object, built by the constructor and torn down by the destructor.
// The benchmarks create it inside the timed loop, so an iteration starts with a new environment
// and its time includes set-up and tear-down.
struct Fixture {
  TamrixEnv_ptr env = TamrixEnv_create();
  Fixture()
  {
    Stream_init(env);
    Logger_init(env);
    init_string(env);
    Opt_Pkg_init(env);
    Error_init(env);
    node_pkg_init(env);
    set_pkg_init();
    WordNumber_init(env);
  }
  ~Fixture()
  {
    // Tear-down mirrors the constructor in reverse, so a module goes before the ones set up ahead
    // of it, and env itself goes last. Keep both lists in step when adding a module.
    WordNumber_quit(env);
    set_pkg_quit();
    node_pkg_quit(env);
    Error_quit(env);
    Opt_Pkg_deinit(env);
    quit_string(env);
    Logger_quit(env);
    Stream_quit(env);
    TamrixEnv_destroy(env);
  }
};

void BM_KzsConjunction(benchmark::State &state)
{
  const int n = (int)state.range(0);
  // For n = 3 the text is "G (a0 & a1 = 1 & a2 = 2)". It is built once, outside the timed loop.
  std::string text = "G (a0";
  for (int i = 1; i < n; ++i) text += " & a" + std::to_string(i) + " = " + std::to_string(i);
  text += ")";
  for (auto _ : state) {
    Fixture f;
    // The last argument is true for a bare formula and false for the component texts below.
    benchmark::DoNotOptimize(KestoParser_ReadKZSFromString(f.env, text.c_str(), true));
  }
  // Counts conjuncts, so a steady item rate from 10000 to 1000000 means the cost grows linearly.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KzsConjunction)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

void BM_KzsPorts(benchmark::State &state)
{
  const int n = (int)state.range(0);
  std::string text = "COMPONENT A system INTERFACE\n";
  for (int i = 0; i < n; ++i) text += "  INPUT PORT p" + std::to_string(i) + " : 0..7;\n";
  for (auto _ : state) {
    Fixture f;
    benchmark::DoNotOptimize(KestoParser_ReadKZSFromString(f.env, text.c_str(), false));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KzsPorts)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// A system over m middle components, each over its share of the n - 1 - m
// leaves; every component has four ports (two in, two out) and one
// contract, refined by the contracts of its sub-components.
std::string hierarchy(int n)
{
  // The counts add up to n with the top component: n = 1000 gives 31 middles and 968 leaves, 31 +
  // 968 + 1 = 1000. n must be at least 2, or leaves becomes negative.
  const int mids = std::max(1, (int)std::sqrt((double)n));
  const int leaves = n - 1 - mids;
  // subs and types are parallel: subs[k] is an instance name and types[k] its component. With no
  // subs the text ends after the interface.
  auto component = [](const std::string &name, bool system, const std::vector<std::string> &subs,
                      const std::vector<std::string> &types) {
    std::string t = "COMPONENT " + name + (system ? " system" : "") +
                    "\nINTERFACE\n INPUT PORT i1: boolean;\n INPUT PORT i2: boolean;\n"
                    " OUTPUT PORT o1: boolean;\n OUTPUT PORT o2: boolean;\n"
                    " CONTRACT c assume: G i1; guarantee: G (i1 -> o1);\n";
    if (subs.empty()) return t;
    t += "REFINEMENT\n";
    for (size_t k = 0; k < subs.size(); ++k) t += " SUB " + subs[k] + ": " + types[k] + ";\n";
    for (const std::string &s : subs) t += " DEFINE " + s + ".i1 := i1;\n DEFINE " + s + ".i2 := i2;\n";
    // An output is the disjunction of the same output of the subs, as in "DEFINE o1 := m0.o1 |
    // m1.o1;". As i1 is passed down unchanged, one sub that guarantees i1 -> o1 is enough for the
    // parent's guarantee.
    for (const char *o : {"o1", "o2"}) {
      t += std::string(" DEFINE ") + o + " := ";
      for (size_t k = 0; k < subs.size(); ++k) t += (k == 0 ? "" : " | ") + subs[k] + "." + o;
      t += ";\n";
    }
    t += " CONTRACT c REFINEDBY ";
    for (size_t k = 0; k < subs.size(); ++k) t += (k == 0 ? "" : ", ") + subs[k] + ".c";
    return t + ";\n";
  };
  std::vector<std::string> msubs, mtypes;
  for (int m = 0; m < mids; ++m) {
    msubs.push_back("m" + std::to_string(m));
    mtypes.push_back("Mid" + std::to_string(m));
  }
  std::string text = component("Sys", true, msubs, mtypes);
  for (int m = 0; m < mids; ++m) {
    std::vector<std::string> subs, types;
    // Deals leaves out round robin, leaf l to middle l % mids, so a leaf has exactly one parent.
    // With n = 1000 the first 7 middles get 32 leaves and the other 24 get 31.
    for (int l = m; l < leaves; l += mids) {
      subs.push_back("l" + std::to_string(l));
      types.push_back("Leaf" + std::to_string(l));
    }
    text += component(mtypes[m], false, subs, types);
  }
  // Leaves come last, after the middles that name them, so the text relies on component types
  // being used before they are defined.
  for (int l = 0; l < leaves; ++l) text += component("Leaf" + std::to_string(l), false, {}, {});
  return text;
}

// Reads and compiles; false when either failed or the specification does
// not hold the n components.
bool compile_once(const std::string &text, int n)
{
  qorvy_test::FrameworkEnv fw;
  fw.up_started();
  TamrixEnv_ptr env = fw.env();
  Hreltl_Init(env);
  Kesto_Init(env);
  // Declared outside the lambda because it is needed afterwards for the count and the clean-up; it
  // stays null if reading fails.
  KestoSpec_ptr spec = nullptr;
  const bool ok = ErrorMgr_protect(fw.errmgr(), [&] {
    // Turns a nonzero parser result into an error exit, so a failed read and a failed compile both
    // end up in ok.
    if (KestoParser_ReadKZSFromString(env, text.c_str(), false) != 0) ErrorMgr_tamrix_exit(fw.errmgr(), 1);
    spec = KestoSpec_create(env);
    // The parse result arrives through kesto_parsed rather than the return value, so reading must
    // come first.
    Kesto_compile(spec, kesto_parsed);
  });
  // ok is tested first, so components are counted only after a complete compile, and before spec
  // is destroyed.
  const bool right = ok && KestoSpec_get_components(spec).size() == (size_t)n;
  KestoSpec_destroy(spec);
  Kesto_Quit(env);
  Hreltl_Quit(env);
  fw.down();
  return right;
}

void BM_KzsCompile(benchmark::State &state)
{
  const int n = (int)state.range(0);
  const std::string text = hierarchy(n);
  // The time covers framework start and stop as well as reading and compiling; only the text
  // generation is left out.
  for (auto _ : state)
    if (!compile_once(text, n)) state.SkipWithError("the generated specification did not compile");
  state.SetItemsProcessed(state.iterations() * n);
}
// Fixed at one iteration per size, so the reported time is a single sample, not an average.
BENCHMARK(BM_KzsCompile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
