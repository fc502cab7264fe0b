#include "zolv/itp/interpolator.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"

namespace zolv::itp {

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

const Term* Interpolator::term_of_lit(dpll::Lit l) const
{
  const Term* a = dpll->get_proxy_term(dpll::var(l));
  if (!a) return nullptr;
  return dpll::sign(l) ? dpll->get_term_manager()->make_not(a) : a;
}

const Term* Interpolator::get_projection(const dpll::proof::ClauseHyp* hyp, Color c)
{
  TermManager* m = dpll->get_term_manager();
  const dpll::Clause* cl = hyp->get_clause();
  const Term* out = nullptr;
  for (std::uint32_t i = 0; i < cl->size(); ++i) {
    dpll::Lit l = (*cl)[i];
    if (!leq(color(dpll::var(l)), c)) continue;
    const Term* t = term_of_lit(l);
    if (!t) {
      if (classifier->atom_is_btpoint(dpll::var(l))) continue;
      throw error("Invalid proxy for global atom");
    }
    out = out ? m->make_or(out, t) : t;
  }
  return out ? out : m->make_false();
}

const Term* Interpolator::hyp_interpolant(const dpll::proof::ClauseHyp* hyp)
{
  const dpll::Clause* c = hyp->get_clause();
  if (classifier->is_of_A(c)) return get_projection(hyp, COLOR_B);
  if (classifier->is_of_B(c)) return dpll->get_term_manager()->make_not(get_projection(hyp, COLOR_A));
  if (c->size() == 1 && classifier->atom_is_btpoint(dpll::var((*c)[0]))) return dpll->get_term_manager()->make_false();
  throw error("Hypothesis belongs neither to A nor to B");
}

const Term* Interpolator::step(const Term* I, dpll::Lit pivot, const Term* T)
{
  TermManager* m = dpll->get_term_manager();
  int v = dpll::var(pivot);
  if (classifier->atom_is_btpoint(v)) return m->make_or(I, T);
  switch (color(v)) {
    case COLOR_A: return m->make_or(I, T);
    case COLOR_B: return m->make_and(I, T);
    case COLOR_AB: {
      const Term* l = term_of_lit(pivot);
      if (!l) throw error("Invalid proxy for global atom");
      const Term* x = m->make_not(l);
      return m->make_and(m->make_or(x, I), m->make_or(m->make_not(x), T));
    }
    default: throw error("Unclassified pivot variable");
  }
}

const Term* Interpolator::get_interpolant(proof::Proof* root, Algorithm alg)
{
  algorithm = alg;
  auto cached = [this](const proof::Proof* p) -> const Term* {
    auto it = cache.find(p);
    return it == cache.end() ? nullptr : (*it).second;
  };
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    if (cached(n)) {
      stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<dpll::proof::ClauseHyp*>(n)) {
      stack.pop_back();
      cache[n] = hyp_interpolant(h);
      continue;
    }
    if (auto* ch = dynamic_cast<dpll::proof::BooleanResolutionChain*>(n)) {
      const auto& steps = ch->get_steps();
      if (!steps.empty()) {
        int v = dpll::var(steps.front().first);
        if (!classifier->has_atom(v) && !classifier->atom_is_btpoint(v)) {
          stack.pop_back();
          if (!theories) throw error("no theory interpolant available");
          cache[n] = theories->ie_local_interpolant(classifier, ch);
          continue;
        }
      }
      bool ready = true;
      if (!cached(ch->get_first())) {
        stack.push_back(ch->get_first());
        ready = false;
      }
      for (const auto& s : steps)
        if (!cached(s.second)) {
          stack.push_back(s.second);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      const Term* I = cached(ch->get_first());
      for (const auto& s : steps) I = step(I, s.first, cached(s.second));
      cache[n] = I;
      continue;
    }
    stack.pop_back();
    auto* lemma = dynamic_cast<dpll::proof::TheoryLemma*>(n);
    if (!lemma) throw error("unrecognized proof node");
    if (!theories) throw error("no theory interpolant available");
    cache[n] = theories->theory_interpolant(classifier, lemma);
  }
  const Term* result = cached(root);
  cache.clear();
  return result;
}

}  // namespace zolv::itp
