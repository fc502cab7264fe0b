// Proofs of the interval search and the manager that builds them during
// conflict analysis.
#include "zolv/theory/fp/fpintervalproof.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <unordered_map>

namespace zolv {
namespace fp {

namespace {

std::uint64_t id_of(const Term* t) { return t ? t->get_id() : 0; }

// Fails, leaving out untouched, unless c is a number whose sort is a floating-point type. The
// format comes from that sort, because the bits alone do not say where exponent and significand
// divide.
bool value_of(TermManager* tm, const Term* c, IEEEFloat& out)
{
  QNumber bits;
  unsigned long e = 0, s = 0;
  if (!tm->is_number(c->get_symbol(), &bits) || !tm->is_fp_type(c->get_symbol()->get_output_type(), &e, &s))
    return false;
  out = IEEEFloat::from_bits(bits, {e, s});
  return true;
}

// Goes through the bit pattern, so the sign of a zero survives; the order used by the bounds tells
// -0 from +0.
const Term* numeral(TermManager* tm, const IEEEFloat& v)
{
  const IEEEFloat::format& f = v.get_format();
  return tm->make_fp_bits_number(v.get_bits(), f.exponent_width, f.significand_width);
}

void indent(std::ostream& out, int depth)
{
  for (int i = 0; i < depth; ++i) out << ' ';
}

std::string text_of(const FpBoundLit& l, bool terms) { return terms ? l.to_term_str() : l.to_str(); }

}  // namespace

// lit already carries the negation in its low bit, so a literal and its negation hash differently.
// The variable's id is added in the upper half.
std::uint64_t FpBoundLit::hash() const
{
  std::uint64_t h = static_cast<std::uint64_t>(lit);
  if (var) h += id_of(var) << 32;
  return h;
}

// Turns a bound [x >= c] into an ordinary atom. Bounds use a total order in which NaN is the least
// value and -0 lies just below +0, while fp.leq is false on NaN and treats the zeros as equal, so
// those constants need their own cases.
TheoryLit FpBoundLit::to_lit(TermManager* tm) const
{
  if (!var) return tlit();
  IEEEFloat v;
  if (!value_of(tm, constant(), v)) return TheoryLit(tm->make_true(), negated());
  const Term* atom;
  // NaN is the bottom of the order, so x >= NaN holds for each x; negated, the literal is false.
  if (v.is_nan()) {
    atom = tm->make_true();
  } else if (v.is_zero() && v.get_sign()) {
    // x >= -0 admits both zeros, which is what +0 <= x says under fp.leq.
    IEEEFloat pz = v;
    pz.self_zero(false);
    atom = tm->make_fp_le(numeral(tm, pz), var);
  } else if (v.is_zero()) {
    // x >= +0 must reject x = -0, yet +0 <= -0 is true under fp.leq. The added disequality removes
    // just that value.
    IEEEFloat nz = v;
    nz.self_zero(true);
    atom = tm->make_and(tm->make_fp_le(constant(), var), tm->make_not(tm->make_equal(var, numeral(tm, nz))));
  } else {
    atom = tm->make_fp_le(constant(), var);
  }
  return TheoryLit(atom, negated());
}

// Prints ids rather than terms, as in ~[12 >= 40] for the negated bound of variable 12 by constant
// 40. The undefined literal is tested before constant() is dereferenced.
std::string FpBoundLit::to_str() const
{
  std::ostringstream s;
  if (var) {
    s << (negated() ? "~" : "") << "[" << var->get_id() << " >= " << constant()->get_id() << "]";
  } else if (lit == 0) {
    s << "tlit_Undef";
  } else {
    s << (negated() ? "~" : "") << constant()->get_id();
  }
  return s.str();
}

std::string FpBoundLit::to_term_str() const
{
  std::ostringstream s;
  if (var) {
    s << "[" << var->to_str() << (negated() ? " < " : " >= ") << constant()->to_str() << "]";
  } else if (lit == 0) {
    s << "tlit_Undef";
  } else {
    s << (negated() ? "~" : "") << constant()->to_str();
  }
  return s.str();
}

// Negated literals come first, then plain literals before bounds, then order is by variable id and
// constant id. Ids are compared instead of addresses, so the order does not depend on where terms
// were allocated.
bool Lemma_lt(const FpBoundLit& a, const FpBoundLit& b)
{
  if (a.negated() != b.negated()) return a.negated();
  if (a.var == b.var) return id_of(a.constant()) < id_of(b.constant());
  if (!a.var) return true;
  return b.var && id_of(a.var) < id_of(b.var);
}

FpIntervalProof::~FpIntervalProof() = default;

void FpIntervalProof::debug_dump_rec(std::ostream&, int, bool) const {}

void FpIntervalProof::debug_dump(bool terms) const
{
  debug_dump_rec(std::cout, 0, terms);
  std::cout << std::endl;
}

void FpIntervalHyp::debug_dump_rec(std::ostream& out, int depth, bool terms) const
{
  indent(out, depth);
  out << "(HYP " << text_of(FpBoundLit::of(tlit), terms) << ")";
}

void FpIntervalLemma::debug_dump_rec(std::ostream& out, int depth, bool terms) const
{
  indent(out, depth);
  out << "(LEMMA";
  if (!lits.empty() && lits[0].var) out << "-BOUNDS";
  for (const FpBoundLit& l : lits) out << " " << text_of(l, terms);
  out << ")";
}

// Prints the first premise, then each pivot followed by the proof resolved on it. There is no
// record of visited nodes, so a subproof used twice is printed twice.
void FpIntervalRes::debug_dump_rec(std::ostream& out, int depth, bool terms) const
{
  indent(out, depth);
  out << "(RES\n";
  if (first) first->debug_dump_rec(out, depth + 1, terms);
  for (const auto& [pivot, p] : steps) {
    out << " " << text_of(pivot, terms) << "\n";
    if (p) p->debug_dump_rec(out, depth + 1, terms);
  }
  out << ")";
}

namespace {

// Releases the references a node holds without recursing: children whose
// last reference goes are emptied here before they are deleted.
void release_children(std::vector<proof::Proof*>& stack)
{
  // Each stack entry stands for one owned reference. A node with other owners just loses that one.
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    stack.pop_back();
    if (p->get_refcount() > 1) {
      p->decr_ref();
      continue;
    }
    // This is the last reference, so the children move to the stack and the node's own fields are
    // cleared before decr_ref deletes it. Its destructor then finds nothing to release, which
    // keeps the deletion of a long chain from nesting.
    if (auto* r = dynamic_cast<FpIntervalRes*>(p)) {
      if (r->first) stack.push_back(r->first);
      for (auto& s : r->steps)
        if (s.second) stack.push_back(s.second);
      r->first = nullptr;
      r->steps.clear();
    }
    p->decr_ref();
  }
}

}  // namespace

FpIntervalRes::~FpIntervalRes()
{
  std::vector<proof::Proof*> stack;
  if (first) stack.push_back(first);
  for (auto& s : steps)
    if (s.second) stack.push_back(s.second);
  release_children(stack);
}

// Recomputes the clause that root proves, bottom up. A resolution node is pushed again with
// expanded set beneath its premises, so it is evaluated once they are in done; shared nodes are
// computed once. On failure out is left as it was and error, when given, receives the reason.
bool fp_proof_clause(const FpIntervalProof* root, std::vector<FpBoundLit>& out, std::string* error)
{
  std::unordered_map<const FpIntervalProof*, std::vector<FpBoundLit>> done;
  std::vector<std::pair<const FpIntervalProof*, bool>> stack{{root, false}};
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto contains = [](const std::vector<FpBoundLit>& c, const FpBoundLit& l) {
    return std::find(c.begin(), c.end(), l) != c.end();
  };
  while (!stack.empty()) {
    auto [p, expanded] = stack.back();
    stack.pop_back();
    if (!p) return fail("null proof node");
    if (done.count(p)) continue;
    std::vector<FpBoundLit> c;
    if (auto* h = dynamic_cast<const FpIntervalHyp*>(p)) {
      c.push_back(FpBoundLit::of(h->tlit));
    } else if (auto* l = dynamic_cast<const FpIntervalLemma*>(p)) {
      c = l->lits;
    } else if (auto* e = dynamic_cast<const FpRoundingEqProof*>(p)) {
      for (TheoryLit t : e->lits) c.push_back(FpBoundLit::of(t.negate()));
    } else if (auto* o = dynamic_cast<const FpOrderCycleProof*>(p)) {
      for (TheoryLit t : o->lits) c.push_back(FpBoundLit::of(t.negate()));
    } else if (auto* m = dynamic_cast<const FpRoundingLemma*>(p)) {
      for (TheoryLit t : m->lits) c.push_back(FpBoundLit::of(t));
    } else if (auto* r = dynamic_cast<const FpIntervalRes*>(p)) {
      if (!expanded) {
        stack.push_back({p, true});
        stack.push_back({r->first, false});
        for (const auto& s : r->steps) stack.push_back({s.second, false});
        continue;
      }
      c = done[r->first];
      // Steps apply left to right to the running clause c. The pivot x must occur positively in
      // the step's proof and negated in c, and neither side may hold both signs: c = {~x, y} with
      // d = {x, z} gives {y, z}.
      for (const auto& [x, q] : r->steps) {
        const std::vector<FpBoundLit>& d = done[q];
        if (contains(c, x) || !contains(c, x.negate()) || contains(d, x.negate()) || !contains(d, x))
          return fail("invalid resolution step on " + x.to_str());
        std::vector<FpBoundLit> next;
        for (const FpBoundLit& a : c)
          if (a != x.negate()) next.push_back(a);
        for (const FpBoundLit& a : d)
          if (a != x) next.push_back(a);
        FpIntervalProofManager::debug_sort_for_check(next);
        c.swap(next);
      }
    } else {
      return fail("a proof node of no known kind");
    }
    // Sorting and removing duplicates gives equal clauses equal vectors, which
    // debug_check_unsat_proof relies on when it compares them.
    FpIntervalProofManager::debug_sort_for_check(c);
    done[p] = std::move(c);
  }
  out = done[root];
  return true;
}

FpIntervalProofManager::FpIntervalProofManager(TermManager* tm, FpIntervalDomain* domain) : d_tm(tm), d_domain(domain)
{
}

FpIntervalProofManager::~FpIntervalProofManager()
{
  for (auto& [pivot, p] : d_res_steps)
    if (p) p->decr_ref();
  for (auto it = d_pending_marks.begin(); it != d_pending_marks.end(); ++it)
    for (auto& s : it->second) s.second->decr_ref();
  if (d_unsat) d_unsat->decr_ref();
  if (d_current) d_current->decr_ref();
  for (auto it = d_constraint_proofs.begin(); it != d_constraint_proofs.end(); ++it) it->second->decr_ref();
  for (auto it = d_lemmas.begin(); it != d_lemmas.end(); ++it) (*it)->decr_ref();
}

// Depends on the order of the literals, so lemmas must be sorted before lookup; new_lemma does
// that.
std::uint64_t FpIntervalProofManager::LemmaHash::operator()(const FpIntervalLemma* l) const
{
  std::uint64_t h = 0;
  for (const FpBoundLit& x : l->lits) h ^= (h << 6) + (h >> 2) + x.hash();
  return h;
}

bool FpIntervalProofManager::LemmaEq::operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const
{
  return a->lits == b->lits;
}

// Takes ownership of l. If an equal lemma is in the table, l is deleted and must not be used
// again. Either way the table keeps one reference and the caller receives another, which it has to
// hand on or drop.
FpIntervalLemma* FpIntervalProofManager::share(FpIntervalLemma* l)
{
  auto it = d_lemmas.find(l);
  if (it != d_lemmas.end()) {
    delete l;
    (*it)->incr_ref();
    return *it;
  }
  d_lemmas.insert(l);
  l->incr_ref();
  return l;
}

// Must precede the steps of each conflict: leftover steps, marks or a split pair would otherwise
// leak into the next chain. d_marking_lemmas holds bare pointers without references, so clearing
// it is enough.
void FpIntervalProofManager::begin_proof()
{
  for (auto& [pivot, p] : d_res_steps)
    if (p) p->decr_ref();
  d_res_steps.clear();
  for (auto it = d_pending_marks.begin(); it != d_pending_marks.end(); ++it)
    for (auto& s : it->second) s.second->decr_ref();
  d_pending_marks.clear();
  d_pending_order.clear();
  d_marking_lemmas.clear();
  d_split_pair = boundlit_Undef;
  // A current proof not handed on is ours to drop.
  if (d_current) d_current->decr_ref();
  d_current = nullptr;
}

// Writes both kinds of bound as [x >= c], so that opposite bounds become complementary literals
// that can be resolved. A lower bound x >= 2 stays [x >= 2]; an upper bound x <= v becomes ~[x >=
// w], with w the next value above v. The sign sits in the low bit of the constant's address.
FpBoundLit FpIntervalProofManager::make_pivot_lit(const FpBoundElement* e, bool negate)
{
  IEEEFloat v = e->value;
  bool flag = negate;
  if (!e->is_lower()) {
    // x <= v is not (x >= the successor of v).
    v.packed_next(true);
    flag = !flag;
  }
  const Term* c = numeral(d_tm, v);
  return {e->term(), reinterpret_cast<std::uintptr_t>(c) | (flag ? 1 : 0)};
}

// Adopts the caller's references to first and second without raising their counts; a borrowed
// proof needs incr_ref before it is passed.
FpIntervalRes* FpIntervalProofManager::new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* second)
{
  auto* r = new FpIntervalRes(first);
  r->steps.push_back({pivot, second});
  return r;
}

