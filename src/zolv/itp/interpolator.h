// Craig interpolants from the DPLL engine's resolution proofs by a
// labelled interpolation system (McMillan's, the symmetric one, and the
// inverse McMillan): hypotheses get the projection of their clause on a
// colour, resolution steps combine by the colour of their pivot, theory
// lemmas get the theory's interpolant; a lemma that is an instance of the
// theory's axioms (arrays) is a valid clause, taken as a hypothesis of the
// side whose projection is over common atoms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/itp/classifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class DpllSolver;
class Term;
class TermAigSimplifier;
class TheoryManager;

namespace itp {

class TheoryAtomClassifier;

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  enum Color : int { COLOR_NONE = 0, COLOR_A = 1, COLOR_B = 2, COLOR_AB = 3 };
  enum Algorithm : int { MCMILLAN = 0, SYMMETRIC = 1, MCMILLAN_PRIME = 2 };

  // theories may be null: then a theory lemma or an ie-local subproof
  // raises error "no theory interpolant available". Theory lemmas get the
  // theory manager's interpolant over a theory atom classifier of the
  // lemma's clause whose labelling is the algorithm's.
  Interpolator(DpllSolver* dpll, TheoryManager* theories, AtomClassifier* classifier);
  ~Interpolator();

  // With a simplifier, partial interpolants are literals of its graph
  // (hashed and simplified as they are made, no term per resolution step)
  // and the interpolant is its term of the root's literal: the simplified
  // form the environment returns. Without one they are terms.
  void set_simplifier(TermAigSimplifier* s) { simplifier = s; }

  // The interpolant of the proof for the partition the classifier holds.
  const Term* get_interpolant(proof::Proof* root, Algorithm algorithm);

  Color color(int var) const;
  static bool leq(Color c, Color d) { return c == d || c == COLOR_NONE || d == COLOR_AB; }
  static Color meet(Color c, Color d) { return leq(c, d) ? c : leq(d, c) ? d : COLOR_NONE; }
  static Color join(Color c, Color d) { return leq(c, d) ? d : leq(d, c) ? c : COLOR_AB; }
  const Term* get_projection(const dpll::proof::ClauseHyp* hyp, Color c);
  // A DAG of chains over theory lemmas that resolves on interface
  // equalities of no group: each lemma's theory proof is split at its mixed
  // equalities (both parts interpolated); a pivot contributes by conjunction
  // when B-pure, by disjunction when A-pure (a split pivot counts as its B
  // part, whatever the labelling). Input clauses and axiom instances in
  // such a part are leaves of McMillan's system over the same colouring;
  // one that has a mixed atom is refused.
  const Term* get_ie_local_interpolant(dpll::proof::BooleanResolutionChain* chain);

 private:
  struct TermOps;
  struct AigOps;
  template <class Ops>
  typename Ops::Value walk(Ops& ops, proof::Proof* root);
  template <class Ops>
  typename Ops::Value projection(Ops& ops, const dpll::Clause* cl, Color c);
  // Whether every literal the projection on c takes is over common symbols.
  bool common_projection(const dpll::Clause* cl, Color c);
  template <class Ops>
  typename Ops::Value axiom_interpolant(Ops& ops, const dpll::Clause* cl);
  const Term* ie_local_walk(dpll::proof::BooleanResolutionChain* root);
  bool holds_axiom_instance(proof::Proof* root) const;
  // side: 0 a clause of A, 1 of B, 2 a valid clause.
  const Term* ie_local_leaf(const dpll::Clause* cl, int side);
  template <class Ops>
  typename Ops::Value hyp_interpolant(Ops& ops, const dpll::proof::ClauseHyp* hyp);
  template <class Ops>
  typename Ops::Value step(Ops& ops, typename Ops::Value I, dpll::Lit pivot, typename Ops::Value T);

  const Term* theory_interpolant(dpll::proof::TheoryLemma* lemma);
  Color compute_color(int var) const;
  // The resolution steps of the chains below root, each chain counted once.
  static std::size_t count_steps(proof::Proof* root);

  DpllSolver* dpll;
  TheoryManager* theories;
  AtomClassifier* classifier;
  TermAigSimplifier* simplifier = nullptr;
  Algorithm algorithm = MCMILLAN;
  // The colours of the variables met in the current query (-1: not yet).
  bool colors_cached = false;
  mutable std::vector<std::int8_t> colors;
  // The theory atom classifier of the lemma at hand, reset for each.
  std::unique_ptr<TheoryAtomClassifier> lemma_classifier;
};

}  // namespace itp
}  // namespace zolv
