// The interval floating-point solver: atoms prepared (constant conversions
// folded, terms the interval engine cannot narrow refused), then per full
// check a conflict-driven search over intervals under each assignment of the
// rounding-mode variables. A point is accepted only after exact evaluation of
// every literal; a conflict is the set of assumed literals the refutations
// rest on, with the equalities that fixed the rounding modes.
#include "zolv/theory/fp/fpacdclsolver.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <unordered_set>
#include <memory>
#include <string>

#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/proof/externalproof.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/fp/fpacdclengine.h"
#include "zolv/theory/fp/fpbvlazysolver.h"
#include "zolv/theory/fp/fpintervaldeduction.h"
#include "zolv/theory/fp/fporders.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/fp/fpvalueinterval.h"

namespace zolv {
namespace fp {

namespace {

bool is_fp_sort(const TermManager* tm, const Term* t)
{
  return tm->is_fp_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

bool is_rm_sort(const TermManager* tm, const Term* t) { return tm->is_fprounding_type(t->get_symbol()->get_output_type()); }

// With on set, the applications the lazy solver encodes as words of
// their own (if-then-else, uninterpreted functions, array reads) count as
// variables too.
bool is_opaque(const TermManager* tm, const Term* t, bool on)
{
  if (!on || t->get_arity() == 0) return false;
  const Symbol* s = t->get_symbol();
  return tm->is_term_ite(s, nullptr) || tm->get_tag(s) == SymbolTag::ARRAY_READ || tm->is_uninterpreted_function(s);
}

bool is_fp_var(const TermManager* tm, const Term* t, bool ites = false)
{
  if (is_opaque(tm, t, ites)) return is_fp_sort(tm, t);
  return t->get_arity() == 0 && is_fp_sort(tm, t) && !tm->is_number(t->get_symbol(), nullptr) &&
         tm->is_constant(t->get_symbol());
}

bool is_rm_var(const TermManager* tm, const Term* t, bool ites = false)
{
  if (is_opaque(tm, t, ites)) return is_rm_sort(tm, t);
  return t->get_arity() == 0 && is_rm_sort(tm, t) && !is_concrete_rounding(tm, t) && tm->is_constant(t->get_symbol());
}

int concrete_mode(const TermManager* tm, const Term* t)
{
  const Symbol* s = t->get_symbol();
  if (tm->is_fprounding_even(s)) return IEEEFloat::RM_NEAREST_EVEN;
  if (tm->is_fprounding_zero(s)) return IEEEFloat::RM_TOWARD_ZERO;
  if (tm->is_fprounding_plus_inf(s)) return IEEEFloat::RM_TOWARD_POSITIVE;
  if (tm->is_fprounding_minus_inf(s)) return IEEEFloat::RM_TOWARD_NEGATIVE;
  if (tm->is_fprounding_away(s)) return IEEEFloat::RM_NEAREST_AWAY;
  return -1;
}

const Term* mode_constant(TermManager* tm, int m)
{
  switch (m) {
    case IEEEFloat::RM_NEAREST_EVEN: return tm->make_fprounding_even();
    case IEEEFloat::RM_TOWARD_ZERO: return tm->make_fprounding_zero();
    case IEEEFloat::RM_TOWARD_POSITIVE: return tm->make_fprounding_plus_inf();
    case IEEEFloat::RM_NEAREST_AWAY: return tm->make_fprounding_away();
    default: return tm->make_fprounding_minus_inf();
  }
}

// The leaves of t: floating-point variables and rounding-mode variables.
void collect_vars(const TermManager* tm, const Term* t, std::vector<const Term*>& fp_vars,
                  std::vector<const Term*>& rm_vars, bool ites)
{
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (is_fp_var(tm, u, ites))
      fp_vars.push_back(u);
    else if (is_rm_var(tm, u, ites))
      rm_vars.push_back(u);
    if (is_opaque(tm, u, ites)) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
}

void sort_unique(std::vector<const Term*>& v)
{
  std::sort(v.begin(), v.end(), [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); });
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Evaluation folds constants through the manager's simplifier; a manager
// without one borrows the solver's for the call.
class FpAcdclSolver::SimplifierScope {
 public:
  explicit SimplifierScope(FpAcdclSolver* s) : d_mgr(s->d_mgr), d_set(!s->d_mgr->get_simplifier())
  {
    if (!d_set) return;
    if (!s->d_simplifier) s->d_simplifier.reset(new StdTermSimplifier(s->d_mgr));
    d_mgr->set_simplifier(s->d_simplifier.get());
  }
  ~SimplifierScope()
  {
    if (d_set) d_mgr->set_simplifier(nullptr);
  }
  SimplifierScope(const SimplifierScope&) = delete;
  SimplifierScope& operator=(const SimplifierScope&) = delete;

 private:
  TermManager* d_mgr;
  bool d_set;
};

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm, std::uint64_t conflict_budget)
    : TheorySolver(tm), d_config(config), d_budget(conflict_budget), d_decdep(tm)
{
}

FpAcdclSolver::~FpAcdclSolver()
{
  if (d_pending_proof) d_pending_proof->decr_ref();
}

bool FpAcdclSolver::proofs_on() const
{
  const Configuration* general = d_config->parent ? d_config->parent->parent : nullptr;
  return general && general->proof_generation;
}

void FpAcdclSolver::set_pending(FpIntervalProof* p)
{
  if (d_pending_proof) d_pending_proof->decr_ref();
  d_pending_proof = p;
}

proof::Proof* FpAcdclSolver::get_conflict_proof()
{
  proof::Proof* p = d_pending_proof;
  d_pending_proof = nullptr;
  return p;
}

proof::Proof* FpAcdclSolver::get_lemma_proof(void* id)
{
  const Term* t = static_cast<const Term*>(id);
  std::vector<TheoryLit> eqs;
  for (int m = 0; m < 5; ++m) eqs.push_back(TheoryLit(d_mgr->make_equal(t, mode_constant(d_mgr, m))));
  return new FpRoundingLemma(t, eqs);
}

const Term* FpAcdclSolver::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  auto* p = dynamic_cast<FpIntervalProof*>(proof);
  if (!p) throw FpIntervalInterpolator::error("fp: not an interval proof");
  if (!d_interpolator) {
    bool eq = false;
    int algorithm = 0;
    FpIntervalInterpolator::settings_of_mode(d_config->interpolation_mode, eq, algorithm);
    d_interpolator = std::make_unique<FpIntervalInterpolator>(d_mgr, eq, algorithm, d_eqsubst);
  }
  return d_interpolator->get_interpolant(classifier, p);
}

ExternalProof* FpAcdclSolver::get_external_proof(ProofManager* pm, proof::Proof* root)
{
  auto term_of = [this](TheoryLit l) { return l.is_negated() ? d_mgr->make_not(l.atom()) : l.atom(); };
  // Children first, each node once through the manager's cache.
  std::vector<std::pair<proof::Proof*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [p, expanded] = stack.back();
    stack.pop_back();
    if (!p || pm->find_in_cache(p)) continue;
    std::vector<ExternalProof*> kids;
    const char* rule = nullptr;
    if (auto* h = dynamic_cast<FpIntervalHyp*>(p)) {
      rule = "fp-hyp";
      kids.push_back(pm->get_term_proof(term_of(h->tlit)));
    } else if (auto* l = dynamic_cast<FpIntervalLemma*>(p)) {
      rule = "fp-icp-lemma";
      for (const FpBoundLit& b : l->lits) kids.push_back(pm->get_term_proof(term_of(b.to_lit(d_mgr))));
    } else if (auto* r = dynamic_cast<FpIntervalRes*>(p)) {
      if (!expanded) {
        stack.push_back({p, true});
        stack.push_back({r->first, false});
        for (const auto& st : r->steps) stack.push_back({st.second, false});
        continue;
      }
      rule = "fp-acdcl-res";
      kids.push_back(pm->find_in_cache(r->first));
      for (const auto& [pivot, q] : r->steps) {
        kids.push_back(pm->get_term_proof(term_of(pivot.to_lit(d_mgr))));
        kids.push_back(pm->find_in_cache(q));
      }
    } else if (auto* m = dynamic_cast<FpRoundingLemma*>(p)) {
      rule = "fp-rounding-lemma";
      kids.push_back(pm->get_term_proof(m->lemma));
    } else if (auto* e = dynamic_cast<FpRoundingEqProof*>(p)) {
      rule = "fp-rounding-eqproof";
      for (TheoryLit t : e->lits) kids.push_back(pm->get_term_proof(term_of(t.negate())));
    } else if (auto* o = dynamic_cast<FpOrderCycleProof*>(p)) {
      rule = "fp-order-cycle";
      for (TheoryLit t : o->lits) kids.push_back(pm->get_term_proof(term_of(t.negate())));
    } else {
      if (p == root) return nullptr;
      throw error("fp: not an interval proof node");
    }
    pm->store_in_cache(p, pm->new_ExternalProof(rule, kids));
  }
  return pm->find_in_cache(root);
}

bool FpAcdclSolver::should_handle(const Term* atom) const { return is_fp_atom(d_mgr, atom); }

// The atom as the interval engine sees it: conversions of constant words
// folded into numerals. Raises "unimplemented" for anything the engine
// would treat as a free variable although it is not one.
const Term* FpAcdclSolver::prepare(const Term* atom)
{
  SimplifierScope scope(this);
  hsh::HashMap<const Term*, const Term*> done;
  std::vector<std::pair<const Term*, bool>> stack{{atom, false}};
  std::vector<const Term*> args;
  auto refuse = [](const Term* t) {
    throw error("unimplemented: the interval floating-point solver does not handle ") << t->to_shallow_str();
  };
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.find(t) != done.end()) continue;
    const auto tag = d_mgr->get_tag(t->get_symbol());
    if (t->get_arity() == 0) {
      const bool ok = (is_fp_sort(d_mgr, t) && (d_mgr->is_number(t->get_symbol(), nullptr) || is_fp_var(d_mgr, t))) ||
                      (is_rm_sort(d_mgr, t) && (is_concrete_rounding(d_mgr, t) || is_rm_var(d_mgr, t)));
      if (!ok) refuse(t);
      done[t] = t;
      continue;
    }
    if (is_opaque(d_mgr, t, d_opaque_as_variables)) {
      if (!is_fp_var(d_mgr, t, true) && !is_rm_var(d_mgr, t, true)) refuse(t);
      done[t] = t;
      continue;
    }
    switch (tag) {
      case SymbolTag::FP_FROM_SBV:
      case SymbolTag::FP_FROM_UBV:
      case SymbolTag::FP_FROM_IEEEBV: {
        // A rounding variable is allowed where the word is constant: the
        // conversion folds when all five modes give one value (an exact
        // conversion, such as of 0).
        std::uint64_t rm_at = t->get_arity();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
          const Term* c = t->get_child(i);
          if (d_mgr->is_number(c->get_symbol(), nullptr) || is_concrete_rounding(d_mgr, c)) continue;
          if (rm_at == t->get_arity() && is_rm_var(d_mgr, c)) {
            rm_at = i;
            continue;
          }
          refuse(t);
        }
        // The simplifier folds conversions of constants, also where the
        // manager has simplification off.
        SimplificationsScope folding(d_mgr, true);
        const Symbol* const modes[5] = {d_mgr->get_fprounding_even(), d_mgr->get_fprounding_zero(),
                                        d_mgr->get_fprounding_plus_inf(), d_mgr->get_fprounding_minus_inf(),
                                        d_mgr->get_fprounding_away()};
        const hsh::HashMap<const Term*, IEEEFloat> none;
        std::vector<const Term*> kids(t->get_arity());
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) kids[i] = t->get_child(i);
        const Term* v = nullptr;
        for (int k = 0; k < (rm_at == t->get_arity() ? 1 : 5); ++k) {
          if (rm_at != t->get_arity()) kids[rm_at] = d_mgr->make_constant(modes[k]);
          const Term* u = evaluate_with_model(d_mgr, none, d_mgr->make_term(t->get_symbol(), kids));
          if (!u || (v && u != v)) refuse(t);
          v = u;
        }
        if (!v || !d_mgr->is_number(v->get_symbol(), nullptr)) refuse(t);
        done[t] = v;
        continue;
      }
      case SymbolTag::FP_ADD:
      case SymbolTag::FP_SUB:
      case SymbolTag::FP_MUL:
      case SymbolTag::FP_DIV:
      case SymbolTag::FP_NEG:
      case SymbolTag::FP_CAST:
        if (t == atom) refuse(t);
        break;
      case SymbolTag::FP_EQ:
      case SymbolTag::FP_LT:
      case SymbolTag::FP_LE:
      case SymbolTag::FP_ISNAN:
      case SymbolTag::FP_ISINF:
      case SymbolTag::FP_ISZERO:
      case SymbolTag::FP_ISSUBNORMAL:
      case SymbolTag::EQ:
        if (t != atom) refuse(t);
        break;
      default: refuse(t);
    }
    if (!expanded) {
      stack.push_back({t, true});
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), false});
      continue;
    }
    args.clear();
    bool same = true;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      const Term* c = done[t->get_child(i)];
      same = same && c == t->get_child(i);
      args.push_back(c);
    }
    done[t] = same ? t : d_mgr->make_term(t->get_symbol(), args);
  }
  return done[atom];
}

