// Formula preparation for quantifier elimination.
#include "zolv/qelim/prepare.h"

#include <algorithm>

#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv::existelim {

// Prepares formulas for elimination and cuts models down before they are projected. Visitors
// gather constants and emit splitting lemmas, and the normal form converter expands iff before it
// pushes negations down. ImplicantProjection takes one model at a time: it evaluates the formula
// bottom-up, selects top-down the literals that justify its truth, and hands them to the inner
// projection. The bottom-up passes leave a term on an explicit stack until its arguments have
// cached results. The graph-based simplifier at the end also accumulates disjunctions.
int VarsCollector::visit(const Term* t, bool pre)
{
  if (!pre && mgr->is_constant(t->get_symbol())) out.insert(t);
  return TV_PROCESS;
}

namespace {

// Ends the walk at the first hit. The set is held by reference and has to outlive the visitor.
class Mentions : public TermVisitorCallback {
 public:
  explicit Mentions(const hsh::HashSet<const Term*>& vars) : vars(vars) {}
  int visit(const Term* t, bool pre) override
  {
    if (pre && vars.find(t) != vars.end()) {
      found = true;
      return TV_ABORT;
    }
    return TV_PROCESS;
  }
  const hsh::HashSet<const Term*>& vars;
  bool found = false;
};

}  // namespace

// The term itself counts, so the answer is true if t is in vars. An empty set gives false.
bool mentions_any(const Term* t, const hsh::HashSet<const Term*>& vars)
{
  Mentions cb(vars);
  TermVisitor<Mentions> visitor(&cb);
  visitor.visit(t, true);
  return cb.found;
}

// Without a checker an equality is taken to occur negatively and gets its lemma. With one, any
// answer but POL_POSITIVE counts.
bool EqSplitter::occurs_negatively(const Term* t) const
{
  if (!checker) return true;
  return (*checker)(t) != POL_POSITIVE;
}

int EqSplitter::visit(const Term* t, bool pre)
{
  if (!pre) return TV_PROCESS;
  // Arguments of a non-Boolean term are not entered, so an equality nested in an arithmetic term
  // is not reached through it.
  if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) return TV_SKIP;
  const DataType* type = nullptr;
  if (!mgr->is_equality(t->get_symbol(), &type)) return TV_PROCESS;
  if (!type || !mgr->is_subtype(type, mgr->get_real_type())) return TV_PROCESS;
  if (!occurs_negatively(t)) return TV_PROCESS;
  const Term* a = t->get_child(0);
  const Term* b = t->get_child(1);
  // With a = 1 and b = 2 both the equality and b <= a are false, so the first disjunct supplies a
  // < b. The lemma holds for all numbers, so adding it leaves the formula's meaning unchanged.
  const Term* strict = mgr->make_or(mgr->make_not(mgr->make_leq(b, a)), mgr->make_not(mgr->make_leq(a, b)));
  lemmas.push_back(mgr->make_or(t, strict));
  equalities.push_back(t);
  return TV_PROCESS;
}

// The constants true and false are not listed, so they are handled as leaves.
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

// The order matters: push_negations handles an iff as a leaf and would just put a negation in
// front of it. Both caches are emptied first, so results are reused within one call, not across
// calls.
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
      // A leaf maps to itself, which leaves an iff below a non-connective unexpanded.
      iff_cache[t] = t;
      stack.pop_back();
      continue;
    }
    bool ready = true;
    // t stays on the stack beneath its pending arguments and is looked at again once they have
    // results. An argument pushed twice is dropped by the cache test at the top of the loop.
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
      // Both sides are needed in both polarities. They are used twice as the same terms, so nested
      // iffs do not copy their subterms.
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
  // The polarity goes into the lowest bit of the address, which requires Term objects to lie at
  // even addresses. A term can thus have two cached results, one per polarity.
  auto key = [](const Term* t, bool neg) { return reinterpret_cast<std::uintptr_t>(t) | (neg ? 1 : 0); };
  stack.assign(1, formula);
  // Runs parallel to stack: the two must be pushed and popped together.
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
      // For not (p and q), the conjunction is reached with neg set: conj becomes false, the
      // arguments were cached as not p and not q, and the result is (not p or not q).
      bool conj = (tag == SymbolTag::AND) != neg;
      r = conj ? mgr->make_true() : mgr->make_false();
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        const Term* c = cache[key(t->get_child(i), child_neg)];
        // The first argument replaces the neutral constant, which survives just for a connective
        // without arguments.
        r = i == 0 ? c : (conj ? mgr->make_and(r, c) : mgr->make_or(r, c));
      }
    }
    cache[k] = r;
  }
  return cache[key(formula, false)];
}

