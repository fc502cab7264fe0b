// Integer conflict proofs of the environment, replayed by a checker of this
// test over the exported arithmetic trees: literals become linear forms read
// from their terms, "la-comb" adds them with non-negative multipliers,
// "la-tight" adds its sources with their multipliers, divides by the
// divisor, checks that the quotient has integral coefficients over integer
// variables and rounds the bound itself, "la-dioph" must be a combination of
// equalities without integer solution, and each tree must sum to a
// contradiction. "la-branch-and-bound" splits on two bounds that leave no
// integer between them, each branch refuted by its child with its bound in
// scope; "la-neq" splits a disequality into its two strict halves, one per
// child. Equalities may enter with either sign, so the checker tries both
// orientations of each equality atom (any choice is sound). Verdicts agree
// with z3 on random integer problems with equalities of non-unit gcds.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "unit/zolv/terms/peer_run.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/env/environment.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/proofmanager.h"

namespace lia_proof_replay {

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

bool term_form(TermManager& m, const Term* t, const QNumber& mult, Form& f)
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
    } else if (tag == zolv::SymbolTag::TIMES && u->get_arity() == 2) {
      if (m.is_number(u->get_child(0)->symbol, &v))
        stack.emplace_back(u->get_child(1), c * v);
      else if (m.is_number(u->get_child(1)->symbol, &v))
        stack.emplace_back(u->get_child(0), c * v);
      else
        return false;
    } else if (u->get_arity() == 0) {
      f.coeffs[u] += c;
    } else {
      return false;
    }
  }
  return true;
}

