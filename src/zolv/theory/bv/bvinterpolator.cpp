/*
 * Computes an interpolant for a bit-vector conflict whose literals are split between a side A and
 * a side B. The driver asks its backends in the order set by the mode, and a null answer passes
 * the conflict on to the next; the bit level comes last and either answers or throws. There both
 * sides are bit-blasted into a private DPLL engine, clauses and variables are recorded by side,
 * and the refutation is walked from the leaves to build a 1-bit term. That term is split into
 * conjuncts, simplified through an AIG and returned as a conjunction of equalities with 1.
 */
#include "zolv/theory/bv/bvinterpolator.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/utils/configuration.h"
#include "zolv/proof/proofsimplifier.h"

namespace zolv {
namespace bv {
namespace lazy {

namespace {

const char* status_name(int s)
{
  switch (s) {
    case itp::TheoryClassifier::A_LOCAL: return "A_LOCAL";
    case itp::TheoryClassifier::B_LOCAL: return "B_LOCAL";
    case itp::TheoryClassifier::AB_COMMON: return "AB_COMMON";
    case itp::TheoryClassifier::AB_MIXED: return "AB_MIXED";
    default: return "UNKNOWN";
  }
}

// 1 for B (also when common), 0 for A; raises for anything else.
int side_of(TermManager* tm, itp::TheoryClassifier* c, TheoryLit l)
{
  // B is tested first, so a common atom lands in B. A conflict made only of common and B-local
  // atoms therefore has an empty A side.
  int s = c->classify_atom(l.atom());
  if (itp::TheoryClassifier::is_B_colorable(s)) return 1;
  if (itp::TheoryClassifier::is_A_colorable(s)) return 0;
  throw Exception("Bad classification for lit " + tlit_to_str(tm, l) + ": " + status_name(s));
}

const Term* lit_term(TermManager* tm, TheoryLit l) { return l.is_negated() ? tm->make_not(l.atom()) : l.atom(); }

// Feeds bit-blasted clauses into the private engine, recording each
// variable and clause in the current interpolation group.
class DpllResSink : public ClauseSink {
 public:
  DpllResSink(DpllSolver* s, BitInterpolator::Sides* c) : d_solver(s), d_classifier(c) {}
  // The bit literal and the engine variable share one number, which lets add_clause pass a.var()
  // straight to make_lit.
  BvLit new_atom() override { return bvlit_of_var(d_solver->new_var()); }
  bool get_proxy(const Term*, BvLit*) override { return false; }
  void add_clause() override
  {
    // Once an empty clause has been seen the verdict is fixed, so later clauses are dropped.
    // d_clause is still emptied, because the next clause is collected in the same buffer.
    if (!d_ok) {
      d_clause.clear();
      return;
    }
    d_lits.clear();
    for (BvLit a : d_clause) {
      // A true literal satisfies the clause, which is then skipped, while false literals are left
      // out: (l_false, p, q) reaches the engine as (p, q), and (p, l_true) does not reach it.
      if (a == l_true) {
        d_clause.clear();
        d_lits.clear();
        return;
      }
      if (a == l_false) continue;
      d_classifier->add_var(a.var());
      d_lits.push_back(dpll::make_lit(a.var(), a.is_negative()));
    }
    d_clause.clear();
    // Nothing but false literals, or no literal: the current side is contradictory by constant
    // folding alone. The engine is not told, so the caller has to ask ok() after feeding each
    // side.
    if (d_lits.empty()) {
      d_ok = false;
      return;
    }
    dpll::Clause* c = d_solver->add_clause_inplace(d_lits, false, true);
    d_lits.clear();
    // The clause is recorded by address, since the proof's hypotheses are later matched to A or B
    // by that same pointer. A null return leaves nothing to record.
    if (c) d_classifier->add_clause(c);
  }
  bool ok() const { return d_ok; }

