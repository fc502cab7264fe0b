// The records behind the C handles and the error guard shared by every
// entry point of the exported interface.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/dpll/externaldpll.h"
#include "zolv/env/environment.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/configsetter.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/termination.h"

namespace zolv {

class CConfigurationSetter : public ConfigurationSetter {
 public:
  ~CConfigurationSetter() override = default;
};

// The caller's termination test; no function never stops anything.
class CTerminationTest : public TerminationTest {
 public:
  void operator()() const override
  {
    if (func && func(user_data)) throw TerminationTest::terminated("user-requested termination");
  }
  zolv_termination_test func = nullptr;
  void* user_data = nullptr;
};

// The environments over one term manager. The one that made it owns it; its
// Environment is kept past its record while siblings still use the
// manager, and goes with the last of them.
struct ManagerShare {
  Environment* owner = nullptr;
  std::size_t users = 0;
  // Adapters of caller SAT engines: an environment borrows its adapter and
  // may outlive its record (the owner waits for its siblings).
  std::vector<std::unique_ptr<dpll::ExternalDpllInterface>> engines;
};

// The model of the last satisfiable check, as the interface reads it. Every
// change of the environment moves the stamp; the model is there while the
// stamp is the one of its check. Iterators share the record, so they notice
// a later change, and the environment's destruction, instead of reading
// what is gone.
struct ModelState {
  std::uint64_t stamp = 1;
  std::uint64_t sat_stamp = 0;
  bool alive = true;
  bool built = false;
  std::vector<std::pair<const Term*, const Term*>> entries;
};

}  // namespace zolv

struct zolv_config_record {
  zolv::Configuration config;
  zolv::CConfigurationSetter setter;
  // Why the last environment made from it could not be made.
  std::string last_error;
};

struct zolv_env_record {
  zolv::Environment* env = nullptr;
  std::string last_error;
  zolv::CTerminationTest termination;
  zolv::ManagerShare* share = nullptr;
  std::shared_ptr<zolv::ModelState> model = std::make_shared<zolv::ModelState>();
  // Preferred decision atoms, handed to the engine before every check (the
  // engine is rebuilt by resets and garbage collection).
  std::vector<const zolv::Term*> preferred;
  // Set while a check, an enumeration or a model computation runs that may
  // call the caller's functions (termination test, all-SAT and
  // diversification callbacks); `reading` while a diversification hands a
  // model to the caller, who may then read it.
  bool busy = false;
  bool reading = false;
  // Destroyed by one of its own callbacks: the destruction waits until the
  // check that called it has returned.
  bool doomed = false;
};

struct zolv_model_iterator_record {
  std::shared_ptr<zolv::ModelState> model;
  std::uint64_t stamp;
  std::size_t pos;
};

namespace zolv::api {

// The environment changed: any model read so far is gone.
inline void changed(zolv_env_record* r)
{
  ++r->model->stamp;
  r->model->built = false;
  r->model->entries.clear();
}

inline zolv_env_record* rec(zolv_env e) { return static_cast<zolv_env_record*>(e.repr); }
inline Environment* env_of(zolv_env e) { return rec(e)->env; }
inline TermManager* mgr_of(zolv_env e) { return rec(e)->env->get_term_manager(); }
inline const Term* term_of(zolv_term t) { return static_cast<const Term*>(t.repr); }
inline const Symbol* decl_of(zolv_decl d) { return static_cast<const Symbol*>(d.repr); }
inline const DataType* type_of(zolv_type t) { return static_cast<const DataType*>(t.repr); }
inline zolv_term mk_term(const Term* t) { return zolv_term{const_cast<Term*>(t)}; }
inline zolv_decl mk_decl(const Symbol* s) { return zolv_decl{const_cast<Symbol*>(s)}; }
inline zolv_type mk_type(const DataType* t) { return zolv_type{const_cast<DataType*>(t)}; }

// A check: 1, 0 or -1; after a satisfiable one with model generation the
// model is readable until the next change.
int solve_now(zolv_env_record* r);
// Gives the engine the preferred decision atoms.
void apply_preferred(zolv_env_record* r);

// Marks the record busy for the scope, and not reading (a nested read of
// the model computes, which may call the termination test).
struct BusyScope {
  explicit BusyScope(zolv_env_record* r) : r(r), busy(r->busy), reading(r->reading)
  {
    r->busy = true;
    r->reading = false;
  }
  ~BusyScope()
  {
    r->busy = busy;
    r->reading = reading;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  zolv_env_record* r;
  bool busy, reading;
};

struct ReadingScope {
  explicit ReadingScope(zolv_env_record* r) : r(r), reading(r->reading) { r->reading = true; }
  ~ReadingScope() { r->reading = reading; }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
  zolv_env_record* r;
  bool reading;
};

// A callback that changes its own environment would pull the model, the
// stack or the engine from under the check that called it.
inline void need_idle(const zolv_env_record* r)
{
  if (r->busy) throw Exception("the environment is inside a check: its callbacks may not change it");
}
inline void need_readable(const zolv_env_record* r)
{
  if (r->busy && !r->reading) throw Exception("the environment is inside a check: its model is not readable");
}

// Deletes the record and its environment (the term manager goes with the
// last environment that uses it).
void destroy_record(zolv_env_record* r) noexcept;

// The message of whatever the current catch block holds.
void store_current_error(zolv_env_record* r) noexcept;

class null_handle : public Exception {
 public:
  explicit null_handle(const char* what) : Exception(std::string("null ") + what + " handle") {}
};

// Entry points that take an environment: a null environment and every error
// give the failure value; errors keep their text in the record. Nothing
// crosses the C boundary.
template <class R, class F>
R guarded(zolv_env e, R fail, F&& body) noexcept
{
  zolv_env_record* r = rec(e);
  if (!r) return fail;
  R result = fail;
  try {
    result = body();
  } catch (...) {
    store_current_error(r);
    result = fail;
  }
  if (r->doomed && !r->busy) destroy_record(r);
  return result;
}

// Entry points without an environment: failure value, no text.
template <class R, class F>
R quiet(R fail, F&& body) noexcept
{
  try {
    return body();
  } catch (...) {
    return fail;
  }
}

inline const Term* need(const Term* t, const char* what = "term")
{
  if (!t) throw null_handle(what);
  return t;
}
inline const Term* need(zolv_term t) { return need(term_of(t)); }
inline const Symbol* need(zolv_decl d)
{
  if (!d.repr) throw null_handle("declaration");
  return decl_of(d);
}
inline const DataType* need(zolv_type t)
{
  if (!t.repr) throw null_handle("type");
  return type_of(t);
}

// A copy of text in memory from the C allocator ("malloc() failed").
char* copy_text(const std::string& text);
template <class T>
T* zolv_malloc(std::size_t n)
{
  try {
    return xmalloc<T>(n);
  } catch (const std::bad_alloc&) {
    throw Exception("malloc() failed");
  }
}

}  // namespace zolv::api
