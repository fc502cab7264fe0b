// The array front: atoms, checks that run the lemma generators, lemma
// records into clauses, hand-out and retraction, statistics; mode 1
// forwards to the lemmas-on-demand solver.
#include "zolv/theory/arr/arrsolverinterface.h"

#include <iostream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/arr/arrsolverlod.h"
#include "zolv/theory/euf/cardinalitychecker.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/polaritychecker.h"

namespace zolv {

// Turns the array theory's lemma records into clauses and hands them to the engine. A check lets
// the instantiation solver read the equality solver's classes and produce records; the create
// methods simplify each into a clause on pending_lemmas; get_lemma passes one on and files it in
// lemma_infos, where retract_lemma finds it by id and lets the instantiation solver forget the
// record. Lemmas may therefore only be fetched while has_lemmas answers true. Atoms go to the
// instantiation solver through tell_atom and are undone by retract_atom. In mode 1 most calls go
// straight to the lemmas-on-demand solver instead.
const char* ArrSolverInterface::ArrayLemmaInfo::kind_name() const
{
  switch (kind) {
    case 1: return "WRITE LEMMA";
    case 2: return "READ-OVER-WRITE LEMMA";
    case 4: return "EXTENSIONALITY LEMMA";
    case 8: return "CONST-ARRAY LEMMA";
    default: return "UNKNOWN LEMMA";
  }
}

// Creates exactly one of the two back ends, and later methods tell the modes apart by testing
// which pointer is set. In either mode the configuration is kept by pointer, so it has to outlive
// this object.
ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* mgr, TheorySolver* euf)
    : arr::ArrSolverBase(config, 3, 4, 6, 9, 10), ArrSolverFront(mgr), mode(config->mode)
{
  // Gives null when euf is null or is no equality solver of the expected kind; only the branch for
  // mode 0 insists on a result.
  auto* e = dynamic_cast<EufSolverBase*>(euf);
  if (mode == 1) {
    lod_solver = new arr::ArraySolverLOD(config, mgr, e);
    lod_solver->set_logger(get_logger());
  } else {
    // Mode 0 derives its lemmas from the E-graph's classes, so it cannot run without one. Throwing
    // before anything is allocated matters, since the destructor does not run for a half-built
    // object.
    if (!e || !e->get_solver()) throw TheorySolver::error("arrays need the equality solver's E-graph");
    inst_solver = new arr::Solver(config, mgr, e->get_solver());
  }
}

// Both back ends are owned here. The one not created must be null, both for the delete and for the
// mode tests throughout.
ArrSolverInterface::~ArrSolverInterface()
{
  delete inst_solver;
  delete lod_solver;
}

// In mode 0 the computer is passed on only with model generation on; otherwise the instantiation
// solver keeps its null computer.
void ArrSolverInterface::set_model_computer(arr::ModelComputer* mc)
{
  if (lod_solver)
    lod_solver->set_model_computer(mc);
  else if (arr::model_generation_on(config))
    inst_solver->set_model_computer(mc);
}

void ArrSolverInterface::share_model_terms()
{
  if (inst_solver) inst_solver->share_read_indices();
}

Logger& ArrSolverInterface::log(int level) { return TheorySolver::log(level, "ARR"); }

void ArrSolverInterface::set_logger(Logger* l)
{
  TheorySolver::set_logger(l);
  if (lod_solver) lod_solver->set_logger(l);
  if (inst_solver) inst_solver->set_logger(l);
}

void ArrSolverInterface::set_termination_test(const TerminationTest* t)
{
  TheorySolver::set_termination_test(t);
  if (lod_solver) lod_solver->set_termination_test(t);
  if (inst_solver) inst_solver->set_termination_test(t);
}

// Only equalities between arrays are owned. An equality between two reads, such as read(a, i) = 3
// over integers, is not, though tell_atom may still report it as handled because of the array
// terms inside.
bool ArrSolverInterface::should_own(const Term* atom) const
{
  const DataType* type = nullptr;
  return d_mgr->is_equality(atom->get_symbol(), &type) && type && d_mgr->is_array_type(type, nullptr, nullptr);
}

