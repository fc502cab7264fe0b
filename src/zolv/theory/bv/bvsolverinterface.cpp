// The bit-vector front: every operation goes to the inner solver.
#include "zolv/theory/bv/bvsolverinterface.h"

#include "zolv/theory/bv/bveagerinterface.h"
#include "zolv/theory/bv/bvlazyinterface.h"

namespace zolv {

// Builds one of two inner solvers from config->eager and hands the theory calls straight to it, so
// conflicts, lemmas and backtracking are the inner solver's business. d_inner and d_listener point
// at the same object: theory calls go through the first, the floating-point combination calls
// through the second. The choice is made in the constructor and nothing later here changes it. The
// factory at the end creates the front, gives a lazy inner solver its two backends, and sends the
// other slots elsewhere.
BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager, DpllSolver* dpll)
    : BvSolverBase(manager)
{
  // The lazy solver never sees the main engine.
  if (config->eager) {
    // The typed local lets one object convert to both member pointers. With several base classes
    // the two may hold different addresses, so the conversions are left to the compiler.
    auto* eager = new bv::eager::EagerBVSolverInterface(config, manager, dpll);
    d_inner = eager;
    d_listener = eager;
  } else {
    auto* lazy = new bv::lazy::LazyBVSolverInterface(config, manager);
    d_inner = lazy;
    d_listener = lazy;
  }
}

// Only d_inner is deleted: d_listener is a second view of the same object, and deleting both would
// free it twice.
BVSolverInterface::~BVSolverInterface() { delete d_inner; }

const char* BVSolverInterface::get_name() const { return d_inner->get_name(); }
void BVSolverInterface::set_logger(Logger* logger)
{
  // Unlike the other setters, this one also runs the base version, because the front is a
  // TheorySolver in its own right and the override would otherwise hide that step.
  TheorySolver::set_logger(logger);
  d_inner->set_logger(logger);
}
void BVSolverInterface::set_termination_test(const TerminationTest* test) { d_inner->set_termination_test(test); }
std::pair<bool, bool> BVSolverInterface::tell_atom(const Term* atom) { return d_inner->tell_atom(atom); }
void BVSolverInterface::retract_atom(const Term* atom) { d_inner->retract_atom(atom); }
void BVSolverInterface::new_decision_level() { d_inner->new_decision_level(); }
void BVSolverInterface::cancel_until(int level) { d_inner->cancel_until(level); }
void BVSolverInterface::push_backtrack_point() { d_inner->push_backtrack_point(); }
void BVSolverInterface::pop_backtrack_point() { d_inner->pop_backtrack_point(); }
bool BVSolverInterface::assume(TheoryLit lit) { return d_inner->assume(lit); }
bool BVSolverInterface::assume(TheoryEq* eq) { return d_inner->assume(eq); }
bool BVSolverInterface::check(bool approx) { return d_inner->check(approx); }
void BVSolverInterface::begin_search() { d_inner->begin_search(); }
bool BVSolverInterface::gave_up() const { return d_inner->gave_up(); }
void BVSolverInterface::get_give_up_phases(std::vector<TheoryLit>& out) { d_inner->get_give_up_phases(out); }
void BVSolverInterface::get_conflict(std::vector<TheoryLit>& out) { d_inner->get_conflict(out); }
proof::Proof* BVSolverInterface::get_conflict_proof() { return d_inner->get_conflict_proof(); }
TheoryLit BVSolverInterface::get_next_implied() { return d_inner->get_next_implied(); }
bool BVSolverInterface::get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out)
{
  return d_inner->get_explanation(lit, now, out);
}
proof::Proof* BVSolverInterface::get_implied_proof(TheoryLit lit) { return d_inner->get_implied_proof(lit); }
bool BVSolverInterface::has_lemmas() { return d_inner->has_lemmas(); }
TheorySolver::LemmaInfo BVSolverInterface::get_lemma(std::vector<TheoryLit>& out) { return d_inner->get_lemma(out); }
proof::Proof* BVSolverInterface::get_lemma_proof(void* id) { return d_inner->get_lemma_proof(id); }
void BVSolverInterface::retract_lemma(void* id) { d_inner->retract_lemma(id); }
void BVSolverInterface::build_model() { d_inner->build_model(); }
const Term* BVSolverInterface::get_model_value(const Term* term) { return d_inner->get_model_value(term); }
int BVSolverInterface::get_model_value_hint(const Term* term) { return d_inner->get_model_value_hint(term); }
void BVSolverInterface::build_abstract_model() { d_inner->build_abstract_model(); }
bool BVSolverInterface::equal_in_model(const Term* a, const Term* b) { return d_inner->equal_in_model(a, b); }
TheorySolver::ModelKey BVSolverInterface::model_key(const Term* term, std::uint64_t* key)
{
  return d_inner->model_key(term, key);
}
bool BVSolverInterface::is_alien(const Term* term) { return d_inner->is_alien(term); }
void BVSolverInterface::notify_interface_term(const Term* term) { d_inner->notify_interface_term(term); }
void BVSolverInterface::retract_interface_term(const Term* term) { d_inner->retract_interface_term(term); }
bool BVSolverInterface::is_interesting_interface_equality(const Term* a, const Term* b)
{
  return d_inner->is_interesting_interface_equality(a, b);
}
bool BVSolverInterface::may_be_interesting(const Term* term) { return d_inner->may_be_interesting(term); }
TheorySolver::Stats BVSolverInterface::get_stats() const { return d_inner->get_stats(); }
void BVSolverInterface::set_classifier(itp::GroupClassifier* classifier) { d_inner->set_classifier(classifier); }
const Term* BVSolverInterface::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  return d_inner->get_theory_interpolant(classifier, proof);
}
std::pair<proof::Proof*, proof::Proof*> BVSolverInterface::split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                             proof::Proof* proof, itp::EqItpMap* map)
{
  return d_inner->split_mixed_proof(classifier, proof, map);
}
ExternalProof* BVSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* proof)
{
  return d_inner->get_external_proof(manager, proof);
}

// The three combination calls use d_listener, which both branches of the constructor set, so no
// null test is needed.
void BVSolverInterface::fp_bv_comb_notify_tell(const Term* t) { d_listener->fp_bv_comb_notify_tell(t); }
void BVSolverInterface::set_fp_bv_combination(FpBvCombination* c) { d_listener->set_fp_bv_combination(c); }
void BVSolverInterface::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  d_listener->fp_bv_comb_get_bits_value(t, values);
}

TheorySolver* BvSolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                                    TheorySolver* euf) const
{
  // Only this slot is built here, and euf plays no part in it.
  if (slot == TheoryManager::BV) {
    auto* s = new BVSolverInterface(&config->bv, manager, dpll);
    // The cast yields null when the constructor chose the eager solver, and the two backends then
    // stay unused. It has to follow the construction, because the inner solver exists only from
    // then on.
    if (auto* lazy = dynamic_cast<bv::lazy::LazyBVSolverInterface*>(s->get_inner())) {
      // Either backend may be null, the default in the factory's constructor, and is passed on as
      // it is.
      lazy->set_eqsubst_backend(d_eqsubst);
      lazy->set_lia_backend(d_lia);
    }
    return s;
  }
  // A wrapped factory takes precedence. The qualified name calls the base version directly; a
  // plain make here would come back to this override and recurse without end.
  return d_base ? d_base->make(slot, config, manager, dpll, euf) : SolverFactory::make(slot, config, manager, dpll, euf);
}

}  // namespace zolv
