// Models through the exported interface, read off the search engine's
// assignment: the values of Boolean terms, the model iterator and
// diversification. Values of theory terms come with the environment's
// model store; until then they are refused.
#include <algorithm>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/symboltag.h"

using namespace zolv;
using namespace zolv::api;

namespace {

const char* const kNoModel = "model generation not enabled";

void need_model(zolv_env_record* r)
{
  if (r->model->sat_stamp != r->model->stamp) throw Exception(kNoModel);
}

[[noreturn]] void not_boolean(const Term* t)
{
  throw Exception("model values are available for Boolean terms only: ") << t->to_shallow_str();
}

// The truth value of a Boolean term under the engine's assignment, walked
// without recursion. Atoms the engine knows take its values; a Boolean
// constant it does not know is constrained by nothing and is false.
bool evaluate(Environment* env, const Term* root)
{
  TermManager* m = env->get_term_manager();
  DpllSolver* dpll = env->get_dpll_solver();
  const DataType* B = m->get_bool_type();
  hsh::HashMap<const Term*, bool> value;
  std::vector<std::pair<const Term*, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    if (value.find(t) != value.end()) {
      stack.pop_back();
      continue;
    }
    if (t->symbol->get_output_type() != B) not_boolean(t);
    SymbolTag::tag tag = m->get_tag(t->symbol);
    bool connective = tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT ||
                      tag == SymbolTag::IFF || (tag == SymbolTag::ITE && t->get_arity() == 3);
    if (connective && !expanded) {
      stack.back().second = true;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), false});
      continue;
    }
    stack.pop_back();
    auto arg = [&](std::uint64_t i) { return value.find(t->get_child(i))->second; };
    bool v;
    if (t == m->make_true()) {
      v = true;
    } else if (t == m->make_false()) {
      v = false;
    } else if (tag == SymbolTag::AND) {
      v = arg(0) && arg(1);
    } else if (tag == SymbolTag::OR) {
      v = arg(0) || arg(1);
    } else if (tag == SymbolTag::NOT) {
      v = !arg(0);
    } else if (tag == SymbolTag::IFF) {
      v = arg(0) == arg(1);
    } else if (connective) {
      v = arg(0) ? arg(1) : arg(2);
    } else {
      int var = dpll->proxy_for_term(t);
      lbool x = var >= 0 ? dpll->get_model_value(var) : l_Undef;
      if (x != l_Undef)
        v = x == l_True;
      else if (m->is_constant(t->symbol))
        // A constant the engine never saw may still be fixed by the
        // formulas as asserted (top-level propagation replaces it before
        // the search): the model store knows its value.
        v = env->get_model_store() ? env->get_model_value(t) == m->make_true() : false;
      else
        throw Exception("no model value for the atom: ") << t->to_shallow_str();
    }
    value[t] = v;
  }
  return value.find(root)->second;
}

// The model's pairs: every declared constant of the asserted formulas, by
// symbol id, then term id.
void build_entries(zolv_env_record* r)
{
  ModelState& s = *r->model;
  if (s.built) return;
  Environment* env = r->env;
  TermManager* m = env->get_term_manager();
  std::vector<const Term*> formulas;
  env->get_asserted_formulas(formulas);
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> constants;
  std::vector<const Term*> stack(formulas.begin(), formulas.end());
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (m->is_constant(t->symbol)) {
      if (t->symbol->get_output_type() != m->get_bool_type()) not_boolean(t);
      constants.push_back(t);
    } else if (m->is_uninterpreted_function(t->symbol)) {
      not_boolean(t);
    }
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  std::sort(constants.begin(), constants.end(), [](const Term* a, const Term* b) {
    return a->symbol->id != b->symbol->id ? a->symbol->id < b->symbol->id : a->id < b->id;
  });
  s.entries.clear();
  for (const Term* c : constants) s.entries.push_back({c, evaluate(env, c) ? m->make_true() : m->make_false()});
  s.built = true;
}

zolv_model_iterator_record* iter_of(zolv_model_iterator it) { return static_cast<zolv_model_iterator_record*>(it.repr); }

bool iterator_live(const zolv_model_iterator_record* it)
{
  return it && it->model->alive && it->model->stamp == it->stamp && it->model->sat_stamp == it->stamp;
}

}  // namespace

extern "C" {

zolv_term zolv_get_model_value(zolv_env e, zolv_term t)
{
  return guarded(e, zolv_term{nullptr}, [=] {
    zolv_env_record* r = rec(e);
    const Term* u = need(t);
    need_model(r);
    TermManager* m = mgr_of(e);
    return mk_term(evaluate(r->env, u) ? m->make_true() : m->make_false());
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
    Environment* env = r->env;
    TermManager* m = env->get_term_manager();
    const Configuration& cfg = env->get_config();
    if (!func) throw Exception("null diversification callback");
    if (n && !terms) throw Exception("null array of terms");
    if (cfg.proof_generation) throw Exception("diversification is not compatible with proof generation");
    if (!cfg.model_generation && !cfg.bool_model_generation)
      throw Exception("model generation must be enabled for diversification");
    std::vector<const Term*> watched;
    for (size_t i = 0; i < n; ++i) watched.push_back(need(terms[i]));
    int count = 0, status;
    while ((status = solve_now(r)) == 1) {
      build_entries(r);
      zolv_model_iterator_record it{r->model, r->model->stamp, 0};
      ++count;
      if (!func(zolv_model_iterator{&it}, user_data)) return count;
      // Exclude this model's values of the terms.
      const Term* block = m->make_false();
      for (const Term* t : watched) {
        if (t->symbol->get_output_type() != m->get_bool_type()) not_boolean(t);
        block = m->make_or(block, evaluate(env, t) ? m->make_not(t) : t);
      }
      changed(r);
      env->assert_formula(block);
    }
    if (status != 0) throw Exception("diversification stopped: a check answered unknown");
    return count;
  });
}

}  // extern "C"
