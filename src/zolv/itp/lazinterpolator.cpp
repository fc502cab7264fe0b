// The integer rules of the arithmetic interpolator: tightening proofs (with
// floor terms, or by enumerating the tightening variables' values under
// modular constraints), equality substitution, branch-and-bound lemmas and
// internal branch-and-bound trees.
#include "zolv/itp/lainterpolator.h"

#include "zolv/terms/termmanager.h"
#include "zolv/theory/la/lazproof.h"

namespace zolv::la {

namespace {

bool b_colorable(int s) { return itp::TheoryClassifier::is_B_colorable(s); }
bool a_colorable(int s) { return itp::TheoryClassifier::is_A_colorable(s); }

// The result, -1, 0 or 1, is multiplied by f in the tightening handlers to pick the side that
// get_as_rhs is asked for.
int sign_of(const QNumber& q) { return q < QNumber(0l) ? -1 : q == 0l ? 0 : 1; }

// Computes e += c * e2 in place. An epsilon coefficient is scaled along with the ordinary
// variables, so strictness survives the summation.
void add_scaled(Equation& e, const QNumber& c, const Equation& e2)
{
  for (const Equation::VarCoeff& vc : e2.coeffs()) e.add_var(c * vc.coeff, vc.var);
  if (const QNumber* k = e2.get_constant()) e.add_const(c * *k);
}

QNumber constant_of(const Equation& e) { return e.get_constant() ? *e.get_constant() : QNumber(0l); }

}  // namespace

// S := (S - k) / d + floor(k / d)
void Interpolator::tighten(Equation& s, const QNumber& d)
{
  // A zero divisor leaves S as it is. Otherwise the constant is taken out before the division, so
  // that only the constant is rounded: 6x - 7 with d = 3 becomes 2x + floor(-7/3), that is 2x - 3.
  if (d == 0l) return;
  QNumber k = constant_of(s);
  s.add_const(k.neg());
  s.mult(QNumber(1l) / d);
  QNumber f = (k / d).floor();
  if (!(f == 0l)) s.add_const(f);
}

// Sums the sources of a tightening step three ways: total holds everything, a the A share and b
// the B share. Which of them becomes the cached partial interpolant depends on which sides
// contributed and on whether the sums use common symbols only. The last source has the implicit
// multiplier 1; the earlier ones take theirs from p->multipliers.
void Interpolator::handle_tightproof(laz::LaZTighteningProof* p, hsh::HashSet<const Term*>& bvars)
{
  proof_stack.pop_back();
  if (p->sources.empty()) throw error("unknown constraint in LaHyp");
  int cn = p->sources.back();
  TheoryLit ln = to_lit(cn);
  if (ln == tlit_Undef) throw error("unknown constraint in LaHyp");
  LinearTerm ltn = linear_of(cn);
  // f is the direction of the tightened constraint: -1 for <=, 1 for >= and 0 for the remaining
  // operator. The other sources are oriented relative to it.
  int f = ltn.op_ == LinearTerm::LE ? -1 : ltn.op_ == LinearTerm::GE ? 1 : 0;
  // total is accumulated in place below, so it starts as a copy and the equation returned by
  // get_as_rhs stays unchanged.
  Equation* total = own(get_as_rhs(cn, f)->new_copy());
  Equation* a = own(new Equation());
  Equation* b = own(new Equation());
  bool all_a, all_b;
  int s = classify(ln.atom());
  // B is tested before A, so a source whose atom is common to both sides counts as B.
  if (b_colorable(s)) {
    add_scaled(*b, QNumber(1l), *total);
    collect_vars(ln.atom(), bvars);
    all_b = true;
    all_a = false;
  } else if (a_colorable(s)) {
    add_scaled(*a, QNumber(1l), *total);
    all_a = true;
    all_b = false;
  } else {
    throw error("AB-mixed term in LaHyp");
  }
  for (std::size_t i = 0; i + 1 < p->sources.size(); ++i) {
    const QNumber& k = i < p->multipliers.size() ? p->multipliers[i] : QNumber(0l);
    TheoryLit l = to_lit(p->sources[i]);
    if (l == tlit_Undef) throw error("unknown constraint in LaHyp");
    // A negative multiplier flips the requested side and the weight is then its absolute value.
    // With f = -1 and k = -2 the source is fetched for side 1 and added with weight 2.
    Equation* r = get_as_rhs(p->sources[i], sign_of(k) * f);
    QNumber w = k.abs();
    add_scaled(*total, w, *r);
    int si = classify(l.atom());
    if (b_colorable(si)) {
      add_scaled(*b, w, *r);
      collect_vars(l.atom(), bvars);
      all_a = false;
    } else if (a_colorable(si)) {
      add_scaled(*a, w, *r);
      all_b = false;
    } else {
      throw error("AB-mixed term in LaHyp");
    }
  }
  CoeffList& out = store_in_cache(p);
  // With B sources only, A contributes nothing and the partial interpolant is the zero equation.
  // The cache entry points at the member zero itself, not at a copy.
  if (all_b) {
    out.emplace_back(nullptr, &zero);
    return;
  }
  if (all_a) {
    tighten(*total, p->divisor);
    out.emplace_back(nullptr, total);
    return;
  }
  // True if each variable other than epsilon maps to a term that both A and B may use. A variable
  // without a term makes the sum not common.
  auto common = [&](const Equation& e) {
    for (const Equation::VarCoeff& vc : e.coeffs()) {
      if (vc.var == epsilon_var) continue;
      const Term* t = mapper->to_term(vc.var);
      if (!t) return false;
      int st = classifier->classify(t, false);
      if (!(b_colorable(st) && a_colorable(st))) return false;
    }
    return true;
  };
  // No variable local to one side is left, so the whole sum can be tightened directly without a
  // tightening variable. Since total still includes B's share, that share is recorded in
  // laz_b_sums.
  if (common(*total) && common(*b)) {
    tighten(*total, p->divisor);
    out.emplace_back(nullptr, total);
    laz_b_sums.push_back(b);
    return;
  }
  if (!(p->divisor == 0l)) {
    const QNumber& d = p->divisor;
    QNumber k = constant_of(*total);
    // r is the distance by which the floor moves the constant, and it bounds the tightening
    // variable. For k = -7 and d = 3 the floor is -3, so r = |-9 + 7| = 2 and expand_tvars will
    // try 0, 1 and 2.
    QNumber r = (d * (k / d).floor() - k).abs();
    auto& slot = laz_tvars[p->fresh_var];
    slot.first = r;
    // The A sum must be copied before fresh_var is added and the division is done:
    // build_laz_mod_eq_pattern later turns this copy into a congruence and throws on a variable
    // that has no term.
    slot.second = own(a->new_copy());
    a->add_var(QNumber(-1l), p->fresh_var);
    a->mult(QNumber(1l) / d);
  }
  out.emplace_back(nullptr, a);
}

// Alternative to handle_tightproof that puts the rounding into an explicit floor term instead of a
// tightening variable. Only total and the A share are needed, so B sources affect the result
// solely through the gcd of total's coefficients.
void Interpolator::handle_tightproof_floor(laz::LaZTighteningProof* p, hsh::HashSet<const Term*>& bvars)
{
  (void)bvars;
  proof_stack.pop_back();
  if (p->sources.empty()) throw error("unknown constraint in LaZTighteningProof");
  int cn = p->sources.back();
  TheoryLit ln = to_lit(cn);
  if (ln == tlit_Undef) throw error("unknown constraint in LaZTighteningProof");
  LinearTerm ltn = linear_of(cn);
  int f = ltn.op_ == LinearTerm::LE ? -1 : ltn.op_ == LinearTerm::GE ? 1 : 0;
  Equation* total = own(get_as_rhs(cn, f)->new_copy());
  Equation* a = own(new Equation());
  // B first, as for hypotheses: an atom of common symbols (a split's or a
  // lemma's) is B's everywhere in the proof, or the parts do not add up.
  int s = classify(ln.atom());
  if (b_colorable(s)) {
  } else if (a_colorable(s)) {
    add_scaled(*a, QNumber(1l), *total);
  } else {
    throw error("AB-mixed term in LaHyp");
  }
  for (std::size_t i = 0; i + 1 < p->sources.size(); ++i) {
    const QNumber& k = i < p->multipliers.size() ? p->multipliers[i] : QNumber(0l);
    TheoryLit l = to_lit(p->sources[i]);
    if (l == tlit_Undef) throw error("unknown constraint in LaZTighteningProof");
    Equation* r = get_as_rhs(p->sources[i], sign_of(k) * f);
    QNumber w = k.abs();
    add_scaled(*total, w, *r);
    int si = classify(l.atom());
    if (b_colorable(si)) {
    } else if (a_colorable(si)) {
      add_scaled(*a, w, *r);
    } else {
      throw error("AB-mixed term in LaHyp");
    }
  }
  // The divisor used here is the gcd of total's coefficients, not p->divisor. Epsilon is left out
  // because it is no integer variable.
  QNumber g(0l);
  for (const Equation::VarCoeff& vc : total->coeffs())
    if (vc.var != epsilon_var) g = gcd(g, vc.coeff);
  CoeffList& out = store_in_cache(p);
  if (g == 0l) {
    // No variable left: the bound is a constant fact, true or false by
    // its value; nothing to divide.
    out.emplace_back(nullptr, a);
    return;
  }
  SimplificationsScope off(mgr, false);
  Equation* m = own(new Equation());
  std::vector<std::pair<QNumber, const Term*>> floor_args;
  QNumber l(1l);
  for (const Equation::VarCoeff& vc : a->coeffs()) {
    if (vc.var == epsilon_var) {
      m->add_var(vc.coeff, vc.var);
      continue;
    }
    // Each A coefficient is divided by g. A fractional quotient on a term B may use moves into the
    // floor; the others stay outside. With g = 2, 2x + 3y + 5 and y common, x keeps coefficient 1
    // and the result is x + floor((3y + 5) / 2).
    QNumber q = vc.coeff / g;
    const Term* t = mapper->to_term(vc.var);
    if (t && b_colorable(classifier->classify(t, false)) && !q.is_integer()) {
      floor_args.emplace_back(q, t);
      l = lcm(l, q.get_den());
    } else {
      m->add_var(q, vc.var);
    }
  }
  QNumber k = constant_of(*a);
  // Without floor arguments the constant is simply rounded down. Otherwise an integral quotient
  // can stay outside the floor unchanged, while a fractional one has to be rounded together with
  // the other arguments.
  if (floor_args.empty()) {
    if (!(k == 0l)) {
      QNumber fk = (k / g).floor();
      if (!(fk == 0l)) m->add_const(fk);
    }
  } else if (!(k == 0l)) {
    QNumber kg = k / g;
    if (kg.is_integer()) {
      m->add_const(kg);
    } else {
      floor_args.emplace_back(kg, nullptr);
      l = lcm(l, kg.get_den());
    }
  }
  if (!floor_args.empty()) {
    const Term* sum = nullptr;
    // Multiplying by l, the lcm of the denominators, gives integer coefficients in the sum; the
    // factor 1/l under the floor restores the value.
    for (const auto& [q, t] : floor_args) {
      const Term* n = mgr->make_number(q * l);
      const Term* prod = t ? mgr->make_times(n, t) : n;
      sum = sum ? mgr->make_plus(sum, prod) : prod;
    }
    const Term* fl = mgr->make_floor(mgr->make_times(mgr->make_number(QNumber(1l) / l), sum));
    // The floor term enters the linear equation as a single opaque variable supplied by the
    // mapper.
    m->add_var(QNumber(1l), mapper->get_fake_variable(fl));
  }
  out.emplace_back(nullptr, m);
}

// Scales r to integer coefficients with gcd 1 and returns the factor, which
// build_laz_tight_subterm must also apply to the tightening variables' share. For 2/3 x + 4/3 y, l
// = 3 and g = 2, so the factor is 3/2 and the result x + 2y. The factor is positive, so the
// direction of the inequality holds.
Interpolator::LaZLeqPattern Interpolator::build_laz_leq_pattern(Equation& r, bool strict)
{
  QNumber l(1l);
  for (const Equation::VarCoeff& vc : r.coeffs()) l = lcm(l, vc.coeff.get_den());
  QNumber g(0l);
  for (const Equation::VarCoeff& vc : r.coeffs()) g = gcd(g, vc.coeff * l);
  QNumber s(1l);
  if (!(g == 0l)) {
    s = l / g;
    r.mult(s);
  }
  return {build_leq_term(r, false), s, strict};
}

// Prepares the congruence obtained by eliminating the variables that B may not use: over the
// integers their sum ranges over the multiples of the gcd of their coefficients. For 6x + 4y + 5
// with x local to A, the term is 4y, the modulus 6, the divisor 2 and the offset -5. With no such
// variable the modulus is 0 and the relation is plain equality.
Interpolator::LaZModEqPattern Interpolator::build_laz_mod_eq_pattern(Equation& e)
{
  LaZModEqPattern p;
  QNumber l(1l);
  for (const Equation::VarCoeff& vc : e.coeffs()) l = lcm(l, vc.coeff.get_den());
  if (!(l == 1l)) e.mult(l);
  QNumber div(0l), ga(0l);
  const Term* sum = nullptr;
  {
    SimplificationsScope off(mgr, false);
    for (const Equation::VarCoeff& vc : e.coeffs()) {
      const Term* t = mapper->to_term(vc.var);
      if (!t) throw error("unknown variable in LA(Z) Equation");
      div = gcd(div, vc.coeff);
      if (b_colorable(classifier->classify(t, false))) {
        const Term* prod = mgr->make_times(mgr->make_number(vc.coeff), t);
        sum = sum ? mgr->make_plus(sum, prod) : prod;
      } else {
        ga = gcd(ga, vc.coeff);
      }
    }
  }
  p.term = sum ? sum : mgr->make_number(0);
  p.divisor = div;
  p.offset = constant_of(e).neg();
  p.symbol = ga == 0l ? mgr->make_equality_symbol(mgr->get_int_type()) : mgr->make_int_modular_congruence_symbol(ga);
  p.scale = l;
  p.modulus = ga;
  return p;
}

// Advances the values like an odometer whose last position moves fastest, each position running
// from 0 up to its bound inclusive. Bounds 1 and 2 give six assignments. On false all values have
// wrapped back to 0.
bool Interpolator::get_laz_next_tvar_values(TightValues& values)
{
  for (std::size_t i = values.size(); i-- > 0;) {
    const QNumber& bound = laz_tvars[values[i].first].first;
    if (values[i].second.second < bound) {
      values[i].second.second += 1l;
      return true;
    }
    values[i].second.second = QNumber(0l);
  }
  return false;
}

// Builds the disjunct for one assignment: the congruences joined with the bound. A null result
// means that the assignment cannot be met and adds no disjunct. patterns[i] must belong to
// values[i].
const Term* Interpolator::build_laz_tight_subterm(const LaZLeqPattern& leq,
                                                  const std::vector<LaZModEqPattern>& patterns,
                                                  const TightValues& values)
{
  SimplificationsScope off(mgr, false);
  QNumber sigma(0l);
  for (const auto& [var, cv] : values) sigma += cv.first * cv.second;
  const Term* c = nullptr;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const QNumber& v = values[i].second.second;
    // A value that has reached its bound carries no congruence; only the smaller values do.
    if (!(v < laz_tvars[values[i].first].first)) continue;
    const LaZModEqPattern& p = patterns[i];
    QNumber t = v * p.scale + p.offset;
    // An equation whose coefficients share a divisor has integer solutions only if that divisor
    // divides the right side. With divisor 2, scale 1 and offset -5, the value 0 gives t = -5 and
    // is dropped, while 1 gives -4 and is kept.
    if (p.divisor == 0l) {
      if (!(t == 0l)) return nullptr;
    } else if (!p.divisor.divides(t)) {
      return nullptr;
    }
    QNumber pv;
    // No term usable by B is left, so the relation is decided here on the constants alone.
    if (mgr->is_number(p.term->get_symbol(), &pv) && pv == 0l) {
      bool holds = p.modulus == 0l ? t == 0l : p.modulus.divides(t);
      if (!holds) return nullptr;
      continue;
    }
    const Term* rel = mgr->make_term(p.symbol, {p.term, mgr->make_number(t)});
    c = c ? mgr->make_and(c, rel) : rel;
  }
  // The condition 0 <= rest + sigma is moved to -sigma * scale <= scaled rest. A coefficient of
  // -1/3 with value 2 and scale 3 gives x = 2.
  QNumber x = (sigma * leq.scale).neg();
  QNumber tv;
  const Term* bound;
  if (mgr->is_number(leq.term->get_symbol(), &tv))
    bound = (leq.strict ? x < tv : x <= tv) ? mgr->make_true() : mgr->make_false();
  else if (leq.strict)
    bound = mgr->make_not(mgr->make_leq(leq.term, mgr->make_number(x)));
  else
    bound = mgr->make_leq(mgr->make_number(x), leq.term);
  return c ? mgr->make_and(c, bound) : bound;
}

