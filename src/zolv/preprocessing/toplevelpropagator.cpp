// The top-level propagator: candidate search over the conjunction tree,
// topological ordering of the candidates (cycles broken by erasing the
// term met in progress), one application of the iteration map per
// iteration, and the occurs check with cached ranges of leaf ids.
#include "zolv/preprocessing/toplevelpropagator.h"

#include <algorithm>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/sort.h"

namespace zolv {

namespace {

struct TypecheckOff {
  TermManager* mgr;
  bool saved;
  explicit TypecheckOff(TermManager* m) : mgr(m), saved(m->typechecking_enabled()) { m->enable_typechecking(false); }
  ~TypecheckOff() { mgr->enable_typechecking(saved); }
};

struct FlagRestore {
  bool& flag;
  bool saved;
  FlagRestore(bool& f, bool value) : flag(f), saved(f) { f = value; }
  ~FlagRestore() { flag = saved; }
};

// Empties a per-call table; one that a large formula left with many more
// buckets than entries is replaced, so that later small calls do not pay
// for walking its bucket array.
template <class Table>
void reset(Table& t)
{
  if (t.bucket_count() > 8 * t.size() + 1024)
    t = Table();
  else
    t.clear();
}

}  // namespace

ToplevelPropagator::ToplevelPropagator(TermManager* manager, RewriteStack* stack, bool model_generation)
    : d_mgr(manager), d_stack(stack), d_model_generation(model_generation), d_logger(new Logger())
{
  (void)d_model_generation;
}

ToplevelPropagator::~ToplevelPropagator()
{
  if (d_owns_logger) delete d_logger;
  for (auto& e : d_rules)
    for (subst_check_fun* r : e.second) delete r;
}

void ToplevelPropagator::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  d_logger = logger;
  d_owns_logger = false;
}

Logger& ToplevelPropagator::log()
{
  return (*d_logger)("TOPLEVELPROP") << loglevel(2) << "TOPLEVELPROP - ";
}

void ToplevelPropagator::register_substitution(SymbolTag::tag tag, subst_check_fun* rule)
{
  d_rules[static_cast<int>(tag)].push_back(rule);
}

bool ToplevelPropagator::as_constant(const Term* t) const { return d_mgr->is_constant(t->get_symbol()); }

const Term* ToplevelPropagator::get_subst_value(const Term* t) const
{
  auto it = d_subst.find(t);
  return it == d_subst.end() ? t : it->second;
}

const Term* ToplevelPropagator::get_substitution(const Term* t)
{
  auto it = d_subst.find(t);
  if (it == d_subst.end()) return nullptr;
  const Term* v = it->second;
  TypecheckOff off(d_mgr);
  return apply_subst_fixpoint(v);
}

void ToplevelPropagator::push_backtrack_point()
{
  d_known_trail.push_back(nullptr);
  d_cover_trail.push_back(nullptr);
  if (d_images_marks.empty()) d_subst_images.set_log(&d_images_log);
  d_images_marks.push_back({d_images_log.size(), d_subst_images.size(), d_stale_from, d_subst.size(), UINT64_MAX});
}

// Runs after the rewrite stack has undone the point's substitutions.
void ToplevelPropagator::pop_backtrack_point()
{
  if (!d_images_marks.empty()) {
    const ImagesMark m = d_images_marks.back();
    d_images_marks.pop_back();
    // The undone substitutions have marked their images stale from the
    // smallest key on; the rest of the table is right as it stands.
    const std::size_t kept = d_stale_from == UINT64_MAX ? d_subst_images.size()
                                                        : d_subst_images.count_below(d_stale_from);
    if (d_subst.size() == m.substitutions && kept < m.images) {
      d_subst_images.undo_to(m.log_size);
      d_stale_from = std::min(m.stale_from, m.replaced_from);
    }
    if (!d_images_marks.empty())
      d_images_marks.back().replaced_from = std::min(d_images_marks.back().replaced_from, m.replaced_from);
    else {
      d_subst_images.set_log(nullptr);
      d_images_log.clear();
    }
  }
  while (!d_known_trail.empty()) {
    const Term* t = d_known_trail.back();
    d_known_trail.pop_back();
    if (!t) break;
    d_known_vars.erase(t);
  }
  while (!d_cover_trail.empty()) {
    const Term* t = d_cover_trail.back();
    d_cover_trail.pop_back();
    if (!t) break;
    d_covered[t->id] = 0;
  }
}

