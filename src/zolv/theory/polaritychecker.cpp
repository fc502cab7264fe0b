// Polarity recording over the Boolean connectives, iterative on a work
// stack, with an undo log per backtrack point.
#include "zolv/theory/polaritychecker.h"

#include "zolv/terms/termmanager.h"

namespace zolv {

namespace {

// POL_BOTH and POL_NONE come back unchanged, so below a term of both polarities a negation changes
// nothing.
Polarity flip(Polarity p)
{
  return p == POL_NEGATIVE ? POL_POSITIVE : p == POL_POSITIVE ? POL_NEGATIVE : p;
}

}  // namespace

// A stored polarity only ever widens: absent, then one sign, then POL_BOTH. So a term changes at
// most twice between pops, which bounds the walk in add_formula even when subterms are shared.
bool PolarityChecker::record(const Term* t, Polarity p)
{
  auto it = d_map.find(t);
  if (it == d_map.end()) {
    d_map.insert(std::make_pair(t, p));
    if (d_open) d_undo.push_back({1, t});
    return true;
  }
  Polarity s = it->second;
  if (s == POL_BOTH || s == p) return false;
  // The kind names the sign to restore: with POL_POSITIVE stored and POL_NEGATIVE arriving, kind 2
  // is logged and the map goes to POL_BOTH.
  if (d_open) d_undo.push_back({s == POL_POSITIVE ? 2 : 3, t});
  d_map[t] = POL_BOTH;
  return true;
}

void PolarityChecker::add_formula(const Term* formula)
{
  d_work.clear();
  d_work.emplace_back(formula, POL_POSITIVE);
  while (!d_work.empty()) {
    auto [t, v] = d_work.back();
    d_work.pop_back();
    if (!record(t, v)) continue;
    if (t->get_symbol()->get_output_type() != d_mgr->get_bool_type()) continue;
    // Children get the merged polarity, not v: a term seen positively and now negatively passes
    // POL_BOTH down.
    Polarity w = d_map.find(t)->second;
    switch (d_mgr->get_tag(t->get_symbol())) {
      case SymbolTag::AND:
      case SymbolTag::OR:
        d_work.emplace_back(t->get_child(0), w);
        d_work.emplace_back(t->get_child(1), w);
        break;
      case SymbolTag::NOT: d_work.emplace_back(t->get_child(0), flip(w)); break;
      // Each side of an equivalence matters both when true and when false, whatever w is.
      case SymbolTag::IFF:
        d_work.emplace_back(t->get_child(0), POL_BOTH);
        d_work.emplace_back(t->get_child(1), POL_BOTH);
        break;
      default: break;
    }
  }
}

void PolarityChecker::add_literal(const Term* atom, bool negated)
{
  record(atom, negated ? POL_NEGATIVE : POL_POSITIVE);
}

void PolarityChecker::push_backtrack_point()
{
  d_undo.push_back({0, nullptr});
  ++d_open;
}

void PolarityChecker::pop_backtrack_point()
{
  if (d_open) --d_open;
  // Newest first matters: a term inserted and then widened inside one point is first set back to
  // its sign, then erased.
  while (!d_undo.empty()) {
    Undo u = d_undo.back();
    d_undo.pop_back();
    if (u.kind == 0) return;
    if (u.kind == 1)
      d_map.erase(u.term);
    else
      d_map[u.term] = u.kind == 2 ? POL_POSITIVE : POL_NEGATIVE;
  }
}

Polarity PolarityChecker::operator()(const Term* term) const
{
  if (term->get_symbol()->get_output_type() != d_mgr->get_bool_type())
    throw error("polarity information is meaningful only for terms of type Bool");
  auto it = d_map.find(term);
  return it == d_map.end() ? POL_NONE : it->second;
}

}  // namespace zolv