// The rounding-mode terms of atom that are not constants, each once.
void FpAcdclSolver::collect_roundings(const Term* atom, std::vector<const Term*>& out) const
{
  out.clear();
  std::vector<const Term*> stack{atom};
  hsh::HashSet<const Term*> seen;
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (is_rm_sort(d_mgr, u) && concrete_mode(d_mgr, u) < 0) out.push_back(u);
    if (is_opaque(d_mgr, u, d_opaque_as_variables)) continue;
    for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
  }
}

std::pair<bool, bool> FpAcdclSolver::tell_atom(const Term* atom)
{
  if (!should_handle(atom)) return {false, false};
  auto it = d_atoms.find(atom);
  if (it != d_atoms.end()) {
    ++it->second.told;
  } else {
    AtomInfo info;
    if (d_mgr->get_tag(atom->get_symbol()) == SymbolTag::EQ && is_rm_sort(d_mgr, atom->get_child(0))) {
      for (int i = 0; i < 2; ++i) {
        const Term* c = atom->get_child(i);
        if (!(is_concrete_rounding(d_mgr, c) || is_rm_var(d_mgr, c, d_opaque_as_variables)))
          throw error("unimplemented: the interval floating-point solver does not handle ") << c->to_shallow_str();
      }
    } else {
      info.work = prepare(atom);
      d_decdep.tell_atom(info.work);
    }
    info.told = 1;
    d_atoms[atom] = info;
    std::vector<const Term*> rms;
    collect_roundings(atom, rms);
    if (!rms.empty()) d_rm_per_atom[atom] = rms;
  }
  auto r = d_rm_per_atom.find(atom);
  if (r != d_rm_per_atom.end())
    for (const Term* t : r->second)
      if (d_known_roundings[t]++ == 0) d_pending_lemmas.push_back(t);
  return {true, true};
}

