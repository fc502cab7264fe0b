// An independent checker of exported arithmetic proof trees: literals
// become linear forms read from their terms, "la-comb" adds them with
// non-negative multipliers, "la-tight" adds its sources with their
// multipliers, divides by the divisor, checks that the quotient has
// integral coefficients over terms of the integer type and rounds the
// bound itself,
// "la-dioph" must be a combination of equalities without integer solution,
// and each refutation must sum to a contradiction. "la-branch-and-bound"
// splits on two bounds that leave no integer between them, each branch
// refuted by its child with its bound in scope; "la-neq" splits a
// disequality into its two strict halves, one per child. The exported
// literal of an equality does not say which orientation a multiplier
// applies to, so the checker tries both orientations of each equality atom
// (one per atom, and one per atom and tightening node; since an equality
// holds both ways, every choice is sound).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zolv/terms/symboltag.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/termination.h"
#include "zolv/terms/termmanager.h"
#include "zolv/proof/externalproof.h"
#include "zolv/utils/qnumber.h"

namespace la_replay {

using zolv::ExternalProof;
using zolv::QNumber;
using zolv::Term;
using zolv::TermManager;

// 0 <= sum + k, or 0 < sum + k when strict.
struct Form {
  std::map<const Term*, QNumber> coeffs;
  QNumber k;
  bool strict = false;
  void add(const Form& o, const QNumber& c)
  {
    for (auto& [t, a] : o.coeffs) coeffs[t] += c * a;
    k += c * o.k;
    if (o.strict && QNumber(0l) < c) strict = true;
  }
  bool constant() const
  {
    for (auto& [t, a] : coeffs)
      if (!(a == 0l)) return false;
    return true;
  }
};

// The linear form of an arithmetic term, times mult, added to f. Terms
// other than sums, products by a numeral and numerals are the solver's
// variables.
inline void term_form(TermManager& m, const Term* t, const QNumber& mult, Form& f)
{
  std::vector<std::pair<const Term*, QNumber>> stack{{t, mult}};
  while (!stack.empty()) {
    auto [u, c] = stack.back();
    stack.pop_back();
    QNumber v;
    auto tag = m.get_tag(u->symbol);
    if (m.is_number(u->symbol, &v)) {
      f.k += c * v;
    } else if (tag == zolv::SymbolTag::PLUS) {
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.emplace_back(u->get_child(i), c);
    } else if (tag == zolv::SymbolTag::TIMES && u->get_arity() == 2 && m.is_number(u->get_child(0)->symbol, &v)) {
      stack.emplace_back(u->get_child(1), c * v);
    } else if (tag == zolv::SymbolTag::TIMES && u->get_arity() == 2 && m.is_number(u->get_child(1)->symbol, &v)) {
      stack.emplace_back(u->get_child(0), c * v);
    } else {
      f.coeffs[u] += c;
    }
  }
}

struct Replayer {
  TermManager& m;
  std::string why;
  // Orientation bit i for entry i: an equality atom as a half (node null)
  // or as a source of one rounded bound (its la-tight node).
  std::vector<std::pair<const Term*, const ExternalProof*>> eq_atoms;
  unsigned choice = 0;
  // Bounds some branch node splits on: hypotheses only inside their branch.
  std::set<const Term*> branch_lits;
  // The branch bounds and disequality halves (+1 first child, -1 second) in
  // scope of the refutation being checked.
  std::set<const Term*> scope_lits;
  std::map<const Term*, int> scope_halves;
  // Sign of a disequality's hypotheses times their half, which must agree.
  std::map<const Term*, long> half_signs;
  // What the accepted trees used.
  int tightenings = 0, diophs = 0, branches = 0, neqs = 0;

