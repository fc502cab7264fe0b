// Interpolation by equality substitution: passes over a growing set of
// equalities, each rebuilding the E-graph, until the substituted literals
// are common or no new equality turns up.
#include "zolv/itp/eqsubstinterpolator.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/hashmap.h"

namespace zolv::itp {

namespace {

// Numerals first, then common terms, then the larger class.
class EqSubstItpRootSelector : public euf::EqRootSelector {
 public:
  // The manager and classifier are only borrowed, so both must outlive the selector.
  EqSubstItpRootSelector(TermManager* m, TheoryClassifier* c) : mgr(m), classifier(c) {}
  // Whatever ends up in first is the preferred root. A pair of two common terms, or of two that
  // are not common, falls through to the size test, as does a pair where either node is not a
  // plain term.
  void operator()(euf::EqNode*& first, euf::EqNode*& second) override
  {
    if (first->kind == euf::EqNode::TERM && second->kind == euf::EqNode::TERM) {
      if (mgr->is_number(first->term->get_symbol(), nullptr)) return;
      if (mgr->is_number(second->term->get_symbol(), nullptr)) {
        std::swap(first, second);
        return;
      }
      bool c1 = classifier->classify(first->term, false) == TheoryClassifier::AB_COMMON;
      bool c2 = classifier->classify(second->term, false) == TheoryClassifier::AB_COMMON;
      if (c1 != c2) {
        if (c2) std::swap(first, second);
        return;
      }
    }
    if (first->class_size < second->class_size) std::swap(first, second);
  }

 private:
  TermManager* mgr;
  TheoryClassifier* classifier;
};

// Whether x occurs in t (an explicit walk: terms nest arbitrarily deep).
bool occurs(const Term* x, const Term* t)
{
  // Terms share subterms, so without this set a term whose levels each use the one below twice
  // would be walked exponentially often.
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (u == x) return true;
    if (!seen.insert(u).second) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
  return false;
}

}  // namespace

bool EqSubstInterpolator::as_constant(const Term* t) const
{
  return mgr->is_constant(t->get_symbol()) || mgr->is_term_ite(t->get_symbol(), nullptr);
}

bool EqSubstInterpolator::check_good(const Term* t, const std::vector<TheoryLit>&) const { return t != nullptr; }

const Term* EqSubstInterpolator::get_interpolant(const std::vector<TheoryLit>& a_lits,
                                                 const std::vector<TheoryLit>& b_lits)
{
  // Side A's formula can serve directly. Side B's describes what B requires, so it has to be
  // negated to become something that A implies and B contradicts.
  const Term* i = inline_equalities(a_lits);
  if (check_good(i, b_lits)) return i;
  const Term* j = inline_equalities(b_lits);
  if (check_good(j, a_lits)) return mgr->make_not(j);
  return nullptr;
}

const Term* EqSubstInterpolator::inline_equalities(const std::vector<TheoryLit>& lits)
{
  EqSubstItpRootSelector selector(mgr, classifier);
  euf::Solver egraph(mgr);
  egraph.set_root_selector(&selector);
  // The set in insertion order, so that passes are deterministic.
  std::vector<const Term*> eqs;
  hsh::HashSet<const Term*> in_set;
  for (TheoryLit l : lits)
    if (!l.is_negated() && mgr->is_equality(l.atom()->get_symbol(), nullptr) && in_set.insert(l.atom()).second)
      eqs.push_back(l.atom());
  // This first checkpoint gives the backtrack at the top of the first pass something to undo. From
  // then on each pass starts from an empty E-graph.
  egraph.push_checkpoint();
  for (;;) {
    egraph.backtrack(1);
    egraph.push_checkpoint();
    bool consistent = true;
    for (const Term* eq : eqs) {
      egraph.tell_atom(eq);
      if (!egraph.push_constraint(eq, true)) consistent = false;
    }
    // The equalities of this side already contradict each other, so its formula is false. When
    // this is side B, the caller's negation turns it into true.
    if (!consistent || !egraph.check()) return mgr->make_false();
    std::vector<const Term*> kept, from, to;
    std::vector<const Term*> reps;
    egraph.get_all_representatives(&reps);
    for (const Term* r : reps) {
      // Substitution needs a common target. The root selector favours common terms, so a class
      // whose root is not common has none to offer.
      if (r->get_symbol()->get_output_type() == mgr->get_bool_type() || !common(r)) continue;
      std::vector<const Term*> members;
      egraph.get_congruence_class(r, members);
      for (const Term* t : members) {
        if (t == r) continue;
        // An equality between two common terms must stay in the result, because substitution alone
        // would lose it: x = c and x = d with x local still have to yield c = d.
        if (common(t))
          kept.push_back(mgr->make_equal(r, t));
        else if (as_constant(t) && !occurs(t, r)) {
          from.push_back(t);
          to.push_back(r);
        }
      }
    }
    const Term* itp = mgr->make_true();
    for (const Term* k : kept) itp = mgr->make_and(itp, k);
    bool grown = false;
    for (TheoryLit l : lits) {
      const Term* lt = l.is_negated() ? mgr->make_not(l.atom()) : l.atom();
      if (common(lt)) {
        if (itp) itp = mgr->make_and(itp, lt);
        continue;
      }
      const Term* sl = from.empty() ? lt : mgr->substitute(lt, from, to);
      // A rewritten equality can open new substitutions in the next pass. With x and y local, x =
      // c turns f(x) = y into f(c) = y, and the next pass can then replace y by f(c). The set
      // admits each equality once.
      if (sl != lt && mgr->is_equality(sl->get_symbol(), nullptr) && in_set.insert(sl).second) {
        eqs.push_back(sl);
        grown = true;
      }
      if (common(sl)) {
        if (itp) itp = mgr->make_and(itp, sl);
      } else {
        // Null marks this pass as failed, yet the loop goes on, since later literals may still
        // supply new equalities.
        itp = nullptr;
      }
    }
    if (itp) return itp;
    // With no new equality, another pass would build the same E-graph and fail the same way.
    if (!grown) return nullptr;
  }
}

const Term* eqsubst_interpolant(TermManager* mgr, TheoryClassifier* classifier,
                                const std::vector<TheoryLit>& a_lits, const std::vector<TheoryLit>& b_lits)
{
  EqSubstInterpolator e(mgr, classifier);
  return e.get_interpolant(a_lits, b_lits);
}

}  // namespace zolv::itp