void ToplevelPropagator::reset_tables()
{
  // A candidate search stopped by the termination test leaves its marks.
  for (const Term* t : d_candidate_terms)
    if (t->id < d_candidate_bits.size()) d_candidate_bits[t->id] = false;
  forget_subst_images();
  reset(d_iter);
  clear_memo();
  d_kept.clear();
  reset(d_formula_vars);
  d_cover_new.clear();
  reset(d_ranges);
  reset(d_scratch);
  reset(d_candidate_terms);
  d_work.clear();
  reset(d_topo);
  d_suspend_occurs = false;
}

// ---------------------------------------------------------------------------
// Maps

// The memo is emptied many times per call (every candidate search, every
// fixpoint round, every get_substitution): by id, in time proportional to
// the work done since.
void ToplevelPropagator::clear_memo() { d_memo.clear(); }

void ToplevelPropagator::memo_put(const Term* t, const Term* v) { d_memo.put(t, v); }

// The rules call this on every candidate's value, most often with the map
// still empty (the first round of a call): nothing below the smallest key
// can change, so the walk starts there.
const Term* ToplevelPropagator::perform_substitutions(const Term* t, TermMap& map)
{
  if (map.empty()) return t;
  std::uint64_t min_id = UINT64_MAX;
  for (const auto& e : map) min_id = std::min(min_id, e.first->id);
  return perform_substitutions_above(t, map, min_id);
}

// A term is made after its arguments, so its id exceeds theirs: below the
// smallest id that any key of the map can have, a term is its own image.
const Term* ToplevelPropagator::perform_substitutions_above(const Term* t, TermMap& map, std::uint64_t min_key_id)
{
  return substitute_above(t, map, min_key_id, d_memo);
}

const Term* ToplevelPropagator::substitute_above(const Term* t, TermMap& map, std::uint64_t min_key_id,
                                                 DenseTermMap& memo)
{
  std::vector<const Term*> stack{t};
  std::vector<const Term*> args;
  while (!stack.empty()) {
    const Term* u = stack.back();
    if (memo.get(u)) {
      stack.pop_back();
      continue;
    }
    if (u->id < min_key_id) {
      memo.put(u, u);
      stack.pop_back();
      continue;
    }
    auto m = map.find(u);
    if (m != map.end()) {
      memo.put(u, m->second);
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
      const Term* c = u->get_child(i);
      if (!memo.get(c)) {
        stack.push_back(c);
        pushed = true;
      }
    }
    if (pushed) continue;
    stack.pop_back();
    if (d_termination) (*d_termination)();
    args.clear();
    bool changed = false;
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
      const Term* c = u->get_child(i);
      const Term* r = memo.get(c);
      changed |= r != c;
      args.push_back(r);
    }
    memo.put(u, changed ? rebuild(u, args) : u);
  }
  return memo.get(t);
}

// The rounds of apply_subst_fixpoint apply one fixed map, so an image found
// in one round (or one call) is the image in every later one while the map
// keeps its entries for the terms already seen.
const Term* ToplevelPropagator::apply_subst_fixpoint(const Term* t)
{
  if (d_stale_from != UINT64_MAX) {
    d_subst_images.clear_from(d_stale_from);
    d_stale_from = UINT64_MAX;
  }
  for (;;) {
    const Term* r = substitute_above(t, d_subst, 0, d_subst_images);
    if (r == t) return r;
    t = r;
  }
}

void ToplevelPropagator::record_subst(const Term* t, const Term* v)
{
  auto it = d_subst.find(t);
  if (it != d_subst.end()) {
    report_resubstitution(t);
    it->second = v;
    forget_subst_images_above(t);
    // A pop does not give the old value back.
    for (ImagesMark& m : d_images_marks) m.replaced_from = std::min(m.replaced_from, t->id);
    return;
  }
  // Only the images of t and of the terms above it change.
  if (d_subst_images.get(t)) forget_subst_images_above(t);
  d_subst[t] = v;
}

