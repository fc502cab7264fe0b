// Models through the exported interface: values and the model iterator read
// from the environment's model store (engine and theory values, the
// substitutions of preprocessing replayed), and diversification.
#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

using namespace zolv;
using namespace zolv::api;

namespace {

const char* const kNoModel = "model generation not enabled";

void need_model(zolv_env_record* r)
{
  need_readable(r);
  if (r->model->sat_stamp != r->model->stamp) throw Exception(kNoModel);
}

// The pairs are copied out of the store: the environment deletes its store
// at the next change, and an iterator must notice that instead of reading
// it.
void fill_entries(zolv_env_record* r, ModelStore::ModelIterator begin, ModelStore::ModelIterator end)
{
  ModelState& s = *r->model;
  s.entries.clear();
  for (; begin != end; ++begin) s.entries.push_back(*begin);
  s.built = true;
}

void build_entries(zolv_env_record* r)
{
  if (r->model->built) return;
  BusyScope busy(r);
  ModelStore::ModelIterator begin = r->env->model_begin();
  fill_entries(r, begin, r->env->model_end());
}

zolv_model_iterator_record* iter_of(zolv_model_iterator it) { return static_cast<zolv_model_iterator_record*>(it.repr); }

bool iterator_live(const zolv_model_iterator_record* it)
{
  return it && it->model->alive && it->model->stamp == it->stamp && it->model->sat_stamp == it->stamp;
}

// Hands each model of a diversification to the caller as an iterator that
// lives for the call; the caller may read model values meanwhile, but not
// change the environment.
class CModelFoundHook : public ModelFoundHook {
 public:
  CModelFoundHook(zolv_env_record* r, zolv_diversification_model_callback func, void* user_data)
      : r(r), func(func), user_data(user_data)
  {
  }
  ~CModelFoundHook() override = default;
  bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const override
  {
    changed(r);
    r->model->sat_stamp = r->model->stamp;
    fill_entries(r, begin, end);
    zolv_model_iterator_record it{r->model, r->model->stamp, 0};
    bool go;
    {
      ReadingScope reading(r);
      go = func(zolv_model_iterator{&it}, user_data) != 0;
    }
    // The environment blocks this model next: it is gone.
    if (go) changed(r);
    return go;
  }

 private:
  zolv_env_record* r;
  zolv_diversification_model_callback func;
  void* user_data;
};

}  // namespace

extern "C" {

zolv_term zolv_get_model_value(zolv_env e, zolv_term t)
{
  return guarded(e, zolv_term{nullptr}, [=] {
    zolv_env_record* r = rec(e);
    const Term* u = need(t);
    need_model(r);
    BusyScope busy(r);
    return mk_term(r->env->get_model_value(u));
  });
}

zolv_model_iterator zolv_create_model_iterator(zolv_env e)
{
  return guarded(e, zolv_model_iterator{nullptr}, [=] {
    zolv_env_record* r = rec(e);
    need_model(r);
    build_entries(r);
    return zolv_model_iterator{new zolv_model_iterator_record{r->model, r->model->stamp, 0}};
  });
}

int zolv_model_iterator_has_next(zolv_model_iterator it)
{
  zolv_model_iterator_record* i = iter_of(it);
  return iterator_live(i) && i->pos < i->model->entries.size();
}

int zolv_model_iterator_next(zolv_model_iterator it, zolv_term* out_term, zolv_term* out_value)
{
  zolv_model_iterator_record* i = iter_of(it);
  if (!zolv_model_iterator_has_next(it)) return -1;
  const auto& [term, value] = i->model->entries[i->pos++];
  if (out_term) *out_term = mk_term(term);
  if (out_value) *out_value = mk_term(value);
  return 0;
}

void zolv_destroy_model_iterator(zolv_model_iterator it) { delete iter_of(it); }

int zolv_solve_diversify(zolv_env e, zolv_term* terms, size_t n, zolv_diversification_model_callback func,
                         void* user_data)
{
  return guarded(e, -1, [=] {
    zolv_env_record* r = rec(e);
    need_idle(r);
    changed(r);
    if (!func) throw Exception("null diversification callback");
    if (n && !terms) throw Exception("null array of terms");
    std::vector<const Term*> watched;
    watched.reserve(n);
    for (size_t i = 0; i < n; ++i) watched.push_back(need(terms[i]));
    CModelFoundHook hook(r, func, user_data);
    BusyScope busy(r);
    try {
      apply_preferred(r);
      return r->env->diversify(hook, watched);
    } catch (...) {
      changed(r);
      throw;
    }
  });
}

}  // extern "C"
