// The eager floating-point solver: atoms encoded, bit-blasted into the main
// engine and tied to their variables; interface equalities as Boolean
// constants tied to the bits of the encoded equality; model values from the
// bits.
#include "zolv/theory/fp/fpbveagersolver.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/theory/bv/aigwordclausifier.h"
#include "zolv/theory/bv/eagerbvmodelevaluator.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/theory/fp/fpterms.h"
#include "zolv/theory/interfaceeq.h"

namespace zolv {
namespace fp {

using bv::BvLit;

FpBvEagerSolver::FpBvEagerSolver(Configuration::Theory::Fp* config, TermManager* tm, DpllSolver* dpll)
    : TheorySolver(tm), d_config(config), d_dpll(dpll), d_bv_manager(new TermManager()), d_sink(dpll)
{
  d_simplifier.reset(new StdTermSimplifier(d_bv_manager.get()));
  d_bv_manager->set_simplifier(d_simplifier.get());
  d_bv_manager->enable_simplifications(true);
  d_encoder.reset(new FpBvEncoder(tm, d_bv_manager.get()));
  const int mode = config->bv.bit_blast_mode;
  if (mode == 0)
    d_bitblaster = new bv::WordClausifier(d_bv_manager.get());
  else
    d_bitblaster = new bv::AigWordClausifier(d_bv_manager.get(), mode == 2);
  d_encoder->set_logger(d_logger);
  d_sink.enable_proxy(false);
}

FpBvEagerSolver::~FpBvEagerSolver()
{
  for (auto it = d_implied_equalities.begin(); it != d_implied_equalities.end(); ++it) it->second->destroy();
  d_conflict.forget();
  delete d_bitblaster;
}

Logger& FpBvEagerSolver::log(int level)
{
  Logger& l = (*d_logger)("FP");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("FP")) l << "FP:BV - ";
  return l;
}

void FpBvEagerSolver::set_logger(Logger* logger)
{
  TheorySolver::set_logger(logger);
  d_bitblaster->set_logger(logger);
  d_encoder->set_logger(logger);
}

void FpBvEagerSolver::set_termination_test(const TerminationTest* test)
{
  TheorySolver::set_termination_test(test);
  d_bitblaster->set_termination_test(test);
  d_encoder->set_termination_test(test);
}

// ---------------------------------------------------------------------------
// Atoms

bool FpBvEagerSolver::should_handle(const Term* atom) const { return is_fp_atom(d_mgr, atom); }

void FpBvEagerSolver::new_mark(const Term* t) { d_point_marks.mark(t, d_bitblaster); }

void FpBvEagerSolver::assert_side(const std::vector<const Term*>& side)
{
  for (const Term* c : side) {
    if (d_bitblaster->is_cached(c)) continue;
    new_mark(c);
    const BvLit b = d_bitblaster->bit_blast(c, &d_sink);
    d_sink.d_clause.assign(1, b);
    d_sink.add_clause();
  }
}

std::pair<bool, bool> FpBvEagerSolver::tell_atom(const Term* atom)
{
  if (!should_handle(atom)) {
    if (d_logger->verbosity() >= 4)
      log(4) << "don't have to handle this!: " << atom->get_symbol()->get_output_type()->to_str() << endlog;
    return {false, false};
  }
  // The clauses go into the engine as problem clauses: a proof of their
  // consequences would pass them off as given, so proofs are refused.
  const Configuration* general = d_config->parent ? d_config->parent->parent : nullptr;
  if (general && general->proof_generation) throw error("can't produce proofs");
  d_interface.told(atom);
  int v = -1;
  d_dpll->make_proxy(atom, &v);
  do_tell_atom(atom, bv::bvlit_of_var(v));
  return {true, true};
}

void FpBvEagerSolver::do_tell_atom(const Term* atom, BvLit lit)
{
  std::vector<const Term*> side;
  const bool encoded = d_encoder->get_cached(atom) != nullptr;
  const Term* enc = d_encoder->get_bv_encoding(atom, &side);
  const bool blasted = d_bitblaster->is_cached(enc);
  if (!encoded || !blasted)
    d_own_trails[atom] = {!encoded, !blasted};
  else
    d_own_trails.erase(atom);
  new_mark(enc);
  const BvLit b = d_bitblaster->bit_blast(enc, &d_sink);
  d_sink.clause(lit, -b);
  d_sink.clause(-lit, b);
  assert_side(side);
  link_new_bv_terms();
}

void FpBvEagerSolver::link_new_bv_terms()
{
  std::vector<const Term*> terms;
  if (!d_encoder->get_new_bv_terms(terms)) return;
  // Without the combination no other solver sees these bit-vector terms'
  // bits; a free variable per term is then all they are.
  if (!d_combination) return;
  for (const Term* t : terms) {
    d_combination->tell_term(t);
    do_tell_fpbv_term(t, d_encoder->get_cached(t));
  }
}

void FpBvEagerSolver::retract_atom(const Term* atom)
{
  if (d_logger->verbosity() >= 4) log(4) << "retract_atom: " << atom->to_shallow_str() << endlog;
  d_interface.retracted(atom);
  const Term* enc = d_encoder->get_cached(atom);
  auto own = d_own_trails.find(atom);
  if (own == d_own_trails.end()) return;
  const auto [encoded_here, blasted_here] = own->second;
  d_own_trails.erase(own);
  if (!enc) return;
  // Only a trail this atom started may be cut back to: an encoding or word
  // an older atom made first (a shared subterm) holds the older atom's
  // bits, and cutting there would free the variables of live atoms.
  if (blasted_here && d_bitblaster->is_cached(enc) && enc != d_bv_manager->make_true() &&
      enc != d_bv_manager->make_false())
    d_bitblaster->retract_upto(enc);
  if (encoded_here) d_encoder->retract_upto(atom);
}

void FpBvEagerSolver::push_backtrack_point()
{
  d_point_marks.push();
  d_encoder_marks.push_back(d_encoder->trail_size());
  d_bitblaster->push_backtrack_point();
}

void FpBvEagerSolver::pop_backtrack_point()
{
  d_point_marks.pop(d_bitblaster);
  // Encodings made inside the point lost their side constraints and bits
  // with it, so they must be made again.
  if (!d_encoder_marks.empty()) {
    d_encoder->retract_to_size(d_encoder_marks.back());
    d_encoder_marks.pop_back();
  }
  d_bitblaster->pop_backtrack_point();
}

void FpBvEagerSolver::notify_interface_term(const Term* t)
{
  // An operator term under a function of another theory (f (fp.add r x y))
  // reaches no atom of ours, yet only we can decide it: it is encoded here,
  // or interface equalities over it would never be made and its value in
  // the model would be a guess.
  const Term* enc = d_encoder->get_cached(t);
  if (!enc) {
    const DataType* type = t->get_symbol()->get_output_type();
    if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) return;
    std::vector<const Term*> side;
    enc = d_encoder->get_bv_encoding(t, &side);
    assert_side(side);
    link_new_bv_terms();
  }
  new_mark(enc);
  d_bitblaster->notify_interface_term(enc, &d_sink);
  d_interface.interface_term();
}

