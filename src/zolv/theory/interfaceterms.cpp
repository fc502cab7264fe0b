// Theory combination in the manager: interface terms collected as atoms are
// told (with an undo trail for retraction), and interface equalities at each
// full Boolean assignment where the theories' models disagree, or eagerly
// by policy.
#include <algorithm>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/theory/polaritychecker.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/theory/theorymanager.h"

namespace zolv {

namespace {

const DataType* type_of(const Term* t) { return t->get_symbol()->get_output_type(); }

template <class Set>
std::vector<const Term*> elements(const Set& set)
{
  std::vector<const Term*> out;
  for (const Term* t : set) out.push_back(t);
  return out;
}

}  // namespace

// Walks one atom; every rule works on the pre-order visit.
class TheoryManager::InterfaceTermDetector {
 public:
  explicit InterfaceTermDetector(TheoryManager* m) : mgr(m), tm(m->d_mgr) {}

  TheoryManager* mgr;
  TermManager* tm;
  std::vector<const Term*> fresh, pending_const_eqs;
  std::size_t trail_start = 0;
  std::vector<TheorySolver*> groups[2];

  bool as_constant(const Term* t) const
  {
    return (t->get_arity() == 0 && tm->is_constant(t->get_symbol())) || tm->is_term_ite(t->get_symbol(), nullptr);
  }
  bool is_eq(const Term* t) const { return t->get_arity() == 2 && tm->is_equality(t->get_symbol(), nullptr); }
  void add(const Term* t) { mgr->add_interface_term(t, &fresh); }
  void const_eq(const Term* t, bool extra)
  {
    if (!mgr->record_const_eq(t)) return;
    if (extra && mgr->d_logger->verbosity() >= 4) mgr->log(4) << "considering extra const eq " << t << endlog;
    pending_const_eqs.push_back(t);
  }
  void own_bit(const Term* t, int bit)
  {
    mgr->set_owner_bit(t, bit);
    if (mgr->d_owner_groups[t].count > 1) add(t);
  }

  int visit(const Term* t, bool pre)
  {
    if (!pre) return TV_PROCESS;
    if (!mgr->d_comb_walked.insert(t).second) return TV_SKIP;
    mgr->d_comb_undo.push_back({5, t, nullptr, 0});
    const bool eq = is_eq(t);
    if (eq && as_constant(t->get_child(0)) && as_constant(t->get_child(1))) {
      const_eq(t, false);
      // Floating-point and rounding-mode constants equated only to each
      // other have their values in the floating-point solver alone: the
      // model must ask it, or it would give every such constant of a
      // class-separated pair one default value.
      const DataType* ct = type_of(t->get_child(0));
      if (tm->is_fp_type(ct, nullptr, nullptr) || tm->is_fprounding_type(ct))
        for (TheorySolver* s : groups[1])
          if (!s->is_alien(t)) {
            own_bit(t->get_child(0), 1);
            own_bit(t->get_child(1), 1);
            break;
          }
      return TV_SKIP;
    }
    const bool ite = tm->is_term_ite(t->get_symbol(), nullptr);
    bool owned = false;
    for (int g = 0; g < 2; ++g) {
      const std::vector<TheorySolver*>& group = groups[g];
      TheorySolver* owner = nullptr;
      for (TheorySolver* s : group)
        if (!s->is_alien(t)) {
          owner = s;
          break;
        }
      if (!owner) continue;
      owned = true;
      if (mgr->d_logger->verbosity() >= 4) mgr->log(4) << t << " is owned by: " << owner->get_name() << endlog;
      const bool tracked = g == 0 && t->get_arity() > 0 && !eq;
      const bool array_op = tracked && (tm->is_array_read(t->get_symbol(), nullptr, nullptr) ||
                                        tm->is_array_write(t->get_symbol(), nullptr, nullptr));
      if (!ite) {
        for (std::uint64_t k = 0; k < t->get_arity(); ++k) {
          const Term* c = t->get_child(k);
          bool all_alien = true;
          for (TheorySolver* s : group)
            if (!s->is_alien(c)) {
              all_alien = false;
              break;
            }
          if (all_alien) {
            if (mgr->d_logger->verbosity() >= 4)
              mgr->log(4) << "child " << c << " is alien, so it is " << "an interface term" << endlog;
            add(c);
            if (g == 1)
              for (std::uint64_t j = 0; j < c->get_arity(); ++j) add(c->get_child(j));
          } else if (as_constant(c)) {
            own_bit(c, g);
          }
          if (tracked) {
            if (tm->is_finite_domain_type(type_of(c), nullptr)) add(c);
            mgr->add_arg_position(c, t->get_symbol(), static_cast<int>(k));
            if (k > 0 && array_op) mgr->add_array_parent(c, t);
          }
        }
      }
      if (g == 0 && !tracked && eq) {
        bool handled = false;
        for (int i = 0; i < 2; ++i) {
          const Term* c = t->get_child(static_cast<std::size_t>(i));
          const Term* other = t->get_child(static_cast<std::size_t>(1 - i));
          if (other->get_arity() == 0) continue;
          bool some_owner = false;
          for (TheorySolver* s : group) some_owner |= !s->is_alien(c);
          if (!some_owner) continue;
          mgr->add_arg_position(c, other->get_symbol(), -1);
          handled = true;
        }
        if (handled) const_eq(t, true);
      }
    }
    if (ite) return TV_SKIP;
    // The floating-point solver takes every equality of its sorts and gives
    // applications on either side bits of its own, though they are alien
    // to it: they are shared, else (with the equality propagator off) a
    // congruence the equality solver derives never reaches those bits and
    // the two models disagree. A constant beside them gets its value there
    // too: it is the floating-point solver's as well (x = f(x) with x an
    // argument elsewhere left x out of the combination, and two arguments
    // equal in value met different results of f).
    if (owned && eq && mgr->d_enabled[FP]) {
      const DataType* side = type_of(t->get_child(0));
      if (tm->is_fp_type(side, nullptr, nullptr) || tm->is_fprounding_type(side))
        for (std::uint64_t k = 0; k < 2; ++k) {
          const Term* c = t->get_child(k);
          if (c->get_arity() > 0 && !tm->is_interpreted(c->get_symbol()))
            add(c);
          else if (as_constant(c))
            own_bit(c, 1);
        }
    }
    if (!owned && eq) {
      const Term* a = t->get_child(0);
      const Term* b = t->get_child(1);
      // An if-then-else beside a term no theory owns alone (a read) is
      // shared too: the equality solver joins the two, and the theory
      // valuing the if-then-else must hear of it, else f(a[i]) and f(1) with
      // a[i] = ite = 1 got two values. (Declared constants beside reads are
      // left as they were: sharing them all made array seeds 60 times
      // slower by lemmas on demand.)
      const bool ite_a = tm->is_term_ite(a->get_symbol(), nullptr);
      const bool ite_b = tm->is_term_ite(b->get_symbol(), nullptr);
      if (as_constant(a) && as_constant(b)) return TV_PROCESS;
      if ((as_constant(a) && !ite_a) || (as_constant(b) && !ite_b)) return TV_PROCESS;
      if (mgr->d_logger->verbosity() >= 4)
        mgr->log(4) << t << " is a mixed equality, so both children " << "are interface terms" << endlog;
      add(a);
      add(b);
    }
    return TV_PROCESS;
  }