// Selects the assumptions that concern the given atoms, by collecting all their subterms and
// looking for the rounding term of each assumption among them. No atoms means no assumptions.
std::vector<TheoryLit> FpIntervalProofManager::assumptions_for(const std::vector<const Term*>& atoms) const
{
  std::vector<TheoryLit> out;
  if (assumptions.empty() || atoms.empty()) return out;
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack(atoms);
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  // An assumption is an equality of a rounding term with a constant.
  for (TheoryLit a : assumptions) {
    const Term* eq = a.atom();
    bool used = false;
    for (std::uint64_t i = 0; i < eq->get_arity() && !used; ++i) {
      const Term* t = eq->get_child(i);
      // The five rounding constants are skipped: with an assumption r = RNE, an atom that mentions
      // RNE but not r must not count as a use of r. When mode_reads is set, r must also be in it.
      used = t->get_arity() == 0 && seen.find(t) != seen.end() && !d_tm->is_fprounding_even(t->get_symbol()) &&
             !d_tm->is_fprounding_zero(t->get_symbol()) && !d_tm->is_fprounding_plus_inf(t->get_symbol()) &&
             !d_tm->is_fprounding_minus_inf(t->get_symbol()) && !d_tm->is_fprounding_away(t->get_symbol()) &&
             (!mode_reads || mode_reads->find(t) != mode_reads->end());
    }
    if (used) out.push_back(a);
  }
  return out;
}

