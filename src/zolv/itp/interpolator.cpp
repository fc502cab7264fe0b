#include "zolv/itp/interpolator.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/termmanager.h"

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
  Value no_value() const { return 0; }
  Value f() const { return g->aig_false(); }
  Value lnot(Value a) const { return AigManager::aig_not(a); }
  Value lor(Value a, Value b) const { return g->aig_or(a, b); }
  Value land(Value a, Value b) const { return g->aig_and(a, b); }
  Value of_atom(const Term* atom) { return s->term2aig(atom, terms); }
  Value of_term(const Term* t) { return s->term2aig(t, terms); }
  const Term* result(Value v) const { return s->aig2term(v); }
};

Interpolator::Interpolator(DpllSolver* d, TheoryInterpolantSource* t, AtomClassifier* c)
    : dpll(d), theories(t), classifier(c)
{
}

Interpolator::Color Interpolator::color(int v) const
{
  const bool in_a = classifier->atom_is_of_A(v);
  const bool in_b = classifier->atom_is_of_B(v);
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
typename Ops::Value Interpolator::projection(Ops& ops, const dpll::proof::ClauseHyp* hyp, Color c)
{
  const dpll::Clause* cl = hyp->get_clause();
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
  return projection(ops, hyp, c);
}

template <class Ops>
typename Ops::Value Interpolator::hyp_interpolant(Ops& ops, const dpll::proof::ClauseHyp* hyp)
{
  const dpll::Clause* c = hyp->get_clause();
  if (classifier->is_of_A(c)) return projection(ops, hyp, COLOR_B);
  if (classifier->is_of_B(c)) return ops.lnot(projection(ops, hyp, COLOR_A));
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
      typename Ops::Value l = ops.of_atom(a);
      if (dpll::sign(pivot)) l = ops.lnot(l);
      typename Ops::Value x = ops.lnot(l);
      return ops.land(ops.lor(x, I), ops.lor(ops.lnot(x), T));
    }
    default: throw error("Unclassified pivot variable");
  }
}

template <class Ops>
typename Ops::Value Interpolator::walk(Ops& ops, proof::Proof* root)
{
  typedef typename Ops::Value Value;
  hsh::HashMap<const proof::Proof*, Value> cache;
  auto cached = [&cache](const proof::Proof* p, Value& out) {
    auto it = cache.find(p);
    if (it == cache.end()) return false;
    out = (*it).second;
    return true;
  };
  Value v = ops.no_value();
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (cached(n, v)) {
      stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
      stack.pop_back();
      cache[n] = hyp_interpolant(ops, h);
      continue;
    }
    if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      const auto& steps = ch->get_steps();
      if (!steps.empty()) {
        int var = dpll::var(steps.front().first);
        if (!classifier->has_atom(var) && !classifier->atom_is_btpoint(var)) {
          stack.pop_back();
          if (!theories) throw error("no theory interpolant available");
          cache[n] = ops.of_term(theories->ie_local_interpolant(classifier, ch));
          continue;
        }
      }
      bool ready = true;
      if (!cached(ch->get_first(), v)) {
        stack.push_back(ch->get_first());
        ready = false;
      }
      for (const auto& s : steps)
        if (!cached(s.second, v)) {
          stack.push_back(s.second);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      Value I = ops.no_value();
      cached(ch->get_first(), I);
      for (const auto& s : steps) {
        cached(s.second, v);
        I = step(ops, I, s.first, v);
      }
      cache[n] = I;
      continue;
    }
    stack.pop_back();
    auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n);
    if (!lemma) throw error("unrecognized proof node");
    if (!theories) throw error("no theory interpolant available");
    cache[n] = ops.of_term(theories->theory_interpolant(classifier, lemma));
  }
  cached(root, v);
  return v;
}

const Term* Interpolator::get_interpolant(proof::Proof* root, Algorithm alg)
{
  algorithm = alg;
  if (simplifier) {
    AigOps ops(simplifier);
    return ops.result(walk(ops, root));
  }
  TermOps ops{dpll->get_term_manager()};
  return walk(ops, root);
}

}  // namespace zolv::itp
