// The deduction manager and the constraint dependency manager.
#include "zolv/theory/fp/fpintervaldeduction.h"

#include "zolv/terms/termvisitor.h"

namespace zolv {
namespace fp {

// Derives new bounds from a constraint under the trail's intervals and records which constraints
// depend on which terms. The deduction manager hands the work to its FpIcp, then turns the
// narrowed intervals that differ from the trail into bound elements. The dependency manager fills
// its lists as constraints are registered, by element for disjunctions and by walking the atom for
// theory literals.
FpIntervalDeductionManager::FpIntervalDeductionManager(Logger* logger, FpIntervalDomain& domain,
                                                       int single_propagation_limit)
    : d_logger(logger), d_domain(domain), d_icp(logger, domain, true, 1), d_stats(nullptr)
{
  d_icp.set_single_propoagation_limit(single_propagation_limit);
}

// The same object is shared with the propagator, so calls counted here and its own counts end up
// together.
void FpIntervalDeductionManager::set_stats(FpIcp::stats* s)
{
  d_stats = s;
  d_icp.set_stats(s);
}

bool FpIntervalDeductionManager::is_unit(FpBoundsTrail& trail, const FpConstraint* c)
{
  if (trail.conflict) return false;
  return d_icp.is_unit(trail.values, c);
}

// Selects the terms whose narrowing is worth reporting: non-numeric leaves and applications that
// are not computed from their children's intervals by ordinary arithmetic. Other inner results are
// dropped.
bool FpIntervalDeductionManager::tracked(const Term* u) const
{
  TermManager* mgr = d_domain.get_manager();
  if (u->get_arity() == 0) return !mgr->is_number(u->get_symbol(), nullptr);
  switch (mgr->get_tag(u->get_symbol())) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: return true;
    default: return mgr->is_uninterpreted_function(u->get_symbol());
  }
}

bool FpIntervalDeductionManager::deduce(FpBoundsTrail& trail, const FpConstraint* c, std::vector<FpBoundElement*>& out)
{
  if (d_stats) ++d_stats->calls;
  if (trail.conflict) return false;
  // Both failing returns come before out.clear(), so the caller must check the result before
  // reading out.
  if (!d_icp.check_sat(trail.values, c, 1, true)) return false;
  out.clear();
  const auto& narrowed = d_icp.get_narrowed();
  for (auto it = narrowed.begin(); it != narrowed.end(); ++it) {
    const Term* u = it->first;
    if (!tracked(u)) continue;
    const FpValueInterval& n = it->second;
    const FpValueInterval& cur = trail.get_interval(u);
    // Only a side that moved is reported. If the trail has [0, 10] and propagation gives [0, 4],
    // just the upper bound 4 is emitted.
    if (!packed_eq(n.get_lower(), cur.get_lower())) out.push_back(d_domain.new_FpBoundElement(true, u, n.get_lower()));
    if (!packed_eq(n.get_upper(), cur.get_upper()))
      out.push_back(d_domain.new_FpBoundElement(false, u, n.get_upper()));
  }
  return true;
}

class FpIntervalConstraintDepManager::DepVisitor : public TermVisitorCallback {
 public:
  DepVisitor(FpIntervalConstraintDepManager* m, FpConstraint* c) : d_m(m), d_c(c) {}
  int visit(const Term* t, bool preorder) override
  {
    if (!preorder) return TV_PROCESS;
    if (utils::is_terminal(d_m->d_mgr, t, false)) {
      d_m->d_deps[t].push_back(d_c);
      // A terminal is opaque to propagation from this atom, so the walk stops there and terms
      // beneath it do not get c listed on its account.
      return TV_SKIP;
    }
    return TV_PROCESS;
  }

 private:
  FpIntervalConstraintDepManager* d_m;
  FpConstraint* d_c;
};

FpIntervalConstraintDepManager::FpIntervalConstraintDepManager(TermManager* mgr, FpIntervalDomain& domain)
    : d_mgr(mgr), d_domain(domain)
{
  static_cast<void>(d_domain);
}

void FpIntervalConstraintDepManager::register_constraint(FpConstraint* c)
{
  if (FpBoundsConstraint* bc = dynamic_cast<FpBoundsConstraint*>(c)) {
    // One entry is added per element, so a disjunction with two elements on the same term appears
    // twice in that term's list.
    for (const FpBoundElement& e : *bc) d_deps[e.term()].push_back(c);
    return;
  }
  const Term* atom = static_cast<FpTLitConstraint*>(c)->lit.atom();
  DepVisitor cb(this, c);
  TermVisitor<DepVisitor> v(&cb);
  v.visit(atom, true);
}

const std::vector<FpConstraint*>* FpIntervalConstraintDepManager::get(const Term* t) const
{
  // Uses find rather than indexing, so a lookup never creates an empty list.
  auto it = d_deps.find(t);
  return it == d_deps.end() ? nullptr : &it->second;
}

}  // namespace fp
}  // namespace zolv
