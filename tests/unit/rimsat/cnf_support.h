// Test and benchmark support for the SAT solver: a small DIMACS reader,
// generators of random 3-SAT and pigeonhole formulas, loading into a solver
// and an independent model check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "rimsat/solver.h"
#include "support/test_seed.h"

namespace rimsat_test {

struct Cnf {
  int vars = 0;
  std::vector<std::vector<int>> clauses;
};

// Reads a DIMACS CNF file; false (with a message) on unreadable or
// malformed input.
inline bool readDimacs(const std::string& path, Cnf& cnf, std::string& error) {
  FILE* in = fopen(path.c_str(), "r");
  if (in == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  cnf = Cnf();
  std::vector<int> clause;
  bool header = false;
  int c;
  while ((c = fgetc(in)) != EOF) {
    if (c == 'c' || c == '%') {
      while (c != '\n' && c != EOF) c = fgetc(in);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == 'p') {
      long vars, clauses;
      if (fscanf(in, " cnf %ld %ld", &vars, &clauses) != 2 || vars < 0 || vars > 100000000) {
        error = "bad header in " + path;
        fclose(in);
        return false;
      }
      cnf.vars = static_cast<int>(vars);
      cnf.clauses.reserve(static_cast<size_t>(clauses));
      header = true;
      continue;
    }
    ungetc(c, in);
    long lit;
    if (fscanf(in, "%ld", &lit) != 1 || !header) {
      error = "bad clause text in " + path;
      fclose(in);
      return false;
    }
    if (lit == 0) {
      cnf.clauses.push_back(clause);
      clause.clear();
    } else {
      if (std::labs(lit) > cnf.vars) cnf.vars = static_cast<int>(std::labs(lit));
      clause.push_back(static_cast<int>(lit));
    }
  }
  fclose(in);
  if (!clause.empty()) cnf.clauses.push_back(clause);
  return true;
}

inline Rimsat::Lit toLit(int x) { return Rimsat::mkLit(std::abs(x) - 1, x < 0); }

// Creates the variables and adds every clause; false once inconsistent.
template <class S>
bool load(S& solver, const Cnf& cnf) {
  while (solver.nVars() < cnf.vars) solver.newVar();
  Rimsat::vec<Rimsat::Lit> lits;
  for (const auto& clause : cnf.clauses) {
    lits.clear();
    for (int x : clause) lits.push(toLit(x));
    if (!solver.addClause_(lits)) return false;
  }
  return true;
}

// Whether the value vector (index v for variable v + 1) satisfies every clause.
inline bool satisfiesAll(const Cnf& cnf, const std::vector<bool>& values) {
  for (const auto& clause : cnf.clauses) {
    bool sat = false;
    for (int x : clause)
      if (values[std::abs(x) - 1] == (x > 0)) {
        sat = true;
        break;
      }
    if (!sat) return false;
  }
  return true;
}

inline std::vector<bool> modelOf(const Rimsat::Solver& solver, int vars) {
  std::vector<bool> values(vars);
  for (int v = 0; v < vars; v++) values[v] = solver.model[v] == Rimsat::l_True;
  return values;
}

// Uniform random k-SAT with distinct variables per clause.
inline Cnf randomKSat(int vars, int clauses, int k, uint32_t seed) {
  std::mt19937 rng(qorvy_test::test_seed(seed));
  std::uniform_int_distribution<int> pick(1, vars);
  Cnf cnf;
  cnf.vars = vars;
  for (int i = 0; i < clauses; i++) {
    std::vector<int> clause;
    while (static_cast<int>(clause.size()) < k) {
      int v = pick(rng);
      bool dup = false;
      for (int x : clause) dup |= std::abs(x) == v;
      if (!dup) clause.push_back(rng() & 1 ? v : -v);
    }
    cnf.clauses.push_back(clause);
  }
  return cnf;
}

// Pigeons into holes: unsatisfiable when pigeons > holes.
inline Cnf pigeonhole(int pigeons, int holes) {
  Cnf cnf;
  cnf.vars = pigeons * holes;
  auto x = [holes](int p, int h) { return p * holes + h + 1; };
  for (int p = 0; p < pigeons; p++) {
    std::vector<int> clause;
    for (int h = 0; h < holes; h++) clause.push_back(x(p, h));
    cnf.clauses.push_back(clause);
  }
  for (int h = 0; h < holes; h++)
    for (int p = 0; p < pigeons; p++)
      for (int q = p + 1; q < pigeons; q++) cnf.clauses.push_back({-x(p, h), -x(q, h)});
  return cnf;
}

// Exhaustive satisfiability check for at most 24 variables, over clause
// bit masks so it stays independent of the solver and quick.
inline bool bruteForceSat(const Cnf& cnf) {
  std::vector<std::pair<uint32_t, uint32_t>> masks;
  for (const auto& clause : cnf.clauses) {
    uint32_t pos = 0, neg = 0;
    for (int x : clause) (x > 0 ? pos : neg) |= 1u << (std::abs(x) - 1);
    masks.emplace_back(pos, neg);
  }
  for (uint32_t bits = 0; bits < (1u << cnf.vars); bits++) {
    bool all = true;
    for (const auto& m : masks)
      if ((bits & m.first) == 0 && (~bits & m.second) == 0) {
        all = false;
        break;
      }
    if (all) return true;
  }
  return false;
}

}  // namespace rimsat_test
