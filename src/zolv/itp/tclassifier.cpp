/*
 * Sorts the terms of one theory lemma into parts A and B, then tells which part a term, atom or
 * symbol belongs to. Clauses and single atoms go through do_add_atom, which picks a part by group
 * or purity, and do_add_term then fills that part's symbol and term sets. The classify methods
 * read those sets, so recording has to come first, and reset empties them between lemmas. The
 * walks share term_stack, and do_add_atom and classify also share visited, so no walk may start
 * while another is running.
 */
#include "zolv/itp/tclassifier.h"

#include <algorithm>
#include <iostream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/terms/termmanager.h"

namespace zolv::itp {

// The atom classifier must already have its solver, because manager() reaches the term manager
// through it. With true recorded on both sides, classify_atom answers AB_COMMON for it.
TheoryAtomClassifier::TheoryAtomClassifier(AtomClassifier* c) : classifier(c)
{
  const Term* t = manager()->make_true();
  add_A_atom(t);
  add_B_atom(t);
}

void TheoryAtomClassifier::reset()
{
  // The scratch members visited and pending are left alone, since each use empties them first.
  A_symbols.clear();
  A_terms.clear();
  B_symbols.clear();
  B_terms.clear();
  labelling = -1;
  const Term* t = manager()->make_true();
  add_A_atom(t);
  add_B_atom(t);
}

TermManager* TheoryAtomClassifier::manager() const { return classifier->solver->get_term_manager(); }

void TheoryAtomClassifier::do_add_term(const Term* t, StampSet<Symbol>& symbols, StampSet<Term>& terms)
{
  // A recorded term was recorded with everything below it, so the set of
  // the part is the walk's visited set (one lookup per term, and nothing to
  // empty between the many small walks of a lemma).
  TermManager* m = manager();
  term_stack.assign(1, t);
  while (!term_stack.empty()) {
    const Term* u = term_stack.back();
    term_stack.pop_back();
    if (!terms.insert(u)) continue;
    // Testing after the insert puts the if-then-else itself among the terms but keeps its symbol
    // and children out. For f(x, ite(c, y, z)) the terms gain the whole, x and the ite, the
    // symbols gain f and x, and c, y and z are not reached.
    if (m->is_term_ite(u->get_symbol(), nullptr)) continue;
    symbols.insert(u->get_symbol());
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) term_stack.push_back(u->get_child(i));
  }
}

void TheoryAtomClassifier::add_A_atom(const Term* t)
{
  do_add_term(t, A_symbols, A_terms);
  // A result of -1 means the term has no engine atom, and then only the sets change.
  int v = classifier->solver->proxy_for_term(t);
  if (v != -1) classifier->add_temporary_A_atom(v);
}

void TheoryAtomClassifier::add_B_atom(const Term* t)
{
  do_add_term(t, B_symbols, B_terms);
  int v = classifier->solver->proxy_for_term(t);
  if (v != -1) classifier->add_temporary_B_atom(v);
}

void TheoryAtomClassifier::do_add_atom(int atom, std::vector<const Term*>* pending, bool by_symbols)
{
  const Term* t = classifier->solver->get_proxy_term(atom);
  if (!t) return;
  const bool in_a = classifier->atom_is_of_A(atom), in_b = classifier->atom_is_of_B(atom);
  // An atom of groups of both parts goes to both, so that the theory
  // interpolants can put it on the side of the propositional labelling.
  // In an ie-local part the resolutions colour atoms by their symbols
  // alone (a common atom is B there, wherever it was asserted), and the
  // lemma's interpolant must colour them the same way.
  if (!by_symbols && (in_b || in_a)) {
    if (in_b) do_add_term(t, B_symbols, B_terms);
    if (in_a) do_add_term(t, A_symbols, A_terms);
    return;
  }
  const bool a_pure = classifier->term_is_A_pure(t), b_pure = classifier->term_is_B_pure(t);
  // B is tested first, so an atom of no group that is pure in both parts is recorded in B alone.
  if (b_pure) {
    do_add_term(t, B_symbols, B_terms);
    return;
  }
  if (a_pure) {
    do_add_term(t, A_symbols, A_terms);
    return;
  }
  // Only an atom pure in neither part gets here. add_atom passes null, so for it such an atom
  // leaves no record; add_clause collects the sub-terms and decides on them once all its atoms are
  // placed.
  if (!pending) return;
  TermManager* m = manager();
  visited.clear();
  term_stack.assign(1, t);
  while (!term_stack.empty()) {
    const Term* u = term_stack.back();
    term_stack.pop_back();
    if (!visited.insert(u)) continue;
    pending->push_back(u);
    if (m->is_term_ite(u->get_symbol(), nullptr)) continue;
    for (std::uint64_t i = u->get_arity(); i-- > 0;) term_stack.push_back(u->get_child(i));
  }
}

