// Redundant-constraint removal by interpolation.
#include "zolv/qelim/formulasimplifier.h"

#include <memory>

#include "zolv/env/environment.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/configuration.h"

namespace zolv::existelim {

namespace {

// Rebuilds a formula over fewer constraint atoms. A first solver, sharing the caller's term
// manager, compares the formula with a copy over primed variables and marks atoms whose agreement
// is not needed for both copies to have the same value. The theory lemmas it stored then carry the
// arithmetic into a propositional problem for a second solver, whose interpolant is mapped back to
// atoms. The list of atom pairs ties the phases together: its indices name the equivalences, the
// redundancy flags and the Boolean constants.
const char* const SECTION = "EXISTELIM";

// Collects, in post-order, the constraint atoms and the arithmetic
// variables of the walked term.
template <class Owner>
class AtomCollector : public TermVisitorCallback {
 public:
  explicit AtomCollector(const Owner* o) : owner(o) {}
  int visit(const Term* t, bool pre) override
  {
    if (pre) return TV_PROCESS;
    if (owner->is_constraint_atom_(t)) atoms.push_back(t);
    if (owner->is_arith_var_(t)) vars.push_back(t);
    return TV_PROCESS;
  }
  const Owner* owner;
  std::vector<const Term*> atoms, vars;
};

// Keeps the two term tests apart from FormulaSimplifier, so that the collector, which calls them
// through its Owner parameter, can run on a bare term manager.
struct Probe {
  TermManager* mgr;
  bool is_constraint_atom_(const Term* t) const
  {
    const Symbol* s = t->get_symbol();
    // The compared type is not asked for, so equalities count whatever they compare.
    return mgr->get_tag(s) == SymbolTag::LEQ || mgr->is_equality(s, nullptr);
  }
  bool is_arith_var_(const Term* t) const
  {
    if (!mgr->is_constant(t->get_symbol())) return false;
    const DataType* ty = t->get_symbol()->get_output_type();
    return ty == mgr->get_real_type() || ty == mgr->get_int_type();
  }
};

}  // namespace

bool FormulaSimplifier::is_constraint_atom(const Term* t) const { return Probe{mgr}.is_constraint_atom_(t); }
bool FormulaSimplifier::is_arith_var(const Term* t) const { return Probe{mgr}.is_arith_var_(t); }

const Term* FormulaSimplifier::get_newvar(const Term* x, TermManager::TermMap& vars)
{
  auto it = vars.find(x);
  if (it != vars.end()) return it->second;
  // A variable named x gets .x_primed with the same type; the map returns that constant on later
  // requests.
  std::string name = std::string(".") + x->get_symbol()->name + "_primed";
  const Term* p = mgr->make_constant(mgr->make_symbol(name, x->get_symbol()->get_output_type()));
  vars[x] = p;
  return p;
}

const Term* FormulaSimplifier::operator()(const Term* phi)
{
  Logger& log = *logger;
  if (simplifier) phi = (*simplifier)(phi);

  Configuration c1;
  c1.theory.arr.enabled = false;
  c1.theory.bv.enabled = false;
  // Needed for reading the lemmas back from e1 further down.
  c1.dpll.store_tlemmas = true;
  Environment e1(&c1, mgr);

  // Prime.
  Probe probe{mgr};
  AtomCollector<Probe> collect(&probe);
  {
    TermVisitor<AtomCollector<Probe>> walk(&collect);
    walk.visit(phi, true);
  }
  TermManager::TermMap varmap;
  for (const Term* x : collect.vars) get_newvar(x, varmap);
  TermManager::TermMap memo(varmap);
  auto prime = [&](const Term* t) { return mgr->substitute(t, memo, false, false); };
  const Term* phi_p = prime(phi);
  std::vector<std::pair<const Term*, const Term*>> pairs;
  for (const Term* a : collect.atoms) pairs.emplace_back(a, prime(a));

  // Asserted below the first backtrack point, so it stays in force through the pops of the loop.
  e1.assert_formula(mgr->make_not(mgr->make_iff(phi, phi_p)));
  std::vector<const Term*> C;
  for (auto& [a, ap] : pairs) C.push_back(mgr->make_iff(a, ap));

  log(SECTION) << loglevel(4) << "; checking redundancy of constraints..." << endlog;
  const std::size_t n = pairs.size();
  std::vector<char> redundant(n, 0);
  std::size_t count = 0;
  // Gives the pop at the head of the first round a point to remove.
  e1.push_backtrack_point();
  // Atoms already found redundant are left out of later rounds too, so the result holds for
  // dropping them together. For phi = (x <= 0 and x <= 1), atom 0 stays, since x = 0 and x' = 1
  // agree on x <= 1 but not on phi; atom 1 goes, since agreement on x <= 0 fixes phi.
  for (std::size_t j = 0; j < n; ++j) {
    e1.pop_backtrack_point();
    e1.push_backtrack_point();
    for (std::size_t l = 0; l < n; ++l)
      if (l != j && !redundant[l]) e1.assert_formula(C[l]);
    if (e1.check() == 0) {
      redundant[j] = 1;
      ++count;
    }
  }
  if (count == 0) {
    log(SECTION) << loglevel(4) << "; no redundant constraint found..." << endlog;
    return phi;
  }
  log(SECTION) << loglevel(4) << "; removing " << count << " / " << n << " redundant constraints..." << endlog;
  e1.pop_backtrack_point();
  e1.push_backtrack_point();
  // The last round may have tested another set, so this check runs with exactly the equivalences
  // of the kept atoms before the lemmas are read.
  for (std::size_t l = 0; l < n; ++l)
    if (!redundant[l]) e1.assert_formula(C[l]);
  e1.check();
  log(SECTION) << loglevel(4) << ";  creating formulas for interpolation..." << endlog;
  const Term* L = mgr->make_true();
  std::size_t lemmas = 0;
  for (auto it = e1.theory_lemmas_begin(); it != e1.theory_lemmas_end(); ++it, ++lemmas) L = mgr->make_and(L, *it);
  log(SECTION) << loglevel(4) << ";  added " << lemmas << " theory lemmas..." << endlog;

  // Atoms of the lemmas: over the formula's variables they get a primed
  // twin; the others stand for themselves. Both become shared Boolean
  // stand-ins below, so the interpolation problem is propositional.
  {
    hsh::HashSet<const Term*> known;
    for (auto& [a, ap] : pairs) {
      known.insert(a);
      known.insert(ap);
    }
    AtomCollector<Probe> more(&probe);
    TermVisitor<AtomCollector<Probe>> walk(&more);
    walk.visit(L, true);
    for (const Term* a : more.atoms) {
      if (!known.insert(a).second) continue;
      const Term* ap = prime(a);
      known.insert(ap);
      pairs.emplace_back(a, ap);
    }
  }
  // Atoms that came in with the lemmas count as kept.
  redundant.resize(pairs.size(), 0);

  const Term* A = mgr->make_and(phi, L);
  const Term* B = mgr->make_and(mgr->make_not(phi), L);

  Configuration c2;
  c2.proof_generation = true;
  c2.interpolation = true;
  c2.preprocessor.toplevel_propagation = false;
  // Built without mgr, this environment has its own term manager, hence the copying of terms in
  // both directions.
  auto e2 = std::make_unique<Environment>(&c2);
  TermManager* m2 = e2->get_term_manager();
  TermManager::TermMap amap, bmap, back;
  for (std::size_t l = 0; l < pairs.size(); ++l) {
    const Term* b = m2->make_constant(m2->make_symbol("._b_" + std::to_string(l), m2->get_bool_type()));
    const Term* bp = m2->make_constant(m2->make_symbol("._b_prime_" + std::to_string(l), m2->get_bool_type()));
    amap[pairs[l].first] = b;
    amap[pairs[l].second] = b;
    // A redundant atom gets a different constant on each side. With pair 1 redundant, A uses ._b_1
    // and B uses ._b_prime_1, so an interpolant, limited to shared symbols, mentions neither.
    const Term* bs = redundant[l] ? bp : b;
    bmap[pairs[l].first] = bs;
    bmap[pairs[l].second] = bs;
    back[b] = pairs[l].first;
    back[bp] = pairs[l].first;
  }
  const Term* A2 = m2->copy_term_with_subst(*mgr, A, amap);
  const Term* B2 = m2->copy_term_with_subst(*mgr, B, bmap);
  log(SECTION) << loglevel(4) << ";  computing interpolant..." << endlog;
  int g1 = e2->new_interpolation_group();
  int g2 = e2->new_interpolation_group();
  e2->set_interpolation_group(g1);
  e2->assert_formula(A2);
  e2->set_interpolation_group(g2);
  e2->assert_formula(B2);
  e2->check();
  const Term* I = e2->get_interpolant({g1});
  log(SECTION) << loglevel(4) << ";  reconstructing reduced formula..." << endlog;
  // Built in mgr, so the result outlives e2, which is destroyed on return.
  const Term* r = mgr->copy_term_with_subst(*m2, I, back);
  if (simplifier) r = (*simplifier)(r);
  return r;
}

}  // namespace zolv::existelim
