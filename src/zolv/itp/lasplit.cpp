// Proofs split at AB-mixed equalities: a disequality case split over an
// equality t_A = t_B between an A-local and a B-local term becomes an A part
// over t_A = m and a B part over t_B = m, m over common symbols.
#include <cstdio>
#include <fstream>
#include <typeinfo>

#include "zolv/itp/lainterpolator.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/la/lasolverinterface.h"
#include "zolv/theory/la/lazproof.h"

namespace zolv::la {

namespace {

// The code below tests this before a_colorable, so an atom that both sides can take is put on the
// B side. Keep that order the same everywhere, or an atom may be counted on different sides in
// different steps.
bool b_colorable(int s) { return itp::TheoryClassifier::is_B_colorable(s); }
bool a_colorable(int s) { return itp::TheoryClassifier::is_A_colorable(s); }

// Adds a reference for a new holder of an existing node. Freshly created nodes are stored without
// it, as they already carry the reference their first holder needs.
proof::Proof* ref(proof::Proof* p)
{
  if (p) p->incr_ref();
  return p;
}

}  // namespace

const Term* Interpolator::get_interpolant_from_split_lemma(LaEqSplitLemma* l)
{
  // The clause T1 or not T2 or not T3.
  return get_interpolant_from_laz_bb_lemma(TheoryLit(l->equality_, false), TheoryLit(l->le1_, true),
                                           TheoryLit(l->le2_, true), "LaEqSplitLemma");
}

// Cuts a hypothesis over t_a and t_b into one over t_a, m and one over t_b, m. When e_a and e_b
// are both the middle term c, and t_a, t_b are a and b, sigma 1 gives c - a and b - c; their sum b
// - a is free of c. Sigma -1 gives a - c and c - b. Both nodes are new and pass to the caller.
std::pair<LaFakeHyp*, LaFakeHyp*> Interpolator::make_fake_hyp(const Term* t_a, const Term* t_b, const Term* m,
                                                               LaHyp* h, const Equation& e_a, const Equation& e_b)
{
  LinearTerm lt = linear_of(h->constraint_);
  Equation ea, eb;
  // Tells whether the constraint is written in the order t_a, t_b that make_linear_exprs expects;
  // otherwise it is taken as the reverse, and sigma below turns the sign once more.
  bool same = make_linear_exprs(t_a, t_b, lt, ea, eb);
  const Term* qa = make_interface_equality(mgr, t_a, m);
  const Term* qb = make_interface_equality(mgr, t_b, m);
  int id_a = mapper->new_fake_constraint(TheoryLit(qa, false));
  int id_b = mapper->new_fake_constraint(TheoryLit(qb, false));
  const Equation& base = same ? e_a : e_b;
  int sigma = (same && h->sign_ >= 0) || (!same && h->sign_ < 0) ? 1 : -1;
  auto* a = base.new_copy();
  sub_equation(*a, ea);
  a->mult(QNumber(static_cast<long>(sigma)));
  auto* b = eb.new_copy();
  sub_equation(*b, base);
  b->mult(QNumber(static_cast<long>(sigma)));
  // A negative epsilon makes an equation strict. Each half gets its own, so each stays strict when
  // used without the other.
  if (lt.op_ == LinearTerm::NE) {
    a->add_var(QNumber(-1l), epsilon_var);
    b->add_var(QNumber(-1l), epsilon_var);
  }
  auto* fa = new LaFakeHyp();
  fa->constraint_ = id_a;
  fa->sign_ = h->sign_;
  fa->equation_ = a;
  auto* fb = new LaFakeHyp();
  fb->constraint_ = id_b;
  fb->sign_ = h->sign_;
  fb->equation_ = b;
  return {fa, fb};
}

// Leaf of the split. Without both, the result is a single proof in a_proof whose leaves are free
// of mixed atoms. With both, a hypothesis goes to the part of its color and the other part gets
// the zero proof, so that the two parts keep the same shape.
void Interpolator::split_handle_hyp(LaHyp* h, TheoryLit mixed, bool both, itp::EqItpMap* map)
{
  proof_stack.pop_back();
  SplitData& p = split_cache[h];
  if (h == zero_proof || h->constraint_ == zero_constr) {
    p.a_proof = ref(get_zero_proof());
    p.a_sum = &zero;
    return;
  }
  TheoryLit l = to_lit(h->constraint_);
  if (l == tlit_Undef) throw error("unknown constraint in LaHyp");
  const itp::EqItpInfo* info = map ? map->find(l.atom()) : nullptr;
  // The equality being split at the root is treated apart, even if the map has an entry for it:
  // its middle term is worked out only after the walk.
  bool is_root_eq = mixed != tlit_Undef && l.atom() == mixed.atom();
  if (info && !is_root_eq) {
    // t_A = t_B can be replaced by t_A = m and t_B = m, but t_A != t_B says nothing about either
    // side against m alone.
    if (l.is_negated()) throw error("can't handle negated AB-mixed equality");
    // The middle term as an equation, 1 * m. It is passed as both bases, so it cancels whichever
    // way round the constraint is written.
    Equation x;
    x.add_var(QNumber(1l), mapper->get_fake_variable(info->common_term));
    auto [fa, fb] = make_fake_hyp(info->a_term, info->b_term, info->common_term, h, x, x);
    if (both) {
      p.a_proof = fa;
      p.b_proof = fb;
      p.a_sum = fa->equation_;
      p.b_sum = fb->equation_;
    } else {
      // Both halves stay in one proof here, joined with weights 1. Their sum has no middle term
      // left, so the combinations above stay valid with their old multipliers.
      p.a_proof = new LaComb(nullptr, fa, nullptr, fb, 0, 0, 0);
      p.a_sum = get_comb(nullptr, fa->equation_, nullptr, fb->equation_);
    }
    return;
  }
  // The root equality's hypotheses count as zero in both parts. The sums therefore lack exactly
  // their contribution, from which split_mixed_proof reads their weight before putting new
  // hypotheses in their place.
  if (is_root_eq && both) {
    p.a_proof = ref(get_zero_proof());
    p.b_proof = ref(get_zero_proof());
    p.a_sum = p.b_sum = &zero;
    return;
  }
  int s = classify(l.atom());
  if (both) {
    if (b_colorable(s)) {
      p.a_proof = ref(get_zero_proof());
      p.b_proof = ref(h);
      p.a_sum = &zero;
      p.b_sum = get_as_rhs(h->constraint_, h->sign_);
    } else if (a_colorable(s)) {
      p.a_proof = ref(h);
      p.b_proof = ref(get_zero_proof());
      p.a_sum = get_as_rhs(h->constraint_, h->sign_);
      p.b_sum = &zero;
    } else {
      throw error("AB-mixed term not found in eq_itp map");
    }
    return;
  }
  if (s == itp::TheoryClassifier::AB_MIXED || s == itp::TheoryClassifier::UNKNOWN)
    throw error("AB-mixed term not found in eq_itp map");
  p.a_proof = ref(h);
  p.a_sum = get_as_rhs(h->constraint_, h->sign_);
}

// Stays on the stack until both subproofs are split, then mirrors the combination in each part
// with the same multipliers. With multipliers 2 and 3 over an A hypothesis e and a B hypothesis f,
// the A sum is 2e + 0 and the B sum is 0 + 3f.
void Interpolator::split_handle_comb(LaComb* c, bool both)
{
  bool missing = false;
  if (!split_cache.count(c->proof1_)) proof_stack.push_back(c->proof1_), missing = true;
  // When both children are the same node it is pushed once; its one cache entry serves both.
  if (!split_cache.count(c->proof2_) && c->proof2_ != c->proof1_) proof_stack.push_back(c->proof2_), missing = true;
  if (missing) return;
  proof_stack.pop_back();
  // Inserting c's entry and looking up the children may be mixed freely, because references into a
  // std::map survive insertions. A hash map with moving entries would break this.
  SplitData& p = split_cache[c];
  const SplitData& s1 = split_cache[c->proof1_];
  const SplitData& s2 = split_cache[c->proof2_];
  // Each new LaComb gets its own copies of the multipliers, shared neither with the input proof
  // nor between the two parts. Null stays null and means 1.
  auto copy = [](const QNumber* q) { return q ? new QNumber(*q) : nullptr; };
  auto sum = [&](Equation* a, const QNumber* ca, Equation* b, const QNumber* cb) -> Equation* {
    // A subproof that went through a LaCombImp has no sum, and this lack is passed upward instead
    // of being read as zero.
    if (!a || !b) return nullptr;
    return get_comb(ca, a, cb, b);
  };
  p.a_proof = new LaComb(copy(c->coeff1_), ref(s1.a_proof), copy(c->coeff2_), ref(s2.a_proof), 0, 0, 0);
  p.a_sum = sum(s1.a_sum, c->coeff1_, s2.a_sum, c->coeff2_);
  if (both) {
    p.b_proof = new LaComb(copy(c->coeff1_), ref(s1.b_proof), copy(c->coeff2_), ref(s2.b_proof), 0, 0, 0);
    p.b_sum = sum(s1.b_sum, c->coeff1_, s2.b_sum, c->coeff2_);
  }
}

// Only the single-proof split handles this rule. It rebuilds the node over the split subproof and
// leaves a_sum null, so no sum can be read from any combination above it.
void Interpolator::split_handle_comb_imp(LaCombImp* c, bool both, itp::EqItpMap* map)
{
  if (both) throw error("can't split a LaCombImp");
  if (!split_cache.count(c->proof_)) {
    proof_stack.push_back(c->proof_);
    return;
  }
  proof_stack.pop_back();
  TheoryLit l = to_lit(c->constraint_);
  // An implied constraint that is itself a mixed equality would have to be cut in two, which one
  // LaCombImp cannot express.
  if (l != tlit_Undef && map && map->find(l.atom())) throw error("constraint implied by LaCombImp is in the EqItpMap");
  SplitData& p = split_cache[c];
  p.a_proof = new LaCombImp(c->constraint_, c->sign_, ref(split_cache[c->proof_].a_proof));
}

// Fake hypotheses come from earlier splits and carry their own equation, which is used as the sum
// instead of one derived from the constraint. They are over one side already, so they are moved
// whole and never cut again.
void Interpolator::split_handle_fakehyp(LaFakeHyp* h, bool both)
{
  proof_stack.pop_back();
  SplitData& p = split_cache[h];
  TheoryLit l = to_lit(h->constraint_);
  int s = l == tlit_Undef ? itp::TheoryClassifier::UNKNOWN : classify(l.atom());
  if (both) {
    if (b_colorable(s)) {
      p.a_proof = ref(get_zero_proof());
      p.b_proof = ref(h);
      p.a_sum = &zero;
      p.b_sum = h->equation_;
    } else if (a_colorable(s)) {
      p.a_proof = ref(h);
      p.b_proof = ref(get_zero_proof());
      p.a_sum = h->equation_;
      p.b_sum = &zero;
    } else {
      throw error("AB-mixed term in a LaFakeHyp");
    }
    return;
  }
  if (s == itp::TheoryClassifier::AB_MIXED || s == itp::TheoryClassifier::UNKNOWN)
    throw error("AB-mixed term in a LaFakeHyp");
  p.a_proof = ref(h);
  p.a_sum = h->equation_;
}

// Splits everything reachable from root, or from whatever the caller has pushed when root is null.
// A handler either pops its node and fills its cache entry, or pushes the missing subproofs and is
// called again. With both, h1 and h2 receive the hypotheses of the mixed equality.
void Interpolator::split_walk(proof::Proof* root, TheoryLit mixed, bool both, itp::EqItpMap* map, LaHyp** h1,
                              LaHyp** h2)
{
  if (root) proof_stack.push_back(root);
  while (!proof_stack.empty()) {
    proof::Proof* p = proof_stack.back();
    if (split_cache.count(p)) {
      proof_stack.pop_back();
      continue;
    }
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      if (both && h != zero_proof) {
        TheoryLit l = to_lit(h->constraint_);
        if (l != tlit_Undef && l.atom() == mixed.atom()) {
          // The caller pushes proof2_ last, so it is walked first and its hypothesis is met first.
          // That is why the first hit is h2 and a later one h1; swapping the pushes would pair the
          // cases with the wrong proofs.
          if (!*h2)
            *h2 = h;
          else
            *h1 = h;
        }
      } else if (both && h == zero_proof) {
        throw error(std::string("Unexpected proof rule to split: ") + typeid(*p).name());
      }
      split_handle_hyp(h, mixed, both, map);
    } else if (auto* cb = dynamic_cast<LaComb*>(p)) {
      split_handle_comb(cb, both);
    } else if (auto* ci = dynamic_cast<LaCombImp*>(p)) {
      split_handle_comb_imp(ci, both, map);
    } else if (auto* f = dynamic_cast<LaFakeHyp*>(p)) {
      split_handle_fakehyp(f, both);
    } else {
      // A null proof fails all the casts above and also ends here, as do rules such as a LaNeq
      // nested below a combination.
      throw error(std::string("Unexpected proof rule to split: ") + (p ? typeid(*p).name() : "(null)"));
    }
  }
}

