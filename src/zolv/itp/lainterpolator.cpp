/*
 * Turns a linear-arithmetic refutation into an interpolant term by summing the inequalities its A
 * hypotheses contribute. The mapper translates between constraint ids, literals, variables and
 * terms. The interpolator walks the proof from leaves to root with an explicit stack, caching for
 * a node a list of (multiplier, equation) pairs, where equation e stands for 0 <= e and a null
 * multiplier for 1. B hypotheses enter as the shared zero equation and leave their variables in
 * bvars, which decides what may stay unsummed. Lists and equations live until clear_cache, so the
 * result must be a term by then.
 */
#include "zolv/itp/lainterpolator.h"

#include <typeinfo>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazproof.h"

namespace zolv::la {

// ---------------------------------------------------------------------------
// Mapper

LaItpMapper::LaItpMapper(TermManager* m, LinearTermMapper* base, hsh::HashMap<int, TheoryEq*>& teqs)
    : mgr(m), base_mapper(base), teq_constraints(teqs)
{
}

// Accepts positive ids only: zero and the negative ids of fake constraints end in the error. The
// solver's own mapping goes first, then interface equalities, whose term is made on demand and
// read as a positive literal.
LinearTerm LaItpMapper::linear_term(int id)
{
  if (id > 0 && base_mapper->constraint_to_lit(id) != tlit_Undef) return base_mapper->linear_term(id);
  if (id > 0) {
    auto it = teq_constraints.find(id);
    if (it != teq_constraints.end())
      return base_mapper->make_linear(make_interface_equality(mgr, (*it).second->left, (*it).second->right), false);
  }
  throw Interpolator::error("unknown constraint in the ItpMapper");
}

LinearTerm LaItpMapper::make_linear(TheoryLit lit) { return base_mapper->make_linear(lit.atom(), lit.is_negated()); }

// Zero means that the literal has no constraint, so callers must test for it before using the id.
int LaItpMapper::to_constraint(TheoryLit lit)
{
  int id = base_mapper->lit_to_constraint(lit);
  if (id != 0) return id;
  auto it = fake_lit_constrs.find(lit);
  return it == fake_lit_constrs.end() ? 0 : (*it).second;
}

// The sign of the id picks the table: negative ids are fake constraints, positive ones belong to
// the base mapper or to an interface equality. An id found nowhere gives tlit_Undef rather than an
// error, and the proof handlers turn that into one.
TheoryLit LaItpMapper::to_lit(int id)
{
  if (id < 0) {
    auto it = fake_constr_lits.find(id);
    return it == fake_constr_lits.end() ? tlit_Undef : (*it).second;
  }
  TheoryLit l = id > 0 ? base_mapper->constraint_to_lit(id) : tlit_Undef;
  if (l != tlit_Undef) return l;
  auto it = teq_constraints.find(id);
  if (it != teq_constraints.end())
    return TheoryLit(make_interface_equality(mgr, (*it).second->left, (*it).second->right), false);
  return tlit_Undef;
}

// Variables follow the same sign rule as constraints; 0 is no variable and gives null.
const Term* LaItpMapper::to_term(int v)
{
  if (v >= 0) return v > 0 ? base_mapper->term(v) : nullptr;
  auto it = fake_var_terms.find(v);
  return it == fake_var_terms.end() ? nullptr : (*it).second;
}

int LaItpMapper::to_variable(const Term* t, bool include_fake)
{
  int v = base_mapper->variable(t, true);
  if (v != 0 || !include_fake) return v;
  auto it = fake_vars.find(t);
  return it == fake_vars.end() ? 0 : (*it).second;
}

// Two calls with the same literal give two ids that both map back to it, while the reverse map
// keeps the first, so to_constraint stays stable.
int LaItpMapper::new_fake_constraint(TheoryLit lit)
{
  int id = next_fake_constr--;
  fake_constr_lits[id] = lit;
  if (fake_lit_constrs.find(lit) == fake_lit_constrs.end()) fake_lit_constrs[lit] = id;
  return id;
}

// Unlike fake constraints, a fake variable is unique to its term: a second request returns the
// first id, so occurrences of the term in different equations can cancel.
int LaItpMapper::get_fake_variable(const Term* t)
{
  auto it = fake_vars.find(t);
  if (it != fake_vars.end()) return (*it).second;
  int id = next_fake_var--;
  fake_var_terms[id] = t;
  fake_vars[t] = id;
  return id;
}

// ---------------------------------------------------------------------------
// Interpolator

namespace {

using Status = itp::TheoryClassifier;

bool b_colorable(int s) { return itp::TheoryClassifier::is_B_colorable(s); }
bool a_colorable(int s) { return itp::TheoryClassifier::is_A_colorable(s); }

}  // namespace

Interpolator::Interpolator(TermManager* m, Solver* s, ItpLinearTermMapper* mp, Mode md, bool floor)
    : mgr(m), solver(s), mapper(mp), mode(md), laz_use_floor(floor)
{
  epsilon_var = mapper->get_epsilon_var();
  zero_constr = mapper->get_zero_constraint();
}

Interpolator::~Interpolator()
{
  clear_cache();
  clear_split_cache();
  release_proof(zero_proof);
}

// Built on first use and shared afterwards; the interpolator keeps it until its destructor
// releases it.
proof::Proof* Interpolator::get_zero_proof()
{
  if (!zero_proof) {
    zero_proof = new LaHyp();
    zero_proof->constraint_ = zero_constr;
    zero_proof->sign_ = 0;
  }
  return zero_proof;
}

// Lists hold bare pointers to equations and numbers, so the cache is emptied together with their
// owners. After this call no Equation or CoeffList from the previous walk may be used; terms are
// unaffected, since they belong to the term manager.
void Interpolator::clear_cache()
{
  for (auto& e : cache) delete e.second;
  cache.clear();
  laz_tvars.clear();
  laz_b_sums.clear();
  while (!owned_eqs.empty()) {
    delete owned_eqs.back();
    owned_eqs.pop_back();
  }
  owned_nums.clear();
}

// The split cache holds a reference on both halves of each split proof, which is given back here
// before the entries go.
void Interpolator::clear_split_cache()
{
  for (auto& [node, d] : split_cache) {
    release_proof(d.a_proof);
    release_proof(d.b_proof);
  }
  split_cache.clear();
}

Interpolator::CoeffList* Interpolator::find_list(proof::Proof* p)
{
  auto it = cache.find(p);
  return it == cache.end() ? nullptr : (*it).second;
}

// Lists are allocated separately from the map, so the returned reference stays valid when later
// insertions rehash the cache.
Interpolator::CoeffList& Interpolator::store_in_cache(proof::Proof* p)
{
  CoeffList*& l = cache[p];
  if (!l) l = new CoeffList();
  return *l;
}

// Inside a branch-and-bound proof, bb_tlits takes precedence over the mapper for the ids it holds.
// linear_of applies the same precedence; the two must agree, or a hypothesis would be coloured by
// one atom and summed as another.
TheoryLit Interpolator::to_lit(int id)
{
  if (in_bb_proof) {
    auto it = bb_tlits.find(id);
    if (it != bb_tlits.end()) return TheoryLit((*it).second, false);
  }
  return mapper->to_lit(id);
}

int Interpolator::classify(const Term* atom)
{
  int s = classifier->classify_atom(atom);
  if (s == Status::UNKNOWN) s = classifier->classify(atom, false);
  return s;
}

// B first: an atom of common symbols is a B hypothesis.
int Interpolator::status_of(const Term* atom, const char* what)
{
  int s = classify(atom);
  if (b_colorable(s)) return Status::B_LOCAL;
  if (a_colorable(s)) return Status::A_LOCAL;
  throw error(std::string("AB-mixed term in ") + what);
}

// Adds every subterm with an uninterpreted symbol, not only the leaves: for f(x) + 1 both f(x) and
// x go into the set, because f(x) may itself be a variable of the linear equations.
void Interpolator::collect_vars(const Term* t, hsh::HashSet<const Term*>& set)
{
  term_stack.push_back(t);
  while (!term_stack.empty()) {
    const Term* u = term_stack.back();
    term_stack.pop_back();
    if (!mgr->is_interpreted(u->get_symbol())) set.insert(u);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) term_stack.push_back(u->get_child(i));
  }
}

