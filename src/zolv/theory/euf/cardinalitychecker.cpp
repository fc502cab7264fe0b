// The cardinality checker: count classes per finite sort, repair the model
// by merging classes with their values from the other theories, else queue
// instantiation or pigeonhole clauses.
#include "zolv/theory/euf/cardinalitychecker.h"

#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/proof.h"

namespace zolv {

namespace {

// Switches the E-graph's keep-told and listener off for a scope; both come
// back on every way out.
class QuietEgraph {
 public:
  // Both settings are read in the initialisers, before the body changes them, so nested scopes
  // restore what they found.
  explicit QuietEgraph(euf::Solver* g)
      : d_g(g), d_keep(g->get_backtrack_keep_told()), d_listener(g->get_eq_propagator())
  {
    g->set_backtrack_keep_told(false);
    g->set_eq_propagator(nullptr);
  }
  ~QuietEgraph()
  {
    d_g->set_backtrack_keep_told(d_keep);
    d_g->set_eq_propagator(d_listener);
  }
  QuietEgraph(const QuietEgraph&) = delete;
  QuietEgraph& operator=(const QuietEgraph&) = delete;

 private:
  euf::Solver* d_g;
  bool d_keep;
  euf::EqPropagator* d_listener;
};

}  // namespace

bool CardinalityChecker::OccMap_hash_eq::operator()(const DataType* a, const DataType* b) const
{
  // Iterative over the component trees: sorts nest as deep as users write.
  std::vector<std::pair<const DataType*, const DataType*>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    // Simple sorts compare by hash, and a simple sort never equals a compound one. Compound sorts
    // need the same number of components, which are then compared pairwise from the stack.
    if (x->is_simple() || y->is_simple()) {
      if (!(x->is_simple() && y->is_simple() && x->hash() == y->hash())) return false;
      continue;
    }
    const auto& cx = x->get_components();
    const auto& cy = y->get_components();
    if (cx.size() != cy.size()) return false;
    for (std::size_t i = 0; i < cx.size(); ++i) todo.push_back({cx[i], cy[i]});
  }
  return true;
}

CardinalityChecker::CardinalityChecker(euf::Solver* egraph)
    : CardinalityCheckerBase(egraph), d_mgr(egraph ? egraph->get_manager() : nullptr)
{
  d_logger = new Logger();
}

CardinalityChecker::~CardinalityChecker()
{
  if (d_owns_logger) delete d_logger;
}

// Deletes only the logger made by the constructor. The one passed in stays the caller's and must
// outlive its use here.
void CardinalityChecker::set_logger(Logger* l)
{
  if (d_owns_logger) delete d_logger;
  d_owns_logger = false;
  d_logger = l;
}

Logger& CardinalityChecker::log(int level)
{
  Logger& l = (*d_logger)("CARDINALITY");
  l << loglevel(level);
  return l;
}

// The first solver with a value wins. Getting t itself back means that no solver has one, and the
// repair then leaves the class alone.
const Term* CardinalityChecker::get_value(const Term* t)
{
  for (TheorySolver* s : d_solvers)
    if (const Term* v = s->get_model_value(t)) return v;
  return t;
}

// Bit-vectors get the numerals 0 to n - 1, while rounding modes ignore n and get their constants.
// For other sorts out stays as it was, which sends the lemma code to the pigeonhole clause.
void CardinalityChecker::create_numbers(const DataType* type, unsigned long n, std::vector<const Term*>& out)
{
  out.reserve(out.size() + n);
  unsigned long w = 0;
  if (d_mgr->is_bv_type(type, &w)) {
    for (unsigned long k = 0; k < n; ++k) out.push_back(d_mgr->make_bv_number(k, w));
  } else if (d_mgr->is_fprounding_type(type)) {
    // No numerals for rounding modes: their five constants are the values.
    for (int i = 0; i < TermManager::num_fproundings; ++i) out.push_back(d_mgr->make_fprounding(i));
  }
}

void CardinalityChecker::of_type(const std::vector<const Term*>& reps, const DataType* type,
                                 std::vector<const Term*>& out) const
{
  OccMap_hash_eq eq;
  out.clear();
  for (const Term* r : reps)
    if (eq(type_of(r), type)) out.push_back(r);
}

