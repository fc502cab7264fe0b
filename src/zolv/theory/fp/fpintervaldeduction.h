// Unit propagation of the interval search: the bounds a constraint implies
// under the trail's intervals, and the watch lists that say which
// constraints to wake when a term gets a bound.
#pragma once

#include <vector>

#include "zolv/theory/fp/fpicp.h"
#include "zolv/theory/fp/fpintervaldomain.h"
#include "zolv/theory/fp/fpvalueinterval.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"

namespace zolv {
namespace fp {

class FpIntervalDeductionManager {
 public:
  FpIntervalDeductionManager(Logger* logger, FpIntervalDomain& domain, int single_propagation_limit);

  void set_stats(FpIcp::stats* s);
  void set_rounding_value(const Term* t, IEEEFloat::rounding_mode m) { d_icp.set_rounding_value(t, m); }
  void set_mode_reads(hsh::HashSet<const Term*>* reads) { d_icp.set_mode_reads(reads); }
  bool is_unit(FpBoundsTrail& trail, const FpConstraint* c);
  // False when c is violated under the trail or the trail is contradictory
  // (out then keeps its contents); otherwise out holds the new bounds, pool
  // cells of the domain, a term's lower bound before its upper one.
  bool deduce(FpBoundsTrail& trail, const FpConstraint* c, std::vector<FpBoundElement*>& out);
  FpIcp& get_icp() { return d_icp; }

 private:
  bool tracked(const Term* u) const;

  Logger* d_logger;
  FpIntervalDomain& d_domain;
  FpIcp d_icp;
  FpIcp::stats* d_stats;
};

class FpIntervalConstraintDepManager {
 public:
  typedef hsh::HashMap<const Term*, std::vector<FpConstraint*>> DepMap;

  FpIntervalConstraintDepManager(TermManager* mgr, FpIntervalDomain& domain);
  FpIntervalConstraintDepManager(const FpIntervalConstraintDepManager&) = delete;
  FpIntervalConstraintDepManager& operator=(const FpIntervalConstraintDepManager&) = delete;

  // Lists c under every term whose bounds may wake it; the lists do not own
  // c.
  void register_constraint(FpConstraint* c);
  const DepMap& get_dependencies() const { return d_deps; }
  // Null for a term without a list.
  const std::vector<FpConstraint*>* get(const Term* t) const;

 private:
  class DepVisitor;

  TermManager* d_mgr;
  FpIntervalDomain& d_domain;
  DepMap d_deps;
};

}  // namespace fp
}  // namespace zolv