LinearTerm Interpolator::linear_of(int id)
{
  if (in_bb_proof) {
    auto it = bb_tlits.find(id);
    if (it != bb_tlits.end()) return mapper->make_linear(TheoryLit((*it).second, false));
  }
  return mapper->linear_term(id);
}

namespace {

// The equation of the constraint (t op c) in the half the mark picks.
Equation* rhs_of_linear(const LinearTerm& lt, int mark, int epsilon_var)
{
  // The result e is read as 0 <= e, so upper bounds are negated and lower bounds kept. With x + 2
  // <= 5, c becomes 5 - 2 = 3 and e is 3 - x; with x > 3, e is x - 3 - epsilon. For EQ and NE,
  // mark -1 picks the half below c and other marks the half above.
  bool negate = false, strict = false;
  switch (lt.op_) {
    case LinearTerm::LT: negate = strict = true; break;
    case LinearTerm::LE: negate = true; break;
    case LinearTerm::EQ: negate = mark == -1; break;
    case LinearTerm::NE:
      negate = mark == -1;
      strict = true;
      break;
    case LinearTerm::GE: break;
    case LinearTerm::GT: strict = true; break;
    default: throw Interpolator::error("unknown operator in a linear constraint");
  }
  QNumber c = lt.constant_;
  if (const QNumber* k = lt.eq_.get_constant()) c -= *k;
  auto* e = new Equation();
  if (!(c == 0l)) e->add_const(negate ? c : c.neg());
  for (const Equation::VarCoeff& vc : lt.eq_.coeffs())
    if (!(vc.coeff == 0l)) e->add_var(negate ? vc.coeff.neg() : vc.coeff, vc.var);
  // A negative epsilon coefficient is how strictness survives the summing; build_leq_term turns it
  // back into a strict comparison.
  if (strict) e->add_var(QNumber(-1l), epsilon_var);
  return e;
}

}  // namespace

