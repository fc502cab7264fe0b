#include "zolv/preprocessing/freecoder.h"

#include <string>

namespace zolv {

// ---------------------------------------------------------------------------
// The rewrite step

const Term* FreeCoder::FreeCodeRewriteStep::dst() const
{
  const Term* d = d_coder->get_definition(d_proxy);
  return d ? d : d_proxy;
}

bool FreeCoder::FreeCodeRewriteStep::is_active() const { return !d_coder->is_restored(d_proxy); }

// ---------------------------------------------------------------------------
// Construction

FreeCoder::FreeCoder(TermManager* manager, RewriteStack* stack)
    : d_mgr(manager), d_stack(stack), d_logger(new Logger()), d_session_constraints(manager->make_true())
{
  d_tests.push_back(new BVFreeCoderTest(manager, this));
  d_tests.push_back(new BoolFreeCoderTest(manager, this));
  d_tests.push_back(new ArrayFreeCoderTest(manager, this));
}

FreeCoder::~FreeCoder()
{
  for (test_fun* t : d_tests) delete t;
  if (d_owns_logger) delete d_logger;
}

void FreeCoder::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  d_logger = logger;
  d_owns_logger = false;
}

Logger& FreeCoder::log() { return (*d_logger)("FREECODER") << loglevel(2) << "FREECODER - "; }

// ---------------------------------------------------------------------------
// Predicates

bool FreeCoder::is_uc(const Term* t) const
{
  return t->get_arity() == 0 && d_mgr->is_constant(t->get_symbol());
}

bool FreeCoder::is_replaceable(const Term* t) const
{
  if (is_uc(t)) return has_not_previously_appeared(t);
  return contains(d_replaceable, t);
}

bool FreeCoder::is_proxy_for_unconstrained_term(const Term* t) const { return contains(d_definitions, t); }

const Term* FreeCoder::get_definition(const Term* proxy) const
{
  auto it = d_definitions.find(proxy);
  return it == d_definitions.end() ? nullptr : it->second;
}

bool FreeCoder::has_lt_two_parents_in_this_session(const Term* t, const Term** out) const
{
  *out = nullptr;
  auto it = d_parents.find(t);
  if (it == d_parents.end()) return true;
  if (it->second.live >= 2) return false;
  if (it->second.live == 1)
    for (const auto& [p, live] : it->second.parents)
      if (live) *out = p;
  return true;
}

bool FreeCoder::is_free_in_this_session(const Term* t)
{
  if (!is_replaceable(t)) return false;
  const Term* p = nullptr;
  if (!has_lt_two_parents_in_this_session(t, &p) || !p) return false;
  if (is_uc(t) && d_definitions.find(t) == d_definitions.end()) d_definitions[t] = t;
  return true;
}

bool FreeCoder::child_still_frees_parent_in_current_session(const Term* child, const Term* parent) const
{
  auto it = d_free_child.find(child);
  return it != d_free_child.end() && it->second == parent && !contains(d_restored, child);
}

bool FreeCoder::apply_freerulers(const std::vector<test_fun*>& tests, const Term* term, bool in_session)
{
  for (test_fun* t : tests)
    if ((*t)(term, in_session)) return true;
  return false;
}

bool FreeCoder::can_be_declared_replaceable(const Term* t)
{
  if (is_uc(t)) return is_free_in_this_session(t);
  return apply_freerulers(d_tests, t, true);
}

bool FreeCoder::is_still_a_child_of_term_in_this_session(const Term* c, const Term* p) const
{
  auto it = d_parents.find(c);
  if (it == d_parents.end()) return false;
  auto at = it->second.position.find(p);
  return at != it->second.position.end() && it->second.parents[at->second].second;
}

void FreeCoder::remove_from_parent_list_for_this_session(const Term* c, const Term* p)
{
  auto it = d_parents.find(c);
  if (it == d_parents.end()) return;
  auto at = it->second.position.find(p);
  if (at == it->second.position.end() || !it->second.parents[at->second].second) return;
  it->second.parents[at->second].second = false;
  --it->second.live;
}

