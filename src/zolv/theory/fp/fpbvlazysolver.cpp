// The lazy floating-point solver: queued atoms, full checks that re-assert
// the trail in the inner bit-vector solver, conflicts read back.
#include "zolv/theory/fp/fpbvlazysolver.h"

#include <algorithm>

#include "zolv/theory/fp/fpintervalinterpolator.h"
#include "zolv/theory/fp/fplazyinterpolator.h"

#include "zolv/dpll/dpllproof.h"
#include "zolv/theory/bv/blastglue.h"
#include "zolv/theory/eqitpmap.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/proof/externalproof.h"
#include "zolv/utils/ieeefloat.h"

namespace zolv {
namespace fp {

// ---------------------------------------------------------------------------
// The inner solver's view of the combination

void FpBvLazySolver::FpBvEncCombination::get_bits_value(const Term* t, std::vector<lbool>& values)
{
  // Cleared up front, so without an outer combination the inner solver reads an empty vector and
  // no stale bits.
  values.clear();
  if (d_owner->d_combination) d_owner->d_combination->get_bits_value(d_owner->outer_of(t), values);
}

void FpBvLazySolver::FpBvEncCombination::get_bits(const Term* t, std::vector<const Term*>& bits)
{
  bits.clear();
  if (d_owner->d_combination) d_owner->d_combination->get_bits(d_owner->outer_of(t), bits);
}

// With no outer combination the answer is null. With one, outer_of throws for a term that was not
// entered in the term map, which is why encode and share_new_bv_terms map a term before telling
// it.
const Term* FpBvLazySolver::FpBvEncCombination::get_bit(const Term* t, std::size_t i)
{
  return d_owner->d_combination ? d_owner->d_combination->get_bit(d_owner->outer_of(t), i) : nullptr;
}

// ---------------------------------------------------------------------------
// Construction

FpBvLazySolver::FpBvLazySolver(Configuration::Theory::Fp* config, TermManager* tm)
    : TheorySolver(tm), d_config(config), d_bv_manager(new TermManager()), d_enc_combination(this)
{
  // The simplifier goes in before the encoder is built on this manager, because the encoder relies
  // on its target folding constants.
  d_simplifier.reset(new StdTermSimplifier(d_bv_manager.get()));
  d_bv_manager->set_simplifier(d_simplifier.get());
  d_bv_manager->enable_simplifications(true);
  d_encoder.reset(new FpBvEncoder(tm, d_bv_manager.get()));
  d_inner.reset(new bv::lazy::LazyBVSolverInterface(&config->bv, d_bv_manager.get()));
  // Needed because an encoded atom is often a Boolean combination: a comparison comes out of the
  // encoder as and, or and not over several bit-vector atoms.
  d_inner->set_handle_boolean_connectives(true);
  d_inner->set_logger(d_logger, "FP");
  d_encoder->set_logger(d_logger);
}

// The inner solver is reset while the manager and the combination adapter it was given still
// exist. The conflict equality is dropped before the trail's copies are destroyed, since it may be
// one of them.
FpBvLazySolver::~FpBvLazySolver()
{
  release_conflict_proof();
  drop_conflict_eq();
  d_inner.reset();
  for (TheoryEq* e : d_eq_trail) e->destroy();
}

// The prefix is written under the same verbosity and section tests that decide whether the message
// is wanted. Callers also test verbosity first, which spares them building term strings.
Logger& FpBvLazySolver::log(int level)
{
  Logger& l = (*d_logger)("FP");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("FP")) l << "FP:BV - ";
  return l;
}

// Either parent link may be null, for instance in a free-standing configuration, and proofs then
// count as off.
bool FpBvLazySolver::proofs_on() const
{
  const Configuration* general = d_config->parent ? d_config->parent->parent : nullptr;
  return general && general->proof_generation;
}

void FpBvLazySolver::set_logger(Logger* logger)
{
  // The base class goes first, because the two calls below read d_logger.
  TheorySolver::set_logger(logger);
  d_inner->set_logger(d_logger, "FP");
  d_encoder->set_logger(d_logger);
}

void FpBvLazySolver::set_termination_test(const TerminationTest* test)
{
  TheorySolver::set_termination_test(test);
  d_inner->set_termination_test(test);
  d_encoder->set_termination_test(test);
}

// ---------------------------------------------------------------------------
// Atoms

bool FpBvLazySolver::should_handle(const Term* atom) const { return is_fp_atom(d_mgr, atom); }

// Accepted atoms are just queued. Encoding waits for tell_pending, which runs at the next
// backtrack point or full check, so an atom retracted before that costs no encoding.
std::pair<bool, bool> FpBvLazySolver::tell_atom(const Term* atom)
{
  if (d_logger->verbosity() >= 4) log(4) << "tell_atom: " << d_mgr->to_shallow_str_literal(atom) << endlog;
  if (!should_handle(atom)) {
    if (d_logger->verbosity() >= 4)
      log(4) << "don't have to handle this!: " << atom->get_symbol()->get_output_type()->to_str() << endlog;
    return {false, false};
  }
  d_last_told = atom;
  d_pending.push_back(atom);
  return {true, true};
}

// Oldest first. An atom that already has an encoding is skipped, so queueing one twice does no
// harm.
void FpBvLazySolver::tell_pending()
{
  while (!d_pending.empty()) {
    const Term* a = d_pending.front();
    d_pending.pop_front();
    if (!d_encoder->get_cached(a)) do_tell_atom(a);
  }
}

// Several outer atoms can share one inner term, because the inner manager simplifies. atoms lists
// them without duplicates, while outer names the latest. The map trail records a key when it is
// new, so that pop_backtrack_point can find what was added since its mark.
void FpBvLazySolver::map_term(const Term* inner, const Term* outer, const Term* side, bool atom)
{
  auto it = d_term_map.find(inner);
  if (it == d_term_map.end()) d_map_trail.push_back(inner);
  Origin& o = d_term_map[inner];
  o.outer = outer;
  // A repeat that brings no side constraints keeps the conjunction already recorded, so
  // retract_atom can still withdraw it from the inner solver.
  if (side || it == d_term_map.end()) o.side = side;
  if (atom && std::find(o.atoms.begin(), o.atoms.end(), outer) == o.atoms.end()) o.atoms.push_back(outer);
}

void FpBvLazySolver::share_new_bv_terms()
{
  std::vector<const Term*> terms;
  if (!d_encoder->get_new_bv_terms(terms)) return;
  // Tested after the fetch, so the encoder's list of new terms is used up even when nobody is
  // there to share it with.
  if (!d_combination) return;
  for (const Term* b : terms) {
    d_combination->tell_term(b);
    const Term* v = d_encoder->get_cached(b);
    if (!v) continue;
    // Mapped before the inner solver hears of v, as it may ask the combination about v at once and
    // outer_of would throw.
    map_term(v, b, nullptr, false);
    d_inner->fp_bv_comb_notify_tell(v);
  }
}

// Encodes t, maps the result back to t and tells it to the inner solver, as an atom or as a plain
// term. The side constraints and any newly named bit-vector terms follow.
const Term* FpBvLazySolver::encode(const Term* t, bool atom)
{
  d_side.clear();
  const Term* enc = d_encoder->get_bv_encoding(t, &d_side);
  const Term* conj = nullptr;
  // conj stays null when this call made no side constraints, as for a term encoded earlier;
  // map_term and the code below both test for that.
  if (!d_side.empty()) {
    conj = d_bv_manager->make_true();
    for (const Term* c : d_side) conj = d_bv_manager->make_and(conj, c);
  }
  // The term map first: telling may already ask the combination about it.
  map_term(enc, t, conj, atom);
  if (atom) {
    // Encodings that fold to constants or bare Boolean names are no
    // bit-vector atoms to the inner solver, but they must still get a
    // literal there, or their assumption would constrain nothing.
    if (!d_inner->tell_atom(enc).first) d_inner->do_tell_atom(enc);
  } else {
    d_inner->fp_bv_comb_notify_tell(enc);
  }
  // Side constraints define the fresh constants of the encoding, so they must hold whichever way
  // the atom is decided. They are told apart from it, and do_assume passes on just the encodings
  // of trail atoms.
  if (conj) d_inner->tell_unlabeled_atom(conj);
  share_new_bv_terms();
  return enc;
}

void FpBvLazySolver::do_tell_atom(const Term* atom) { encode(atom, true); }

void FpBvLazySolver::fp_bv_comb_notify_tell(const Term* t) { encode(t, false); }

// Withdraws the atom from its shared inner term. The inner solver is told to retract once the last
// atom using that term is gone; until then the others still need it.
void FpBvLazySolver::retract_atom(const Term* atom)
{
  if (d_logger->verbosity() >= 4) log(4) << "retract_atom: " << d_mgr->to_shallow_str_literal(atom) << endlog;
  if (const Term* enc = d_encoder->get_cached(atom)) {
    auto it = d_term_map.find(enc);
    std::vector<const Term*>* atoms = it != d_term_map.end() ? &it->second.atoms : nullptr;
    auto at = atoms ? std::find(atoms->begin(), atoms->end(), atom) : std::vector<const Term*>::iterator();
    if (atoms && at != atoms->end()) {
      atoms->erase(at);
      if (atoms->empty()) {
        // Side constraints first, then the encoding: the reverse of the order in which encode told
        // them.
        if (it->second.side) d_inner->retract_atom(it->second.side);
        d_inner->retract_atom(enc);
        d_term_map.erase(it);
      } else {
        // Another atom of the same encoding takes over, or outer_of and conflicts would go on
        // naming the retracted one.
        it->second.outer = atoms->back();
      }
    }
    d_last_told = nullptr;
    // The alien flag was raised while this atom was the latest one told, so it falls together with
    // it.
    if (atom == d_alien_marker) {
      d_has_alien = false;
      d_alien_marker = nullptr;
    }
    // This also forgets encodings made after the atom's. Literals still on the trail that lose
    // theirs this way are encoded again by check.
    d_encoder->retract_upto(atom);
  }
  // Retraction runs backwards: atoms queued after this one go with it, and if it is not in the
  // queue the loop empties the queue.
  while (!d_pending.empty()) {
    const Term* back = d_pending.back();
    d_pending.pop_back();
    if (back == atom) break;
  }
}

void FpBvLazySolver::push_backtrack_point()
{
  // Flushed before the marks are taken, so atoms told earlier are encoded below the point and
  // survive its pop.
  tell_pending();
  d_point_marks.emplace_back(d_map_trail.size(), d_encoder->trail_size());
  d_inner->push_backtrack_point();
}

void FpBvLazySolver::pop_backtrack_point()
{
  d_inner->pop_backtrack_point();
  // A pop without a recorded mark ends here, with just the inner solver popped.
  if (d_point_marks.empty()) return;
  const auto [map_size, encoder_size] = d_point_marks.back();
  d_point_marks.pop_back();
  // The inner clauses of the point are gone: its encodings must be made
  // again, and atoms still told go back on the queue for that.
  d_encoder->retract_to_size(encoder_size);
  // Filled after the encoder was cut back, so get_cached tells which atoms really lost their
  // encoding. They are queued again and not encoded here, which leaves the work to the next
  // tell_pending.
  std::vector<const Term*> requeue;
  for (std::size_t i = map_size; i < d_map_trail.size(); ++i) {
    auto it = d_term_map.find(d_map_trail[i]);
    // The key may already be gone, erased by retract_atom or by an earlier duplicate on the map
    // trail.
    if (it == d_term_map.end()) continue;
    for (const Term* a : it->second.atoms)
      if (!d_encoder->get_cached(a)) requeue.push_back(a);
    d_term_map.erase(it);
  }
  d_map_trail.resize(map_size);
  // The trail of the map may hold keys erased and made again; what is left
  // below the mark must still be in the map.
  for (const Term* a : requeue) d_pending.push_back(a);
}

void FpBvLazySolver::notify_interface_term(const Term* t)
{
  // An operator term under another theory's function reaches no atom of
  // ours: encoded here, or its interface equalities would never be made.
  const DataType* type = t->get_symbol()->get_output_type();
  const Term* enc = d_encoder->get_cached(t);
  if (!enc && (d_mgr->is_fp_type(type, nullptr, nullptr) || d_mgr->is_fprounding_type(type))) enc = encode(t, false);
  if (enc) d_inner->notify_interface_term(enc);
  // Until this flag is up, assume ignores theory equalities. The marker is the last atom told, and
  // retracting that atom lowers the flag again.
  if (d_mgr->is_fp_type(type, nullptr, nullptr) && !d_has_alien) {
    d_has_alien = true;
    d_alien_marker = d_last_told;
  }
}

bool FpBvLazySolver::is_alien(const Term* t) { return fp::is_alien(d_mgr, t); }

// ---------------------------------------------------------------------------
// Literals and levels

void FpBvLazySolver::new_decision_level()
{
  if (d_logger->verbosity() >= 4) log(4) << "creating new level" << endlog;
  // Marks hold the trail sizes before the level opens, so entry i is the length to return to when
  // cancelling until level i.
  d_level_marks.push_back(d_trail.size());
  d_eq_level_marks.push_back(d_eq_trail.size());
}

bool FpBvLazySolver::assume(TheoryLit lit)
{
  if (d_logger->verbosity() >= 4)
    log(4) << "Assumming: (" << lit.atom()->get_id() << ") " << d_mgr->to_shallow_str_literal(lit.atom())
           << (lit.is_negated() ? " (negated)" : "") << endlog;
  d_trail.push_back(lit);
  // A count and not a flag, because an atom can be on the trail twice, say once as a literal and
  // once from an interface equality.
  ++d_constraints[lit.atom()];
  return true;
}

// The conflict equality is either a private copy, made by assume, or borrowed from d_eq_trail.
// Just the copy is destroyed here; destroying a borrowed one would leave the trail with a dangling
// pointer.
void FpBvLazySolver::drop_conflict_eq()
{
  if (d_conflict_eq && d_conflict_eq_owned) d_conflict_eq->destroy();
  d_conflict_eq = nullptr;
  d_conflict_eq_owned = false;
}

// Turns an equality from outside into an ordinary trail literal, keeping a copy from which a
// conflict can be explained. False is returned just when the equality folds to false on its own;
// other conflicts wait for check.
bool FpBvLazySolver::assume(TheoryEq* eq)
{
  if (!d_has_alien) return true;
  const DataType* type = eq->left->get_symbol()->get_output_type();
  if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) {
    if (d_logger->verbosity() >= 4) log(4) << "not my problem .." << endlog;
    return true;
  }
  if (d_logger->verbosity() >= 4)
    log(4) << "Asserting theory eq: " << eq->left->get_id() << " = " << eq->right->get_id() << endlog;
  const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
  // An equality that folds to true constrains nothing, so it takes no place on the trail.
  if (e == d_mgr->make_true()) return true;
  // The refused equality does not reach d_eq_trail, hence an owned copy. It makes check fail until
  // get_conflict or cancel_until drops it.
  if (e == d_mgr->make_false()) {
    drop_conflict_eq();
    d_conflict_eq = eq->new_copy();
    d_conflict_eq_owned = true;
    return false;
  }
  // No tell_atom announced this term, so it is queued here to get its encoding before the next
  // full check.
  d_pending.push_back(e);
  const TheoryLit lit(e);
  d_trail.push_back(lit);
  ++d_constraints[e];
  TheoryEq* copy = eq->new_copy();
  d_eq_trail.push_back(copy);
  d_eq_map[lit] = copy;
  return true;
}

