// Top-level propagation: variables and terms that a formula defines by its
// top-level atoms (reached through conjunctions only) are replaced by their
// definitions, iterating until nothing changes. Substitutions persist across
// calls and are recorded on the rewrite stack, whose pops undo them. The
// rules that recognise defining atoms are registered per operator tag.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/preprocessing/rewritestack.h"
#include "zolv/terms/term.h"
#include "zolv/terms/symboltag.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {

class Term;
class TermManager;

// A map from terms to terms by term id, emptied in time proportional to
// what was put in since. With a log, every change is recorded as the term
// and its value before, so that undo_to can give back the map of an
// earlier length of the log.
class DenseTermMap {
 public:
  typedef std::vector<std::pair<const Term*, const Term*>> Log;

  const Term* get(const Term* t) const { return t->id < d_values.size() ? d_values[t->id] : nullptr; }
  void put(const Term* t, const Term* v)
  {
    if (t->id >= d_values.size()) d_values.resize(std::max<std::size_t>(2 * d_values.size(), t->id + 1), nullptr);
    if (d_log) d_log->emplace_back(t, d_values[t->id]);
    if (!d_values[t->id]) d_keys.push_back({t, t->id});
    d_values[t->id] = v;
  }
  bool empty() const { return d_keys.empty(); }
  std::size_t size() const { return d_keys.size(); }
  void clear()
  {
    for (const Key& k : d_keys) {
      if (d_log) d_log->emplace_back(k.term, d_values[k.id]);
      d_values[k.id] = nullptr;
    }
    d_keys.clear();
  }
  // Drops the entries of the terms with ids from min_id on, keeps the rest.
  // With a log, a drop of most of the map sets the whole map aside instead
  // of logging every entry (a substitution on the first frame of an
  // unrolling makes every image stale): the map goes on with the kept
  // entries only, and undo_to takes the set-aside map back as it was.
  void clear_from(std::uint64_t min_id)
  {
    const std::size_t kept_count = count_below(min_id);
    if (kept_count == d_keys.size()) return;
    // Each map set aside holds a value array as long as the largest id, kept
    // until its point is popped: a few of them at once, then plain logging.
    if (d_log && kept_count < d_keys.size() / 2 && d_saved.size() < MAX_SAVED) {
      set_aside();
      const std::vector<const Term*>& old = d_saved.back().values;
      for (const Key& k : d_saved.back().keys)
        if (k.id < min_id) {
          d_values[k.id] = old[k.id];
          d_keys.push_back(k);
        }
      return;
    }
    std::size_t kept = 0;
    for (const Key& k : d_keys) {
      if (k.id >= min_id) {
        if (d_log) d_log->emplace_back(k.term, d_values[k.id]);
        d_values[k.id] = nullptr;
      } else {
        d_keys[kept++] = k;
      }
    }
    d_keys.resize(kept);
  }
  std::size_t count_below(std::uint64_t id) const
  {
    std::size_t n = 0;
    for (const Key& k : d_keys) n += k.id < id;
    return n;
  }
  // The set-aside maps belong to the old log's positions: they go with it.
  void set_log(Log* log)
  {
    d_log = log;
    d_saved.clear();
  }
  // Takes back the changes logged from position mark on.
  // A pop takes back a whole point's log (after a substitution on the
  // first frame, every image): the scratch lists are sized once per call
  // and written in place.
  void undo_to(std::size_t mark)
  {
    // A map set aside from mark on comes back whole; what the log holds
    // after its place changed only the map that replaced it.
    while (!d_saved.empty() && d_saved.back().log_size >= mark) {
      for (const Key& k : d_keys) d_values[k.id] = nullptr;
      d_spare.swap(d_values);
      d_values.swap(d_saved.back().values);
      d_keys.swap(d_saved.back().keys);
      d_log->resize(d_saved.back().log_size);
      d_saved.pop_back();
    }
    if (d_log->size() <= mark) return;
    if (d_touched.size() < d_values.size()) d_touched.resize(d_values.size(), 0);
    if (d_touched_list.size() < d_log->size() - mark) d_touched_list.resize(d_log->size() - mark);
    const std::pair<const Term*, const Term*>* log = d_log->data();
    const Term** values = d_values.data();
    std::uint8_t* touched = d_touched.data();
    const Term** list = d_touched_list.data();
    std::size_t n = 0;
    for (std::size_t i = d_log->size(); i-- > mark;) {
      const Term* t = log[i].first;
      values[t->id] = log[i].second;
      if (!touched[t->id]) {
        touched[t->id] = 1;
        list[n++] = t;
      }
    }
    d_log->resize(mark);
    // Each key once, and only while it has a value.
    std::size_t kept = 0;
    for (const Key& k : d_keys)
      if (!touched[k.id]) d_keys[kept++] = k;
    d_keys.resize(kept + n);
    Key* keys = d_keys.data();
    for (std::size_t i = 0; i < n; ++i) {
      const Term* t = list[i];
      touched[t->id] = 0;
      if (values[t->id]) keys[kept++] = {t, t->id};
    }
    d_keys.resize(kept);
  }