// Replaces the tightening variables in f by a disjunction over their possible values. The number
// of assignments is the product of the individual ranges, so large bounds make the formula grow
// quickly.
const Term* Interpolator::expand_tvars(const Equation& f)
{
  TightValues values;
  Equation rest;
  // A strict sum (a strict source's epsilon left in it) keeps its
  // strictness in the bound; the epsilon is no arithmetic term.
  bool strict = false;
  for (const Equation::VarCoeff& vc : f.coeffs()) {
    if (vc.var == epsilon_var)
      strict = vc.coeff < QNumber(0l);
    else if (laz_tvars.find(vc.var) != laz_tvars.end())
      values.push_back({vc.var, {vc.coeff, QNumber(0l)}});
    else
      rest.add_var(vc.coeff, vc.var);
  }
  if (const QNumber* k = f.get_constant()) rest.add_const(*k);
  if (values.empty()) return build_leq_term(f, true);
  LaZLeqPattern leq = build_laz_leq_pattern(rest, strict);
  std::vector<LaZModEqPattern> patterns;
  for (const auto& v : values) patterns.push_back(build_laz_mod_eq_pattern(*laz_tvars[v.first].second));
  const Term* result = nullptr;
  // The body runs before the first advance because the all-zero assignment is itself a case.
  do {
    const Term* t = build_laz_tight_subterm(leq, patterns, values);
    if (t) result = result ? mgr->make_or(result, t) : t;
  } while (get_laz_next_tvar_values(values));
  if (!result) throw error("no LA(Z) interpolant");
  return result;
}