 private:
  DpllSolver* d_solver;
  BitInterpolator::Sides* d_classifier;
  std::vector<dpll::Lit> d_lits;
  bool d_ok = true;
};

bool is_bvop(TermManager* tm, const Term* t, SymbolTag::tag tag) { return tm->get_tag(t->get_symbol()) == tag; }

}  // namespace

std::string tlit_to_str(TermManager* tm, TheoryLit l)
{
  std::string s = l.is_negated() ? "!" : "";
  s += tm->to_shallow_str_literal(l.atom());
  return s;
}

// ---------------------------------------------------------------- bit level

BitInterpolator::BitInterpolator(TermManager* tm, AtomMap* atoms, bool proof_simplification)
    : d_tm(tm), d_atoms(atoms), d_proof_simplification(proof_simplification)
{
}

// The bits 1 and 0 serve as true and false while the interpolant is still a 1-bit term; it becomes
// a formula only at the end of get_bit_interpolant.
const Term* BitInterpolator::one() const { return d_tm->make_bv_number(1, 1); }
const Term* BitInterpolator::zero() const { return d_tm->make_bv_number(0, 1); }

// Null means not computed yet. The proof walk uses this both to fetch partial interpolants and to
// tell which nodes are finished.
const Term* BitInterpolator::find_in_cache(proof::Proof* p) const
{
  auto it = d_cache.find(p);
  return it == d_cache.end() ? nullptr : it->second;
}

void BitInterpolator::collect_leaves(const Term* atom, std::vector<const Term*>& out,
                                     hsh::HashSet<const Term*>& seen)
{
  // Depth-first walk over shared terms that stops at terms the blaster treats as opaque. The
  // caller passes the same seen set for each atom, so a leaf found in two atoms is collected once.
  std::vector<const Term*> stack{atom};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    const SymbolTag::tag tag = d_tm->get_tag(t->get_symbol());
    if (tag == SymbolTag::UNKNOWN || tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ ||
        tag == SymbolTag::ARRAY_WRITE) {
      // Numerals have no bits of their own to share.
      if (!(t->get_arity() == 0 && d_tm->is_number(t->get_symbol(), nullptr)) && t != atom) out.push_back(t);
      // An inner leaf is not entered, but the atom itself is, even when its own tag is in the
      // list: its arguments may still hold leaves.
      if (t != atom) continue;
    }
    for (std::size_t i = t->get_arity(); i-- > 0;) stack.push_back(t->get_child(i));
  }
}

BitInterpolator::Sides::~Sides()
{
  // Gives back the one reference per side that add_clause took. This must run while the engine
  // that owns the clauses is alive.
  for (auto& cs : clauses)
    for (const dpll::Clause* c : cs) dpll::Clause::release(const_cast<dpll::Clause*>(c));
}

void BitInterpolator::Sides::add_var(int v)
{
  if (current < 0) throw Interpolator::error("bit-level interpolation: a clause outside A and B");
  // A variable may be entered for both sides. Such a shared variable counts as a B variable in the
  // interpolation rules below.
  vars[current].insert(v);
}

void BitInterpolator::Sides::add_clause(const dpll::Clause* c)
{
  if (current < 0) throw Interpolator::error("bit-level interpolation: a clause outside A and B");
  // Retained only on first insertion, so that the destructor's single release per entry balances.
  // The reference keeps the address valid for lookup while the proof is being read.
  if (clauses[current].insert(c).second) const_cast<dpll::Clause*>(c)->retain();
}

const Term* BitInterpolator::get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof)
{
  // Local on purpose: the engine gets a pointer into this object, so it is declared first and
  // outlives the engine. Proof generation has to be on, as the interpolant is read off the
  // refutation.
  Configuration config;
  config.proof_generation = true;
  config.interpolation = true;
  config.dpll.proof_simplification = d_proof_simplification;
  proof::install_proof_simplifier();
  // The sides hold clause references: they go before the engine.
  auto solver = std::make_unique<DpllSolver>(&config.dpll, d_tm);
  auto cls = std::make_unique<Sides>();
  d_sides = cls.get();
  struct Reset {
    BitInterpolator* self;
    ~Reset()
    {
      // Runs on return and on exceptions alike, before the sides and the engine go, so neither the
      // pointer to the sides nor cache keys pointing into the proof survive the call.
      self->d_sides = nullptr;
      self->d_cache.clear();
    }
  } reset{this};

  std::vector<const Term*> leaves;
  hsh::HashSet<const Term*> seen;
  std::vector<TheoryLit> a_lits, b_lits;
  const bool logging = d_logger && d_logger->verbosity() >= 4 && d_logger->section_enabled("BV");
  for (TheoryLit l : proof->get_lits()) {
    collect_leaves(l.atom(), leaves, seen);
    const int side = side_of(d_tm, classifier, l);
    if (logging)
      (*d_logger)("BV") << loglevel(4) << "TLIT: " << tlit_to_str(d_tm, l) << (side ? " B" : " A") << endlog;
    (side ? b_lits : a_lits).push_back(l);
  }
  // An empty A is the constant true, and B alone is then the conflict, so true is an interpolant
  // and no solving is needed.
  if (a_lits.empty()) return d_tm->make_true();

  DpllResSink sink(solver.get(), cls.get());
  WordClausifier blaster(d_tm);
  if (d_logger) solver->set_logger(d_logger, "BVITP", "");
  // Each call starts a new engine whose variables are numbered afresh, so entries from an earlier
  // conflict would name the wrong bits.
  d_bits.clear();
  BvLits bits;
  for (const Term* leaf : leaves) {
    unsigned long w = 0;
    if (!d_tm->is_bv_type(leaf->get_symbol()->get_output_type(), &w)) continue;
    // Leaves are blasted before either side, so that A and B meet in the same bit variables.
    // d_bits maps each variable back to its leaf and position, which make_global needs to write a
    // shared bit as a term; constant bits have no variable and are skipped.
    blaster.bit_blast(leaf, &sink);
    if (!blaster.get_bits(leaf, bits)) continue;
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (!bits[i].is_const()) d_bits[bits[i].var()] = {leaf, static_cast<unsigned>(i)};
  }

  auto feed = [&](const std::vector<TheoryLit>& lits, const char* side) {
    for (TheoryLit l : lits) {
      // The circuit's clauses and the unit asserting the literal go to the same side. If an atom
      // folds to l_false and is asserted positively, the unit becomes an empty clause and ok()
      // turns false.
      BvLit m = blaster.bit_blast(l.atom(), &sink);
      if (l.is_negated()) m = -m;
      if (logging)
        (*d_logger)("BV") << loglevel(4) << "TLIT: " << tlit_to_str(d_tm, l) << " BvLit: " << m << side << endlog;
      sink.d_clause.clear();
      sink.d_clause.push_back(m);
      sink.add_clause();
    }
  };
  cls->current = 0;
  feed(a_lits, " A");
  // A is contradictory by itself, so false follows from it.
  if (!sink.ok()) return d_tm->make_false();
  // Cuts the blaster back to before the first A atom, so that B builds its own gates for subterms
  // both sides mention. The leaves came earlier and stay. Otherwise gate variables would be shared
  // too, and make_global would find no entry for them in d_bits.
  blaster.retract_upto(a_lits.front().atom());
  cls->current = 1;
  feed(b_lits, " B");
  // The flag was still good after A, so it was B that folded to a contradiction, and true suffices
  // as the interpolant.
  if (!sink.ok()) return d_tm->make_true();
  if (solver->solve()) throw Interpolator::error("bit-level interpolation: the conflict is satisfiable");
  return get_bit_interpolant(solver->get_unsat_proof());
}

const Term* BitInterpolator::make_global(dpll::proof::ClauseHyp* hyp)
{
  // The partial interpolant of an A clause is the disjunction of its literals over B variables;
  // A-only literals are dropped. With y's bit 0 and x's bit 3 shared and r only in A, the clause
  // (y0, !x3, r) gives y[0:0] | ~x[3:3].
  const dpll::Clause* c = hyp->get_clause();
  const Term* out = nullptr;
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    const dpll::Lit l = (*c)[i];
    const int v = dpll::var(l);
    if (!var_in_B(v)) continue;
    auto it = d_bits.find(v);
    // A variable in both sides should be a leaf bit; one without an entry cannot be written as a
    // term, so the computation stops.
    if (it == d_bits.end()) throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
    const Term* t = d_tm->make_bv_extract(it->second.second, it->second.second, it->second.first);
    if (dpll::sign(l)) t = d_tm->make_bv_not(t);
    out = out ? d_tm->make_bv_or(out, t) : t;
  }
  // The empty disjunction is false, hence the bit 0.
  return out ? out : zero();
}