// ---------------------------------------------------------------------------
// Interface equalities

bool FpBvEagerSolver::assume(TheoryEq* eq)
{
  if (!d_interface.seen()) return true;
  const DataType* type = eq->left->get_symbol()->get_output_type();
  if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) {
    if (d_logger->verbosity() >= 4) log(4) << "not my problem .." << endlog;
    return true;
  }
  if (!check(false)) return false;
  if (d_logger->verbosity() >= 4)
    log(4) << "Asserting theory eq: " << eq->left->get_id() << " = " << eq->right->get_id() << endlog;
  const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
  if (e == d_mgr->make_true()) return true;
  if (e == d_mgr->make_false()) {
    d_conflict.set(eq, 0);
    return false;
  }
  const Term* c = nullptr;
  auto known = d_teq_constants.find(e);
  if (known == d_teq_constants.end()) {
    c = d_mgr->make_constant(
        d_mgr->make_unique_symbol(".fpteq" + std::to_string(e->get_id()), d_mgr->get_bool_type()));
    d_teq_constants[e] = c;
  } else {
    c = known->second;
  }
  int w = d_dpll->proxy_for_term(c);
  if (w < 0) {
    d_dpll->make_proxy(c, &w);
    if (!do_tell_teq(e, bv::bvlit_of_var(w))) {
      d_conflict.set(eq, 0);
      return false;
    }
    d_dpll->set_decision_var(w, false);
  }
  const TheoryLit lit(c);
  auto old = d_implied_equalities.find(lit);
  if (old != d_implied_equalities.end()) {
    old->second->destroy();
    d_implied_equalities.erase(old);
  }
  const lbool value = d_dpll->var_value(w);
  if (value == l_Undef) {
    d_implied_equalities[lit] = eq->new_copy();
    d_pending.push_back(lit);
  } else if (value == l_False) {
    d_conflict.set(eq, 0, lit);
  }
  return true;
}

bool FpBvEagerSolver::do_tell_teq(const Term* e, BvLit lit)
{
  std::vector<const Term*> side;
  const Term* enc = d_encoder->get_bv_encoding(e, &side);
  assert_side(side);
  link_new_bv_terms();
  if (enc == d_bv_manager->make_false()) return false;
  if (enc == d_bv_manager->make_true()) return true;
  // The literal is tied to the equality's bit whether or not an atom
  // blasted the same equality before, so that the engine's value of the
  // literal, the bits and the model always agree.
  new_mark(enc);
  const BvLit b = d_bitblaster->bit_blast(enc, &d_sink);
  if (b == bv::l_false) return false;
  d_sink.clause(lit, -b);
  d_sink.clause(-lit, b);
  return true;
}

