#include "zolv/itp/interpolator.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/tclassifier.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/theorymanager.h"

namespace zolv::itp {

// Partial interpolants as terms, built with the term manager's builders.
struct Interpolator::TermOps {
  typedef const Term* Value;
  TermManager* m;
  Value no_value() const { return nullptr; }
  Value f() const { return m->make_false(); }
  Value lnot(Value a) const { return m->make_not(a); }
  Value lor(Value a, Value b) const { return m->make_or(a, b); }
  Value land(Value a, Value b) const { return m->make_and(a, b); }
  Value of_atom(const Term* atom) const { return atom; }
  Value of_var(int, const Term* atom) const { return atom; }
  Value of_term(const Term* t) const { return t; }
  const Term* result(Value v) const { return v; }
};

// Partial interpolants as literals of the simplifier's graph. Atoms are
// translated once per query (labels of subformulas with their structure).
struct Interpolator::AigOps {
  typedef AigManager::Lit Value;
  explicit AigOps(TermAigSimplifier* s) : s(s), g(s->get_aig_manager()) {}
  TermAigSimplifier* s;
  AigManager* g;
  hsh::HashMap<const Term*, AigManager::Lit> terms;
  // The literal of each pivot variable's atom (0: not yet).
  std::vector<Value> vars;
  Value no_value() const { return 0; }
  Value f() const { return g->aig_false(); }
  Value lnot(Value a) const { return AigManager::aig_not(a); }
  Value lor(Value a, Value b) const { return g->aig_or(a, b); }
  Value land(Value a, Value b) const { return g->aig_and(a, b); }
  Value of_atom(const Term* atom) { return s->term2aig(atom, terms); }
  Value of_var(int v, const Term* atom)
  {
    const std::size_t i = static_cast<std::size_t>(v);
    if (i >= vars.size()) vars.resize(i + 1, 0);
    if (!vars[i]) vars[i] = of_atom(atom);
    return vars[i];
  }
  Value of_term(const Term* t) { return s->term2aig(t, terms); }
  const Term* result(Value v) const { return s->aig2term(v); }
};

Interpolator::Interpolator(DpllSolver* d, TheoryManager* t, AtomClassifier* c)
    : dpll(d), theories(t), classifier(c)
{
}

Interpolator::~Interpolator() = default;

Interpolator::Color Interpolator::color(int v) const
{
  // During a query the colour of each variable is found once.
  const std::size_t i = static_cast<std::size_t>(v);
  if (colors_cached && v >= 0) {
    if (i >= colors.size()) colors.resize(i + 1, -1);
    if (colors[i] < 0) colors[i] = static_cast<std::int8_t>(compute_color(v));
    return static_cast<Color>(colors[i]);
  }
  return compute_color(v);
}

Interpolator::Color Interpolator::compute_color(int v) const
{
  bool in_a = classifier->atom_is_of_A(v);
  bool in_b = classifier->atom_is_of_B(v);
  // An atom a theory made (an array lemma's read or index equality) is in
  // no group: it takes the side its symbols give, the side the theory
  // interpolants put it on. Left to the labelling alone, a B-local one
  // was coloured A here and B in the lemma's interpolant.
  if (!in_a && !in_b && !classifier->atom_is_btpoint(v)) {
    if (const Term* t = dpll->get_proxy_term(v)) {
      if (classifier->term_is_B_pure(t))
        in_b = true;
      else if (classifier->term_is_A_pure(t))
        in_a = true;
    }
  }
  switch (algorithm) {
    case MCMILLAN: return in_b ? COLOR_B : COLOR_A;
    case SYMMETRIC:
      if (in_a) return in_b ? COLOR_AB : COLOR_A;
      return classifier->atom_is_btpoint(v) ? COLOR_A : COLOR_B;
    case MCMILLAN_PRIME: return in_a || classifier->atom_is_btpoint(v) ? COLOR_A : COLOR_B;
  }
  return COLOR_NONE;
}

template <class Ops>
typename Ops::Value Interpolator::projection(Ops& ops, const dpll::Clause* cl, Color c)
{
  typename Ops::Value out = ops.no_value();
  bool any = false;
  for (std::uint32_t i = 0; i < cl->size(); ++i) {
    dpll::Lit l = (*cl)[i];
    if (!leq(color(dpll::var(l)), c)) continue;
    const Term* a = dpll->get_proxy_term(dpll::var(l));
    if (!a) {
      if (classifier->atom_is_btpoint(dpll::var(l))) continue;
      throw error("Invalid proxy for global atom");
    }
    typename Ops::Value t = ops.of_atom(a);
    if (dpll::sign(l)) t = ops.lnot(t);
    out = any ? ops.lor(out, t) : t;
    any = true;
  }
  return any ? out : ops.f();
}

const Term* Interpolator::get_projection(const dpll::proof::ClauseHyp* hyp, Color c)
{
  TermOps ops{dpll->get_term_manager()};
  return projection(ops, hyp->get_clause(), c);
}

bool Interpolator::common_projection(const dpll::Clause* cl, Color c)
{
  for (std::uint32_t i = 0; i < cl->size(); ++i) {
    const int v = dpll::var((*cl)[i]);
    if (!leq(color(v), c) || classifier->atom_is_btpoint(v)) continue;
    const Term* a = dpll->get_proxy_term(v);
    if (!a || !classifier->term_is_A_pure(a) || !classifier->term_is_B_pure(a)) return false;
  }
  return true;
}

// A valid clause C satisfies both leaf conditions as a clause of A (its
// B-coloured part) and as one of B (the negation of its A-coloured part);
// what decides is which of the two is over common symbols.
template <class Ops>
typename Ops::Value Interpolator::axiom_interpolant(Ops& ops, const dpll::Clause* cl)
{
  if (common_projection(cl, COLOR_B)) return projection(ops, cl, COLOR_B);
  if (common_projection(cl, COLOR_A)) return ops.lnot(projection(ops, cl, COLOR_A));
  throw error("arr: no interpolant for an array lemma over A-local and B-local atoms");
}

const Term* Interpolator::ie_local_leaf(const dpll::Clause* cl, int side)
{
  TermManager* m = dpll->get_term_manager();
  // McMillan's colouring by symbols, as the part's pivots have it: B-pure
  // atoms are B, other A-pure ones A.
  std::vector<const Term*> a_lits, b_lits;
  bool b_common = true;
  for (std::uint32_t i = 0; i < cl->size(); ++i) {
    const dpll::Lit l = (*cl)[i];
    if (classifier->atom_is_btpoint(dpll::var(l))) continue;
    const Term* a = dpll->get_proxy_term(dpll::var(l));
    if (!a) throw error("Invalid proxy for global atom");
    const Term* t = dpll::sign(l) ? m->make_not(a) : a;
    if (classifier->term_is_B_pure(a)) {
      b_lits.push_back(t);
      b_common = b_common && classifier->term_is_A_pure(a);
    } else if (classifier->term_is_A_pure(a)) {
      a_lits.push_back(t);
    } else {
      throw error(side == 2 ? "arr: no interpolant for an array lemma with an AB-mixed atom"
                            : "an input clause with an AB-mixed atom in an ie-local subproof");
    }
  }
  auto disjunction = [m](const std::vector<const Term*>& ls) {
    const Term* out = m->make_false();
    for (const Term* t : ls) out = m->make_or(out, t);
    return out;
  };
  // As a clause of A its B-coloured part, as one of B the negation of its
  // A-coloured part (true: those atoms are never B-pure); each over common
  // symbols only.
  if (side != 1 && b_common) return disjunction(b_lits);
  if (side != 0 && a_lits.empty()) return m->make_true();
  throw error(side == 2 ? "arr: no interpolant for an array lemma over A-local and B-local atoms"
                        : "a clause over the other side's atoms in an ie-local subproof");
}

template <class Ops>
typename Ops::Value Interpolator::hyp_interpolant(Ops& ops, const dpll::proof::ClauseHyp* hyp)
{
  const dpll::Clause* c = hyp->get_clause();
  if (classifier->is_of_A(c)) return projection(ops, c, COLOR_B);
  if (classifier->is_of_B(c)) return ops.lnot(projection(ops, c, COLOR_A));
  if (c->size() == 1 && classifier->atom_is_btpoint(dpll::var((*c)[0]))) return ops.f();
  throw error("Hypothesis belongs neither to A nor to B");
}

template <class Ops>
typename Ops::Value Interpolator::step(Ops& ops, typename Ops::Value I, dpll::Lit pivot, typename Ops::Value T)
{
  int v = dpll::var(pivot);
  if (classifier->atom_is_btpoint(v)) return ops.lor(I, T);
  switch (color(v)) {
    case COLOR_A: return ops.lor(I, T);
    case COLOR_B: return ops.land(I, T);
    case COLOR_AB: {
      const Term* a = dpll->get_proxy_term(v);
      if (!a) throw error("Invalid proxy for global atom");
      typename Ops::Value l = ops.of_var(v, a);
      if (dpll::sign(pivot)) l = ops.lnot(l);
      typename Ops::Value x = ops.lnot(l);
      // (x | I) & (!x | T). Premises of input clauses mostly have constant
      // interpolants: the case split then needs one node, not three of
      // which the simplifier drops two.
      const typename Ops::Value f = ops.f(), t = ops.lnot(f);
      if (I == T) return I;
      if (I == f) return ops.land(x, T);
      if (I == t) return ops.lor(ops.lnot(x), T);
      if (T == f) return ops.land(ops.lnot(x), I);
      if (T == t) return ops.lor(x, I);
      return ops.land(ops.lor(x, I), ops.lor(ops.lnot(x), T));
    }
    default: throw error("Unclassified pivot variable");
  }
}

template <class Ops>
typename Ops::Value Interpolator::walk(Ops& ops, proof::Proof* root)
{
  typedef typename Ops::Value Value;
  // A node's interpolant is values[scratch - 1]; the scratch words are
  // cleared on the way out, an error included.
  struct Memo {
    proof::ScratchScope scope;
    std::vector<Value> values;
    bool get(const proof::Proof* p, Value& out) const
    {
      if (!p || !p->get_scratch()) return false;
      out = values[p->get_scratch() - 1];
      return true;
    }
    void put(const proof::Proof* p, Value v)
    {
      values.push_back(v);
      scope.set(p, static_cast<std::uint32_t>(values.size()));
    }
  } memo;
  auto cached = [&memo](const proof::Proof* p, Value& out) { return memo.get(p, out); };
  Value v = ops.no_value();
  std::vector<Value> premises;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (cached(n, v)) {
      stack.pop_back();
      continue;
    }
    auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n);
    if (!ch) {
      if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
        stack.pop_back();
        memo.put(n, hyp_interpolant(ops, h));
        continue;
      }
    }
    if (ch) {
      const auto& steps = ch->get_steps();
      if (!steps.empty()) {
        int var = dpll::var(steps.front().first);
        if (!classifier->has_atom(var) && !classifier->atom_is_btpoint(var)) {
          stack.pop_back();
          memo.put(n, ops.of_term(get_ie_local_interpolant(ch)));
          continue;
        }
      }
      // The premises' interpolants, read once: when all are there the
      // chain is computed from them.
      bool ready = true;
      premises.clear();
      if (cached(ch->get_first(), v)) {
        premises.push_back(v);
      } else {
        stack.push_back(ch->get_first());
        ready = false;
      }
      for (const auto& s : steps)
        if (cached(s.second, v)) {
          if (ready) premises.push_back(v);
        } else {
          stack.push_back(s.second);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      Value I = premises[0];
      for (std::size_t i = 0; i < steps.size(); ++i) I = step(ops, I, steps[i].first, premises[i + 1]);
      memo.put(n, I);
      continue;
    }
    stack.pop_back();
    auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n);
    if (!lemma) throw error("unrecognized proof node");
    if (theories && lemma->get_proof() && theories->is_axiom_instance(lemma->get_proof()))
      memo.put(n, axiom_interpolant(ops, lemma->get_clause()));
    else
      memo.put(n, ops.of_term(theory_interpolant(lemma)));
  }
  cached(root, v);
  return v;
}