const Term* BitInterpolator::get_bit_interpolant(proof::Proof* root)
{
  if (!root) throw Interpolator::error("Unknown proof step in resolution");
  // Holds the root for the whole walk; Drop releases it on each way out, after clearing the cache
  // keyed by proof nodes.
  root->incr_ref();
  struct Drop {
    proof::Proof* p;
    BitInterpolator* self;
    ~Drop()
    {
      self->d_cache.clear();
      dpll::proof::release(p);
    }
  } drop{root, this};
  // Post-order walk with an explicit stack, so that deep proofs do not exhaust the call stack. A
  // node stays on it until its premises are cached, and one pushed twice is popped by the cache
  // test.
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (!n) throw Interpolator::error("Unknown proof step in resolution");
    if (find_in_cache(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
      const Term* t;
      const dpll::Clause* c = hyp->get_clause();
      if (d_sides->clauses[0].find(c) != d_sides->clauses[0].end())
        t = make_global(hyp);
      else if (d_sides->clauses[1].find(c) != d_sides->clauses[1].end())
        t = one();
      else
        throw Interpolator::error("Hypothesis belongs neither to A nor to B");
      store_in_cache(n, t);
      stack.pop_back();
    } else if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      bool pending = false;
      auto need = [&](proof::Proof* p) {
        if (!p) throw Interpolator::error("Unknown proof step in resolution");
        if (!find_in_cache(p)) {
          stack.push_back(p);
          pending = true;
        }
      };
      need(ch->get_first());
      for (const auto& s : ch->get_steps()) need(s.second);
      if (pending) continue;
      const Term* itp = find_in_cache(ch->get_first());
      for (const auto& s : ch->get_steps()) {
        const Term* j = find_in_cache(s.second);
        const int p = dpll::var(s.first);
        // The order of the tests matters: a pivot known to both sides has to take the AND rule,
        // and only a pivot local to A takes the OR rule.
        if (var_in_B(p))
          itp = d_tm->make_bv_and(itp, j);
        else if (var_in_A(p))
          itp = d_tm->make_bv_or(itp, j);
        else
          throw Interpolator::error("Unclassified pivot variable");
      }
      store_in_cache(n, itp);
      stack.pop_back();
    } else {
      throw Interpolator::error("Unknown proof step in resolution");
    }
  }
  const Term* itp = find_in_cache(root);
  d_cache.clear();
  std::vector<const Term*> conj;
  extract_toplevel_conjuncts(itp, conj);
  const Term* out = d_tm->make_true();
  // Turns each 1-bit conjunct into a formula by equating it with 1. Splitting first gives several
  // small equalities instead of one over a large AND.
  for (const Term* c : conj) out = d_tm->make_and(out, d_tm->make_equal(c, one()));
  return out;
}

