// The axiom-instantiation array solver: term tables, the lemma generators
// over the E-graph classes, the array model and the structure dump.
#include "zolv/theory/arr/arrsolver.h"

#include <algorithm>
#include <deque>
#include <fstream>

#include "zolv/terms/termmanager.h"

namespace zolv::arr {

Solver::Solver(Configuration::Theory::Arr* config, TermManager* mgr, euf::Solver* egraph)
    : ArrSolverBase(config, 3, 4, 6, 9, 10), d_mgr(mgr), d_egraph(egraph), d_logger(new Logger())
{
}

Solver::~Solver()
{
  delete d_builder;
  if (d_owns_logger) delete d_logger;
}

void Solver::set_logger(Logger* l)
{
  if (d_owns_logger) delete d_logger;
  d_owns_logger = false;
  d_logger = l;
}

Logger& Solver::log(int level, const char* section)
{
  Logger& l = (*d_logger)(section);
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled(section)) l << section << " - ";
  return l;
}

bool Solver::is_array(const Term* t) const
{
  return d_mgr->is_array_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

const Term* Solver::rep(const Term* t) const { return d_egraph->get_representative(t); }

unsigned long Solver::cap(int option) const
{
  if (!config->lazy_lemmas || option <= 0) return 0;
  return static_cast<unsigned long>(option);
}

// ---------------------------------------------------------------------------
// Atoms

bool Solver::walk(const Term* atom, bool tell)
{
  // Children before parents; nothing below a term-level if-then-else. A
  // term is registered while some told atom or registered term holds it,
  // so only subterms new to the tables are walked. Explicit stack: atoms
  // nest as deep as the store chains of the input.
  auto below = [this](const Term* t) { return d_mgr->is_term_ite(t->get_symbol(), nullptr) ? 0 : t->get_arity(); };
  std::vector<std::pair<const Term*, bool>> stack{{atom, false}};
  if (tell) {
    while (!stack.empty()) {
      auto [t, expanded] = stack.back();
      stack.pop_back();
      if (expanded) {
        bool relevant = do_tell_atom(t);
        for (std::uint64_t i = 0; i < below(t) && !relevant; ++i) relevant = d_walked[t->get_child(i)].relevant;
        d_walked[t].relevant = relevant;
        continue;
      }
      auto [it, fresh] = d_walked.insert({t, Walked{1, false}});
      if (!fresh) {
        ++it->second.count;
        continue;
      }
      stack.push_back({t, true});
      for (std::uint64_t i = below(t); i-- > 0;) stack.push_back({t->get_child(i), false});
    }
    return d_walked[atom].relevant;
  }
  auto top = d_walked.find(atom);
  if (top == d_walked.end()) return false;
  const bool relevant = top->second.relevant;
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      do_remove_atom(t);
      d_walked.erase(t);
      continue;
    }
    auto it = d_walked.find(t);
    if (it == d_walked.end() || --it->second.count > 0) continue;
    stack.push_back({t, true});
    for (std::uint64_t i = below(t); i-- > 0;) stack.push_back({t->get_child(i), false});
  }
  return relevant;
}

bool Solver::tell_atom(const Term* atom)
{
  bool taken = walk(atom, true);
  log(log_levels[1], "ARRs") << "tell_atom: " << outshallowterm{d_mgr, atom} << ": " << (taken ? "taken" : "passed")
                             << endlog;
  if (taken) log_data_structures();
  return taken;
}

bool Solver::remove_atom(const Term* atom)
{
  bool removed = walk(atom, false);
  log(log_levels[1], "ARRs") << "remove_atom: " << outshallowterm{d_mgr, atom} << ": "
                             << (removed ? "removed" : "passed") << endlog;
  if (removed) log_data_structures();
  return removed;
}

namespace {

bool add_inst(Solver::InstTable& table, const Term* t) { return table[t]++ == 0; }

bool remove_inst(Solver::InstTable& table, const Term* t)
{
  auto it = table.find(t);
  if (it == table.end()) return false;
  if (it->second > 1) {
    --it->second;
    return false;
  }
  table.erase(it);
  return true;
}

}  // namespace

bool Solver::add_read(const Term* array, const Term* read) { return add_inst(d_reads_map[array], read); }

void Solver::share_read_indices()
{
  if (!d_computer) return;
  for (auto& [array, reads] : d_reads_map)
    for (auto& [r, n] : reads) d_computer->notify(r->get_child(1));
}

void Solver::remove_read(const Term* array, const Term* read)
{
  auto it = d_reads_map.find(array);
  if (it == d_reads_map.end()) return;
  if (remove_inst(it->second, read) && it->second.empty()) d_reads_map.erase(it);
}

bool Solver::do_tell_atom(const Term* t)
{
  const Symbol* s = t->get_symbol();
  bool result = false;
  if (is_array(t)) {
    add_inst(d_arrays, t);
    if (config->enable_nonlinear_strat) {
      const DataType* T = s->get_output_type();
      const DataType *I = nullptr, *E = nullptr;
      d_mgr->is_array_type(T, &I, &E);
      ArrSort& st = d_sorts[T];
      if (st.count == 0) {
        st.order = ++d_sort_counter;
        for (const DataType* part : {I, E}) {
          ArrSort& ps = d_sorts[part];
          if (ps.count == 0) ps.order = st.order;
          ++ps.count;
        }
      }
      ++d_sorts[T].count;
    }
    result = true;
  }
  if (add_foreign(t, true)) result = true;
  if (d_mgr->is_array_write(s, nullptr, nullptr)) {
    add_inst(d_writes, t);
    if (config->auto_wr_lemma) add_read(t, d_mgr->make_array_read(t, t->get_child(1)));
    auto b = d_const_base.find(t->get_child(0));
    if (b != d_const_base.end()) d_const_base[t] = b->second;
    return true;
  }
  if (d_mgr->is_array_read(s, nullptr, nullptr)) {
    add_read(t->get_child(0), t);
    return true;
  }
  if (d_mgr->is_array_const(s, nullptr, nullptr)) {
    add_inst(d_consts, t);
    d_const_base[t] = t;
    return true;
  }
  return result;
}

