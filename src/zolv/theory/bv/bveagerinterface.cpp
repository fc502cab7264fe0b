// The eager bit-vector solver: atoms bit-blasted into the main engine,
// interface equalities as proxies, model values from the bits.
#include "zolv/theory/bv/bveagerinterface.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/aigwordclausifier.h"
#include "zolv/theory/bv/eagerbvmodelevaluator.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/theory/interfaceeq.h"

namespace zolv {
namespace bv {
namespace eager {

// Bit-blasts word atoms through one clausifier and a sink into the main engine, so that check has
// only interface equalities to look at. An equality passed to assume gets a Boolean proxy: if the
// engine holds it false, it becomes the pending conflict, otherwise it is queued with its level
// for get_next_implied, which stores its reasons for get_explanation. Backtracking trims the queue
// by level in cancel_until, and by whether the engine still has the proxy in pop_backtrack_point.
// Model values are computed from the clausifier's bits and the engine's assignment.
EagerBVSolverInterface::EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* manager,
                                               DpllSolver* dpll)
    : TheorySolver(manager), d_config(config), d_dpll(dpll), d_sink(dpll), d_shared(manager, config)
{
  if (config->bit_blast_mode == 0)
    d_clausifier = new WordClausifier(manager);
  else
    d_clausifier = new AigWordClausifier(manager, config->bit_blast_mode == 2);
}

EagerBVSolverInterface::~EagerBVSolverInterface()
{
  // The table holds copies made by assume, which are released by hand; entries still here belong
  // to proxies never handed out by get_next_implied.
  for (auto it = d_eq_by_proxy.begin(); it != d_eq_by_proxy.end(); ++it) it->second->destroy();
  d_conflict.forget();
  delete d_clausifier;
}

Logger& EagerBVSolverInterface::bvlog(int level)
{
  Logger& l = (*d_logger)("BV");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("BV")) l << "BV:Interface - ";
  return l;
}

void EagerBVSolverInterface::set_logger(Logger* logger)
{
  TheorySolver::set_logger(logger);
  d_clausifier->set_logger(logger);
}

void EagerBVSolverInterface::set_termination_test(const TerminationTest* test)
{
  d_clausifier->set_termination_test(test);
}

// ---------------------------------------------------------------------------
// Atoms

bool EagerBVSolverInterface::should_handle(const Term* atom) const { return is_word_atom(atom, d_mgr); }

bool EagerBVSolverInterface::has_foreign_leaf(const Term* atom)
{
  return bv::has_foreign_leaf(atom, d_mgr, d_combination != nullptr, d_shared, d_foreign,
                              [this](const Term* t) { return is_alien(t); });
}

void EagerBVSolverInterface::new_mark(const Term* t) { d_point_marks.mark(t, d_clausifier); }

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(const Term* atom)
{
  if (!should_handle(atom)) {
    if (d_logger->verbosity() >= 4)
      bvlog(4) << "don't have to handle this!: " << atom->get_symbol()->get_output_type()->to_str() << endlog;
    return {false, false};
  }
  // Either parent link may be null, in which case no general configuration is consulted and the
  // atom is accepted.
  const Configuration* general = d_config->parent ? d_config->parent->parent : nullptr;
  if (general && general->proof_generation)
    throw error("EagerBVSolverInterface does not support proof generation (set theory.bv.eager to false)");
  if (has_foreign_leaf(atom)) {
    if (d_logger->verbosity() >= 4) bvlog(4) << "atom over terms of another theory: " << atom << endlog;
    return {false, false};
  }
  // Recorded even for an atom already cached, since the watch must know which atom was being told
  // when the first interface term arrives.
  d_interface.told(atom);
  if (d_clausifier->is_cached(atom)) return {true, true};
  // Only an atom that was not cached on arrival gets here, so membership means this call did the
  // blasting; retract_atom depends on that.
  d_own_trails.insert(atom);
  // Must come before bit_blast: the mark is taken only for a term not yet cached, and a missed
  // mark would leave the atom's words behind when the point is popped.
  new_mark(atom);
  BvLit r = d_clausifier->bit_blast(atom, &d_sink);
  // An atom that folds to a constant bit leaves the engine nothing to search, so its value is sent
  // as a unit lemma: the negated atom for l_false, the atom itself for l_true.
  if (r == l_false) d_lemmas.push_back(TheoryLit(atom, true));
  if (r == l_true) d_lemmas.push_back(TheoryLit(atom, false));
  std::vector<const Term*> fp_terms;
  // Blasting may have met new floating-point terms; each is told to the combination first and then
  // has its bits tied to the shared ones.
  if (d_combination && d_clausifier->get_new_fp_terms(fp_terms))
    for (const Term* t : fp_terms) {
      d_combination->tell_term(t);
      do_fp_bv_bitblast(t);
    }
  return {true, true};
}

void EagerBVSolverInterface::retract_atom(const Term* atom)
{
  // An atom that is no longer cached (a popped point took it) must not
  // reach retract_upto, which would then empty the whole cache; nor one an
  // older atom blasted first (a shared subterm): cutting there would free
  // the bits of live atoms.
  bool own = d_own_trails.erase(atom) > 0;
  if (own && d_clausifier->is_cached(atom)) d_clausifier->retract_upto(atom);
  d_interface.retracted(atom);
}

void EagerBVSolverInterface::notify_interface_term(const Term* t)
{
  if (!d_mgr->is_bv_type(t->get_symbol()->get_output_type(), nullptr)) return;
  new_mark(t);
  d_clausifier->notify_interface_term(t, &d_sink);
  // From here on assume takes word equalities seriously; before the first interface term it
  // accepts them without doing anything.
  d_interface.interface_term();
}

void EagerBVSolverInterface::push_backtrack_point()
{
  d_point_marks.push();
  d_clausifier->push_backtrack_point();
}

void EagerBVSolverInterface::pop_backtrack_point()
{
  // The marks go first, so the cache is cut back to the point's first new term before the
  // clausifier closes its own point.
  d_point_marks.pop(d_clausifier);
  d_clausifier->pop_backtrack_point();
  // Unit lemmas of atoms the engine dropped with the point go with them.
  std::deque<TheoryLit> kept;
  for (TheoryLit l : d_lemmas)
    if (d_dpll->proxy_for_term(l.atom()) != -1) kept.push_back(l);
  d_lemmas.swap(kept);
  // So do implied proxies the engine no longer has.
  std::deque<TheoryLit> implied;
  std::deque<int> levels;
  // The two queues are parallel, so a proxy and its level are kept or dropped together; with
  // proxies p, q, r at levels 1, 2, 2 and q gone, p, r and 1, 2 remain.
  for (std::size_t i = 0; i < d_implied.size(); ++i)
    if (d_dpll->proxy_for_term(d_implied[i].atom()) != -1) {
      implied.push_back(d_implied[i]);
      levels.push_back(d_implied_levels[i]);
    }
  d_implied.swap(implied);
  d_implied_levels.swap(levels);
}

// ---------------------------------------------------------------------------
// Interface equalities

bool EagerBVSolverInterface::assume(TheoryEq* eq)
{
  const Term* a = eq->left;
  const Term* b = eq->right;
  if (!d_interface.seen() || !d_mgr->is_bv_type(a->get_symbol()->get_output_type(), nullptr)) return true;
  // A conflict that still stands blocks further equalities; going on could overwrite it through
  // set.
  if (!check(false)) return false;
  const Term* simple = d_mgr->make_equal(a, b);
  // The manager may settle the equality by simplification alone. A true one is sent as a lemma on
  // the interface equality term, and a false one is a conflict without a proxy, so neither needs
  // any blasting.
  if (simple == d_mgr->make_true()) {
    d_lemmas.push_back(TheoryLit(make_interface_equality(d_mgr, a, b)));
    return true;
  }
  if (simple == d_mgr->make_false()) {
    d_conflict.set(eq, d_level);
    return false;
  }
  const Term* e = make_interface_equality(d_mgr, a, b);
  const Term* p = nullptr;
  bool blast = true;
  auto known = d_proxy_by_eq.find(e);
  if (known == d_proxy_by_eq.end()) {
    // The name is built from the equality term's id and the constant is remembered, so assuming
    // the same equality again reuses its proxy instead of making a second one.
    p = d_mgr->make_constant(
        d_mgr->make_unique_symbol(".bvteq" + std::to_string(e->get_id()), d_mgr->get_bool_type()));
    d_proxy_by_eq[e] = p;
  } else {
    p = known->second;
    // A known proxy may have left the engine with a popped point; its clauses are then built
    // afresh under the same constant.
    blast = d_dpll->proxy_for_term(p) == -1;
  }
  if (blast) {
    BvLit lit;
    d_sink.get_proxy(p, &lit);
    // Frozen because the variable is used again after this call, by later assumptions and
    // conflicts that look up its value.
    d_dpll->set_frozen(lit.var(), true);
    // Each side is marked just before its own blasting, as the mark is ignored once a term is
    // cached.
    new_mark(a);
    d_clausifier->notify_interface_term(a, &d_sink);
    new_mark(b);
    d_clausifier->notify_interface_term(b, &d_sink);
    // A false result means the clausifier found the two words unequal while building the tie, so
    // the conflict is recorded without a proxy literal.
    if (!d_clausifier->bit_blast_theory_eq(lit, a, b, &d_sink)) {
      d_conflict.set(eq, d_level);
      return false;
    }
    // The proxy gets its value from this solver's implication or from propagation; the engine is
    // not to branch on it.
    d_dpll->set_decision_var(lit.var(), false);
  }
  const TheoryLit pl(p);
  auto old = d_eq_by_proxy.find(pl);
  if (old != d_eq_by_proxy.end()) {
    // An earlier copy may remain when cancel_until removed the proxy from the queue, since that
    // leaves this table alone. It is released here so the entry always carries the reasons of the
    // latest equality.
    old->second->destroy();
    d_eq_by_proxy.erase(old);
  }
  const int v = d_dpll->proxy_for_term(p);
  if (d_dpll->var_value(v) != l_False) {
    // True and unassigned proxies are both queued: the implication carries the equality's reasons,
    // which the engine may not have yet.
    d_eq_by_proxy[pl] = eq->new_copy();
    d_implied.push_back(pl);
    d_implied_levels.push_back(d_level);
    return true;
  }
  // The proxy goes with the conflict, so explain adds its negation to the reasons and check can
  // drop the conflict once the engine unassigns it.
  d_conflict.set(eq, d_level, pl);
  return true;
}

bool EagerBVSolverInterface::check(bool) { return d_conflict.check(d_dpll); }

void EagerBVSolverInterface::get_conflict(std::vector<TheoryLit>& out) { d_conflict.explain(out); }

TheoryLit EagerBVSolverInterface::get_next_implied()
{
  if (d_implied.empty()) return tlit_Undef;
  const TheoryLit l = d_implied.front();
  d_implied.pop_front();
  d_implied_levels.pop_front();
  auto it = d_eq_by_proxy.find(l);
  // Reasons are computed on hand-out and moved to the explanation table, after which the equality
  // copy is freed. Clearing first removes reasons left from an earlier implication of the same
  // proxy.
  std::vector<TheoryLit>& entry = d_explanations[l];
  entry.clear();
  if (it != d_eq_by_proxy.end()) {
    it->second->explain(entry, nullptr);
    it->second->destroy();
    d_eq_by_proxy.erase(it);
  }
  return l;
}

bool EagerBVSolverInterface::get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out)
{
  return take_explanation(d_explanations, lit, now, d_config->delay_propagated_eqs, out);
}