// The zero constraint gives the member itself and not a copy, since other methods recognise it by
// address.
Equation* Interpolator::get_as_rhs(int id, int mark)
{
  if (id == zero_constr) return &zero;
  return own(rhs_of_linear(linear_of(id), mark, epsilon_var));
}

// Computes c1*e1 + c2*e2 into a new equation, leaving the arguments untouched because other cached
// lists may share them. For c1 = 2, e1 = x - 3, c2 null and e2 = y + 1 it gives 2x + y - 5.
Equation* Interpolator::get_comb(const QNumber* c1, Equation* e1, const QNumber* c2, Equation* e2)
{
  // Moving zero to the second place lets the copy start from the real summand; if both are zero,
  // the result is still a fresh equation and not the shared one.
  if (e1 == &zero) {
    e1 = e2;
    c1 = c2;
    e2 = &zero;
  }
  Equation* r = own(e1->new_copy());
  if (c1) r->mult(*c1);
  if (e2 != &zero) {
    for (const Equation::VarCoeff& vc : e2->coeffs()) r->add_var(c2 ? *c2 * vc.coeff : vc.coeff, vc.var);
    if (const QNumber* k = e2->get_constant()) r->add_const(c2 ? *c2 * *k : *k);
  }
  return r;
}

// Makes 0 <= e, or 0 < e when epsilon has a negative coefficient, whatever compare says; for
// example x - 3 - epsilon becomes not (x - 3 <= 0). Without epsilon and with compare false, the
// bare sum is returned.
const Term* Interpolator::build_leq_term(const Equation& e, bool compare)
{
  const Term* sum = nullptr;
  int eps = 0;
  {
    // Covers only the building of the sum; the comparisons further down are made after the scope
    // has ended.
    SimplificationsScope off(mgr, false);
    for (const Equation::VarCoeff& vc : e.coeffs()) {
      if (vc.var == epsilon_var) {
        eps = vc.coeff < QNumber(0l) ? -1 : 1;
        continue;
      }
      const Term* t = mapper->to_term(vc.var);
      if (!t) throw error("unknown variable in LA Equation");
      const Term* p = mgr->make_times(mgr->make_number(vc.coeff), t);
      sum = sum ? mgr->make_plus(sum, p) : p;
    }
    const QNumber* k = e.get_constant();
    bool has_k = k && !(*k == 0l);
    if (has_k && (sum || eps == 0)) {
      const Term* n = mgr->make_number(*k);
      sum = sum ? mgr->make_plus(sum, n) : n;
    }
    if (!sum && eps != 0) {
      // Only the epsilon entry: 0 < k or 0 <= k with a strict or a
      // non-strict reading.
      QNumber kv = has_k ? *k : QNumber(0l);
      // No variable is left, so the comparison is decided here: with k = 0, a negative epsilon
      // asks for 0 < 0 and gives false, a positive one asks for 0 <= 0 and gives true.
      bool holds = eps < 0 ? QNumber(0l) < kv : !(kv < QNumber(0l));
      return holds ? mgr->make_true() : mgr->make_false();
    }
  }
  if (!sum) return compare ? mgr->make_true() : mgr->make_number(0);
  if (eps < 0) return mgr->make_not(mgr->make_leq(sum, mgr->make_number(0)));
  return compare ? mgr->make_leq(mgr->make_number(0), sum) : sum;
}

