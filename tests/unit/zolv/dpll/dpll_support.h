// Test front of the DPLL engine: a DIMACS problem loaded as clauses, the
// answer of the SAT solver for comparison, and an independent model check.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "unit/rimsat/cnf_support.h"
#include "rimsat/solver.h"
#include "zolv/dpll/dpllsolver.h"

namespace dpll_test {

using rimsat_test::Cnf;

inline zolv::dpll::Lit lit_of(int x) { return zolv::dpll::make_lit(std::abs(x) - 1, x < 0); }

// Variables first, then every clause through the ordinary entry point.
inline void load(zolv::DpllSolver& s, const Cnf& cnf)
{
  while (s.num_vars() < cnf.vars) s.new_var();
  std::vector<zolv::dpll::Lit> lits;
  for (const auto& clause : cnf.clauses) {
    lits.clear();
    for (int x : clause) lits.push_back(lit_of(x));
    s.add_clause_inplace(lits, false, true);
  }
}

// Every clause has a literal that is true in the model.
inline bool model_satisfies(const zolv::DpllSolver& s, const Cnf& cnf)
{
  for (const auto& clause : cnf.clauses) {
    bool sat = false;
    for (int x : clause) {
      zolv::lbool v = s.get_model_value(std::abs(x) - 1);
      sat |= v == (x > 0 ? zolv::l_True : zolv::l_False);
    }
    if (!sat) return false;
  }
  return true;
}

// The built-in SAT solver's verdict.
inline bool rimsat_sat(const Cnf& cnf)
{
  Rimsat::Solver r;
  if (!rimsat_test::load(r, cnf)) return false;
  Rimsat::lbool a = r.solve_();
  return a == Rimsat::l_True;
}

// The projections on the chosen variables of every model, by enumeration.
inline std::set<std::vector<int>> projections(const Cnf& cnf, const std::vector<int>& chosen)
{
  std::set<std::vector<int>> out;
  std::vector<bool> values(static_cast<std::size_t>(cnf.vars));
  for (std::uint64_t m = 0; m < (std::uint64_t(1) << cnf.vars); ++m) {
    for (int v = 0; v < cnf.vars; ++v) values[static_cast<std::size_t>(v)] = (m >> v) & 1;
    if (!rimsat_test::satisfiesAll(cnf, values)) continue;
    std::vector<int> p;
    for (int v : chosen) p.push_back(values[static_cast<std::size_t>(v)]);
    out.insert(p);
  }
  return out;
}

}  // namespace dpll_test