void BitInterpolator::extract_toplevel_conjuncts(const Term* t, std::vector<const Term*>& out)
{
  // Two stages: nested ANDs are flattened with duplicates removed, then each conjunct is rewritten
  // in place by a trip through an AIG. A term that is no AND yields itself as the single conjunct.
  out.clear();
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    if (is_bvop(d_tm, x, SymbolTag::BV_AND)) {
      for (std::size_t i = x->get_arity(); i-- > 0;) stack.push_back(x->get_child(i));
    } else {
      out.push_back(x);
    }
  }
  TermAigSimplifier simp(d_tm, nullptr);
  AigManager* aig = simp.get_aig_manager();
  typedef AigManager::Lit Lit;
  const Term* one_t = one();
  const Term* zero_t = zero();
  // Shared by the conjuncts, so a common subterm is translated once. The constants are entered
  // beforehand and so are not taken for inputs.
  hsh::HashMap<const Term*, Lit> to_aig;
  to_aig[one_t] = aig->aig_true();
  to_aig[zero_t] = aig->aig_false();
  auto is_bit_eq = [&](const Term* x) {
    unsigned long w = 0;
    return is_bvop(d_tm, x, SymbolTag::EQ) && x->get_arity() == 2 &&
           d_tm->is_bv_type(x->get_child(0)->get_symbol()->get_output_type(), &w) && w == 1;
  };
  auto descends = [&](const Term* x) {
    return is_bvop(d_tm, x, SymbolTag::BV_NOT) || is_bvop(d_tm, x, SymbolTag::BV_AND) ||
           is_bvop(d_tm, x, SymbolTag::BV_OR) || is_bit_eq(x);
  };
  for (const Term*& c : out) {
    std::vector<const Term*> st{c};
    while (!st.empty()) {
      const Term* x = st.back();
      if (to_aig.find(x) != to_aig.end()) {
        st.pop_back();
        continue;
      }
      if (!descends(x)) {
        // Whatever is not a NOT, AND, OR or 1-bit equality becomes an opaque AIG input, mapped
        // back by aig_term below.
        to_aig[x] = simp.aig_var(x);
        st.pop_back();
        continue;
      }
      bool pending = false;
      for (std::size_t i = 0; i < x->get_arity(); ++i)
        if (to_aig.find(x->get_child(i)) == to_aig.end()) {
          st.push_back(x->get_child(i));
          pending = true;
        }
      if (pending) continue;
      st.pop_back();
      Lit r;
      if (is_bvop(d_tm, x, SymbolTag::BV_NOT)) {
        r = AigManager::aig_not(to_aig[x->get_child(0)]);
      } else {
        Lit a = to_aig[x->get_child(0)];
        Lit b = to_aig[x->get_child(1)];
        if (is_bvop(d_tm, x, SymbolTag::BV_AND))
          r = aig->aig_and(a, b);
        else if (is_bvop(d_tm, x, SymbolTag::BV_OR))
          r = aig->aig_or(a, b);
        else
          r = aig->aig_or(aig->aig_and(a, b), aig->aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
        // n-ary applications fold left.
        for (std::size_t i = 2; i < x->get_arity(); ++i) {
          Lit d = to_aig[x->get_child(i)];
          r = is_bvop(d_tm, x, SymbolTag::BV_AND) ? aig->aig_and(r, d) : aig->aig_or(r, d);
        }
      }
      to_aig[x] = r;
    }
    // Back to a 1-bit term.
    hsh::HashMap<Lit, const Term*> back;
    // Both constants are seeded, so the walk back ends at them and does not treat them as
    // negations or inputs.
    back[aig->aig_true()] = one_t;
    back[aig->aig_false()] = zero_t;
    std::vector<Lit> ls{to_aig[c]};
    while (!ls.empty()) {
      const Lit o = ls.back();
      if (back.find(o) != back.end()) {
        ls.pop_back();
        continue;
      }
      const Term* r;
      if (AigManager::aig_is_negated(o)) {
        const Lit p = AigManager::aig_not(o);
        auto it = back.find(p);
        if (it == back.end()) {
          ls.push_back(p);
          continue;
        }
        const Term* z = it->second;
        // Restores the OR that the AIG holds as a negated AND: ~(~a & ~b) is written a | b.
        if (is_bvop(d_tm, z, SymbolTag::BV_AND) && z->get_arity() == 2 &&
            is_bvop(d_tm, z->get_child(0), SymbolTag::BV_NOT) && is_bvop(d_tm, z->get_child(1), SymbolTag::BV_NOT))
          r = d_tm->make_bv_or(z->get_child(0)->get_child(0), z->get_child(1)->get_child(0));
        else
          r = d_tm->make_bv_not(z);
      } else {
        const Aig_* n = AigManager::aig_node(o);
        // A node with a right child is an AND gate whose children must be translated first; one
        // without is an input.
        if (n->right) {
          auto l = back.find(n->left), rr = back.find(n->right);
          if (l == back.end() || rr == back.end()) {
            if (l == back.end()) ls.push_back(n->left);
            if (rr == back.end()) ls.push_back(n->right);
            continue;
          }
          r = d_tm->make_bv_and(l->second, rr->second);
        } else {
          r = simp.aig_term(AigManager::aig_var_index(o));
        }
      }
      ls.pop_back();
      back[o] = r;
    }
    c = back[to_aig[c]];
  }
}