FpIntervalLemma* FpIntervalProofManager::new_lemma(std::vector<FpBoundLit> lits)
{
  // Only the modes of the rounding terms its atoms mention: a lemma of one
  // side's constraint stays free of the other side's rounding terms.
  std::vector<const Term*> atoms;
  // Bounds add no atoms, so a lemma made only of bounds carries no rounding assumption.
  for (const FpBoundLit& l : lits)
    if (!l.var && l.lit) atoms.push_back(l.tlit().atom());
  for (TheoryLit a : assumptions_for(atoms)) lits.push_back(FpBoundLit::of(a.negate()));
  debug_sort_for_check(lits);
  return share(new FpIntervalLemma(std::move(lits)));
}

// The clause says that p implies q, so p has to be the stronger bound: x >= 2 and x >= 1 give {~[x
// >= 2], [x >= 1]}.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(const FpBoundElement* p, const FpBoundElement* q)
{
  return new_lemma({make_pivot_lit(p, true), make_pivot_lit(q, false)});
}

namespace {

// Needs no literal: every value satisfies it.
bool trivially_true(const FpBoundElement* e)
{
  // NaN is the least value and +oo the greatest, so a lower bound of NaN or an upper bound of +oo
  // excludes nothing.
  return e->is_lower() ? e->value.is_nan() : (e->value.is_inf() && !e->value.get_sign());
}

}  // namespace