// Decides by the top symbol alone, in an order that matters: equalities first, then constants and
// if-then-else terms, then the array operations. An integer constant is not alien since its sort
// is infinite, while one of a finite sort is; an uninterpreted f(x) is alien unless it returns an
// array.
bool ArrSolverInterface::is_alien(const Term* t)
{
  const Symbol* s = t->get_symbol();
  const DataType* type = nullptr;
  if (d_mgr->is_equality(s, &type)) return !(type && d_mgr->is_array_type(type, nullptr, nullptr));
  if (d_mgr->is_term_ite(s, nullptr) || d_mgr->is_constant(s))
    return d_mgr->is_finite_domain_type(s->get_output_type(), nullptr);
  SymbolTag::tag tag = d_mgr->get_tag(s);
  if (tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST) return false;
  return !d_mgr->is_array_type(s->get_output_type(), nullptr, nullptr);
}

// A write lemma's atom read(w, i) = e needs no telling when telling w
// registered read(w, i) already; without that the atom registers it, or
// the model of w's class misses the entry at i.
bool ArrSolverInterface::skips_inner(const Term* atom) const
{
  return config->auto_wr_lemma && write_lemma_atoms.find(atom) != write_lemma_atoms.end();
}

// Returns two independent answers: whether the atom is an array equality, and whether the
// instantiation solver has seen it. Only handled atoms are remembered, because retract_atom must
// undo exactly those.
std::pair<bool, bool> ArrSolverInterface::tell_atom(const Term* atom)
{
  if (lod_solver) return lod_solver->tell_atom(atom);
  bool owned = should_own(atom);
  bool handled;
  if (skips_inner(atom))
    handled = true;
  else
    handled = inst_solver->tell_atom(atom);
  if (handled) handled_atoms.insert(atom);
  log(log_levels[0]) << "tell_atom: " << outshallowterm{d_mgr, atom} << ": " << (owned ? "owned" : "pass")
                     << (handled ? "/handled" : "") << endlog;
  return {owned, handled};
}

// Mirrors tell_atom. The entry in write_lemma_atoms has to go last, since skips_inner reads it to
// decide whether the instantiation solver has a registration to undo.
void ArrSolverInterface::retract_atom(const Term* atom)
{
  if (lod_solver) {
    lod_solver->retract_atom(atom);
    return;
  }
  if (handled_atoms.find(atom) == handled_atoms.end()) return;
  if (!skips_inner(atom)) inst_solver->remove_atom(atom);
  handled_atoms.erase(atom);
  write_lemma_atoms.erase(atom);
}

// Mode 0 has nothing to do for levels or backtrack points: its generators read the current E-graph
// classes at each check, and told atoms are undone by retract_atom instead.
void ArrSolverInterface::new_decision_level()
{
  if (lod_solver) lod_solver->new_decision_level();
}

void ArrSolverInterface::cancel_until(int level)
{
  if (lod_solver) lod_solver->cancel_until(level);
}

void ArrSolverInterface::push_backtrack_point()
{
  if (lod_solver) lod_solver->push_backtrack_point();
}

void ArrSolverInterface::pop_backtrack_point()
{
  if (lod_solver) lod_solver->pop_backtrack_point();
}

// Answers true in both modes. Mode 0 ignores the literal, as its effect reaches the generators
// through the equality solver's classes; in mode 1 a conflict is reported by check and fetched
// with get_conflict.
bool ArrSolverInterface::assume(TheoryLit l)
{
  if (lod_solver) lod_solver->assume(l);
  return true;
}

bool ArrSolverInterface::check(bool approx)
{
  if (lod_solver) return lod_solver->check(approx);
  return do_check_normal(approx);
}

// Leaves out untouched in mode 0, which expresses everything it finds as lemmas rather than
// conflicts.
void ArrSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
  if (lod_solver) lod_solver->get_conflict(out);
}

bool ArrSolverInterface::equal_in_model(const Term* a, const Term* b)
{
  if (lod_solver) return false;
  return inst_solver->equal_in_model(a, b);
}

