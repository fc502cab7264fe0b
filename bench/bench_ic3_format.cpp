// Writing and reading the annotated transition-system format: generated
// Boolean systems of growing size (random and-inverter graphs over state
// variables and inputs), written by zolv_ic3_to_smtlib2 and read back by
// zolv_ic3_from_smtlib2. Every read-back is compared with the written
// system (state variables, properties, and the size of the text written
// again). With "--emit N FILE" the program writes one system and stops;
// with "--read FILE" it reads one file and prints the CPU seconds; the
// script bench/ic3-format.sh uses both to compare with z3's parse time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/ic3/zolvic3.h"

namespace {

struct Env {
  Env()
  {
    cfg = zolv_create_config();
    env = zolv_create_env(cfg);
  }
  ~Env()
  {
    zolv_destroy_env(env);
    zolv_destroy_config(cfg);
  }
  zolv_config cfg;
  zolv_env env;
};

struct System {
  std::size_t latches = 0;
  std::size_t properties = 1;
};

// A system of about n and-nodes: n/50 + 2 latches, as many inputs; each
// latch's next value is a node of the graph, the property a conjunction of
// latches.
System build(Env& e, zolv_ic3 h, std::size_t n)
{
  std::mt19937_64 rng(7);
  System sys;
  sys.latches = n / 50 + 2;
  zolv_type b = zolv_get_bool_type(e.env);
  std::vector<zolv_term> nodes, cur, next;
  for (std::size_t i = 0; i < sys.latches; ++i) {
    std::string name = "s" + std::to_string(i);
    cur.push_back(zolv_make_constant(e.env, zolv_declare_function(e.env, name.c_str(), b)));
    next.push_back(zolv_make_constant(e.env, zolv_declare_function(e.env, (name + ".next").c_str(), b)));
    nodes.push_back(cur.back());
    std::string in = "i" + std::to_string(i);
    nodes.push_back(zolv_make_constant(e.env, zolv_declare_function(e.env, in.c_str(), b)));
  }
  while (nodes.size() < n + 2 * sys.latches) {
    // Mostly recent operands, so the graph is deep as well as wide.
    std::size_t k = nodes.size();
    std::size_t a = k - 1 - rng() % std::min<std::size_t>(k, 64), c = rng() % k;
    zolv_term x = rng() & 1 ? zolv_make_not(e.env, nodes[a]) : nodes[a];
    zolv_term y = rng() & 1 ? zolv_make_not(e.env, nodes[c]) : nodes[c];
    nodes.push_back(zolv_make_and(e.env, x, y));
  }
  zolv_term init = zolv_make_true(e.env), trans = zolv_make_true(e.env), prop = zolv_make_true(e.env);
  for (std::size_t i = 0; i < sys.latches; ++i) {
    zolv_ic3_add_state_var(h, cur[i], next[i]);
    init = zolv_make_and(e.env, init, zolv_make_not(e.env, cur[i]));
    trans = zolv_make_and(e.env, trans, zolv_make_iff(e.env, next[i], nodes[nodes.size() - 1 - i]));
    if (i < 8) prop = zolv_make_and(e.env, prop, cur[i]);
  }
  zolv_ic3_set_init(h, init);
  zolv_ic3_set_trans(h, trans);
  zolv_ic3_add_invar_property(h, zolv_make_not(e.env, prop));
  return sys;
}

std::string written(std::size_t n, System* sys)
{
  Env e;
  zolv_ic3 h = zolv_create_ic3(e.env);
  *sys = build(e, h, n);
  char* text = zolv_ic3_to_smtlib2(h);
  if (!text) {
    std::fprintf(stderr, "write failed: %s\n", zolv_ic3_last_error_message(h));
    std::exit(1);
  }
  std::string s = text;
  zolv_free(text);
  zolv_destroy_ic3(h);
  return s;
}

std::size_t count_lines(const std::string& s, const char* prefix)
{
  std::size_t n = 0, len = std::strlen(prefix);
  for (std::size_t p = 0; p < s.size();) {
    if (s.compare(p, len, prefix) == 0) ++n;
    std::size_t q = s.find('\n', p);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return n;
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Reads text into a fresh handle and answers the CPU seconds of the read;
// a read-back that differs from the system stops the run.
double read_and_check(const std::string& text, std::size_t latches)
{
  Env e;
  zolv_ic3 h = zolv_create_ic3(e.env);
  double t0 = cpu_seconds();
  int rc = zolv_ic3_from_smtlib2(h, text.c_str());
  double seconds = cpu_seconds() - t0;
  if (rc != 0) {
    std::fprintf(stderr, "read failed: %s\n", zolv_ic3_last_error_message(h));
    std::exit(1);
  }
  char* again = zolv_ic3_to_smtlib2(h);
  bool ok = again && zolv_ic3_num_properties(h) == 1 &&
            count_lines(again, "(define-fun ") == count_lines(text, "(define-fun ") &&
            count_lines(again, "(declare-fun ") == count_lines(text, "(declare-fun ") &&
            (latches == 0 || std::string(again).find(":next s" + std::to_string(latches - 1) + ".next") !=
                                 std::string::npos);
  zolv_free(again);
  zolv_destroy_ic3(h);
  if (!ok) {
    std::fprintf(stderr, "the system read back differs from the one written\n");
    std::exit(1);
  }
  return seconds;
}

void BM_Write(benchmark::State& state)
{
  std::size_t n = static_cast<std::size_t>(state.range(0));
  Env e;
  zolv_ic3 h = zolv_create_ic3(e.env);
  build(e, h, n);
  for (auto _ : state) {
    char* text = zolv_ic3_to_smtlib2(h);
    benchmark::DoNotOptimize(text);
    zolv_free(text);
  }
  zolv_destroy_ic3(h);
  state.SetComplexityN(state.range(0));
}

void BM_Read(benchmark::State& state)
{
  std::size_t n = static_cast<std::size_t>(state.range(0));
  System sys;
  std::string text = written(n, &sys);
  for (auto _ : state) read_and_check(text, sys.latches);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_Write)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Read)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--emit") == 0) {
    System sys;
    std::string text = written(std::strtoull(argv[2], nullptr, 10), &sys);
    std::ofstream(argv[3]) << text;
    std::printf("%zu\n", sys.latches);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
    std::ifstream in(argv[2]);
    std::stringstream text;
    text << in.rdbuf();
    std::printf("%.3f\n", read_and_check(text.str(), std::strtoull(argv[3], nullptr, 10)));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