// Leaves in_bb_proof set and names in bb_tlits, on success and on a throw alike; split_mixed_proof
// resets both. The returned tree is new and belongs to the caller.
proof::Proof* Interpolator::split_bb_cases(laz::LaZInternalBBProof* root, itp::EqItpMap* map)
{
  // The cases' constraints are atoms of the tree alone: named while its
  // cases are split, as the interpolant names them.
  in_bb_proof = true;
  // A case that is no split of its own.
  auto split_leaf = [&](proof::Proof* p) -> proof::Proof* {
    LaHyp* h1 = nullptr;
    LaHyp* h2 = nullptr;
    if (auto* neq = dynamic_cast<LaNeq*>(p)) {
      TheoryLit l = to_lit(neq->constraint_);
      if (l == tlit_Undef) throw error("unmapped neq in a LaNeq rule");
      int s = classify(l.atom());
      if (s == itp::TheoryClassifier::AB_MIXED || s == itp::TheoryClassifier::UNKNOWN)
        throw error("AB-mixed disequality in a case of the integer search");
      // An atom the classifier does not know yet is recorded under the color just found, so that
      // later queries give it the same side.
      if (classifier->classify_atom(l.atom()) == itp::TheoryClassifier::UNKNOWN) {
        if (b_colorable(s))
          classifier->add_B_atom(l.atom());
        else
          classifier->add_A_atom(l.atom());
      }
      split_walk(neq->proof1_, tlit_Undef, false, map, &h1, &h2);
      split_walk(neq->proof2_, tlit_Undef, false, map, &h1, &h2);
      auto* n = new LaNeq();
      n->constraint_ = neq->constraint_;
      n->proof1_ = ref(split_cache[neq->proof1_].a_proof);
      n->proof2_ = ref(split_cache[neq->proof2_].a_proof);
      return n;
    }
    split_walk(p, tlit_Undef, false, map, &h1, &h2);
    // The cache keeps its own reference to the split proof, so the new tree needs one more.
    return ref(split_cache[p].a_proof);
  };
  // An explicit stack of the splits being walked (a tree as deep as the
  // search): a frame's cases in turn, left then right, each under the
  // names of the frame's own constraints (a case's subtree may name the
  // ids again).
  struct Frame {
    laz::LaZInternalBBProof* bb;
    int next;  // 0: left case to split, 1: right case, 2: both split
    proof::Proof* cases[2];
  };
  std::vector<Frame> frames{{root, 0, {nullptr, nullptr}}};
  proof::Proof* made = nullptr;
  try {
    for (;;) {
      Frame& f = frames.back();
      if (made) {
        f.cases[f.next - 1] = made;
        // The finished subtree now belongs to the frame. Clearing made keeps the catch block from
        // releasing it twice.
        made = nullptr;
      }
      if (f.next < 2) {
        map_laz_bb_tlit(f.bb->left_constraint, f.bb->left_term);
        map_laz_bb_tlit(f.bb->right_constraint, f.bb->right_term);
        proof::Proof* c = f.next == 0 ? f.bb->left_proof : f.bb->right_proof;
        // Advanced before the case is split, so slot next - 1 is the one being filled, both for a
        // leaf below and for a nested tree that comes back through made. For the left case next
        // goes from 0 to 1 and the result lands in slot 0.
        ++f.next;
        if (auto* sub = dynamic_cast<laz::LaZInternalBBProof*>(c)) {
          // This push may move the frames and invalidate f, so the loop starts over at once.
          frames.push_back({sub, 0, {nullptr, nullptr}});
          continue;
        }
        f.cases[f.next - 1] = split_leaf(c);
        continue;
      }
      // The new node takes over the frame's two cases, and the frame is dropped right after.
      made = new laz::LaZInternalBBProof(f.bb->left_constraint, f.bb->left_term, f.cases[0],
                                         f.bb->right_constraint, f.bb->right_term, f.cases[1]);
      frames.pop_back();
      if (frames.empty()) return made;
    }
  } catch (...) {
    // Finished cases are held by the frames alone until a node takes them over, so a failure in a
    // later case must release them here.
    release_proof(made);
    for (Frame& f : frames) {
      release_proof(f.cases[0]);
      release_proof(f.cases[1]);
    }
    throw;
  }
}

