// Arithmetic proofs as exported trees, proofs split at AB-mixed
// equalities, linear forms of terms and the debugging aids.
#include <fstream>
#include <iostream>
#include <sstream>

#include "zolv/itp/lainterpolator.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazproof.h"
#include "zolv/proof/externalproof.h"

namespace zolv::la {

// ---------------------------------------------------------------------------
// Export

ExternalProof* Interpolator::get_external_proof(ProofManager* pm, proof::Proof* root)
{
  // The flag depends on the root alone and holds for the whole walk, so it is set before the first
  // to_lit call below.
  in_bb_proof = dynamic_cast<laz::LaZInternalBBProof*>(root) != nullptr;
  // Branch ids are reused by later constraints: a bound left from an
  // earlier tree would shadow the atom of the constraint now holding its id.
  bb_tlits.clear();
  auto lit_term = [this](TheoryLit l) { return l.is_negated() ? mgr->make_not(l.atom()) : l.atom(); };
  // A null multiplier means 1 throughout the proofs; the exported tree spells it out as the number
  // 1.
  auto num = [&](const QNumber* q) { return pm->get_term_proof(mgr->make_number(q ? *q : QNumber(1l))); };
  // The walk is post-order on an explicit stack: a node stays on it until its subproofs are in
  // pm's cache, then is built from them. If a constraint has no literal or a rule is not known,
  // the whole export ends with nullptr; trees already stored stay in pm's cache.
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    // A subproof with several parents can be on the stack more than once; later copies find the
    // stored tree and are dropped, so each node is built once.
    if (pm->find_in_cache(p)) {
      stack.pop_back();
      continue;
    }
    std::vector<ExternalProof*> kids;
    // Appends the literal's proof to kids. On false nothing was appended, and the callers give up
    // the export rather than emit a rule with a gap.
    auto lit = [&](int c) -> bool {
      TheoryLit l = to_lit(c);
      if (l == tlit_Undef) return false;
      kids.push_back(pm->get_term_proof(lit_term(l)));
      return true;
    };
    // Pushes whichever subproofs are not built yet and tells the caller to come back later. b may
    // be null for rules with one subproof.
    auto need = [&](proof::Proof* a, proof::Proof* b) {
      bool missing = false;
      if (!pm->find_in_cache(a)) stack.push_back(a), missing = true;
      if (b && !pm->find_in_cache(b)) stack.push_back(b), missing = true;
      return missing;
    };
    std::string name;
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      if (h->sign_ != 0) {
        QNumber d(static_cast<long>(h->sign_));
        kids.push_back(num(&d));
      }
      if (!lit(h->constraint_)) return nullptr;
      name = h->sign_ == 0 ? "la-hyp" : "la-hyp-eq";
    } else if (auto* c = dynamic_cast<LaComb*>(p)) {
      if (need(c->proof1_, c->proof2_)) continue;
      kids = {num(c->coeff1_), pm->find_in_cache(c->proof1_), num(c->coeff2_), pm->find_in_cache(c->proof2_)};
      name = "la-comb";
    } else if (auto* ci = dynamic_cast<LaCombImp*>(p)) {
      // An implied constraint has no exported rule of its own. It becomes a la-comb, both weights
      // 1, of the subproof and a hypothesis holding the negated literal. The sign flips along with
      // it: sign_ 1 is written as -1.
      if (need(ci->proof_, nullptr)) continue;
      TheoryLit l = to_lit(ci->constraint_);
      if (l == tlit_Undef) return nullptr;
      std::vector<ExternalProof*> hk;
      if (ci->sign_ != 0) {
        QNumber d(static_cast<long>(-ci->sign_));
        hk.push_back(num(&d));
      }
      hk.push_back(pm->get_term_proof(lit_term(l.negate())));
      ExternalProof* h = pm->new_ExternalProof(ci->sign_ == 0 ? "la-hyp" : "la-hyp-eq", hk);
      kids = {num(nullptr), h, num(nullptr), pm->find_in_cache(ci->proof_)};
      name = "la-comb";
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      if (need(n->proof1_, n->proof2_)) continue;
      if (!lit(n->constraint_)) return nullptr;
      kids.push_back(pm->find_in_cache(n->proof1_));
      kids.push_back(pm->find_in_cache(n->proof2_));
      name = "la-neq";
    } else if (auto* s = dynamic_cast<LaEqSplitLemma*>(p)) {
      kids = {pm->get_term_proof(s->equality_), pm->get_term_proof(s->le1_), pm->get_term_proof(s->le2_)};
      name = "la-spliteq";
    } else if (auto* u = dynamic_cast<LaUnitLemma*>(p)) {
      kids = {pm->get_term_proof(lit_term(u->lit_))};
      name = "la-unit";
    } else if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(p)) {
      if (need(bb->left_proof, bb->right_proof)) {
        map_laz_bb_tlit(bb->left_constraint, bb->left_term);
        map_laz_bb_tlit(bb->right_constraint, bb->right_term);
        continue;
      }
      if (!lit(bb->left_constraint)) return nullptr;
      kids.push_back(pm->find_in_cache(bb->left_proof));
      if (!lit(bb->right_constraint)) return nullptr;
      kids.push_back(pm->find_in_cache(bb->right_proof));
      name = "la-branch-and-bound";
    } else if (auto* bl = dynamic_cast<laz::LaZBBLemma*>(p)) {
      // The first two literals are required; the third may be undefined and is then left out,
      // giving a lemma with two children.
      if (bl->lit1 == tlit_Undef || bl->lit2 == tlit_Undef) return nullptr;
      for (TheoryLit l : {bl->lit1, bl->lit2, bl->lit3})
        if (l != tlit_Undef) kids.push_back(pm->get_term_proof(lit_term(l)));
      name = "la-branch-and-bound-lemma";
    } else if (auto* ds = dynamic_cast<laz::LaZEqSubProof*>(p)) {
      // Children alternate multiplier, literal, multiplier, literal. A constraint past the end of
      // multipliers gets 1, so the pairs stay aligned.
      for (std::size_t i = 0; i < ds->constraints.size(); ++i) {
        kids.push_back(num(i < ds->multipliers.size() ? &ds->multipliers[i] : nullptr));
        if (!lit(ds->constraints[i])) return nullptr;
      }
      name = "la-dioph";
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      // The divisor comes first, followed by multiplier and literal pairs as in la-dioph.
      kids.push_back(num(&t->divisor));
      for (std::size_t i = 0; i < t->sources.size(); ++i) {
        // The tightened constraint has no multiplier of its own: it
        // enters the sum with 1.
        kids.push_back(num(i < t->multipliers.size() ? &t->multipliers[i] : nullptr));
        if (!lit(t->sources[i])) return nullptr;
      }
      name = "la-tight";
    } else {
      return nullptr;
    }
    stack.pop_back();
    pm->store_in_cache(p, pm->new_ExternalProof(name, kids));
  }
  return pm->find_in_cache(root);
}

