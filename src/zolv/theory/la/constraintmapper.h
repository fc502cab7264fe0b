// The constraint mapper: turns a numbered linear constraint into a bound on
// one simplex variable, either the constraint's only unknown or a slack
// variable whose row defines it as the linear part. Constraints with the
// same or the opposite linear part share one slack, so the tableau gets one
// row per distinct linear form.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/theory/la/laequation.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/utils/hashmap.h"

namespace zolv::la {

class Solver;

class ConstraintMapper {
 public:
  // Hash and equality by the (variable, coefficient) entries only.
  struct Equation_hash_eq {
    std::uint64_t operator()(const Equation* e) const;
    bool operator()(const Equation* a, const Equation* b) const;
  };

  explicit ConstraintMapper(LinearTermMapper* mapper) : mapper_(mapper) {}
  ~ConstraintMapper();
  ConstraintMapper(const ConstraintMapper&) = delete;
  ConstraintMapper& operator=(const ConstraintMapper&) = delete;

  void set_proof_logging(bool on) { proof_logging_ = on; }
  // 0 (the single unknown carries the bound), a slack, or minus the slack
  // whose linear part is the negation of t's.
  int map_constraint(int id, LinearTerm& t);
  // False (and nothing done) when s already holds id.
  bool tell_constraint(Solver* s, int id, LinearTerm& t, bool is_int);
  bool tell_constraint(Solver* s, int id, LinearTerm& t) { return tell_constraint(s, id, t, constraint_is_int(t)); }
  // s may be null: then only the mapper's own state is undone.
  void retract_constraint(Solver* s, int id);
  bool constraint_is_int(LinearTerm& t) const;
  void insert_var(int v);
  Equation* get_equation(int v);
  bool is_equation_var(int v) const { return slack2eq_.find(v) != slack2eq_.end(); }
  int get_constraint(int v);
  const std::vector<int>& get_all_vars() const { return all_vars_; }
  std::vector<int> get_all_equation_vars() const;
  void remove_vars_upto(int n);
  void free_vars_upto(int n);
  void clear_cache();

  LinearTermMapper* mapper_;
  hsh::HashMap<int, int> slack2eqid_;
  hsh::HashMap<int, int> constr2slack_;
  hsh::HashMap<int, Equation*> slack2eq_;
  hsh::HashMap<const Equation*, int, Equation_hash_eq, Equation_hash_eq> eq2slack_;
  std::int32_t next_eq_id_ = -1;
  bool proof_logging_ = false;
  std::vector<int> all_vars_;
};

}  // namespace zolv::la