  const Term* atom_of(const Term* lit) const
  {
    return m.get_tag(lit->symbol) == zolv::SymbolTag::NOT ? lit->get_child(0) : lit;
  }
  bool is_eq(const Term* lit) const
  {
    const Term* a = atom_of(lit);
    const zolv::DataType* type = nullptr;
    return a->get_arity() == 2 && m.is_equality(a->symbol, &type) && type != m.get_bool_type();
  }
  bool is_pos_eq(const Term* lit) const { return is_eq(lit) && m.get_tag(lit->symbol) != zolv::SymbolTag::NOT; }
  bool is_diseq(const Term* lit) const { return is_eq(lit) && m.get_tag(lit->symbol) == zolv::SymbolTag::NOT; }
  void note_eq(const Term* lit, const ExternalProof* tight)
  {
    std::pair<const Term*, const ExternalProof*> key{atom_of(lit), tight};
    for (auto& e : eq_atoms)
      if (e == key) return;
    eq_atoms.push_back(key);
  }
  // a - b of an equality atom, in the orientation of the current choice.
  void eq_form(const Term* lit, const ExternalProof* tight, Form& f)
  {
    const Term* a = atom_of(lit);
    int o = 1;
    for (std::size_t i = 0; i < eq_atoms.size(); ++i)
      if (eq_atoms[i] == std::make_pair(a, tight) && (choice >> i & 1)) o = -1;
    term_form(m, a->get_child(0), QNumber(static_cast<long>(o)), f);
    term_form(m, a->get_child(1), QNumber(static_cast<long>(-o)), f);
  }
  // (<= a b) is 0 <= b - a, its negation 0 < a - b.
  bool ineq_form(const Term* lit, Form& f)
  {
    bool neg = m.get_tag(lit->symbol) == zolv::SymbolTag::NOT;
    const Term* a = atom_of(lit);
    if (a->get_arity() != 2 || m.get_tag(a->symbol) != zolv::SymbolTag::LEQ) return false;
    term_form(m, a->get_child(neg ? 0 : 1), QNumber(1l), f);
    term_form(m, a->get_child(neg ? 1 : 0), QNumber(-1l), f);
    f.strict = neg;
    // Over the integers 0 < F is 0 <= F - 1 when F takes integer values.
    if (f.strict && integral(f) && f.k.is_integer()) {
      f.strict = false;
      f.k -= 1l;
    }
    return true;
  }
  bool number(const ExternalProof* n, QNumber& q) const
  {
    return n && n->is_term() && m.is_number(n->get_term()->symbol, &q);
  }
  // Integral coefficients over terms of the integer type.
  bool integral(const Form& f) const
  {
    for (auto& [t, a] : f.coeffs)
      if (!(a == 0l) && (t->symbol->get_output_type() != m.get_int_type() || !a.is_integer())) return false;
    return true;
  }

  bool tight(const ExternalProof* n, Form& f)
  {
    QNumber d;
    if (!number(n->get_child(0), d) || d < QNumber(0l)) return fail("la-tight without a divisor");
    if (n->get_arity() < 3 || n->get_arity() % 2 != 1) return fail("la-tight of a wrong shape");
    Form s;
    for (std::size_t i = 1; i + 1 < n->get_arity(); i += 2) {
      QNumber c;
      const ExternalProof* l = n->get_child(i + 1);
      if (!number(n->get_child(i), c) || !l->is_term()) return fail("la-tight source without a multiplier");
      Form g;
      bool last = i + 2 == n->get_arity();
      if (last) {
        if (!(c == 1l) || is_eq(l->get_term()) || !ineq_form(l->get_term(), g))
          return fail("la-tight of no inequality");
      } else if (!is_pos_eq(l->get_term())) {
        return fail("la-tight source that is no equality");
      } else {
        eq_form(l->get_term(), n, g);
      }
      s.add(g, c);
    }
    if (d == 0l) {
      if (!s.constant()) return fail("la-tight without divisor keeps variables");
      d = QNumber(1l);
    }
    for (auto& [t, a] : s.coeffs) a /= d;
    s.k /= d;
    if (!integral(s)) return fail("la-tight quotient not integral over integer variables");
    // 0 <= V + k over integers is 0 <= V + floor(k); 0 < V + k is
    // 0 <= V - floor(-k) - 1.
    s.k = s.strict ? -((-s.k).floor()) - QNumber(1l) : s.k.floor();
    s.strict = false;
    f = s;
    ++tightenings;
    return true;
  }

  bool dioph(const ExternalProof* n)
  {
    Form s;
    if (n->get_arity() == 0 || n->get_arity() % 2 != 0) return fail("la-dioph of a wrong shape");
    for (std::size_t i = 0; i + 1 < n->get_arity(); i += 2) {
      QNumber c;
      const ExternalProof* l = n->get_child(i + 1);
      Form g;
      if (!number(n->get_child(i), c) || !l->is_term() || !is_pos_eq(l->get_term()))
        return fail("la-dioph of a wrong shape");
      eq_form(l->get_term(), nullptr, g);
      s.add(g, c);
    }
    if (!integral(s)) return fail("la-dioph not integral over integer variables");
    QNumber g(0l);
    for (auto& [t, a] : s.coeffs) g = zolv::gcd(g, a);
    if (g == 0l) return !(s.k == 0l) || fail("la-dioph sums to 0 = 0");
    if ((s.k / g).is_integer()) return fail("la-dioph has an integer solution");
    ++diophs;
    return true;
  }