// Terms that equal_in_model holds equal get the same key, so a caller can group terms by key
// before comparing them. Mode 1 offers no key and leaves *key unset.
TheorySolver::ModelKey ArrSolverInterface::model_key(const Term* term, std::uint64_t* key)
{
  if (lod_solver) return ModelKey::NONE;
  *key = inst_solver->model_key(term);
  return ModelKey::VALUE;
}

bool ArrSolverInterface::has_lemmas()
{
  if (lod_solver) return lod_solver->has_lemmas();
  return !pending_lemmas.empty();
}

void ArrSolverInterface::build_model()
{
  if (lod_solver)
    lod_solver->build_model();
  else
    inst_solver->build_model();
}

const Term* ArrSolverInterface::get_model_value(const Term* t)
{
  if (lod_solver) return lod_solver->get_model_value(t);
  return inst_solver->get_model_value(t);
}

// Compares top symbols, so it recognises a formula only once the term manager has simplified it to
// the constant. A valid formula that was not simplified is not caught, and its clause is merely
// redundant.
bool ArrSolverInterface::is_true(const Term* t) const { return t->get_symbol() == d_mgr->make_true()->get_symbol(); }
bool ArrSolverInterface::is_false(const Term* t) const
{
  return t->get_symbol() == d_mgr->make_false()->get_symbol();
}

// ---------------------------------------------------------------------------
// The check of mode 0

bool ArrSolverInterface::do_check_normal(bool approx)
{
  // The same flags go on every lemma of this check and reach the engine through get_lemma, where
  // they are narrowed to an unsigned char; new flags have to fit in eight bits.
  unsigned flags = config->permanent_lemma_inst ? 1u : 17u;
  if (approx && !config->check_on_approx) {
    log(log_levels[1]) << "check(1): true" << endlog;
    return true;
  }
  if (!inst_solver->check()) {
    log(log_levels[1]) << "check(" << (approx ? 1 : 0) << "): false" << endlog;
    return false;
  }
  std::vector<arr::Solver::WriteLemma> wr;
  std::vector<arr::Solver::RoWLemma> row;
  std::vector<arr::Solver::ExtLemma> ext;
  std::vector<arr::Solver::ConstLemma> cst;
  // With lazy_lemmas the first generator that adds a record ends the round, in the order write,
  // constant, read-over-write, extensionality. If a write record turns up, the other three wait
  // for a later check; without the option all enabled ones run.
  bool lazy = config->lazy_lemmas;
  bool got = false;
  if (config->enable_wr_lemmas) got |= inst_solver->generate_write_lemmas(wr);
  if (!(lazy && got)) got |= inst_solver->generate_const_lemmas(cst);
  if (!(lazy && got) && config->enable_row_lemmas) got |= inst_solver->generate_row_lemmas(row, !approx);
  // Extensionality waits for a complete check, as each of its lemmas brings in a fresh index and
  // new reads. The callback lets the generator disregard records that create_ext_lemmas would
  // discard anyway, so that it can go on to look for useful ones.
  if (!(lazy && got) && !approx && config->enable_ext_lemmas)
    got |= inst_solver->generate_ext_lemmas(ext, [this](const arr::Solver::ExtLemma& l) { return ext_only_positive(l); });
  if (got)
    log(log_levels[1]) << "gen(" << wr.size() << "/" << row.size() << "/" << ext.size() << "/" << cst.size() << ")"
                       << endlog;
  arr::Solver::ArrayStats& st = inst_solver->stats();
  // Each create method is called in a statement of its own with |=, which does not short-circuit,
  // so no batch of records is lost when an earlier one queued something.
  bool queued = create_write_lemmas(wr, flags, st);
  queued |= create_const_lemmas(cst, flags, st);
  queued |= create_row_lemmas(row, flags, st);
  queued |= create_ext_lemmas(ext, flags, st);
  if (queued) {
    inst_solver->log_lemma_structures();
    log(log_levels[0]) << "lem(" << st.write_added << "/" << st.row_added << "/" << st.ext_added << "/"
                       << st.const_added << ")" << endlog;
  }
  log(log_levels[0]) << "check(" << (approx ? 1 : 0) << "): true" << endlog;
  return true;
}