// ---------------------------------------------------------------------------
// Linear expressions

void Interpolator::do_make_linear_expr(const Term* term, Equation& e)
{
  // Runs in step with the part of term_stack above base: the top entry is the factor for the top
  // term. For 2 * (x + 3), the sum is popped with factor 2, then x and 3 are each pushed with 2,
  // giving 2x in e and 6 in acc.
  std::vector<QNumber> mults{QNumber(1l)};
  // term_stack is a shared member, so only entries above this height belong to this call; the loop
  // must not pop below it.
  std::size_t base = term_stack.size();
  term_stack.push_back(term);
  QNumber acc(0l);
  while (term_stack.size() > base) {
    const Term* t = term_stack.back();
    term_stack.pop_back();
    QNumber m = mults.back();
    mults.pop_back();
    // A term the mapper already knows as a variable is taken whole, before its symbol is looked
    // at, even if it is itself a sum. 0 means no variable.
    int v = mapper->to_variable(t, false);
    if (v != 0) {
      e.add_var(m, v);
      continue;
    }
    SymbolTag::tag tag = mgr->get_tag(t->get_symbol());
    QNumber n;
    if (tag == SymbolTag::PLUS) {
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        term_stack.push_back(t->get_child(i));
        mults.push_back(m);
      }
    } else if (tag == SymbolTag::TIMES && t->get_arity() == 2) {
      if (mgr->is_number(t->get_child(0)->get_symbol(), &n)) {
        term_stack.push_back(t->get_child(1));
        mults.push_back(m * n);
      } else if (mgr->is_number(t->get_child(1)->get_symbol(), &n)) {
        term_stack.push_back(t->get_child(0));
        mults.push_back(m * n);
      }
    } else if (mgr->is_number(t->get_symbol(), &n)) {
      acc += m * n;
    } else {
      // Second try, now with fake variables allowed. It comes last so that sums, products and
      // numbers are taken apart first.
      int w = mapper->to_variable(t, true);
      // Filed under no variable the term would vanish from the sum.
      if (w == 0) {
        term_stack.resize(base);
        throw error("unknown variable in a linear expression: " + t->to_str());
      }
      e.add_var(m, w);
    }
  }
  // Constants are gathered first because they may cancel: for x + 3 + -3 nothing is added to e's
  // constant.
  if (!(acc == 0l)) e.add_const(acc);
}