void FpBvLazySolver::cancel_until(int level)
{
  if (d_logger->verbosity() >= 4) log(4) << "canceling until: " << level << endlog;
  // Nothing to undo for a negative level or one that is not below the current depth.
  if (level < 0 || static_cast<int>(d_level_marks.size()) - level <= 0) return;
  // With levels opened at trail sizes 0 and 3 and five literals now, cancel_until(1) removes two
  // literals and leaves three literals and one open level.
  const std::size_t keep = d_level_marks[static_cast<std::size_t>(level)];
  while (d_trail.size() > keep) {
    auto it = d_constraints.find(d_trail.back().atom());
    if (it != d_constraints.end() && --it->second == 0) d_constraints.erase(it);
    d_trail.pop_back();
  }
  d_level_marks.resize(static_cast<std::size_t>(level));
  // A conflict of a cancelled level is moot, and a conflicting equality of
  // the trail is about to be released.
  drop_conflict_eq();
  const std::size_t keep_eqs = d_eq_level_marks[static_cast<std::size_t>(level)];
  while (d_eq_trail.size() > keep_eqs) {
    TheoryEq* eq = d_eq_trail.back();
    d_eq_trail.pop_back();
    // The key is rebuilt from the two sides in the same way as assume made it.
    auto it = d_eq_map.find(TheoryLit(make_interface_equality(d_mgr, eq->left, eq->right)));
    if (it != d_eq_map.end() && it->second == eq) d_eq_map.erase(it);
    eq->destroy();
  }
  d_eq_level_marks.resize(static_cast<std::size_t>(level));
}