// Unlike the converter's test, this one takes in true and false, which have a value without a
// literal in the model.
bool ImplicantProjection::is_connective(const Term* t) const
{
  switch (mgr->get_tag(t->get_symbol())) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF: return true;
    default: return false;
  }
}

// Bottom-up over the connectives, iteratively (deep formulas are fine).
void ImplicantProjection::evaluate()
{
  // The largest 32-bit value stands for a missing justification; sums stop there instead of
  // wrapping around to a small cost.
  constexpr std::uint32_t inf = ~std::uint32_t{0};
  auto add = [](std::uint32_t a, std::uint32_t b) { return a > inf - b ? inf : a + b; };
  values.clear();
  stack.assign(1, formula);
  while (!stack.empty()) {
    const Term* t = stack.back();
    if (values.find(t) != values.end()) {
      stack.pop_back();
      continue;
    }
    if (!is_connective(t)) {
      auto it = literal_of.find(t);
      values[t] = it == literal_of.end()
                      ? Value{-1, inf}
                      : Value{(*model)[it->second].is_negated() ? (signed char)0 : (signed char)1, 1};
      stack.pop_back();
      continue;
    }
    bool ready = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      if (values.find(t->get_child(i)) == values.end()) {
        stack.push_back(t->get_child(i));
        ready = false;
      }
    if (!ready) continue;
    stack.pop_back();
    auto child = [this, t](std::uint64_t i) { return values.find(t->get_child(i))->second; };
    Value r{-1, inf};
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::TRUE: r = {1, 0}; break;
      case SymbolTag::FALSE: r = {0, 0}; break;
      case SymbolTag::NOT: {
        Value c = child(0);
        r = {c.v < 0 ? (signed char)-1 : (signed char)(1 - c.v), c.cost};
        break;
      }
      case SymbolTag::AND:
      case SymbolTag::OR: {
        // The absorbing value (false for and) is justified by one argument,
        // the other by all of them.
        const signed char absorbing = mgr->get_tag(t->get_symbol()) == SymbolTag::AND ? 0 : 1;
        // An unknown argument blocks only the non-absorbing value: (false and unknown) is false at
        // cost 1, while (true and unknown) stays unknown. A literal shared by two arguments is
        // counted twice in all, so the sum is an upper bound.
        std::uint32_t one = inf, all = 0;
        bool unknown = false;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
          Value c = child(i);
          if (c.v == absorbing)
            one = std::min(one, c.cost);
          else if (c.v < 0)
            unknown = true;
          else
            all = add(all, c.cost);
        }
        if (one != inf)
          r = {absorbing, one};
        else if (!unknown)
          r = {(signed char)(1 - absorbing), all};
        break;
      }
      default: {  // iff
        Value a = child(0), b = child(1);
        // An iff needs both sides known and pays for both.
        if (a.v >= 0 && b.v >= 0) r = {(signed char)(a.v == b.v), add(a.cost, b.cost)};
        break;
      }
    }
    values[t] = r;
  }
}