void ToplevelPropagator::forget_subst_images()
{
  d_subst_images.clear();
  d_stale_from = UINT64_MAX;
}

void ToplevelPropagator::forget_subst_images_above(const Term* t)
{
  d_stale_from = std::min(d_stale_from, t->id);
}

const Term* ToplevelPropagator::conjoin(const Term* a, const Term* b)
{
  const Term* tt = d_mgr->make_true();
  const Term* ff = d_mgr->make_false();
  if (a == ff || b == ff) return ff;
  if (a == tt) return b;
  if (b == tt) return a;
  return d_mgr->make_and(a, b);
}

// t = v kept beside the formula; a Boolean side that is a constant makes it
// a literal.
const Term* ToplevelPropagator::equate(const Term* t, const Term* v)
{
  if (t->get_symbol()->get_output_type() != d_mgr->get_bool_type()) return d_mgr->make_equal(t, v);
  const Term* tt = d_mgr->make_true();
  const Term* ff = d_mgr->make_false();
  if (v == tt) return t;
  if (t == tt) return v;
  if (v == ff) return t == ff ? tt : d_mgr->make_not(t);
  if (t == ff) return d_mgr->make_not(v);
  return d_mgr->make_iff(t, v);
}

// A substituted constant is folded through the connectives it lands in: the
// clause conversion takes no Boolean constants, and without simplification
// nothing else would remove them.
const Term* ToplevelPropagator::rebuild(const Term* u, const std::vector<const Term*>& args)
{
  const Term* tt = d_mgr->make_true();
  const Term* ff = d_mgr->make_false();
  SymbolTag::tag tag = d_mgr->get_tag(u->get_symbol());
  bool binary = args.size() == 2;
  if ((tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::IFF) && !binary)
    return d_mgr->make_term(u->get_symbol(), args);
  switch (tag) {
    case SymbolTag::NOT:
      if (args[0] == tt) return ff;
      if (args[0] == ff) return tt;
      break;
    case SymbolTag::AND:
      if (args[0] == ff || args[1] == ff) return ff;
      if (args[0] == tt) return args[1];
      if (args[1] == tt) return args[0];
      break;
    case SymbolTag::OR:
      if (args[0] == tt || args[1] == tt) return tt;
      if (args[0] == ff) return args[1];
      if (args[1] == ff) return args[0];
      break;
    case SymbolTag::IFF:
      if (args[0] == tt) return args[1];
      if (args[1] == tt) return args[0];
      if (args[0] == ff) return args[1] == ff ? tt : d_mgr->make_not(args[1]);
      if (args[1] == ff) return d_mgr->make_not(args[0]);
      break;
    case SymbolTag::ITE:
      if (args[0] == tt) return args[1];
      if (args[0] == ff) return args[2];
      break;
    default:
      break;
  }
  return d_mgr->make_term(u->get_symbol(), args);
}

const Term* ToplevelPropagator::perform_substitutions_fixpoint(const Term* t, TermMap& map)
{
  // The map is fixed during the rounds, so an image found in one round is
  // the image in every later one: the memo is kept, and each distinct term
  // is rebuilt once over all rounds.
  clear_memo();
  for (;;) {
    const Term* r = perform_substitutions(t, map);
    if (r == t) return r;
    t = r;
  }
}

// ---------------------------------------------------------------------------
// Walks

// With a filter, terms older than its youngest-possible member (ids below
// min_id) hold none of its members and are not entered.
void ToplevelPropagator::new_walk()
{
  if (++d_walk == 0) {
    std::fill(d_walk_of.begin(), d_walk_of.end(), 0);
    d_walk = 1;
  }
}

