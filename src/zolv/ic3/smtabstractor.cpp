// Timing, untiming and abstraction of term-level formulas.
#include "zolv/ic3/smtabstractor.h"

namespace zolv::ic3 {

SmtAbstractor::SmtAbstractor(SmtModelManager* model, bool backward)
    : Unroller(model), d_smt(model), d_tm(model->get_term_manager()), d_backward(backward)
{
}

// The cache is keyed by the positive literal, so f and its negation share one entry and the sign
// is put back on the way out. With 6 cached as 20, a request for 7 answers the negation of 20.
Expr SmtAbstractor::abstract(Expr f, bool next)
{
  ExprCache& cache = d_abs[next ? 1 : 0];
  Expr r = cache.get(f & ~Expr(1), 0);
  if (r) return (f & 1) ? AigManager::aig_not(r) : r;
  return do_process(f, next ? 1 : 0, cache, this, &SmtAbstractor::abstract_var);
}

Expr SmtAbstractor::abstract_var(Expr leaf, int next)
{
  const Term* t = d_smt->term(leaf);
  return d_smt->expr(map(t, next ? ABS_NEXT : ABS_CUR));
}

Expr SmtAbstractor::at_time_var(Expr leaf, int k) { return d_smt->expr(map(d_smt->term(leaf), k)); }

// The step is ignored: a timed copy records its origin, whatever its step.
Expr SmtAbstractor::untime_var(Expr leaf, int) { return d_smt->expr(map(d_smt->term(leaf), UNTIME)); }

// Null means not mapped yet. An entry filled for one abstract mode still has null in its other
// half, so that mode counts as unmapped.
const Term* SmtAbstractor::image(const Term* t, int mode) const
{
  switch (mode) {
    case ABS_CUR:
    case ABS_NEXT: {
      auto it = d_abstracted.find(t);
      if (it == d_abstracted.end()) return nullptr;
      return mode == ABS_NEXT ? it->second.second : it->second.first;
    }
    case UNTIME: {
      auto it = d_untimed.find(t);
      return it == d_untimed.end() ? nullptr : it->second;
    }
    default: return get_timed(t, mode);
  }
}

void SmtAbstractor::record(const Term* t, int mode, const Term* img)
{
  switch (mode) {
    case ABS_CUR: d_abstracted[t].first = img; break;
    case ABS_NEXT: d_abstracted[t].second = img; break;
    case UNTIME: d_untimed[t] = img; break;
    default: {
      std::vector<const Term*>& v = d_timed[t];
      // Skipped steps are filled with null: recording step 3 in an empty vector gives four slots,
      // of which 0 to 2 read as unmapped.
      if (v.size() <= static_cast<std::size_t>(mode)) v.resize(static_cast<std::size_t>(mode) + 1, nullptr);
      v[static_cast<std::size_t>(mode)] = img;
    }
  }
}

const Term* SmtAbstractor::map_var(const Term* v, int mode)
{
  switch (mode) {
    // Each abstract mode renames one kind of variable: this one turns x into x.acur and keeps
    // next-state variables, while ABS_NEXT turns the next-state form of x into x.anext and keeps
    // current ones.
    case ABS_CUR: return d_smt->is_theory_statevar(v) ? get_abstract_var(v, false).first : v;
    case ABS_NEXT:
      return d_smt->is_theory_nextstatevar(v) ? get_abstract_var(d_smt->theory_cur(v), true).first : v;
    case UNTIME: {
      // A variable that is no step copy (a parameter, a rigid symbol) stays
      // itself.
      auto it = d_untimed.find(v);
      return it == d_untimed.end() ? v : it->second;
    }
    default: {
      // A next-state variable becomes the current variable of the neighbouring step, which is what
      // chains transitions together. At step 2 the next-state form of x becomes x.at3 going
      // forward and x.at1 going backward. Abstract next-state copies follow the same rule through
      // their .acur partner.
      const int next_k = d_backward ? mode - 1 : mode + 1;
      if (d_smt->is_theory_nextstatevar(v)) return get_timed_var(d_smt->theory_cur(v), next_k);
      if (is_theory_abstract_nextstatevar(v)) return get_timed_var(theory_abstract_cur(v), next_k);
      return get_timed_var(v, mode);
    }
  }
}

// Post-order over the term DAG with an explicit stack: a term is rebuilt
// once all its arguments have images.
const Term* SmtAbstractor::map(const Term* root, int mode)
{
  if (const Term* r = image(root, mode)) return r;
  // The walk stack and the argument buffer are members reused between calls, so nothing called
  // during the walk may enter map again.
  d_walk.clear();
  d_walk.emplace_back(root, false);
  while (!d_walk.empty()) {
    auto [t, expanded] = d_walk.back();
    // A shared argument can be pushed by several parents before it is mapped; the later entries
    // end here.
    if (image(t, mode)) {
      d_walk.pop_back();
      continue;
    }
    const Symbol* s = t->get_symbol();
    if (d_tm->is_constant(s)) {
      d_walk.pop_back();
      record(t, mode, map_var(t, mode));
      continue;
    }
    const std::size_t n = t->get_arity();
    if (n == 0) {
      d_walk.pop_back();
      record(t, mode, t);
      continue;
    }
    // The first visit marks the entry and pushes the unmapped arguments above it. When the entry
    // surfaces again, all its arguments have images.
    if (!expanded) {
      d_walk.back().second = true;
      for (std::size_t i = n; i-- > 0;)
        if (!image(t->get_child(i), mode)) d_walk.emplace_back(t->get_child(i), false);
      continue;
    }
    d_walk.pop_back();
    d_args.clear();
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) {
      d_args.push_back(image(t->get_child(i), mode));
      same = same && d_args.back() == t->get_child(i);
    }
    // A term with unchanged arguments is its own image, so no new term is made.
    record(t, mode, same ? t : d_tm->make_term(s, d_args));
  }
  return image(root, mode);
}