// ---------------------------------------------------------------------------
// Full checks and conflicts

const Term* FpBvLazySolver::inner_of(const Term* outer) const
{
  const Term* enc = d_encoder->get_cached(outer);
  // Throws instead of returning null: a literal without an encoding would constrain nothing in the
  // inner solver, and a wrong answer could follow.
  if (!enc) throw error("FpBvLazySolver: no encoding of " + d_mgr->to_shallow_str_literal(outer));
  return enc;
}

const Term* FpBvLazySolver::outer_of(const Term* inner) const
{
  auto it = d_term_map.find(inner);
  if (it == d_term_map.end())
    throw error("FpBvLazySolver: inner term without an outer one: " + d_bv_manager->to_shallow_str_literal(inner));
  return it->second.outer;
}

// Records which trail literal stands behind the inner one, for to_outer. If two trail literals
// share an encoding the later one is kept, which is enough to explain a conflict since both are on
// the trail.
bool FpBvLazySolver::do_assume(TheoryLit lit)
{
  const TheoryLit inner(inner_of(lit.atom()), lit.is_negated());
  d_assumed[inner] = lit;
  return d_inner->assume(inner);
}

bool FpBvLazySolver::check(bool approx)
{
  if (d_logger->verbosity() >= 4) log(4) << "Checking theory, approximation:" << approx << endlog;
  if (d_conflict_eq) return false;
  // Approximate checks do no work: literals reach the inner solver in full checks alone.
  if (approx) return true;
  ++d_calls;
  tell_pending();
  // An atom whose encoding went with a retracted older one is made again.
  for (TheoryLit l : d_trail)
    if (!d_encoder->get_cached(l.atom())) do_tell_atom(l.atom());
  // Cleared at the start and not at the end, because get_conflict and conflict_intersects still
  // need the map after check has returned.
  d_assumed.clear();
  // The whole trail is assumed inside one inner level, which cancel_until(0) below removes again,
  // so the next full check starts from an empty inner trail.
  d_inner->new_decision_level();
  bool result = true;
  for (TheoryLit l : d_trail) {
    if (do_assume(l)) continue;
    auto eq = d_eq_map.find(l);
    // A refused literal that came from an equality is reported through that equality. It is
    // borrowed from d_eq_trail, and drop_conflict_eq has just set the ownership flag to false.
    if (eq != d_eq_map.end()) {
      drop_conflict_eq();
      d_conflict_eq = eq->second;
    }
    result = false;
    break;
  }
  if (result) result = d_inner->check(false);
  if (!result && !d_conflict_eq) {
    // Read before cancel_until(0) takes the assumed literals away.
    d_inner->get_conflict(d_inner_conflict);
    // The inner proof only lists what d_inner_conflict already holds.
    if (proof::Proof* p = d_inner->get_conflict_proof()) p->decr_ref();
  }
  d_inner->cancel_until(0);
  return result;
}