// reach(t): 2 when a candidate term is t or below it, 1 when none is.
void ToplevelPropagator::mark_candidate_reach(const std::vector<TermPair>& cands, std::uint64_t min_id)
{
  std::vector<std::pair<const Term*, bool>> stack;
  for (const TermPair& c : cands) {
    stack.assign(1, {c.value(), false});
    while (!stack.empty()) {
      auto [u, expanded] = stack.back();
      if (u->id < min_id || reach(u) != 0) {
        stack.pop_back();
        continue;
      }
      const Term* const* ch = u->get_children();
      const std::uint64_t n = u->get_arity();
      if (!expanded) {
        stack.back().second = true;
        for (std::uint64_t i = 0; i < n; ++i)
          if (ch[i]->id >= min_id && reach(ch[i]) == 0) stack.push_back({ch[i], false});
        continue;
      }
      stack.pop_back();
      bool below = is_candidate(u);
      for (std::uint64_t i = 0; i < n && !below; ++i) below = reach(ch[i]) == 2;
      if (u->id >= d_reach.size()) d_reach.resize(std::max<std::size_t>(2 * d_reach.size(), u->id + 1), 0);
      d_reach[u->id] = below ? 2 : 1;
      d_reach_touched.push_back(u);
    }
  }
}

// A child that the walk met already, or one below min_id, would be dropped
// when popped: it is not pushed. With the candidate filter, neither is one
// with no candidate below it. With entered given, neither is a covered one,
// and every term entered is listed.
void ToplevelPropagator::collect_vars(const Term* t, TermSet& out, const TermSet* filter, std::uint64_t min_id,
                                      std::vector<const Term*>* entered)
{
  new_walk();
  std::vector<const Term*>& stack = d_walk_stack;
  stack.assign(1, t);
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (u->id < min_id) continue;
    if (!first_meeting(u)) continue;
    if (entered) entered->push_back(u);
    if (filter ? (filter == &d_candidate_terms ? is_candidate(u) : filter->find(u) != filter->end()) : as_constant(u))
      out.insert(u);
    const Term* const* c = u->get_children();
    const bool pruned = filter == &d_candidate_terms;
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i)
      if (c[i]->id >= min_id && !met(c[i]) && (!pruned || reach(c[i]) == 2) && !(entered && covered(c[i])))
        stack.push_back(c[i]);
  }
}

bool ToplevelPropagator::holds_new_variable(const Term* t)
{
  new_walk();
  std::vector<const Term*>& stack = d_walk_stack;
  stack.assign(1, t);
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    if (!first_meeting(u) || covered(u)) continue;
    if (as_constant(u) && !is_known(u)) return true;
    for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) stack.push_back(u->get_child(i));
  }
  return false;
}