void TheoryAtomClassifier::add_clause(const dpll::Clause& c, bool with_interface_equalities)
{
  pending.clear();
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    int v = dpll::var(c[i]);
    if (classifier->atom_is_btpoint(v)) continue;
    do_add_atom(v, &pending, with_interface_equalities);
  }
  // Recording one term adds symbols that later ones are tested against, so the order decides which
  // terms are recorded. Sorting by id makes that order independent of the order of the literals.
  std::sort(pending.begin(), pending.end(), [](const Term* a, const Term* b) { return a->id < b->id; });
  TermManager* m = manager();
  for (const Term* t : pending) {
    // An if-then-else is looked up as a term because its symbol is not recorded; other terms are
    // looked up by symbol. Once f(x) has put f in the sets, f(y) is passed over, but y still gets
    // its own turn because the walk listed it separately.
    if (m->is_term_ite(t->get_symbol(), nullptr)) {
      if (A_terms.contains(t) || B_terms.contains(t)) continue;
    } else if (A_symbols.contains(t->get_symbol()) ||
               B_symbols.contains(t->get_symbol())) {
      continue;
    }
    if (classifier->term_is_A_pure(t) && classifier->term_is_B_pure(t)) {
      do_add_term(t, A_symbols, A_terms);
      do_add_term(t, B_symbols, B_terms);
    }
  }
  if (!with_interface_equalities) return;
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (dpll::sign(c[i])) continue;
    int v = dpll::var(c[i]);
    if (classifier->atom_is_btpoint(v)) continue;
    const Term* t = classifier->solver->get_proxy_term(v);
    if (t && m->is_equality(t->get_symbol(), nullptr)) add_mixed_interface_equality(v);
  }
}

// Returns true only when both sides were recorded; an atom with a group, without a two-argument
// term, or pure in either part changes nothing.
bool TheoryAtomClassifier::add_mixed_interface_equality(int atom)
{
  if (classifier->atom_is_of_A(atom) || classifier->atom_is_of_B(atom)) return false;
  const Term* t = classifier->solver->get_proxy_term(atom);
  if (!t || t->get_arity() != 2) return false;
  if (classifier->term_is_A_pure(t) || classifier->term_is_B_pure(t)) return false;
  const Term* l = t->get_child(0);
  const Term* r = t->get_child(1);
  // For an equality b = a where only a is A-pure, the swap makes l the a, so a goes to A and b to
  // B.
  if (!classifier->term_is_A_pure(l)) std::swap(l, r);
  do_add_term(l, A_symbols, A_terms);
  do_add_term(r, B_symbols, B_terms);
  return true;
}

// Starts from both sides being possible and strikes one out at each leaf it lacks. With f in both
// parts, x only in A and y only in B, f(x) gives A_LOCAL and f(x, y) gives AB_MIXED. Without
// strict, interpreted symbols are not looked up, so they neither narrow the answer nor make it
// UNKNOWN.
int TheoryAtomClassifier::classify(const Term* t, bool strict)
{
  TermManager* m = manager();
  bool a = true, b = true;
  // A leaf known to neither side makes the term unknown.
  auto side = [&](bool in_a, bool in_b) {
    a = a && in_a;
    b = b && in_b;
    return in_a || in_b;
  };
  visited.clear();
  term_stack.assign(1, t);
  while (!term_stack.empty()) {
    const Term* u = term_stack.back();
    term_stack.pop_back();
    if (!visited.insert(u)) continue;
    const Symbol* s = u->get_symbol();
    const bool ite = m->is_term_ite(s, nullptr);
    bool known = true;
    if (ite)
      known = side(A_terms.contains(u), B_terms.contains(u));
    else if (strict || !m->is_interpreted(s))
      known = side(A_symbols.contains(s), B_symbols.contains(s));
    if (!known) {
      term_stack.clear();
      return UNKNOWN;
    }
    // An if-then-else is judged as a whole, matching how do_add_term recorded it, so its children
    // are not visited.
    if (ite) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) term_stack.push_back(u->get_child(i));
  }
  return a && b ? AB_COMMON : a ? A_LOCAL : b ? B_LOCAL : AB_MIXED;
}

// Looks up the term itself without a walk, so an atom that was not recorded is UNKNOWN even when
// its symbols are all known.
int TheoryAtomClassifier::classify_atom(const Term* t)
{
  const bool in_a = A_terms.contains(t), in_b = B_terms.contains(t);
  return in_a && in_b ? AB_COMMON : in_b ? B_LOCAL : in_a ? A_LOCAL : UNKNOWN;
}

int TheoryAtomClassifier::classify_symbol(const Symbol* s) const
{
  const bool in_a = A_symbols.contains(s), in_b = B_symbols.contains(s);
  return in_a && in_b ? AB_COMMON : in_b ? B_LOCAL : in_a ? A_LOCAL : UNKNOWN;
}

// The sets are copied, so later additions to either classifier do not show in the other.
std::unique_ptr<TheoryAtomClassifier> TheoryAtomClassifier::flip() const
{
  auto out = std::make_unique<TheoryAtomClassifier>(classifier);
  out->A_symbols = B_symbols;
  out->A_terms = B_terms;
  out->B_symbols = A_symbols;
  out->B_terms = A_terms;
  out->labelling = labelling;
  return out;
}

void TheoryAtomClassifier::debug_dump() const
{
  auto part = [](const char* name, const StampSet<Symbol>& symbols, const StampSet<Term>& terms) {
    std::cout << "SYMBOLS OF " << name << ":\n";
    for (const Symbol* s : symbols) std::cout << "  " << s->name << "\n";
    std::cout << "TERMS OF " << name << ":\n";
    for (const Term* t : terms) std::cout << "  <" << t->id << ">  " << t->to_str() << "\n";
  };
  std::cout << "BEGIN TCLASSIFIER DUMP\n";
  part("A", A_symbols, A_terms);
  std::cout << "\n";
  part("B", B_symbols, B_terms);
  std::cout << "END TCLASSIFIER DUMP" << std::endl;
}

}  // namespace zolv::itp
