// The glue every solver that bit-blasts shares: which atoms reach leaves of
// another theory, the first cached term of each open backtrack point, the
// pending conflict of an interface equality, implied-literal explanations,
// the ties between a word's bits and the bits the floating-point /
// bit-vector combination shares, and conflicts explained through the
// interface equalities behind their literals. The eager and lazy
// bit-vector solvers and the eager and lazy floating-point solvers use it.
#pragma once

#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/proof/externalproof.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvlit.h"
#include "zolv/theory/bv/sharedleaves.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class DpllSolver;

namespace bv {

namespace eager {
class EagerClauseSink;
}

// Whether atom reaches a leaf of another theory that the equality solver
// does not share. is_alien(t) is the solver's own test; conversions from
// floating point are leaves while the combination is on. The memo keeps
// the answer per term across calls (0 own, 1 foreign).
template <class Alien>
bool has_foreign_leaf(const Term* atom, TermManager* mgr, bool combination, SharedLeaves& shared,
                      hsh::HashMap<const Term*, char>& memo, Alien is_alien);

// Per open backtrack point, the first term the bit-blaster cached inside it
// (null while none): popping the point retracts the bit-blaster from there,
// so that no cached word keeps bits of variables the engine dropped.
class PointMarks {
 public:
  void push() { d_marks.push_back(nullptr); }
  bool empty() const { return d_marks.empty(); }
  // Called before t is bit-blasted.
  void mark(const Term* t, WordClausifierInterface* blaster)
  {
    if (!d_marks.empty() && !d_marks.back() && !blaster->is_cached(t)) d_marks.back() = t;
  }
  // False when no point was open.
  bool pop(WordClausifierInterface* blaster)
  {
    if (d_marks.empty()) return false;
    const Term* mark = d_marks.back();
    d_marks.pop_back();
    if (mark && blaster->is_cached(mark)) blaster->retract_upto(mark);
    return true;
  }

 private:
  std::vector<const Term*> d_marks;
};

// Whether interface terms have reached the solver, and the atom being told
// when the first came: until one comes, no interface equality concerns the
// solver, and retracting that atom takes them all back.
class InterfaceWatch {
 public:
  bool seen() const { return d_seen; }
  void told(const Term* atom) { d_told = atom; }
  void interface_term()
  {
    if (d_seen) return;
    d_seen = true;
    d_atom = d_told;
  }
  void retracted(const Term* atom)
  {
    d_told = nullptr;
    dropped(atom);
  }
  // The atom went with a popped backtrack point.
  void dropped(const Term* atom)
  {
    if (atom != d_atom) return;
    d_atom = nullptr;
    d_seen = false;
  }

 private:
  bool d_seen = false;
  const Term* d_atom = nullptr;
  const Term* d_told = nullptr;
};

// The interface equality an eager solver found false, with the proxy
// literal that makes it so (undefined when the equality is false by
// itself) and the decision level it came at.
class EqConflict {
 public:
  EqConflict() = default;
  EqConflict(const EqConflict&) = delete;
  EqConflict& operator=(const EqConflict&) = delete;
  ~EqConflict() { forget(); }

  explicit operator bool() const { return d_eq != nullptr; }
  int level() const { return d_level; }
  // Takes a copy of eq.
  void set(TheoryEq* eq, int level, TheoryLit lit = tlit_Undef);
  void forget();
  // False while the conflict stands: the equality is false by itself, or
  // its proxy is still false in the engine. A conflict whose proxy the
  // engine no longer holds false is dropped.
  bool check(DpllSolver* dpll);
  // The equality's reasons and the proxy's negation; the conflict is gone.
  void explain(std::vector<TheoryLit>& out);

