// Tableau maintenance: rows, columns, pivoting, elimination.
#include "zolv/theory/la/tableau.h"

#include <algorithm>
#include <sstream>

#include "zolv/utils/sort.h"

namespace zolv::la {

Tableau::Tableau(int verbosity) : verbosity_(verbosity) {}

Tableau::~Tableau() = default;

VarSet::iterator Tableau::basics_of_begin(int v) const
{
  const VarSet* s = cols_.find(v);
  return s ? s->begin() : empty_set_.begin();
}

VarSet::iterator Tableau::basics_of_end(int v) const
{
  const VarSet* s = cols_.find(v);
  return s ? s->end() : empty_set_.end();
}

std::size_t Tableau::column_size(int v) const
{
  const VarSet* s = cols_.find(v);
  return s ? s->size() : 0;
}

const Equation* Tableau::get_eliminated_equation(int v) const
{
  auto it = eliminated_index_.find(v);
  return eliminated_[it->second].second;
}

std::vector<int> Tableau::get_all_variables() const
{
  std::vector<int> r;
  r.reserve(get_num_variables());
  rows_.for_each([&](int v, Equation* const&) { r.push_back(v); });
  for (auto it = cols_.begin(); it != cols_.end(); ++it) r.push_back(it->first);
  return r;
}

std::string Tableau::to_str() const
{
  std::ostringstream out;
  out << "ROWS:\n";
  rows_.for_each([&](int v, Equation* const& e) {
    out << "s: " << v << " <--> ";
    if (e)
      out << e->to_str(false);
    else
      out << " NULL! ";
    out << "\n";
  });
  out << "\nCOLS:\n";
  return out.str();
}

void Tableau::add_equation(const Equation& eq, bool immediately, std::vector<int>* changed)
{
  equations_.push_back(eq);
  equation_at_[&equations_.back()] = std::prev(equations_.end());
  if (immediately) do_add_equation(&equations_.back(), changed);
}

bool Tableau::check()
{
  if (!initial_matrix_built_) {
    build_initial_matrix();
    initial_matrix_built_ = true;
  }
  return true;
}

void Tableau::build_initial_matrix()
{
  int max_basic = 0;
  for (const Equation& e : equations_) max_basic = std::max(max_basic, e.get_basic_var());
  rows_.reserve(static_cast<std::size_t>(max_basic) + 1);
  for (Equation& e : equations_) do_add_equation(&e, nullptr);
}

void Tableau::do_add_equation(Equation* eq, std::vector<int>* changed)
{
  if (!initial_matrix_built_) {
    add_row(eq->get_basic_var(), eq);
    return;
  }
  // A row brought back may bring back the eliminated rows it mentions, and
  // those theirs: a chain as long as the eliminated rows, so it is walked
  // with an explicit stack. Each row's rows to bring back are done, depth
  // first, before its own substitutions.
  struct Pending {
    Equation* eq;
    std::vector<int> subst;
    std::vector<int> unelim;
    size_t next = 0;
  };
  std::vector<Pending> stack;
  auto open = [&](Equation* row) {
    Pending p;
    p.eq = row;
    const int b = row->get_basic_var();
    for (const Equation::VarCoeff& e : row->coeffs()) {
      if (e.var == b && b > 0) continue;
      if (is_basic(e.var)) {
        p.subst.push_back(e.var);
      } else if (is_eliminated(e.var)) {
        p.subst.push_back(e.var);
        p.unelim.push_back(e.var);
      }
    }
    // The most recently eliminated first: its row may mention earlier ones.
    auto unelim_lt = [this](int a, int c) {
      return eliminated_index_.find(a)->second > eliminated_index_.find(c)->second;
    };
    sortimpl::sort(p.unelim.data(), p.unelim.size(), unelim_lt);
    if (changed) changed->insert(changed->end(), p.unelim.begin(), p.unelim.end());
    stack.push_back(std::move(p));
  };
  open(eq);
  while (!stack.empty()) {
    Pending& top = stack.back();
    if (top.next < top.unelim.size()) {
      const int x = top.unelim[top.next++];
      // An earlier row of the chain may have brought it back already.
      if (!is_eliminated(x)) continue;
      // Out of the index first, so that the row's own variable is not
      // brought back a second time.
      open(take_eliminated(x));  // top is not used past this point
      continue;
    }
    Equation* row = top.eq;
    for (int x : top.subst) {
      // A variable brought back here may already have been substituted away
      // by an earlier row it occurs in.
      if (row->get_coeff(x) == 0) continue;
      row->substitute_var(x, *rows_[x], nullptr, scratch_coeffs_);
    }
    stack.pop_back();
    add_row(row->get_basic_var(), row);
  }
}

void Tableau::add_row(int b, Equation* eq)
{
  rows_[b] = eq;
  for (const Equation::VarCoeff& e : eq->coeffs())
    if (e.var > 0 && e.var != b) cols_[e.var].insert(b);
}

void Tableau::erase_from_column(int col, int b)
{
  VarSet* s = cols_.find(col);
  if (!s) return;
  s->erase(b);
  if (s->empty()) cols_.erase(col);
}

Equation* Tableau::remove_row(int b)
{
  Equation* eq = rows_[b];
  for (const Equation::VarCoeff& e : eq->coeffs())
    if (e.var > 0 && e.var != b) erase_from_column(e.var, b);
  rows_.erase(b);
  return eq;
}

void Tableau::substitute_var(int x, const Equation& def)
{
  VarSet* colx = cols_.find(x);
  if (!colx) return;
  std::vector<int> rows_of_x(colx->begin(), colx->end());
  for (const Equation::VarCoeff& e : def.coeffs()) {
    int y = e.var;
    if (y <= 0 || y == x) continue;
    cols_[y].merge_sorted(rows_of_x, scratch_column_);
  }
  for (int r : rows_of_x) {
    removed_vars_.clear();
    scratch_coeffs_.clear();
    rows_[r]->substitute_var(x, def, &removed_vars_, scratch_coeffs_);
    for (int y : removed_vars_) erase_from_column(y, r);
  }
  cols_.erase(x);
}

void Tableau::pivot(int leaving, int entering)
{
  Equation* eq = remove_row(leaving);
  eq->change_basic_var(entering);
  substitute_var(entering, *eq);
  add_row(entering, eq);
}

int Tableau::shortest_row_of(int v) const
{
  int best = -1;
  std::size_t best_len = 0;
  for (auto it = basics_of_begin(v), e = basics_of_end(v); it != e; ++it) {
    std::size_t len = row(*it)->size();
    if (best < 0 || len < best_len) {
      best = *it;
      best_len = len;
    }
  }
  return best;
}

void Tableau::remove_empty_columns()
{
  std::vector<int> empty;
  for (auto it = cols_.begin(); it != cols_.end(); ++it)
    if (it->second.empty()) empty.push_back(it->first);
  for (int v : empty) cols_.erase(v);
}

void Tableau::destroy_equation(Equation* eq)
{
  auto at = equation_at_.find(eq);
  if (at == equation_at_.end()) return;
  equations_.erase(at->second);
  equation_at_.erase(eq);
}

int Tableau::remove_variable(int v)
{
  Equation* removed = nullptr;
  int left = -1;
  if (aside_.erase(v) && is_eliminated(v)) {
    // No other row names a row set aside: it was taken out while basic,
    // and the variables it names are older, retracted after it.
    destroy_equation(take_eliminated(v));
    return -1;
  }
  if (is_basic(v)) {
    removed = remove_row(v);
  } else {
    int r = shortest_row_of(v);
    if (r > 0) {
      // A pivot whose new row goes at once: v's definition is substituted
      // into the other rows, and is never put in the columns.
      removed = remove_row(r);
      removed->change_basic_var(v);
      substitute_var(v, *removed);
      left = r;
    }
  }
  // Only the columns of the removed row's variables changed (the
  // substitution of that row): no other column can have become empty.
  if (removed)
    for (const Equation::VarCoeff& e : removed->coeffs()) {
      VarSet* c = e.var > 0 ? cols_.find(e.var) : nullptr;
      if (c && c->empty()) cols_.erase(e.var);
    }
  if (removed) destroy_equation(removed);
  return left;
}

void Tableau::eliminate_variables(const VarSet& vars)
{
  eliminated_.reserve(eliminated_.size() + vars.size());
  for (int v : vars) {
    if (!is_basic(v)) {
      int r = shortest_row_of(v);
      if (r < 0) continue;
      pivot(r, v);
    }
    record_elimination(v, remove_row(v));
  }
  remove_empty_columns();
}

void Tableau::record_elimination(int v, Equation* eq)
{
  eliminated_index_[v] = eliminated_.size();
  eliminated_.emplace_back(v, eq);
  if (eliminated_coeffs_integral_)
    for (const Equation::VarCoeff& e : eq->coeffs())
      if (!e.coeff.is_integer()) {
        eliminated_coeffs_integral_ = false;
        break;
      }
}

void Tableau::set_aside(int v)
{
  aside_.insert(v);
  record_elimination(v, remove_row(v));
}

Equation* Tableau::take_eliminated(int v)
{
  auto it = eliminated_index_.find(v);
  const unsigned long i = it->second;
  eliminated_index_.erase(v);
  Equation* eq = eliminated_[i].second;
  if (i + 1 == eliminated_.size())
    eliminated_.pop_back();
  else
    eliminated_[i] = {-1, nullptr};
  return eq;
}

void Tableau::uneliminate(int v, std::vector<int>* changed)
{
  // Taken out of the index first, so that the row's own variable is not
  // brought back a second time.
  do_add_equation(take_eliminated(v), changed);
}

}  // namespace zolv::la