// Each record becomes the unit clause read(write, index) = value, the value being the write's
// third child.
bool ArrSolverInterface::create_write_lemmas(const std::vector<arr::Solver::WriteLemma>& v, unsigned flags,
                                             arr::Solver::ArrayStats& st)
{
  for (const auto& l : v) {
    // One counter serves all kinds of lemma, so ids never coincide between kinds. A record dropped
    // below still uses up its id.
    std::uint64_t id = lemma_counter++;
    pending_lemmas.push_back({{}, ArrayLemmaInfo(l, id, flags)});
    const Term* e = d_mgr->make_equal(d_mgr->make_array_read(l.write, l.index), l.write->get_child(2));
    if (is_true(e)) {
      pending_lemmas.pop_back();
      continue;
    }
    // Recorded before the engine can tell the atom back, so that skips_inner recognises it in
    // tell_atom.
    write_lemma_atoms.insert(e);
    pending_lemmas.back().first.push_back(TheoryLit(e));
    ++st.write_added;
    log(log_levels[1]) << "ADDING " << pending_lemmas.back().second.kind_name() << " "
                       << outtlitlist<TermManager, TheoryLit>(d_mgr, &pending_lemmas.back().first) << endlog;
  }
  return !v.empty();
}

// Builds "write index = index, or the two reads agree", leaving out literals known FALSE and
// dropping the record when a literal is TRUE. With write index 3 and read index 5, an index
// equality simplified to FALSE leaves the unit clause read(base, 5) = read(write, 5).
bool ArrSolverInterface::create_row_lemmas(const std::vector<arr::Solver::RoWLemma>& v, unsigned flags,
                                           arr::Solver::ArrayStats& st)
{
  bool queued = false;
  for (const auto& l : v) {
    // Takes the second of two counter values: from a counter of 4 the id is 5 and the next lemma
    // starts at 6.
    std::uint64_t id = lemma_counter + 1;
    lemma_counter += 2;
    pending_lemmas.push_back({{}, ArrayLemmaInfo(l, id, flags)});
    // This reference dies with pop_back, so every early exit has to continue at once; nothing else
    // may be queued while it is in use.
    std::vector<TheoryLit>& clause = pending_lemmas.back().first;
    const Term* w = l.write;
    const Term* ieq = d_mgr->make_equal(w->get_child(1), l.index);
    // Tested before the reads are built, so a record at the write's own index creates no new read
    // terms.
    if (is_true(ieq)) {
      pending_lemmas.pop_back();
      continue;
    }
    const Term* rw = d_mgr->make_array_read(w, l.index);
    const Term* ra = d_mgr->make_array_read(w->get_child(0), l.index);
    const Term* req = d_mgr->make_equal(ra, rw);
    if (!is_false(ieq)) {
      if (is_true(req)) {
        pending_lemmas.pop_back();
        continue;
      }
      clause.push_back(TheoryLit(ieq));
    }
    if (is_true(req)) {
      // Only with the index equality FALSE: the clause is valid anyway.
      pending_lemmas.pop_back();
      continue;
    }
    if (!is_false(req)) {
      // At a symbolic write index the reads' equality is only propagated,
      // from the indices apart: with the indices equal it says nothing.
      // Decided false it forces the indices together, decided true it ties
      // a read the write hides to the written value, a conflict either way
      // (a chain of such decisions merged indices the formula keeps apart).
      // At a numeral index, deciding the reads apart picks the read's index
      // value, a case split every other numeral index then propagates.
      // Only arithmetic elements: a bit-vector or floating-point atom gets
      // clauses of its own, which the manager does not see when it checks
      // that the literal left unset satisfies no lemma it must.
      const DataType* et = ra->get_symbol()->get_output_type();
      if (!d_mgr->is_number(w->get_child(1)->get_symbol(), nullptr) &&
          (et == d_mgr->get_int_type() || et == d_mgr->get_real_type()))
        pending_lemmas.back().second.undecided = 1u << clause.size();
      clause.push_back(TheoryLit(req));
    }
    if (clause.empty()) {
      // Both literals FALSE cannot happen for a valid lemma; never hand
      // the engine an empty clause.
      pending_lemmas.pop_back();
      continue;
    }
    queued = true;
    ++st.row_added;
    log(log_levels[1]) << "ADDING " << pending_lemmas.back().second.kind_name() << " "
                       << outtlitlist<TermManager, TheoryLit>(d_mgr, &clause) << endlog;
  }
  return queued;
}