const Term* Interpolator::theory_interpolant(dpll::proof::TheoryLemma* lemma)
{
  if (!theories || !lemma->get_proof()) throw error("no theory interpolant available");
  if (lemma_classifier)
    lemma_classifier->reset();
  else
    lemma_classifier = std::make_unique<TheoryAtomClassifier>(classifier);
  TheoryAtomClassifier& cls = *lemma_classifier;
  cls.labelling = algorithm;
  cls.add_clause(*lemma->get_clause(), false);
  const Term* r = theories->get_theory_interpolant(&cls, lemma->get_proof());
  if (!r) throw error("no theory interpolant available");
  return r;
}

bool Interpolator::holds_axiom_instance(proof::Proof* root) const
{
  // A set, not the scratch words: the caller's walk may hold those.
  std::set<const proof::Proof*> seen;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    stack.pop_back();
    if (!n || !seen.insert(n).second) continue;
    if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      stack.push_back(ch->get_first());
      for (const auto& st : ch->get_steps()) stack.push_back(st.second);
    } else if (auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n)) {
      if (lemma->get_proof() && theories->is_axiom_instance(lemma->get_proof())) return true;
    }
  }
  return false;
}

const Term* Interpolator::get_ie_local_interpolant(dpll::proof::BooleanResolutionChain* root)
{
  if (!theories) throw error("no theory interpolant available");
  try {
    return ie_local_walk(root);
  } catch (const Exception& e) {
    // The equality interpolators split interface equalities along their
    // own proofs; one the array axioms helped derive may have no split.
    if (std::string(e.what()).rfind("arr: ", 0) != 0 && holds_axiom_instance(root))
      throw error(std::string("arr: no interpolant of a part over array lemmas (") + e.what() + ")");
    throw;
  }
}

