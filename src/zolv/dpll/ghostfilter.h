// The occurrence lists of the problem clauses per literal, and the question
// whether a variable (or literal) is a ghost: every clause it occurs in is
// already satisfied by another literal. Follows the engine's backtrack
// points: clauses told and variables exempted inside a point go with it.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"

namespace zolv::dpll {

class GhostFilter {
 public:
  // 1 marks a point; a clause pointer with bit 0 set, a clause told inside
  // the point; 2v, variable v made never-ghost inside the point.
  typedef std::uint64_t UndoInfo;

  // The engine's assignment (one lbool per variable) and trail positions
  // (one int per variable), read, never written.
  GhostFilter(const std::vector<lbool>* assigns, const std::vector<int>* trail_pos)
      : assigns(assigns), trail_pos(trail_pos)
  {
  }
  ~GhostFilter();
  GhostFilter(const GhostFilter&) = delete;
  GhostFilter& operator=(const GhostFilter&) = delete;

  void tell_clause(Clause* c);
  void retract_lemma(Clause* c);
  void set_never_ghost(int var);
  bool is_ghost(int var) const;
  bool is_ghost(Lit p, bool check) const;
  const std::vector<Clause*>* get_clauses_of(Lit p) const
  {
    return static_cast<std::size_t>(p) < occurs.size() ? &occurs[static_cast<std::size_t>(p)] : nullptr;
  }
  void push_backtrack_point() { undo.push_back(1); }
  void pop_backtrack_point();

 private:
  bool is_true(Lit l) const { return ((*assigns)[static_cast<std::size_t>(var(l))] ^ sign(l)) == l_True; }
  bool satisfied_by_other(const Clause* c, Lit p, int pos) const;

  const std::vector<lbool>* assigns;
  const std::vector<int>* trail_pos;
  std::vector<std::vector<Clause*>> occurs;
  hsh::HashSet<int> never_ghost;
  hsh::HashSet<Clause*> retracted;
  std::vector<UndoInfo> undo;
};

}  // namespace zolv::dpll