  // The form a tree derives.
  bool derive(const ExternalProof* root, Form& out)
  {
    std::map<const ExternalProof*, Form> forms;
    std::vector<std::pair<const ExternalProof*, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [n, expanded] = stack.back();
      if (forms.count(n)) {
        stack.pop_back();
        continue;
      }
      if (n->is_term()) return fail("a literal where a proof belongs");
      const std::string& name = n->get_name();
      Form f;
      if (name == "la-hyp") {
        if (n->get_arity() != 1 || !n->get_child(0)->is_term() || is_eq(n->get_child(0)->get_term()) ||
            !ineq_form(n->get_child(0)->get_term(), f))
          return fail("la-hyp of no inequality");
        const Term* l = n->get_child(0)->get_term();
        if (branch_lits.count(l) && !scope_lits.count(l)) return fail("branch bound used outside its branch");
      } else if (name == "la-hyp-eq") {
        // The direction first, then the literal.
        QNumber sgn;
        if (n->get_arity() != 2 || !number(n->get_child(0), sgn) || !n->get_child(1)->is_term() ||
            !is_eq(n->get_child(1)->get_term()) || !(sgn == 1l || sgn == -1l))
          return fail("la-hyp-eq of no equality");
        const Term* l = n->get_child(1)->get_term();
        Form e;
        eq_form(l, nullptr, e);
        if (is_diseq(l)) {
          // One strict half of a disequality, as the enclosing split gives it.
          auto h = scope_halves.find(l);
          if (h == scope_halves.end()) return fail("disequality half outside its split");
          long s = (sgn == 1l ? 1 : -1) * h->second;
          auto [it, fresh] = half_signs.emplace(l, s);
          if (!fresh && it->second != s) return fail("disequality halves disagree with their branches");
          f.add(e, QNumber(static_cast<long>(h->second)));
          f.strict = true;
          if (integral(f) && f.k.is_integer()) {
            f.strict = false;
            f.k -= 1l;
          }
        } else {
          f.add(e, sgn);
        }
      } else if (name == "la-comb") {
        if (n->get_arity() != 4) return fail("la-comb of a wrong shape");
        if (!expanded) {
          stack.back().second = true;
          stack.emplace_back(n->get_child(1), false);
          stack.emplace_back(n->get_child(3), false);
          continue;
        }
        QNumber c1, c2;
        if (!number(n->get_child(0), c1) || !number(n->get_child(2), c2)) return fail("la-comb without multipliers");
        if (c1 < QNumber(0l) || c2 < QNumber(0l)) return fail("la-comb with a negative multiplier");
        f.add(forms.at(n->get_child(1)), c1);
        f.add(forms.at(n->get_child(3)), c2);
      } else if (name == "la-tight") {
        if (!tight(n, f)) return false;
      } else {
        return fail("unexpected rule " + name);
      }
      stack.pop_back();
      forms[n] = f;
    }
    out = forms.at(root);
    return true;
  }