// ------------------------------------------------------ equality substitution

void EqSubstInterpolator::partition(itp::TheoryClassifier* classifier, BvProof* proof,
                                    std::vector<TheoryLit>& a_lits, std::vector<TheoryLit>& b_lits)
{
  const bool logging = d_logger && d_logger->verbosity() >= 4 && d_logger->section_enabled("BV");
  for (TheoryLit l : proof->get_lits()) {
    const int side = side_of(d_tm, classifier, l);
    if (logging) (*d_logger)("BV") << loglevel(4) << tlit_to_str(d_tm, l) << (side ? " B" : " A") << endlog;
    (side ? b_lits : a_lits).push_back(l);
  }
}

const Term* EqSubstInterpolator::get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof)
{
  std::vector<TheoryLit> a, b;
  partition(classifier, proof, a, b);
  // A null result is passed through, and the driver reads it as no answer.
  return d_backend(d_tm, classifier, a, b);
}

// ------------------------------------------------------------------ driver

Interpolator::Mode Interpolator::mode_from_option(int option)
{
  switch (option) {
    case 1: return LIA_BIT;
    case 2: return BIT_ONLY;
    case 3: return LIA_EQSUBST_BIT;
    case 4: return EQSUBST_BIT;
    // 0 and unknown values choose the longest sequence: equality substitution, then LIA, then
    // bits.
    default: return EQSUBST_LIA_BIT;
  }
}

