// Intervals of floating-point values per term in the packed order, with a
// stack of pushes per interval so that the search can undo its changes, and
// the trail of applied bounds that drives those pushes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/lbool.h"

namespace zolv {
namespace fp {

class FpValueInterval {
 public:
  class error : public Exception {
   public:
    using Exception::Exception;
    ~error() override;
  };

  static constexpr bool INFO_UPPER = false;
  static constexpr bool INFO_LOWER = true;

  // Unset intervals only: [NaN, +inf] in t's format, or the single value of
  // a floating-point numeral. Raises error when t is not of a floating-point
  // sort.
  void init(const TermManager* mgr, const Term* t);
  void init(const IEEEFloat::format& f);

  bool is_set() const { return !history.empty(); }
  bool is_empty() const { return is_set() && packed_lt(upper.back(), lower.back()); }
  bool singleton() const;
  lbool get_nan() const;

  // Current bounds; the interval must be set.
  const IEEEFloat& get_lower() const { return lower.back(); }
  const IEEEFloat& get_upper() const { return upper.back(); }
  IEEEFloat& lower_top() { return lower.back(); }
  IEEEFloat& upper_top() { return upper.back(); }
  const IEEEFloat::format& get_format() const { return upper.back().get_format(); }

  void push_lower(const IEEEFloat& v);
  void push_upper(const IEEEFloat& v);
  // Undoes the newest push; the initial entry stays.
  void pop();

  std::string to_str() const;

  std::vector<IEEEFloat> lower;
  std::vector<IEEEFloat> upper;
  std::vector<bool> history;
};

std::ostream& operator<<(std::ostream& out, const FpValueInterval& i);

// Node-based: references to intervals survive insertions.
class FpValueElement {
 public:
  std::string to_str() const;
  hsh::HashMap<const Term*, FpValueInterval> intervals;
};

std::ostream& operator<<(std::ostream& out, const FpValueElement& e);

class FpBoundsTrail {
 public:
  explicit FpBoundsTrail(FpIntervalDomain& d);
  FpBoundsTrail(const FpBoundsTrail&) = delete;
  FpBoundsTrail& operator=(const FpBoundsTrail&) = delete;

  // t's interval, made and initialised on first use.
  FpValueInterval& get_interval(const Term* t);
  // Applies the newest element of bounds.
  void update_elem();
  // Appends b (a pool cell or a sentinel) and applies it.
  void push_bound(FpBoundElement* b);
  // Undoes the newest bound, clears conflict and gives the cell back to the
  // domain's pool.
  void pop_bound();
  void debug_dump(bool only_terminals) const;

  FpIntervalDomain& domain;
  TermManager* mgr;
  FpValueElement values;
  std::vector<std::size_t> marks;
  std::vector<const Term*> changed;
  const Term* conflict;
  std::vector<FpBoundElement*> bounds;
};

// The format of a floating-point term; raises FpValueInterval::error for
// any other sort.
IEEEFloat::format term_format(const TermManager* mgr, const Term* t);

}  // namespace fp
}  // namespace zolv