  // Each refutation with the branch bounds and halves in its scope.
  struct Goal {
    const ExternalProof* node;
    std::set<const Term*> lits;
    std::map<const Term*, int> halves;
  };
  bool contradiction(const ExternalProof* root)
  {
    half_signs.clear();
    tightenings = diophs = branches = neqs = 0;
    std::vector<Goal> goals{{root, {}, {}}};
    while (!goals.empty()) {
      Goal g = std::move(goals.back());
      goals.pop_back();
      const ExternalProof* n = g.node;
      if (n->is_term()) return fail("a literal where a refutation belongs");
      const std::string& name = n->get_name();
      if (name == "la-branch-and-bound") {
        if (n->get_arity() != 4 || !n->get_child(0)->is_term() || !n->get_child(2)->is_term())
          return fail("la-branch-and-bound of a wrong shape");
        const Term *l = n->get_child(0)->get_term(), *r = n->get_child(2)->get_term();
        Form fl, fr;
        if (is_eq(l) || is_eq(r) || !ineq_form(l, fl) || !ineq_form(r, fr) || fl.strict || fr.strict)
          return fail("la-branch-and-bound on no bounds");
        // 0 <= F or 0 <= -1 - F holds for every integer value of F.
        Form sum = fl;
        sum.add(fr, QNumber(1l));
        if (!integral(fl) || !fl.k.is_integer()) return fail("la-branch-and-bound over no integer form");
        if (!sum.constant() || !(sum.k == -1l)) return fail("la-branch-and-bound leaves a gap");
        Goal a{n->get_child(1), g.lits, g.halves}, b{n->get_child(3), g.lits, g.halves};
        a.lits.insert(l);
        b.lits.insert(r);
        goals.push_back(std::move(a));
        goals.push_back(std::move(b));
        ++branches;
        continue;
      }
      if (name == "la-neq") {
        if (n->get_arity() != 3 || !n->get_child(0)->is_term() || !is_diseq(n->get_child(0)->get_term()))
          return fail("la-neq of no disequality");
        const Term* l = n->get_child(0)->get_term();
        if (g.halves.count(l)) return fail("la-neq splits a disequality twice");
        Goal a{n->get_child(1), g.lits, g.halves}, b{n->get_child(2), g.lits, g.halves};
        a.halves[l] = 1;
        b.halves[l] = -1;
        goals.push_back(std::move(a));
        goals.push_back(std::move(b));
        ++neqs;
        continue;
      }
      if (name == "la-dioph") {
        if (!dioph(n)) return false;
        continue;
      }
      scope_lits = g.lits;
      scope_halves = g.halves;
      Form f;
      if (!derive(n, f)) return false;
      if (!f.constant()) return fail("the combination leaves variables");
      if (!(f.k < QNumber(0l) || (f.strict && f.k == 0l))) return fail("the combination gives 0 <= " + f.k.to_str());
    }
    return true;
  }

  bool fail(const std::string& w)
  {
    why = w;
    return false;
  }
};

// The tree as indented text, for failure messages.
inline std::string tree_text(const ExternalProof* root)
{
  std::string out;
  std::vector<std::pair<const ExternalProof*, int>> st{{root, 0}};
  while (!st.empty()) {
    auto [n, d] = st.back();
    st.pop_back();
    out += std::string(2 * static_cast<std::size_t>(d), ' ') + (n->is_term() ? n->get_term()->to_str() : n->get_name()) + "\n";
    if (!n->is_term())
      for (std::size_t i = n->get_arity(); i-- > 0;) st.push_back({n->get_child(i), d + 1});
  }
  return out;
}

// What an accepted tree used.
struct Used {
  int tightenings = 0, diophs = 0, branches = 0, neqs = 0;
};

// Replays one arithmetic conflict tree; "" when it refutes, else why not.
inline std::string replay(TermManager& m, const ExternalProof* root, Used* used = nullptr)
{
  Replayer r{m, {}, {}, 0, {}, {}, {}, {}};
  std::vector<const ExternalProof*> walk{root};
  std::set<const ExternalProof*> seen;
  while (!walk.empty()) {
    const ExternalProof* n = walk.back();
    walk.pop_back();
    if (!seen.insert(n).second || n->is_term()) continue;
    if (n->get_name() == "la-branch-and-bound")
      for (std::size_t i : {0u, 2u})
        if (i < n->get_arity() && n->get_child(i)->is_term()) r.branch_lits.insert(n->get_child(i)->get_term());
    for (const ExternalProof* k : n->get_children()) {
      if (k->is_term() && r.is_eq(k->get_term())) r.note_eq(k->get_term(), n->get_name() == "la-tight" ? n : nullptr);
      walk.push_back(k);
    }
  }
  if (r.eq_atoms.size() > 14) return "too many equalities to orient";
  std::string first;
  for (unsigned c = 0; c < (1u << r.eq_atoms.size()); ++c) {
    r.choice = c;
    r.why.clear();
    if (r.contradiction(root)) {
      if (used) *used = {r.tightenings, r.diophs, r.branches, r.neqs};
      return "";
    }
    if (first.empty()) first = r.why;
  }
  return first;
}

// Lemmas rather than conflicts: their clause is their content.
inline bool is_lemma_rule(const std::string& rule)
{
  return rule == "la-spliteq" || rule == "la-unit" || rule == "la-branch-and-bound-lemma";
}