// A LinearTerm keeps its constant on the other side of the relation, hence the opposite sign.
// Adding x + 3 gives x op -3; with negate it gives -x op 3.
void Interpolator::add_to_linear(LinearTerm& l, const Equation& e, bool negate)
{
  for (const Equation::VarCoeff& vc : e.coeffs()) l.eq_.add_var(negate ? vc.coeff.neg() : vc.coeff, vc.var);
  if (const QNumber* k = e.get_constant()) {
    if (negate)
      l.constant_ += *k;
    else
      l.constant_ -= *k;
  }
}

// Compares literally, without scaling or turning round: x - y and y - x differ. With equal sizes,
// checking a's coefficients against b is enough. make_fake_hyp relies on this to find which way
// round a constraint is written.
bool Interpolator::linear_equal(const LinearTerm& a, const LinearTerm& b)
{
  if (a.eq_.size() != b.eq_.size() || a.op_ != b.op_ || !(a.constant_ == b.constant_)) return false;
  for (const Equation::VarCoeff& vc : a.eq_.coeffs())
    if (!(b.eq_.get_coeff(vc.var) == vc.coeff)) return false;
  return true;
}

// Fills e_lhs and e_rhs and tells whether lt is exactly rhs - lhs in that order. For x + 3 and y +
// 1 it builds y - x op 2. Both outputs are added to, not reset, so they must come in empty; they
// are filled whatever the result.
bool Interpolator::make_linear_exprs(const Term* lhs, const Term* rhs, const LinearTerm& lt, Equation& e_lhs,
                                     Equation& e_rhs)
{
  do_make_linear_expr(lhs, e_lhs);
  do_make_linear_expr(rhs, e_rhs);
  LinearTerm l;
  l.op_ = lt.op_;
  add_to_linear(l, e_lhs, true);
  add_to_linear(l, e_rhs, false);
  return linear_equal(l, lt);
}

// Adds c * e2 to e. Epsilon is an ordinary variable here, so strictness is scaled with the rest.
// e2 must be another object than e, because its coefficients are walked while e changes.
void Interpolator::add_equation(Equation& e, const QNumber& c, const Equation& e2)
{
  for (const Equation::VarCoeff& vc : e2.coeffs()) e.add_var(c * vc.coeff, vc.var);
  if (const QNumber* k = e2.get_constant()) e.add_const(c * *k);
}

void Interpolator::sub_equation(Equation& e, const Equation& e2) { add_equation(e, QNumber(-1l), e2); }

// Folds the list from the back, two entries at a time, into one equation; a folded entry has
// multiplier none since get_comb already applied both factors. An empty list gives the empty
// equation. The result belongs to the interpolator.
Equation* Interpolator::build_equation(CoeffList list)
{
  if (list.empty()) return own(new Equation());
  while (list.size() >= 2) {
    auto [c1, e1] = list.back();
    list.pop_back();
    auto [c2, e2] = list.back();
    list.pop_back();
    list.emplace_back(nullptr, get_comb(c1, e1, c2, e2));
  }
  // A copy, because with a single entry this is still the caller's equation, and the scaling below
  // would change it for its other users.
  Equation* r = own(list.back().second->new_copy());
  if (list.back().first) r->mult(*list.back().first);
  return r;
}

