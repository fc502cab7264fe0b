// The A/B status of the terms of one theory lemma, for the theory
// interpolators: the lemma's atoms are recorded in A or B (by their groups,
// else by their symbols) with every sub-term down to term if-then-else
// terms, which are recorded whole, and the symbols of all but those; the
// interpolators add the atoms they make (split equalities, middle terms).
// A term is classified by the parts its symbols (and if-then-else terms)
// were recorded in.
#pragma once

#include <memory>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/itp/stampset.h"
#include "zolv/theory/itpclassifier.h"

namespace zolv {

class Symbol;
class Term;
class TermManager;

namespace itp {

class AtomClassifier;

class TheoryAtomClassifier : public TheoryClassifier {
 public:
  // Records true in both parts.
  explicit TheoryAtomClassifier(AtomClassifier* c);
  // As freshly made (the storage is kept: one classifier serves the lemmas
  // of a query in turn).
  void reset();

  // Records the term in A (B); an engine atom of it becomes a temporary A
  // (B) atom of the atom classifier until its next rebuild.
  void add_A_atom(const Term* t) override;
  void add_B_atom(const Term* t) override;
  void add_atom(int atom) override { do_add_atom(atom, nullptr, false); }
  // The atoms of the clause but backtrack-point ones; shared sub-terms of
  // its mixed atoms in both parts; with interface equalities (a lemma of an
  // ie-local part), the atoms by their symbols alone and the two sides of
  // each mixed positive equality.
  void add_clause(const dpll::Clause& c, bool with_interface_equalities);
  // A mixed equality of no group: its A-pure side in A, the other in B.
  bool add_mixed_interface_equality(int atom);

  int classify(const Term* t, bool strict) override;
  int classify_atom(const Term* t) override;
  int classify_symbol(const Symbol* s) const;

  // A new classifier over the same atom classifier with the parts
  // exchanged.
  std::unique_ptr<TheoryAtomClassifier> flip() const;
  void debug_dump() const;

  // Read by tests.
  const StampSet<Term>& get_A_terms() const { return A_terms; }
  const StampSet<Term>& get_B_terms() const { return B_terms; }
  const StampSet<Symbol>& get_A_symbols() const { return A_symbols; }
  const StampSet<Symbol>& get_B_symbols() const { return B_symbols; }

 private:
  void do_add_term(const Term* t, StampSet<Symbol>& symbols, StampSet<Term>& terms);
  void do_add_atom(int atom, std::vector<const Term*>* pending, bool by_symbols);
  TermManager* manager() const;

  AtomClassifier* classifier;
  StampSet<Symbol> A_symbols;
  StampSet<Term> A_terms;
  StampSet<Symbol> B_symbols;
  StampSet<Term> B_terms;
  std::vector<const Term*> term_stack;
  StampSet<Term> visited;
  std::vector<const Term*> pending;
};

}  // namespace itp
}  // namespace zolv