  void update_const_eqs()
  {
    for (const Term* e : pending_const_eqs) {
      const Term* a = e->get_child(0);
      const Term* b = e->get_child(1);
      for (int side = 0; side < 2; ++side) {
        const Term* x = side ? b : a;
        const Term* y = side ? a : b;
        for (int bit = 0; bit < 2; ++bit) {
          const TSolverIndexSet* oy = mgr->get_owner_groups(y);
          const TSolverIndexSet* ox = mgr->get_owner_groups(x);
          if (oy && (oy->mask >> bit & 1) && !(ox && (ox->mask >> bit & 1))) own_bit(x, bit);
        }
      }
    }
    // Ownership spreads along chains of constant equalities; the trail
    // grows while it is walked.
    for (std::size_t i = trail_start; i < mgr->d_comb_undo.size(); ++i) {
      TCombUndoFrame f = mgr->d_comb_undo[i];
      if (f.kind != 2) continue;
      auto it = mgr->d_const_eq_args.find(f.term);
      if (it == mgr->d_const_eq_args.end()) continue;
      std::vector<const Term*> eqs = elements(it->second);
      std::sort(eqs.begin(), eqs.end(), [](const Term* p, const Term* q) { return p->get_id() < q->get_id(); });
      for (const Term* e : eqs) {
        const Term* y = e->get_child(0) == f.term ? e->get_child(1) : e->get_child(0);
        const TSolverIndexSet* oy = mgr->get_owner_groups(y);
        if (!(oy && (oy->mask >> f.number & 1))) own_bit(y, f.number);
      }
    }
  }
};

bool TheoryManager::add_interface_term(const Term* t, std::vector<const Term*>* fresh)
{
  if (!d_interface_terms.insert(t).second) return false;
  if (fresh) fresh->push_back(t);
  d_comb_undo.push_back({1, t, nullptr, 0});
  return true;
}

bool TheoryManager::set_owner_bit(const Term* t, int bit)
{
  TSolverIndexSet& o = d_owner_groups[t];
  if (o.mask >> bit & 1) return false;
  o.mask = static_cast<std::uint16_t>(o.mask | (1u << bit));
  ++o.count;
  d_comb_undo.push_back({2, t, nullptr, bit});
  return true;
}

void TheoryManager::add_arg_position(const Term* t, const Symbol* s, int pos)
{
  if (d_arg_positions[t].insert(std::make_pair(s, pos)).second) d_comb_undo.push_back({3, t, s, pos});
}

void TheoryManager::add_array_parent(const Term* t, const Term* parent)
{
  d_array_parents[t].push_back(parent);
  d_comb_undo.push_back({6, t, nullptr, 0});
}

bool TheoryManager::record_const_eq(const Term* eq)
{
  if (!d_const_eqs.insert(eq).second) return false;
  d_comb_undo.push_back({4, eq, nullptr, 0});
  d_const_eq_args[eq->get_child(0)].insert(eq);
  d_const_eq_args[eq->get_child(1)].insert(eq);
  return true;
}

void TheoryManager::undo_comb_frame(const TCombUndoFrame& f)
{
  switch (f.kind) {
    case 1:
      for (TheorySolver* s : d_solvers) s->retract_interface_term(f.term);
      d_interface_terms.erase(f.term);
      break;
    case 2: {
      auto it = d_owner_groups.find(f.term);
      if (it == d_owner_groups.end()) break;
      if (it->second.mask >> f.number & 1) {
        it->second.mask = static_cast<std::uint16_t>(it->second.mask & ~(1u << f.number));
        --it->second.count;
      }
      if (it->second.count == 0) d_owner_groups.erase(it);
      break;
    }
    case 3: {
      auto it = d_arg_positions.find(f.term);
      if (it == d_arg_positions.end()) break;
      it->second.erase(std::make_pair(f.symbol, f.number));
      if (it->second.empty()) d_arg_positions.erase(it);
      break;
    }
    case 5: d_comb_walked.erase(f.term); break;
    case 6: {
      // Frames are undone newest first: the last parent is this frame's.
      auto it = d_array_parents.find(f.term);
      if (it == d_array_parents.end()) break;
      it->second.pop_back();
      if (it->second.empty()) d_array_parents.erase(it);
      break;
    }
    case 4:
      d_const_eqs.erase(f.term);
      for (int i = 0; i < 2; ++i) {
        auto it = d_const_eq_args.find(f.term->get_child(static_cast<std::size_t>(i)));
        if (it == d_const_eq_args.end()) continue;
        it->second.erase(f.term);
        if (it->second.empty()) d_const_eq_args.erase(it);
      }
      break;
    default: break;
  }
}

void TheoryManager::retract_comb_records()
{
  while (!d_comb_undo.empty()) {
    TCombUndoFrame f = d_comb_undo.back();
    d_comb_undo.pop_back();
    if (f.kind == 0) break;
    undo_comb_frame(f);
  }
  d_pairs_listed = false;
}

void TheoryManager::update_interface_terms(const Term* atom)
{
  InterfaceTermDetector d(this);
  d.trail_start = d_comb_undo.size();
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d.groups[d_solvers[s]->is_euf_extension() ? 0 : 1].push_back(d_solvers[s]);
  if (d.groups[0].empty() || d.groups[1].empty()) {
    if (d_logger->verbosity() >= 3)
      log(3) << "theory combination not needed because some theory solvers "
             << "are not enabled, not collecting interface terms" << endlog;
    return;
  }
  std::uint32_t groups = 0;
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) groups |= (d_solvers[s]->is_euf_extension() ? 1u : 2u) << (2 * s);
  if (groups != d_comb_walked_groups) {
    // Other owners see other things in a term: walk everything again.
    d_comb_walked.clear();
    d_comb_walked_groups = groups;
  }
  TermVisitor<InterfaceTermDetector> walker(&d);
  walker.marks = &d_comb_marks;
  walker.visit(atom, true);
  d.update_const_eqs();
  for (const Term* t : d.fresh)
    for (int s = 0; s < NUM_SLOTS; ++s)
      if (d_enabled[s]) d_solvers[s]->notify_interface_term(t);
}