bool Solver::do_remove_atom(const Term* t)
{
  const Symbol* s = t->get_symbol();
  bool result = false;
  if (d_mgr->is_array_write(s, nullptr, nullptr)) {
    remove_inst(d_writes, t);
    if (config->auto_wr_lemma) remove_read(t, d_mgr->make_array_read(t, t->get_child(1)));
    if (d_writes.find(t) == d_writes.end()) d_const_base.erase(t);
    result = true;
  } else if (d_mgr->is_array_read(s, nullptr, nullptr)) {
    remove_read(t->get_child(0), t);
    result = true;
  } else if (d_mgr->is_array_const(s, nullptr, nullptr)) {
    if (remove_inst(d_consts, t)) d_const_base.erase(t);
    result = true;
  }
  if (add_foreign(t, false)) result = true;
  if (is_array(t)) {
    remove_inst(d_arrays, t);
    const DataType* T = s->get_output_type();
    auto st = d_sorts.find(T);
    if (config->enable_nonlinear_strat && st != d_sorts.end()) {
      const DataType *I = nullptr, *E = nullptr;
      d_mgr->is_array_type(T, &I, &E);
      remove_sort_dt(I);
      remove_sort_dt(E);
      st = d_sorts.find(T);
      if (st != d_sorts.end()) {
        if (st->second.count > 1) --st->second.count;
        else d_sorts.erase(st);
      }
    }
    result = true;
  }
  return result;
}

// A type without an entry (index and element entries go with the first
// array term removed, and may be the same type) removes nothing.
void Solver::remove_sort_dt(const DataType* t)
{
  auto it = d_sorts.find(t);
  if (it != d_sorts.end()) d_sorts.erase(it);
}

// Arrays in argument positions outside the array theory: arguments of
// uninterpreted functions, and array-sorted indices of reads and writes
// (equal arrays there make the terms congruent as well). Tell or remove.
bool foreign_argument_range(TermManager* mgr, const Term* t, std::uint64_t* from, std::uint64_t* to)
{
  const Symbol* s = t->get_symbol();
  if (mgr->is_uninterpreted_function(s) && t->get_arity() > 0) {
    *from = 0;
    *to = t->get_arity();
    return true;
  }
  if (mgr->is_array_read(s, nullptr, nullptr) || mgr->is_array_write(s, nullptr, nullptr)) {
    *from = 1;
    *to = 2;
    return true;
  }
  return false;
}

bool Solver::add_foreign(const Term* t, bool tell)
{
  std::uint64_t first = 0, last = 0;
  if (!foreign_argument_range(d_mgr, t, &first, &last)) return false;
  bool found = false;
  for (std::uint64_t k = first; k < last; ++k) {
    const Term* x = t->get_child(k);
    if (!is_array(x)) continue;
    found = true;
    if (tell) {
      d_foreign[x][t] = k;
      continue;
    }
    auto it = d_foreign.find(x);
    if (it == d_foreign.end()) continue;
    it->second.erase(t);
    if (it->second.empty()) d_foreign.erase(it);
  }
  return found;
}

bool Solver::preceq(const Term* a, const Term* b) const
{
  const DataType* ta = a->get_symbol()->get_output_type();
  const DataType* tb = b->get_symbol()->get_output_type();
  if (ta == tb) return true;
  auto x = d_sorts.find(ta);
  auto y = d_sorts.find(tb);
  if (x == d_sorts.end() || y == d_sorts.end()) return false;
  return x->second.order <= y->second.order;
}

// ---------------------------------------------------------------------------
// Relations

void Solver::compute_bowtie_relation()
{
  d_bowtie.clear();
  std::vector<const Term*> reps, members;
  d_egraph->get_all_representatives(&reps);
  hsh::HashMap<const Term*, std::vector<const Term*>> groups;
  for (const Term* r : reps) {
    d_egraph->get_congruence_class(r, members);
    std::vector<const Term*>& g = groups[r];
    for (const Term* m : members) {
      d_bowtie[m] = r;
      g.push_back(m);
    }
  }
  for (auto& [w, n] : d_writes) {
    auto a = d_bowtie.find(w->get_child(0));
    auto b = d_bowtie.find(w);
    if (a == d_bowtie.end() || b == d_bowtie.end()) continue;
    const Term* ra = a->second;
    const Term* rw = b->second;
    if (ra == rw) continue;
    std::vector<const Term*>& sa = groups[ra];
    std::vector<const Term*>& sw = groups[rw];
    // Smaller into larger; on equal sizes the base's group stays.
    std::vector<const Term*>& from = sa.size() < sw.size() ? sa : sw;
    std::vector<const Term*>& into = sa.size() < sw.size() ? sw : sa;
    const Term* to = sa.size() < sw.size() ? rw : ra;
    for (const Term* m : from) {
      d_bowtie[m] = to;
      into.push_back(m);
    }
    from.clear();
  }
}

