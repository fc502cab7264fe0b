// Interval constraint propagation over floating-point intervals: a theory
// literal or a learned disjunction of bounds narrows the intervals of its
// terms by forward and inverse projections of the operations below it (the
// HC4-style narrowing of interval solvers, with outward directed rounding),
// leaving every narrowed interval in a map of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "zolv/terms/term.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpvalueinterval.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/ieeefloat.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"

namespace zolv {
namespace fp {

class FpIcp {
 public:
  struct ProjData {
    const Term* result;
    const Term* op1;
    const Term* op2;
    const Term* rounding;
  };

  typedef const Term* (FpIcp::*Projection)(const ProjData&);

  struct ProjConstr {
    Projection proj;
    ProjData data;
    TheoryLit lit;
    bool inverse;
  };

  struct stats {
    std::uint64_t calls = 0;
    std::uint64_t attempts = 0;
    std::uint64_t propagations = 0;
  };

  enum operation { OP_ADD = 0, OP_SUB = 1, OP_MUL = 2, OP_DIV = 3 };
  enum specialval {
    SPECIAL_NAN = 0,
    SPECIAL_PLUS_INF = 1,
    SPECIAL_MINUS_INF = 2,
    SPECIAL_PLUS_ZERO = 3,
    SPECIAL_MINUS_ZERO = 4
  };

  FpIcp(Logger* logger, FpIntervalDomain& dom, bool with_inverse, int reserved);
  ~FpIcp();
  FpIcp(const FpIcp&) = delete;
  FpIcp& operator=(const FpIcp&) = delete;

  void set_single_propoagation_limit(int limit);
  void set_rounding_value(const Term* rm, IEEEFloat::rounding_mode mode);
  // Every rounding term whose set mode is read goes into reads (not owned;
  // null: none kept). A result that read no mode of a term holds under
  // every mode of it.
  void set_mode_reads(hsh::HashSet<const Term*>* reads) { d_mode_reads = reads; }
  IEEEFloat::rounding_mode get_rounding(const Term* rm, bool lower) const;
  void set_stats(stats* s) { d_stats = s; }
  stats* get_stats() const { return d_stats; }

  // False: conflict. Changes no interval of elem; may add initial intervals
  // for terms elem lacks.
  bool check_sat(FpValueElement& elem, const FpConstraint* c, int passes, bool single);
  bool is_unit(FpValueElement& elem, const FpConstraint* c);

  void init_propagation(TheoryLit lit);
  bool propagate(int passes, bool single);

  // The intervals narrowed by the last check_sat.
  const hsh::HashMap<const Term*, FpValueInterval>& get_narrowed() const { return d_narrowed; }
  // The relational projections of a literal and the operation projections
  // of an atom, null before they are made.
  const std::vector<ProjConstr*>* get_lit_projs(TheoryLit lit) const;
  const std::vector<ProjConstr*>* get_op_projs(const Term* atom) const;
  const std::deque<ProjConstr*>& get_queue() const { return d_queue; }

  FpValueInterval& domain(const Term* t);
  FpValueInterval& get_base_interval(const Term* t);
  void set_lower(const Term* t, const IEEEFloat& v);
  void set_upper(const Term* t, const IEEEFloat& v);
  void set_empty(const Term* t);
  void set_nan(const Term* t, bool nan);
  const Term* check_set_special(const Term* t, specialval v);

  const Term* check_op_conflict(operation op, const Term* t, const ProjData& d, bool narrow);
  const Term* check_cast_conflict(const Term* t, const ProjData& d, bool narrow);
  const Term* check_neg_conflict(const Term* t, const ProjData& d, bool narrow);

  ProjConstr* new_ProjConstr(Projection p, const Term* result, const Term* op1, const Term* op2,
                             const Term* rounding, TheoryLit lit, bool inverse);

