// The frame of the exported interface: configurations, environments (own or
// sharing a sibling's term manager), the per-environment error text, the
// version text and the memory handed to callers.
#include "zolv/api/zolvane.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "zolv/api/apitracers.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/theory/fp/fpintervalinterpolator.h"

using namespace zolv;
using namespace zolv::api;

namespace zolv::api {

namespace {

void store_current_error(std::string& out) noexcept
{
  try {
    try {
      throw;
    } catch (const Exception& e) {
      out = e.get_msg();
    } catch (const std::bad_alloc&) {
      out = "out of memory";
    } catch (const std::exception& e) {
      out = e.what();
    } catch (...) {
      out = "unknown error";
    }
  } catch (...) {
    // No memory even for the text: keep what the record held.
  }
}

}  // namespace

void store_current_error(zolv_env_record* r) noexcept { store_current_error(r->last_error); }

void destroy_record(zolv_env_record* r) noexcept
{
  r->model->alive = false;
  changed(r);
  ManagerShare* share = r->share;
  // The owner's environment holds the term manager: it waits for the last
  // sibling, which destroys it after its own.
  if (r->env != share->owner) delete r->env;
  if (--share->users == 0) {
    delete share->owner;
    delete share;
  }
  delete r;
}

char* copy_text(const std::string& text)
{
  char* p = zolv_malloc<char>(text.size() + 1);
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

}  // namespace zolv::api

namespace {

zolv_config_record* cfg_rec(zolv_config c) { return static_cast<zolv_config_record*>(c.repr); }

zolv_config_record* new_config()
{
  auto* r = new zolv_config_record();
  try {
    r->setter.initialize_options();
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}

// Applies the configuration's settings to its record and makes the record
// of a new environment; the share block is the caller's to fill.
zolv_env_record* new_env_record(zolv_config cfg, TermManager* borrowed)
{
  zolv_config_record* c = cfg_rec(cfg);
  if (!c) return nullptr;
  c->setter.update_config(&c->config);
  set_api_tracer_factory(&make_api_tracer);
  fp::FpIntervalInterpolator::set_query_writer(&write_interpolation_query);
  auto* r = new zolv_env_record();
  try {
    r->env = borrowed ? new Environment(&c->config, borrowed) : new Environment(&c->config);
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}

// Environments are made from a configuration: there is no environment
// to keep the reason of a failure, the configuration keeps it.
template <class F>
zolv_env creating(zolv_config cfg, F&& body) noexcept
{
  try {
    return body();
  } catch (...) {
    if (zolv_config_record* c = cfg_rec(cfg)) store_current_error(c->last_error);
    return zolv_env{nullptr};
  }
}

}  // namespace

extern "C" {

zolv_config zolv_create_config(void)
{
  return quiet(zolv_config{nullptr}, [] { return zolv_config{new_config()}; });
}

zolv_config zolv_parse_config(const char* text)
{
  if (!text) return zolv_config{nullptr};
  return quiet(zolv_config{nullptr}, [text] {
    std::unique_ptr<zolv_config_record> r(new_config());
    std::istringstream in{std::string(text)};
    r->setter.load(in, 2);
    return zolv_config{r.release()};
  });
}

zolv_config zolv_parse_config_file(FILE* f)
{
  if (!f) return zolv_config{nullptr};
  return quiet(zolv_config{nullptr}, [f] {
    std::unique_ptr<zolv_config_record> r(new_config());
    std::string text;
    char buf[8192];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::istringstream in(text);
    r->setter.load(in, 2);
    return zolv_config{r.release()};
  });
}

zolv_config zolv_create_default_config(const char* logic)
{
  if (!logic) return zolv_config{nullptr};
  return quiet(zolv_config{nullptr}, [logic] {
    zolv_config_record* r = new_config();
    try {
      r->setter.load_default();
      r->setter.set_active_config(logic);
    } catch (...) {
      delete r;
      throw;
    }
    return zolv_config{r};
  });
}

int zolv_set_option(zolv_config cfg, const char* name, const char* value)
{
  zolv_config_record* r = cfg_rec(cfg);
  if (!r) return -1;
  if (!name || !value) {
    r->last_error = "zolv_set_option: null option name or value";
    return -1;
  }
  try {
    // The ranges are checked where a record is made from the options: a
    // record of this option alone, made now, refuses the value at the call
    // that gives it (and leaves the configuration as it was).
    CConfigurationSetter alone;
    alone.initialize_options();
    alone.set_option(name, value, 0);
    Configuration scratch;
    alone.update_config(&scratch);
    r->setter.set_option(name, value, 0);
    return 0;
  } catch (...) {
    std::string why;
    store_current_error(why);
    r->last_error = std::string("zolv_set_option: ") + why;
    return -1;
  }
}

void zolv_destroy_config(zolv_config cfg) { delete cfg_rec(cfg); }

zolv_env zolv_create_env(zolv_config cfg)
{
  return creating(cfg, [cfg] {
    zolv_env_record* r = new_env_record(cfg, nullptr);
    if (!r) return zolv_env{nullptr};
    try {
      r->share = new ManagerShare();
    } catch (...) {
      delete r->env;
      delete r;
      throw;
    }
    r->share->owner = r->env;
    r->share->users = 1;
    return zolv_env{r};
  });
}

zolv_env zolv_create_shared_env(zolv_config cfg, zolv_env sibling)
{
  zolv_env_record* s = rec(sibling);
  if (!s) return zolv_env{nullptr};
  return creating(cfg, [cfg, s] {
    zolv_env_record* r = new_env_record(cfg, s->env->get_term_manager());
    if (!r) return zolv_env{nullptr};
    r->share = s->share;
    ++r->share->users;
    return zolv_env{r};
  });
}

const char* zolv_config_last_error_message(zolv_config cfg)
{
  zolv_config_record* c = cfg_rec(cfg);
  return c ? c->last_error.c_str() : "";
}

void zolv_destroy_env(zolv_env e)
{
  zolv_env_record* r = rec(e);
  if (!r) return;
  if (r->busy)
    r->doomed = true;
  else
    destroy_record(r);
}


int zolv_reset_env(zolv_env e)
{
  return guarded(e, -1, [e] {
    need_idle(rec(e));
    changed(rec(e));
    env_of(e)->reset_assertions();
    return 0;
  });
}

int zolv_gc_env(zolv_env e, zolv_term* keep, size_t n)
{
  return guarded(e, -1, [=] {
    need_idle(rec(e));
    changed(rec(e));
    if (n && !keep) throw Exception("null array of terms to keep");
    hsh::HashSet<const Term*> set;
    for (size_t i = 0; i < n; ++i) set.insert(need(keep[i]));
    for (const Term* t : rec(e)->preferred) set.insert(t);
    // While other environments use the term manager their terms, symbols
    // and engines are not this one's to release: it only rebuilds itself
    // around its stack, as a sharing environment does.
    if (rec(e)->share->users > 1)
      env_of(e)->reset_after_interrupted();
    else
      env_of(e)->gc(set);
    return 0;
  });
}

const char* zolv_last_error_message(zolv_env e)
{
  zolv_env_record* r = rec(e);
  return r ? r->last_error.c_str() : "";
}

char* zolv_get_version(void)
{
  return quiet(static_cast<char*>(nullptr), [] { return copy_text(program_version()); });
}

void zolv_free(void* p) { std::free(p); }

}  // extern "C"