// Counted, so that an atom told twice stays known until both retract it,
// and a rounding term stays known while any telling holds it.
void FpAcdclSolver::retract_atom(const Term* atom)
{
  auto it = d_atoms.find(atom);
  if (it == d_atoms.end()) return;
  auto r = d_rm_per_atom.find(atom);
  if (r != d_rm_per_atom.end())
    for (const Term* t : r->second) {
      auto k = d_known_roundings.find(t);
      if (k != d_known_roundings.end() && --k->second <= 0) d_known_roundings.erase(t);
    }
  if (--it->second.told <= 0) {
    d_atoms.erase(atom);
    d_rm_per_atom.erase(atom);
    // A NaN lemma over the atom left with it.
    d_nan_lemma_keys.clear();
  }
}

// A rounding term is one of the modes: the clause of its equalities with
// the constants (nearest-away included, which the mode sort also holds).
TheorySolver::LemmaInfo FpAcdclSolver::get_lemma(std::vector<TheoryLit>& out)
{
  LemmaInfo info;
  if (!d_nan_lemmas.empty()) {
    out = d_nan_lemmas.back();
    d_nan_lemmas.pop_back();
    info.flags = LemmaInfo::PERMANENT | LemmaInfo::PROBLEM_VARS;
    return info;
  }
  if (d_pending_lemmas.empty()) return info;
  const Term* t = d_pending_lemmas.back();
  d_pending_lemmas.pop_back();
  out.push_back(TheoryLit(d_mgr->make_equal(t, d_mgr->make_fprounding_even()), false));
  out.push_back(TheoryLit(d_mgr->make_equal(t, d_mgr->make_fprounding_zero()), false));
  out.push_back(TheoryLit(d_mgr->make_equal(t, d_mgr->make_fprounding_plus_inf()), false));
  out.push_back(TheoryLit(d_mgr->make_equal(t, d_mgr->make_fprounding_minus_inf()), false));
  out.push_back(TheoryLit(d_mgr->make_equal(t, d_mgr->make_fprounding_away()), false));
  info.id = const_cast<Term*>(t);
  info.flags = LemmaInfo::PERMANENT | LemmaInfo::ITP_GROUPS | LemmaInfo::PROBLEM_VARS;
  return info;
}
void FpAcdclSolver::new_decision_level() { d_level_marks.push_back(d_assumed.size()); }

void FpAcdclSolver::cancel_until(int level)
{
  while (static_cast<std::size_t>(level) < d_level_marks.size()) {
    d_assumed.resize(d_level_marks.back());
    d_level_marks.pop_back();
  }
}

bool FpAcdclSolver::assume(TheoryLit lit)
{
  if (d_atoms.find(lit.atom()) == d_atoms.end()) return true;
  d_assumed.push_back(lit);
  return true;
}

// The solver takes no interface terms (notify_interface_term refuses), so
// an equality another solver propagates joins terms whose own equality
// atoms this solver is told (two rounding-mode variables, say): nothing to
// add, as in the eager solver without interface terms.
bool FpAcdclSolver::assume(TheoryEq* eq)
{
  if (d_logger && d_logger->verbosity() >= 4) log(4, "FP") << "not my problem: " << eq->to_str() << endlog;
  return true;
}

void FpAcdclSolver::notify_interface_term(const Term* t)
{
  // Every solver hears of every interface term: those of other sorts (a word
  // shared between arrays and bit-vectors) are not ours.
  const DataType* type = t->get_symbol()->get_output_type();
  if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) return;
  throw error("unimplemented: interface terms of floating-point sort in the interval solver: ") << t->to_shallow_str();
}

bool FpAcdclSolver::is_alien(const Term* t) { return fp::is_alien(d_mgr, t); }

int FpAcdclSolver::rounding_value(const Term* t, const std::vector<const Term*>& rm_vars,
                                  const std::vector<IEEEFloat::rounding_mode>& modes) const
{
  const int c = concrete_mode(d_mgr, t);
  if (c >= 0) return c;
  for (std::size_t i = 0; i < rm_vars.size(); ++i)
    if (rm_vars[i] == t) return modes[i];
  return -1;
}

namespace {

// The constraint order: equalities first, then classifications, then
// comparisons, each positive before negative; the position breaks ties.
int constraint_class(const TermManager* tm, TheoryLit l)
{
  const bool pos = !l.is_negated();
  switch (tm->get_tag(l.atom()->get_symbol())) {
    case SymbolTag::EQ: return pos ? 1 : 9;
    case SymbolTag::FP_EQ: return pos ? 2 : 9;
    case SymbolTag::FP_ISNAN: return pos ? 4 : 3;
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL: return pos ? 5 : 6;
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE: return pos ? 7 : 8;
    default: return 9;
  }
}

// A learnt point exclusion: derived from every literal of its search.
class FpBlockingConstraint : public FpBoundsConstraint {};

// A rounding-mode equality: its two sides, and the constant's mode when
// exactly one side is a constant (the other side is then in term).
bool rounding_eq(const TermManager* tm, const Term* atom, const Term*& term, int& mode)
{
  term = nullptr;
  mode = -1;
  if (tm->get_tag(atom->get_symbol()) != SymbolTag::EQ || atom->get_arity() != 2 ||
      !is_rm_sort(tm, atom->get_child(0)))
    return false;
  const int m0 = concrete_mode(tm, atom->get_child(0)), m1 = concrete_mode(tm, atom->get_child(1));
  if ((m0 >= 0) != (m1 >= 0)) {
    term = atom->get_child(m0 >= 0 ? 1 : 0);
    mode = m0 >= 0 ? m0 : m1;
  }
  return true;
}

}  // namespace

void FpAcdclSolver::poll()
{
  if ((d_check_conflicts & 255) == 1) {
    if (const TerminationTest* test = get_termination_test()) (*test)();
  }
  // Without proofs the bit-level check takes over early: a search this
  // long is walking values (two classes of one term, sums of related
  // terms) that intervals do not separate.
  const std::uint64_t limit = proofs_on() ? d_budget : std::max<std::uint64_t>(d_budget / 4, 1);
  if (d_check_conflicts > limit) {
    d_gave_up = true;
    throw error("fp: the interval search gave up after ") << std::to_string(limit) << " conflicts";
  }
}