bool Interpolator::dump_checks = false;
// Counts answers over all instances: index 0 for equality substitution, 1 for LIA, 2 for the bit
// level.
std::uint64_t Interpolator::answered[3] = {0, 0, 0};

Interpolator::Interpolator(TermManager* tm, AtomMap* atoms, Mode mode, bool proof_simplification,
                           EqSubstBackend eqsubst, LiaItpBackend lia)
    : d_tm(tm), d_bit(new BitInterpolator(tm, atoms, proof_simplification)), d_logger(&d_own_logger), d_mode(mode)
{
  // A backend is built only if it was supplied and the mode uses it; get_interpolant skips a stage
  // whose pointer is null.
  if (lia && (mode == EQSUBST_LIA_BIT || mode == LIA_EQSUBST_BIT || mode == LIA_BIT))
    d_lia = new LiaInterpolator(tm, lia);
  if (eqsubst && (mode == EQSUBST_LIA_BIT || mode == LIA_EQSUBST_BIT || mode == EQSUBST_BIT))
    d_eqsubst = new EqSubstInterpolator(tm, eqsubst);
  set_logger(&d_own_logger);
}

Interpolator::~Interpolator()
{
  delete d_eqsubst;
  delete d_lia;
  delete d_bit;
}

void Interpolator::set_logger(Logger* logger)
{
  d_logger = logger;
  d_bit->set_logger(logger);
  if (d_eqsubst) d_eqsubst->set_logger(logger);
  if (d_lia) d_lia->set_logger(logger);
}

const Term* Interpolator::get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof)
{
  const Term* t = nullptr;
  if (d_eqsubst && (d_mode == EQSUBST_LIA_BIT || d_mode == EQSUBST_BIT)) {
    t = d_eqsubst->get_interpolant(classifier, proof);
    d_last = "eqsubst";
  }
  if (!t && d_lia) {
    d_lia->init(classifier, proof);
    t = d_lia->get_interpolant(false);
    d_last = "lia";
  }
  if (!t && d_eqsubst && d_mode == LIA_EQSUBST_BIT) {
    t = d_eqsubst->get_interpolant(classifier, proof);
    d_last = "eqsubst";
  }
  if (!t) {
    t = d_bit->get_interpolant(classifier, proof);
    d_last = "bit";
  }
  // The first letter of d_last picks the counter: "eqsubst" 0, "lia" 1, "bit" 2.
  ++answered[d_last[0] == 'e' ? 0 : d_last[0] == 'l' ? 1 : 2];
  if (dump_checks) dump_interpolation_check(classifier, proof, t);
  return t;
}

BvProof* Interpolator::split_mixed_proof(itp::TheoryClassifier* classifier, BvProof* proof,
                                         const itp::EqItpMap& map)
{
  std::vector<TheoryLit> out;
  for (TheoryLit l : proof->get_lits()) {
    if (const itp::EqItpInfo* info = map.find(l.atom())) {
      // A mixed a = b is replaced by a = c and b = c with the common term c, which together imply
      // it. The negation has no such split: a != b only says that a != c or b != c.
      if (l.is_negated()) throw error("can't handle negated AB-mixed equality");
      out.emplace_back(make_interface_equality(d_tm, info->a_term, info->common_term));
      out.emplace_back(make_interface_equality(d_tm, info->b_term, info->common_term));
      continue;
    }
    const int s = classifier->classify(l.atom(), false);
    if (!itp::TheoryClassifier::is_A_colorable(s) && !itp::TheoryClassifier::is_B_colorable(s))
      throw error("splitting of AB-mixed terms not supported");
    out.push_back(l);
  }
  // The result is a new object and the given proof is left as it was.
  return new BvProof(std::move(out));
}

void Interpolator::split_lits(itp::TheoryClassifier* classifier, BvProof* proof, std::vector<const Term*>& a,
                              std::vector<const Term*>& b)
{
  for (TheoryLit l : proof->get_lits()) (side_of(d_tm, classifier, l) ? b : a).push_back(lit_term(d_tm, l));
}