std::string Interpolator::eq_to_str(const Equation& e)
{
  if (e.empty() && !e.get_constant()) return "EMPTY";
  std::ostringstream out;
  bool first = true;
  for (const Equation::VarCoeff& vc : e.coeffs()) {
    if (!first) out << " + ";
    first = false;
    out << vc.coeff.to_str() << "*";
    // Epsilon is tested before asking the mapper for a term. Variables without a term are printed
    // by number.
    if (vc.var == epsilon_var) {
      out << "EPS";
    } else if (const Term* t = mapper->to_term(vc.var)) {
      out << t->to_str();
    } else {
      out << "v" << vc.var;
    }
  }
  if (const QNumber* k = e.get_constant()) out << (first ? "" : " + ") << k->to_str();
  return out.str();
}

std::string Interpolator::coefflist_to_str(const CoeffList& list)
{
  std::string out;
  for (const auto& [c, e] : list) out += "{ " + (c ? c->to_str() : std::string("<NULL>")) + ", " + eq_to_str(*e) + " }";
  return out;
}

// Prints without remembering visited nodes, so a shared subproof appears once for each path that
// reaches it and the output can be far larger than the proof.
void Interpolator::debug_dump(proof::Proof* root)
{
  // Iterative: each frame is a node, its depth and how far it got.
  struct Frame {
    proof::Proof* p;
    int depth;
    int stage;
  };
  std::vector<Frame> stack{{root, 0, 0}};
  auto& out = std::cout;
  while (!stack.empty()) {
    Frame& f = stack.back();
    std::string pad(static_cast<std::size_t>(f.depth), ' ');
    proof::Proof* p = f.p;
    if (auto* c = dynamic_cast<LaComb*>(p)) {
      if (f.stage == 0) {
        out << pad << "(LACOMB: " << c->get_coeff1().to_str() << " " << c->get_coeff2().to_str() << "\n";
        // The stage is stored before the push, since push_back may move the frames and leave f
        // dangling; f must not be used after it.
        f.stage = 1;
        stack.push_back({c->proof1_, f.depth + 1, 0});
      } else if (f.stage == 1) {
        out << "\n";
        f.stage = 2;
        stack.push_back({c->proof2_, f.depth + 1, 0});
      } else {
        out << ")";
        stack.pop_back();
      }
      continue;
    }
    if (auto* ci = dynamic_cast<LaCombImp*>(p)) {
      if (f.stage == 0) {
        out << pad << "(LACOMBIMP: " << ci->constraint_ << " " << ci->sign_ << " -> "
            << eq_to_str(*get_as_rhs(ci->constraint_, ci->sign_)) << "\n";
        f.stage = 1;
        stack.push_back({ci->proof_, f.depth + 1, 0});
      } else {
        out << ")";
        stack.pop_back();
      }
      continue;
    }
    if (auto* n = dynamic_cast<LaNeq*>(p)) {
      if (f.stage == 0) {
        out << pad << "(LANEQ: " << n->constraint_ << "\n";
        f.stage = 1;
        stack.push_back({n->proof1_, f.depth + 1, 0});
      } else if (f.stage == 1) {
        out << "\n";
        f.stage = 2;
        stack.push_back({n->proof2_, f.depth + 1, 0});
      } else {
        out << ")";
        stack.pop_back();
      }
      continue;
    }
    // The remaining rules are printed in one go. From here on f is gone and only the copies p and
    // pad may be used.
    stack.pop_back();
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      out << pad << "(LAHYP: " << h->constraint_ << " " << h->sign_ << " -> "
          << eq_to_str(*get_as_rhs(h->constraint_, h->sign_)) << ")";
    } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      out << pad << "(LATIGHTHYP: " << (t->sources.empty() ? 0 : t->sources.back()) << " ";
      // The last source is the tightened constraint, already printed at the head, so the loop
      // stops one short of it.
      for (std::size_t i = 0; i + 1 < t->sources.size(); ++i)
        out << (i < t->multipliers.size() ? t->multipliers[i].to_str() : "1") << "*" << t->sources[i] << " ";
      out << ")";
    } else if (auto* fh = dynamic_cast<LaFakeHyp*>(p)) {
      out << pad << "(LAFAKEHYP: " << fh->constraint_ << " " << fh->sign_ << " "
          << (fh->equation_ ? eq_to_str(*fh->equation_) : "EMPTY") << ")";
    } else {
      out << pad << "(UNKNOWN: " << static_cast<const void*>(p) << ")";
    }
    out.flush();
  }
  out << std::endl;
}

}  // namespace zolv::la