const Term* Solver::bowtie_representative(const Term* t) const
{
  auto it = d_bowtie.find(t);
  return it == d_bowtie.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Strategies

// Marks from each member of t's class the write chain below it, down to
// the first array that is not a write, and so on from every class such a
// chain reaches: a read there must pass up to the arrays above as well
// (a = store(c, i, 1) beside b = store(a, j, 2) and b = store(k, 0, 0):
// without a's class-mate c marked, c's entries never met k's). The chain
// is followed through the bases only: the values and indices of the
// writes are other arrays' terms.
void Solver::pull_nonlinear(const Term* t, bool strat, hsh::HashSet<const Term*>& pulled)
{
  // One step down a chain per member: the base's class takes the next, so
  // each class is walked once however long the chains are.
  if (d_egraph->has_node(t) && !pulled.insert(rep(t)).second) return;
  std::vector<const Term*> members, classes{t};
  while (!classes.empty()) {
    const Term* c = classes.back();
    classes.pop_back();
    d_egraph->get_congruence_class(c, members);
    if (members.empty()) members.push_back(c);
    for (const Term* u : members) {
      d_nonlinear.insert(u);
      if (!d_mgr->is_array_write(u->get_symbol(), nullptr, nullptr)) continue;
      const Term* base = u->get_child(0);
      if (strat && !preceq(u, base)) continue;
      d_nonlinear.insert(base);
      if (!d_egraph->has_node(base)) {
        // Not in the E-graph: its own chain still goes on below.
        if (pulled.insert(base).second) classes.push_back(base);
      } else if (pulled.insert(rep(base)).second) {
        classes.push_back(base);
      }
    }
  }
}

void Solver::mark_nonlinear(bool strat)
{
  d_nonlinear.clear();
  ++d_stats.nonlinear_execs;
  // A class is nonlinear when it holds two different writes (two
  // different arrays for the stratified strategy). One pass counting per
  // representative: the pairwise search is quadratic in the writes.
  const InstTable& terms = strat ? d_arrays : d_writes;
  hsh::HashMap<const Term*, const Term*> first;
  // Classes already pulled in this pass, by representative.
  hsh::HashSet<const Term*> pulled;
  for (auto& [w, n] : terms) {
    if (!d_egraph->has_node(w)) continue;
    if (strat) log(log_levels[0], "ARRs") << "a: " << outshallowterm{d_mgr, w} << endlog;
    const Term* r = rep(w);
    auto it = first.find(r);
    if (it == first.end()) {
      first[r] = w;
      continue;
    }
    if (it->second == nullptr) continue;
    pull_nonlinear(it->second, strat, pulled);
    it->second = nullptr;
  }
  // A constant array fixes its class as a second write would: the reads
  // below a write in that class must reach it (store(a, i, 5) equal to a
  // constant array 0 puts 0 at every other index of a), so the class is
  // nonlinear too. Without this, (select a j) was left free and such
  // formulas answered sat.
  for (auto& [c, n] : d_consts) {
    if (!d_egraph->has_node(c)) continue;
    auto it = first.find(rep(c));
    if (it == first.end() || it->second == nullptr) continue;
    pull_nonlinear(it->second, strat, pulled);
    it->second = nullptr;
  }
}

void Solver::compute_nonlinear() { mark_nonlinear(false); }
void Solver::compute_nonlinear_strat() { mark_nonlinear(true); }

bool Solver::unmergeable_indicies(const std::vector<const Term*>& reads1, const std::vector<const Term*>& reads2)
{
  bool found = false;
  if (reads1.empty() || reads2.empty()) return false;
  // Grouped by index class, so the pairs compared share an index.
  hsh::HashMap<const Term*, std::vector<const Term*>> by_index;
  for (const Term* r : reads2)
    if (d_egraph->has_node(r->get_child(1))) by_index[rep(r->get_child(1))].push_back(r);
  for (const Term* r1 : reads1) {
    poll();
    if (!d_egraph->has_node(r1->get_child(1))) continue;
    auto it = by_index.find(rep(r1->get_child(1)));
    if (it == by_index.end()) continue;
    for (const Term* r2 : it->second)
      if (d_egraph->unmergeable_terms(r1, r2)) found = true;
    if (found) break;
  }
  log(log_levels[1], "ARRs") << "unmergeable indicies: " << (found ? 1 : 0) << endlog;
  return found;
}

bool Solver::find_witness(const Term* a, const Term* b)
{
  ++d_stats.wit_execs;
  std::vector<const Term*> reads[2], members;
  const Term* arrays[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    d_egraph->get_congruence_class(arrays[k], members);
    for (const Term* m : members) {
      auto it = d_reads_map.find(m);
      if (it == d_reads_map.end()) continue;
      for (auto& [r, n] : it->second) reads[k].push_back(r);
    }
  }
  bool found = unmergeable_indicies(reads[0], reads[1]);
  if (found) ++d_stats.wit_impact;
  return found;
}

void Solver::rebuild_foreign_reps()
{
  d_foreign_reps.clear();
  for (auto& [x, apps] : d_foreign) {
    if (!d_egraph->has_node(x)) continue;
    InstTable& table = d_foreign_reps[rep(x)];
    for (auto& [p, k] : apps) table.insert({p, k});
  }
}

bool Solver::share_foreign_symbol(const Term* a, const Term* b)
{
  std::vector<const Term*> members;
  std::vector<const Symbol*> symbols;
  d_egraph->get_congruence_class(a, members);
  for (const Term* m : members) {
    auto it = d_foreign.find(m);
    if (it == d_foreign.end()) continue;
    for (auto& [p, k] : it->second) symbols.push_back(p->get_symbol());
  }
  if (symbols.empty()) return false;
  std::sort(symbols.begin(), symbols.end());
  d_egraph->get_congruence_class(b, members);
  for (const Term* m : members) {
    auto it = d_foreign.find(m);
    if (it == d_foreign.end()) continue;
    for (auto& [p, k] : it->second)
      if (std::binary_search(symbols.begin(), symbols.end(), p->get_symbol())) return true;
  }
  return false;
}

bool Solver::check_ext_arg_condition(const Term* a, const Term* b)
{
  ++d_stats.ext_arg_execs;
  auto x = d_foreign_reps.find(a);
  auto y = d_foreign_reps.find(b);
  if (x == d_foreign_reps.end() || y == d_foreign_reps.end() || x->second.empty() || y->second.empty()) {
    ++d_stats.ext_arg_impact;
    return false;
  }
  for (auto& [p, k] : x->second) {
    long sp = 0;
    if (!d_egraph->get_node_symbol_id(p, sp)) sp = 0;
    for (auto& [q, k2] : y->second) {
      if (k != k2 || p->get_arity() != q->get_arity()) continue;
      long sq = 0;
      if (!d_egraph->get_node_symbol_id(q, sq)) sq = 0;
      if (sp != sq || p->get_symbol() != q->get_symbol()) continue;
      bool agree = true;
      for (std::uint64_t c = 0; c < p->get_arity() && agree; ++c) {
        if (c == k) continue;
        const Term* bp = bowtie_representative(p->get_child(c));
        const Term* bq = bowtie_representative(q->get_child(c));
        agree = p->get_child(c) == q->get_child(c) || (bp && bp == bq);
      }
      if (agree) return true;
    }
  }
  ++d_stats.ext_arg_impact;
  return false;
}

// ---------------------------------------------------------------------------
// Lemma generation

bool Solver::generate_write_lemmas(std::vector<WriteLemma>& out)
{
  poll();
  out.clear();
  if (d_arrays.empty()) return false;
  unsigned long limit = cap(config->max_wr_lemmas), count = 0;
  for (auto& [w, n] : d_writes) {
    WriteLemma l{w, w->get_child(1)};
    if (!d_write_lemmas.insert(l).second) continue;
    out.push_back(l);
    if (++count == limit) break;
  }
  return count > 0;
}

unsigned long Solver::row_pass(const Term* w, const Term* x, std::vector<RoWLemma>& out,
                               hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, unsigned long limit,
                               std::vector<std::pair<const Term*, const Term*>>* made)
{
  unsigned long count = 0;
  if (!d_egraph->has_node(x)) return 0;
  const Term* i = w->get_child(1);
  std::vector<const Term*> members;
  d_egraph->get_congruence_class(x, members);
  for (const Term* m : members) {
    auto reads = d_reads_map.find(m);
    if (reads == d_reads_map.end()) continue;
    for (auto& [r, n] : reads->second) {
      const Term* j = r->get_child(1);
      if (!d_egraph->has_node(j)) continue;
      const Term* rj = rep(j);
      if (rj == i) continue;
      if (!seen.insert(RoWLemma{w, rj}).second) continue;
      const RoWLemma l{w, row_index(w, j, rj)};
      out.push_back(l);
      d_row_lemmas.insert(l);
      if (made && (!d_egraph->has_node(i) || rep(i) != rj)) made->push_back({w->get_child(0), l.index});
      if (++count == limit) return count;
    }
  }
  return count;
}

unsigned long Solver::row_chase(RowChase& chase, std::vector<RoWLemma>& out,
                                hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, unsigned long limit)
{
  // A downward lemma reads the write's base at the index; that read is
  // registered only once the engine has the clause, so the next check
  // would take the next write down, one level a check. The E-graph is the
  // same until then: pass the new reads down the writes of their classes
  // now. A write whose index the E-graph already holds equal to the read's
  // satisfies its lemma by the index, and the read stops there.
  unsigned long count = 0;
  auto& made = chase.made;
  auto& class_writes = chase.class_writes;
  if (made.empty()) return 0;
  if (!chase.built) {
    chase.built = true;
    for (auto& [w, n] : d_writes)
      if (d_egraph->has_node(w)) class_writes[rep(w)].push_back(w);
  }
  unsigned steps = 0;
  while (!made.empty()) {
    if ((++steps & 255) == 0) poll();
    auto [x, j] = made.back();
    made.pop_back();
    if (!d_egraph->has_node(x)) continue;
    auto ws = class_writes.find(rep(x));
    if (ws == class_writes.end()) continue;
    // j is the index of the lemma above: the representative of its class
    // or a member a forgotten record named.
    const Term* rj = d_egraph->has_node(j) ? rep(j) : j;
    for (const Term* w : ws->second) {
      const Term* i = w->get_child(1);
      if (rj == i) continue;
      if (!seen.insert(RoWLemma{w, rj}).second) continue;
      const RoWLemma l{w, row_index(w, j, rj)};
      out.push_back(l);
      d_row_lemmas.insert(l);
      ++d_stats.row_type2;
      if (!d_egraph->has_node(i) || rep(i) != rj) made.push_back({w->get_child(0), l.index});
      if (++count == limit) return count;
    }
  }
  return count;
}

const Term* Solver::row_index(const Term* w, const Term* j, const Term* rj)
{
  // A record the engine dropped comes back over the terms it had: over the
  // representative the index has now (a numeral once the search has chosen
  // one) it would make a new read on every write below, and each such round
  // of new reads, atoms and arithmetic rows would be kept for good.
  //
  // A class of integer and real terms (an interface equality over
  // to_real) may stand for an integer index by a real: a read at it would
  // be one of no sort, so the read's own index stands for the class then.
  const DataType* index = nullptr;
  if (d_mgr->is_array_type(w->get_symbol()->get_output_type(), &index, nullptr) &&
      !d_mgr->is_subtype(rj->get_symbol()->get_output_type(), index))
    return j;
  if (j == rj || d_row_forgotten.empty()) return rj;
  auto it = d_row_forgotten.find(RoWLemma{w, j});
  if (it == d_row_forgotten.end()) return rj;
  d_row_forgotten.erase(it);
  return j;
}

void Solver::remove_row_lemma(const RoWLemma& l)
{
  if (d_row_lemmas.erase(l)) d_row_forgotten.insert(l);
}

bool Solver::model_wanted() const { return model_generation_on(config); }

bool Solver::generate_row_lemmas(std::vector<RoWLemma>& out, bool complete)
{
  out.clear();
  if (d_arrays.empty()) return false;
  unsigned long budget = cap(config->max_row_lemmas);
  // The upward pass is needed for satisfiability only where the base is
  // nonlinear; but the model builder values a class that it roots by the
  // reads on it, so the writes in such classes need their bases' reads
  // lifted, or their values would disagree with their bases. Those extra
  // lemmas change the search, so they wait until a complete check finds
  // nothing else to add: the assignment is then satisfiable, and the
  // lemmas only complete its model.
  if (config->enable_nonlinear) {
    if (config->enable_nonlinear_strat) compute_nonlinear_strat();
    else compute_nonlinear();
  }
  hsh::HashSet<RoWLemma, ArrLemma_hasher> seen;
  for (auto& l : d_row_lemmas) {
    const Term* r = d_egraph->has_node(l.index) ? rep(l.index) : l.index;
    seen.insert(RoWLemma{l.write, r});
  }
  RowChase chase;
  auto passes_over_writes = [&](bool restrict, bool* full, const hsh::HashSet<const Term*>* lift) {
    bool any = false;
    for (auto& [w, n] : d_writes) {
      poll();
      const Term* passes[2] = {w->get_child(0), w};
      for (int p = 0; p < 2; ++p) {
        if (p == 0 && restrict && d_nonlinear.find(passes[0]) == d_nonlinear.end() &&
            !(lift && lift->find(w) != lift->end())) {
          ++d_stats.nonlinear_impact;
          continue;
        }
        unsigned long got = row_pass(w, passes[p], out, seen, budget, p == 1 ? &chase.made : nullptr);
        (p == 0 ? d_stats.row_type1 : d_stats.row_type2) += got;
        if (p == 1 && (!budget || got < budget)) got += row_chase(chase, out, seen, budget ? budget - got : 0);
        any |= got > 0;
        if (budget) {
          if (got >= budget) {
            *full = true;
            return true;
          }
          budget -= got;
        }
      }
    }
    return any;
  };
  bool full = false;
  bool any = passes_over_writes(config->enable_nonlinear, &full, nullptr);
  if (any || full || !config->enable_nonlinear || !complete || !model_wanted()) return any;
  hsh::HashSet<const Term*> lift;
  model_root_writes(lift);
  if (lift.empty()) return false;
  return passes_over_writes(true, &full, &lift);
}

void Solver::model_root_writes(hsh::HashSet<const Term*>& out)
{
  // As the model builder places classes: a class with a write into another
  // class hangs on that class and extends its value, starting from the
  // classes that hold a constant array or write only into themselves; a
  // class it cannot reach so (on a cycle of writes, or leading into one)
  // is made a root as well. Roots are valued by their own reads.
  out.clear();
  hsh::HashSet<const Term*> with_const, with_edge, placed;
  for (auto& [c, n] : d_consts)
    if (d_egraph->has_node(c)) with_const.insert(rep(c));
  hsh::HashMap<const Term*, std::vector<const Term*>> dependents;
  for (auto& [w, n] : d_writes) {
    if (!d_egraph->has_node(w) || !d_egraph->has_node(w->get_child(0))) continue;
    const Term* k = rep(w);
    const Term* b = rep(w->get_child(0));
    if (b == k || with_const.find(k) != with_const.end()) continue;
    dependents[b].push_back(k);
    with_edge.insert(k);
  }
  std::vector<const Term*> work;
  for (auto& [b, ks] : dependents)
    if (with_edge.find(b) == with_edge.end() && placed.insert(b).second) work.push_back(b);
  while (!work.empty()) {
    const Term* b = work.back();
    work.pop_back();
    auto d = dependents.find(b);
    if (d == dependents.end()) continue;
    for (const Term* k : d->second)
      if (placed.insert(k).second) work.push_back(k);
  }
  for (auto& [w, n] : d_writes) {
    if (!d_egraph->has_node(w)) continue;
    const Term* k = rep(w);
    if (with_edge.find(k) == with_edge.end() || placed.find(k) == placed.end()) out.insert(w);
  }
}

bool Solver::generate_ext_lemmas(std::vector<ExtLemma>& out, const std::function<bool(const ExtLemma&)>& dropped)
{
  poll();
  out.clear();
  if (d_arrays.empty()) return false;
  compute_bowtie_relation();
  hsh::HashSet<ExtLemma, ArrLemma_hasher> seen;
  for (auto& l : d_ext_lemmas) {
    const Term* r1 = d_egraph->has_node(l.first) ? rep(l.first) : l.first;
    const Term* r2 = d_egraph->has_node(l.second) ? rep(l.second) : l.second;
    if (r2->get_id() < r1->get_id()) std::swap(r1, r2);
    seen.insert(ExtLemma{r1, r2, {}});
  }
  const bool first = do_generate_ext_lemmas(out, seen, false);
  if (first && (!dropped || !std::all_of(out.begin(), out.end(), dropped))) return true;
  // The second pass appends; the dropped records of the first stay in out
  // for the caller to forget.
  return do_generate_ext_lemmas(out, seen, true) || first;
}

bool Solver::do_generate_ext_lemmas(std::vector<ExtLemma>& out, hsh::HashSet<ExtLemma, ArrLemma_hasher>& seen,
                                    bool second_pass)
{
  unsigned long limit = cap(config->max_ext_lemmas), count = 0;
  if (config->enable_ext_arg || config->enable_foreign) rebuild_foreign_reps();
  int mode = (config->enable_ext_arg ? 1 : 0) + (config->enable_foreign ? 16 : 0);
  // One candidate per pair of classes of one sort: equal arrays give one
  // record.
  std::vector<const Term*> reps;
  hsh::HashSet<const Term*> seen_rep;
  for (auto& [a, n] : d_arrays) {
    if (!d_egraph->has_node(a)) continue;
    const Term* r = rep(a);
    if (seen_rep.insert(r).second) reps.push_back(r);
  }
  // A pair can take a lemma only when a disequality holds both classes
  // (unmergeable arrays are those) or, with either condition on, both have
  // foreign applications; the other pairs only count as the condition's
  // misses, without the hash lookups and witness searches: the pairs are
  // quadratic in the classes, and a store chain has one class per write.
  std::vector<const DataType*> types(reps.size());
  std::vector<const Term*> bowties(reps.size());
  std::vector<unsigned char> held(reps.size());
  for (std::size_t x = 0; x < reps.size(); ++x) {
    types[x] = reps[x]->get_symbol()->get_output_type();
    bowties[x] = bowtie_representative(reps[x]);
    held[x] = (d_egraph->has_disequalities(reps[x]) ? 1 : 0) |
              (d_foreign_reps.find(reps[x]) != d_foreign_reps.end() ? 2 : 0);
  }
  for (std::size_t x = 0; x < reps.size(); ++x) {
    poll();
    const DataType* type = types[x];
    bool across = d_computer != nullptr;
    if (!across) {
      const DataType* index = nullptr;
      d_mgr->is_array_type(type, &index, nullptr);
      across = d_mgr->is_finite_domain_type(index, nullptr);
    }
    for (std::size_t y = x + 1; y < reps.size(); ++y) {
      if (types[y] != type) continue;
      const Term* b1 = bowties[x];
      const Term* b2 = bowties[y];
      if (b1 != b2 && !second_pass) continue;
      if (mode != 0 && !(held[x] & held[y])) {
        if (b1 != b2 && !across) continue;
        if (mode & 16) {
          ++d_stats.foreign_execs;
          ++d_stats.foreign_impact;
        } else {
          ++d_stats.ext_arg_execs;
          ++d_stats.ext_arg_impact;
        }
        continue;
      }
      const Term* r1 = reps[x];
      const Term* r2 = reps[y];
      if (r2->get_id() < r1->get_id()) std::swap(r1, r2);
      ExtLemma l{r1, r2, {}};
      // Across groups only the second pass, and only where arrays may be
      // told apart by finitely many indices or a model is to be built.
      if (b1 != b2 && !across) continue;
      if (!seen.insert(l).second) continue;
      if (config->enable_witness && find_witness(r1, r2)) continue;
      if (d_egraph->unmergeable_terms(r1, r2)) {
        // Required by a disequality: never capped.
        if (config->enable_ext_polarity && !share_foreign_symbol(r1, r2)) {
          log(log_levels[0], "ARRs") << "collect_disequalities" << endlog;
          d_egraph->collect_disequalities(r1, r2, l.diseqs);
        }
        d_ext_lemmas.insert(l);
        out.push_back(std::move(l));
        ++count;
        continue;
      }
      bool add = true;
      if (mode & 16) {
        ++d_stats.foreign_execs;
        if (d_foreign_reps.find(r1) == d_foreign_reps.end() || d_foreign_reps.find(r2) == d_foreign_reps.end()) {
          ++d_stats.foreign_impact;
          add = false;
        }
      }
      if (add && (mode & 1)) add = check_ext_arg_condition(r1, r2);
      if (!add) continue;
      d_ext_lemmas.insert(l);
      out.push_back(std::move(l));
      if (++count == limit) return true;
    }
  }
  return count > 0;
}

bool Solver::generate_const_lemmas(std::vector<ConstLemma>& out)
{
  poll();
  out.clear();
  if (d_consts.empty()) return false;
  unsigned long count = 0;
  std::vector<const Term*> members;
  auto add = [&](const Term* a, const Term* b, const Term* va, const Term* vb) {
    ConstLemma l = b->get_id() < a->get_id() ? ConstLemma{b, a, vb, va} : ConstLemma{a, b, va, vb};
    if (!d_const_lemmas.insert(l).second) return;
    out.push_back(l);
    ++count;
  };
  for (auto& [c, n] : d_consts) {
    if (!d_egraph->has_node(c)) continue;
    const Term* v = c->get_child(0);
    const Term* rv = d_egraph->has_node(v) ? rep(v) : v;
    d_egraph->get_congruence_class(c, members);
    for (const Term* m : members) {
      if (m == c) continue;
      auto reads = d_reads_map.find(m);
      if (reads == d_reads_map.end()) continue;
      for (auto& [r, k] : reads->second)
        if (!d_egraph->has_node(r) || rep(r) != rv) add(c, m, v, r);
    }
  }
  // Two arrays that differ from constant arrays at finitely many places
  // are equal only with equal defaults; with finitely many indices that is
  // no longer true (every place may be written), so only infinite ones.
  for (auto& [t, c] : d_const_base) {
    if (!d_egraph->has_node(t)) continue;
    const DataType* index = nullptr;
    d_mgr->is_array_type(t->get_symbol()->get_output_type(), &index, nullptr);
    if (d_mgr->is_finite_domain_type(index, nullptr)) continue;
    const Term* v = c->get_child(0);
    const Term* rv = d_egraph->has_node(v) ? rep(v) : v;
    d_egraph->get_congruence_class(t, members);
    for (const Term* m : members) {
      if (m == t) continue;
      auto other = d_const_base.find(m);
      if (other == d_const_base.end()) continue;
      const Term* v2 = other->second->get_child(0);
      const Term* rv2 = d_egraph->has_node(v2) ? rep(v2) : v2;
      if (rv2 != rv) add(t, m, v, v2);
    }
  }
  if (count == 0) return meet_defaults(out);
  return count > 0;
}

bool Solver::meet_defaults(std::vector<ConstLemma>& out)
{
  // Arrays tied to a constant array by writes and equalities hold its
  // default at every index that no write between them names; the two
  // steps above compare defaults only of arrays in one class that stand on
  // constant arrays by writes alone, and reads only where they exist.
  // store(store(a, x, 0), y, 0) = store(store(const 1, z, 0), w, 0) with
  // store(a, z, 0) = const 0 was satisfiable. So each default is passed
  // along writes (up and down) and classes from its constant, and two of
  // different value meeting on one array give the lemma: the equalities of
  // both paths, or equal defaults. Over infinitely many indices some index
  // is written on neither path; over a bit-vector sort the lemma names an
  // index value u, and is made again for the next u while the candidate
  // still breaks it (n writes cannot take n + 1 values). Other finite
  // sorts have no numerals to name an index by.
  enum How { INIT, DOWN, UP, EQ };
  struct Reach {
    const Term* constant;
    const Term* previous;
    How how;
  };
  struct Item {
    const Term* current;
    Reach reach;
  };
  std::deque<Item> work;
  for (auto& [c, n] : d_consts) {
    const DataType* index = nullptr;
    d_mgr->is_array_type(c->get_symbol()->get_output_type(), &index, nullptr);
    unsigned long width = 0;
    if (d_mgr->is_finite_domain_type(index, nullptr) && !d_mgr->is_bv_type(index, &width)) continue;
    work.push_back({c, {c, nullptr, INIT}});
  }
  // Called at every complete check that found no other constant-array
  // lemma: without a constant array there is nothing to pass along.
  if (work.empty()) return false;
  hsh::HashMap<const Term*, std::vector<const Term*>> parents;
  for (auto& [w, n] : d_writes) parents[w->get_child(0)].push_back(w);
  hsh::HashMap<const Term*, Reach> reached;
  auto value_rep = [this](const Term* c) {
    const Term* v = c->get_child(0);
    return d_egraph->has_node(v) ? rep(v) : v;
  };
  // The equalities and write indices from t back to its constant.
  auto path = [&](const Term* t, Reach r, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs) {
    while (r.how != INIT) {
      if (r.how == EQ) euf::release(d_egraph->get_congruence_reason(t, r.previous, eqs));
      else idxs.push_back(r.how == UP ? t->get_child(1) : r.previous->get_child(1));
      t = r.previous;
      r = reached.find(t)->second;
    }
  };
  auto by_id = [](const Term* a, const Term* b) { return a->get_id() < b->get_id(); };
  std::vector<const Term*> members;
  unsigned steps = 0;
  while (!work.empty()) {
    if ((++steps & 255) == 0) poll();
    auto [b, r] = work.front();
    work.pop_front();
    auto seen = reached.find(b);
    if (seen != reached.end()) {
      const Term* c1 = seen->second.constant;
      const Term* c2 = r.constant;
      if (c1 == c2 || value_rep(c1) == value_rep(c2)) continue;
      ConstLemma l{c1, c2, c1->get_child(0), c2->get_child(0)};
      if (c2->get_id() < c1->get_id()) l = ConstLemma{c2, c1, c2->get_child(0), c1->get_child(0)};
      l.by_path = true;
      path(b, seen->second, l.reasons, l.indices);
      path(b, r, l.reasons, l.indices);
      for (auto* v : {&l.reasons, &l.indices}) {
        std::sort(v->begin(), v->end(), by_id);
        v->erase(std::unique(v->begin(), v->end()), v->end());
      }
      const DataType* index = nullptr;
      d_mgr->is_array_type(b->get_symbol()->get_output_type(), &index, nullptr);
      unsigned long width = 0;
      if (!d_mgr->is_bv_type(index, &width)) {
        if (!d_const_lemmas.insert(l).second) continue;
        out.push_back(std::move(l));
        return true;
      }
      // u from 0 up to the number of indices (or the last value).
      unsigned long last = l.indices.size();
      if (width < 63) last = std::min(last, (1ul << width) - 1);
      for (unsigned long u = 0; u <= last; ++u) {
        l.at = d_mgr->make_bv_number(QNumber(static_cast<long>(u)), width);
        bool valid = false;
        for (const Term* i : l.indices) valid = valid || d_mgr->make_equal(i, l.at) == d_mgr->make_true();
        if (valid || !d_const_lemmas.insert(l).second) continue;
        out.push_back(std::move(l));
        return true;
      }
      continue;
    }
    reached[b] = r;
    if (d_mgr->is_array_write(b->get_symbol(), nullptr, nullptr)) work.push_back({b->get_child(0), {r.constant, b, DOWN}});
    auto up = parents.find(b);
    if (up != parents.end())
      for (const Term* w : up->second) work.push_back({w, {r.constant, b, UP}});
    if (d_egraph->has_node(b)) {
      d_egraph->get_congruence_class(b, members);
      for (const Term* m : members)
        if (m != b && is_array(m)) work.push_back({m, {r.constant, b, EQ}});
    }
  }
  return false;
}

void Solver::remove_ext_lemma(const ExtLemma& l) { d_ext_lemmas.erase(ExtLemma{l.first, l.second, {}}); }

void Solver::remove_const_lemma(const ConstLemma& l)
{
  // The front knows only the two arrays: forget every record over them.
  std::vector<ConstLemma> drop;
  for (auto& c : d_const_lemmas)
    if (c.first == l.first && c.second == l.second &&
        (!l.first_value || (c.first_value == l.first_value && c.second_value == l.second_value)))
      drop.push_back(c);
  for (auto& c : drop) d_const_lemmas.erase(c);
}

// ---------------------------------------------------------------------------
// Models and dumps

void Solver::build_model()
{
  if (!d_computer) return;
  delete d_builder;
  d_builder = new ModelBuilder(d_mgr, d_computer, d_egraph);
  for (auto& [a, reads] : d_reads_map)
    for (auto& [r, n] : reads) d_builder->add_read(r, a);
  d_builder->build_model();
}

const Term* Solver::get_model_value(const Term* t) { return d_builder ? d_builder->get_value(t) : nullptr; }

bool Solver::equal_in_model(const Term* a, const Term* b) const
{
  const Term* ra = d_egraph->has_node(a) ? rep(a) : nullptr;
  const Term* rb = d_egraph->has_node(b) ? rep(b) : nullptr;
  return ra == rb;
}

std::uint64_t Solver::model_key(const Term* t) const
{
  // Terms without a node are all equal to each other.
  return d_egraph->has_node(t) ? rep(t)->get_id() + 1 : 0;
}

void Solver::write_structures(std::ostream& out, bool)
{
  out << "-------[ Data Structures ]------\n";
  out << "arrays.size = " << d_arrays.size() << "\n";
  std::size_t k = 0;
  for (auto& [a, n] : d_arrays)
    out << "   arrays[" << k++ << "] = " << d_mgr->to_shallow_str_literal(a) << " (" << n << ")\n";
  out << "bowtie.size = " << d_bowtie.size() << "\n";
  k = 0;
  for (auto& [t, r] : d_bowtie)
    out << "   bowtie[" << k++ << "] = " << d_mgr->to_shallow_str_literal(t) << " ("
        << reinterpret_cast<std::uintptr_t>(r) << ")\n";
  out << "reads_map_.size = " << d_reads_map.size() << "\n";
  k = 0;
  for (auto& [a, reads] : d_reads_map) {
    out << "    reads_map_[" << k++ << "] = " << d_mgr->to_shallow_str_literal(a) << " {";
    for (auto& [r, n] : reads) out << "\n                  : " << d_mgr->to_shallow_str_literal(r) << " (" << n << ")";
    out << "}.size = " << reads.size() << "\n";
  }
  out << "--------------------------------\n";
}

bool Solver::show_structures(const std::string& filename)
{
  std::ofstream out(filename, std::ios::out | std::ios::trunc);
  if (!out) {
    log(0, "ARRs") << "ERROR, Unable to write to filename:" << filename << endlog;
    return false;
  }
  write_structures(out, false);
  return true;
}

void Solver::log_data_structures()
{
  if (!config->debug_data || d_logger->verbosity() < log_levels[0]) return;
  std::ostringstream text;
  write_structures(text, true);
  log(log_levels[0], "ARRs") << text.str() << endlog;
}

void Solver::log_lemma_structures()
{
  if (!config->debug_lemmas) return;
  log(log_levels[0], "ARRs") << "------[ Lemma Structures ]------" << endlog;
  log(log_levels[0], "ARRs") << "  DISABLED " << endlog;
  log(log_levels[0], "ARRs") << "--------------------------------" << endlog;
}

}  // namespace zolv::arr