// Multiplies a child's list by the coefficient of the combination step. With c = 3, the pairs
// (null, e1) and (2, e2) become (3, e1) and (6, e2). A null multiplier takes c itself, so that
// number must outlive the cached list.
Interpolator::CoeffList Interpolator::scaled(const CoeffList& l, const QNumber* c)
{
  if (!c) return l;
  // Every pair scales: a list of several pairs, or one whose multiplier
  // is not 1, would otherwise lose its weight against the sibling.
  CoeffList out;
  out.reserve(l.size());
  for (const auto& [m, e] : l) out.emplace_back(m ? own_num(*m * *c) : c, e);
  return out;
}

// Sums two equations whenever they share a variable that is not in bvars, so that variables local
// to A can cancel; equations that share only B variables or epsilon stay separate. For x - 3 and y
// - x with x unknown to B, the pair is replaced by y - 3. bvars holds what the B leaves visited so
// far have contributed.
void Interpolator::combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList& out,
                                          hsh::HashSet<const Term*>& bvars)
{
  typedef std::vector<std::pair<Equation*, const QNumber*>> Entries;
  std::map<int, Entries> occ;
  Entries consts;
  auto set_in = [](Entries& v, Equation* e, const QNumber* c) {
    for (auto& p : v)
      if (p.first == e) {
        p.second = c;
        return;
      }
    v.emplace_back(e, c);
  };
  auto remove_from = [](Entries& v, Equation* e) {
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].first == e) {
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  };
  // Files an equation under each of its variables, or under consts when it has none; the shared
  // zero is dropped, as it adds nothing.
  auto add = [&](Equation* e, const QNumber* c) {
    if (!e->empty()) {
      for (const Equation::VarCoeff& vc : e->coeffs()) set_in(occ[vc.var], e, c);
    } else if (e != &zero) {
      set_in(consts, e, c);
    }
  };
  for (const auto& [c, e] : l1) add(e, c);
  for (const auto& [c, e] : l2) add(e, c);
  // Each merge replaces two equations by at most one, so the passes come to an end; a new pass is
  // needed because a sum can meet further equations under variables already visited.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto& [v, entries] : occ) {
      if (v == epsilon_var || entries.size() < 2) continue;
      const Term* t = mapper->to_term(v);
      if (t && bvars.find(t) != bvars.end()) continue;
      // The pairs are copied, not referenced, because the removals below erase them from this very
      // vector.
      auto [k, mk] = entries[0];
      auto [l, ml] = entries[1];
      Equation* o = get_comb(mk, k, ml, l);
      for (const Equation::VarCoeff& vc : k->coeffs()) remove_from(occ[vc.var], k);
      for (const Equation::VarCoeff& vc : l->coeffs()) remove_from(occ[vc.var], l);
      // The multipliers are already worked into the sum, so it enters with none.
      add(o, nullptr);
      merged = true;
    }
  }
  // An equation is filed under several variables, and without this check it would be emitted once
  // for each.
  std::vector<const Equation*> seen;
  auto emit = [&](Equation* e, const QNumber* c) {
    for (const Equation* s : seen)
      if (s == e) return;
    seen.push_back(e);
    out.emplace_back(c, e);
  };
  for (auto& [v, entries] : occ)
    for (auto& [e, c] : entries) emit(e, c);
  for (auto& [e, c] : consts) emit(e, c);
  // A list is never left empty: if nothing remains, the zero equation stands for the trivially
  // true 0 <= 0.
  if (out.empty()) out.emplace_back(nullptr, &zero);
}

