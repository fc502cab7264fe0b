// Virtual term substitution for linear real arithmetic with Booleans
// (Loos and Weispfenning 1993): each variable is replaced by a test point
// among its bounds (a bound term, plus or minus an infinitesimal, or an
// infinity), atom by atom. The model-based form picks one test point per
// variable from a model; the complete form enumerates models and joins
// their projections. Integer variables are treated as rational ones.
#pragma once

#include <vector>

#include "zolv/qelim/existelim.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/termination.h"

namespace zolv {
class Environment;
}

namespace zolv::existelim {

class VtsExistElim {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  typedef TermManager::TermMap Model;

  // The bounds of one variable x, each normalised so that x has
  // coefficient -1 ("bound term, comparison, x").
  struct Bounds {
    std::vector<la::LinearTerm> eqs, upper, lower;
  };
  // Test points: 0 the term, 1 plus infinity, 2 minus infinity, 3 the term
  // plus an infinitesimal, 4 the term minus one.
  struct Value {
    int kind;
    const Term* term;
  };

  // simplifier may be null; it is not applied by the elimination.
  VtsExistElim(Environment* env, Logger* logger, const Term* formula, const std::vector<const Term*>& vars,
               BoolSimplifier* simplifier);
  VtsExistElim(const VtsExistElim&) = delete;
  VtsExistElim& operator=(const VtsExistElim&) = delete;

  // exists vars. formula, by enumerating models in an environment of its
  // own (errors and termination exceptions pass out, the environment is
  // released).
  const Term* operator()();
  // Installed in the complete elimination's environment.
  void set_termination_test(const TerminationTest* test) { termination = test; }
  // A formula over the other variables that holds in model and implies
  // exists vars. formula. A variable of the formula without a value in the
  // model raises error.
  const Term* operator()(const Model& model);

  // Pieces, public for their tests.
  bool is_atom(const Term* t) const;
  void collect_bounds(const Term* x, const Term* formula, Bounds& bounds);
  void do_map_bounds(const Term* x, const Term* atom, bool negated, Bounds& bounds);
  Value eval_pivots(bool lower, const Term* x, const Term* val, const Bounds& bounds, Model& model);
  const Term* apply_subst_atom(const Term* atom, const Term* x, const Value& v);
  const Term* apply_subst(const Term* formula, const Term* x, const Value& v);
  const Term* make_term(const la::LinearTerm& t, int var);

 private:
  const Term* to_nnf(const Term* formula);
  const Term* eval_bool(const Term* formula, const Term* var, const Term* value);
  const Term* do_mb_elim(std::vector<const Term*>& vars, std::vector<std::pair<const Term*, bool>>& lits, Model& model);
  bool holds(const Term* condition, Model& model);
  void check_products(const la::LinearTerm& t, const Term* x);
  bool occurs(const Term* x, const Term* t) const;
  const Term* value_of(const Term* x, Model& model) const;

  Environment* env;
  TermManager* mgr;
  const Term* formula;
  hsh::HashSet<const Term*> vars;
  std::vector<const Term*> var_order;
  la::LinearTermMapper mapper;
  const TerminationTest* termination = nullptr;
};

}  // namespace zolv::existelim