// Adds up the A constraints of an equality substitution proof, weighted by their multipliers, and
// turns the sum into a formula without A-local variables. Proofs with no A part give true, those
// with only A constraints give false.
const Term* Interpolator::get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p)
{
  if (p->constraints.empty()) return mgr->make_true();
  QNumber l(1l);
  Equation s;
  bool any_a = false, all_a = true;
  for (std::size_t i = 0; i < p->constraints.size(); ++i) {
    const QNumber& k = i < p->multipliers.size() ? p->multipliers[i] : QNumber(1l);
    l = lcm(l, k.get_den());
    TheoryLit lit = to_lit(p->constraints[i]);
    if (lit == tlit_Undef) throw error("unknown constraint in LaZEqSubProof");
    if (a_colorable(classify(lit.atom()))) {
      Equation* r = get_as_rhs(p->constraints[i], k < QNumber(0l) ? -1 : 1);
      add_scaled(s, k.abs(), *r);
      any_a = true;
    } else {
      all_a = false;
    }
  }
  if (!any_a) return mgr->make_true();
  if (all_a) return mgr->make_false();
  bool integral = true;
  for (const Equation::VarCoeff& vc : s.coeffs()) integral = integral && vc.coeff.is_integer();
  // The whole equation is multiplied by the common denominator, which keeps its solutions and
  // makes the coefficients usable for the gcd.
  if (!integral) s.mult(l);
  return build_laz_mod_eq_term(s);
}

