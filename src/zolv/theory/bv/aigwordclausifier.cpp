// The AIG bit-blaster's word lists, cache, dispatch and leaves.
#include "zolv/theory/bv/aigwordclausifier.h"

#include <cstdio>
#include <new>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/termination.h"

namespace zolv {
namespace bv {

AigWordClausifier::AigWordClausifier(TermManager* m, bool synthesis)
    : tm(m),
      logger(new Logger()),
      owns_logger(true),
      termination_test(nullptr),
      fp_combination(false),
      logic_synthesis(synthesis),
      next_var(1)
{
  pool.d_next_chunk_size = 1024;
  pool.d_growth = 1.0f;
  pool.d_max_chunk_size = 0;
}

AigWordClausifier::~AigWordClausifier()
{
  for (auto it = cache.begin(); it != cache.end(); ++it) release_AigList(it->second);
  if (owns_logger) delete logger;
}

void AigWordClausifier::set_logger(Logger* l)
{
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
}

void AigWordClausifier::set_termination_test(const TerminationTest* test) { termination_test = test; }

Logger& AigWordClausifier::log(int level)
{
  Logger& l = (*logger)("BV");
  l << loglevel(level);
  if (level >= 0 && logger->verbosity() >= level && logger->section_enabled("BV")) l << "BV:AIG Word clausifier - ";
  return l;
}

AigManager::Lit AigWordClausifier::aig_ite(AigManager::Lit c, AigManager::Lit t, AigManager::Lit e)
{
  AigManager::Lit else_part = aig_manager.aig_and(AigManager::aig_not(c), e);
  AigManager::Lit then_part = aig_manager.aig_and(c, t);
  return AigManager::aig_not(
      aig_manager.aig_and(AigManager::aig_not(else_part), AigManager::aig_not(then_part)));
}

// ---------------------------------------------------------------------------
// Lists and cache

AigWordClausifier::AigList* AigWordClausifier::new_AigList(std::size_t n)
{
  void* cell = pool.allocate();
  try {
    return new (cell) AigList(n, 0);
  } catch (...) {
    pool.release(cell);
    throw;
  }
}

AigWordClausifier::AigList* AigWordClausifier::new_AigList(const AigList& v)
{
  AigList* l = new_AigList(v.size());
  std::copy(v.begin(), v.end(), l->begin());
  return l;
}

void AigWordClausifier::release_AigList(AigList* l)
{
  l->~AigList();
  pool.release(l);
}

std::size_t AigWordClausifier::pool_blocks() const
{
  std::size_t n = 0;
  for (auto* c = pool.d_chunks; c; c = c->next) ++n;
  return n;
}

void AigWordClausifier::add_to_cache(const Term* t, AigList* l)
{
  auto it = cache.find(t);
  if (it != cache.end()) {
    if (it->second != l) release_AigList(it->second);
    it->second = l;
  } else {
    cache[t] = l;
  }
  cache_trail.push_back(t);
}

AigWordClausifier::AigList* AigWordClausifier::lookup(const Term* t) const
{
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

bool AigWordClausifier::is_cached(const Term* t) { return lookup(t) != nullptr; }

void AigWordClausifier::retract_upto(const Term* t)
{
  while (!cache_trail.empty()) {
    const Term* last = cache_trail.back();
    cache_trail.pop_back();
    auto it = cache.find(last);
    if (it != cache.end()) {
      release_AigList(it->second);
      cache.erase(it);
    }
    if (t && last == t) return;
  }
}

bool AigWordClausifier::is_terminal(const Term* t) { return is_terminal_term(tm, t); }

void AigWordClausifier::set_fp_combination(bool on) { fp_combination = on; }

bool AigWordClausifier::get_new_fp_terms(std::vector<const Term*>& out)
{
  if (new_fp_terms.empty()) return false;
  out.swap(new_fp_terms);
  new_fp_terms.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Dispatch

void AigWordClausifier::register_hook(int tag, Hook h)
{
  std::size_t i = static_cast<std::size_t>(tag);
  if (hooks.size() <= i) hooks.resize(i + 1, nullptr);
  hooks[i] = h;
}

void AigWordClausifier::call_hook(const Term* t, SymbolTag::tag tag)
{
  if (termination_test) (*termination_test)();
  if (logs(3)) log(3) << "calling a hook for " << t << endlog;
  std::size_t i = static_cast<std::size_t>(tag);
  if (tag >= 0 && i < hooks.size() && hooks[i]) {
    (this->*hooks[i])(t);
    return;
  }
  if (logs(1)) log(1) << "no hook for " << t << endlog;
  const Symbol* s = t->get_symbol();
  const DataType* type = s->get_output_type();
  if (tm->is_number(s, nullptr)) {
    word_constant(t);
    return;
  }
  if (tm->is_bv_type(type, nullptr) || type == tm->get_bool_type()) {
    generic_variable(t);
    return;
  }
  if (fp_combination && tm->is_fp_type(type, nullptr, nullptr)) {
    fp_variable(t);
    return;
  }
  if (fp_combination && tm->is_fprounding_type(type)) {
    fp_rounding_variable(t);
    return;
  }
  if (logs(1)) {
    log(1) << "Trying to bitblast the unsuported term " << t << " type:" << type->to_str() << " symbol:" << s->name
           << " number:" << tm->is_number(s, nullptr) << " function:" << tm->is_function_type(type)
           << " bv:" << tm->is_bv_type(type, nullptr) << " bool:" << (type == tm->get_bool_type()) << endlog;
    std::fflush(stdout);
  }
  // The operations that read the word would find none: refuse the term.
  fail(t);
}

void AigWordClausifier::fail(const Term* t) { throw error("not supported! ") << t->to_shallow_str(); }

// ---------------------------------------------------------------------------
// Leaves

AigWordClausifier::AigList AigWordClausifier::fresh_word(std::size_t n)
{
  AigList w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = aig_manager.aig_var(next_var++);
  return w;
}

void AigWordClausifier::word_constant(const Term* t)
{
  QNumber v;
  tm->is_number(t->get_symbol(), &v);
  const DataType* type = t->get_symbol()->get_output_type();
  unsigned long n = 1, e = 0, s = 0;
  if (!tm->is_bv_type(type, &n) && tm->is_fp_type(type, &e, &s)) n = e + s + 1;
  AigList* l = new_AigList(n);
  for (unsigned long i = 0; i < n; ++i) (*l)[i] = BVNumber::test_bit(v, i) ? aig_manager.aig_true() : aig_manager.aig_false();
  add_to_cache(t, l);
}

void AigWordClausifier::generic_variable(const Term* t)
{
  unsigned long n = 1;
  tm->is_bv_type(t->get_symbol()->get_output_type(), &n);
  add_to_cache(t, new_AigList(fresh_word(n)));
}

void AigWordClausifier::fp_variable(const Term* t)
{
  unsigned long e = 0, s = 0;
  tm->is_fp_type(t->get_symbol()->get_output_type(), &e, &s);
  AigList* l = new_AigList(fresh_word(e + s + 1));
  new_fp_terms.push_back(t);
  add_to_cache(t, l);
}

// A rounding-mode variable is reported with the floating-point terms, so
// that the combination ties its two bits to the floating-point solver's
// mode of the same term.
void AigWordClausifier::fp_rounding_variable(const Term* t)
{
  const Symbol* s = t->get_symbol();
  int code = rounding_mode_code(tm, s);
  if (code >= 0) {
    AigList* l = new_AigList(2);
    (*l)[0] = (code & 1) ? aig_manager.aig_true() : aig_manager.aig_false();
    (*l)[1] = (code & 2) ? aig_manager.aig_true() : aig_manager.aig_false();
    add_to_cache(t, l);
    return;
  }
  AigList* l = new_AigList(fresh_word(2));
  new_fp_terms.push_back(t);
  add_to_cache(t, l);
}

}  // namespace bv
}  // namespace zolv