// True when each disequality atom behind the record occurs only positively, which makes the lemma
// dispensable. The test for an empty list is needed because the loop would otherwise accept a
// record without any such atoms.
bool ArrSolverInterface::ext_only_positive(const arr::Solver::ExtLemma& l) const
{
  if (!config->enable_ext_polarity || !d_polarity || l.diseqs.empty()) return false;
  for (const Term* d : l.diseqs)
    if ((*d_polarity)(d) != POL_POSITIVE) return false;
  return true;
}

// Builds "first = second, or the arrays differ at k" with a k used nowhere else. Reusing an index
// would wrongly claim that one position separates several pairs of arrays.
bool ArrSolverInterface::create_ext_lemmas(const std::vector<arr::Solver::ExtLemma>& v, unsigned flags,
                                           arr::Solver::ArrayStats& st)
{
  bool queued = false;
  for (const auto& l : v) {
    if (ext_only_positive(l)) {
      log(log_levels[1]) << "IGNORING Ext LEMMA for: (" << outshallowterm{d_mgr, l.first} << " = "
                         << outshallowterm{d_mgr, l.second} << ") BECAUSE ALL NEQS OCCUR ONLY POSITIVELY" << endlog;
      // The record is forgotten so that it can come up again, for instance when the polarities
      // have changed. Records dropped further down for a trivially true clause are not forgotten.
      inst_solver->remove_ext_lemma(l);
      continue;
    }
    // The first counter value names the fresh index and the second is the lemma's id: from 6 come
    // the stem ending in 6, id 7, and a counter of 8.
    std::uint64_t skipped = lemma_counter;
    std::uint64_t id = lemma_counter + 1;
    lemma_counter += 2;
    const DataType* index = nullptr;
    d_mgr->is_array_type(l.first->get_symbol()->get_output_type(), &index, nullptr);
    // Every array solver on the manager numbers from 0 (environments may
    // share it): a name already taken, of any sort, is passed over, so that
    // each lemma has an index of its own.
    const std::string stem = std::string(".") + "_fresh_read_idx_" + std::to_string(skipped);
    std::string name = stem;
    // If the stem ending in 6 is taken, the names ending in 6_1, 6_2 and so on are tried until one
    // is free.
    for (unsigned n = 1; d_mgr->get_signature()->get_symbol(name) != nullptr; ++n)
      name = stem + "_" + std::to_string(n);
    const Term* k = d_mgr->make_constant(d_mgr->make_symbol(name, index));
    pending_lemmas.push_back({{}, ArrayLemmaInfo(l, id, flags)});
    std::vector<TheoryLit>& clause = pending_lemmas.back().first;
    const Term* aeq = d_mgr->make_equal(l.first, l.second);
    const Term* req = d_mgr->make_equal(d_mgr->make_array_read(l.first, k), d_mgr->make_array_read(l.second, k));
    if (is_false(req) || is_true(aeq)) {
      pending_lemmas.pop_back();
      continue;
    }
    if (!is_false(aeq)) clause.push_back(TheoryLit(aeq));
    // The second argument negates the literal, so the clause holds the disequality of the reads;
    // when the reads are known equal that literal is false and is left out.
    if (!is_true(req)) clause.push_back(TheoryLit(req, true));
    if (clause.empty()) {
      pending_lemmas.pop_back();
      continue;
    }
    queued = true;
    ++st.ext_added;
    log(log_levels[1]) << "ADDING " << pending_lemmas.back().second.kind_name() << " "
                       << outtlitlist<TermManager, TheoryLit>(d_mgr, &clause) << endlog;
  }
  return queued;
}