struct Replayer {
  TermManager& m;
  const std::set<const Term*>& ints;
  std::string why;
  // Orientation bit i for entry i: an equality atom as a half (la-hyp-eq,
  // node null) or as a source of one rounded bound (its la-tight node).
  // The exported literal does not say which of the atom's constraints, and
  // so which orientation, a multiplier applies to; since an equality holds
  // both ways, every choice is sound.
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
  bool eq_form(const Term* lit, const ExternalProof* tight, Form& f)
  {
    const Term* a = atom_of(lit);
    int o = 1;
    for (std::size_t i = 0; i < eq_atoms.size(); ++i)
      if (eq_atoms[i] == std::make_pair(a, tight) && (choice >> i & 1)) o = -1;
    return term_form(m, a->get_child(0), QNumber(static_cast<long>(o)), f) &&
           term_form(m, a->get_child(1), QNumber(static_cast<long>(-o)), f);
  }
  // (<= a b) is 0 <= b - a, its negation 0 < a - b.
  bool ineq_form(const Term* lit, Form& f)
  {
    bool neg = m.get_tag(lit->symbol) == zolv::SymbolTag::NOT;
    const Term* a = atom_of(lit);
    if (a->get_arity() != 2 || m.get_tag(a->symbol) != zolv::SymbolTag::LEQ) return false;
    if (!term_form(m, a->get_child(neg ? 0 : 1), QNumber(1l), f) ||
        !term_form(m, a->get_child(neg ? 1 : 0), QNumber(-1l), f))
      return false;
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
  bool integral(const Form& f) const
  {
    for (auto& [t, a] : f.coeffs)
      if (!(a == 0l) && (!ints.count(t) || !a.is_integer())) return false;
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
      } else if (!is_pos_eq(l->get_term()) || !eq_form(l->get_term(), n, g)) {
        return fail("la-tight source that is no equality");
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
    return true;
  }

  bool dioph(const ExternalProof* n)
  {
    Form s;
    for (std::size_t i = 0; i + 1 < n->get_arity(); i += 2) {
      QNumber c;
      const ExternalProof* l = n->get_child(i + 1);
      Form g;
      if (!number(n->get_child(i), c) || !l->is_term() || !is_pos_eq(l->get_term()) || !eq_form(l->get_term(), nullptr, g))
        return fail("la-dioph of a wrong shape");
      s.add(g, c);
    }
    if (!integral(s)) return fail("la-dioph not integral over integer variables");
    QNumber g(0l);
    for (auto& [t, a] : s.coeffs) g = zolv::gcd(g, a);
    if (g == 0l) return !(s.k == 0l) || fail("la-dioph sums to 0 = 0");
    return !(s.k / g).is_integer() || fail("la-dioph has an integer solution");
  }

  // The form a tree derives; null on failure.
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
      const std::string& name = n->get_name();
      Form f;
      if (name == "la-hyp") {
        if (n->get_arity() != 1 || !n->get_child(0)->is_term() || is_eq(n->get_child(0)->get_term()) ||
            !ineq_form(n->get_child(0)->get_term(), f))
          return fail("la-hyp of no inequality");
        const Term* l = n->get_child(0)->get_term();
        if (branch_lits.count(l) && !scope_lits.count(l)) return fail("branch bound used outside its branch");
      } else if (name == "la-hyp-eq") {
        QNumber sgn;
        if (n->get_arity() != 2 || !number(n->get_child(0), sgn) || !n->get_child(1)->is_term() ||
            !is_eq(n->get_child(1)->get_term()) || !(sgn == 1l || sgn == -1l))
          return fail("la-hyp-eq of no equality");
        const Term* l = n->get_child(1)->get_term();
        Form e;
        if (!eq_form(l, nullptr, e)) return fail("la-hyp-eq of no linear equality");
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
std::string tree_text(const ExternalProof* root)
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

// Replays one arithmetic tree; "" when it refutes, else why not.
std::string replay(TermManager& m, const std::set<const Term*>& ints, const ExternalProof* root)
{
  Replayer r{m, ints, {}, {}, 0, {}, {}, {}, {}};
  std::vector<const ExternalProof*> walk{root};
  std::set<const ExternalProof*> seen;
  while (!walk.empty()) {
    const ExternalProof* n = walk.back();
    walk.pop_back();
    if (!seen.insert(n).second || n->is_term()) continue;
    if (n->get_name() == "la-branch-and-bound")
      for (std::size_t i : {0u, 2u})
        if (n->get_child(i) && n->get_child(i)->is_term()) r.branch_lits.insert(n->get_child(i)->get_term());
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
    if (r.contradiction(root)) return "";
    if (first.empty()) first = r.why;
  }
  return first;
}

// Random conjunctions and disjunctions of integer atoms with equalities whose
// coefficients share factors, in boxes, so that equalities eliminate
// variables and the tightened bounds decide.
struct ReplayGen {
  ReplayGen(TermManager& tm, unsigned seed) : tm(tm), rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  const Term* num(long v) { return tm.make_number(QNumber(v)); }
  const Term* sum(int n, long factor)
  {
    const Term* s = nullptr;
    for (int i = 0; i < n; ++i) {
      long c = pick(-5, 5);
      if (c == 0) c = 1;
      const Term* t = tm.make_times(num(c * factor), vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))]);
      s = s ? tm.make_plus(s, t) : t;
    }
    return s;
  }
  const Term* atom()
  {
    switch (pick(0, 5)) {
      case 0: {
        // x = g*y + c: substituting x leaves bounds on g*y to round.
        const Term* x = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
        const Term* y = vars[static_cast<std::size_t>(pick(0, static_cast<int>(vars.size()) - 1))];
        return tm.make_equal(tm.make_plus(x, tm.make_times(num(-pick(2, 5)), y)), num(pick(-6, 6)));
      }
      case 1: return tm.make_equal(sum(pick(2, 3), pick(1, 4)), num(pick(-12, 12)));
      case 2: return tm.make_not(tm.make_leq(num(pick(-15, 15)), sum(pick(1, 3), 1)));
      case 3: return tm.make_not(tm.make_equal(sum(pick(1, 2), 1), num(pick(-4, 4))));

      default: return tm.make_leq(sum(pick(1, 3), pick(1, 3)), num(pick(-15, 15)));
    }
  }
  // x_i = g*(y + z) + c for the first variables, and narrow two-sided
  // bounds on sums of them: rationally feasible, often not over integers.
  const Term* gcd_problem()
  {
    vars.clear();
    int n = pick(4, 7), e = n / 2;
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    long g = pick(2, 3);
    auto free_var = [&]() { return vars[static_cast<std::size_t>(pick(e, n - 1))]; };
    const Term* f = nullptr;
    for (int i = 0; i < e; ++i) {
      const Term* rhs = tm.make_plus(tm.make_times(num(-g), free_var()), tm.make_times(num(-g), free_var()));
      const Term* q = tm.make_equal(tm.make_plus(vars[static_cast<std::size_t>(i)], rhs), num(pick(-4, 4)));
      f = f ? tm.make_and(f, q) : q;
    }
    for (int i = 0, c = pick(1, 3); i < c; ++i) {
      const Term* s = vars[static_cast<std::size_t>(pick(0, e - 1))];
      if (pick(0, 1)) s = tm.make_plus(s, vars[static_cast<std::size_t>(pick(0, e - 1))]);
      long lo = pick(-6, 6);
      const Term* b = tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + pick(0, 1))));
      // A disequality at the low end: the split's halves decide.
      if (pick(0, 2) == 0) b = tm.make_and(b, tm.make_not(tm.make_equal(s, num(lo))));
      f = tm.make_and(f, pick(0, 3) ? b : tm.make_or(b, atom()));
    }
    return f;
  }
  // Rational sums in narrow boxes with disequalities kept whole, so that
  // the simplex splits them into their strict halves.
  const Term* neq_problem()
  {
    vars.clear();
    int n = pick(2, 4);
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("r" + std::to_string(i), tm.get_real_type())));
    const Term* f = nullptr;
    for (int i = 0, c = pick(1, 3); i < c; ++i) {
      const Term* s = sum(pick(1, 2), 1);
      long lo = pick(-4, 4);
      const Term* q = tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + pick(0, 1) * pick(0, 1))));
      const Term* d = pick(0, 1) ? s : sum(pick(1, 2), 1);
      q = tm.make_and(q, tm.make_not(tm.make_equal(d, num(d == s ? lo : pick(-3, 3)))));
      if (pick(0, 2) == 0) q = tm.make_or(q, tm.make_leq(sum(pick(1, 3), 1), num(pick(-6, 6))));
      f = f ? tm.make_and(f, q) : q;
    }
    return f;
  }
  // With a slab every variable is boxed, so that branching ends.
  const Term* problem(bool slab)
  {
    vars.clear();
    int n = pick(2, 6);
    for (int i = 0; i < n; ++i)
      vars.push_back(tm.make_constant(tm.make_symbol("x" + std::to_string(i), tm.get_int_type())));
    const Term* f = atom();
    if (slab) {
      // g*m < S < g*(m+1) for S a sum of multiples of g: rationally
      // feasible, integrally not, left to branching.
      long g = pick(2, 4), lo = g * pick(-3, 3) + 1;
      const Term* s = sum(2, g);
      f = tm.make_and(f, tm.make_and(tm.make_leq(num(lo), s), tm.make_leq(s, num(lo + g - 2))));
    }
    for (int i = 0, c = pick(1, 4); i < c; ++i) f = tm.make_and(f, atom());
    for (int i = 0, c = pick(0, 2); i < c; ++i) f = tm.make_and(f, tm.make_or(atom(), atom()));
    for (const Term* v : vars)
      if (slab || pick(0, 2) != 0) {
        long b = pick(3, 40);
        f = tm.make_and(f, tm.make_and(tm.make_leq(num(-b), v), tm.make_leq(v, num(b))));
      }
    return f;
  }
  TermManager& tm;
  std::mt19937 rng;
  std::vector<const Term*> vars;
};