// Reads s as the equation s = 0 and eliminates the variables B may not use by taking it modulo the
// gcd of their coefficients. For 6x + 3y - 10 with x local to A, m = 10 and g = 6, which gives 3y
// congruent to 4 modulo 6.
const Term* Interpolator::build_laz_mod_eq_term(const Equation& s)
{
  const Term* sum = nullptr;
  QNumber g(0l);
  {
    SimplificationsScope off(mgr, false);
    for (const Equation::VarCoeff& vc : s.coeffs()) {
      const Term* t = mapper->to_term(vc.var);
      if (!t) throw error("unknown variable in LA(Z) Equation");
      if (b_colorable(classifier->classify(t, false))) {
        const Term* prod = mgr->make_times(mgr->make_number(vc.coeff), t);
        sum = sum ? mgr->make_plus(sum, prod) : prod;
      } else {
        g = gcd(g, vc.coeff);
      }
    }
  }
  QNumber m = constant_of(s).neg();
  if (sum && !(g == 0l)) {
    QNumber q, r;
    m.divmod(g, q, r);
    return mgr->make_int_modular_congruence(g, sum, mgr->make_number(r));
  }
  if (sum) return mgr->make_equal(sum, mgr->make_number(m));
  // Only constants remain: without variables the equation says m = 0, otherwise it is solvable
  // exactly when g divides m.
  if (g == 0l) return m == 0l ? mgr->make_true() : mgr->make_false();
  return g.divides(m) ? mgr->make_true() : mgr->make_false();
}