bool TheoryManager::is_interface_pair(const Term* a, const Term* b) const
{
  const DataType* ta = type_of(a);
  const DataType* tb = type_of(b);
  if (!d_mgr->is_subtype(ta, tb) && !d_mgr->is_subtype(tb, ta)) return false;
  return !(d_mgr->is_number(a->get_symbol(), nullptr) && d_mgr->is_number(b->get_symbol(), nullptr));
}

bool TheoryManager::check_same_args(const Term* a, const Term* b)
{
  if (!d_config->pairwise_interface_eq) return true;
  const ArgPosSet* pa = get_arg_positions(a);
  const ArgPosSet* pb = get_arg_positions(b);
  if (!pa || !pb) return false;
  for (const auto& p : *pa) {
    if (p.second < 0 || pb->find(p) == pb->end()) continue;
    if (d_logger->verbosity() >= 4)
      log(4) << "terms " << a << " and " << b << " arguments of " << p.first->name << " in position " << p.second
             << endlog;
    return true;
  }
  return false;
}

void TheoryManager::collect_class_arg_positions(ClassArgPositions& out) const
{
  out.clear();
  auto* eg = dynamic_cast<const EufSolverBase*>(d_solvers[EUF]);
  if (!eg) return;
  for (const auto& [t, positions] : d_arg_positions) {
    ArgPosSet* u = nullptr;
    // Only functions the equality solver alone decides: array reads and
    // writes have their index equalities from the array lemmas, and
    // counting their positions too lets nearly every pair of an array
    // problem through (five times the search on the swap seeds). The
    // class is looked up only for a term that has such a position.
    for (const auto& p : positions) {
      if (p.second < 0 || !d_mgr->is_uninterpreted_function(p.first)) continue;
      if (!u) {
        const Term* r = eg->get_class_representative(t);
        if (!r) break;
        u = &out[r];
      }
      u->insert(p);
    }
  }
}