namespace {

int problem_dumps = 0;
int check_dumps = 0;

std::string print_formula(TermManager* tm, const Term* f)
{
  std::ostringstream s;
  SmtLib2TermPrinter p(tm, nullptr, "", "", true, nullptr);
  p.print_formula(s, f);
  return s.str();
}

std::string print_term(TermManager* tm, const Term* t, bool newlines)
{
  std::ostringstream s;
  SmtLib2TermPrinter p(tm, nullptr, "", "", true, nullptr);
  p.print_term(s, t, newlines);
  std::string out = s.str();
  // The annotation goes on the term's line.
  while (!newlines && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

const Term* conj(TermManager* tm, const std::vector<const Term*>& ts)
{
  const Term* f = tm->make_true();
  for (const Term* t : ts) f = tm->make_and(f, t);
  return f;
}

}  // namespace

void Interpolator::dump_interpolation_problem(itp::TheoryClassifier* classifier, BvProof* proof)
{
  std::vector<const Term*> a, b;
  split_lits(classifier, proof, a, b);
  std::vector<const Term*> all(a);
  all.insert(all.end(), b.begin(), b.end());
  const std::string name = "itp_query." + std::to_string(++problem_dumps) + ".smt";
  std::ofstream out(name);
  if (!out) {
    (*d_logger)("BV") << loglevel(0) << "cannot open " << name << " for writing" << endlog;
    return;
  }
  // All literals are printed together just to obtain the declarations and definitions, which end
  // at the first assert; the assertions are then written one by one with their group.
  std::istringstream decls(print_formula(d_tm, conj(d_tm, all)));
  for (std::string line; std::getline(decls, line);) {
    if (line.compare(0, 7, "(assert") == 0) break;
    out << line << "\n";
  }
  out << "; A\n";
  for (const Term* t : a) out << "(assert (! " << print_term(d_tm, t, false) << " :interpolation-group .gA))\n";
  out << "; B\n";
  for (const Term* t : b) out << "(assert (! " << print_term(d_tm, t, false) << " :interpolation-group .gB))\n";
  out << "\n(check-sat)\n(get-interpolant (gA))\n";
}

void Interpolator::dump_interpolation_check(itp::TheoryClassifier* classifier, BvProof* proof,
                                            const Term* interpolant)
{
  std::vector<const Term*> a, b;
  split_lits(classifier, proof, a, b);
  const std::string n = std::to_string(++check_dumps);
  auto write = [&](const std::string& name, const Term* side, const char* what, const Term* i) {
    std::ofstream out(name);
    if (!out) {
      (*d_logger)("BV") << loglevel(0) << "cannot open " << name << " for writing" << endlog;
      return;
    }
    // The interpolant may name symbols of the other side (a ready answer
    // is the negated B part): the declarations cover both, the side's own
    // definitions and assertion follow.
    // (Each printed alone: their conjunction may fold to a constant.)
    const std::string text = print_formula(d_tm, side);
    // A symbol used by both the side and the interpolant is declared in both texts, and repeating
    // it would make the script invalid.
    std::set<std::string> declared;
    for (const std::string& part : {text, print_formula(d_tm, i)}) {
      std::istringstream decls(part);
      for (std::string line; std::getline(decls, line);)
        if (line.compare(0, 9, "(declare-") == 0 && declared.insert(line).second) out << line << "\n";
    }
    std::istringstream body(text);
    std::string rest;
    for (std::string line; std::getline(body, line);)
      if (line.compare(0, 9, "(declare-") != 0) rest += line + "\n";
    // The loop ends each line with a newline; the last one is taken off again if the text had
    // none.
    if (!rest.empty() && !text.empty() && text.back() != '\n') rest.pop_back();
    out << rest << what << "(assert\n" << print_term(d_tm, i, true) << ")\n(check-sat)\n";
  };
  // Both scripts should be unsatisfiable for a correct interpolant: A with its negation shows that
  // A implies it, and B with it shows that they conflict.
  write("a_implies_itp." + n + ".smt", conj(d_tm, a), "; negated interpolant\n", d_tm->make_not(interpolant));
  write("b_and_itp." + n + ".smt", conj(d_tm, b), "; interpolant\n", interpolant);
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