// Interpolates a clause of up to three literals, where tlit_Undef marks an unused slot. With so
// few literals a mixed clause has a single literal on one of its sides, so one literal or its
// negation suffices.
const Term* Interpolator::get_interpolant_from_laz_bb_lemma(TheoryLit l1, TheoryLit l2, TheoryLit l3, const char* what)
{
  std::vector<TheoryLit> lits;
  for (TheoryLit l : {l1, l2, l3})
    if (l != tlit_Undef) lits.push_back(l);
  std::vector<bool> is_a;
  for (TheoryLit l : lits) {
    // B first, as for hypotheses: a common literal belongs to the side
    // McMillan's labelling gives it (the inverse mode flips it to A).
    int s = classify(l.atom());
    if (b_colorable(s))
      is_a.push_back(false);
    else if (a_colorable(s))
      is_a.push_back(true);
    else
      throw error(std::string("AB-mixed term in ") + what);
  }
  std::size_t na = 0;
  for (bool a : is_a) na += a;
  auto lit_term = [this](TheoryLit l) { return l.is_negated() ? mgr->make_not(l.atom()) : l.atom(); };
  if (na == 0) return mgr->make_true();
  if (na == lits.size()) return mgr->make_false();
  // The clause's A literals, negated, form the A side; its B literals
  // the B side. One A literal: its negation; one B literal: itself.
  if (na == 1) {
    for (std::size_t i = 0; i < lits.size(); ++i)
      if (is_a[i]) return mgr->make_not(lit_term(lits[i]));
  }
  for (std::size_t i = 0; i < lits.size(); ++i)
    if (!is_a[i]) return lit_term(lits[i]);
  return mgr->make_true();
}