// Builds one of two clauses, both ending in the equality of the defaults. A plain record says that
// equal arrays have equal defaults; a record by path has its reasons as premises instead. For
// reasons r1 and r2 and one write index i it reads: not r1, or not r2, or i = at, or the values
// are equal.
bool ArrSolverInterface::create_const_lemmas(const std::vector<arr::Solver::ConstLemma>& v, unsigned flags,
                                             arr::Solver::ArrayStats& st)
{
  bool queued = false;
  for (const auto& l : v) {
    std::uint64_t id = lemma_counter++;
    pending_lemmas.push_back({{}, ArrayLemmaInfo(l, id, flags)});
    std::vector<TheoryLit>& clause = pending_lemmas.back().first;
    const Term* veq = d_mgr->make_equal(l.first_value, l.second_value);
    if (is_true(veq)) {
      pending_lemmas.pop_back();
      continue;
    }
    if (l.by_path) {
      // The equalities that tie the two constant arrays, and the write
      // indices between them that may take the index value named.
      for (const Term* r : l.reasons) clause.push_back(TheoryLit(r, true));
      // An index equality that is TRUE satisfies the whole clause, so the record is dropped after
      // the loop. Those known FALSE add nothing and are left out; without at there are no index
      // literals.
      bool valid = false;
      if (l.at)
        for (const Term* i : l.indices) {
          const Term* ieq = d_mgr->make_equal(i, l.at);
          valid = valid || is_true(ieq);
          if (!is_false(ieq)) clause.push_back(TheoryLit(ieq));
        }
      if (valid) {
        pending_lemmas.pop_back();
        continue;
      }
    } else {
      const Term* aeq = make_interface_equality(d_mgr, l.first, l.second);
      if (!is_true(aeq)) clause.push_back(TheoryLit(aeq, true));
    }
    // Defaults known to differ leave only the premises, so the clause then forbids the equalities
    // that brought the two arrays together.
    if (!is_false(veq)) clause.push_back(TheoryLit(veq));
    if (clause.empty()) {
      pending_lemmas.pop_back();
      continue;
    }
    queued = true;
    ++st.const_added;
    log(log_levels[1]) << "ADDING " << pending_lemmas.back().second.kind_name() << " "
                       << outtlitlist<TermManager, TheoryLit>(d_mgr, &clause) << endlog;
  }
  return queued;
}

// Hands out the newest queued lemma first. The queue must not be empty, as back() on an empty
// vector is undefined.
TheorySolver::LemmaInfo ArrSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
  if (lod_solver) return lod_solver->get_lemma(out);
  auto& entry = pending_lemmas.back();
  // Filed before the pop, because retract_lemma needs the kind and terms long after the clause has
  // gone to the engine.
  lemma_infos[entry.second.key] = entry.second;
  // Moves the clause out without copying; whatever out held before is destroyed with the entry.
  out.swap(entry.first);
  LemmaInfo info;
  // The number itself travels as a pointer value. It is never dereferenced here, only converted
  // back in retract_lemma.
  info.id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(entry.second.id));
  info.flags = static_cast<unsigned char>(entry.second.flags);
  info.dep = entry.second.term1;
  info.undecided = entry.second.undecided;
  pending_lemmas.pop_back();
  return info;
}