void FreeCoder::enqueue(const Term* t)
{
  if (d_in_queue.insert(t).second) d_queue.push_back(t);
}

const Term* FreeCoder::return_proxy_for_unconstrained_term(const Term* t)
{
  std::string name = ".free_" + std::to_string(t->get_id()) + "_";
  const Symbol* s = d_mgr->get_signature()->get_symbol(name);
  if (!s) s = d_mgr->make_symbol(name, t->get_symbol()->get_output_type());
  return d_mgr->make_constant(s);
}

// ---------------------------------------------------------------------------
// Sessions

void FreeCoder::open_session()
{
  d_calls_in_session = 0;
  d_session_constraints = d_mgr->make_true();
}

void FreeCoder::mark_appeared(const Term* t)
{
  if (!has_not_previously_appeared(t)) return;
  if (d_appeared_session_set.insert(t).second) d_appeared_session.push_back(t);
}

void FreeCoder::close_session(const Term*& constraints)
{
  constraints = d_session_constraints;
  log() << "Restoring the following constraints: " << outshallowterm{d_mgr, constraints} << " .." << endlog;
  d_session_constraints = d_mgr->make_true();
  for (const Term* t : d_appeared_session) {
    if (!d_appeared_before.insert(t).second) continue;
    d_undo.push_back({APPEARED, t});
  }
  d_appeared_session.clear();
  d_appeared_session_set.clear();
}

void FreeCoder::find_parents(const Term* f)
{
  // Every distinct subterm once, with an explicit stack.
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{f};
  d_visits = 0;
  while (!stack.empty()) {
    const Term* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    // Entry and exit, as a visitor counts them.
    d_visits += 2;
    for (std::uint64_t i = 0, n = p->get_arity(); i < n; ++i) {
      const Term* c = p->get_child(i);
      if (d_parents.find(c) == d_parents.end()) d_parent_order.push_back(c);
      ParentList& list = d_parents[c];
      // p's operands are handled together: a repeated operand finds p last.
      if (list.parents.empty() || list.parents.back().first != p) {
        list.position[p] = list.parents.size();
        list.parents.emplace_back(p, true);
        ++list.live;
      }
      if (seen.find(c) == seen.end()) stack.push_back(c);
    }
  }
}

const Term* FreeCoder::operator()(const Term* formula)
{
  d_parents.clear();
  d_parent_order.clear();
  d_proxy_of.clear();
  d_free_children.clear();
  d_new_proxies.clear();
  const Term* F = formula;
  bool first = d_calls_in_session == 0;
  if (first && !d_free_child.empty()) F = evaluate_according_to_replacabe_terms(F);
  d_formula = F;
  find_parents(F);
  std::vector<const Term*> candidates, reappearing;
  auto consider = [&](const Term* c) {
    if (!is_uc(c)) return;
    if (has_not_previously_appeared(c)) {
      mark_appeared(c);
      if (is_free_in_this_session(c)) {
        const Term* p = nullptr;
        has_lt_two_parents_in_this_session(c, &p);
        candidates.push_back(p);
      }
    }
    if (contains(d_free_child, c)) reappearing.push_back(c);
  };
  for (const Term* c : d_parent_order) consider(c);
  // A formula that is a constant has no parent list, yet it occurs: it is
  // seen, and it is never free.
  if (d_parents.find(F) == d_parents.end() && is_uc(F)) {
    mark_appeared(F);
    if (contains(d_free_child, F)) reappearing.push_back(F);
  }
  if (first) {
    for (const Term* c : reappearing)
      if (!queued(c) && !contains(d_restored, c)) enqueue(c);
    d_session_constraints = calculate_constraints_that_must_be_restored();
  }
  for (const Term* p : candidates) enqueue(p);
  F = replace_replaceable_terms(F);
  log() << "We can replace " << d_new_proxies.size() << " / " << d_visits << " .." << endlog;
  if (!d_new_proxies.empty()) {
    log() << "We can replace: " << endlog;
    for (const Term* p : d_new_proxies)
      log() << p->to_shallow_str() << " <== " << outshallowterm{d_mgr, d_definitions[p]} << endlog;
  }
  ++d_calls_in_session;
  d_formula = nullptr;
  return F;
}

