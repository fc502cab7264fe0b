// Which bound the interval search assumes next, the order in which it splits
// variables (free ones before those that definitions fix), and the ladders
// of looser values that conflict generalisation relaxes bounds along.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpvalueinterval.h"

namespace zolv {
namespace fp {

// Variables in decision order: those without a definition x = e among the
// active literals first, and within each group a variable before those
// defined over it.
class FpDecDepManager {
 public:
  explicit FpDecDepManager(TermManager* mgr) : d_mgr(mgr) {}

  void tell_atom(const Term* atom);
  void clear_active() { d_active.clear(); }
  void add_active(TheoryLit l) { d_active.insert(l.word()); }
  void get_dependencies(const Term* v, std::unordered_set<const Term*>& out) const;
  bool depends_on(const Term* a, const Term* b) const;
  std::size_t compute_order();
  const std::vector<const Term*>& get_order() const { return d_order; }
  std::size_t get_free_prefix_end() const { return d_free_end; }
  bool is_fp_var(const Term* t) const;

 private:
  void collect_vars(const Term* t, std::vector<const Term*>& out) const;
  void add_var(const Term* v);

  TermManager* d_mgr;
  // Per defined variable: per defining atom (positive literal word), the
  // variables of the defining expression; insertion ordered.
  std::unordered_map<const Term*, std::vector<std::pair<std::uintptr_t, std::vector<const Term*>>>> d_defs;
  std::unordered_set<std::uintptr_t> d_active;
  std::vector<const Term*> d_vars;
  std::unordered_set<const Term*> d_var_set;
  std::vector<const Term*> d_order;
  std::size_t d_free_end = 0;
};

class FpIntervalSearchFrame : public FpBoundElement {
 public:
  FpIntervalSearchFrame(bool lower, const Term* var, const IEEEFloat& v);

  void push_limit(int position, const IEEEFloat& v);
  void set_max_limit(const IEEEFloat& v) { max_limit = v; }
  void set_max_limit_inf();
  void fix_limits();
  bool max_limit_inf() const;
  std::string to_str() const;

  IEEEFloat max_limit;
  std::deque<std::pair<int, IEEEFloat>> limits;
  int score = 0;
};

// The linear congruential generator of the heuristics (state 42 at start).
class FpLcg {
 public:
  std::uint32_t draw()
  {
    state = (state * 0x5DEECE66DULL + 0xBULL) & ((std::uint64_t(1) << 48) - 1);
    return static_cast<std::uint32_t>(state >> 16);
  }
  std::uint64_t state = 42;
};

class FpIntervalDecisionHeuristic {
 public:
  FpIntervalDecisionHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail, FpDecDepManager& deps)
      : d_domain(domain), d_trail(trail), d_deps(deps)
  {
  }

  // A pool cell, or the domain's top when every variable has one value.
  FpBoundElement* decide();
  IEEEFloat pick_mid_point(const Term* t);
  bool singleton(const Term* t);
  const FpBoundElement& last_decision() const { return d_last; }
  FpLcg& random() { return d_random; }

 private:
  FpIntervalDomain& d_domain;
  FpBoundsTrail& d_trail;
  FpDecDepManager& d_deps;
  FpLcg d_random;
  std::vector<const Term*> d_candidates;
  FpBoundElement d_last;
};

class FpIntervalChoiceHeuristic {
 public:
  FpIntervalChoiceHeuristic(FpIntervalDomain& domain, FpBoundsTrail& trail) : d_domain(domain), d_trail(trail) {}

  // One frame per bounded term of e and direction; valid until the next
  // call.
  std::vector<FpIntervalSearchFrame>& get_search_candidates(const FpValueElement& e);

  std::size_t root_size = 0;

 private:
  FpIntervalDomain& d_domain;
  FpBoundsTrail& d_trail;
  std::vector<FpIntervalSearchFrame> d_candidates;
  std::vector<std::uintptr_t> d_frame_order;
  std::unordered_map<std::uintptr_t, FpIntervalSearchFrame> d_frames;
  std::unordered_set<std::uintptr_t> d_root_keys;
};

}  // namespace fp
}  // namespace zolv
