// The simplex tableau in solved form: each row gives its basic variable as a
// combination of non-basic ones, and a column index lists for every
// non-basic variable the rows that mention it. Variables no bound mentions
// can be removed by Gaussian elimination and brought back on demand.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/la/laequation.h"
#include "zolv/theory/la/varcontainers.h"
#include "zolv/utils/hashmap.h"

namespace zolv::la {

class Tableau {
 public:
  explicit Tableau(int verbosity);
  ~Tableau();
  Tableau(const Tableau&) = delete;
  Tableau& operator=(const Tableau&) = delete;

  bool is_basic(int v) const { return rows_.is_present(v); }
  // The row of a basic variable.
  Equation* row(int v) { return rows_[v]; }
  const Equation* row(int v) const { return *rows_.peek(v); }
  VarSet::iterator basics_of_begin(int v) const;
  VarSet::iterator basics_of_end(int v) const;
  // Number of rows containing v.
  std::size_t column_size(int v) const;
  bool is_eliminated(int v) const { return eliminated_index_.find(v) != eliminated_index_.end(); }
  const Equation* get_eliminated_equation(int v) const;
  // (variable, elimination equation) in the order of elimination; entries
  // of variables no longer eliminated are (-1, null).
  const std::vector<std::pair<int, Equation*>>& eliminated() const { return eliminated_; }
  // Basic variables ascending, then the variables with a column in the
  // column map's order.
  std::vector<int> get_all_variables() const;
  std::size_t get_num_variables() const { return cols_.size() + rows_.num_present(); }
  std::size_t get_num_rows() const { return rows_.num_present(); }
  bool assert_valid() const { return true; }
  std::string to_str() const;
  // Visits (basic variable, row) in ascending order.
  template <class F>
  void for_each_row(F f) const
  {
    rows_.for_each([&](int v, Equation* const& e) { f(v, e); });
  }

  // eq must have its basic variable set; without immediately it waits for
  // the first check.
  void add_equation(const Equation& eq, bool immediately, std::vector<int>* changed);
  bool check();
  void pivot(int leaving, int entering);
  // The variable a pivot made non-basic to remove v, -1 for none.
  int remove_variable(int v);
  void eliminate_variables(const VarSet& vars);
  void uneliminate(int v, std::vector<int>* changed);
  // Takes the row of basic v out of the tableau as an elimination, to come
  // back by uneliminate.
  void set_aside(int v);

  bool eliminated_coeffs_integral_ = true;

 private:
  void build_initial_matrix();
  void do_add_equation(Equation* eq, std::vector<int>* changed);
  void add_row(int b, Equation* eq);
  Equation* remove_row(int b);
  void substitute_var(int x, const Equation& def);
  void erase_from_column(int col, int b);
  void remove_empty_columns();
  // The row with fewest entries among those containing v, -1 for none.
  int shortest_row_of(int v) const;
  void destroy_equation(Equation* eq);
  // Out of the index, its entry dead (a variable id is used again after a
  // retraction): the row, which may now be in the tableau.
  Equation* take_eliminated(int v);
  void record_elimination(int v, Equation* eq);

  int verbosity_;
  VarMap<Equation*, true, true> rows_;
  VarHashMap<VarSet> cols_;
  std::vector<std::pair<int, Equation*>> eliminated_;
  hsh::HashMap<int, unsigned long> eliminated_index_;
  // The variables whose rows set_aside took out (brought back or not).
  hsh::HashSet<int> aside_;
  std::list<Equation> equations_;
  // Where each equation sits in the list: removing one costs no walk.
  hsh::HashMap<const Equation*, std::list<Equation>::iterator> equation_at_;
  bool initial_matrix_built_ = false;
  std::vector<int> removed_vars_;
  std::vector<Equation::VarCoeff> scratch_coeffs_;
  // Scratch words of the column unions of substitute_var.
  std::vector<VarSet::VarFlag> scratch_column_;
  VarSet empty_set_;
};

}  // namespace zolv::la