// The form without its zero entries.
inline Form cleaned(const Form& f)
{
  Form g;
  for (auto& [t, a] : f.coeffs)
    if (!(a == 0l)) g.coeffs[t] = a;
  g.k = f.k;
  g.strict = f.strict;
  return g;
}

// A bound over the integers rounded as far as it goes: integral
// coefficients divided by their gcd, the constant floored.
inline Form rounded(const Replayer& r, Form f)
{
  f = cleaned(f);
  if (f.coeffs.empty() || !r.integral(f)) return f;
  QNumber g(0l);
  for (auto& [t, a] : f.coeffs) g = zolv::gcd(g, a);
  for (auto& [t, a] : f.coeffs) a /= g;
  QNumber k = f.k / g;
  f.k = f.strict ? -((-k).floor()) - QNumber(1l) : k.floor();
  f.strict = false;
  return f;
}

// lambda with a = lambda b over every coefficient (and the constant unless
// coeffs_only), when there is one and it is not 0.
inline bool multiple(const Form& a, const Form& b, QNumber& lambda, bool coeffs_only = false)
{
  Form x = cleaned(a), y = cleaned(b);
  if (x.coeffs.size() != y.coeffs.size() || x.coeffs.empty()) return false;
  auto first = y.coeffs.find(x.coeffs.begin()->first);
  if (first == y.coeffs.end()) return false;
  lambda = x.coeffs.begin()->second / first->second;
  for (auto& [t, c] : x.coeffs) {
    auto it = y.coeffs.find(t);
    if (it == y.coeffs.end() || !(c == lambda * it->second)) return false;
  }
  return coeffs_only || x.k == lambda * y.k;
}

// Whether e (a linear form read as e = 0) is a rational combination of the
// equations eqs, by elimination over their coefficients and constants.
inline bool in_span(const std::vector<Form>& eqs, const Form& e)
{
  // Rows over the terms and the constant (nullptr).
  using Row = std::map<const Term*, QNumber>;
  auto row = [](const Form& f) {
    Row r;
    for (auto& [t, a] : f.coeffs)
      if (!(a == 0l)) r[t] = a;
    if (!(f.k == 0l)) r[nullptr] = f.k;
    return r;
  };
  std::vector<Row> basis;
  auto reduce = [&](Row r) {
    for (const Row& b : basis) {
      const Term* pivot = b.begin()->first;
      auto it = r.find(pivot);
      if (it == r.end()) continue;
      QNumber c = it->second / b.begin()->second;
      for (auto& [t, a] : b) {
        r[t] -= c * a;
        if (r[t] == 0l) r.erase(t);
      }
    }
    return r;
  };
  for (const Form& f : eqs) {
    Row r = reduce(row(f));
    if (r.empty()) continue;
    // Keep every basis row's pivot out of the later ones.
    const Term* pivot = r.begin()->first;
    for (Row& b : basis) {
      auto it = b.find(pivot);
      if (it == b.end()) continue;
      QNumber c = it->second / r.begin()->second;
      for (auto& [t, a] : r) {
        b[t] -= c * a;
        if (b[t] == 0l) b.erase(t);
      }
    }
    basis.push_back(std::move(r));
  }
  return reduce(row(e)).empty();
}