// States one propagation as a clause: with constraint literal l, antecedents x >= 1 and y >= 2 and
// result z >= 3, it is {~l, ~[x >= 1], ~[y >= 2], [z >= 3]}. A bottom q adds no literal, leaving a
// conflict clause.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(const FpBoundElement* q,
                                                    const std::vector<FpBoundElement*>& antecedents,
                                                    const FpConstraint* c)
{
  const auto* t = dynamic_cast<const FpTLitConstraint*>(c);
  std::vector<FpBoundLit> lits;
  // hyp_literal must be applied here, in the pivot of add_res_proof and in set_proof alike, or the
  // hypothesis would not match the literal it resolves.
  if (t) lits.push_back(FpBoundLit::of((hyp_literal ? hyp_literal(t->lit) : t->lit).negate()));
  // A trivially true antecedent is left out: the analysis marks no
  // position for it, so its literal could never be resolved away.
  for (const FpBoundElement* a : antecedents)
    if (!trivially_true(a)) lits.push_back(make_pivot_lit(a, true));
  if (!is_bottom(q)) lits.push_back(make_pivot_lit(q, false));
  return new_lemma(std::move(lits));
}

// Appends the step that resolves away q, where p is the bound the reason established and q the
// possibly weaker one the chain needs. The conflict comes first, with q bottom and an undefined
// pivot; end_proof uses that entry as the start of the chain.
void FpIntervalProofManager::add_res_proof(std::size_t pos, const FpBoundElement* p, const FpBoundElement* q,
                                           const FpConstraint* reason,
                                           const std::vector<FpBoundElement*>& antecedents)
{
  FpBoundLit pivot = boundlit_Undef;
  if (!is_bottom(q)) pivot = make_pivot_lit(q, false);
  if (is_bottom(q) && antecedents.size() == 2 && d_res_steps.empty() && !trivially_true(antecedents[0]) &&
      !trivially_true(antecedents[1])) {
    // An interval emptied by x >= c and x < c: the conflict's clause would
    // be a tautology, so the proof of the later bound starts the chain.
    const FpBoundLit a = make_pivot_lit(antecedents[0], true);
    if (a == make_pivot_lit(antecedents[1], true).negate()) {
      d_split_pair = a;
      return;
    }
  }
  if (d_split_pair != boundlit_Undef) {
    const FpBoundLit pair = d_split_pair;
    d_split_pair = boundlit_Undef;
    // The later bound can open the chain only if nothing would be placed ahead of it, hence the
    // test for pending marks at pos. The recursive call then records exactly one entry, whose
    // pivot is cleared because it is now the first premise.
    if (d_res_steps.empty() && d_pending_marks.find(pos) == d_pending_marks.end() &&
        (pivot == pair || pivot == pair.negate())) {
      add_res_proof(pos, p, q, reason, antecedents);
      d_res_steps[0].first = boundlit_Undef;
      return;
    }
    push_split_pair(pair);
  }
  FpIntervalProof* r;
  // For a theory literal the propagation lemma is resolved with the hypothesis. The hypothesis is
  // borrowed from d_constraint_proofs, so the new node needs its own reference.
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(reason)) {
    FpIntervalLemma* l = new_tlemma(q, antecedents, reason);
    FpIntervalProof* h = get_proof(reason);
    h->incr_ref();
    r = new_res(l, FpBoundLit::of(hyp_literal ? hyp_literal(t->lit) : t->lit), h);
  } else {
    r = get_proof(reason);
    r->incr_ref();
    if (!is_bottom(q)) {
      // The recorded proof contains p's literal, not q's. Resolving it with the lemma p implies q
      // replaces, say, [x >= 2] by [x >= 1], which is the pivot the chain expects.
      const FpBoundLit pp = make_pivot_lit(p, false);
      if (pp != pivot) r = new_res(new_tlemma(p, q), pp, r);
    }
  }
  // The marks at pos must come before its own step: they rewrite the chain's literals into the one
  // this step resolves.
  auto it = d_pending_marks.find(pos);
  if (it != d_pending_marks.end()) {
    for (auto& s : it->second) d_res_steps.push_back(s);
    d_pending_marks.erase(pos);
  }
  d_res_steps.push_back({pivot, r});
}