std::string smt2_of(TermManager& tm, const Term* f)
{
  std::ostringstream out;
  zolv::SmtLib2TermPrinterNoDefines(&tm, nullptr, "QF_LIA", "").print_formula(out, f);
  std::istringstream in(out.str());
  std::string body;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("(set-", 0) != 0) body += l + "\n";
  return body;
}

TEST(LiaProofReplay, TighteningAndConflictProofsReplayAndVerdictsAgreeWithZ3)
{
  std::string z3 = zolv_test::find_program("z3");
  TermManager tm;
  ReplayGen gen(tm, 8011);
  const int problems = std::getenv("QORVY_SWEEPS") ? 2250 : 225;
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> texts, ours;
  int tight_trees = 0, neq_trees = 0, bb_trees = 0;
  for (int k = 0; k < problems; ++k) {
    const Term* f = k % 3 == 2 ? gen.neq_problem() : k % 3 ? gen.gcd_problem() : gen.problem(k / 3 % 2);
    std::set<const Term*> ints;
    if (k % 3 != 2) ints.insert(gen.vars.begin(), gen.vars.end());
    zolv::Configuration cfg;
    cfg.theory.la.split_rat_eq = false;
    // Deeper internal branching every other round.
    if (k / 3 % 2) cfg.theory.la.laz_internal_branch_and_bound_limit = 4;
    cfg.proof_generation = true;
    cfg.random_seed = 17 + k;
    // Left to the arithmetic: the top level would solve the equalities.
    cfg.preprocessor.simplification = 0;
    cfg.preprocessor.toplevel_propagation = false;
    zolv::Environment env(&cfg, &tm);
    env.assert_formula(f);
    int r = env.check();
    ASSERT_GE(r, 0);
    const std::string text = smt2_of(tm, f);
    texts.push_back(text);
    ours.push_back(r == 1 ? "sat" : "unsat");
    script += "(push 1)\n" + text + "(check-sat)\n(pop 1)\n";
    if (r != 0) continue;
    zolv::proof::Proof* p = env.get_dpll_solver()->get_unsat_proof();
    if (!p) continue;  // decided without a search
    zolv::ProofManager pm(env.get_theory_manager(), env.get_dpll_solver(), p);
    ExternalProof* root = pm.get();
    ASSERT_NE(root, nullptr) << text;
    std::vector<ExternalProof*> walk{root};
    std::set<ExternalProof*> seen;
    while (!walk.empty()) {
      ExternalProof* n = walk.back();
      walk.pop_back();
      if (!n || !seen.insert(n).second || n->is_term()) continue;
      if (n->get_name() == "theory-lemma" && !n->get_children().empty()) {
        ExternalProof* t = n->get_children().back();
        const std::string rule = t->is_term() ? std::string() : t->get_name();
        // Lemmas rather than conflicts: the clause itself is the content.
        static const std::set<std::string> lemmas{"la-spliteq", "la-unit", "la-branch-and-bound-lemma"};
        if (rule.rfind("la-", 0) == 0 && !lemmas.count(rule)) {
          bool has_tight = false, has_neq = false, has_bb = false;
          std::vector<const ExternalProof*> w{t};
          std::set<const ExternalProof*> s2;
          while (!w.empty()) {
            const ExternalProof* q = w.back();
            w.pop_back();
            if (!s2.insert(q).second || q->is_term()) continue;
            has_tight = has_tight || q->get_name() == "la-tight";
            has_neq = has_neq || q->get_name() == "la-neq";
            has_bb = has_bb || q->get_name() == "la-branch-and-bound";
            for (const ExternalProof* c : q->get_children()) w.push_back(c);
          }
          tight_trees += has_tight;
          neq_trees += has_neq;
          bb_trees += has_bb;
          std::string why = replay(tm, ints, t);
          EXPECT_EQ(why, "") << "problem " << k << ", a " << rule << " tree does not refute\n"
                             << tree_text(t) << text;
        }
      }
      for (ExternalProof* c : n->get_children()) walk.push_back(c);
    }
  }
  // Tightening, disequality splits and branches took part in real conflicts.
  EXPECT_GT(tight_trees, 0);
  EXPECT_GT(neq_trees, 0);
  EXPECT_GT(bb_trees, 0);
  std::printf("replayed trees with tightening %d, disequality splits %d, branches %d\n", tight_trees, neq_trees,
              bb_trees);
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";
  std::vector<std::string> lines = zolv_test::run_script(z3, {"-smt2", "-T:20"}, script);
  ASSERT_EQ(lines.size(), texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) EXPECT_EQ(lines[k], ours[k]) << texts[k];
}

}  // namespace lia_proof_replay

