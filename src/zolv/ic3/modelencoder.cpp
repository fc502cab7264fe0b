// Constraint encoding of a transition system and visible-variable
// counterexamples.
#include "zolv/ic3/modelencoder.h"

#include <memory>
#include <unordered_map>

#include "zolv/env/environment.h"
#include "zolv/preprocessing/constraintencoder.h"
#include "zolv/terms/symboltag.h"
#include "zolv/utils/configuration.h"

namespace zolv::ic3 {

SmtModelConstraintEncoder::SmtModelConstraintEncoder(TermManager* m, const TermMap* sv, const Term* i,
                                                     const Term* t, const std::vector<TermProperty>& p,
                                                     const RelationScan& scan)
    : tm(m), init(i), trans(t), statevars(sv), props(p), d_needs_encoding(scan.needs_encoding)
{
  vars.insert(scan.init_prop_vars.begin(), scan.init_prop_vars.end());
  vars.insert(scan.more_trans_vars.begin(), scan.more_trans_vars.end());
  for (const auto& [c, n] : *statevars) vars.insert(c);
}

bool SmtModelConstraintEncoder::operator()()
{
  // Without an operator the encoder has axioms or a rewrite for, every
  // formula would come out as it went in and there would be no axioms.
  if (!d_needs_encoding) return false;
  ConstraintEncoder::config cfg;
  cfg.ite_removal = true;
  cfg.term_ite_simplifications = true;
  cfg.ite_minimization = false;
  cfg.ite_minimization_call_limit = 0;
  ConstraintEncoder enc(tm, cfg);
  std::vector<const Term*> all, side;
  init = enc.encode(init, &side);
  all = side;
  for (TermProperty& p : props) {
    p.term = enc.encode(p.term, &side);
    all.insert(all.end(), side.begin(), side.end());
  }
  std::vector<const Term*> found;
  TermIdSet seen;
  for (const Term* c : all) collect_vars(tm, c, found, seen);
  // A constant standing for an if-then-else over declared state variables
  // steps to the same if-then-else over their next copies. Encoded with
  // trans, that is the constant trans has for it (the casts of a word and
  // of its successor then share their bit terms), where a free next value
  // would relate them only through the bits, one pattern at a time. The
  // constraints below fix the constant to the if-then-else in every state,
  // so this takes away only steps into states that break them.
  TermManager::TermMap to_next;
  for (const auto& [c, n] : *statevars) to_next[c] = n;
  const Term* steps = tm->make_true();
  for (const Term* v : found) {
    if (statevars->count(v)) continue;
    const Symbol* s = v->get_symbol();
    const Term* n = tm->make_constant(tm->make_symbol(std::string(s->name) + ".next", s->get_output_type()));
    new_statevars.emplace_back(v, n);
    const Term* t = enc.ite_of_const(v);
    if (t == nullptr) continue;
    std::vector<const Term*> over;
    TermIdSet met;
    collect_vars(tm, t, over, met);
    bool declared = true;
    for (const Term* x : over) declared = declared && statevars->count(x) > 0;
    if (declared) steps = tm->make_and(steps, tm->make_equal(n, tm->substitute(t, to_next, false, false)));
  }
  // Constraints of trans stay inside trans.
  trans = enc(tm->make_and(trans, steps));
  if (all.empty()) return true;

  const Term* c = tm->make_true();
  for (const Term* a : all) c = tm->make_and(c, a);
  init = tm->make_and(init, c);
  trans = tm->make_and(trans, c);
  for (TermProperty& p : props) p.term = tm->make_or(tm->make_not(c), p.term);
  return true;
}

bool VisibleVarsWitnessBuilder::operator()(ModelManager* base, const Property& property, Witness& witness)
{
  if (property.prop_status != Property::VIOLATED) return false;
  SmtModelManager* model = static_cast<SmtModelManager*>(base);
  TermManager* tm = model->get_term_manager();
  // A variable's filled-in value is what an environment holding no formula
  // gives it, the same at every step: made once, not once per step. For
  // Booleans, numbers and words that is the type's default, given here;
  // only other types ask such an environment, made on first need.
  Configuration cfg;
  cfg.model_generation = true;
  std::unique_ptr<Environment> env;
  auto default_of = [&](const Term* v) {
    const DataType* vt = v->get_symbol()->get_output_type();
    unsigned long w = 0;
    if (vt == tm->get_bool_type()) return tm->make_false();
    if (vt == tm->get_int_type() || vt == tm->get_real_type()) return tm->make_number(0);
    if (tm->is_bv_type(vt, &w)) return tm->make_bv_number(0, w);
    if (!env) {
      env = std::make_unique<Environment>(&cfg, tm);
      env->check();
    }
    return env->get_model_value(v);
  };
  std::unordered_set<const Term*> seen;
  std::unordered_map<const Term*, Expr> filled;
  const DataType* type = nullptr;
  for (std::size_t step = 0; step < witness.size(); ++step) {
    const bool last = step + 1 == witness.size();
    seen.clear();
    Cube kept;
    for (Expr e : witness[step]) {
      const Term* t = model->term(e);
      const Term* a = t->get_arity() > 0 ? t->get_child(0) : nullptr;
      const Term* b = t->get_arity() > 1 ? t->get_child(1) : nullptr;
      const bool is_eq = tm->is_equality(t->get_symbol(), &type) && t->get_arity() == 2;
      const bool negation = t->get_arity() == 1 && tm->get_tag(t->get_symbol()) == SymbolTag::NOT;
      if (last) {
        if (is_eq && (model->is_theory_inputvar(a) || model->is_theory_inputvar(b))) continue;
        if (negation && model->is_theory_inputvar(a)) continue;
        if (model->is_theory_inputvar(t)) continue;
      }
      if (is_eq) {
        if (d_visible->count(a)) {
          seen.insert(a);
        } else if (d_visible->count(b)) {
          seen.insert(b);
        } else {
          continue;
        }
      } else if (negation) {
        if (!d_visible->count(a)) continue;
        seen.insert(a);
      } else {
        if (!d_visible->count(t)) continue;
        seen.insert(t);
      }
      kept.push_back(e);
    }
    for (const Term* v : *d_statevars) {
      if (!d_visible->count(v) || seen.count(v)) continue;
      auto [it, fresh] = filled.try_emplace(v, 0);
      if (fresh) {
        const Term* value = default_of(v);
        const Term* a = v->get_symbol()->get_output_type() == tm->get_bool_type() ? tm->make_iff(v, value)
                                                                                   : tm->make_equal(v, value);
        it->second = model->expr(a);
      }
      kept.push_back(it->second);
    }
    witness[step] = kept;
  }
  return true;
}

}  // namespace zolv::ic3
