// Term to graph and back, both as iterative post-order walks with a cache
// per call, so that formula depth never deepens the call stack and shared
// sub-terms are translated once.
#include "zolv/rewriting/aigsimplifier.h"

#include <sstream>
#include <typeinfo>
#include <vector>

namespace zolv {

typedef AigManager::Lit Lit;

TermAigSimplifier::TermAigSimplifier(TermManager* tm, AigManager* aig)
    : d_tm(tm), d_aig(aig), d_next_var(1), d_owns_aig(aig == nullptr)
{
  if (!d_aig) d_aig = new AigManager();
}

TermAigSimplifier::~TermAigSimplifier()
{
  if (d_owns_aig) delete d_aig;
}

unsigned long TermAigSimplifier::aig_var(const Term* atom)
{
  auto it = d_atom2var.find(atom);
  if (it != d_atom2var.end()) return d_aig->aig_var(it->second);
  int v = d_next_var;
  // Both records go in before the counter moves, so that a failed insert
  // leaves no half-assigned index behind.
  d_var2atom[v] = atom;
  d_atom2var[atom] = v;
  ++d_next_var;
  return d_aig->aig_var(v);
}

const Term* TermAigSimplifier::aig_term(int index) const
{
  auto it = d_var2atom.find(index);
  if (it == d_var2atom.end()) {
    std::ostringstream msg;
    msg << "internal error: graph variable " << index << " was not assigned by this AIG simplifier";
    throw error(msg.str());
  }
  return it->second;
}

unsigned long TermAigSimplifier::term2aig(const Term* formula)
{
  // An atom or its negation (a model's variables and literals, one at a
  // time) needs no walk and no cache.
  const bool negated = d_tm->get_tag(formula->get_symbol()) == SymbolTag::NOT;
  const Term* a = negated ? formula->get_child(0) : formula;
  switch (d_tm->get_tag(a->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
    case SymbolTag::TRUE:
    case SymbolTag::FALSE: break;
    default: {
      const Lit v = aig_var(a);
      return negated ? AigManager::aig_not(v) : v;
    }
  }
  hsh::HashMap<const Term*, Lit> cache;
  return term2aig(formula, cache);
}

unsigned long TermAigSimplifier::term2aig(const Term* formula, hsh::HashMap<const Term*, Lit>& cache)
{
  if (cache.empty()) {
    cache[d_tm->make_true()] = d_aig->aig_true();
    cache[d_tm->make_false()] = d_aig->aig_false();
  }
  if (auto it = cache.find(formula); it != cache.end()) return it->second;
  std::vector<const Term*> stack{formula};
  std::vector<Lit> args;
  while (!stack.empty()) {
    const Term* t = stack.back();
    if (cache.find(t) != cache.end()) {
      stack.pop_back();
      continue;
    }
    const SymbolTag::tag tag = d_tm->get_tag(t->get_symbol());
    const bool boolean = tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF;
    Lit r;
    if (boolean) {
      const std::size_t n = t->get_arity();
      bool pushed = false;
      args.clear();
      for (std::size_t i = 0; i < n; ++i) {
        auto it = cache.find(t->get_child(i));
        if (it == cache.end()) {
          stack.push_back(t->get_child(i));
          pushed = true;
        } else {
          args.push_back(it->second);
        }
      }
      if (pushed) continue;
      switch (tag) {
        case SymbolTag::AND:
          r = args[0];
          for (std::size_t i = 1; i < n; ++i) r = d_aig->aig_and(r, args[i]);
          break;
        case SymbolTag::OR:
          r = args[0];
          for (std::size_t i = 1; i < n; ++i) r = d_aig->aig_or(r, args[i]);
          break;
        case SymbolTag::NOT: r = AigManager::aig_not(args[0]); break;
        default: {
          // Both true or both false.
          Lit x = args[0], y = args[1];
          Lit both = d_aig->aig_and(x, y);
          Lit neither = d_aig->aig_and(AigManager::aig_not(x), AigManager::aig_not(y));
          r = AigManager::aig_not(d_aig->aig_and(AigManager::aig_not(both), AigManager::aig_not(neither)));
          break;
        }
      }
    } else {
      r = aig_var(t);
    }
    stack.pop_back();
    cache[t] = r;
  }
  return cache.find(formula)->second;
}

const Term* TermAigSimplifier::aig2term(unsigned long literal)
{
  struct Plain {
    TermManager* m;
    bool s, t;
    Plain(TermManager* m, bool on) : m(on ? m : nullptr), s(m->simplifications_enabled()), t(m->typechecking_enabled())
    {
      if (!on) return;
      m->enable_simplifications(false);
      m->enable_typechecking(false);
    }
    ~Plain()
    {
      if (!m) return;
      m->enable_simplifications(s);
      m->enable_typechecking(t);
    }
  } plain(d_tm, d_plain_terms);
  // A variable or its negation needs no walk, and the memo (sized by the
  // whole graph) is not made for it.
  if (AigManager::aig_is_leaf(literal) && AigManager::aig_var_index(literal) != 0) {
    const Term* a = aig_term(AigManager::aig_var_index(literal));
    return AigManager::aig_is_negated(literal) ? d_tm->make_not(a) : a;
  }
  if (d_memo.size() < 2 * (d_aig->num_nodes() + 1)) d_memo.resize(2 * (d_aig->num_nodes() + 1), nullptr);
  auto slot = [](Lit o) { return 2 * AigManager::aig_node(o)->id + (AigManager::aig_is_negated(o) ? 1 : 0); };
  struct Clear {
    std::vector<const Term*>& memo;
    std::vector<std::size_t>& touched;
    ~Clear()
    {
      for (std::size_t i : touched) memo[i] = nullptr;
      touched.clear();
    }
  } clear{d_memo, d_touched};
  auto set = [&](Lit o, const Term* t) {
    d_memo[slot(o)] = t;
    d_touched.push_back(slot(o));
  };
  set(d_aig->aig_true(), d_tm->make_true());
  set(d_aig->aig_false(), d_tm->make_false());
  // Plain terms of the manager itself go straight into its bank: with its
  // rules and checks off, its builders only copy their arguments (the
  // graph's terms are Boolean and of the right arity by construction).
  TermBank* bank = nullptr;
  const Symbol *s_not = nullptr, *s_and = nullptr, *s_or = nullptr;
  if (d_plain_terms && typeid(*d_tm) == typeid(TermManager)) {
    const Signature* sig = d_tm->get_signature();
    s_not = sig->get_symbol("`not`");
    s_and = sig->get_symbol("`and`");
    s_or = sig->get_symbol("`or`");
    if (s_not && s_and && s_or && d_tm->get_tag(s_not) == SymbolTag::NOT && d_tm->get_tag(s_and) == SymbolTag::AND &&
        d_tm->get_tag(s_or) == SymbolTag::OR)
      bank = d_tm->get_term_bank();
  }
  auto make_not = [&](const Term* a) { return bank ? bank->make_term(s_not, &a) : d_tm->make_not(a); };
  auto make_and = [&](const Term* a, const Term* b) {
    const Term* args[2] = {a, b};
    return bank ? bank->make_term(s_and, args) : d_tm->make_and(a, b);
  };
  auto make_or = [&](const Term* a, const Term* b) {
    const Term* args[2] = {a, b};
    return bank ? bank->make_term(s_or, args) : d_tm->make_or(a, b);
  };
  // Each literal's term is made for the polarity asked: a negated AND of
  // two negated literals is the OR of their nodes' terms (De Morgan),
  // without making the AND itself.
  std::vector<Lit> stack{literal};
  while (!stack.empty()) {
    const Lit o = stack.back();
    if (d_memo[slot(o)]) {
      stack.pop_back();
      continue;
    }
    const Aig_* n = AigManager::aig_node(o);
    const bool neg = AigManager::aig_is_negated(o);
    const Term* r;
    if (!n->right) {
      const Lit p = AigManager::aig_not(o);
      if (neg) {
        const Term* z = d_memo[slot(p)];
        if (!z) {
          stack.push_back(p);
          continue;
        }
        r = make_not(z);
      } else {
        r = aig_term(AigManager::aig_var_index(o));
      }
    } else if (!neg) {
      const Term* l = d_memo[slot(n->left)];
      const Term* rr = d_memo[slot(n->right)];
      if (!l || !rr) {
        if (!l) stack.push_back(n->left);
        if (!rr) stack.push_back(n->right);
        continue;
      }
      r = make_and(l, rr);
    } else if (AigManager::aig_is_negated(n->left) && AigManager::aig_is_negated(n->right)) {
      const Lit a = AigManager::aig_not(n->left), b = AigManager::aig_not(n->right);
      const Term* l = d_memo[slot(a)];
      const Term* rr = d_memo[slot(b)];
      if (!l || !rr) {
        if (!l) stack.push_back(a);
        if (!rr) stack.push_back(b);
        continue;
      }
      r = make_or(l, rr);
    } else {
      const Lit p = AigManager::aig_not(o);
      const Term* z = d_memo[slot(p)];
      if (!z) {
        stack.push_back(p);
        continue;
      }
      r = make_not(z);
    }
    stack.pop_back();
    set(o, r);
  }
  return d_memo[slot(literal)];
}

std::string TermAigSimplifier::aig2str(unsigned long literal) const
{
  std::string s = d_aig->aig2str(literal);
  s += "\n";
  for (auto it = d_var2atom.begin(); it != d_var2atom.end(); ++it) {
    s += std::to_string(it->first);
    s += " --> ";
    s += it->second->to_shallow_str();
    s += "\n";
  }
  return s;
}

}  // namespace zolv