// Makes the instantiation solver forget the record, so that a later check may produce it again if
// the classes still call for it. An unknown id changes nothing.
void ArrSolverInterface::retract_lemma(void* idp)
{
  if (lod_solver) {
    lod_solver->retract_lemma(idp);
    return;
  }
  std::uint64_t id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(idp));
  auto it = lemma_infos.find(id);
  if (it != lemma_infos.end()) {
    ArrayLemmaInfo info = it->second;
    log(log_levels[1]) << "retract_lemma[" << id << "]: " << info.kind_name() << endlog;
    arr::Solver::ArrayStats& st = inst_solver->stats();
    const Term* lo = info.term1;
    const Term* hi = info.term2;
    // Puts the lower term id first for the kinds that relate two arrays: ids 12 and 5 give lo = 5
    // and hi = 12. Write and read-over-write records keep their own order, since a write and its
    // index are not interchangeable.
    if (hi->get_id() < lo->get_id()) std::swap(lo, hi);
    switch (info.kind) {
      case 1:
        log(log_levels[0]) << "rmv(1/0/0/0/0)" << endlog;
        inst_solver->remove_write_lemma({info.term1, info.term2});
        ++st.write_removed;
        break;
      case 2:
        log(log_levels[0]) << "rmv(0/1/0/0/0)" << endlog;
        inst_solver->remove_row_lemma({info.term1, info.term2});
        ++st.row_removed;
        break;
      case 4:
        log(log_levels[0]) << "rmv(0/0/1/0/0)" << endlog;
        // The empty list of disequalities does no harm: extensionality records are compared and
        // hashed by their two arrays alone.
        inst_solver->remove_ext_lemma({lo, hi, {}});
        ++st.ext_removed;
        break;
      case 8:
        log(log_levels[0]) << "rmv(0/0/0/1/0)" << endlog;
        inst_solver->remove_const_lemma({lo, hi, nullptr, nullptr});
        ++st.const_removed;
        break;
      default: break;
    }
    lemma_infos.erase(id);
  }
  inst_solver->log_lemma_structures();
}

void ArrSolverInterface::retract_lemmas()
{
  // The ids are copied first because retract_lemma erases from lemma_infos, which would upset a
  // loop running over it. Lemmas still waiting in pending_lemmas are not affected.
  std::vector<std::uint64_t> ids;
  for (auto& [id, info] : lemma_infos) ids.push_back(id);
  for (std::uint64_t id : ids) retract_lemma(reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
}

// Counters of optional strategies are listed only when the strategy is switched on. With a debug
// file name set, a call in mode 0 also writes the structure dump, so it is not a pure query.
TheorySolver::Stats ArrSolverInterface::get_stats() const
{
  if (lod_solver) return lod_solver->get_stats();
  const arr::Solver::ArrayStats& st = inst_solver->stats();
  auto n = [](std::uint64_t x) { return std::to_string(x); };
  Stats out{{"write lemmas added", n(st.write_added)},     {"row lemmas added", n(st.row_added)},
            {"ext lemmas added", n(st.ext_added)},         {"const lemmas added", n(st.const_added)},
            {"write lemmas removed", n(st.write_removed)}, {"row lemmas removed", n(st.row_removed)},
            {"ext lemmas removed", n(st.ext_removed)},     {"const lemmas removed", n(st.const_removed)}};
  if (config->enable_witness) {
    out.push_back({"wit execs", n(st.wit_execs)});
    out.push_back({"wit impact", n(st.wit_impact)});
  }
  if (config->enable_nonlinear) {
    out.push_back({"nonlinear execs", n(st.nonlinear_execs)});
    out.push_back({"nonlinear impact", n(st.nonlinear_impact)});
  }
  if (config->enable_ext_arg) {
    out.push_back({"ext_arg execs", n(st.ext_arg_execs)});
    out.push_back({"ext_arg impact", n(st.ext_arg_impact)});
  }
  if (config->enable_foreign) {
    out.push_back({"foreign execs", n(st.foreign_execs)});
    out.push_back({"foreign impact", n(st.foreign_impact)});
  }
  out.push_back({"row type 1 added", n(st.row_type1)});
  out.push_back({"row type 2 added", n(st.row_type2)});
  if (!config->debug_filename.empty()) {
    std::cerr << "Write array data structures to file: " << config->debug_filename << "." << std::endl;
    inst_solver->show_structures(config->debug_filename);
  }
  return out;
}

// Serves the array slot itself and passes other slots to the wrapped factory, or to the default
// one when none is wrapped. The equality solver has to exist by then, since mode 0 takes its
// E-graph in the constructor.
TheorySolver* ArrSolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                                     TheorySolver* euf) const
{
  if (slot == TheoryManager::ARR) return new ArrSolverInterface(&config->arr, manager, euf);
  return d_base ? d_base->make(slot, config, manager, dpll, euf) : SolverFactory::make(slot, config, manager, dpll, euf);
}

CardinalityCheckerBase* ArrSolverFactory::make_cardinality_checker(euf::Solver* egraph) const
{
  return new CardinalityChecker(egraph);
}

}  // namespace zolv