 private:
  // The id beside the term: the scans by id read the key list only.
  struct Key {
    const Term* term;
    std::uint64_t id;
  };
  // Maps set aside by clear_from, newest last, each with the log's length
  // when it was set aside; the log gets a placeholder entry there, so that
  // a mark taken just before and one taken just after differ.
  static constexpr std::size_t MAX_SAVED = 8;
  struct Saved {
    std::size_t log_size;
    std::vector<const Term*> values;
    std::vector<Key> keys;
  };

  void set_aside()
  {
    d_saved.push_back({d_log->size(), {}, {}});
    d_log->emplace_back(nullptr, nullptr);
    Saved& s = d_saved.back();
    d_spare.resize(d_values.size(), nullptr);
    s.values.swap(d_values);
    d_values.swap(d_spare);
    s.keys.swap(d_keys);
  }

  std::vector<const Term*> d_values;
  std::vector<Key> d_keys;
  Log* d_log = nullptr;
  std::vector<std::uint8_t> d_touched;
  std::vector<const Term*> d_touched_list;
  std::vector<Saved> d_saved;
  // An all-null value array, kept to replace a map set aside.
  std::vector<const Term*> d_spare;
};

class ToplevelPropagator {
 public:
  typedef hsh::HashMap<const Term*, const Term*> TermMap;
  typedef hsh::HashSet<const Term*> TermSet;

  // A candidate: the term to replace and its value; bit 0 of the value
  // word is the rule's keep-equation flag.
  struct TermPair {
    const Term* term;
    std::uintptr_t word;
    TermPair(const Term* t, const Term* v, bool keep)
        : term(t), word(reinterpret_cast<std::uintptr_t>(v) | (keep ? 1 : 0))
    {
    }
    const Term* value() const { return reinterpret_cast<const Term*>(word & ~std::uintptr_t(1)); }
    bool keep() const { return word & 1; }
  };