const Term* Interpolator::build_term_from_eq_list(const CoeffList& list)
{
  // Partial sums stay separate conjuncts, which gives a stronger interpolant than their total.
  // Multipliers can be left out because for a positive c, 0 <= c*e and 0 <= e agree.
  if (mode == MODE_PARTIAL_SUMS && laz_tvars.empty()) {
    const Term* r = mgr->make_true();
    for (const auto& [c, e] : list) r = mgr->make_and(r, build_leq_term(*e, true));
    return r;
  }
  CoeffList l = list;
  // Folds the list from its back into one weighted sum: (null, x - 3) and (2, y) become 2y + x -
  // 3.
  while (l.size() >= 2) {
    auto [c1, e1] = l.back();
    l.pop_back();
    auto [c2, e2] = l.back();
    l.pop_back();
    l.emplace_back(nullptr, get_comb(c1, e1, c2, e2));
  }
  const Equation& s = l.empty() ? zero : *l.back().second;
  if (laz_tvars.empty()) return build_leq_term(s, true);
  return expand_tvars(s);
}

void Interpolator::handle_hyp(LaHyp* h, hsh::HashSet<const Term*>& bvars)
{
  proof_stack.pop_back();
  CoeffList& out = store_in_cache(h);
  if (h->constraint_ == zero_constr) {
    out.emplace_back(nullptr, &zero);
    return;
  }
  TheoryLit l = to_lit(h->constraint_);
  if (l == tlit_Undef) throw error("unknown constraint in LaHyp");
  if (status_of(l.atom(), "LaHyp") == Status::B_LOCAL) {
    collect_vars(l.atom(), bvars);
    out.emplace_back(nullptr, &zero);
  } else {
    out.emplace_back(nullptr, get_as_rhs(h->constraint_, h->sign_));
  }
}

void Interpolator::handle_fakehyp(LaFakeHyp* h, hsh::HashSet<const Term*>& bvars)
{
  proof_stack.pop_back();
  CoeffList& out = store_in_cache(h);
  TheoryLit l = to_lit(h->constraint_);
  if (l == tlit_Undef) throw error("unknown constraint in LaFakeHyp");
  if (status_of(l.atom(), "LaFakeHyp") == Status::B_LOCAL) {
    collect_vars(l.atom(), bvars);
    out.emplace_back(nullptr, &zero);
  } else {
    // The equation belongs to the proof node and is borrowed, so it is not registered for deletion
    // in clear_cache.
    out.emplace_back(nullptr, h->equation_);
  }
}

// The node stays on the stack until both children have lists, so it is visited again after them
// and popped only then.
void Interpolator::handle_comb(LaComb* c, hsh::HashSet<const Term*>& bvars)
{
  CoeffList* l1 = find_list(c->proof1_);
  CoeffList* l2 = find_list(c->proof2_);
  if (!l1) proof_stack.push_back(c->proof1_);
  if (!l2 && c->proof2_ != c->proof1_) proof_stack.push_back(c->proof2_);
  if (!l1 || !l2) return;
  proof_stack.pop_back();
  CoeffList s1 = scaled(*l1, c->coeff1_);
  CoeffList s2 = scaled(*l2, c->coeff2_);
  CoeffList out;
  combine_eq_coeff_lists(s1, s2, out, bvars);
  store_in_cache(c) = std::move(out);
}