// Congruence of the rounding terms with the five constants distinct: on an
// inconsistency the conflict is a path of assumed equalities (and the
// disequality it breaks).
bool FpAcdclSolver::rounding_conflict(const std::vector<TheoryLit>& rm_lits)
{
  if (d_known_roundings.empty() && rm_lits.empty()) return false;
  hsh::HashMap<const Term*, const Term*> parent;
  auto find = [&parent](const Term* t) {
    const Term* r = t;
    for (auto it = parent.find(r); it != parent.end() && it->second != r; it = parent.find(r)) r = it->second;
    // Path halving is not needed: the sets are small and rebuilt per check.
    return r;
  };
  hsh::HashMap<const Term*, std::vector<std::pair<const Term*, std::size_t>>> edges;
  for (std::size_t i = 0; i < rm_lits.size(); ++i) {
    const TheoryLit l = rm_lits[i];
    if (l.is_negated()) continue;
    const Term* a = l.atom()->get_child(0);
    const Term* b = l.atom()->get_child(1);
    edges[a].push_back({b, i});
    edges[b].push_back({a, i});
    const Term *ra = find(a), *rb = find(b);
    if (ra != rb) parent[ra] = rb;
  }
  // The literals on a path of equalities from a to b (breadth first).
  auto path = [&](const Term* a, const Term* b) {
    hsh::HashMap<const Term*, std::pair<const Term*, std::size_t>> from;
    std::vector<const Term*> queue{a};
    from[a] = {nullptr, 0};
    for (std::size_t q = 0; q < queue.size() && from.find(b) == from.end(); ++q) {
      auto e = edges.find(queue[q]);
      if (e == edges.end()) continue;
      for (const auto& [v, i] : e->second)
        if (from.find(v) == from.end()) {
          from[v] = {queue[q], i};
          queue.push_back(v);
        }
    }
    std::vector<TheoryLit> out;
    for (const Term* v = b; v != a;) {
      const auto& f = from[v];
      out.push_back(rm_lits[f.second]);
      v = f.first;
    }
    return out;
  };
  auto set_conflict = [this](std::vector<TheoryLit> lits) {
    std::sort(lits.begin(), lits.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    d_conflict = lits;
  };
  hsh::HashMap<const Term*, const Term*> constant_of;
  for (auto it = edges.begin(); it != edges.end(); ++it) {
    const Term* t = it->first;
    if (concrete_mode(d_mgr, t) < 0) continue;
    const Term* r = find(t);
    auto c = constant_of.find(r);
    if (c == constant_of.end()) {
      constant_of[r] = t;
    } else if (c->second != t) {
      set_conflict(path(c->second, t));
      return true;
    }
  }
  for (const TheoryLit l : rm_lits) {
    if (!l.is_negated()) continue;
    const Term* a = l.atom()->get_child(0);
    const Term* b = l.atom()->get_child(1);
    if (a == b || find(a) == find(b)) {
      std::vector<TheoryLit> c = a == b ? std::vector<TheoryLit>() : path(a, b);
      c.push_back(l);
      set_conflict(c);
      return true;
    }
  }
  return false;
}

bool FpAcdclSolver::search(const std::vector<TheoryLit>& lits, const std::vector<TheoryLit>& orig,
                           const std::vector<const Term*>& rm_vars, const std::vector<IEEEFloat::rounding_mode>& modes,
                           std::vector<TheoryLit>& used, const std::vector<TheoryLit>& assumptions,
                           FpIntervalProof** proof)
{
  const Configuration::Theory::Fp& cfg = *d_config;
  const int gen = cfg.acdcl_conflict_generalization;
  FpIntervalDomain dom(d_mgr);
  FpBoundsTrail trail(dom);
  // The pool does not destroy its cells: every bound goes back through the
  // trail on each way out, exceptions included.
  struct Unwind {
    FpBoundsTrail& t;
    ~Unwind()
    {
      while (!t.bounds.empty()) t.pop_bound();
    }
  } unwind{trail};
  FpIntervalDeductionManager ded(d_logger, dom, cfg.acdcl_single_propagation_limit);
  FpIntervalAbductionManager abd(d_logger, dom, (gen == 2 || gen == 3) ? 1 : 0, false, gen != 3,
                                 cfg.acdcl_single_generalization_limit, !cfg.acdcl_generalization_fair);
  FpIntervalConstraintDepManager deps(d_mgr, dom);
  FpIntervalDecisionHeuristic decisions(dom, trail, d_decdep);
  FpIntervalChoiceHeuristic choice(dom, trail);
  ded.set_stats(&d_icp_stats);
  abd.set_stats(&d_gen_stats);
  for (std::size_t i = 0; i < rm_vars.size(); ++i) {
    ded.set_rounding_value(rm_vars[i], modes[i]);
    abd.set_rounding_value(rm_vars[i], modes[i]);
  }
  ded.set_mode_reads(&d_mode_reads);
  abd.set_mode_reads(&d_mode_reads);
  std::uint64_t counters[5] = {0, 0, 0, 0, 0};
  // Declared before the engine: the engine's constraints key its table.
  std::unique_ptr<FpIntervalProofManager> pm;
  hsh::HashMap<std::uintptr_t, TheoryLit> hyp_of;
  if (proof) {
    pm = std::make_unique<FpIntervalProofManager>(d_mgr, &dom);
    for (std::size_t i = 0; i < lits.size(); ++i) hyp_of[lits[i].word()] = orig[i];
    pm->hyp_literal = [&hyp_of](TheoryLit l) {
      auto it = hyp_of.find(l.word());
      return it == hyp_of.end() ? l : it->second;
    };
    pm->assumptions = assumptions;
    pm->mode_reads = &d_mode_reads;
  }
  acdcl::Acdcl engine(d_logger, dom, ded, trail, deps, decisions, abd, choice, counters);
  engine.set_no_analysis(gen == 0);
  if (pm) engine.set_proof_manager(pm.get());
  engine.set_propagation_cap(16 * lits.size() + 64);
  acdcl::Acdcl::Hooks hooks;
  hooks.on_conflict = [this]() {
    ++d_check_conflicts;
    poll();
  };
  hooks.on_restart = [this]() {
    if (const TerminationTest* test = get_termination_test()) (*test)();
  };
  if (learnt_listener) hooks.on_learnt = learnt_listener;
  engine.set_hooks(hooks);
  std::vector<std::pair<TheoryLit, std::size_t>> order;
  for (std::size_t i = 0; i < lits.size(); ++i) order.push_back({lits[i], i});
  std::stable_sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
    const int ca = constraint_class(d_mgr, a.first), cb = constraint_class(d_mgr, b.first);
    return ca != cb ? ca < cb : a.second < b.second;
  });
  hsh::HashMap<const FpConstraint*, std::size_t> origin;
  for (const auto& [l, i] : order) {
    FpConstraint* c = new FpTLitConstraint(l);
    origin[c] = i;
    engine.do_add_constraint(c, engine.new_leaf(c));
  }
  d_decdep.clear_active();
  for (TheoryLit l : lits) d_decdep.add_active(l);
  d_decdep.compute_order();
  struct Publish {
    FpAcdclSolver& s;
    std::uint64_t* c;
    // The counters reach the statistics on every way out.
    ~Publish()
    {
      s.d_stats.decisions += c[0];
      s.d_stats.conflicts += c[1];
      s.d_stats.propagations += c[2];
      s.d_stats.learnts += c[3];
      s.d_stats.restarts += c[4];
    }
  } publish{*this, counters};
  bool sat = engine.do_search();
  for (;;) {
    if (!sat) {
      // The assumed literals the refutation rests on: the leaves of its
      // derivation, or every asserted constraint without one.
      used.clear();
      bool all = false;
      auto take = [&](const FpConstraint* c) {
        auto o = origin.find(c);
        if (o != origin.end())
          used.push_back(orig[o->second]);
        else if (dynamic_cast<const FpBlockingConstraint*>(c))
          all = true;
      };
      if (acdcl::Acdcl::InternalProof* root = engine.get_unsat_proof()) {
        std::unordered_set<const acdcl::Acdcl::InternalProof*> seen;
        std::vector<const acdcl::Acdcl::InternalProof*> stack{root};
        while (!stack.empty()) {
          const acdcl::Acdcl::InternalProof* p = stack.back();
          stack.pop_back();
          if (!seen.insert(p).second) continue;
          if (p->leaf)
            take(p->constraint);
          else
            for (const auto* c : p->children) stack.push_back(c);
        }
      } else {
        for (const FpConstraint* c : engine.get_constraints()) {
          const acdcl::Acdcl::InternalProof* p = engine.proof_of(c);
          if (p && p->leaf) take(c);
        }
      }
      if (all) used = orig;
      if (proof) {
        FpIntervalProof* p = pm->get_unsat_proof();
        if (!p) throw error("fp: the interval search refuted without a proof");
        p->incr_ref();
        *proof = p;
      }
      return false;
    }
    hsh::HashMap<const Term*, IEEEFloat> point;
    for (auto it = trail.values.intervals.begin(); it != trail.values.intervals.end(); ++it) {
      const Term* t = it->first;
      if (is_fp_var(d_mgr, t, d_opaque_as_variables) && it->second.is_set() && !it->second.is_empty())
        point[t] = it->second.get_lower();
    }
    std::size_t failing = lits.size();
    if (holds_at_point(lits, point, rm_vars, modes, &failing)) {
      d_model = point;
      return true;
    }
    // The failing literal was evaluated under the modes of its rounding
    // terms.
    if (failing < lits.size()) {
      std::vector<const Term*> vs, rs;
      collect_vars(d_mgr, lits[failing].atom(), vs, rs, d_opaque_as_variables);
      for (const Term* r : rs) d_mode_reads.insert(r);
    } else {
      for (const Term* r : rm_vars) d_mode_reads.insert(r);
    }
    // Propagation missed what evaluation sees: the point is excluded by a
    // constraint that every literal implies, and the search goes on. The
    // failing literal is false wherever its own variables take the point's
    // values, so only they are excluded: a point over every variable would
    // make the search walk the values of variables the literal never reads.
    ++d_check_conflicts;
    poll();
    hsh::HashSet<const Term*> read;
    if (failing < lits.size()) {
      std::vector<const Term*> vs, rs;
      collect_vars(d_mgr, lits[failing].atom(), vs, rs, d_opaque_as_variables);
      for (const Term* v : vs) read.insert(v);
    }
    FpBlockingConstraint* block = new FpBlockingConstraint();
    for (auto it = point.begin(); it != point.end(); ++it) {
      if (failing < lits.size() && read.find(it->first) == read.end()) continue;
      IEEEFloat below = it->second, above = it->second;
      if (!it->second.is_nan()) {
        below.packed_next(false);
        block->push_back(FpBoundElement(false, it->first, below));
      }
      if (!(it->second.is_inf() && !it->second.get_sign())) {
        above.packed_next(true);
        block->push_back(FpBoundElement(true, it->first, above));
      }
    }
    if (block->empty()) {
      delete block;
      used = orig;
      if (proof) throw error("fp: no proof for a refuted point without bounds");
      return false;
    }
    if (pm) {
      // Evaluation refuted the point: some literal fails there, so the
      // lemma "not all literals, or not this point" is valid.
      std::vector<FpBoundLit> ls;
      for (TheoryLit l : orig) ls.push_back(FpBoundLit::of(l.negate()));
      for (const FpBoundElement& e : *block) ls.push_back(pm->make_pivot_lit(&e, false));
      FpIntervalLemma* lemma = pm->new_lemma(std::move(ls));
      if (lemma->core.empty() && failing < lits.size()) {
        // The failing literal with the point's values of its variables
        // and the modes of its rounding terms: valid alone.
        std::vector<const Term*> vs, rs;
        collect_vars(d_mgr, lits[failing].atom(), vs, rs, d_opaque_as_variables);
        hsh::HashSet<const Term*> mine;
        for (const Term* v : vs) mine.insert(v);
        std::vector<FpBoundLit> core{FpBoundLit::of(orig[failing].negate())};
        for (const FpBoundElement& e : *block)
          if (mine.find(e.term()) != mine.end()) core.push_back(pm->make_pivot_lit(&e, false));
        for (TheoryLit a : pm->assumptions_for({lits[failing].atom(), orig[failing].atom()}))
          core.push_back(FpBoundLit::of(a.negate()));
        FpIntervalProofManager::debug_sort_for_check(core);
        lemma->core = std::move(core);
      }
      FpIntervalProof* r = lemma;
      hsh::HashSet<std::uintptr_t> resolved;
      for (const FpConstraint* c : engine.get_constraints())
        if (const auto* t = dynamic_cast<const FpTLitConstraint*>(c)) {
          if (!resolved.insert(pm->hyp_literal(t->lit).word()).second) continue;
          FpIntervalProof* h = pm->get_proof(c);
          h->incr_ref();
          r = pm->new_res(r, FpBoundLit::of(pm->hyp_literal(t->lit)), h);
        }
      pm->set_proof(block, r);
    }
    sat = engine.do_search_with_conflict(block);
  }
}

