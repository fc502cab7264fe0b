// Linear terms (sum c_i*x_i op k over numbered solver variables) and the term
// mapper, which numbers the arithmetic unknowns and constraints of a solver
// and turns arithmetic atoms into linear terms.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/la/laequation.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/qnumber.h"

namespace zolv {
class Term;
class TermManager;
class TheoryEq;
}  // namespace zolv

namespace zolv::la {

class LinearTerm {
 public:
  enum op : std::int32_t { LT = 0, LE = 1, EQ = 2, NE = 3, GE = 4, GT = 5 };

  LinearTerm() = default;
  LinearTerm(const LinearTerm&) = default;
  LinearTerm& operator=(const LinearTerm&) = default;

  void add_variable(int var, const QNumber& coeff) { eq_.add_var(coeff, var); }
  bool is_true() const;
  bool is_false() const;
  static op invert_op(int o);
  static op flip_op(int o);
  std::string to_str() const;

  const Term* term_ = nullptr;
  bool negated_ = false;
  std::int32_t op_ = -1;
  Equation eq_;
  QNumber constant_;
};

std::ostream& operator<<(std::ostream& out, const LinearTerm& t);

class LinearTermMapper {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct TEqKey {
    const Term* first;
    const Term* second;
    bool operator==(const TEqKey& o) const { return first == o.first && second == o.second; }
    std::uint64_t hash() const { return (keys::term_id(first) << 32) + keys::term_id(second); }
  };

  explicit LinearTermMapper(TermManager* mgr);
  ~LinearTermMapper();
  LinearTermMapper(const LinearTermMapper&) = delete;
  LinearTermMapper& operator=(const LinearTermMapper&) = delete;

  // The mapper deletes only a logger it made itself.
  void set_logger(Logger* l);
  Logger* get_logger() { return logger_; }
  TermManager* get_term_manager() const { return mgr_; }
  // A "MAPPER" line at level; the caller streams the text and endlog.
  Logger& log(int level);

  // t's id; a new one unless lookup_only (then 0 for an unknown t).
  int variable(const Term* t, bool lookup_only);
  void set_variable(int v, const Term* t);
  const Term* term(int v) const;
  void free_vars_upto(int n);

  LinearTerm::op get_op(const Term* atom) const;
  // The linear term of atom (negated when asked); new unknowns get ids.
  // Unsupported atoms raise error.
  LinearTerm make_linear(const Term* atom, bool negated);
  // False (and no new ids kept) when the atom needed unknowns not seen yet.
  bool get_linear(const Term* atom, LinearTerm& out);
  LinearTerm linear_term(int id);

  int map_term(const Term* atom, bool negated, LinearTerm* out, bool record_lit);
  int do_map_term(const Term* atom, bool negated, LinearTerm* out);
  int map_teq(const TheoryEq* teq, LinearTerm* out, bool plain);
  void unmap_term(const Term* atom);
  void unmap_teq(const TheoryEq* teq);
  void free_constraint(int id);
  void map_constr_to_lit(int id, TheoryLit lit);
  TheoryLit constraint_to_lit(int id) const;
  int lit_to_constraint(TheoryLit lit) const;
  bool is_mapped(const Term* atom) const;

  TermManager* mgr_;
  Logger* logger_;
  bool own_logger_;
  std::int32_t next_constraint_id_ = 1;
  std::int32_t next_var_id_ = 1;
  hsh::HashMap<const Term*, int> term2var_;
  hsh::HashMap<int, const Term*> var2term_;
  hsh::HashMap<const Term*, std::pair<std::uint64_t, std::uint64_t>> atom2constr_;
  hsh::HashMap<TEqKey, int, Hasher<TEqKey>> teq2constr_;
  std::vector<TheoryLit> constr2lit_;
  hsh::HashMap<TheoryLit, int> lit2constr_;
  std::vector<int> nonlinear_vars_;
};

}  // namespace zolv::la
