// The floating-point/bit-vector combination through the main DPLL engine.
#include <cctype>
#include <string>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/slotsolvers.h"

namespace zolv {

// Lets the floating-point and bit-vector solvers share a term through Boolean variables of the
// main engine, one for each bit. Telling a term makes the variables and then informs the solver of
// its sort; the bit terms and their current values can then be looked up. The variables start as
// non-decision ones and are turned into decisions only when the two solvers' values for the term
// are not found to agree. The engine may drop variables when a point is popped, so lookups check
// first that the recorded ones are still the same.
Logger& FpBvDpllCombination::log(int level)
{
  Logger& l = (*d_logger)("FPBV");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("FPBV")) l << "FPBV comb - ";
  return l;
}

// The name carries the term's id and the bit index: bit 3 of the term with id 42 asks for the name
// .42[3], the shape debug_has_bit recognises.
const Term* FpBvDpllCombination::make_bit_var(const Term* t, std::size_t i)
{
  std::string name = ".";
  name += std::to_string(t->get_id());
  name += '[';
  name += std::to_string(i);
  name += ']';
  return d_mgr->make_constant(d_mgr->make_unique_symbol(name, d_mgr->get_bool_type()));
}

// A variable number can be out of range or taken by another term after a pop, so number and proxy
// term must both match. An entry without bits is live.
bool FpBvDpllCombination::live(const Bits& b) const
{
  for (std::size_t i = 0; i < b.vars.size(); ++i)
    if (b.vars[i] >= d_dpll->num_vars() || d_dpll->get_proxy_term(b.vars[i]) != b.terms[i]) return false;
  return true;
}

void FpBvDpllCombination::tell_term(const Term* t)
{
  if (d_logger && d_logger->verbosity() >= 4) log(4) << "telling fp<->bv interface term: " << t << endlog;
  const DataType* type = t->get_symbol()->get_output_type();
  unsigned long w = 0, e = 0, s = 0;
  std::size_t n = 0;
  FpBvCombListener* listener = nullptr;
  if (d_mgr->is_bv_type(type, &w)) {
    n = w;
    listener = d_bv;
  } else if (d_mgr->is_fp_type(type, &e, &s)) {
    // The extra one is the sign: a format with 8 exponent and 23 significand bits takes 32
    // variables.
    n = e + s + 1;
    listener = d_fp;
  } else if (d_mgr->is_fprounding_type(type)) {
    // A symbolic rounding mode under a conversion: its three bits must be
    // the floating-point side's mode, or the sides could round differently.
    n = 3;
    listener = d_fp;
  }
  auto known = d_bits.find(t);
  // A term told again with live bits of the right width is left alone and its listener is not told
  // again; dead bits are made afresh.
  if (known != d_bits.end() && live(known->second) && known->second.vars.size() == n) return;
  Bits& b = d_bits[t];
  b.vars.clear();
  b.terms.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const Term* bit = make_bit_var(t, i);
    int v = -1;
    d_dpll->make_proxy(bit, &v);
    b.vars.push_back(v);
    b.terms.push_back(bit);
    d_dpll->set_decision_var(v, false);
    // The solvers read and assume these bits after the search (the lazy
    // ones through assumptions): the engine's preprocessor must keep them.
    d_dpll->set_frozen(v, true);
  }
  // The listener is told last, when the bits are registered, so that it can already ask for them.
  if (listener && n > 0) listener->fp_bv_comb_notify_tell(t);
}

void FpBvDpllCombination::retract_term(const Term* t)
{
  if (d_logger && d_logger->verbosity() >= 4) log(4) << "retracting fp<->bv interface term: " << t << endlog;
  auto it = d_bits.find(t);
  if (it == d_bits.end()) return;
  // The numbers of a dead entry may belong to other terms, whose decision flags must not be
  // touched.
  if (live(it->second))
    for (int v : it->second.vars) d_dpll->set_decision_var(v, false);
  d_bits.erase(it);
}

void FpBvDpllCombination::get_bits(const Term* t, std::vector<const Term*>& bits)
{
  bits.clear();
  auto it = d_bits.find(t);
  if (it == d_bits.end()) return;
  const bool ok = live(it->second);
  for (const Term* b : it->second.terms) bits.push_back(ok ? b : nullptr);
}

const Term* FpBvDpllCombination::get_bit(const Term* t, std::size_t i)
{
  auto it = d_bits.find(t);
  if (it == d_bits.end() || i >= it->second.terms.size() || !live(it->second)) return nullptr;
  return it->second.terms[i];
}

void FpBvDpllCombination::get_bits_value(const Term* t, std::vector<lbool>& values)
{
  values.clear();
  auto it = d_bits.find(t);
  if (it == d_bits.end()) return;
  const bool ok = live(it->second);
  for (int v : it->second.vars) values.push_back(ok ? d_dpll->var_value(v) : l_Undef);
}

bool FpBvDpllCombination::debug_has_bit(const Term* t)
{
  if (d_dpll->proxy_for_term(t) < 0 || t->get_arity() != 0 || !d_mgr->is_constant(t->get_symbol())) return false;
  const std::string name = t->get_symbol()->name ? t->get_symbol()->name : "";
  const std::size_t open = name.find('['), close = name.rfind(']');
  if (name.empty() || name[0] != '.' || open == std::string::npos || close == std::string::npos || close < open)
    return false;
  auto digits = [&](std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
  };
  return digits(1, open) && digits(open + 1, close);
}

bool FpBvDpllCombination::activate_interface_equalities()
{
  if (!d_fp || !d_bv) return false;
  if (d_logger && d_logger->verbosity() >= 4) log(4) << "activating fp<->bv interface terms" << endlog;
  bool activated = false;
  std::vector<lbool> bv, fp;
  for (auto it = d_bits.begin(); it != d_bits.end();) {
    // Terms whose variables went with a popped point are forgotten.
    if (!live(it->second)) {
      it = d_bits.erase(it);
      continue;
    }
    const std::vector<int>& vars = it->second.vars;
    const Term* t = it->first;
    ++it;
    if (vars.empty()) continue;
    // The first variable speaks for the whole term, because the flags of a term's bits are
    // switched together.
    if (d_dpll->is_decision_var(vars[0])) {
      if (d_logger && d_logger->verbosity() >= 4) log(4) << t << " is already active" << endlog;
      continue;
    }
    d_bv->fp_bv_comb_get_bits_value(t, bv);
    d_fp->fp_bv_comb_get_bits_value(t, fp);
    if (bv.empty()) continue;
    bool needed = false;
    for (std::size_t i = 0; i < bv.size() && !needed; ++i) {
      // A bit the floating-point solver does not supply counts as undefined, so it cannot agree
      // with a definite bit of the other side.
      const lbool f = i < fp.size() ? fp[i] : l_Undef;
      needed = (bv[i] & 2) || (f & 2) || bv[i] != f;
    }
    if (!needed) continue;
    if (d_logger && d_logger->verbosity() >= 4) log(4) << "activated: " << t << endlog;
    for (int v : vars) d_dpll->set_decision_var(v, true);
    activated = true;
  }
  return activated;
}

}  // namespace zolv