// Checks an arithmetic lemma: "" when its clause (the theory lemma's
// literals) holds over the integers and is the one the node names, else
// why not. A branch lemma is 0 <= F or 0 <= -1 - F over an integral F; an
// equation lemma E or not h1 or not h2 ... either has two bounds that
// round to opposite forms with E a multiple of them, or has equations
// whose combination is E; a unit lemma is a literal without variables that
// holds.
inline std::string check_lemma(TermManager& m, const std::vector<const Term*>& clause, const ExternalProof* node)
{
  Replayer r{m, {}, {}, 0, {}, {}, {}, {}};
  const std::string& rule = node->get_name();
  std::vector<const Term*> lits;
  for (const ExternalProof* k : node->get_children()) {
    if (!k->is_term()) return rule + " with a proof inside";
    lits.push_back(k->get_term());
  }
  // The split of an equation names its atoms: the clause is e or not le1 or not le2.
  if (rule == "la-spliteq") {
    if (lits.size() != 3) return "la-spliteq of a wrong shape";
    lits[1] = m.make_not(lits[1]);
    lits[2] = m.make_not(lits[2]);
  }
  std::set<const Term*> named(lits.begin(), lits.end()), given(clause.begin(), clause.end());
  if (named != given) return rule + " names other literals than its clause";
  auto neg = [&](const Term* l) { return m.get_tag(l->symbol) == zolv::SymbolTag::NOT ? l->get_child(0) : m.make_not(l); };
  if (rule == "la-unit") {
    if (lits.size() != 1) return "la-unit of a wrong shape";
    Form f;
    if (r.is_eq(lits[0])) {
      r.eq_form(lits[0], nullptr, f);
      if (!cleaned(f).coeffs.empty()) return "la-unit over variables";
      return (f.k == 0l) == r.is_pos_eq(lits[0]) ? "" : "la-unit that does not hold";
    }
    if (!r.ineq_form(lits[0], f)) return "la-unit of no arithmetic literal";
    if (!cleaned(f).coeffs.empty()) return "la-unit over variables";
    return (QNumber(0l) < f.k || (!f.strict && f.k == 0l)) ? "" : "la-unit that does not hold";
  }
  if (rule == "la-branch-and-bound-lemma" && lits.size() == 2 && !r.is_eq(lits[0]) && !r.is_eq(lits[1])) {
    Form fl, fr;
    if (!r.ineq_form(lits[0], fl) || !r.ineq_form(lits[1], fr) || fl.strict || fr.strict)
      return "branch lemma on no bounds";
    if (!r.integral(fl) || !fl.k.is_integer()) return "branch lemma over no integer form";
    Form sum = fl;
    sum.add(fr, QNumber(1l));
    if (!sum.constant() || !(sum.k == -1l)) return "branch lemma leaves a gap";
    return "";
  }
  if (rule != "la-branch-and-bound-lemma" && rule != "la-spliteq") return "unknown lemma rule " + rule;
  // One positive equality E, the rest the negations of what implies it.
  if (lits.size() < 2 || !r.is_pos_eq(lits[0])) return rule + " without its equation";
  Form e;
  r.eq_form(lits[0], nullptr, e);
  std::vector<Form> bounds, eqs;
  for (std::size_t i = 1; i < lits.size(); ++i) {
    const Term* h = neg(lits[i]);
    Form f;
    if (r.is_pos_eq(h)) {
      r.eq_form(h, nullptr, f);
      eqs.push_back(f);
    } else if (!r.is_eq(h) && r.ineq_form(h, f)) {
      bounds.push_back(rounded(r, f));
    } else {
      return rule + " on a disequality";
    }
  }
  if (bounds.empty()) return in_span(eqs, e) ? "" : rule + ": the equations do not imply its equation";
  if (bounds.size() != 2 || !eqs.empty()) return rule + " of an unchecked shape";
  // 0 <= F0 and 0 <= F1 with F0 = lambda F1 + c over the variables,
  // lambda < 0: F0 - lambda F1 = c, so c < 0 (or c = 0 and a strict side)
  // excludes both, c = 0 fixes F0 at 0, and c > 0 leaves a gap.
  QNumber lambda, mu;
  if (!multiple(bounds[0], bounds[1], lambda, true) || !(lambda < QNumber(0l)))
    return rule + ": its bounds do not meet";
  QNumber c = bounds[0].k - lambda * bounds[1].k;
  if (c < QNumber(0l) || (c == 0l && (bounds[0].strict || bounds[1].strict))) return "";
  if (!(c == 0l)) return rule + ": its bounds leave a gap";
  if (!multiple(e, bounds[0], mu)) return rule + ": its equation is not where the bounds meet";
  return "";
}