  // Arithmetic.
  const Term* proj_add_direct(const ProjData& d);
  const Term* proj_sub_direct(const ProjData& d);
  const Term* proj_mul_direct(const ProjData& d);
  const Term* proj_div_direct(const ProjData& d);
  const Term* proj_add_inv1(const ProjData& d);
  const Term* proj_add_inv2(const ProjData& d);
  const Term* proj_sub_inv1(const ProjData& d);
  const Term* proj_sub_inv2(const ProjData& d);
  const Term* proj_mul_inv1(const ProjData& d);
  const Term* proj_mul_inv2(const ProjData& d);
  const Term* proj_div_inv1(const ProjData& d);
  const Term* proj_div_inv2(const ProjData& d);
  // Negation and conversion.
  const Term* proj_neg_direct(const ProjData& d);
  const Term* proj_neg_inv(const ProjData& d);
  const Term* proj_cast_direct(const ProjData& d);
  const Term* proj_cast_inv(const ProjData& d);
  // Relations.
  const Term* do_proj_le_arg1(const ProjData& d, bool exclude_nan);
  const Term* do_proj_le_arg2(const ProjData& d, bool exclude_nan);
  const Term* do_proj_lt_arg1(const ProjData& d, bool exclude_nan);
  const Term* do_proj_lt_arg2(const ProjData& d, bool exclude_nan);
  const Term* proj_le_arg1(const ProjData& d);
  const Term* proj_le_arg2(const ProjData& d);
  const Term* proj_lt_arg1(const ProjData& d);
  const Term* proj_lt_arg2(const ProjData& d);
  const Term* proj_le_neg_arg1(const ProjData& d);
  const Term* proj_le_neg_arg2(const ProjData& d);
  const Term* proj_lt_neg_arg1(const ProjData& d);
  const Term* proj_lt_neg_arg2(const ProjData& d);
  const Term* proj_eq_arg1(const ProjData& d);
  const Term* proj_eq_arg2(const ProjData& d);
  const Term* proj_eq_neg_arg1(const ProjData& d);
  const Term* proj_eq_neg_arg2(const ProjData& d);
  const Term* proj_fpeq_arg1(const ProjData& d);
  const Term* proj_fpeq_arg2(const ProjData& d);
  const Term* proj_fpeq_neg_arg1(const ProjData& d);
  const Term* proj_fpeq_neg_arg2(const ProjData& d);
  // Classifications.
  const Term* proj_isnan(const ProjData& d);
  const Term* proj_isnan_neg(const ProjData& d);
  const Term* proj_isinf(const ProjData& d);
  const Term* proj_isinf_neg(const ProjData& d);
  const Term* proj_iszero(const ProjData& d);
  const Term* proj_iszero_neg(const ProjData& d);
  const Term* proj_issubnormal(const ProjData& d);
  const Term* proj_issubnormal_neg(const ProjData& d);

  IEEEFloat theta_round(operation op, bool lower, const IEEEFloat& a, const IEEEFloat& b, bool step_a);
  static lbool get_sign(const FpValueInterval& i);
  static lbool is_inf(const FpValueInterval& i);
  static bool contains_zero(const IEEEFloat& lo, const IEEEFloat& hi);
  static IEEEFloat get_min(const IEEEFloat& a, const IEEEFloat& b);
  static IEEEFloat get_max(const IEEEFloat& a, const IEEEFloat& b);
  static bool ProjConstr_lt(const ProjConstr* a, const ProjConstr* b);

 private:
  class ProjVisitor;
  const Term* direct_frame(operation op, const ProjData& d);
  const Term* direct_bounds(operation op, const ProjData& d);
  const Term* inverse_bounds(operation op, const ProjData& d, bool second);
  const Term* inverse_frame(operation op, const ProjData& d, bool second);
  bool is_variable(const Term* t) const;
  void bound_of(const FpValueElement& elem, const FpBoundElement& b, lbool& value) const;

  Logger* d_logger;
  FpIntervalDomain& d_dom;
  TermManager* d_mgr;
  bool d_with_inverse;
  int d_reserved;
  FpValueElement* d_base;
  hsh::HashMap<const Term*, FpValueInterval> d_narrowed;
  hsh::HashMap<TheoryLit, std::vector<ProjConstr*>> d_lit_projs;
  // The operation projections of an atom, under its positive literal, kept
  // apart from the literal's relational ones so that those stay in the
  // order made.
  hsh::HashMap<TheoryLit, std::vector<ProjConstr*>> d_op_projs;
  std::deque<ProjConstr*> d_queue;
  MemoryPool<sizeof(ProjConstr)> d_constr_pool;
  hsh::HashMap<const Term*, IEEEFloat::rounding_mode> d_roundings;
  hsh::HashSet<const Term*>* d_mode_reads = nullptr;
  int d_single_limit;
  const Term* d_last_var;
  int d_chain;
  stats* d_stats;
  stats d_own_stats;
};

}  // namespace fp
}  // namespace zolv