// Creates the copy on first use and answers the same one afterwards. The step is used as an index
// and must not be negative.
const Term* SmtAbstractor::get_timed_var(const Term* x, int k)
{
  std::vector<const Term*>& v = d_timed[x];
  if (v.size() > static_cast<std::size_t>(k) && v[static_cast<std::size_t>(k)]) return v[static_cast<std::size_t>(k)];
  const Term* c = d_smt->theory_newvar(x, false, ".at" + std::to_string(k));
  std::vector<const Term*>& w = d_timed[x];
  if (w.size() <= static_cast<std::size_t>(k)) w.resize(static_cast<std::size_t>(k) + 1, nullptr);
  w[static_cast<std::size_t>(k)] = c;
  // This entry is what untiming relies on. It names the current variable, so a next-state variable
  // timed to x.at3 comes back as x.
  d_untimed[c] = x;
  return c;
}

const Term* SmtAbstractor::get_timed(const Term* t, int k) const
{
  if (k < 0) return nullptr;
  auto it = d_timed.find(t);
  if (it == d_timed.end() || it->second.size() <= static_cast<std::size_t>(k)) return nullptr;
  return it->second[static_cast<std::size_t>(k)];
}

const Term* SmtAbstractor::get_untimed(const Term* t) const
{
  auto it = d_untimed.find(t);
  return it == d_untimed.end() ? nullptr : it->second;
}

// Both copies are made together, so the maps between .acur and .anext are complete whichever one
// is asked for first. The result holds the requested copy, then the whole pair.
std::pair<const Term*, std::pair<const Term*, const Term*>> SmtAbstractor::get_abstract_var(const Term* x, bool next)
{
  auto& entry = d_pairs[x];
  if (!entry.first) {
    const Term* c = d_smt->theory_newvar(x, false, ".acur");
    const Term* n = d_smt->theory_newvar(x, false, ".anext");
    entry = {c, n};
    d_forward[c] = n;
    d_backward_map[n] = c;
  }
  return {next ? entry.second : entry.first, entry};
}

const Term* SmtAbstractor::get_abstract(const Term* t, bool next) const
{
  auto it = d_abstracted.find(t);
  if (it == d_abstracted.end()) return nullptr;
  return next ? it->second.second : it->second.first;
}

// Null for a term that is not an .anext copy; map_var tests for that before calling.
const Term* SmtAbstractor::theory_abstract_cur(const Term* t) const
{
  auto it = d_backward_map.find(t);
  return it == d_backward_map.end() ? nullptr : it->second;
}

const Term* SmtAbstractor::theory_abstract_next(const Term* t) const
{
  auto it = d_forward.find(t);
  return it == d_forward.end() ? nullptr : it->second;
}

}  // namespace zolv::ic3