// Returns the A part and the B part, each with a reference for the caller. The second is null
// unless the root is a LaNeq over an AB-mixed equality. In that case map must not be null: it
// gains the equality's middle term, which later calls need when they meet the equality as a
// hypothesis.
std::pair<proof::Proof*, proof::Proof*> Interpolator::split_mixed_proof(itp::TheoryClassifier* c,
                                                                        proof::Proof* root, itp::EqItpMap* map)
{
  classifier = c;
  clear_cache();
  clear_split_cache();
  proof_stack.clear();
  in_bb_proof = false;
  // A lemma the solver adds of its own (an equality's split, a unit, a
  // branch-and-bound case) has no hypotheses to split: with no atom that
  // mixes A and B it is interpolated as it stands. The split atoms of a
  // mixed equality would be mixed inequalities, which have no middle term.
  std::vector<TheoryLit> own;
  if (auto* sl = dynamic_cast<LaEqSplitLemma*>(root))
    own = {TheoryLit(sl->equality_, false), TheoryLit(sl->le1_, true), TheoryLit(sl->le2_, true)};
  else if (auto* u = dynamic_cast<LaUnitLemma*>(root))
    own = {u->lit_};
  else if (auto* bb = dynamic_cast<laz::LaZBBLemma*>(root))
    own = {bb->lit1, bb->lit2, bb->lit3};
  if (!own.empty()) {
    for (TheoryLit l : own) {
      // The third literal of a branch-and-bound lemma may be undefined.
      if (l == tlit_Undef) continue;
      int s = classify(l.atom());
      if (s == itp::TheoryClassifier::AB_MIXED || s == itp::TheoryClassifier::UNKNOWN ||
          (map && map->find(l.atom())))
        throw error(std::string("AB-mixed atom in a lemma of the arithmetic: ") + typeid(*root).name());
    }
    clear_cache();
    return {ref(root), nullptr};
  }
  if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(root)) {
    proof::Proof* r = nullptr;
    try {
      r = split_bb_cases(bb, map);
    } catch (...) {
      // The flag and the names are reset on failure too, so a caller that catches the error does
      // not look up later constraints among this tree's bounds.
      in_bb_proof = false;
      bb_tlits.clear();
      clear_split_cache();
      throw;
    }
    in_bb_proof = false;
    bb_tlits.clear();
    clear_split_cache();
    clear_cache();
    return {r, nullptr};
  }
  bool both = false;
  TheoryLit mixed = tlit_Undef;
  auto* neq = dynamic_cast<LaNeq*>(root);
  if (neq) {
    TheoryLit l = to_lit(neq->constraint_);
    if (l == tlit_Undef) throw error("unmapped neq in a LaNeq rule");
    int s = classify(l.atom());
    if (s == itp::TheoryClassifier::UNKNOWN) throw error("atom unknown to the classifier");
    // Only this case yields two proofs. A disequality of one color keeps its LaNeq, and just the
    // hypotheses below it are split.
    if (s == itp::TheoryClassifier::AB_MIXED) {
      both = true;
      if (!mgr->is_equality(l.atom()->get_symbol(), nullptr)) throw error("Only AB-mixed equalities can be split");
      mixed = l;
    } else if (c->classify_atom(l.atom()) == itp::TheoryClassifier::UNKNOWN) {
      if (b_colorable(s))
        c->add_B_atom(l.atom());
      else
        c->add_A_atom(l.atom());
    }
    // split_walk depends on this order to tell the two hypotheses apart.
    proof_stack.push_back(neq->proof1_);
    proof_stack.push_back(neq->proof2_);
  } else {
    proof_stack.push_back(root);
  }
  LaHyp* h1 = nullptr;
  LaHyp* h2 = nullptr;
  split_walk(nullptr, mixed, both, map, &h1, &h2);
  std::pair<proof::Proof*, proof::Proof*> result{nullptr, nullptr};
  if (both) {
    if (!h1 || !h2) throw error("AB-mixed equality without both cases in the proof");
    const Term* eq = mixed.atom();
    const Term* u = eq->get_child(0);
    const Term* v = eq->get_child(1);
    const Term *t_a, *t_b;
    // If the second child can be B's it is taken as t_B, otherwise the first child is.
    if (b_colorable(classifier->classify(v, false))) {
      t_b = v;
      t_a = u;
    } else {
      t_b = u;
      t_a = v;
    }
    SplitData& r = split_cache[neq->proof1_];
    SplitData& s = split_cache[neq->proof2_];
    // A sum is null where a LaCombImp lay below, and the bounds cannot be read without it.
    if (!r.a_sum || !r.b_sum || !s.a_sum || !s.b_sum) throw error("can't split a LaCombImp");
    Equation ea, eb;
    // Called for ea and eb only. Which way round the hypothesis is written is found by read_case
    // as alpha.
    make_linear_exprs(t_a, t_b, linear_of(h1->constraint_), ea, eb);
    Equation diff(ea);
    sub_equation(diff, eb);
    // Per case: the hypothesis h of that case is alpha*(t_A - t_B) + rest,
    // weighted k in the whole sum, so A's sum/k + alpha*t_A is the bound M
    // that A puts on t_A, and it is over common symbols. The weight and
    // alpha are read off the sums, not the parent combination, since h may
    // sit deeper in the proof.
    struct Case {
      QNumber k, alpha;
      Equation rest, bound;
    };
    // Example with t_A = a, t_B = b: the hypothesis is b - a - eps, A's sum is 2a - 2c and B's is
    // 2c - 2b. On a, alpha is -1 / 1 = -1 and the total 2a - 2b gives k = -2 / -1 = 2. The bound
    // is (2a - 2c) / 2 - a = -c, with t_A gone.
    auto read_case = [&](LaHyp* h, const SplitData& d) {
      Case cs;
      Equation rhs(*get_as_rhs(h->constraint_, h->sign_));
      int v = -1;
      for (const Equation::VarCoeff& vc : diff.coeffs())
        if (vc.var != epsilon_var) {
          v = vc.var;
          break;
        }
      if (v < 0 || rhs.get_coeff(v) == 0) throw error("AB-mixed equality not in its case hypothesis");
      cs.alpha = rhs.get_coeff(v) / diff.get_coeff(v);
      // The hypothesis must be the plain difference or its negation; any other factor would mean
      // the constraint is not this equality.
      if (cs.alpha != 1 && cs.alpha != -1) throw error("AB-mixed equality not in its case hypothesis");
      cs.rest = rhs;
      add_equation(cs.rest, -cs.alpha, diff);
      // Apart from the difference, only epsilon and a constant may be left over. Another variable
      // could belong to either side and would spoil both parts.
      for (const Equation::VarCoeff& vc : cs.rest.coeffs())
        if (vc.var != epsilon_var) throw error("AB-mixed equality not in its case hypothesis");
      // The root hypotheses were counted as zero, so this total must cancel k times the
      // hypothesis. A weight of zero or less would turn the inequality round, hence the check
      // below.
      Equation total(*d.a_sum);
      add_equation(total, QNumber(1l), *d.b_sum);
      cs.k = -total.get_coeff(v) / rhs.get_coeff(v);
      if (!(cs.k > 0)) throw error("AB-mixed equality not in its case hypothesis");
      cs.bound = *d.a_sum;
      cs.bound.mult(QNumber(1l) / cs.k);
      add_equation(cs.bound, cs.alpha, ea);
      return cs;
    };
    Case c1 = read_case(h1, r);
    Case c2 = read_case(h2, s);
    // One case bounds t_A from above and the other from below, so alpha has opposite signs and the
    // two bounds must add up to zero. With -c from the first case, the second must give c. Epsilon
    // is excluded because a strict bound would not fix t_A to a value.
    Equation check(c1.bound);
    add_equation(check, QNumber(1l), c2.bound);
    if (c1.alpha != -c2.alpha || !check.empty() || (check.get_constant() && *check.get_constant() != 0) ||
        c1.bound.get_coeff(epsilon_var) != 0)
      throw error("A does not fix the AB-mixed equality's A-side term");
    // A proves t_A = alpha*M1 and, with B, B proves t_B the same.
    Equation m_eq(c1.bound);
    // Undoes the sign of the first case: the bound -c with alpha -1 gives c.
    m_eq.mult(c1.alpha);
    const Term* m = build_leq_term(m_eq, false);
    // The case hypothesis with t_B (A part) or t_A (B part) replaced by m.
    auto fake = [&](LaHyp* h, const Case& cs) {
      // Used for the new constraints and nodes; their equations are then replaced by k * (alpha *
      // (t_A - m) + rest) and k * (alpha * (m - t_B) + rest). In the example above A's becomes 2c
      // - 2a - 2eps, and adding A's sum 2a - 2c leaves 0 < 0 up to epsilon. rest is in both parts,
      // so each stays strict.
      auto [fa, fb] = make_fake_hyp(t_a, t_b, m, h, ea, eb);
      Equation a(ea);
      sub_equation(a, m_eq);
      a.mult(cs.alpha);
      add_equation(a, QNumber(1l), cs.rest);
      a.mult(cs.k);
      Equation b(m_eq);
      sub_equation(b, eb);
      b.mult(cs.alpha);
      add_equation(b, QNumber(1l), cs.rest);
      b.mult(cs.k);
      *fa->equation_ = a;
      *fb->equation_ = b;
      return std::pair{fa, fb};
    };
    auto [a1, b1] = fake(h1, c1);
    auto [a2, b2] = fake(h2, c2);
    auto* na = new LaNeq();
    na->constraint_ = a1->constraint_;
    // Both weights are 1 because k is already in the fake equations. The fresh hypothesis is
    // handed over as it is, while the cached proof needs another reference.
    na->proof1_ = new LaComb(nullptr, a1, nullptr, ref(r.a_proof), 0, 0, 0);
    na->proof2_ = new LaComb(nullptr, a2, nullptr, ref(s.a_proof), 0, 0, 0);
    auto* nb = new LaNeq();
    nb->constraint_ = b1->constraint_;
    nb->proof1_ = new LaComb(nullptr, b1, nullptr, ref(r.b_proof), 0, 0, 0);
    nb->proof2_ = new LaComb(nullptr, b2, nullptr, ref(s.b_proof), 0, 0, 0);
    result = {na, nb};
    // Recorded so that a proof using this equality as a hypothesis is cut at the same m as this
    // one.
    map->insert(eq, itp::EqItpInfo{t_a, t_b, m});
    // The new equalities did not exist when the atoms were classified, so each is assigned to the
    // side whose proof now uses it.
    c->add_A_atom(make_interface_equality(mgr, t_a, m));
    c->add_B_atom(make_interface_equality(mgr, t_b, m));
  } else if (neq) {
    auto* n = new LaNeq();
    n->constraint_ = neq->constraint_;
    n->proof1_ = ref(split_cache[neq->proof1_].a_proof);
    n->proof2_ = ref(split_cache[neq->proof2_].a_proof);
    result.first = n;
  } else {
    result.first = ref(split_cache[root].a_proof);
  }
  // The result holds its own references by now, so the caches can go.
  clear_split_cache();
  clear_cache();
  return result;
}