const Term* Interpolator::ie_local_walk(dpll::proof::BooleanResolutionChain* root)
{
  TermManager* m = dpll->get_term_manager();
  typedef std::pair<const Term*, const Term*> Pair;
  std::map<proof::Proof*, Pair> pairs;
  // The clause each node derives: the part's own conclusion is read with
  // the colours of the proof around it.
  std::map<proof::Proof*, std::vector<dpll::Lit>> derived;
  auto resolve = [](std::vector<dpll::Lit>& into, const std::vector<dpll::Lit>& with, int pivot) {
    into.erase(std::remove_if(into.begin(), into.end(), [pivot](dpll::Lit l) { return dpll::var(l) == pivot; }),
               into.end());
    for (dpll::Lit l : with)
      if (dpll::var(l) != pivot && std::find(into.begin(), into.end(), l) == into.end()) into.push_back(l);
  };
  auto clause_lits = [](const dpll::Clause* c) {
    std::vector<dpll::Lit> out;
    for (std::uint32_t i = 0; i < c->size(); ++i) out.push_back((*c)[i]);
    return out;
  };
  EqItpMap map(m);
  std::vector<dpll::proof::TheoryProof*> kept;
  struct Release {
    std::vector<dpll::proof::TheoryProof*>& list;
    ~Release()
    {
      for (dpll::proof::TheoryProof* p : list) p->decr_ref();
    }
  } release{kept};
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (pairs.count(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      bool ready = true;
      if (!pairs.count(ch->get_first())) {
        stack.push_back(ch->get_first());
        ready = false;
      }
      for (const auto& st : ch->get_steps())
        if (!pairs.count(st.second)) {
          stack.push_back(st.second);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      const Term* itp = pairs[ch->get_first()].first;
      std::vector<dpll::Lit> clause = derived[ch->get_first()];
      for (const auto& st : ch->get_steps()) resolve(clause, derived[st.second], dpll::var(st.first));
      derived[n] = std::move(clause);
      for (const auto& st : ch->get_steps()) {
        Pair tp = pairs[st.second];
        const Term* a = dpll->get_proxy_term(dpll::var(st.first));
        const Term* t = tp.first;
        if (const EqItpInfo* info = a ? map.find(a) : nullptr) {
          if (tp.second) t = m->make_or(tp.first, tp.second);
          a = make_interface_equality(m, info->b_term, info->common_term);
        }
        if (a && classifier->term_is_B_pure(a))
          itp = m->make_and(itp, t);
        else if (a && classifier->term_is_A_pure(a))
          itp = m->make_or(itp, t);
        else
          throw error("cur_eq unknown to the classifier");
      }
      pairs[n] = Pair(itp, nullptr);
    } else if (auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n)) {
      stack.pop_back();
      if (!lemma->get_proof()) throw error("no theory interpolant available");
      derived[n] = clause_lits(lemma->get_clause());
      if (theories->is_axiom_instance(lemma->get_proof())) {
        // Its atoms are in no mixed equality's split: the clause as it is.
        pairs[n] = Pair(ie_local_leaf(lemma->get_clause(), 2), nullptr);
        continue;
      }
      TheoryAtomClassifier cls(classifier);
      cls.labelling = MCMILLAN;
      cls.add_clause(*lemma->get_clause(), true);
      struct Detach {
        EqItpMap& map;
        ~Detach() { map.set_classifier(nullptr); }
      } detach{map};
      map.set_classifier(&cls);
      auto parts = theories->split_mixed_proof(&cls, lemma->get_proof(), map);
      if (parts.first) kept.push_back(parts.first);
      if (parts.second) kept.push_back(parts.second);
      if (!parts.first) throw error("no theory interpolant available");
      const Term* t1 = theories->get_theory_interpolant(&cls, parts.first);
      const Term* t2 = parts.second ? theories->get_theory_interpolant(&cls, parts.second) : nullptr;
      if (!t1 || (parts.second && !t2)) throw error("no theory interpolant available");
      pairs[n] = Pair(t1, t2);
    } else if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
      stack.pop_back();
      const dpll::Clause* c = hyp->get_clause();
      if (!classifier->is_of_A(c) && !classifier->is_of_B(c))
        throw error("Hypothesis belongs neither to A nor to B");
      pairs[n] = Pair(ie_local_leaf(c, classifier->is_of_A(c) ? 0 : 1), nullptr);
      derived[n] = clause_lits(c);
    } else {
      throw error("Unexpected proof node in a ie-local subproof");
    }
  }
  // Inside the part an atom is B when B-pure, else A; around it the groups
  // colour it. A literal of the part's clause coloured B inside and A
  // around (an atom of A's formulas over common symbols) is one B may meet
  // with the part's interpolant: its negation, which A gives wherever it
  // refutes the rest of the clause, is conjoined. One coloured A inside and
  // B around is disjoined.
  const Term* itp = pairs[root].first;
  for (dpll::Lit l : derived[root]) {
    const int v = dpll::var(l);
    if (classifier->atom_is_btpoint(v)) continue;
    const Term* a = dpll->get_proxy_term(v);
    if (!a) throw error("Invalid proxy for global atom");
    const bool inner_b = classifier->term_is_B_pure(a);
    const Color outer = color(v);
    const Term* t = dpll::sign(l) ? m->make_not(a) : a;
    if (inner_b && outer == COLOR_A)
      itp = m->make_and(itp, m->make_not(t));
    else if (!inner_b && outer == COLOR_B)
      itp = m->make_or(itp, t);
  }
  return itp;
}