bool FpAcdclSolver::holds_at_point(const std::vector<TheoryLit>& lits, const hsh::HashMap<const Term*, IEEEFloat>& point,
                                   const std::vector<const Term*>& rm_vars,
                                   const std::vector<IEEEFloat::rounding_mode>& modes, std::size_t* failing)
{
  SimplifierScope scope(this);
  std::vector<const Term*> to;
  for (IEEEFloat::rounding_mode m : modes) to.push_back(mode_constant(d_mgr, m));
  for (const TheoryLit& l : lits) {
    const Term* t = rm_vars.empty() ? l.atom() : d_mgr->substitute(l.atom(), rm_vars, to);
    // Fixed modes may fold the atom to a truth value on their own.
    const bool folded = t == d_mgr->make_true() || t == d_mgr->make_false();
    const Term* v = folded ? t : evaluate_with_model(d_mgr, point, t);
    if (!v || (v != d_mgr->make_true() && v != d_mgr->make_false()))
      throw error("fp: cannot evaluate ") << l.atom()->to_shallow_str();
    if ((v == d_mgr->make_true()) == l.is_negated()) {
      if (failing) *failing = static_cast<std::size_t>(&l - lits.data());
      return false;
    }
  }
  return true;
}

bool FpAcdclSolver::check(bool approx)
{
  if (approx) return true;
  if (d_have_answer && d_checked == d_assumed) return d_answer;
  d_gave_up = false;
  try {
    return interval_check();
  } catch (const error&) {
    // Past the budget the bit-level encoding decides the same literals;
    // a proof of the interval kind cannot come from it.
    if (!d_gave_up || proofs_on()) throw;
  }
  const bool sat = bit_level_check();
  d_checked = d_assumed;
  d_have_answer = true;
  d_answer = sat;
  return sat;
}