bool ToplevelPropagator::occurs(const Term* x, const Term* t, bool extended)
{
  (void)extended;
  if (d_suspend_occurs) return false;
  if (t->id < x->id) return false;
  bool leaf = x->get_arity() == 0;
  TermSet seen;
  // Frames: the term and whether its arguments were entered.
  std::vector<std::pair<const Term*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto [s, expanded] = stack.back();
    if (expanded) {
      stack.pop_back();
      if (d_ranges.find(s) != d_ranges.end()) continue;
      if (s->get_arity() == 0) {
        d_ranges[s] = {s->id, s->id};
        continue;
      }
      std::uint64_t lo = UINT64_MAX, hi = 0;
      bool all = true;
      for (std::uint64_t i = 0, n = s->get_arity(); i < n && all; ++i) {
        auto r = d_ranges.find(s->get_child(i));
        if (r == d_ranges.end()) {
          all = false;
        } else {
          lo = std::min(lo, r->second.first);
          hi = std::max(hi, r->second.second);
        }
      }
      if (all) d_ranges[s] = {lo, hi};
      continue;
    }
    if (!seen.insert(s).second) {
      stack.pop_back();
      continue;
    }
    if (leaf) {
      auto r = d_ranges.find(s);
      if (r != d_ranges.end() && (x->id < r->second.first || x->id > r->second.second)) {
        stack.pop_back();
        continue;
      }
    }
    if (s == x) return true;
    stack.back().second = true;
    for (std::uint64_t i = s->get_arity(); i-- > 0;) {
      const Term* c = s->get_child(i);
      if (seen.find(c) == seen.end()) stack.push_back({c, false});
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The call

void ToplevelPropagator::candidate_search(const Term* f, std::vector<TermPair>& cands,
                                          hsh::HashMap<const Term*, TermSet>& deps)
{
  clear_memo();
  d_forbidden = d_protected;
  FlagRestore suspend(d_suspend_occurs, true);
  reset(d_scratch);
  reset(d_candidate_terms);
  d_work.clear();
  d_work.push_back(f);
  while (!d_work.empty()) {
    const Term* a = d_work.back();
    d_work.pop_back();
    if (!d_scratch.insert(a).second) continue;
    SymbolTag::tag tag = d_mgr->get_tag(a->get_symbol());
    if (tag == SymbolTag::AND) {
      for (std::uint64_t i = a->get_arity(); i-- > 0;) d_work.push_back(a->get_child(i));
      continue;
    }
    if (d_rules.empty()) continue;
    auto rules = d_rules.find(static_cast<int>(tag));
    if (rules == d_rules.end()) continue;
    for (subst_check_fun* rule : rules->second) {
      if (rule->is_expensive() && !d_allow_expensive) continue;
      const Term* t = nullptr;
      const Term* v = nullptr;
      bool keep = false;
      if (!(*rule)(this, d_mgr, a, t, v, keep)) continue;
      if (d_keep_known && d_known_vars.find(t) != d_known_vars.end()) continue;
      // A variable that formulas in force hold, defined over variables that
      // none does (a tableau's obligation by the next frame's): it keeps
      // its equation beside the formula all the same, and substituting it
      // would rebuild the images of every term above it at each new frame,
      // as the chain of such definitions grows by one.
      if (v->get_arity() > 0 && is_known(t) && holds_new_variable(v)) continue;
      if (d_candidate_terms.insert(t).second) {
        set_candidate(t);
        cands.emplace_back(t, v, keep);
        log() << "candidate: " << outshallowterm{d_mgr, t} << " --> " << outshallowterm{d_mgr, v} << endlog;
      }
      break;
    }
  }
  std::uint64_t min_id = UINT64_MAX;
  for (const TermPair& c : cands) min_id = std::min(min_id, c.term->id);
  // The values share most of their terms: each walk enters only the terms
  // with a candidate below them (the others add nothing to a set, and
  // marking them met only skips them later), so the sets come out as the
  // full walks make them, in the same order.
  mark_candidate_reach(cands, min_id);
  for (const TermPair& c : cands) {
    TermSet& s = deps[c.term];
    collect_vars(c.value(), s, &d_candidate_terms, min_id);
  }
  for (const Term* t : d_reach_touched) d_reach[t->id] = 0;
  d_reach_touched.clear();
  for (const TermPair& c : cands) d_candidate_bits[c.term->id] = false;
}

void ToplevelPropagator::topo_prepare(std::vector<TermPair>& cands, hsh::HashMap<const Term*, TermSet>& deps)
{
  reset(d_topo);
  reset(d_scratch);
  d_work.clear();
  std::int32_t n = 1;
  for (std::size_t k = cands.size(); k-- > 0;) {
    const Term* start = cands[k].term;
    if (d_topo.find(start) != d_topo.end()) continue;
    d_work.push_back(start);
    while (!d_work.empty()) {
      const Term* u = d_work.back();
      auto num = d_topo.find(u);
      if (num != d_topo.end() && num->second != 0) {
        d_work.pop_back();
        continue;
      }
      d_topo[u] = 0;
      bool pushed = false;
      for (const Term* d : deps[u]) {
        auto dn = d_topo.find(d);
        if (dn == d_topo.end()) {
          d_work.push_back(d);
          pushed = true;
        } else if (dn->second == 0) {
          d_scratch.insert(d);
          log() << "erased: " << outshallowterm{d_mgr, d} << endlog;
        }
      }
      if (!pushed) {
        d_work.pop_back();
        d_topo[u] = n++;
      }
    }
  }
  reset(d_iter);
  auto topo_lt = [this](const TermPair& a, const TermPair& b) {
    return d_topo.find(a.term)->second < d_topo.find(b.term)->second;
  };
  sort(cands, topo_lt);
  // Every key that d_iter gets below is a candidate that was not erased.
  std::uint64_t min_id = UINT64_MAX;
  for (const TermPair& c : cands)
    if (d_scratch.find(c.term) == d_scratch.end()) min_id = std::min(min_id, c.term->id);
  clear_memo();
  for (const TermPair& c : cands) {
    if (d_scratch.find(c.term) != d_scratch.end()) continue;
    const Term* v = c.value();
    if (!deps[c.term].empty()) v = perform_substitutions_above(v, d_iter, min_id);
    d_iter[c.term] = v;
    log() << "subst: " << outshallowterm{d_mgr, c.term} << " --> " << outshallowterm{d_mgr, v} << endlog;
    if (c.keep())
      d_kept.emplace_back(c.term, v);
    else if (d_stack)
      d_stack->push_rewrite(ToplevelpropRewriteStep(this, c.term));
  }
}

void ToplevelPropagator::report_resubstitution(const Term* x)
{
  // A library keeps off the program's standard output: the report goes to
  // the log section.
  log() << "BAD: " << outshallowterm{d_mgr, x} << endlog;
  log() << "PREVIOUS SUBST:" << endlog;
  for (const auto& e : d_subst)
    log() << d_mgr->to_shallow_str_literal(e.first) << " --> " << d_mgr->to_shallow_str_literal(e.second) << endlog;
}

const Term* ToplevelPropagator::operator()(const Term* formula, std::int32_t limit)
{
  TypecheckOff off(d_mgr);
  const Term* f = formula;
  reset(d_formula_vars);
  f = apply_subst_fixpoint(f);
  if (!covered(f)) collect_vars(f, d_formula_vars, nullptr, 0, &d_cover_new);
  d_allow_expensive = true;
  std::vector<const Term*> old_vars;
  for (std::int32_t i = 0; limit <= 0 || i < limit;) {
    log() << "iter: " << i << endlog;
    std::vector<TermPair> cands;
    hsh::HashMap<const Term*, TermSet> deps;
    clear_memo();
    candidate_search(f, cands, deps);
    topo_prepare(cands, deps);
    // Values computed above were memoised under a partial map.
    clear_memo();
    std::uint64_t min_id = UINT64_MAX;
    for (const auto& e : d_iter) min_id = std::min(min_id, e.first->id);
    const Term* g = perform_substitutions_above(f, d_iter, min_id);
    for (std::size_t k = d_kept.size(); k-- > 0;) {
      auto [t, v] = d_kept[k];
      d_iter.erase(t);
      const Term* t2 = perform_substitutions_fixpoint(t, d_iter);
      g = conjoin(g, equate(t2, v));
      set_protected(t2);
    }
    d_kept.clear();
    d_allow_expensive = false;
    for (const auto& e : d_iter) {
      if (d_known_vars.find(e.first) != d_known_vars.end()) old_vars.push_back(e.first);
      record_subst(e.first, e.second);
    }
    if (g == f) break;
    ++i;
    f = g;
  }
  for (const Term* x : old_vars) {
    const Term* v = apply_subst_fixpoint(d_subst.find(x)->second);
    f = conjoin(f, equate(x, v));
  }
  reset(d_iter);
  for (const Term* v : d_formula_vars)
    if (d_known_vars.insert(v).second) d_known_trail.push_back(v);
  for (const Term* u : d_cover_new) {
    if (u->id >= d_covered.size()) d_covered.resize(std::max<std::size_t>(2 * d_covered.size(), u->id + 1), 0);
    if (d_covered[u->id]) continue;
    d_covered[u->id] = 1;
    d_cover_trail.push_back(u);
  }
  d_cover_new.clear();
  reset(d_ranges);
  d_work.clear();
  reset(d_scratch);
  reset(d_candidate_terms);
  reset(d_topo);
  reset(d_formula_vars);
  return f;
}

}  // namespace zolv
