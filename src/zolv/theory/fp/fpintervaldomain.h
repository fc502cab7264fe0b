// The abstract domain of the interval floating-point solver: bounds
// "term >= v" and "term <= v" in the packed order of a format's values (NaN
// lowest, -0 just below +0), the two kinds of constraints of its search (a
// theory literal, a learned disjunction of bounds) and the domain object
// that makes bounds from a pool, tells entailment and prunes disjunctions.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/keys.h"

namespace zolv {
namespace fp {

// A bound: the term pointer with bit 0 set for a lower bound (term >= value)
// and clear for an upper bound (term <= value). A null term marks the
// domain's sentinels.
class FpBoundElement {
 public:
  FpBoundElement() : lit(0) {}
  FpBoundElement(bool lower, const Term* var, const IEEEFloat& v)
      : lit(reinterpret_cast<std::uintptr_t>(var) | (lower ? 1 : 0)), value(v)
  {
  }

  const Term* term() const { return reinterpret_cast<const Term*>(lit & ~std::uintptr_t(1)); }
  bool is_lower() const { return lit & 1; }
  void print(std::ostream& out) const;
  std::string to_str() const;

  std::uintptr_t lit;
  IEEEFloat value;
};

class FpConstraint {
 public:
  virtual ~FpConstraint();
  virtual void print(std::ostream& out) const = 0;
  std::string to_str() const;
};

// The disjunction of its bounds.
class FpBoundsConstraint : public FpConstraint, public std::vector<FpBoundElement> {
 public:
  void print(std::ostream& out) const override;
};

// A floating-point atom assumed by the DPLL engine, negated or not.
class FpTLitConstraint : public FpConstraint {
 public:
  explicit FpTLitConstraint(TheoryLit l) : lit(l) {}
  void print(std::ostream& out) const override;
  TheoryLit lit;
};

// Told which bound of a disjunction became redundant and which one subsumes
// it; the proof manager of the search implements it. The elements live only
// during the call.
class FpRedundancyListener {
 public:
  virtual ~FpRedundancyListener();
  virtual void notify_redundant(const FpBoundElement* redundant, const FpBoundElement* by) = 0;
};

class FpIntervalDomain {
 public:
  explicit FpIntervalDomain(TermManager* mgr);
  ~FpIntervalDomain();
  FpIntervalDomain(const FpIntervalDomain&) = delete;
  FpIntervalDomain& operator=(const FpIntervalDomain&) = delete;

  TermManager* get_manager() const { return d_mgr; }
  FpBoundElement* top() { return &d_top; }
  FpBoundElement* bottom() { return &d_bottom; }

  // A pool cell; given back by release_FpBoundElement. Throws std::bad_alloc
  // only.
  FpBoundElement* new_FpBoundElement(bool lower, const Term* var, const IEEEFloat& value);
  // Sentinels are never released.
  void release_FpBoundElement(FpBoundElement* e);

  // Whether a entails b.
  bool leq(const FpBoundElement* a, const FpBoundElement* b) const;
  // Keeps per term and direction only the weakest bound of the disjunction;
  // proofs may be null.
  void remove_redundant(std::vector<FpBoundElement*>& bounds, FpRedundancyListener* proofs);
  // Owned by the caller.
  FpBoundsConstraint* get_constraint(const std::vector<FpBoundElement*>& bounds);

 private:
  TermManager* d_mgr;
  FpBoundElement d_top;
  FpBoundElement d_bottom;
  MemoryPool<sizeof(FpBoundElement)> d_pool;
};

// Packed-order comparisons of two values of one format.
inline bool packed_lt(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::packed_compare(a, b) < 0; }
inline bool packed_le(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::packed_compare(a, b) <= 0; }
inline bool packed_eq(const IEEEFloat& a, const IEEEFloat& b) { return IEEEFloat::packed_compare(a, b) == 0; }

namespace utils {

// A value between a and b (both included, packed order) by the mean rounded
// toward -inf; pairs with a NaN go to pick_mid_packed.
IEEEFloat pick_mid_avg(IEEEFloat a, IEEEFloat b);
// A value between a and b (both included) half way in the packed order, in
// a's format; equal operands give the packed successor (+inf stays).
IEEEFloat pick_mid_packed(IEEEFloat a, IEEEFloat b);
// The interval solver's variables: arity 0 (not interpreted, with the
// flag), if-then-else, array read, conversion from a bit-vector, or an
// uninterpreted application.
bool is_terminal(const TermManager* mgr, const Term* t, bool exclude_interpreted);

}  // namespace utils

}  // namespace fp
}  // namespace zolv