// True means that this call queued at least one clause for get_lemma. The repair is tried first,
// since it adds no clauses; lemmas follow only when it fails.
bool CardinalityChecker::check()
{
  if (!d_solver) return false;
  std::vector<const Term*> reps;
  d_solver->get_all_representatives(&reps);
  log(2) << "Number of representants = " << reps.size() << endlog;
  Counters counters;
  for (const Term* r : reps) {
    const DataType* t = type_of(r);
    if (t == d_mgr->get_bool_type() || !d_mgr->is_finite_domain_type(t, nullptr)) continue;
    ++counters[t];
  }
  if (do_check_fix_euf_model(reps, counters)) return false;
  return do_check_generate_lemmas(reps, counters);
}

bool CardinalityChecker::do_check_fix_euf_model(const std::vector<const Term*>& reps, Counters& counters)
{
  d_model_fixed = false;
  // The merges below are a trial. The listener must not hear of them, and the atoms told for them
  // should go with the backtrack.
  QuietEgraph quiet(d_solver);
  bool pushed = false;
  std::vector<const Term*> fixes, members;
  std::vector<std::pair<const DataType*, QNumber>> troubled;
  for (auto& [type, n] : counters) {
    log(2) << "MAXCARD[" << type->to_str() << "] = " << n << endlog;
    QNumber s;
    d_mgr->is_finite_domain_type(type, &s);
    // The sort has room for its classes. A one-bit sort has 2 values, so 2 classes pass and 3 are
    // trouble.
    if (s >= QNumber(static_cast<long>(n))) continue;
    log(2) << "   Spells trouble" << endlog;
    troubled.push_back({type, s});
    // One checkpoint covers the troubled sorts together, so a single backtrack(1) undoes the whole
    // trial on every way out.
    if (!pushed) {
      d_solver->push_checkpoint();
      pushed = true;
    }
    of_type(reps, type, members);
    // Equates each class with its value, so classes with the same value fall together. Three
    // one-bit classes valued 0, 1 and 0 end up as two.
    for (const Term* r : members) {
      const Term* v = get_value(r);
      if (v == r) continue;
      const Term* e = make_interface_equality(d_mgr, r, v);
      fixes.push_back(e);
      if (!d_solver->has_node(e)) d_solver->tell_atom(e);
      d_solver->push_constraint(e, true);
    }
    // The values contradict what the E-graph already holds, so the trial is undone and the lemmas
    // take over.
    if (!d_solver->check()) {
      d_solver->backtrack(1);
      return false;
    }
  }
  // A merge that leaves more classes than values is no repair: classes that
  // no other theory gives a value stay apart (an unsound model otherwise).
  if (pushed) {
    // The classes are counted afresh after the last merge and before the backtrack, because the
    // value terms may have added classes of their own.
    std::vector<const Term*> now;
    d_solver->get_all_representatives(&now);
    for (auto& [type, s] : troubled) {
      of_type(now, type, members);
      if (s < QNumber(static_cast<long>(members.size()))) {
        d_solver->backtrack(1);
        return false;
      }
    }
    // Success is undone too. Only the equalities survive, in d_model_fixes, and begin_build_model
    // asserts them again.
    d_solver->backtrack(1);
  }
  d_model_fixed = true;
  d_model_fixes = std::move(fixes);
  return true;
}