bool FpAcdclSolver::interval_check()
{
  ++d_stats.checks;
  d_have_answer = false;
  d_check_conflicts = 0;
  d_check_propagations = 0;
  d_mode_reads.clear();
  d_stats.decisions = d_stats.conflicts = d_stats.propagations = d_stats.learnts = d_stats.restarts = 0;
  d_model.clear();
  d_rm_model.clear();
  d_conflict.clear();
  std::vector<TheoryLit> lits, orig, rm_lits;
  std::vector<const Term*> vars, rm_vars;
  hsh::HashMap<const Term*, std::pair<int, TheoryLit>> fixed;
  for (TheoryLit l : d_assumed) {
    const AtomInfo& info = d_atoms[l.atom()];
    if (info.work) {
      lits.push_back(TheoryLit(info.work, l.is_negated()));
      orig.push_back(l);
      collect_vars(d_mgr, info.work, vars, rm_vars, d_opaque_as_variables);
    } else {
      rm_lits.push_back(l);
      collect_vars(d_mgr, l.atom(), vars, rm_vars, d_opaque_as_variables);
      const Term* term;
      int mode;
      if (rounding_eq(d_mgr, l.atom(), term, mode) && term && !l.is_negated()) fixed[term] = {mode, l};
    }
  }
  const bool proofs = proofs_on();
  set_pending(nullptr);
  if (proofs && d_config->acdcl_conflict_generalization == 0)
    throw error("unimplemented: proofs of the interval solver need conflict analysis "
                "(theory.fp.acdcl_conflict_generalization 1 to 3)");
  // Resolves the negated literals of p's clause with their hypotheses.
  auto close_with_hyps = [](FpIntervalProof* p, const std::vector<TheoryLit>& hyps) {
    hsh::HashSet<std::uintptr_t> done;
    for (TheoryLit h : hyps) {
      if (!done.insert(h.word()).second) continue;
      auto* r = new FpIntervalRes(p);
      r->steps.push_back({FpBoundLit::of(h), new FpIntervalHyp(h)});
      p = r;
    }
    return p;
  };
  if (rounding_conflict(rm_lits)) {
    if (proofs) {
      // A literal and its negation: the clause of the equalities' proof
      // would be a tautology, so the two hypotheses resolve directly.
      FpIntervalProof* direct = nullptr;
      for (TheoryLit l : d_conflict)
        if (l.is_negated() && std::find(d_conflict.begin(), d_conflict.end(), l.negate()) != d_conflict.end()) {
          auto* r = new FpIntervalRes(new FpIntervalHyp(l));
          r->steps.push_back({FpBoundLit::of(l.negate()), new FpIntervalHyp(l.negate())});
          direct = r;
          break;
        }
      set_pending(direct ? direct : close_with_hyps(new FpRoundingEqProof(d_conflict), d_conflict));
    }
    return false;
  }
  {
    // Cycles of orders first: the interval search would narrow them one
    // value per conflict. Proofs take the positive cycles only (the
    // interpolant of a cycle is that of a chain of orders).
    OrderCycle cycle;
    if (find_order_cycle(d_mgr, orig, !proofs, cycle) && !cycle.maybe_nan.empty()) {
      // Not a contradiction yet: the lemma that one of the terms is NaN
      // when the cycle's literals hold; the next check sees its answer.
      std::vector<TheoryLit> lemma;
      for (std::size_t i : cycle.lits) lemma.push_back(orig[i].negate());
      for (std::size_t i : cycle.support) lemma.push_back(orig[i].negate());
      for (const Term* t : cycle.maybe_nan) lemma.push_back(TheoryLit(d_mgr->make_fp_isnan(t)));
      std::sort(lemma.begin(), lemma.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
      lemma.erase(std::unique(lemma.begin(), lemma.end()), lemma.end());
      std::uint64_t key = lemma.size();
      for (TheoryLit l : lemma) key = key * 0x9e3779b97f4a7c15ull + l.word();
      // Made once: a lemma given before and met again goes to the search.
      if (d_nan_lemma_keys.insert(key).second) {
        d_nan_lemmas.push_back(lemma);
        ++d_stats.order_cycles;
        return true;
      }
    } else if (!cycle.lits.empty() || !cycle.support.empty()) {
      std::vector<TheoryLit> path, conflict;
      for (std::size_t i : cycle.lits) path.push_back(orig[i]);
      conflict = path;
      for (std::size_t i : cycle.support) conflict.push_back(orig[i]);
      std::sort(conflict.begin(), conflict.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
      conflict.erase(std::unique(conflict.begin(), conflict.end()), conflict.end());
      if (proofs) set_pending(close_with_hyps(new FpOrderCycleProof(path, cycle.nodes), conflict));
      ++d_stats.order_cycles;
      d_checked = d_assumed;
      d_have_answer = true;
      d_answer = false;
      d_conflict = conflict;
      return false;
    }
  }
  if (!proofs) {
    // Terms equal as numbers but not as patterns are the two zeros; the
    // search would step through their values one conflict at a time. The
    // lemmas say so (a folded isZero of a constant drops out or makes the
    // lemma true).
    bool given = false;
    for (const ZeroPair& z : find_zero_pairs(d_mgr, orig, 64))
      for (const Term* t : {z.x, z.y}) {
        std::vector<const Term*> either{d_mgr->make_fp_iszero(t)};
        for (const Term* n : z.maybe_nan) either.push_back(d_mgr->make_fp_isnan(n));
        if (std::find(either.begin(), either.end(), d_mgr->make_true()) != either.end()) continue;
        std::vector<TheoryLit> lemma;
        for (std::size_t i : z.lits) lemma.push_back(orig[i].negate());
        lemma.push_back(orig[z.disequality].negate());
        for (const Term* e : either)
          if (e != d_mgr->make_false()) lemma.push_back(TheoryLit(e));
        std::sort(lemma.begin(), lemma.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
        lemma.erase(std::unique(lemma.begin(), lemma.end()), lemma.end());
        std::uint64_t key = lemma.size() ^ 0x5bd1e995ull;
        for (TheoryLit l : lemma) key = key * 0x9e3779b97f4a7c15ull + l.word();
        if (d_nan_lemma_keys.insert(key).second) {
          d_nan_lemmas.push_back(lemma);
          ++d_stats.order_cycles;
          given = true;
        }
      }
    if (given) return true;
  }
  if (!proofs) {
    // A term compared with itself: only NaN decides, and the search would
    // step one value at a time through x < x. fp.lt (t, t) is false (the
    // cycles above), fp.leq and fp.eq (t, t) say t is not NaN.
    std::size_t j = 0;
    for (std::size_t i = 0; i < lits.size(); ++i) {
      TheoryLit l = lits[i];
      const Term* a = l.atom();
      const SymbolTag::tag tag = d_mgr->get_tag(a->get_symbol());
      const bool self = a->get_arity() == 2 && a->get_child(0) == a->get_child(1) &&
                        (tag == SymbolTag::FP_LT || tag == SymbolTag::FP_LE || tag == SymbolTag::FP_EQ);
      if (self && tag == SymbolTag::FP_LT && l.is_negated()) continue;
      if (self && tag != SymbolTag::FP_LT) {
        const Term* nan = d_mgr->make_fp_isnan(a->get_child(0));
        // A folded constant stays as it was.
        if (d_mgr->get_tag(nan->get_symbol()) == SymbolTag::FP_ISNAN) l = TheoryLit(nan, !l.is_negated());
      }
      lits[j] = l;
      orig[j++] = orig[i];
    }
    lits.resize(j);
    orig.resize(j);
  }
  sort_unique(rm_vars);
  std::vector<const Term*> open;
  for (const Term* r : rm_vars)
    if (fixed.find(r) == fixed.end()) open.push_back(r);
  if (open.size() > 8) throw error("unimplemented: more than 8 rounding-mode variables in the interval solver");
  std::vector<IEEEFloat::rounding_mode> modes(rm_vars.size(), IEEEFloat::RM_NEAREST_EVEN);
  std::vector<TheoryLit> fixing;
  for (std::size_t i = 0; i < rm_vars.size(); ++i) {
    auto f = fixed.find(rm_vars[i]);
    if (f != fixed.end()) {
      modes[i] = IEEEFloat::rounding_mode(f->second.first);
      fixing.push_back(f->second.second);
    }
  }
  bool sat = false;
  std::vector<TheoryLit> conflict, used;
  // One refutation per assignment, its clause the negated fixing literals
  // and equalities of the open terms with their modes.
  std::vector<FpIntervalProof*> refutations;
  struct Drop {
    std::vector<FpIntervalProof*>& v;
    ~Drop()
    {
      for (FpIntervalProof* p : v)
        if (p) p->decr_ref();
    }
  } drop{refutations};
  // Every assignment of the five modes to the open terms, as the digits of
  // code in base 5; the fixed terms keep their mode.
  std::uint64_t n = 1;
  for (std::size_t i = 0; i < open.size(); ++i) n *= 5;
  for (std::uint64_t code = 0; code < n && !sat; ++code) {
    std::uint64_t c = code;
    for (std::size_t i = 0; i < rm_vars.size(); ++i) {
      if (fixed.find(rm_vars[i]) != fixed.end()) continue;
      modes[i] = IEEEFloat::rounding_mode(c % 5);
      c /= 5;
    }
    std::vector<TheoryLit> assumptions;
    if (proofs) {
      assumptions = fixing;
      for (std::size_t i = 0; i < rm_vars.size(); ++i)
        if (fixed.find(rm_vars[i]) == fixed.end())
          assumptions.push_back(TheoryLit(d_mgr->make_equal(rm_vars[i], mode_constant(d_mgr, modes[i]))));
    }
    bool ok = true;
    for (TheoryLit l : rm_lits) {
      const bool eq = rounding_value(l.atom()->get_child(0), rm_vars, modes) ==
                      rounding_value(l.atom()->get_child(1), rm_vars, modes);
      if (eq == l.is_negated()) {
        ok = false;
        if (proofs) {
          // l is false under this assignment: a lemma, then l's hypothesis.
          // When l denies an assumed mode, its hypothesis alone is the
          // refutation (the lemma would be a tautology).
          if (std::find(assumptions.begin(), assumptions.end(), l.negate()) != assumptions.end()) {
            refutations.push_back(new FpIntervalHyp(l));
          } else {
            FpIntervalProofManager pm(d_mgr, nullptr);
            pm.assumptions = assumptions;
            FpIntervalProof* lemma = pm.new_lemma({FpBoundLit::of(l.negate())});
            auto* r = new FpIntervalRes(lemma);
            r->steps.push_back({FpBoundLit::of(l), new FpIntervalHyp(l)});
            refutations.push_back(r);
          }
          conflict.push_back(l);
        }
        break;
      }
    }
    if (!ok) continue;
    ++d_stats.mode_assignments;
    FpIntervalProof* p = nullptr;
    sat = search(lits, orig, rm_vars, modes, used, assumptions, proofs ? &p : nullptr);
    if (sat) {
      for (std::size_t i = 0; i < rm_vars.size(); ++i) d_rm_model[rm_vars[i]] = modes[i];
    } else {
      conflict.insert(conflict.end(), used.begin(), used.end());
      if (proofs) refutations.push_back(p);
    }
  }
  if (!sat) {
    if (!open.empty()) {
      // The refutations hold each under one assignment of the open terms;
      // together with the rounding literals they cover every assignment.
      conflict.insert(conflict.end(), rm_lits.begin(), rm_lits.end());
    } else {
      // Each refutation relied on the modes its literals' fixed terms got,
      // those it read: under any other mode of the rest it holds as well.
      const std::size_t base = conflict.size();
      for (std::size_t i = 0; i < base; ++i) {
        auto r = d_rm_per_atom.find(conflict[i].atom());
        if (r == d_rm_per_atom.end()) continue;
        for (const Term* t : r->second) {
          auto f = fixed.find(t);
          if (f != fixed.end() && d_mode_reads.find(t) != d_mode_reads.end()) conflict.push_back(f->second.second);
        }
      }
    }
    if (proofs) {
      // The negated assumptions a refutation's clause holds: lemmas name
      // only the modes of the terms they mention, and the search never
      // resolves on them.
      auto clause_of = [](const FpIntervalProof* root) {
        hsh::HashSet<std::uintptr_t> out;
        std::vector<const FpIntervalProof*> stack{root};
        hsh::HashSet<const FpIntervalProof*> seen;
        while (!stack.empty()) {
          const FpIntervalProof* q = stack.back();
          stack.pop_back();
          if (!q || !seen.insert(q).second) continue;
          if (auto* l = dynamic_cast<const FpIntervalLemma*>(q))
            for (const FpBoundLit& b : l->lits)
              if (!b.var && b.negated()) out.insert(b.lit);
          // A refutation that is the hypothesis denying a mode.
          if (auto* h = dynamic_cast<const FpIntervalHyp*>(q))
            if (h->tlit.is_negated()) out.insert(FpBoundLit::of(h->tlit).lit);
          if (auto* r = dynamic_cast<const FpIntervalRes*>(q)) {
            stack.push_back(r->first);
            for (const auto& st : r->steps) stack.push_back(st.second);
          }
        }
        return out;
      };
      // Resolve the open terms away, the last digit first: the
      // refutations of one prefix with that term's rounding lemma, or the
      // one refutation among them that does not rest on the term's mode.
      std::uint64_t stride = n;
      for (std::size_t j = open.size(); j-- > 0;) {
        stride /= 5;
        const Term* t = open[j];
        std::vector<TheoryLit> eqs;
        for (int m = 0; m < 5; ++m) eqs.push_back(TheoryLit(d_mgr->make_equal(t, mode_constant(d_mgr, m))));
        std::vector<FpIntervalProof*> next;
        for (std::uint64_t prefix = 0; prefix < stride; ++prefix) {
          FpIntervalProof* free_of_t = nullptr;
          for (int m = 0; m < 5 && !free_of_t; ++m) {
            FpIntervalProof*& q = refutations[prefix + m * stride];
            const hsh::HashSet<std::uintptr_t> c = clause_of(q);
            if (c.find(FpBoundLit::of(eqs[m].negate()).lit) == c.end()) {
              free_of_t = q;
              q = nullptr;
            }
          }
          if (free_of_t) {
            for (int m = 0; m < 5; ++m) {
              FpIntervalProof*& q = refutations[prefix + m * stride];
              if (q) q->decr_ref();
              q = nullptr;
            }
            next.push_back(free_of_t);
            continue;
          }
          auto* r = new FpIntervalRes(new FpRoundingLemma(t, eqs));
          for (int m = 0; m < 5; ++m) {
            r->steps.push_back({FpBoundLit::of(eqs[m].negate()), refutations[prefix + m * stride]});
            refutations[prefix + m * stride] = nullptr;
          }
          next.push_back(r);
        }
        refutations.swap(next);
      }
      if (refutations.size() != 1) throw error("fp: refutations do not cover the rounding assignments");
      const hsh::HashSet<std::uintptr_t> rest = clause_of(refutations[0]);
      std::vector<TheoryLit> used_fixing;
      for (TheoryLit f : fixing)
        if (rest.find(FpBoundLit::of(f.negate()).lit) != rest.end()) used_fixing.push_back(f);
      FpIntervalProof* root = close_with_hyps(refutations[0], used_fixing);
      refutations.clear();
      // The conflict holds every literal the proof assumes.
      std::vector<const FpIntervalProof*> stack{root};
      hsh::HashSet<const FpIntervalProof*> seen;
      while (!stack.empty()) {
        const FpIntervalProof* q = stack.back();
        stack.pop_back();
        if (!seen.insert(q).second) continue;
        if (auto* h = dynamic_cast<const FpIntervalHyp*>(q)) conflict.push_back(h->tlit);
        if (auto* r = dynamic_cast<const FpIntervalRes*>(q)) {
          stack.push_back(r->first);
          for (const auto& st : r->steps) stack.push_back(st.second);
        }
      }
      set_pending(root);
    }
    std::sort(conflict.begin(), conflict.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
    conflict.erase(std::unique(conflict.begin(), conflict.end()), conflict.end());
  }
  d_checked = d_assumed;
  d_have_answer = true;
  d_answer = sat;
  d_conflict = sat ? std::vector<TheoryLit>() : conflict;
  return sat;
}
bool FpAcdclSolver::bit_level_check()
{
  ++d_stats.bit_level_checks;
  d_model.clear();
  d_rm_model.clear();
  d_conflict.clear();
  std::vector<TheoryLit> lits, rm_lits;
  std::vector<const Term*> vars, rm_vars;
  for (TheoryLit l : d_assumed) {
    const AtomInfo& info = d_atoms[l.atom()];
    if (info.work)
      lits.push_back(TheoryLit(info.work, l.is_negated()));
    else
      rm_lits.push_back(l);
    collect_vars(d_mgr, info.work ? info.work : l.atom(), vars, rm_vars, d_opaque_as_variables);
  }
  FpBvLazySolver bits(d_config, d_mgr);
  bits.set_logger(d_logger);
  bits.set_termination_test(get_termination_test());
  hsh::HashSet<const Term*> told;
  for (TheoryLit l : d_assumed)
    if (told.insert(l.atom()).second) bits.tell_atom(l.atom());
  bits.new_decision_level();
  bool consistent = true;
  for (TheoryLit l : d_assumed)
    if (!bits.assume(l)) {
      consistent = false;
      break;
    }
  if (consistent) consistent = bits.check(false);
  if (!consistent) {
    std::vector<TheoryLit> core;
    bits.get_conflict(core);
    hsh::HashSet<TheoryLit> trail;
    for (TheoryLit l : d_assumed) trail.insert(l);
    for (TheoryLit l : core)
      if (trail.find(l) == trail.end())
        throw error("fp: the bit-level check blamed a literal not assumed: ") << l.atom()->to_shallow_str();
    std::sort(core.begin(), core.end(), [](TheoryLit x, TheoryLit y) { return x.word() < y.word(); });
    core.erase(std::unique(core.begin(), core.end()), core.end());
    d_conflict = core;
    return false;
  }
  // The bit-level model is taken only when exact evaluation confirms it.
  bits.build_model();
  sort_unique(vars);
  sort_unique(rm_vars);
  hsh::HashMap<const Term*, IEEEFloat> point;
  for (const Term* v : vars) {
    const Term* value = bits.get_model_value(v);
    QNumber pattern;
    if (!value || !d_mgr->is_number(value->get_symbol(), &pattern))
      throw error("fp: the bit-level check gave no value of ") << v->to_shallow_str();
    point[v] = IEEEFloat::from_bits(pattern, term_format(d_mgr, v));
  }
  std::vector<IEEEFloat::rounding_mode> modes;
  for (const Term* r : rm_vars) {
    const Term* value = bits.get_model_value(r);
    const int m = value ? concrete_mode(d_mgr, value) : -1;
    if (m < 0) throw error("fp: the bit-level check gave no mode of ") << r->to_shallow_str();
    modes.push_back(IEEEFloat::rounding_mode(m));
  }
  bool holds = holds_at_point(lits, point, rm_vars, modes);
  for (TheoryLit l : rm_lits)
    holds = holds && (rounding_value(l.atom()->get_child(0), rm_vars, modes) ==
                      rounding_value(l.atom()->get_child(1), rm_vars, modes)) != l.is_negated();
  if (!holds) throw error("fp: the interval search gave up and the bit-level model fails exact evaluation");
  d_model = point;
  for (std::size_t i = 0; i < rm_vars.size(); ++i) d_rm_model[rm_vars[i]] = modes[i];
  return true;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out)
{
  out = d_conflict;
  if (d_logger && d_logger->verbosity() >= 2) {
    std::string text;
    for (TheoryLit l : d_conflict) text += std::string(l.is_negated() ? " !" : " ") + l.atom()->to_shallow_str();
    log(2, "FP") << "conflict:" << text << endlog;
  }
}

const Term* FpAcdclSolver::get_model_value(const Term* t)
{
  auto m = d_model.find(t);
  if (m != d_model.end()) {
    const IEEEFloat::format& f = m->second.get_format();
    return d_mgr->make_fp_bits_number(m->second.get_bits(), f.exponent_width, f.significand_width);
  }
  auto r = d_rm_model.find(t);
  if (r != d_rm_model.end()) return mode_constant(d_mgr, r->second);
  // A variable no assumed literal mentions is free: any value will do.
  if (is_fp_var(d_mgr, t)) {
    const IEEEFloat z = IEEEFloat::zero(term_format(d_mgr, t));
    return d_mgr->make_fp_bits_number(z.get_bits(), z.get_format().exponent_width, z.get_format().significand_width);
  }
  if (is_rm_var(d_mgr, t)) return mode_constant(d_mgr, IEEEFloat::RM_NEAREST_EVEN);
  if (t->get_arity() == 0) return nullptr;
  std::vector<const Term*> from, to;
  for (auto it = d_rm_model.begin(); it != d_rm_model.end(); ++it) {
    from.push_back(it->first);
    to.push_back(mode_constant(d_mgr, it->second));
  }
  SimplifierScope scope(this);
  const Term* u = from.empty() ? t : d_mgr->substitute(t, from, to);
  return evaluate_with_model(d_mgr, d_model, u);
}

bool FpAcdclSolver::equal_in_model(const Term* a, const Term* b)
{
  const Term* va = get_model_value(a);
  const Term* vb = get_model_value(b);
  return va && va == vb;
}

TheorySolver::ModelKey FpAcdclSolver::model_key(const Term* term, std::uint64_t* key)
{
  // equal_in_model compares value terms; no value equals nothing.
  const Term* v = get_model_value(term);
  if (!v) return ModelKey::NONE;
  *key = v->get_id();
  return ModelKey::VALUE;
}

TheorySolver::Stats FpAcdclSolver::get_stats() const
{
  auto num = [](double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(3) << v;
    return s.str();
  };
  auto whole = [](std::uint64_t v) { return std::to_string(v); };
  return {{"acdcl decisions", whole(d_stats.decisions)},
          {"acdcl conflicts", whole(d_stats.conflicts)},
          {"acdcl propagations", whole(d_stats.propagations)},
          {"acdcl learnts", whole(d_stats.learnts)},
          {"acdcl restarts", whole(d_stats.restarts)},
          {"interval propagation calls", whole(d_icp_stats.calls)},
          {"interval propagation attempts", whole(d_icp_stats.attempts)},
          {"interval propagations", whole(d_icp_stats.propagations)},
          {"conflict generalization calls", whole(d_gen_stats.calls)},
          {"conflict search generalization attempts", whole(d_gen_stats.search_attempts)},
          {"conflict search generalizations", whole(d_gen_stats.search_generalizations)},
          {"conflict syntactic generalizations", whole(d_gen_stats.syntactic_generalizations)},
          {"conflict generalization time", num(d_gen_stats.time)},
          {"order cycles", whole(d_stats.order_cycles)},
          {"bit-level checks", whole(d_stats.bit_level_checks)}};
}

}  // namespace fp
}  // namespace zolv
