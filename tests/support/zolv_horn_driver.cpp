// One Horn problem through the transition-system interface, for the
// competition comparison: reads FILE with zolv_ic3_from_smtlib2_file,
// prints "clauses N" (the rewritten clause count), proves property 0 in
// MODE and prints "result R" (0 holds, 1 violated, 2 unknown, -1 error with
// an "error" line; unknown with the engine's "reason" line), then checks
// the witness with z3 on the handle's system: "check ok" or "check
// failed: WHY" (an invariant's three conditions, a counterexample's
// replay, or a bounded search when the trace has no cubes); before the
// check, "cpu S", the processor seconds of reading and proving (the
// clause count and z3's check left out).
//   zolv_horn_driver FILE MODE [KEY=VALUE ...]
//   ZOLV_IC3_VERBOSITY  the handle's verbosity (progress lines on stderr)
//   ZOLV_IC3_STATS      set: every statistic as "stat NAME VALUE"
//   ZOLV_IC3_WRITE      a file to write the system to, as an annotated
//                       transition system, before the proof
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/ic3/horn_support.h"
#include "zolv/ic3/hornclauses.h"
#include "zolv/ic3/hornmanager.h"
#include "zolv/rewriting/stdtermsimplifier.h"

using namespace ic3_test;

namespace {

// The clause count after the rewriting the Horn manager runs.
long rewritten_clauses(const std::string& text, int level)
{
  zolv::TermManager tm;
  zolv::StdTermSimplifier simp(&tm);
  tm.set_simplifier(&simp);
  tm.enable_simplifications(true);
  long n = -1;
  try {
    zolv::ic3::Smt2HornParser reader(&tm);
    std::istringstream in(text);
    reader.parse(in);
    zolv::Logger log;
    zolv::ic3::HornRewriter::Options o;
    o.binary = o.collapse = o.single = true;
    o.optimization_level = level;
    zolv::ic3::HornRewriter rw(&log, &tm, o);
    rw(reader.clauses);
    n = static_cast<long>(rw.result.size());
  } catch (const std::exception&) {
  }
  tm.enable_simplifications(false);
  tm.set_simplifier(nullptr);
  return n;
}

double cpu_seconds()
{
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::cerr << "usage: zolv_horn_driver FILE MODE [KEY=VALUE ...]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream buf;
  buf << in.rdbuf();
  std::cout << "clauses " << rewritten_clauses(buf.str(), 2) << std::endl;
  const double counted = cpu_seconds();
  const int mode = std::atoi(argv[2]);
  Env e;
  Handle h(e);
  FILE* f = std::fopen(argv[1], "r");
  if (!f || zolv_ic3_from_smtlib2_file(h, f) != 0) {
    std::cout << "result -1\nerror " << (f ? h.error() : std::string("cannot open")) << std::endl;
    if (f) std::fclose(f);
    return 0;
  }
  std::fclose(f);
  if (const char* w = std::getenv("ZOLV_IC3_WRITE")) {
    FILE* out = std::fopen(w, "w");
    if (!out || zolv_ic3_to_smtlib2_file(h, out) != 0) std::cerr << "cannot write " << w << "\n";
    if (out) std::fclose(out);
  }
  if (const char* v = std::getenv("ZOLV_IC3_VERBOSITY")) zolv_ic3_set_verbosity(h, std::atoi(v));
  int max_k = 0;
  for (int i = 3; i < argc; ++i) {
    std::string kv = argv[i];
    std::size_t eq = kv.find('=');
    if (eq == std::string::npos) continue;
    if (kv.substr(0, eq) == "bmc.max_k") max_k = std::atoi(kv.c_str() + eq + 1);
    if (zolv_ic3_setopt(h, kv.substr(0, eq).c_str(), kv.c_str() + eq + 1) != 0) {
      std::cout << "result -1\nerror " << h.error() << std::endl;
      return 0;
    }
  }
  if (zolv_ic3_init(h, mode) != 0) {
    std::cout << "result -1\nerror " << h.error() << std::endl;
    return 0;
  }
  int rc = zolv_ic3_prove(h, 0);
  int result = rc == -1 ? -1 : rc < 0 ? 2 : rc == 1 ? 1 : 0;
  std::cout << "result " << result << std::endl;
  if (result == -1) std::cout << "error " << h.error() << std::endl;
  if (rc < -1) std::cout << "reason " << h.error() << std::endl;
  // Where the time went: the whole proof and, with implicit abstraction,
  // its refinements.
  if (char** st = zolv_ic3_stats(h)) {
    for (std::size_t i = 0; st[i]; i += 2) {
      const std::string k = st[i];
      if (k == "prove_time" || k == "refinement_time" || k == "num_refinements" || k == "num_predicates")
        std::cout << k << " " << st[i + 1] << std::endl;
      else if (std::getenv("ZOLV_IC3_STATS"))
        std::cout << "stat " << k << " " << st[i + 1] << std::endl;
      zolv_free(st[i]);
      zolv_free(st[i + 1]);
    }
    zolv_free(st);
  }
  // The processor time of reading and proving, before z3's check runs as
  // a child of this process (whose time a parent's wait would add).
  std::cout << "cpu " << cpu_seconds() - counted << std::endl;
  if (result == 2 || result == -1) return 0;
  std::string verdict = witness_check(e.env, h, result, max_k > 0 ? max_k : 30);
  std::cout << "check " << verdict << std::endl;
  return 0;
}