// The literals a conflict tree assumes (its branch bounds excepted): the
// theory lemma's clause must hold the negation of each.
inline std::set<const Term*> hypotheses(TermManager& m, const ExternalProof* root)
{
  std::set<const Term*> out, branch;
  std::vector<const ExternalProof*> walk{root};
  std::set<const ExternalProof*> seen;
  auto lit = [&](const ExternalProof* n, std::size_t i) {
    if (i < n->get_arity() && n->get_child(i)->is_term()) out.insert(n->get_child(i)->get_term());
  };
  while (!walk.empty()) {
    const ExternalProof* n = walk.back();
    walk.pop_back();
    if (!seen.insert(n).second || n->is_term()) continue;
    const std::string& name = n->get_name();
    if (name == "la-hyp" || name == "la-neq") lit(n, 0);
    if (name == "la-hyp-eq") lit(n, 1);
    if (name == "la-tight")
      for (std::size_t i = 2; i < n->get_arity(); i += 2) lit(n, i);
    if (name == "la-dioph")
      for (std::size_t i = 1; i < n->get_arity(); i += 2) lit(n, i);
    if (name == "la-branch-and-bound")
      for (std::size_t i : {0u, 2u})
        if (i < n->get_arity() && n->get_child(i)->is_term()) branch.insert(n->get_child(i)->get_term());
    for (const ExternalProof* k : n->get_children()) walk.push_back(k);
  }
  std::set<const Term*> negs;
  for (const Term* l : out)
    if (!branch.count(l))
      negs.insert(m.get_tag(l->symbol) == zolv::SymbolTag::NOT ? l->get_child(0) : m.make_not(l));
  return negs;
}

// What the arithmetic conflict trees of an exported proof used, and each
// tree that does not replay (its text and why).
struct ProofReport {
  int trees = 0, tight = 0, dioph = 0, branch = 0, neq = 0, lemmas = 0;
  std::vector<std::string> failures;
};

// Replays every arithmetic conflict tree under the theory lemmas of root.
inline void replay_proof(TermManager& m, const ExternalProof* root, ProofReport& report)
{
  std::vector<const ExternalProof*> walk{root};
  std::set<const ExternalProof*> seen;
  while (!walk.empty()) {
    const ExternalProof* n = walk.back();
    walk.pop_back();
    if (!n || !seen.insert(n).second || n->is_term()) continue;
    if (n->get_name() == "theory-lemma" && !n->get_children().empty()) {
      const ExternalProof* t = n->get_children().back();
      const std::string rule = t->is_term() ? std::string() : t->get_name();
      if (is_lemma_rule(rule)) {
        std::vector<const Term*> clause;
        for (const ExternalProof* c : n->get_children())
          if (c != t && c->is_term()) clause.push_back(c->get_term());
        std::string why = check_lemma(m, clause, t);
        if (!why.empty()) report.failures.push_back("a lemma does not hold (" + why + ")\n" + tree_text(n));
        ++report.lemmas;
      } else if (rule.rfind("la-", 0) == 0) {
        Used used;
        std::string why = replay(m, t, &used);
        if (why.empty()) {
          std::set<const Term*> clause;
          for (const ExternalProof* c : n->get_children())
            if (c != t && c->is_term()) clause.insert(c->get_term());
          for (const Term* h : hypotheses(m, t))
            if (!clause.count(h)) why = "its clause lacks " + h->to_str() + ", the negation of a hypothesis";
        }
        if (!why.empty()) report.failures.push_back("a " + rule + " tree does not refute (" + why + ")\n" + tree_text(t));
        ++report.trees;
        report.tight += used.tightenings > 0;
        report.dioph += used.diophs > 0;
        report.branch += used.branches > 0;
        report.neq += used.neqs > 0;
      }
    }
    for (const ExternalProof* c : n->get_children()) walk.push_back(c);
  }
}

// The integer options one at a time (the rest at their defaults), for the
// tests that replay conflicts under each.
struct Variant {
  const char* name;
  bool internal_bb;
  int limit;
  int cuts;
  void apply(zolv::Configuration& c) const
  {
    c.theory.la.laz_internal_branch_and_bound = internal_bb;
    c.theory.la.laz_internal_branch_and_bound_limit = limit;
    c.theory.la.laz_cuts_from_proofs_mode = cuts;
  }
};
inline const std::vector<Variant>& integer_variants()
{
  static const std::vector<Variant> v = {{"defaults", true, 1, 2},       {"internal search off", false, 1, 2},
                                         {"branch limit 0", true, 0, 2}, {"branch limit 5", true, 5, 2},
                                         {"cuts off", true, 1, 0},       {"cuts everywhere", true, 1, 1}};
  return v;
}

// Stops a check after a number of polls: branching along an unbounded
// direction need not end.
struct PollLimit : zolv::TerminationTest {
  explicit PollLimit(long n) : left(n) {}
  void operator()() const override
  {
    if (--left < 0) throw terminated("poll limit");
  }
  mutable long left;
};

}  // namespace la_replay