bool TheoryManager::check_same_class_args(const Term* a, const Term* b, const ClassArgPositions& classes)
{
  if (check_same_args(a, b)) return true;
  if (classes.empty()) return false;
  auto* eg = dynamic_cast<const EufSolverBase*>(d_solvers[EUF]);
  if (!eg) return false;
  // A term the equality solver joined to a function argument decides that
  // argument's value though it is no argument itself (z = f(x) beside
  // g(z), g(y)): the positions of the pair's classes count.
  auto positions_of = [&](const Term* t) -> const ArgPosSet* {
    const Term* r = eg->get_class_representative(t);
    if (!r) return get_arg_positions(t);
    auto it = classes.find(r);
    return it == classes.end() ? nullptr : &it->second;
  };
  const ArgPosSet* pa = positions_of(a);
  const ArgPosSet* pb = positions_of(b);
  if (!pa || !pb) return false;
  for (const auto& p : *pa)
    if (p.second >= 0 && pb->find(p) != pb->end()) return true;
  return false;
}

bool TheoryManager::tell_interface_equality_to_classifier(int var, const Term* eq)
{
  std::vector<int> g1 = d_classifier->get_compatible_groups(eq->get_child(0), false);
  std::vector<int> g2 = d_classifier->get_compatible_groups(eq->get_child(1), false);
  bool any = false;
  for (std::size_t i = 0, j = 0; i < g1.size() && j < g2.size();) {
    if (g1[i] < g2[j]) {
      ++i;
    } else if (g2[j] < g1[i]) {
      ++j;
    } else {
      d_classifier->add_atom(var, g1[i]);
      any = true;
      ++i;
      ++j;
    }
  }
  return any;
}