// Queues the change of ~q into ~p for position pos. If the chain holds ~[x >= 1] and the position
// now stands for x >= 2, the lemma {~[x >= 2], [x >= 1]} turns it into ~[x >= 2].
void FpIntervalProofManager::add_marking_proof(std::size_t pos, const FpBoundElement* p, const FpBoundElement* q)
{
  const FpBoundLit pq = make_pivot_lit(q, false);
  if (make_pivot_lit(p, false) == pq) return;
  FpIntervalLemma* l = new_tlemma(p, q);
  // Equal lemmas are one shared object, so comparing pointers detects a repeat. The reference from
  // new_tlemma is then given back.
  if (!d_marking_lemmas.insert(l).second) {
    l->decr_ref();
    return;
  }
  if (d_pending_marks.find(pos) == d_pending_marks.end()) d_pending_order.push_back(pos);
  d_pending_marks[pos].push_back({pq, l});
}

void FpIntervalProofManager::push_split_pair(FpBoundLit a)
{
  // No step resolved the pair: its tautology, as the analysis stated it.
  d_res_steps.push_back({boundlit_Undef, new_lemma({a, a.negate()})});
}

// Closes the chain and leaves the result in d_current, or null if no step was recorded. The
// references of the steps move into the result, so d_res_steps is cleared without decr_ref.
void FpIntervalProofManager::end_proof()
{
  if (d_split_pair != boundlit_Undef) push_split_pair(d_split_pair);
  d_split_pair = boundlit_Undef;
  if (d_current) d_current->decr_ref();
  d_current = nullptr;
  // These marks belong to positions that were not resolved, so their literals stay in the learned
  // clause. They are appended in the order the positions were first marked; positions already
  // consumed by add_res_proof are skipped.
  for (std::size_t pos : d_pending_order) {
    auto it = d_pending_marks.find(pos);
    if (it == d_pending_marks.end()) continue;
    for (auto& s : it->second) d_res_steps.push_back(s);
  }
  d_pending_marks.clear();
  d_pending_order.clear();
  if (d_res_steps.empty()) return;
  if (d_res_steps.size() == 1) {
    d_current = d_res_steps[0].second;
  } else {
    auto* r = new FpIntervalRes(d_res_steps[0].second);
    r->steps.assign(d_res_steps.begin() + 1, d_res_steps.end());
    d_current = r;
  }
  d_res_steps.clear();
}