// Top-down from the formula: each node visited once, with its own value.
void ImplicantProjection::select(std::vector<char>& keep)
{
  // Requires that evaluate found the formula true. From there each step leads to arguments with a
  // known value, so a leaf reached here has a literal and its lookup needs no test.
  hsh::HashSet<const Term*> seen;
  stack.assign(1, formula);
  seen.insert(formula);
  auto visit = [&](const Term* c) {
    if (seen.insert(c).second) stack.push_back(c);
  };
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    const Value v = values.find(t)->second;
    if (!is_connective(t)) {
      keep[literal_of.find(t)->second] = 1;
      continue;
    }
    switch (mgr->get_tag(t->get_symbol())) {
      case SymbolTag::TRUE:
      case SymbolTag::FALSE: break;
      case SymbolTag::AND:
      case SymbolTag::OR: {
        const signed char absorbing = mgr->get_tag(t->get_symbol()) == SymbolTag::AND ? 0 : 1;
        if (v.v != absorbing) {
          for (std::uint64_t i = 0; i < t->get_arity(); ++i) visit(t->get_child(i));
          break;
        }
        // One argument with the absorbing value: one already justified if
        // there is one, else the cheapest.
        const Term* best = nullptr;
        std::uint32_t cost = 0;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
          const Term* c = t->get_child(i);
          const Value cv = values.find(c)->second;
          if (cv.v != absorbing) continue;
          if (seen.find(c) != seen.end()) {
            best = nullptr;
            break;
          }
          // For ((p and q) or r) with p, q and r true the costs are 2 and 1, so r alone is kept.
          // At equal cost the earlier argument wins.
          if (!best || cv.cost < cost) {
            best = c;
            cost = cv.cost;
          }
        }
        if (best) visit(best);
        break;
      }
      default:  // not, iff
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) visit(t->get_child(i));
        break;
    }
  }
}

// inner is held by reference and must outlive this object.
ImplicantProjection::ImplicantProjection(TermManager* mgr, const Term* formula, const std::vector<const Term*>& vars,
                                         Projection& inner)
    : mgr(mgr), formula(formula), inner(inner)
{
  for (const Term* v : vars) eliminated.insert(v);
}

bool ImplicantProjection::mentions_eliminated(const Term* atom)
{
  auto it = mentions.find(atom);
  if (it != mentions.end()) return it->second;
  // The answer carries over from model to model, because the set of eliminated variables is fixed
  // by the constructor.
  return mentions[atom] = mentions_any(atom, eliminated);
}

void ImplicantProjection::operator()(const std::vector<TheoryLit>& m, std::vector<TheoryLit>& out)
{
  model = &m;
  literal_of.clear();
  // The indices refer to m, so keep lines up with it; they are rebuilt for each model.
  for (std::size_t i = 0; i < m.size(); ++i) literal_of[m[i].atom()] = i;
  evaluate();
  if (values.find(formula)->second.v != 1) {
    ++whole;
    inner(m, out);
    return;
  }
  std::vector<char> keep(m.size(), 0);
  select(keep);
  subset.clear();
  kept.clear();
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (!keep[i]) continue;
    // A disequality over kept variables is its own projection; the
    // projector would drop it, as it drops those it must eliminate.
    if (m[i].is_negated() && mgr->is_equality(m[i].atom()->get_symbol(), nullptr) && !mentions_eliminated(m[i].atom()))
      kept.push_back(m[i]);
    else
      subset.push_back(m[i]);
  }
  inner(subset, out);
  out.insert(out.end(), kept.begin(), kept.end());
}

AigBoolSimplifier::AigBoolSimplifier(TermManager* mgr)
    : simplifier(std::make_unique<TermAigSimplifier>(mgr, nullptr))
{
}

// Defined here, where TermAigSimplifier is a complete type: the header just declares it, and
// unique_ptr has to see the full type to delete it.
AigBoolSimplifier::~AigBoolSimplifier() = default;

const Term* AigBoolSimplifier::operator()(const Term* formula) { return (*simplifier)(formula); }

// Works on the owner's simplifier by reference, so it must not outlive the AigBoolSimplifier that
// made it. The literal starts at false, the neutral value for a disjunction.
class AigBoolSimplifier::GraphDisjunction : public Disjunction {
 public:
  explicit GraphDisjunction(TermAigSimplifier& s) : s(s), lit(s.get_aig_manager()->aig_false()) {}
  bool add(const Term* cube) override
  {
    lit = s.get_aig_manager()->aig_or(lit, s.term2aig(cube));
    term = nullptr;
    // Tells the caller that the disjunction is now constant true, after which further cubes cannot
    // change it.
    return lit == s.get_aig_manager()->aig_true();
  }
  const Term* get() override
  {
    // Built on the first request after an add, since add clears the stored term.
    if (!term) term = s.aig2term(lit);
    return term;
  }

 private:
  TermAigSimplifier& s;
  AigManager::Lit lit;
  const Term* term = nullptr;
};

std::unique_ptr<BoolSimplifier::Disjunction> AigBoolSimplifier::disjunction(TermManager*)
{
  return std::make_unique<GraphDisjunction>(*simplifier);
}

}  // namespace zolv::existelim