void TheoryManager::find_interface_candidates(const std::vector<const Term*>& terms, std::vector<const Term*>& out)
{
  const std::size_t n = terms.size();
  TheorySolver* euf = d_solvers[EUF];
  auto* eg = dynamic_cast<const EufSolverBase*>(euf);
  // Classes of the equality solver, numbered in term order; a term it
  // holds no class of is alone in its own.
  std::vector<std::uint32_t> cls(n);
  {
    hsh::HashMap<const Term*, std::uint32_t> number;
    for (std::size_t i = 0; i < n; ++i) {
      const Term* r = eg ? eg->get_class_representative(terms[i]) : nullptr;
      if (!r) r = terms[i];
      cls[i] = number.insert(std::make_pair(r, static_cast<std::uint32_t>(number.size()))).first->second;
    }
  }
  std::vector<char> numeral(n);
  for (std::size_t i = 0; i < n; ++i) numeral[i] = d_mgr->is_number(terms[i]->get_symbol(), nullptr);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  hsh::HashSet<std::uint64_t> seen;
  auto add = [&](std::size_t i, std::size_t j) {
    if (i > j) std::swap(i, j);
    if (seen.insert(static_cast<std::uint64_t>(i) << 32 | j).second)
      found.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
  };
  // Terms of one theory's key, in term order: members[b] for bucket b,
  // `any` for those only equal_in_model can place.
  struct Buckets {
    std::vector<TheorySolver::ModelKey> kind;
    std::vector<std::uint32_t> of;
    std::vector<std::vector<std::uint32_t>> members;
    std::vector<std::uint32_t> any;
  };
  auto bucket = [&](TheorySolver* s, Buckets& out) {
    out.kind.resize(n);
    out.of.assign(n, 0);
    hsh::HashMap<std::uint64_t, std::uint32_t> number;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t key = 0;
      out.kind[i] = s->model_key(terms[i], &key);
      if (out.kind[i] == TheorySolver::ModelKey::ANY) out.any.push_back(static_cast<std::uint32_t>(i));
      if (out.kind[i] != TheorySolver::ModelKey::VALUE) continue;
      auto it = number.insert(std::make_pair(key, static_cast<std::uint32_t>(out.members.size()))).first;
      if (it->second == out.members.size()) out.members.emplace_back();
      out.of[i] = it->second;
      out.members[it->second].push_back(static_cast<std::uint32_t>(i));
    }
  };
  Buckets la;
  bool la_bucketed = false;

  // A read inside a sum is a term of the arithmetic: reads the array
  // lemmas make congruent (a[i], a[j] with i = j) are equal for the
  // equality solver before the arithmetic hears of it, so such pairs are
  // also compared the other way round.
  auto read = [this](const Term* t) { return d_mgr->is_array_read(t->get_symbol(), nullptr, nullptr); };
  if (d_enabled[ARR] && d_enabled[LA] && eg) {
    bucket(d_solvers[LA], la);
    la_bucketed = true;
    std::vector<std::vector<std::uint32_t>> members;
    {
      hsh::HashMap<std::uint32_t, std::uint32_t> number;
      for (std::size_t i = 0; i < n; ++i) {
        if (!eg->get_class_representative(terms[i])) continue;
        auto it = number.insert(std::make_pair(cls[i], static_cast<std::uint32_t>(members.size()))).first;
        if (it->second == members.size()) members.emplace_back();
        members[it->second].push_back(static_cast<std::uint32_t>(i));
      }
    }
    auto try_pair = [&](std::uint32_t i, std::uint32_t j, bool apart) {
      const Term* a = terms[std::min(i, j)];
      const Term* b = terms[std::max(i, j)];
      if (!is_interface_pair(a, b) || !d_mgr->is_subtype(type_of(a), d_mgr->get_real_type())) return;
      // A number is still asked: the arithmetic records what it finds apart.
      if ((apart && !numeral[i] && !numeral[j]) || !d_solvers[LA]->equal_in_model(a, b)) add(i, j);
    };
    for (const std::vector<std::uint32_t>& c : members) {
      if (c.size() < 2) continue;
      bool has_read = false;
      for (std::uint32_t i : c) has_read |= read(terms[i]);
      if (!has_read) continue;
      // Within the class: groups of one arithmetic value (a key met twice
      // by different values is asked pairwise), the unplaced, and those
      // equal to nothing.
      std::vector<std::vector<std::uint32_t>> groups;
      std::vector<int> group_of(c.size(), -1);
      std::vector<std::uint32_t> loose, none;
      hsh::HashMap<std::uint32_t, std::uint32_t> by_bucket;
      for (std::size_t k = 0; k < c.size(); ++k) {
        const std::uint32_t i = c[k];
        if (la.kind[i] == TheorySolver::ModelKey::NONE) {
          none.push_back(i);
          continue;
        }
        if (la.kind[i] == TheorySolver::ModelKey::ANY) {
          loose.push_back(i);
          continue;
        }
        auto it = by_bucket.insert(std::make_pair(la.of[i], static_cast<std::uint32_t>(groups.size()))).first;
        if (it->second == groups.size()) {
          groups.emplace_back();
        } else if (!d_solvers[LA]->equal_in_model(terms[groups[it->second][0]], terms[i])) {
          loose.push_back(i);
          continue;
        }
        groups[it->second].push_back(i);
        group_of[k] = static_cast<int>(it->second);
      }
      for (std::size_t k = 0; k < c.size(); ++k) {
        const std::uint32_t i = c[k];
        if (!read(terms[i])) continue;
        if (la.kind[i] == TheorySolver::ModelKey::VALUE && group_of[k] >= 0) {
          for (std::size_t g = 0; g < groups.size(); ++g)
            if (static_cast<int>(g) != group_of[k])
              for (std::uint32_t j : groups[g]) try_pair(i, j, true);
          for (std::uint32_t j : loose) try_pair(i, j, false);
        } else {
          for (std::uint32_t j : c)
            if (j != i) try_pair(i, j, la.kind[i] == TheorySolver::ModelKey::NONE);
          continue;
        }
        for (std::uint32_t j : none) try_pair(i, j, true);
      }
    }
  }

  ClassArgPositions class_positions;
  const bool by_position = d_config->eq_propagation && d_config->pairwise_interface_eq;
  if (by_position) collect_class_arg_positions(class_positions);
  // With the argument filter on, a pair passes only when both terms share
  // an argument position (their own, or their classes'): the keys of
  // those positions split the value buckets further.
  std::vector<std::vector<std::uint64_t>> position_keys;
  // An index or element position of a read or write counts only beside
  // applications on the same array class: merging two indices changes
  // nothing else there. The array lemmas relate reads to writes through
  // index atoms of their own (lemmas on demand compares index values of
  // the candidate model), and each class's model is read off its own
  // reads, so a class needs its reads' indices told apart or together, and
  // two writes on one class (congruent when index and element are) theirs.
  // As one position, the writes of a chain at indices of one arithmetic
  // value would pair every two of them.
  const bool by_array_class = by_position && d_enabled[ARR] && eg;
  if (by_position) {
    position_keys.resize(n);
    auto key = [](std::uint64_t tag, const std::pair<const Symbol*, int>& p) {
      return (static_cast<std::uint64_t>(p.first->id) << 24 ^ static_cast<std::uint64_t>(p.second)) << 2 | tag;
    };
    auto array_op = [this](const Symbol* s) {
      return d_mgr->is_array_read(s, nullptr, nullptr) || d_mgr->is_array_write(s, nullptr, nullptr);
    };
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<std::uint64_t>& k = position_keys[i];
      const ArgPosSet* own = get_arg_positions(terms[i]);
      // Positions of array applications whose array has no class stay
      // unqualified, which only lets more pairs by.
      bool qualified = false;
      if (by_array_class) {
        auto it = d_array_parents.find(terms[i]);
        if (it != d_array_parents.end()) {
          qualified = true;
          for (const Term* parent : it->second) {
            const Term* r = eg->get_class_representative(parent->get_child(0));
            if (!r) {
              qualified = false;
              break;
            }
            for (std::uint64_t a = 1; a < parent->get_arity(); ++a)
              if (parent->get_child(a) == terms[i]) {
                std::uint64_t h = (static_cast<std::uint64_t>(parent->get_symbol()->id) << 24 ^ a) *
                                      0x9E3779B97F4A7C15ull ^
                                  static_cast<std::uint64_t>(r->get_id());
                k.push_back(h << 2 | 2);
              }
          }
        }
      }
      if (own)
        for (const auto& p : *own)
          if (p.second >= 0 && !(qualified && p.second > 0 && array_op(p.first))) k.push_back(key(0, p));
      if (!class_positions.empty()) {
        const Term* r = eg ? eg->get_class_representative(terms[i]) : nullptr;
        const ArgPosSet* of_class = own;
        if (r) {
          auto it = class_positions.find(r);
          of_class = it == class_positions.end() ? nullptr : &it->second;
        }
        if (of_class)
          for (const auto& p : *of_class)
            if (p.second >= 0) k.push_back(key(1, p));
      }
      std::sort(k.begin(), k.end());
      k.erase(std::unique(k.begin(), k.end()), k.end());
    }
  }
  // Whether two terms share a position key: the argument filter of the
  // pairs, with array positions split by class as above.
  auto share_position = [&](std::uint32_t i, std::uint32_t j) {
    const std::vector<std::uint64_t>& a = position_keys[i];
    const std::vector<std::uint64_t>& b = position_keys[j];
    for (std::size_t p = 0, q = 0; p < a.size() && q < b.size();) {
      if (a[p] == b[q]) return true;
      if (a[p] < b[q])
        ++p;
      else
        ++q;
    }
    return false;
  };
  for (int slot = LA; slot < NUM_SLOTS; ++slot) {
    if (!d_enabled[slot]) continue;
    TheorySolver* s = d_solvers[slot];
    Buckets own;
    if (slot != LA || !la_bucketed) bucket(s, own);
    const Buckets& b = slot == LA && la_bucketed ? la : own;
    auto try_pair = [&](std::uint32_t i, std::uint32_t j) {
      if (cls[i] == cls[j]) return;
      const Term* x = terms[std::min(i, j)];
      const Term* y = terms[std::max(i, j)];
      if (!is_interface_pair(x, y)) return;
      if (by_position ? !share_position(i, j)
                      : d_config->eq_propagation && !check_same_class_args(x, y, class_positions))
        return;
      if (s->equal_in_model(x, y) && !euf->equal_in_model(x, y)) add(i, j);
    };
    // The pairs of m across classes of the equality solver: a pair within
    // one is never needed.
    auto cross = [&](std::vector<std::uint32_t>& m) {
      std::sort(m.begin(), m.end(), [&](std::uint32_t p, std::uint32_t q) {
        return cls[p] != cls[q] ? cls[p] < cls[q] : p < q;
      });
      for (std::size_t p = 0, next = 0; p < m.size(); ++p) {
        if (next <= p)
          for (next = p + 1; next < m.size() && cls[m[next]] == cls[m[p]];) ++next;
        for (std::size_t q = next; q < m.size(); ++q) try_pair(m[p], m[q]);
      }
    };
    for (const std::vector<std::uint32_t>& m : b.members) {
      if (m.size() < 2) continue;
      if (!by_position) {
        std::vector<std::uint32_t> copy = m;
        cross(copy);
        continue;
      }
      hsh::HashMap<std::uint64_t, std::uint32_t> number;
      std::vector<std::vector<std::uint32_t>> groups;
      for (std::uint32_t i : m)
        for (std::uint64_t k : position_keys[i]) {
          auto it = number.insert(std::make_pair(k, static_cast<std::uint32_t>(groups.size()))).first;
          if (it->second == groups.size()) groups.emplace_back();
          groups[it->second].push_back(i);
        }
      for (std::vector<std::uint32_t>& g : groups)
        if (g.size() > 1) cross(g);
    }
    if (slot == LA) {
      // The arithmetic records a number and a variable it finds apart, so
      // that the models it builds keep them apart: such pairs of other
      // values are still asked, among those the argument filter lets by.
      std::vector<std::vector<std::uint32_t>> groups(by_position ? 0 : 1);
      hsh::HashMap<std::uint64_t, std::uint32_t> number;
      bool any_numeral = false;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (b.kind[i] != TheorySolver::ModelKey::VALUE) continue;
        any_numeral |= numeral[i] != 0;
        if (!by_position) {
          groups[0].push_back(i);
          continue;
        }
        for (std::uint64_t k : position_keys[i]) {
          auto it = number.insert(std::make_pair(k, static_cast<std::uint32_t>(groups.size()))).first;
          if (it->second == groups.size()) groups.emplace_back();
          groups[it->second].push_back(i);
        }
      }
      if (any_numeral)
        for (const std::vector<std::uint32_t>& g : groups)
          for (std::uint32_t i : g)
            if (numeral[i])
              for (std::uint32_t j : g)
                if (!numeral[j] && b.of[j] != b.of[i]) try_pair(i, j);
    }
    for (std::uint32_t i : b.any)
      for (std::uint32_t j = 0; j < n; ++j)
        if (j != i && b.kind[j] != TheorySolver::ModelKey::NONE && !(b.kind[j] == TheorySolver::ModelKey::ANY && j < i))
          try_pair(i, j);
  }
  // A pair of one class that a theory's model keeps apart is asked too:
  // without the equality propagator no other theory hears what the
  // equality solver derived (congruence, transitivity), and with it a
  // theory drops an equality whose atom exists, waiting for the atom's
  // value, which an eager pair (no decision variable) may never get:
  // f(a) < f(b) with a = b passed as sat. One pair per term against the
  // first of its class is enough. The array solver reads the classes
  // itself.
  if (eg) {
    for (int slot = LA; slot < ARR; ++slot) {
      if (!d_enabled[slot]) continue;
      TheorySolver* s = d_solvers[slot];
      hsh::HashMap<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> first;
      for (std::uint32_t i = 0; i < n; ++i) {
        if (!eg->get_class_representative(terms[i])) continue;
        std::uint64_t key = 0;
        if (s->model_key(terms[i], &key) != TheorySolver::ModelKey::VALUE) continue;
        auto it = first.insert(std::make_pair(cls[i], std::make_pair(i, key))).first;
        const std::uint32_t a = it->second.first;
        if (a == i || !is_interface_pair(terms[a], terms[i])) continue;
        if (it->second.second != key || !s->equal_in_model(terms[a], terms[i])) add(a, i);
      }
    }
  }
  std::sort(found.begin(), found.end());
  for (const auto& [i, j] : found) out.push_back(make_interface_equality(d_mgr, terms[i], terms[j]));
}