TheoryLit FpBvLazySolver::to_outer(TheoryLit l) const
{
  // The assumed literals come before the term map. If atoms p and q share an encoding and only p
  // is on the trail, the map may name q, and the conflict would then hold a literal that was not
  // assumed.
  auto it = d_assumed.find(l);
  if (it != d_assumed.end()) return it->second;
  auto m = d_term_map.find(l.atom());
  if (m != d_term_map.end()) return TheoryLit(m->second.outer, l.is_negated());
  // Bits the inner solver took from the outer combination are outer terms.
  return l;
}

bool FpBvLazySolver::conflict_intersects(const hsh::HashSet<TheoryLit>& set) const
{
  for (TheoryLit l : d_inner_conflict)
    if (set.find(to_outer(l)) != set.end()) return true;
  return false;
}

void FpBvLazySolver::release_conflict_proof()
{
  if (d_conflict_proof) d_conflict_proof->decr_ref();
  d_conflict_proof = nullptr;
}

// Turns the stored conflict into outer literals, with a proof if proofs are on. A proof left over
// from an earlier conflict is released first.
void FpBvLazySolver::get_conflict(std::vector<TheoryLit>& out)
{
  release_conflict_proof();
  const bool proofs = proofs_on();
  if (d_conflict_eq) {
    bv::explain_equality_conflict(d_conflict_eq, proofs, d_conflict_proof, out);
    // The conflict is used up here; left in place, it would make the next check fail without
    // looking at the trail.
    drop_conflict_eq();
    return;
  }
  out.clear();
  std::vector<TheoryLit> outer;
  outer.reserve(d_inner_conflict.size());
  for (TheoryLit l : d_inner_conflict) outer.push_back(to_outer(l));
  FpBvProof* fp_proof = proofs ? new FpBvProof() : nullptr;
  // The proof takes the literals before equalities are explained, so interface equalities stay in
  // it as atoms, which is the form split_mixed_proof looks up in its map.
  if (fp_proof) fp_proof->lits = outer;
  d_conflict_proof = fp_proof;
  bv::explain_through_equalities(outer, d_eq_map, this, proofs, d_conflict_proof, out);
}

