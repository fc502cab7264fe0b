// The BuDDy side of bench_bdd_enc: the next-state functions of an AIGER
// circuit built with the peer's public C++ interface, under the order of
// the circuit's variables (inputs, then latches, each latch followed by a
// variable for its next state, as the BDD encoding places them).
#include <bdd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bdd_enc_aig.h"

namespace {
void on_error(int code)
{
  std::fprintf(stderr, "BuDDy error %d: %s\n", code, bdd_errstring(code));
  std::exit(1);
}

void quiet_gc(int, bddGbcStat *) {}
}  // namespace

const char *buddy_version() { return bdd_versionstr(); }

double buddy_next_functions(const Aig &aig, std::vector<double> &counts)
{
  bdd_init(1 << 20, 1 << 18);
  bdd_error_hook(on_error);
  bdd_gbc_hook(quiet_gc);
  bdd_disable_reorder();
  bdd_setvarnum(aig.inputs + 2 * aig.latches);
  std::vector<int> index(aig.maxvar + 1, -1);
  std::vector<int> current;
  int pos = 0;
  for (int v = 1; v <= aig.inputs + aig.latches; ++v) {
    index[v] = pos;
    current.push_back(pos);
    pos += v <= aig.inputs ? 1 : 2;
  }
  double seconds = 0;
  {
    const auto start = std::chrono::steady_clock::now();
    std::vector<bdd> node(aig.maxvar + 1, bddfalse);
    for (int v = 1; v <= aig.inputs + aig.latches; ++v) node[v] = bdd_ithvar(index[v]);
    auto lit = [&](unsigned l) { return (l & 1) != 0 ? !node[l >> 1] : node[l >> 1]; };
    for (const AigAnd &g : aig.ands)
      if (g.in_cone) node[g.lhs >> 1] = lit(g.rhs0) & lit(g.rhs1);
    std::vector<bdd> next;
    next.reserve(aig.latch_next.size());
    for (unsigned l : aig.latch_next) next.push_back(lit(l));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bdd vars = bdd_makeset(current.data(), static_cast<int>(current.size()));
    counts.clear();
    for (const bdd &f : next) counts.push_back(bdd_satcountset(f, vars));
  }
  bdd_done();
  return seconds;
}