namespace lia_proof_replay {

// Hand-built trees over 1 <= 2x <= 1 (branch on x) and 0 <= x <= 0 with
// x != 0 (split the disequality): the sound ones replay, each alteration
// is refused.
struct HandTrees {
  TermManager tm;
  std::vector<std::unique_ptr<ExternalProof>> store;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
  const Term* num(long v) { return tm.make_number(QNumber(v)); }
  ExternalProof* leaf(const Term* t) { return keep("", {}, t); }
  ExternalProof* keep(const std::string& n, std::vector<ExternalProof*> c, const Term* t = nullptr)
  {
    store.push_back(std::make_unique<ExternalProof>(store.size(), n, std::move(c), t));
    return store.back().get();
  }
  ExternalProof* hyp(const Term* l) { return keep("la-hyp", {leaf(l)}); }
  ExternalProof* half(long sign, const Term* l) { return keep("la-hyp-eq", {leaf(num(sign)), leaf(l)}); }
  ExternalProof* comb(long c1, ExternalProof* a, long c2, ExternalProof* b)
  {
    return keep("la-comb", {leaf(num(c1)), a, leaf(num(c2)), b});
  }
  const Term* two_x() { return tm.make_times(num(2), x); }
  // right_bound is k in k <= x for the right branch; 1 is sound.
  ExternalProof* branch(long right_bound, bool right_uses_left, const std::string& name = "la-branch-and-bound")
  {
    const Term* le = tm.make_leq(x, num(0));
    const Term* ge = tm.make_leq(num(right_bound), x);
    ExternalProof* left = comb(1, hyp(tm.make_leq(num(1), two_x())), 2, hyp(le));
    ExternalProof* right = right_uses_left ? left : comb(1, hyp(tm.make_leq(two_x(), num(1))), 2, hyp(ge));
    return keep(name, {leaf(le), left, leaf(ge), right});
  }
  // second_sign is the sign of the second child's half; -1 is sound.
  ExternalProof* neq(long second_sign, bool same_child)
  {
    const Term* d = tm.make_not(tm.make_equal(x, num(0)));
    ExternalProof* a = comb(1, half(1, d), 1, hyp(tm.make_leq(x, num(0))));
    ExternalProof* b = comb(1, half(second_sign, d), 1, hyp(tm.make_leq(num(0), x)));
    return keep("la-neq", {leaf(d), a, same_child ? a : b});
  }
};

TEST(LiaProofReplay, HandAlteredBranchAndDisequalityTreesAreRefused)
{
  struct Case {
    const char* what;
    bool sound;
    bool integers;
    std::function<ExternalProof*(HandTrees&)> tree;
  };
  const std::vector<Case> cases = {
      {"sound branch", true, true, [](HandTrees& h) { return h.branch(1, false); }},
      {"branch leaving x = 1 uncovered", false, true, [](HandTrees& h) { return h.branch(2, false); }},
      {"left bound used in the right branch", false, true, [](HandTrees& h) { return h.branch(1, true); }},
      {"branch over a rational", false, false, [](HandTrees& h) { return h.branch(1, false); }},
      {"unknown rule", false, true, [](HandTrees& h) { return h.branch(1, false, "la-branch"); }},
      {"sound disequality split", true, true, [](HandTrees& h) { return h.neq(-1, false); }},
      {"both children on one half", false, true, [](HandTrees& h) { return h.neq(1, false); }},
      {"one child for both halves", false, true, [](HandTrees& h) { return h.neq(-1, true); }},
      {"half outside its split", false, true,
       [](HandTrees& h) {
         const Term* d = h.tm.make_not(h.tm.make_equal(h.x, h.num(0)));
         return h.comb(1, h.half(1, d), 1, h.hyp(h.tm.make_leq(h.x, h.num(0))));
       }},
  };
  for (const Case& c : cases) {
    HandTrees h;
    ExternalProof* t = c.tree(h);
    std::set<const Term*> ints;
    if (c.integers) ints.insert(h.x);
    std::string why = replay(h.tm, ints, t);
    if (c.sound)
      EXPECT_EQ(why, "") << c.what << "\n" << tree_text(t);
    else
      EXPECT_NE(why, "") << c.what << "\n" << tree_text(t);
  }
}

}  // namespace lia_proof_replay