void EagerBVSolverInterface::cancel_until(int level)
{
  // Only what came above the level goes: an equality that came at or below
  // it stays merged in the equality solver, which would not send it again
  // (dropping it let the words of two congruent reads differ).
  std::deque<TheoryLit> kept;
  std::deque<int> kept_levels;
  // With level 2 and queued levels 1, 2, 3, the first two entries stay and the third goes.
  for (std::size_t i = 0; i < d_implied.size(); ++i)
    if (d_implied_levels[i] <= level) {
      kept.push_back(d_implied[i]);
      kept_levels.push_back(d_implied_levels[i]);
    }
  d_implied.swap(kept);
  d_implied_levels.swap(kept_levels);
  if (d_conflict && d_conflict.level() > level) d_conflict.forget();
  // The level is only ever lowered here, and not below 0: from level 3, cancelling to 5 leaves 3
  // and cancelling to -1 gives 0.
  if (level < d_level) d_level = level < 0 ? 0 : level;
}

TheorySolver::LemmaInfo EagerBVSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
  // The queue must not be empty. Each call hands out one unit clause, whose id is the atom's own
  // address.
  const TheoryLit l = d_lemmas.front();
  d_lemmas.pop_front();
  out.assign(1, l);
  LemmaInfo info;
  info.id = const_cast<Term*>(l.atom());
  info.flags = LemmaInfo::PERMANENT;
  return info;
}

