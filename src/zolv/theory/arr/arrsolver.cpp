// The axiom-instantiation array solver: term tables, the lemma generators
// over the E-graph classes, the array model and the structure dump.
#include "zolv/theory/arr/arrsolver.h"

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
  // Children before parents, each distinct subterm once; nothing below a
  // term-level if-then-else. Explicit stack: atoms nest as deep as the
  // store chains of the input.
  bool found = false;
  hsh::HashSet<const Term*> seen;
  std::vector<std::pair<const Term*, bool>> stack{{atom, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      found |= tell ? do_tell_atom(t) : do_remove_atom(t);
      continue;
    }
    if (!seen.insert(t).second) continue;
    stack.push_back({t, true});
    if (d_mgr->is_term_ite(t->get_symbol(), nullptr)) continue;
    for (std::uint64_t i = t->get_arity(); i-- > 0;)
      if (seen.find(t->get_child(i)) == seen.end()) stack.push_back({t->get_child(i), false});
  }
  return found;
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

bool Solver::add_read(const Term* array, const Term* read)
{
  bool fresh = add_inst(d_reads_map[array], read);
  if (fresh && d_computer) d_computer->notify(read->get_child(1));
  return fresh;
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
    result = true;
  }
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
  if (is_array(t)) {
    remove_inst(d_arrays, t);
    result = true;
  }
  return result;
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
                               hsh::HashSet<RoWLemma, ArrLemma_hasher>& seen, unsigned long limit)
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
      RoWLemma l{w, rj};
      if (!seen.insert(l).second) continue;
      out.push_back(l);
      d_row_lemmas.insert(l);
      if (++count == limit) return count;
    }
  }
  return count;
}

bool Solver::generate_row_lemmas(std::vector<RoWLemma>& out)
{
  out.clear();
  if (d_arrays.empty()) return false;
  unsigned long budget = cap(config->max_row_lemmas);
  hsh::HashSet<RoWLemma, ArrLemma_hasher> seen;
  for (auto& l : d_row_lemmas) {
    const Term* r = d_egraph->has_node(l.index) ? rep(l.index) : l.index;
    seen.insert(RoWLemma{l.write, r});
  }
  bool any = false;
  // Both passes for every write: the upward one carries reads on the base
  // up to the write, the downward one reads on the write down to the base.
  // Skipping the upward pass for linear classes would leave array values
  // that disagree with the writes they stand for.
  for (auto& [w, n] : d_writes) {
    poll();
    const Term* passes[2] = {w->get_child(0), w};
    for (int p = 0; p < 2; ++p) {
      unsigned long got = row_pass(w, passes[p], out, seen, budget);
      (p == 0 ? d_stats.row_type1 : d_stats.row_type2) += got;
      any |= got > 0;
      if (budget) {
        if (got >= budget) return true;
        budget -= got;
      }
    }
  }
  return any;
}

bool Solver::generate_ext_lemmas(std::vector<ExtLemma>& out)
{
  poll();
  out.clear();
  if (d_arrays.empty()) return false;
  // One candidate per pair of classes the E-graph holds distinct: grouped
  // by representative first, so equal arrays give one record.
  std::vector<const Term*> reps;
  hsh::HashSet<const Term*> seen_rep;
  for (auto& [a, n] : d_arrays) {
    if (!d_egraph->has_node(a)) continue;
    const Term* r = rep(a);
    if (seen_rep.insert(r).second) reps.push_back(r);
  }
  hsh::HashSet<ExtLemma, ArrLemma_hasher> seen;
  for (auto& l : d_ext_lemmas) {
    const Term* r1 = d_egraph->has_node(l.first) ? rep(l.first) : l.first;
    const Term* r2 = d_egraph->has_node(l.second) ? rep(l.second) : l.second;
    if (r2->get_id() < r1->get_id()) std::swap(r1, r2);
    seen.insert(ExtLemma{r1, r2, {}});
  }
  bool any = false;
  for (std::size_t x = 0; x < reps.size(); ++x) {
    poll();
    const DataType* type = reps[x]->get_symbol()->get_output_type();
    for (std::size_t y = x + 1; y < reps.size(); ++y) {
      if (reps[y]->get_symbol()->get_output_type() != type) continue;
      const Term* r1 = reps[x];
      const Term* r2 = reps[y];
      if (r2->get_id() < r1->get_id()) std::swap(r1, r2);
      if (!d_egraph->unmergeable_terms(r1, r2)) continue;
      ExtLemma l{r1, r2, {}};
      if (!seen.insert(l).second) continue;
      if (config->enable_ext_polarity) d_egraph->collect_disequalities(r1, r2, l.diseqs);
      d_ext_lemmas.insert(l);
      out.push_back(std::move(l));
      any = true;
    }
  }
  return any;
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
  return count > 0;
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

void Solver::write_structures(std::ostream& out, bool)
{
  out << "-------[ Data Structures ]------\n";
  out << "arrays.size = " << d_arrays.size() << "\n";
  std::size_t k = 0;
  for (auto& [a, n] : d_arrays)
    out << "   arrays[" << k++ << "] = " << d_mgr->to_shallow_str_literal(a) << " (" << n << ")\n";
  out << "bowtie.size = 0\n";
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