// Hands the reference to the caller and forgets it, so a second call gives null and
// release_conflict_proof cannot release it twice.
proof::Proof* FpBvLazySolver::get_conflict_proof()
{
  proof::Proof* p = d_conflict_proof;
  d_conflict_proof = nullptr;
  return p;
}

ExternalProof* FpBvLazySolver::get_external_proof(ProofManager* pm, proof::Proof* p)
{
  return bv::external_conflict_proof(pm, d_mgr, p, "fp-conflict", [p]() -> const std::vector<TheoryLit>& {
    auto* fp_proof = dynamic_cast<FpBvProof*>(p);
    if (!fp_proof) throw error("FpBvLazySolver: not a floating-point conflict proof");
    return fp_proof->lits;
  });
}

const Term* FpBvLazySolver::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  auto* p = dynamic_cast<FpBvProof*>(proof);
  if (!p) throw error("FpBvLazySolver: not a floating-point conflict proof");
  // Built at first use from the interpolation mode of that moment and then kept, so a later change
  // of the mode has no effect on this solver.
  if (!d_interpolator) {
    bool eq = false;
    int algorithm = 0;
    FpIntervalInterpolator::settings_of_mode(d_config->interpolation_mode, eq, algorithm);
    d_interpolator = std::make_unique<FpLazyBvInterpolator>(d_mgr, eq, algorithm, d_eqsubst);
  }
  return d_interpolator->get_interpolant(classifier, p);
}