std::size_t Interpolator::count_steps(proof::Proof* root)
{
  proof::ScratchScope seen;
  std::size_t steps = 0;
  std::vector<const proof::Proof*> stack{root};
  while (!stack.empty()) {
    const proof::Proof* n = stack.back();
    stack.pop_back();
    if (!seen.mark(n)) continue;
    if (auto* ch = dynamic_cast<const dpll::proof::BooleanResolutionChain*>(n)) {
      steps += ch->get_steps().size();
      stack.push_back(ch->get_first());
      for (const auto& s : ch->get_steps()) stack.push_back(s.second);
    }
  }
  return steps;
}

const Term* Interpolator::get_interpolant(proof::Proof* root, Algorithm alg)
{
  algorithm = alg;
  // Colours are cached for this query only: the labelling and the
  // classifier's groups may differ at the next.
  struct ColorCache {
    Interpolator& i;
    explicit ColorCache(Interpolator& i) : i(i) { i.colors_cached = true; }
    ~ColorCache()
    {
      i.colors_cached = false;
      i.colors.clear();
    }
  } color_cache(*this);
  if (simplifier) {
    AigOps ops(simplifier);
    // A step makes at most three nodes, mostly one or none: room for two
    // per step (up to a bound) spares the node table most of its doublings.
    ops.g->reserve(ops.g->num_nodes() + std::min<std::size_t>(2 * count_steps(root), std::size_t(1) << 20));
    return ops.result(walk(ops, root));
  }
  TermOps ops{dpll->get_term_manager()};
  return walk(ops, root);
}

}  // namespace zolv::itp