bool CardinalityChecker::do_check_generate_lemmas(const std::vector<const Term*>& reps, Counters& counters)
{
  bool result = false;
  const Term* T = d_mgr->make_true();
  const Term* F = d_mgr->make_false();
  std::vector<const Term*> members, values;
  for (auto& [type, n] : counters) {
    log(2) << "MAXCARD[" << type->to_str() << "] = " << n << endlog;
    QNumber s;
    d_mgr->is_finite_domain_type(type, &s);
    if (s >= QNumber(static_cast<long>(n))) continue;
    log(2) << "   Spells trouble" << endlog;
    of_type(reps, type, members);
    values.clear();
    // Below the bound, a class is forced to be one of the sort's values; larger sorts get the
    // pigeonhole clause. The bound also limits the steps of the counting loop.
    if (s < QNumber(static_cast<long>(d_instantiation_bound))) {
      unsigned long count = 0;
      while (QNumber(static_cast<long>(count)) < s) ++count;
      create_numbers(type, count, values);
    }
    if (!values.empty()) {
      log(2) << "Special case" << endlog;
      for (const Term* r : members) {
        // A numeral is a value already. The insert into d_forced lets a term through only once, so
        // repeated checks don't queue its clause again.
        if (d_mgr->is_number(r->get_symbol(), nullptr) || !d_forced.insert(r).second) continue;
        log(2) << "forcing instantiation of " << r->to_shallow_str() << endlog;
        std::vector<TheoryLit> clause;
        bool valid = false;
        for (const Term* k : values) {
          // make_equal may simplify. A true equality makes the clause pointless, and a false one
          // is left out as a literal. An open one-bit r gives r = 0 or r = 1.
          const Term* e = d_mgr->make_equal(r, k);
          if (e == T) {
            valid = true;
            break;
          }
          if (e != F) clause.push_back(TheoryLit(e));
        }
        if (valid) continue;
        // Every equality false would leave the empty clause, which no
        // model satisfies; the sort's values always give one true.
        if (clause.empty()) continue;
        d_pending.push_back(std::move(clause));
        result = true;
      }
    } else {
      log(2) << "   Clause [ ";
      std::vector<TheoryLit> clause;
      bool valid = false;
      // With more classes than values two of them must be equal, so the clause offers every pair;
      // three classes give (0,1), (0,2) and (1,2). The break leaves only the inner loop, and the
      // test of valid ends the outer one.
      for (std::size_t i = 0; i < members.size() && !valid; ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j) {
          const Term* e = d_mgr->make_equal(members[i], members[j]);
          if (e == T) {
            valid = true;
            break;
          }
          if (e == F) continue;
          log(2) << e->get_id() << " ";
          clause.push_back(TheoryLit(e));
        }
      log(2) << "] " << clause.size() << endlog;
      if (!valid && !clause.empty()) {
        d_pending.push_back(std::move(clause));
        result = true;
      }
    }
    log(2) << "Added " << d_pending.size() << " clauses" << endlog;
  }
  return result;
}

// The queue must not be empty: call this only while clauses are pending. They leave in the order
// they were queued.
TheorySolver::LemmaInfo CardinalityChecker::get_lemma(std::vector<TheoryLit>& out)
{
  out = std::move(d_pending.front());
  d_pending.pop_front();
  TheorySolver::LemmaInfo info;
  info.flags = TheorySolver::LemmaInfo::PERMANENT | TheorySolver::LemmaInfo::NO_INTERFACE_TERMS;
  return info;
}

proof::Proof* CardinalityChecker::get_lemma_proof(void*) { return new proof::Proof(); }

const Term* CardinalityChecker::get_theory_interpolant(itp::TheoryClassifier*, proof::Proof*)
{
  throw error("interpolation not supported for cardinality constraints");
}

void CardinalityChecker::begin_build_model()
{
  // Kept past the build: the complete check after this one builds a model
  // of the same trail first, and the answer's model, built next, lost the
  // repair (a one-bit read held apart from x = 0 took 0 again).
  if (!d_model_fixed || !d_solver || d_fixes_pushed) return;
  // The flag set next stops a second call from pushing again, so end_build_model has exactly one
  // level to take back.
  d_solver->push_checkpoint();
  d_fixes_pushed = true;
  QuietEgraph quiet(d_solver);
  for (const Term* e : d_model_fixes) {
    // The trial's backtrack may have removed the node, so the atom is told again before it is
    // asserted.
    if (!d_solver->has_node(e)) d_solver->tell_atom(e);
    d_solver->push_constraint(e, true);
  }
}

void CardinalityChecker::end_build_model()
{
  if (d_fixes_pushed && d_solver) {
    // Keep-told is off during the backtrack so that the atoms told for the repair go with it; the
    // earlier setting then returns.
    bool keep = d_solver->get_backtrack_keep_told();
    d_solver->set_backtrack_keep_told(false);
    d_solver->backtrack(1);
    d_solver->set_backtrack_keep_told(keep);
  }
  d_fixes_pushed = false;
}

// Drops only the stored equalities. A level already pushed on the E-graph stays until
// end_build_model.
void CardinalityChecker::forget_model_fixes()
{
  d_model_fixed = false;
  d_model_fixes.clear();
}

}  // namespace zolv