const Term* FreeCoder::restore_for(const Term* formula, bool as_replaced)
{
  d_parents.clear();
  d_parent_order.clear();
  const Term* F = d_free_child.empty() || !as_replaced ? formula : evaluate_according_to_replacabe_terms(formula);
  find_parents(F);
  std::vector<const Term*> consts(d_parent_order);
  if (d_parents.find(F) == d_parents.end()) consts.push_back(F);
  for (const Term* c : consts) {
    if (!is_uc(c)) continue;
    mark_appeared(c);
    if (contains(d_free_child, c) && !queued(c) && !contains(d_restored, c)) enqueue(c);
  }
  const Term* r = calculate_constraints_that_must_be_restored();
  d_parents.clear();
  d_parent_order.clear();
  const Term* none = nullptr;
  close_session(none);
  return r;
}

// ---------------------------------------------------------------------------
// Declaring and replacing

void FreeCoder::declare_replaceable(const Term* t)
{
  log() << outshallowterm{d_mgr, t} << " (" << t->get_id() << ") is replaceable " << endlog;
  d_replaceable.insert(t);
  const Term* p = return_proxy_for_unconstrained_term(t);
  d_proxy_of[t] = p;
  std::vector<const Term*>& kids = d_free_children[t];
  kids.clear();
  for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
    const Term* c = t->get_child(i);
    if (is_free_in_this_session(c)) {
      log() << outshallowterm{d_mgr, c} << " is a free child responsible for this .." << endlog;
      kids.push_back(c);
    }
  }
  d_new_proxies.push_back(p);
  if (d_stack) d_stack->push_rewrite(FreeCodeRewriteStep(this, p));
  mark_appeared(p);
  d_undo.push_back({DECLARED, t});
}

const Term* FreeCoder::replace_replaceable_terms(const Term* F)
{
  while (!d_queue.empty()) {
    const Term* t = d_queue.front();
    d_queue.pop_front();
    d_in_queue.erase(t);
    const Term* single = nullptr;
    if (!is_replaceable(t) && can_be_declared_replaceable(t)) {
      declare_replaceable(t);
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
        const Term* c = t->get_child(i);
        if (is_free_in_this_session(c) || !is_still_a_child_of_term_in_this_session(c, t)) continue;
        remove_from_parent_list_for_this_session(c, t);
        const Term* q = nullptr;
        if (has_lt_two_parents_in_this_session(c, &q)) enqueue(c);
      }
    } else if (has_lt_two_parents_in_this_session(t, &single) && !single && t != F) {
      // t has dropped out of the formula: its operands lose a parent.
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
        const Term* c = t->get_child(i);
        if (!is_still_a_child_of_term_in_this_session(c, t)) continue;
        remove_from_parent_list_for_this_session(c, t);
        enqueue(c);
      }
    }
    if (is_free_in_this_session(t)) {
      const Term* p = nullptr;
      has_lt_two_parents_in_this_session(t, &p);
      if (p && !is_replaceable(p) && !queued(p)) enqueue(p);
    }
  }
  return evaluate_according_to_replacabe_terms(F);
}

