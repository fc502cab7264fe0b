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
  std::vector<const Term*> previous, fresh, pending_const_eqs;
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
  d_pending_pairs.reset();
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
  // The earlier terms are paired with new ones only once the pending list
  // exists and only when the atom brought new ones; copying them for every
  // atom would be quadratic.
  if (d_pending_pairs && !d.fresh.empty()) {
    hsh::HashSet<const Term*> fresh;
    for (const Term* t : d.fresh) fresh.insert(t);
    for (const Term* t : elements(d_interface_terms))
      if (fresh.find(t) == fresh.end()) d.previous.push_back(t);
    for (std::size_t i = 0; i < d.fresh.size(); ++i) {
      for (std::size_t j = i + 1; j < d.fresh.size(); ++j) do_create_interface_equality(d.fresh[i], d.fresh[j]);
      for (const Term* p : d.previous) do_create_interface_equality(d.fresh[i], p);
    }
  }
}

void TheoryManager::do_create_interface_equality(const Term* a, const Term* b)
{
  const DataType* ta = type_of(a);
  const DataType* tb = type_of(b);
  if (!d_mgr->is_subtype(ta, tb) && !d_mgr->is_subtype(tb, ta)) return;
  if (d_mgr->is_number(a->get_symbol(), nullptr) && d_mgr->is_number(b->get_symbol(), nullptr)) return;
  if (d_logger->verbosity() >= 3) log(3) << "creating interface equality: " << a << " <-> " << b << endlog;
  d_pending_pairs->emplace_back(a, b);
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
  bool fresh_list = false;
  if (!d_pending_pairs) {
    d_pending_pairs = std::make_unique<PairList>();
    std::vector<const Term*> all = elements(d_interface_terms);
    for (std::size_t i = 0; i < all.size(); ++i)
      for (std::size_t j = i + 1; j < all.size(); ++j) do_create_interface_equality(all[i], all[j]);
    fresh_list = true;
  }
  TheorySolver* euf = d_solvers[EUF];
  std::vector<const Term*> candidates;
  ClassArgPositions class_positions;
  if (d_config->eq_propagation && d_config->pairwise_interface_eq) collect_class_arg_positions(class_positions);
  // A read inside a sum is a term of the arithmetic: reads the array
  // lemmas make congruent (a[i], a[j] with i = j) are equal for the
  // equality solver before the arithmetic hears of it, so such pairs are
  // also compared the other way round.
  auto read = [this](const Term* t) { return d_mgr->is_array_read(t->get_symbol(), nullptr, nullptr); };
  for (const auto& [a, b] : *d_pending_pairs) {
    if (d_enabled[ARR] && d_enabled[LA] && (read(a) || read(b)) &&
        d_mgr->is_subtype(type_of(a), d_mgr->get_real_type()) && euf->equal_in_model(a, b) &&
        !d_solvers[LA]->equal_in_model(a, b)) {
      candidates.push_back(make_interface_equality(d_mgr, a, b));
      continue;
    }
    if (d_config->eq_propagation && !check_same_class_args(a, b, class_positions)) continue;
    int euf_says = -1;
    for (int s = LA; s < NUM_SLOTS; ++s) {
      if (!d_enabled[s] || !d_solvers[s]->equal_in_model(a, b)) continue;
      if (euf_says == -1) euf_says = euf->equal_in_model(a, b);
      if (!euf_says) {
        candidates.push_back(make_interface_equality(d_mgr, a, b));
        break;
      }
    }
  }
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
    for (const auto& [a, b] : *d_pending_pairs) {
      if (policy == 2) {
        bool interesting = false;
        for (int s = LA; s < NUM_SLOTS && !interesting; ++s)
          interesting = d_enabled[s] && d_solvers[s]->is_interesting_interface_equality(a, b);
        if (!interesting) continue;
      }
      const Term* e = make_interface_equality(d_mgr, a, b);
      if (d_dpll->proxy_for_term(e) != -1) continue;
      int v = -1;
      if (!d_dpll->make_proxy(e, &v)) continue;
      ++extra;
      if (d_logger->verbosity() >= 2)
        log(2) << "added interface equality: " << outtlit<TermManager, TheoryLit>(d_mgr, TheoryLit(e)) << " - " << v
               << endlog;
      tell_new(v, e);
      d_dpll->set_decision_var(v, false);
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