proof::Proof* EagerBVSolverInterface::get_lemma_proof(void*)
{
  throw Exception("EagerBVSolverInterface does not support proof generation");
}

// ---------------------------------------------------------------------------
// Models

void EagerBVSolverInterface::build_model() { d_dpll->build_model(); }

void EagerBVSolverInterface::build_abstract_model()
{
  if (d_dpll->get_preprocessor()) d_dpll->build_model();
}

const Term* EagerBVSolverInterface::do_get_model_value(const Term* t, bool evaluate, bool use_model)
{
  // The AIG clausifiers keep no bits for operator terms, whose values are
  // then folded from their parts by the manager's simplifier; a manager
  // without one (borrowed from the caller) gets ours for the evaluation, or
  // x - 1 + 1 and x would have different values to theory combination.
  struct Folder {
    TermManager* tm;
    bool installed;
    ~Folder()
    {
      // Running this in a destructor takes the borrowed simplifier out on every way out of the
      // evaluation, exceptions included; one the manager already had is left in place.
      if (installed) tm->set_simplifier(nullptr);
    }
  } folder{d_mgr, false};
  if (evaluate && !d_mgr->get_simplifier()) {
    if (!d_folder) d_folder = std::make_unique<StdTermSimplifier>(d_mgr);
    d_mgr->set_simplifier(d_folder.get());
    folder.installed = true;
  }
  EagerBVModelEvaluator ev(d_mgr, d_clausifier, &d_sink);
  return ev(t, evaluate, use_model);
}