const Term* FreeCoder::evaluate_according_to_replacabe_terms(const Term* F)
{
  hsh::HashMap<const Term*, const Term*> cache;
  std::vector<const Term*> stack{F};
  std::vector<const Term*> args;
  while (!stack.empty()) {
    const Term* t = stack.back();
    if (cache.find(t) != cache.end()) {
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i)
      if (cache.find(t->get_child(i)) == cache.end()) {
        stack.push_back(t->get_child(i));
        pushed = true;
      }
    if (pushed) continue;
    stack.pop_back();
    args.clear();
    bool changed = false;
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
      const Term* c = cache[t->get_child(i)];
      changed |= c != t->get_child(i);
      args.push_back(c);
    }
    const Term* tt = changed ? d_mgr->make_term(t->get_symbol(), args) : t;
    if (!is_uc(t) && contains(d_replaceable, t)) {
      const Term* p = return_proxy_for_unconstrained_term(t);
      cache[t] = p;
      d_definitions[p] = tt;
      auto kids = d_free_children.find(t);
      if (kids != d_free_children.end())
        for (const Term* x : kids->second) d_free_child[cache[x]] = p;
    } else {
      cache[t] = tt;
    }
  }
  return cache[F];
}

// ---------------------------------------------------------------------------
// Restoring definitions

void FreeCoder::restore_unconstraint_formula_for_proxy(const Term* t, const Term*& result)
{
  d_restored.insert(t);
  const Term* d = get_definition(t);
  if (d && d != t) {
    const Term* c = t->get_symbol()->get_output_type() == d_mgr->get_bool_type() ? d_mgr->make_iff(d, t)
                                                                                  : d_mgr->make_equal(d, t);
    log() << "restoring the constraint for " << t->to_shallow_str() << " <== " << outshallowterm{d_mgr, c} << endlog;
    result = result == d_mgr->make_true() ? c : d_mgr->make_and(result, c);
  }
  d_undo.push_back({RESTORED, t});
}

const Term* FreeCoder::calculate_constraints_that_must_be_restored()
{
  const Term* result = d_mgr->make_true();
  while (!d_queue.empty()) {
    const Term* t = d_queue.front();
    d_queue.pop_front();
    d_in_queue.erase(t);
    if (contains(d_restored, t)) continue;
    restore_unconstraint_formula_for_proxy(t, result);
    // The parent made free by t is restored in every case: the sound
    // choice, and one that needs no second look at its definition.
    auto fc = d_free_child.find(t);
    if (fc != d_free_child.end() && !queued(fc->second) && !contains(d_restored, fc->second)) enqueue(fc->second);
    const Term* d = get_definition(t);
    if (!d) continue;
    hsh::HashSet<const Term*> seen;
    std::vector<const Term*> stack{d};
    while (!stack.empty()) {
      const Term* x = stack.back();
      stack.pop_back();
      if (!seen.insert(x).second) continue;
      for (std::uint64_t i = 0, n = x->get_arity(); i < n; ++i) stack.push_back(x->get_child(i));
      if (!is_uc(x)) continue;
      auto r = d_free_child.find(x);
      if (r != d_free_child.end() && r->second != t && !queued(x) && !contains(d_restored, x)) enqueue(x);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Backtrack points

void FreeCoder::push_backtrack_point()
{
  log() << "pushing bt point " << endlog;
  d_undo.push_back({BACKTRACK_POINT, nullptr});
}

void FreeCoder::pop_backtrack_point()
{
  log() << "poping bt point " << endlog;
  while (!d_undo.empty()) {
    UndoStep u = d_undo.back();
    d_undo.pop_back();
    if (u.kind == BACKTRACK_POINT) break;
    switch (u.kind) {
      case DECLARED: {
        d_replaceable.erase(u.term);
        const Term* p = return_proxy_for_unconstrained_term(u.term);
        d_definitions.erase(p);
        d_free_child.erase(p);
        log() << "The term proxied by " << p->to_shallow_str() << " is no longer replacable .." << endlog;
        break;
      }
      case RESTORED:
        d_restored.erase(u.term);
        log() << "The constraints corresponding to " << u.term->to_shallow_str() << " are no longer restored .."
              << endlog;
        break;
      case APPEARED:
        d_appeared_before.erase(u.term);
        d_free_child.erase(u.term);
        log() << u.term->to_shallow_str() << " will be considered a fresh var again .." << endlog;
        break;
      default: break;
    }
  }
}

}  // namespace zolv
