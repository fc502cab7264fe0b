// Models across theories: the theory models built with the interface terms,
// values of any term from the solver that owns it, and the model computer
// the array solver uses.
#include "zolv/theory/tmanagermodel.h"

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorymanager.h"

namespace zolv {

namespace {

// Disables a slot for the duration of a call, also when it throws.
struct SlotOff {
  unsigned char& flag;
  unsigned char saved;
  explicit SlotOff(unsigned char& f) : flag(f), saved(f) { flag = 0; }
  ~SlotOff() { flag = saved; }
};

}  // namespace

void TheoryManager::model_needs_rebuild()
{
  if (d_model_computer) d_model_computer->set_rebuild();
}

void TheoryManager::build_model()
{
  bool bracket = d_enabled[EUF] && d_cardinality;
  if (bracket) d_cardinality->begin_build_model();
  do_build_model();
  if (bracket) d_cardinality->end_build_model();
}

void TheoryManager::do_build_model()
{
  if (d_enabled[EUF]) {
    if (auto* euf = dynamic_cast<EufSolverBase*>(d_solvers[EUF]))
      euf->build_model(d_interface_terms);
    else
      d_solvers[EUF]->build_model();
  }
  for (int s = LA; s < NUM_SLOTS; ++s)
    if (d_enabled[s]) d_solvers[s]->build_model();
}

const Term* TheoryManager::do_get_model_value(const Term* t)
{
  bool all = d_interface_terms.find(t) != d_interface_terms.end();
  const TSolverIndexSet* o = get_owner_groups(t);
  if (!all && !o) return nullptr;
  for (int s = LA; s < NUM_SLOTS; ++s) {
    if (!d_enabled[s]) continue;
    if (!all) {
      bool euf_ext = d_solvers[s]->is_euf_extension();
      if (!((euf_ext && (o->mask & 1)) || (!euf_ext && (o->mask & 2)))) continue;
    }
    if (const Term* v = d_solvers[s]->get_model_value(t)) return v;
  }
  return nullptr;
}

const Term* TheoryManager::get_model_value(const Term* t)
{
  // A numeral is its own value; its class's chosen member may be a sum the
  // arithmetic does not value.
  if (d_mgr->is_number(t->get_symbol(), nullptr)) return t;
  if (!d_enabled[EUF]) {
    for (int s = LA; s < NUM_SLOTS; ++s)
      if (d_enabled[s])
        if (const Term* v = d_solvers[s]->get_model_value(t)) return v;
    return t;
  }
  // An array's value is the array solver's (a store chain over a constant
  // array), whether or not the array is shared with another theory.
  if (d_enabled[ARR] && d_mgr->is_array_type(t->get_symbol()->get_output_type(), nullptr, nullptr))
    if (const Term* v = d_solvers[ARR]->get_model_value(t)) return v;
  // A floating-point or rounding-mode term the floating-point solver
  // encoded has its value in that solver's bits, whoever else sees it
  // (conversions from bit-vectors are leaves to the model store).
  if (d_enabled[FP]) {
    const DataType* type = t->get_symbol()->get_output_type();
    if (d_mgr->is_fp_type(type, nullptr, nullptr) || d_mgr->is_fprounding_type(type))
      if (const Term* v = d_solvers[FP]->get_model_value(t)) return v;
  }
  if (d_config->interface_eq_policy == 3) {
    if (const Term* v = do_get_model_value(t)) return v;
    return d_solvers[EUF]->get_model_value(t);
  }
  const Term* r = d_solvers[EUF]->get_model_value(t);
  if (!r) r = t;
  if (d_mgr->is_number(r->get_symbol(), nullptr)) return r;
  if (const Term* v = do_get_model_value(r)) return v;
  // The class's representative may be a term no theory values (a sum the
  // arithmetic sees only through its variables) while t has a value: the
  // representative is no value, and i1 = 3 * i1 left i1 without one.
  if (r != t)
    if (const Term* v = do_get_model_value(t)) return v;
  if (auto* euf = dynamic_cast<EufSolverBase*>(d_solvers[EUF]))
    if (const std::vector<const Term*>* cls = euf->get_model_congruence_class(r))
      for (const Term* m : *cls)
        if (const Term* v = do_get_model_value(m)) return v;
  return r;
}

bool TManagerModelComputer::compute()
{
  if (!rebuild) return false;
  SlotOff off(mgr->d_enabled[array_slot]);
  mgr->build_model();
  rebuild = false;
  return true;
}

bool TManagerModelComputer::is_alien_type(TheorySolver* s, const Term* t)
{
  const DataType* type = t->get_symbol()->get_output_type();
  auto it = representatives.find(type);
  const Term* rep;
  if (it == representatives.end()) {
    TermManager* tm = mgr->d_mgr;
    rep = tm->make_constant(tm->make_unique_symbol(std::string(".") + "tp2const", type));
    representatives.insert(std::make_pair(type, rep));
  } else {
    rep = it->second;
  }
  return s->is_alien(rep);
}

TheorySolver* TManagerModelComputer::find_read_handler(const Term* t)
{
  for (int s = 0; s < TheoryManager::NUM_SLOTS; ++s) {
    TheorySolver* sv = mgr->d_solvers[s];
    if (mgr->d_enabled[s] && !sv->is_euf_extension() && !is_alien_type(sv, t)) return sv;
  }
  return mgr->d_enabled[TheoryManager::EUF] ? mgr->d_solvers[TheoryManager::EUF] : nullptr;
}

const Term* TManagerModelComputer::operator()(const Term* t)
{
  SlotOff off(mgr->d_enabled[array_slot]);
  // A read goes through its congruence class like any term: the handler of
  // its sort values reads it never saw (0 for all of them), which would
  // merge reads the equality solver holds apart.
  return mgr->get_model_value(t);
}

int TManagerModelComputer::get_hint(const Term* t)
{
  if (!mgr->d_mgr->is_array_read(t->get_symbol(), nullptr, nullptr)) return -1;
  TheorySolver* h = find_read_handler(t);
  return h ? h->get_model_value_hint(t) : -1;
}

void TManagerModelComputer::notify(const Term* t)
{
  std::vector<const Term*> fresh;
  // The records go with the atom told last. A term an atom already made an
  // interface term stays one when they are undone: its undo record would
  // take it from every solver and from the interface terms, though the
  // atom that made it one is still told (a read a live atom shares lost
  // its value after a pop).
  const bool known = mgr->d_interface_terms.find(t) != mgr->d_interface_terms.end();
  for (int s = 0; s < TheoryManager::NUM_SLOTS; ++s) {
    TheorySolver* sv = mgr->d_solvers[s];
    if (!mgr->d_enabled[s] || sv->is_euf_extension() || is_alien_type(sv, t)) continue;
    if (!mgr->set_owner_bit(t, s)) continue;
    sv->notify_interface_term(t);
    if (known) continue;
    mgr->d_comb_undo.push_back({1, t, nullptr, 0});
    if (mgr->d_interface_terms.find(t) == mgr->d_interface_terms.end() &&
        std::find(fresh.begin(), fresh.end(), t) == fresh.end())
      fresh.push_back(t);
  }
  for (const Term* f : fresh) mgr->d_interface_terms.insert(f);
}

const Term* TManagerModelComputer::get_base_array_value(const DataType* type)
{
  TermManager* tm = mgr->d_mgr;
  const DataType* index = nullptr;
  const DataType* element = nullptr;
  tm->is_array_type(type, &index, &element);
  const Term* v;
  unsigned long w = 0, e = 0, s = 0;
  const DataType* ei = nullptr;
  const DataType* ee = nullptr;
  if (element == tm->get_int_type() || element == tm->get_real_type())
    v = tm->make_number(0);
  else if (tm->is_bv_type(element, &w))
    v = tm->make_bv_number(0, w);
  else if (tm->is_fp_type(element, &e, &s))
    v = tm->make_fp_bits_number(QNumber(0), e, s);
  else if (tm->is_fprounding_type(element))
    v = tm->make_fprounding_even();
  else if (tm->is_array_type(element, &ei, &ee))
    v = get_base_array_value(element);
  else
    v = tm->make_constant(tm->make_symbol(std::string(".") + "_arr_zero_" + element->to_str(), element));
  return tm->make_array_const(type, v);
}

}  // namespace zolv