std::pair<proof::Proof*, proof::Proof*> FpBvLazySolver::split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                          proof::Proof* proof, itp::EqItpMap* map)
{
  auto* p = dynamic_cast<FpBvProof*>(proof);
  if (!p) throw error("FpBvLazySolver: not a floating-point conflict proof");
  // Without a map there is nothing to split. The extra reference gives the caller one to release,
  // just as with a newly built proof.
  if (!map) {
    proof->incr_ref();
    return {proof, nullptr};
  }
  // The conflict is a set of literals: an AB-mixed interface equality a = b
  // of the part is a = c and c = b over its common term c, which the
  // interval solver proves the conflict from as well.
  auto* out = new FpBvProof();
  for (TheoryLit l : p->lits) {
    if (const itp::EqItpInfo* info = map->find(l.atom())) {
      // The split works for positive equalities alone: a = b follows from a = c and c = b, but a
      // != b tells neither a != c nor c != b, only that one of them holds.
      if (l.is_negated()) {
        // The half-built proof is released before the throw, as no one else holds it yet.
        out->decr_ref();
        throw error("FpBvLazySolver: can't split a negated AB-mixed equality");
      }
      out->lits.emplace_back(make_interface_equality(d_mgr, info->a_term, info->common_term));
      out->lits.emplace_back(make_interface_equality(d_mgr, info->b_term, info->common_term));
      continue;
    }
    // An atom must belong wholly to A or to B. A mixed one that is not in the map has no common
    // term to split it over.
    const int s = classifier->classify(l.atom(), false);
    if (!itp::TheoryClassifier::is_A_colorable(s) && !itp::TheoryClassifier::is_B_colorable(s)) {
      out->decr_ref();
      throw error("FpBvLazySolver: can't split an AB-mixed atom");
    }
    out->lits.push_back(l);
  }
  // The second part is null because the split literals still form a single conflict.
  return {out, nullptr};
}