// Replaces p's literal by the weaker q in the clause just proved: {[x >= 2], [x >= 1]} becomes {[x
// >= 1]}.
void FpIntervalProofManager::notify_redundant(const FpBoundElement* p, const FpBoundElement* q)
{
  if (!d_current) return;
  d_current = new_res(new_tlemma(p, q), make_pivot_lit(p, false), d_current);
}

// A theory literal is proved by a hypothesis. For other constraints the current proof is moved in,
// so end_proof, and any notify_redundant calls, must come first.
void FpIntervalProofManager::set_proof(const FpConstraint* c)
{
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(c)) {
    set_proof(c, new FpIntervalHyp(hyp_literal ? hyp_literal(t->lit) : t->lit));
    return;
  }
  FpIntervalProof* p = d_current;
  d_current = nullptr;
  set_proof(c, p);
}

// Adopts the caller's reference and releases the proof it replaces. A null p leaves an earlier
// entry in place.
void FpIntervalProofManager::set_proof(const FpConstraint* c, FpIntervalProof* p)
{
  if (!p) return;
  auto it = d_constraint_proofs.find(c);
  if (it != d_constraint_proofs.end()) {
    it->second->decr_ref();
    it->second = p;
    return;
  }
  d_constraint_proofs[c] = p;
}

// The result is borrowed: the map keeps its reference. Throws if set_proof has not stored a proof
// for c.
FpIntervalProof* FpIntervalProofManager::get_proof(const FpConstraint* c) const
{
  auto it = d_constraint_proofs.find(c);
  if (it == d_constraint_proofs.end())
    throw Exception("fp: no proof recorded for the constraint ") << c->to_str();
  return it->second;
}

// Moves the current proof out, so a following begin_proof does not drop it.
void FpIntervalProofManager::set_unsat_proof()
{
  if (d_unsat) d_unsat->decr_ref();
  d_unsat = d_current;
  d_current = nullptr;
}

// Also fixes the literal order of stored lemmas, on which their hashing and sharing depend.
void FpIntervalProofManager::debug_sort_for_check(std::vector<FpBoundLit>& lits)
{
  std::sort(lits.begin(), lits.end(), Lemma_lt);
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
}

void FpIntervalProofManager::debug_dump_proof(const FpIntervalProof* p, std::ostream& out, int depth) const
{
  if (p) p->debug_dump_rec(out, depth, false);
}

void FpIntervalProofManager::debug_dump_proof(const FpIntervalProof* p) const
{
  std::cout << "BEGIN PROOF\n";
  debug_dump_proof(p, std::cout, 0);
  std::cout << "\nEND PROOF" << std::endl;
}

// A null expected stands for the empty clause. The order and repetition of the expected literals
// do not matter, since both sides are normalized first.
bool FpIntervalProofManager::debug_check_unsat_proof(const FpIntervalProof* proof,
                                                     const std::vector<FpBoundLit>* expected) const
{
  std::vector<FpBoundLit> got;
  std::string why;
  const bool ok = fp_proof_clause(proof, got, &why);
  std::vector<FpBoundLit> want;
  if (expected) {
    want = *expected;
    debug_sort_for_check(want);
  }
  if (ok && got == want) return true;
  std::cout << "ERROR, expected: ";
  if (expected) {
    for (const FpBoundLit& l : want) std::cout << l.to_str() << " ";
  } else {
    std::cout << "<empty>";
  }
  std::cout << ", GOT: ";
  if (!ok) std::cout << why;
  for (const FpBoundLit& l : got) std::cout << l.to_str() << " ";
  std::cout << std::endl;
  return false;
}

}  // namespace fp
}  // namespace zolv