void Interpolator::handle_comb_imp(LaCombImp* c, hsh::HashSet<const Term*>& bvars)
{
  CoeffList* child = find_list(c->proof_);
  if (!child) {
    proof_stack.push_back(c->proof_);
    return;
  }
  proof_stack.pop_back();
  TheoryLit l = to_lit(c->constraint_);
  if (l == tlit_Undef) throw error("unkonwn constraint in LaCombImp");
  Equation* e = &zero;
  if (status_of(l.atom(), "LaCombImp") == Status::B_LOCAL) {
    collect_vars(l.atom(), bvars);
  } else {
    // The negation of the implied constraint joins the A side; read it
    // from its literal, which may have no constraint id of its own.
    int neg = mapper->to_constraint(l.negate());
    e = neg != 0 ? get_as_rhs(neg, c->sign_) : own(rhs_of_linear(mapper->make_linear(l.negate()), c->sign_, epsilon_var));
  }
  CoeffList out;
  combine_eq_coeff_lists(CoeffList{{nullptr, e}}, *child, out, bvars);
  store_in_cache(c) = std::move(out);
}

// The lists of the two subproofs are not combined here, as their interpolants are joined by a
// connective and not by a sum; do_get_interpolant does that at the root.
void Interpolator::handle_neq(LaNeq* n)
{
  CoeffList* l1 = find_list(n->proof1_);
  CoeffList* l2 = find_list(n->proof2_);
  if (!l1) proof_stack.push_back(n->proof1_);
  if (!l2) proof_stack.push_back(n->proof2_);
  if (l1 && l2) proof_stack.pop_back();
}

namespace {

std::string type_name(const proof::Proof* p)
{
  if (!p) return "(null)";
  return typeid(*p).name();
}

}  // namespace

const Term* Interpolator::do_get_interpolant(proof::Proof* root)
{
  clear_cache();
  if (auto* eqp = dynamic_cast<laz::LaZEqSubProof*>(root)) {
    const Term* r = get_interpolant_from_laz_eqproof(eqp);
    clear_cache();
    return r;
  }
  if (auto* bb = dynamic_cast<laz::LaZBBLemma*>(root))
    return get_interpolant_from_laz_bb_lemma(bb->lit1, bb->lit2, bb->lit3, "LaZBBLemma");
  if (auto* u = dynamic_cast<LaUnitLemma*>(root))
    return get_interpolant_from_laz_bb_lemma(u->lit_, tlit_Undef, tlit_Undef, "LaUnitLemma");
  if (auto* sl = dynamic_cast<LaEqSplitLemma*>(root)) return get_interpolant_from_split_lemma(sl);
  if (dynamic_cast<laz::LaZConflict*>(root))
    throw error("no LA(Z) interpolant for a conflict proved by its constraints only");
  hsh::HashSet<const Term*> bvars;
  proof_stack.clear();
  proof_stack.push_back(root);
  while (!proof_stack.empty()) {
    proof::Proof* p = proof_stack.back();
    // A subproof shared by several parents can be on the stack more than once; the later copies
    // are dropped here.
    if (find_list(p)) {
      proof_stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      handle_hyp(h, bvars);
    } else if (auto* c = dynamic_cast<LaComb*>(p)) {
      handle_comb(c, bvars);
    } else if (auto* ci = dynamic_cast<LaCombImp*>(p)) {
      handle_comb_imp(ci, bvars);
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(p)) {
      handle_fakehyp(f, bvars);
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      // Stores no list: valid only as the root, which the solver ensures;
      // anywhere else the walk would never finish.
      if (p != root) throw error("LaNeq below the root of a proof");
      handle_neq(n);
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      if (laz_use_floor)
        handle_tightproof_floor(t, bvars);
      else
        handle_tightproof(t, bvars);
    } else {
      throw Exception("Unrecognized proof rule: " + type_name(p));
    }
  }
  const Term* result;
  if (auto* n = dynamic_cast<LaNeq*>(root)) {
    const Term* i1 = build_term_from_eq_list(*find_list(n->proof1_));
    const Term* i2 = build_term_from_eq_list(*find_list(n->proof2_));
    TheoryLit l = to_lit(n->constraint_);
    if (l == tlit_Undef) throw error("unmapped neq in a LaNeq rule");
    // A disequality gives one strict half or the other. If it belongs to A, A guarantees only one
    // of the two partial interpolants, hence the disjunction; if it belongs to B, A implies both
    // and B needs both to refute its two halves, hence the conjunction.
    int s = classify(l.atom());
    if (b_colorable(s))
      result = mgr->make_and(i1, i2);
    else if (a_colorable(s))
      result = mgr->make_or(i1, i2);
    else
      throw error("AB-mixed neq in a LaNeq rule");
  } else {
    result = build_term_from_eq_list(*find_list(root));
  }
  if (!result) throw error("no LA(Z) interpolant");
  // The collected sums become a premise: with the single sum y - 1, the result turns into not (0
  // <= y - 1) or result. This has to precede clear_cache, which empties laz_b_sums and frees its
  // equations.
  if (!laz_b_sums.empty()) {
    const Term* c = mgr->make_true();
    for (Equation* e : laz_b_sums) c = mgr->make_and(c, build_leq_term(*e, true));
    result = mgr->make_or(mgr->make_not(c), result);
  }
  clear_cache();
  return result;
}