  // A rule. The propagator owns the registered objects.
  class subst_check_fun {
   public:
    virtual ~subst_check_fun() = default;
    virtual bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                            const Term*& value)
    {
      (void)p, (void)mgr, (void)atom, (void)term, (void)value;
      return false;
    }
    virtual bool operator()(ToplevelPropagator* p, TermManager* mgr, const Term* atom, const Term*& term,
                            const Term*& value, bool& keep)
    {
      keep = false;
      return (*this)(p, mgr, atom, term, value);
    }
    virtual bool is_expensive() const { return false; }
    virtual std::string get_signature() const { return "v"; }
  };

  ToplevelPropagator(TermManager* manager, RewriteStack* stack, bool model_generation);
  virtual ~ToplevelPropagator();
  ToplevelPropagator(const ToplevelPropagator&) = delete;
  ToplevelPropagator& operator=(const ToplevelPropagator&) = delete;

  // Borrowed; the own logger is deleted.
  void set_logger(Logger* logger);
  void set_termination_test(const TerminationTest* test) { d_termination = test; }
  // Takes ownership; a rule object is registered once.
  void register_substitution(SymbolTag::tag tag, subst_check_fun* rule);
  // Never withdrawn.
  void set_protected(const Term* t) { d_protected.insert(t); }
  bool is_protected(const Term* t) const { return d_protected.find(t) != d_protected.end(); }
  bool is_forbidden(const Term* t) const { return d_forbidden.find(t) != d_forbidden.end(); }
  bool is_known(const Term* t) const { return d_known_vars.find(t) != d_known_vars.end(); }
  void notify_introduced_var(const Term* t) { d_formula_vars.insert(t); }
  // For variables that reached the engine outside the formulas given to
  // this propagator (assumptions, atoms of all-SAT): eliminating one later
  // carries its equation, so that its engine variable keeps its meaning.
  // Undone by the pop of the current backtrack point.
  void add_known_variable(const Term* t)
  {
    if (d_known_vars.insert(t).second) d_known_trail.push_back(t);
  }
  // Known variables are left in place instead: the model store's replay of
  // a substitution would give a value to a variable the engine's formulas
  // (those of closed shallow points among them) already value.
  void set_keep_known_variables(bool keep) { d_keep_known = keep; }

  // The formula with every substitution applied; limit <= 0: no limit on
  // the number of iterations. A TerminationTest::terminated leaves the
  // tables as the interrupted iteration left them (see reset_tables).
  const Term* operator()(const Term* formula, std::int32_t limit);

  // Null when t was never substituted (or the substitution was undone);
  // else the recorded value with the substitution map applied to a fixpoint.
  const Term* get_substitution(const Term* t);
  // The value recorded for t, as recorded; t itself when absent.
  const Term* get_subst_value(const Term* t) const;
  bool is_substituted(const Term* t) const { return d_subst.find(t) != d_subst.end(); }
  void undo_subst(const Term* t)
  {
    d_subst.erase(t);
    forget_subst_images_above(t);
  }
  const TermMap& get_substitution_map() const { return d_subst; }

  void push_backtrack_point();
  void pop_backtrack_point();

  bool occurs(const Term* x, const Term* t, bool extended);
  // Whether a variable below t is held by no formula in force.
  bool holds_new_variable(const Term* t);
  const Term* perform_substitutions(const Term* t, TermMap& map);
  // The same, for a map whose keys all have ids of at least min_key_id.
  const Term* perform_substitutions_above(const Term* t, TermMap& map, std::uint64_t min_key_id);
  const Term* perform_substitutions_fixpoint(const Term* t, TermMap& map);
  const Term* rebuild(const Term* u, const std::vector<const Term*>& args);
  const Term* conjoin(const Term* a, const Term* b);
  const Term* equate(const Term* t, const Term* v);
  TermMap& get_iteration_map() { return d_iter; }
  bool as_constant(const Term* t) const;
  TermManager* get_manager() const { return d_mgr; }

  // After an interruption: drops what an unfinished call left in the
  // per-call tables (the substitutions recorded stay).
  void reset_tables();

 private:
  Logger& log();
  void collect_vars(const Term* t, TermSet& out, const TermSet* filter, std::uint64_t min_id,
                    std::vector<const Term*>* entered = nullptr);
  // A term met by an earlier formula whose constants all became known: the
  // walk over a new formula's constants does not enter it again.
  bool covered(const Term* t) const { return t->id < d_covered.size() && d_covered[t->id]; }
  // Marks of one walk: the walk number at which a term was met.
  void new_walk();
  bool met(const Term* t) const { return t->id < d_walk_of.size() && d_walk_of[t->id] == d_walk; }
  bool first_meeting(const Term* t)
  {
    if (t->id >= d_walk_of.size()) d_walk_of.resize(std::max<std::size_t>(2 * d_walk_of.size(), t->id + 1), 0);
    if (d_walk_of[t->id] == d_walk) return false;
    d_walk_of[t->id] = d_walk;
    return true;
  }
  void mark_candidate_reach(const std::vector<TermPair>& cands, std::uint64_t min_id);
  int reach(const Term* t) const { return t->id < d_reach.size() ? d_reach[t->id] : 0; }
  // The candidate terms of a search, by id (as d_candidate_terms).
  bool is_candidate(const Term* t) const { return t->id < d_candidate_bits.size() && d_candidate_bits[t->id]; }
  void set_candidate(const Term* t)
  {
    if (t->id >= d_candidate_bits.size())
      d_candidate_bits.resize(std::max<std::size_t>(2 * d_candidate_bits.size(), t->id + 1), false);
    d_candidate_bits[t->id] = true;
  }
  void candidate_search(const Term* f, std::vector<TermPair>& cands, hsh::HashMap<const Term*, TermSet>& deps);
  void topo_prepare(std::vector<TermPair>& cands, hsh::HashMap<const Term*, TermSet>& deps);
  void report_resubstitution(const Term* x);
  void clear_memo();
  void memo_put(const Term* t, const Term* v);
  // The formula with the recorded substitutions applied to a fixpoint,
  // through the images kept across calls.
  const Term* apply_subst_fixpoint(const Term* t);
  void record_subst(const Term* t, const Term* v);
  void forget_subst_images();
  void forget_subst_images_above(const Term* t);
  const Term* substitute_above(const Term* t, TermMap& map, std::uint64_t min_key_id, DenseTermMap& memo);

  TermManager* d_mgr;
  RewriteStack* d_stack;
  bool d_model_generation;
  Logger* d_logger;
  bool d_owns_logger = true;
  const TerminationTest* d_termination = nullptr;
  TermMap d_iter;
  TermMap d_subst;
  DenseTermMap d_memo;
  // One-step images under d_subst, kept across calls: an image stays right
  // while no term it was computed for gains, loses or changes a
  // substitution. Such a term t lies only in terms made after it, so a
  // change at t drops the images from t's id on; the drop waits in
  // d_stale_from until the table is next read (the bounds of an unrolling
  // add and remove keys of one new frame, whose images are few).
  DenseTermMap d_subst_images;
  std::uint64_t d_stale_from = UINT64_MAX;
  // While a point is open the image table logs its changes. A pop keeps
  // the images the point made below its first undone key, or, when that
  // keeps fewer, gives back the images of the point's start (when it gives
  // back its substitutions too): a point that defines frame 0 (an initial
  // condition) would otherwise drop every image of the unrolling.
  struct ImagesMark {
    std::size_t log_size;
    std::size_t images;
    std::uint64_t stale_from;
    std::size_t substitutions;
    // The smallest id of a term whose earlier substitution was replaced.
    std::uint64_t replaced_from;
  };
  DenseTermMap::Log d_images_log;
  std::vector<ImagesMark> d_images_marks;
  std::vector<bool> d_candidate_bits;
  std::vector<std::uint8_t> d_reach;
  std::vector<const Term*> d_reach_touched;
  std::vector<std::uint32_t> d_walk_of;
  std::uint32_t d_walk = 0;
  std::vector<const Term*> d_walk_stack;
  TermSet d_forbidden;
  std::vector<std::pair<const Term*, const Term*>> d_kept;
  TermSet d_protected;
  TermSet d_known_vars;
  bool d_keep_known = false;
  std::vector<const Term*> d_known_trail;
  TermSet d_formula_vars;
  // Terms whose constants are all in d_known_vars (by id), with the trail
  // that undoes them with the variables, and those met by the current call.
  std::vector<std::uint8_t> d_covered;
  std::vector<const Term*> d_cover_trail;
  std::vector<const Term*> d_cover_new;
  hsh::HashMap<int, std::vector<subst_check_fun*>> d_rules;
  bool d_allow_expensive = true;
  hsh::HashMap<const Term*, std::pair<std::uint64_t, std::uint64_t>> d_ranges;
  bool d_suspend_occurs = false;
  TermSet d_scratch;
  TermSet d_candidate_terms;
  std::vector<const Term*> d_work;
  hsh::HashMap<const Term*, std::int32_t> d_topo;
};

// The step recorded for one substitution.
class ToplevelpropRewriteStep : public RewriteStep {
 public:
  ToplevelpropRewriteStep(ToplevelPropagator* p, const Term* t) : d_prop(p), d_term(t) {}
  void undo() override { d_prop->undo_subst(d_term); }
  const Term* src() const override { return d_term; }
  const Term* dst() const override { return d_prop->get_subst_value(d_term); }
  RewriteStep* new_copy() const override { return new ToplevelpropRewriteStep(*this); }
  bool is_adhoc() const override { return false; }

 private:
  ToplevelPropagator* d_prop;
  const Term* d_term;
};

}  // namespace zolv