// ---------------------------------------------------------------------------
// Self-check

void Interpolator::debug_dump_interpolation_check(proof::Proof* root, const Term* itp)
{
  const Term* a = mgr->make_true();
  const Term* b = mgr->make_true();
  // Adds a literal to the conjunction of its atom's side. Atoms of neither color are left out of
  // both formulas.
  auto add = [&](const Term* lit_term, const Term* atom) {
    int s = classify(atom);
    if (b_colorable(s))
      b = mgr->make_and(b, lit_term);
    else if (a_colorable(s))
      a = mgr->make_and(a, lit_term);
  };
  auto lit_of = [this](int c, bool negate) -> std::pair<const Term*, const Term*> {
    TheoryLit l = to_lit(c);
    if (l == tlit_Undef) return {nullptr, nullptr};
    if (negate) l = l.negate();
    return {l.is_negated() ? mgr->make_not(l.atom()) : l.atom(), l.atom()};
  };
  std::vector<proof::Proof*> stack{root};
  hsh::HashSet<const proof::Proof*> seen;
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    // Shared subproofs are visited once, which also keeps their literals from being repeated in
    // the formulas.
    if (!p || !seen.insert(p).second) continue;
    if (auto* h = dynamic_cast<LaHyp*>(p)) {
      auto [t, at] = lit_of(h->constraint_, false);
      if (t) add(t, at);
    } else if (auto* ci = dynamic_cast<LaCombImp*>(p)) {
      // The implied constraint is a conclusion, so the conflict assumes its negation.
      auto [t, at] = lit_of(ci->constraint_, true);
      if (t) add(t, at);
      stack.push_back(ci->proof_);
    } else if (auto* cb = dynamic_cast<LaComb*>(p)) {
      stack.push_back(cb->proof1_);
      stack.push_back(cb->proof2_);
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      auto [t, at] = lit_of(n->constraint_, false);
      // The hypothesis is the disequality itself, so the atom is negated whatever the literal's
      // polarity.
      if (t) add(mgr->make_not(at), at);
      stack.push_back(n->proof1_);
      stack.push_back(n->proof2_);
    } else if (auto* tp = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      for (int c : tp->sources) {
        auto [t, at] = lit_of(c, false);
        if (t) add(t, at);
      }
    } else if (auto* sl = dynamic_cast<LaEqSplitLemma*>(p)) {
      // The negation of this lemma contradicts itself, so its side becomes false outright instead
      // of gathering literals.
      int s = classify(sl->equality_);
      if (b_colorable(s))
        b = mgr->make_false();
      else if (a_colorable(s))
        a = mgr->make_false();
    }
  }
  // One number for all five files of a call, so they can be matched up. Counting starts again with
  // each Interpolator, and files with the same name are overwritten.
  int n = dump_count++;
  auto write = [&](const char* pattern, const Term* f) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    std::ofstream out(name, std::ios::trunc);
    SmtLibTermPrinter printer(true, mgr, nullptr, "QF_LRA", "");
    printer.print_formula(out, f);
  };
  // For a correct interpolant this formula and the next are both unsatisfiable: A implies itp, and
  // B contradicts it. The other three files hold the parts on their own for looking into a
  // failure.
  write("la_a_imp_itp.%03d.smt", mgr->make_and(a, mgr->make_not(itp)));
  write("la_b_and_itp.%03d.smt", mgr->make_and(b, itp));
  write("la_a.%03d.smt", a);
  write("la_b.%03d.smt", b);
  write("la_itp.%03d.smt", itp);
}

}  // namespace zolv::la
