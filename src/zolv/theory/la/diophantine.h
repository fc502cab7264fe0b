// Integer equations and an incremental solver for systems of linear
// Diophantine equations. Each equation is solved for its variable with the
// smallest coefficient; a non-unit coefficient is reduced by a fresh
// artificial variable (the classic reduction of Knuth's Algorithm for
// linear Diophantine systems, as used in Griggio's equality elimination for
// LA(Z)). Negative ids in an equation are tags recording which registered
// equations were combined into it, so an infeasible equation names its
// proof.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "zolv/theory/la/laequation.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/qnumber.h"
#include "zolv/utils/termination.h"

namespace zolv::laz {

// sum coeff*var + constant = 0; entries with negative ids are tags.
class Equation : public la::Equation {
 public:
  Equation() = default;
  Equation(const Equation&) = default;
  Equation& operator=(const Equation&) = default;
  explicit Equation(const la::Equation& e) : la::Equation(e) {}

  // this := k*e + this.
  Equation& comb_with(const Equation& e, const QNumber& k);
  // this := k1*this + k2*e.
  Equation& comb_with(const QNumber& k1, const Equation& e, const QNumber& k2);
  // Eliminates x with e, which holds x at -1 (x = rest of e); x must occur.
  Equation& substitute_var(int x, const Equation& e);
  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& out, const Equation& e);

// A short integer direction d nearly parallel to the integer row a (2 to 8
// entries): LLL reduction of the unit lattice under the form that weighs
// the part of d across a heavily and the length of d lightly. Where a's
// entries are huge next to such a d, a strip a.x in [l, u] is narrow along
// d.x, and single-variable splits walk along it. The part across a weighs
// 2^across_bits against d's length. False on a bad row.
bool short_parallel_direction(const std::vector<QNumber>& a, std::vector<QNumber>* d, int across_bits = 40);

// A source of variable ids for artificial variables.
class FreshVarProvider {
 public:
  virtual ~FreshVarProvider() = default;
  virtual int new_var() = 0;
  virtual void free_var(int v) = 0;
};

class DiophantineSystem {
 public:
  struct HeapElem {
    QNumber coeff;
    int var;
    int eq_id;
    // The heap's top is the smallest coefficient magnitude, then the
    // smallest variable, then the smallest equation id.
    bool operator<(const HeapElem& o) const;
  };

  DiophantineSystem(FreshVarProvider* provider, bool incremental);
  ~DiophantineSystem() = default;
  DiophantineSystem(const DiophantineSystem&) = delete;
  DiophantineSystem& operator=(const DiophantineSystem&) = delete;

  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  std::size_t size() const { return equations.size(); }
  // Registers e under id (> 0); false when the system is known infeasible.
  bool add_equation(int id, const Equation& e);
  bool check();
  bool has_equation(int id) const { return equations.find(id) != equations.end(); }
  bool has_substitution(int var) const { return substituted_vars.find(var) != substituted_vars.end(); }
  bool is_artificial_var(int var) const { return var > 0 && artificial_var_set.find(var) != artificial_var_set.end(); }
  int get_last_added_equation() const;
  // Incremental mode: undoes the last registered equation; its id.
  int pop_equation();
  void reset();
  // After a conflict: the registered equations and multipliers whose sum
  // has no integer solution (appended; coeffs may be null).
  void get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const;
  // src with every substitution applied, divided by the gcd of its variable
  // coefficients, into the empty dst; the registered equations used go to
  // ids. True when a substitution applied.
  bool apply_substitution(const Equation& src, Equation* dst, std::vector<int>* ids, QNumber* gcd,
                          std::vector<QNumber>* coeffs) const;
  void build_model();
  // var = sum over *out's entries + its constant, over variables that are
  // not eliminated; false when var was not eliminated at build_model.
  bool get_model_value(int var, Equation* out) const;
  void dump_tableau(std::ostream& os) const;
  void dump_tableau() const;
  void assert_ok(const Equation&) const {}

  bool do_check();
  Equation decompose(int var, Equation& e, int* new_var);
  void push_var(Equation& e, int id);
  void push_artificial_var(int v);
  bool substitute(int var, int id, const Equation& e);
  bool do_apply_substitution(const Equation& src, Equation* dst) const;
  static bool infeasible(const Equation& e);
  void init_var_queue();

  FreshVarProvider* fresh_var_provider;
  std::vector<int> artificial_vars;
  hsh::HashSet<int> artificial_var_set;
  hsh::HashMap<int, Equation> equations;
  hsh::HashMap<int, int> substituted_vars;
  hsh::HashMap<int, int> substituted_eqs;
  std::vector<HeapElem> var_queue;
  bool consistent = true;
  Equation conflict_eq;
  bool incremental;
  std::vector<int> equations_stack;
  std::size_t last_added_idx = 0;
  hsh::HashMap<int, Equation> model;
  // Each artificial variable as the integer sum it stands for (z = x -
  // sum q_j x_j - q_0 over the variables of its decomposition, which may be
  // artificial themselves).
  hsh::HashMap<int, Equation> artificial_defs;
  const TerminationTest* termination_test = nullptr;

 private:
  bool choose_var(const Equation& e, int id, HeapElem* out) const;
};

}  // namespace zolv::laz