bool EagerBVSolverInterface::equal_in_model(const Term* a, const Term* b)
{
  const Term* va = do_get_model_value(a, true, false);
  const Term* vb = va ? do_get_model_value(b, true, false) : nullptr;
  if (d_logger->verbosity() >= 4) bvlog(4) << "values in the model: " << a << " = " << va << ", " << b << " = " << vb << endlog;
  // Values are compared as term pointers, so a missing value on either side makes the answer
  // false.
  return va && va == vb;
}

TheorySolver::ModelKey EagerBVSolverInterface::model_key(const Term* term, std::uint64_t* key)
{
  // equal_in_model compares value terms; no value equals nothing.
  const Term* v = do_get_model_value(term, true, false);
  // Must agree with equal_in_model: terms with the same value term get the same key, and a term
  // without a value gets none.
  if (!v) return ModelKey::NONE;
  *key = v->get_id();
  return ModelKey::VALUE;
}

int EagerBVSolverInterface::get_model_value_hint(const Term* t)
{
  if (!d_mgr->is_bv_type(t->get_symbol()->get_output_type(), nullptr)) return -1;
  BvLits bits;
  if (!d_clausifier->get_bits(t, bits)) return -1;
  int level = 0;
  // The hint is the highest decision level among the assigned bits, that is, when the word's known
  // part was complete. Bits at levels 2 and 5 plus a constant give 5; only constant or unassigned
  // bits give 0, and -1 means not a word or no bits cached.
  for (BvLit b : bits) {
    if (b == l_undef || b.is_const()) continue;
    const int v = b.var();
    if (v < 0 || v >= d_dpll->num_vars() || d_dpll->var_value(v) == l_Undef) continue;
    level = std::max(level, d_dpll->level_of(v));
  }
  return level;
}

// Connectives are never the eager solver's.
bool EagerBVSolverInterface::is_alien(const Term* t) { return is_word_alien(t, d_mgr, false); }

// ---------------------------------------------------------------------------
// Floating-point/bit-vector combination

void EagerBVSolverInterface::set_fp_bv_combination(FpBvCombination* c)
{
  d_combination = c;
  d_clausifier->set_fp_combination(true);
}

void EagerBVSolverInterface::do_fp_bv_bitblast(const Term* t)
{
  BvLits bits;
  // The word's bits are made before they are tied, and the combination must already be set, since
  // its shared bits are fetched without a test.
  d_clausifier->make_bits(t, bits, &d_sink);
  std::vector<const Term*> shared;
  d_combination->get_bits(t, shared);
  tie_shared_bits(d_dpll, d_sink, bits, shared);
}

void EagerBVSolverInterface::fp_bv_comb_notify_tell(const Term* t)
{
  d_clausifier->notify_interface_term(t, &d_sink);
  do_fp_bv_bitblast(t);
  std::vector<const Term*> fp_terms;
  // Blasting t can itself uncover further floating-point terms, which get the same treatment as
  // those found in tell_atom.
  if (d_clausifier->get_new_fp_terms(fp_terms))
    for (const Term* x : fp_terms) {
      d_combination->tell_term(x);
      do_fp_bv_bitblast(x);
    }
}

void EagerBVSolverInterface::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  shared_bit_values(d_dpll, d_combination, t, values);
}

}  // namespace eager
}  // namespace bv
}  // namespace zolv