TheorySolver::Stats FpBvLazySolver::get_stats() const
{
  Stats out{{"fpbv calls", std::to_string(d_calls)}};
  for (const auto& [name, value] : d_inner->get_stats()) out.emplace_back("fpbv " + name, value);
  return out;
}

// ---------------------------------------------------------------------------
// Models

const Term* FpBvLazySolver::get_model_value(const Term* t)
{
  const DataType* type = t->get_symbol()->get_output_type();
  if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) return nullptr;
  const Term* enc = d_encoder->get_cached(t);
  return d_encoder->decode_value(type, enc ? d_inner->get_model_value(enc) : nullptr);
}

// Compares whole inner values, so this is equality of terms and not the IEEE one: two NaNs agree,
// since encodings hold just the canonical pattern, while +0 and -0 differ. A term without an
// encoding equals nothing.
bool FpBvLazySolver::equal_in_model(const Term* a, const Term* b)
{
  const Term* ea = d_encoder->get_cached(a);
  const Term* eb = d_encoder->get_cached(b);
  if (!ea || !eb) return false;
  const Term* va = d_inner->get_model_value(ea);
  // The test of va keeps two missing values, both null, from counting as equal.
  return va && va == d_inner->get_model_value(eb);
}

TheorySolver::ModelKey FpBvLazySolver::model_key(const Term* term, std::uint64_t* key)
{
  // equal_in_model compares the inner values; none equals nothing.
  const Term* e = d_encoder->get_cached(term);
  const Term* v = e ? d_inner->get_model_value(e) : nullptr;
  // Without a value *key is left untouched, so callers must look at the returned kind first.
  if (!v) return ModelKey::NONE;
  *key = v->get_id();
  return ModelKey::VALUE;
}

// ---------------------------------------------------------------------------
// Floating-point/bit-vector combination

void FpBvLazySolver::set_fp_bv_combination(FpBvCombination* c)
{
  d_combination = c;
  // The inner solver gets the adapter even when c is null; the adapter then answers with empty
  // vectors and null bits.
  d_inner->set_fp_bv_combination(&d_enc_combination);
}

void FpBvLazySolver::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  // A term that has no encoding leaves the vector empty.
  values.clear();
  if (const Term* enc = d_encoder->get_cached(t)) d_inner->fp_bv_comb_get_bits_value(enc, values);
}

}  // namespace fp
}  // namespace zolv