// Builds the atom for branch constraint c from its linear term and stores it in bb_tlits. Only <=
// and >= produce an entry.
void Interpolator::map_laz_bb_tlit(int c, const LinearTerm& lt)
{
  const Term* sigma = mgr->make_number(0);
  for (const Equation::VarCoeff& vc : lt.eq_.coeffs()) {
    const Term* t = mapper->to_term(vc.var);
    if (!t) throw error("unknown variable in LA(Z) Equation");
    sigma = mgr->make_plus(sigma, mgr->make_times(mgr->make_number(vc.coeff), t));
  }
  const Term* k = mgr->make_number(lt.constant_);
  if (lt.op_ == LinearTerm::LE)
    bb_tlits[c] = mgr->make_leq(sigma, k);
  else if (lt.op_ == LinearTerm::GE)
    bb_tlits[c] = mgr->make_leq(k, sigma);
}

// Walks the branch-and-bound tree in post-order with an explicit stack instead of recursion. An
// inner node is seen once to schedule its children and again to combine their interpolants; done
// lets a shared subproof be computed once.
const Term* Interpolator::do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root)
{
  std::map<const proof::Proof*, const Term*> done;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    if (done.count(p)) {
      stack.pop_back();
      continue;
    }
    auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(p);
    if (!bb) {
      stack.pop_back();
      done[p] = do_get_interpolant(p);
      continue;
    }
    bool missing = false;
    if (!done.count(bb->right_proof)) stack.push_back(bb->right_proof), missing = true;
    if (!done.count(bb->left_proof)) stack.push_back(bb->left_proof), missing = true;
    if (missing) {
      // Both branch atoms are registered before either child is processed, and the node stays on
      // the stack for its second visit.
      map_laz_bb_tlit(bb->left_constraint, bb->left_term);
      map_laz_bb_tlit(bb->right_constraint, bb->right_term);
      continue;
    }
    stack.pop_back();
    TheoryLit la = to_lit(bb->left_constraint), lb = to_lit(bb->right_constraint);
    if (la == tlit_Undef || lb == tlit_Undef) throw error("impossible to classify BB constraint in LaZInternalBBProof");
    int sa = classifier->classify_atom(la.atom());
    int sb = classifier->classify_atom(lb.atom());
    const Term* i1 = done[bb->left_proof];
    const Term* i2 = done[bb->right_proof];
    bool use_and;
    const int U = itp::TheoryClassifier::UNKNOWN;
    if ((sa == U) != (sb == U)) {
      // When classify_atom knows just one of the two branch atoms, that one decides for the pair,
      // since both branches must be given to the same side.
      use_and = b_colorable(sa == U ? sb : sa);
    } else {
      if (sa == U) {
        sa = classifier->classify(la.atom(), false);
        sb = classifier->classify(lb.atom(), false);
        if (sa == U || sb == U) throw error("impossible to classify BB constraint in LaZInternalBBProof");
      }
      // A split belonging to B joins the branch interpolants with and, one belonging to A with or.
      // B is tested first, so a common split counts as B.
      if (b_colorable(sa) && b_colorable(sb))
        use_and = true;
      else if (a_colorable(sa) && a_colorable(sb))
        use_and = false;
      else
        throw error("incompatible BB constraints in LaZInternalBBProof");
    }
    done[p] = use_and ? mgr->make_and(i1, i2) : mgr->make_or(i1, i2);
  }
  // The branch atoms are valid for this tree only, so the map and the flag are reset once the root
  // has been combined.
  bb_tlits.clear();
  in_bb_proof = false;
  return done[root];
}

}  // namespace zolv::la