bool FpBvEagerSolver::check(bool) { return d_conflict.check(d_dpll); }

void FpBvEagerSolver::get_conflict(std::vector<TheoryLit>& out) { d_conflict.explain(out); }

TheoryLit FpBvEagerSolver::get_next_implied()
{
  // A literal queued twice (two equalities with one interface equality)
  // is answered once: the second finds its equality taken and is skipped.
  while (!d_pending.empty()) {
    const TheoryLit l = d_pending.front();
    d_pending.pop_front();
    auto it = d_implied_equalities.find(l);
    if (it == d_implied_equalities.end()) continue;
    std::vector<TheoryLit>& entry = d_explanations[l];
    entry.clear();
    it->second->explain(entry, nullptr);
    it->second->destroy();
    d_implied_equalities.erase(it);
    return l;
  }
  return tlit_Undef;
}

bool FpBvEagerSolver::get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out)
{
  return bv::take_explanation(d_explanations, lit, required, d_config->bv.delay_propagated_eqs, out);
}

void FpBvEagerSolver::cancel_until(int)
{
  d_pending.clear();
  d_conflict.forget();
}

TheorySolver::LemmaInfo FpBvEagerSolver::get_lemma(std::vector<TheoryLit>& out)
{
  out.clear();
  return LemmaInfo();
}

// ---------------------------------------------------------------------------
// Models

void FpBvEagerSolver::build_model() { d_dpll->build_model(); }

const Term* FpBvEagerSolver::do_get_model_value(const Term* t, bool from_model)
{
  const Term* enc = d_encoder->get_cached(t);
  if (!enc) return nullptr;
  bv::eager::EagerBVModelEvaluator ev(d_bv_manager.get(), d_bitblaster, &d_sink);
  const Term* v = ev(enc, true, from_model);
  // A fresh variable that folding kept out of every circuit (the mode of
  // an exact conversion, say) constrains nothing: all its bits read 0.
  unsigned long w = 0;
  if (!v && enc->get_arity() == 0 && d_bv_manager->is_bv_type(enc->get_symbol()->get_output_type(), &w))
    v = d_bv_manager->make_bv_number(0, w);
  return v;
}

const Term* FpBvEagerSolver::get_model_value(const Term* t)
{
  const DataType* type = t->get_symbol()->get_output_type();
  if (!d_mgr->is_fp_type(type, nullptr, nullptr) && !d_mgr->is_fprounding_type(type)) return nullptr;
  return d_encoder->decode_value(type, do_get_model_value(t, true));
}

bool FpBvEagerSolver::equal_in_model(const Term* a, const Term* b)
{
  const Term* va = do_get_model_value(a, false);
  if (!va) return false;
  return va == do_get_model_value(b, false);
}

TheorySolver::ModelKey FpBvEagerSolver::model_key(const Term* term, std::uint64_t* key)
{
  // equal_in_model compares value terms; no value equals nothing.
  const Term* v = do_get_model_value(term, false);
  if (!v) return ModelKey::NONE;
  *key = v->get_id();
  return ModelKey::VALUE;
}

bool FpBvEagerSolver::is_alien(const Term* t) { return fp::is_alien(d_mgr, t); }

TheorySolver::Stats FpBvEagerSolver::get_stats() const
{
  return {{"encoding clauses", std::to_string(d_sink.clauses_made())},
          {"encoding variables", std::to_string(d_sink.vars_made())}};
}

// ---------------------------------------------------------------------------
// Floating-point/bit-vector combination

void FpBvEagerSolver::do_tell_fpbv_term(const Term* t, const Term* encoding)
{
  if (!encoding) return;
  d_bitblaster->notify_interface_term(encoding, &d_sink);
  bv::BvLits bits;
  d_bitblaster->make_bits(encoding, bits, &d_sink);
  std::vector<const Term*> shared;
  d_combination->get_bits(t, shared);
  bv::tie_shared_bits(d_dpll, d_sink, bits, shared);
}

void FpBvEagerSolver::fp_bv_comb_notify_tell(const Term* t)
{
  std::vector<const Term*> side;
  const Term* enc = d_encoder->get_bv_encoding(t, &side);
  assert_side(side);
  do_tell_fpbv_term(t, enc);
  std::vector<const Term*> terms;
  if (d_encoder->get_new_bv_terms(terms))
    for (const Term* x : terms) {
      d_combination->tell_term(x);
      do_tell_fpbv_term(x, d_encoder->get_cached(x));
    }
}

void FpBvEagerSolver::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  bv::shared_bit_values(d_dpll, d_combination, t, values);
}

}  // namespace fp
}  // namespace zolv