const Term* Interpolator::get_interpolant(itp::TheoryClassifier* c, proof::Proof* proof)
{
  // The propositional labelling decides the side of common atoms; the
  // theory interpolant must put them on the same side.
  Mode saved = mode;
  if (c->labelling == 2) mode = MODE_INVERSE;
  if (c->labelling == 0 && mode == MODE_INVERSE) mode = MODE_SUM;
  // Puts the configured mode back on both normal and exceptional exit. The return expression below
  // is evaluated before this destructor runs, so it still sees the mode of this query.
  struct Restore {
    Interpolator* self;
    Mode m;
    ~Restore() { self->mode = m; }
  } restore{this, saved};
  // Inverse mode interpolates with A and B swapped and negates the result, which is again an
  // interpolant for the original partition. As status_of gives common atoms to B, the swap places
  // them on the original A side.
  itp::FlippedClassifier flipped(c);
  classifier = mode == MODE_INVERSE ? &flipped : c;
  const Term* r;
  try {
    if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(proof)) {
      in_bb_proof = true;
      r = do_get_laz_bb_interpolant(bb);
    } else {
      in_bb_proof = false;
      r = do_get_interpolant(proof);
    }
  } catch (...) {
    // The classifier may point to the local flipped object, so it must be reset before the stack
    // frame goes; the branch-and-bound state is dropped too, so that the next query does not read
    // its literals.
    classifier = c;
    in_bb_proof = false;
    bb_tlits.clear();
    throw;
  }
  classifier = c;
  return mode == MODE_INVERSE ? mgr->make_not(r) : r;
}

// ---------------------------------------------------------------------------
// The solver's backend

namespace {

class Backend : public ItpBackend {
 public:
  // A configured mode outside 0 to 2 falls back to MODE_SUM instead of being cast to an invalid
  // enumerator. The mapper keeps a pointer into the solver, so the backend must not be used after
  // the solver is gone.
  explicit Backend(LaSolverInterface* s)
      : mapper(s->get_term_manager(), &s->mapper_, s->ieq_by_constraint_),
        itp(s->get_term_manager(), s->simplex_, &mapper,
            s->config_->interpolation_mode >= 0 && s->config_->interpolation_mode <= 2
                ? static_cast<Interpolator::Mode>(s->config_->interpolation_mode)
                : Interpolator::MODE_SUM,
            s->config_->interpolation_laz_use_floor)
  {
  }
  const Term* get_interpolant(itp::TheoryClassifier* c, proof::Proof* p) override
  {
    return itp.get_interpolant(c, p);
  }
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap* map) override
  {
    return itp.split_mixed_proof(c, p, map);
  }
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override
  {
    return itp.get_external_proof(pm, p);
  }

  // Must stay declared before itp: members are constructed in this order, and the interpolator's
  // constructor already calls the mapper for the epsilon variable and the zero constraint.
  LaItpMapper mapper;
  Interpolator itp;
};

}  // namespace

// No pointer to the new backend is kept here, so its lifetime is up to the caller.
ItpBackend* make_itp_backend(LaSolverInterface* solver) { return new Backend(solver); }

}  // namespace zolv::la
