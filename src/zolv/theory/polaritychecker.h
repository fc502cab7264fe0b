// Records in which polarities each Boolean subterm of the asserted formulas
// occurs (positively only, negatively only, or both), with an undo stack so
// that backtrack points remove what was recorded inside them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class Term;
class TermManager;

// A two-bit mask; combining is bitwise or.
enum Polarity : std::int32_t { POL_NONE = 0, POL_NEGATIVE = 1, POL_POSITIVE = 2, POL_BOTH = 3 };

class PolarityChecker {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  explicit PolarityChecker(TermManager* manager) : d_mgr(manager) {}
  PolarityChecker(const PolarityChecker&) = delete;
  PolarityChecker& operator=(const PolarityChecker&) = delete;

  // The formula positively and everything below it through the connectives.
  void add_formula(const Term* formula);
  // One literal; no descent, no type check.
  void add_literal(const Term* atom, bool negated);
  void push_backtrack_point();
  void pop_backtrack_point();
  // The stored polarity of a Bool term (0 when never recorded); any other
  // term raises error.
  Polarity operator()(const Term* term) const;

 private:
  struct Undo {
    std::int32_t kind;
    const Term* term;
  };
  // False when nothing changed.
  bool record(const Term* t, Polarity p);

  TermManager* d_mgr;
  hsh::HashMap<const Term*, Polarity> d_map;
  // Records made while no point is open are never undone: not kept.
  std::vector<Undo> d_undo;
  std::size_t d_open = 0;
  std::vector<std::pair<const Term*, Polarity>> d_work;
};

}  // namespace zolv
