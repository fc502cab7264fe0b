// Linear forms sum a_i*x_i (+ c) over exact rationals, the rows of the
// simplex tableau. Entries stay sorted by variable id so that lookups are
// binary searches and substitution (the step of pivoting and Gaussian
// elimination) is one merge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zolv/utils/qnumber.h"

namespace zolv::la {

class Equation {
 public:
  struct VarCoeff {
    int var;
    QNumber coeff;
  };

  Equation() = default;
  Equation(const Equation& o);
  Equation& operator=(const Equation& o);
  ~Equation();
  // A heap copy owned by the caller.
  Equation* new_copy() const { return new Equation(*this); }

  std::vector<int> get_variables() const;
  bool is_simple() const;
  // The basic variable, or -1 when there is none.
  int get_basic_var() const
  {
    return (basic_or_const_ & 1) ? -1 : static_cast<int>(basic_or_const_ >> 1) - 1;
  }
  // The constant term, or null when there is none.
  const QNumber* get_constant() const
  {
    return (basic_or_const_ & 1) ? reinterpret_cast<const QNumber*>(basic_or_const_ & ~std::uintptr_t(1)) : nullptr;
  }
  // The coefficient of v (coeff_zero when v has no entry).
  const QNumber& get_coeff(int v) const;
  const std::vector<VarCoeff>& coeffs() const { return coeffs_; }
  std::size_t size() const { return coeffs_.size(); }
  bool empty() const { return coeffs_.empty(); }

  Equation& mult(const QNumber& c);
  Equation& add_var(const QNumber& c, int v);
  // For equations without a basic variable.
  Equation& add_const(const QNumber& c);
  // v = sum over the others of (-a_i/a_v)*x_i; v needs a non-zero
  // coefficient and the equation no constant.
  void change_basic_var(int v);
  int guess_basic_var(int min);

  // this + a*def, a being v's coefficient here and def having v at -1;
  // cancelled ids go to removed (ascending) when it is given. scratch
  // receives the old entry vector.
  void substitute_var(int v, const Equation& def, std::vector<int>* removed, std::vector<VarCoeff>& scratch);
  void substitute_var(int v, const Equation& def, std::vector<int>* removed);

  std::string to_str(bool with_basic) const;

  static const QNumber coeff_zero;

  std::uintptr_t basic_or_const_ = 0;
  std::vector<VarCoeff> coeffs_;

 private:
  QNumber* constant_ptr() { return const_cast<QNumber*>(get_constant()); }
  void free_constant();
};

}  // namespace zolv::la