 private:
  TheoryEq* d_eq = nullptr;
  TheoryLit d_lit;
  int d_level = 0;
};

// The explanation an implied literal was given, handed out once; false when
// there is none (or delay is set and the caller does not need it now).
bool take_explanation(hsh::HashMap<TheoryLit, std::vector<TheoryLit>>& explanations, TheoryLit lit, bool needed,
                      bool delay, std::vector<TheoryLit>& out);

// Ties each shared bit of a term (the combination's Boolean constants) to
// the word's bit in the main engine, both ways.
void tie_shared_bits(DpllSolver* dpll, eager::EagerClauseSink& sink, const BvLits& bits,
                     const std::vector<const Term*>& shared);

// The main engine's values of the combination's bits of t.
void shared_bit_values(DpllSolver* dpll, FpBvCombination* combination, const Term* t, std::vector<lbool>& values);

// The atoms every bit-vector solver takes (besides Boolean connectives,
// which are each solver's own choice): an equality of two words and the
// four orders.
bool is_word_atom(const Term* atom, TermManager* mgr);
// Whether t is foreign to a bit-vector solver: anything but a word
// operator, a conversion to words, a word constant, ite or number, or an
// equality over those. Connectives are its own when own_connectives.
bool is_word_alien(const Term* t, TermManager* mgr, bool own_connectives);

// The conflict of a lazy solver's false interface equality: its reasons in
// out and, with proofs, its proof in own (which the caller releases); eq is
// dropped by the caller.
void explain_equality_conflict(TheoryEq* eq, bool proofs, proof::Proof*& own, std::vector<TheoryLit>& out);
// A lazy solver's conflict proof for the proof manager: one step named
// rule over the term proofs of the literals lits_of() gives (it refuses a
// proof of another kind), cached per proof.
template <class LitsOf>
ExternalProof* external_conflict_proof(ProofManager* pm, TermManager* mgr, proof::Proof* p, const char* rule,
                                       LitsOf lits_of)
{
  if (ExternalProof* cached = pm->find_in_cache(p)) return cached;
  std::vector<ExternalProof*> kids;
  for (TheoryLit l : lits_of()) kids.push_back(pm->get_term_proof(l.is_negated() ? mgr->make_not(l.atom()) : l.atom()));
  ExternalProof* out = pm->new_ExternalProof(rule, kids);
  pm->store_in_cache(p, out);
  return out;
}

// A lazy solver's conflict in the main engine's terms: each literal that
// stands for an interface equality is replaced by the equality's reasons.
// With proofs, own is the solver's proof of the literal set; when an
// equality is expanded it is wrapped in a combination chain, which replaces
// it in own. self is the solver the chain's proof belongs to.
void explain_through_equalities(const std::vector<TheoryLit>& lits, const hsh::HashMap<TheoryLit, TheoryEq*>& eqs,
                                TheorySolver* self, bool proofs, proof::Proof*& own, std::vector<TheoryLit>& out);

template <class Alien>
bool has_foreign_leaf(const Term* atom, TermManager* mgr, bool combination, SharedLeaves& shared,
                      hsh::HashMap<const Term*, char>& memo, Alien is_alien)
{
  std::vector<const Term*> stack{atom};
  bool foreign = false;
  while (!stack.empty() && !foreign) {
    const Term* t = stack.back();
    auto known = memo.find(t);
    if (known != memo.end()) {
      stack.pop_back();
      foreign = known->second != 0;
      continue;
    }
    // If-then-else terms are leaves here: their branches reach the search
    // as atoms of their own. So are the conversions from floating point
    // under the combination: their operands, operator terms too, are the
    // floating-point solver's, tied to ours bit by bit.
    const SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
    const bool fp_link = combination && (tag == SymbolTag::FP_TO_BV || tag == SymbolTag::FP_AS_IEEEBV);
    if (t->get_arity() == 0 || mgr->is_term_ite(t->get_symbol(), nullptr) || fp_link) {
      memo[t] = 0;
      stack.pop_back();
      continue;
    }
    // The atom itself is handled (an equality over an application counts
    // as alien by its sides).
    if (t != atom && is_alien(t)) {
      // A word of the equality solver is a leaf of fresh bits here; theory
      // combination keeps its bits and its congruence class in step.
      if (shared.shared_with_euf(t)) {
        memo[t] = 0;
        stack.pop_back();
        continue;
      }
      memo[t] = 1;
      foreign = true;
      break;
    }
    bool pending = false, bad = false;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      auto c = memo.find(t->get_child(i));
      if (c == memo.end()) {
        stack.push_back(t->get_child(i));
        pending = true;
      } else if (c->second) {
        bad = true;
      }
    }
    if (bad) {
      memo[t] = 1;
      foreign = true;
      break;
    }
    if (pending) continue;
    memo[t] = 0;
    stack.pop_back();
  }
  // The stack holds ancestors of the foreign term and siblings not yet
  // visited alike, so nothing on it is marked: it is looked at again when met.
  return foreign;
}

}  // namespace bv
}  // namespace zolv
