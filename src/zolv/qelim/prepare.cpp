// Formula preparation for quantifier elimination.
#include "zolv/qelim/prepare.h"

#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv::existelim {

int VarsCollector::visit(const Term* t, bool pre)
{
  if (!pre && mgr->is_constant(t->get_symbol())) out.insert(t);
  return TV_PROCESS;
}

bool EqSplitter::occurs_negatively(const Term* t) const
{
  if (!checker) return true;
  return (*checker)(t) != POL_POSITIVE;
}

int EqSplitter::visit(const Term* t, bool pre)
{
  if (!pre) return TV_PROCESS;
  if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) return TV_SKIP;
  const DataType* type = nullptr;
  if (!mgr->is_equality(t->get_symbol(), &type)) return TV_PROCESS;
  if (!type || !mgr->is_subtype(type, mgr->get_real_type())) return TV_PROCESS;
  if (!occurs_negatively(t)) return TV_PROCESS;
  const Term* a = t->get_child(0);
  const Term* b = t->get_child(1);
  const Term* strict = mgr->make_or(mgr->make_not(mgr->make_leq(b, a)), mgr->make_not(mgr->make_leq(a, b)));
  lemmas.push_back(mgr->make_or(t, strict));
  return TV_PROCESS;
}

bool NnfConverter::is_connective(const Term* t) const
{
  switch (mgr->get_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF: return true;
    default: return false;
  }
}

const Term* NnfConverter::operator()(const Term* formula)
{
  cache.clear();
  iff_cache.clear();
  return push_negations(expand_iffs(formula));
}

const Term* NnfConverter::expand_iffs(const Term* formula)
{
  stack.assign(1, formula);
  while (!stack.empty()) {
    const Term* t = stack.back();
    if (iff_cache.find(t) != iff_cache.end()) {
      stack.pop_back();
      continue;
    }
    if (!is_connective(t)) {
      iff_cache[t] = t;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (iff_cache.find(t->get_child(i)) == iff_cache.end()) {
        stack.push_back(t->get_child(i));
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    args.clear();
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) args.push_back(iff_cache[t->get_child(i)]);
    const Term* r;
    if (mgr->get_tag(t->get_symbol()) == SymbolTag::IFF) {
      const Term* a = args[0];
      const Term* b = args[1];
      r = mgr->make_and(mgr->make_or(mgr->make_not(a), b), mgr->make_or(mgr->make_not(b), a));
    } else {
      r = mgr->make_term(t->get_symbol(), args);
    }
    iff_cache[t] = r;
  }
  return iff_cache[formula];
}

// Negations pushed to the leaves; a leaf in negative polarity becomes its
// negation, and/or in negative polarity their duals.
const Term* NnfConverter::push_negations(const Term* formula)
{
  auto key = [](const Term* t, bool neg) { return reinterpret_cast<std::uintptr_t>(t) | (neg ? 1 : 0); };
  stack.assign(1, formula);
  polarity.assign(1, 0);
  while (!stack.empty()) {
    const Term* t = stack.back();
    bool neg = polarity.back();
    std::uintptr_t k = key(t, neg);
    if (cache.find(k) != cache.end()) {
      stack.pop_back();
      polarity.pop_back();
      continue;
    }
    SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
    if (tag != SymbolTag::AND && tag != SymbolTag::OR && tag != SymbolTag::NOT) {
      cache[k] = neg ? mgr->make_not(t) : t;
      stack.pop_back();
      polarity.pop_back();
      continue;
    }
    bool child_neg = tag == SymbolTag::NOT ? !neg : neg;
    bool ready = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (cache.find(key(t->get_child(i), child_neg)) == cache.end()) {
        stack.push_back(t->get_child(i));
        polarity.push_back(child_neg);
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    polarity.pop_back();
    const Term* r;
    if (tag == SymbolTag::NOT) {
      r = cache[key(t->get_child(0), child_neg)];
    } else {
      bool conj = (tag == SymbolTag::AND) != neg;
      r = conj ? mgr->make_true() : mgr->make_false();
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        const Term* c = cache[key(t->get_child(i), child_neg)];
        r = i == 0 ? c : (conj ? mgr->make_and(r, c) : mgr->make_or(r, c));
      }
    }
    cache[k] = r;
  }
  return cache[key(formula, false)];
}

AigBoolSimplifier::AigBoolSimplifier(TermManager* mgr)
    : simplifier(std::make_unique<TermAigSimplifier>(mgr, nullptr))
{
}

AigBoolSimplifier::~AigBoolSimplifier() = default;

const Term* AigBoolSimplifier::operator()(const Term* formula) { return (*simplifier)(formula); }

}  // namespace zolv::existelim