int TheoryManager::generate_interface_equalities(bool* added)
{
  *added = d_fp_bv ? d_fp_bv->activate_interface_equalities() : false;
  if (!d_enabled[EUF]) {
    if (d_logger->verbosity() >= 2)
      log(2) << "not generating interface equalities because the EUF solver" << " is not enabled" << endlog;
    return -1;
  }
  const int policy = d_config->interface_eq_policy;
  if (policy == 3) {
    if (d_logger->verbosity() >= 2)
      log(2) << "not generating interface equalities because policy is OFF " << "in the configuration" << endlog;
    return -1;
  }
  // Without interface terms there is no pair to look at: the abstract
  // models would be built for nothing.
  if (d_interface_terms.empty()) {
    if (d_logger->verbosity() >= 2) log(2) << "generated " << 0 << " interface equalities" << endlog;
    return -1;
  }
  for (int s = 0; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->build_abstract_model();
  const bool fresh_list = !d_pairs_listed;
  d_pairs_listed = true;
  // Ids, not the hash order, fix the order of the pairs and so the order
  // the proxies are made in.
  std::vector<const Term*> terms = elements(d_interface_terms);
  std::sort(terms.begin(), terms.end(), [](const Term* p, const Term* q) { return p->get_id() < q->get_id(); });
  std::vector<const Term*> candidates;
  find_interface_candidates(terms, candidates);
  const bool suspended = d_collection_suspended;
  d_collection_suspended = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{d_collection_suspended, suspended};
  const Configuration* general = d_config->parent;
  auto tell_new = [this](int v, const Term* e) {
    d_dpll->set_saved_phase(v, true);
    d_manager_made.insert(v);
    if (d_classifier) tell_interface_equality_to_classifier(v, e);
    if (d_polarity) {
      d_polarity->add_literal(e, false);
      d_polarity->add_literal(e, true);
    }
  };
  std::uint64_t extra = 0, necessary = 0;
  if (policy == 1 || (policy == 2 && !fresh_list)) {
    auto consider = [&](const Term* a, const Term* b) {
      if (!is_interface_pair(a, b)) return;
      if (policy == 2) {
        bool interesting = false;
        for (int s = LA; s < NUM_SLOTS && !interesting; ++s)
          interesting = d_enabled[s] && d_solvers[s]->is_interesting_interface_equality(a, b);
        if (!interesting) return;
      }
      const Term* e = make_interface_equality(d_mgr, a, b);
      if (d_dpll->proxy_for_term(e) != -1) return;
      int v = -1;
      if (!d_dpll->make_proxy(e, &v)) return;
      ++extra;
      if (d_logger->verbosity() >= 2)
        log(2) << "added interface equality: " << outtlit<TermManager, TheoryLit>(d_mgr, TheoryLit(e)) << " - " << v
               << endlog;
      tell_new(v, e);
      for (int s = 0; s < NUM_SLOTS; ++s)
        if (d_enabled[s]) d_solvers[s]->notify_eager_interface_equality(e);
      d_dpll->set_decision_var(v, false);
    };
    if (policy == 1) {
      for (std::size_t i = 0; i < terms.size(); ++i)
        for (std::size_t j = i + 1; j < terms.size(); ++j) consider(terms[i], terms[j]);
    } else {
      // Only pairs with a term some theory may find interesting.
      std::vector<char> marked(terms.size(), 0);
      std::vector<std::pair<std::size_t, std::size_t>> pairs;
      for (std::size_t i = 0; i < terms.size(); ++i)
        for (int s = LA; s < NUM_SLOTS && !marked[i]; ++s)
          marked[i] = d_enabled[s] && d_solvers[s]->may_be_interesting(terms[i]);
      for (std::size_t i = 0; i < terms.size(); ++i)
        if (marked[i])
          for (std::size_t j = 0; j < terms.size(); ++j)
            if (j != i && !(marked[j] && j < i)) pairs.emplace_back(std::min(i, j), std::max(i, j));
      std::sort(pairs.begin(), pairs.end());
      for (const auto& [i, j] : pairs) consider(terms[i], terms[j]);
    }
  }
  int level = -1;
  for (const Term* e : candidates) {
    int v = -1;
    if (d_dpll->make_proxy(e, &v)) {
      ++necessary;
      if (d_logger->verbosity() >= 4) log(4) << "added interface equality: " << e << endlog;
      tell_new(v, e);
    } else {
      d_dpll->set_decision_var(v, true);
      lbool value = d_dpll->var_value(v);
      bool withheld = false;
      int lv = d_dpll->level_of(v);
      if (lv != 0 && !(value & 2)) {
        bool pure = d_config->pure_literal_filtering ||
                    (d_config->la.pure_equality_filtering &&
                     d_mgr->is_subtype(type_of(e->get_child(0)), d_mgr->get_real_type()));
        if (pure && d_polarity) {
          Polarity p = (*d_polarity)(e);
          withheld = (p == POL_NEGATIVE && value == l_True) || (p == POL_POSITIVE && value == l_False);
        }
        if (!withheld && general && general->dpll.ghost_filtering) {
          const dpll::GhostFilter* ghost = d_dpll->get_ghost_filter();
          const dpll::Clause* r = d_dpll->reason_of(v);
          withheld = ghost && r && r->learnt() && ghost->is_ghost(dpll::make_lit(v, value == l_False), true);
        }
      }
      if (d_polarity) {
        d_polarity->add_literal(e, false);
        d_polarity->add_literal(e, true);
      }
      if (withheld) level = level == -1 ? lv - 1 : std::min(level, lv - 1);
    }
    if (general && general->dpll.ghost_filtering) {
      if (dpll::GhostFilter* ghost = d_dpll->get_ghost_filter()) ghost->set_never_ghost(v);
      d_dpll->set_decision_var(v, d_dpll->is_decision_var(v));
    }
  }
  d_necessary_ieqs += necessary;
  d_extra_ieqs += extra;
  if (d_logger->verbosity() >= 2) log(2) << "generated " << necessary << " interface equalities" << endlog;
  *added = *added || necessary != 0;
  return level;
}

}  // namespace zolv
