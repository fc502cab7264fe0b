// The unroller of the term-level engines: times theory variables through
// terms (the copy of x at step k is x.at<k>) and makes the abstract copies
// of state variables (x.acur, x.anext) that implicit predicate abstraction
// encodes its abstract transition relation with. Terms are rebuilt by an
// iterative post-order walk, memoised per term, mode and step.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/ic3/unroller.h"

namespace zolv::ic3 {

class SmtAbstractor : public Unroller {
 public:
  // backward: next-state variables are timed to step k - 1.
  SmtAbstractor(SmtModelManager* model, bool backward);
  ~SmtAbstractor() override = default;

  Expr abstract(Expr f, bool next);
  SmtModelManager* get_model() const { return d_smt; }
  Expr at_time_var(Expr leaf, int k) override;
  Expr untime_var(Expr leaf, int k) override;

  const Term* get_timed_var(const Term* x, int k);
  // Null when t has no form at step k yet; makes nothing.
  const Term* get_timed(const Term* t, int k) const;
  const Term* get_untimed(const Term* t) const;
  std::pair<const Term*, std::pair<const Term*, const Term*>> get_abstract_var(const Term* x, bool next);
  const Term* get_abstract(const Term* t, bool next) const;
  const Term* theory_abstract_cur(const Term* t) const;
  const Term* theory_abstract_next(const Term* t) const;
  bool is_theory_abstract_statevar(const Term* t) const { return d_forward.count(t) != 0; }
  bool is_theory_abstract_nextstatevar(const Term* t) const { return d_backward_map.count(t) != 0; }

 private:
  enum { ABS_CUR = -3, ABS_NEXT = -2, UNTIME = -1 };
  Expr abstract_var(Expr leaf, int next);
  // The image of t in a mode (a step k >= 0 or one of the negative modes).
  const Term* map(const Term* t, int mode);
  const Term* image(const Term* t, int mode) const;
  void record(const Term* t, int mode, const Term* img);
  const Term* map_var(const Term* v, int mode);

  SmtModelManager* d_smt;
  TermManager* d_tm;
  ExprCache d_abs[2];
  std::unordered_map<const Term*, const Term*> d_untimed;
  std::unordered_map<const Term*, std::vector<const Term*>> d_timed;
  std::unordered_map<const Term*, std::pair<const Term*, const Term*>> d_abstracted;
  std::unordered_map<const Term*, std::pair<const Term*, const Term*>> d_pairs;
  std::unordered_map<const Term*, const Term*> d_forward, d_backward_map;
  bool d_backward;
  std::vector<std::pair<const Term*, bool>> d_walk;
  std::vector<const Term*> d_args;
};

}  // namespace zolv::ic3
