// The lazy solver's interpolants: equality substitution, or a fresh
// interval solver (propagation limit 100, proofs on) that proves the
// conflict again and interpolates its own proof.
#include "zolv/theory/fp/fplazyinterpolator.h"

#include <memory>

#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/utils/configuration.h"

namespace zolv {
namespace fp {

using Status = itp::TheoryClassifier::Status;

FpLazyBvInterpolator::FpLazyBvInterpolator(TermManager* tm, bool eq_subst, int algorithm,
                                           bv::lazy::EqSubstBackend eqsubst)
    : d_tm(tm), d_eq_subst(eq_subst), d_algorithm(algorithm), d_eqsubst(eqsubst)
{
}

const Term* FpLazyBvInterpolator::get_interpolant(itp::TheoryClassifier* classifier, FpBvProof* proof)
{
  d_classifier = classifier;
  if (d_eq_subst)
    if (const Term* i = get_eq_interpolant(proof)) return i;
  return get_interval_interpolant(proof);
}

const Term* FpLazyBvInterpolator::get_eq_interpolant(FpBvProof* proof)
{
  std::vector<TheoryLit> a_lits, b_lits;
  for (TheoryLit l : proof->lits) {
    switch (d_classifier->classify_atom(l.atom())) {
      case Status::A_LOCAL: a_lits.push_back(l); break;
      case Status::B_LOCAL:
      case Status::AB_COMMON: b_lits.push_back(l); break;
      default: throw error("bad status hyp");
    }
  }
  return d_eqsubst ? d_eqsubst(d_tm, d_classifier, a_lits, b_lits) : nullptr;
}

const Term* FpLazyBvInterpolator::get_interval_interpolant(FpBvProof* proof)
{
  auto config = std::make_unique<Configuration>();
  config->proof_generation = true;
  config->interpolation = true;
  config->theory.fp.mode = 2;
  config->theory.fp.acdcl_single_propagation_limit = 100;
  // Labelled interpolation only: equality substitution has had its turn,
  // and inlining would refuse a literal of both groups outright.
  config->theory.fp.interpolation_mode = d_algorithm == 1 ? 3 : d_algorithm == 2 ? 5 : 1;
  auto solver = std::make_unique<FpAcdclSolver>(&config->theory.fp, d_tm);
  solver->set_eqsubst_backend(d_eqsubst);
  // The lazy solver encodes an if-then-else term, a function application
  // or an array read as a fresh word (what ties it to its arguments comes
  // from outside the theory), so its conflicts hold with the term opaque,
  // as here.
  solver->set_opaque_terms_as_variables(true);
  ++d_interval_solvers;
  bool consistent = true;
  try {
    for (TheoryLit l : proof->lits) {
      solver->tell_atom(l.atom());
      solver->assume(l);
    }
    consistent = solver->check(false);
  } catch (const Exception& e) {
    // Terms the interval solver refuses, or a search past its budget: the
    // reason is its own, not the text of a consistent literal set below.
    throw error("no floating-point interpolant: " + e.get_msg());
  }
  if (consistent) throw error("Impossible to get an unsat proof with ACDCL");
  proof::Proof* p = solver->get_conflict_proof();
  const Term* out = nullptr;
  if (p) {
    struct Release {
      proof::Proof* p;
      ~Release() { p->decr_ref(); }
    } release{p};
    try {
      out = solver->get_theory_interpolant(d_classifier, p);
    } catch (const Exception&) {
      out = nullptr;
    }
  }
  if (!out) throw error("Impossible to get an interpolant with ACDCL");
  return out;
}

}  // namespace fp
}  // namespace zolv
