// Symbol classification of contract traces, and the per-trace table.
#include "addons/kesto/trace_plugin/TraceKestoData.h"

#include <unordered_map>
#include <unordered_set>

#include "addons/virelda/hreltl/hreltl.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"

// Serves two ways of classifying: hybrid time looks symbols up in the two tables, discrete time
// asks the registered hook with kesto and user_defined. Those two pointers are borrowed, since
// destroying the data deletes only this struct.
struct TraceKestoData_TAG {
  std::unordered_map<node_ptr, node_ptr> types;  // flattened name to HRELTL type
  std::unordered_set<node_ptr> model_symbols;    // flattened
  // Separates "no problem was captured", where every symbol counts as a model symbol, from "a
  // problem without model symbols", where none does. An empty set alone could not tell them apart.
  bool have_model_symbols = false;
  node_ptr user_defined = nullptr;
  bool discrete = false;
  void *kesto = nullptr;
};

namespace {

// Shared by all environments and null until TraceKestoData_set_hooks runs, so both are tested
// before each call.
TraceKestoData_SpecOf s_spec_of = nullptr;
TraceKestoData_PortIsEvent s_is_event = nullptr;

// Keys the checks keep their problems under while they run.
const char *const k_built = "ekestocurrenthreltl";
const char *const k_checked = "ehreltlduringchecksatisfiability";
const char *const k_component = "ekestocurrentcomponent";
const char *const k_discrete = "kesto_discrete_time";

SymbTable_ptr symbols_of(TamrixEnv_ptr env)
{
  return TamrixEnv_has_value(env, ENV_SYMB_TABLE) ? SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE)) : nullptr;
}

// The tables compare nodes by address, so names are flattened before they become keys. Without a
// symbol table the name is kept as it stands.
node_ptr flat(SymbTable_ptr st, node_ptr name) { return st != nullptr ? Compile_FlattenSexp(st, name, nullptr) : name; }

// A name found in two of the lists is visited twice; both callers store into a map or set, so the
// repeat does no harm.
template <typename Fn>
void each_name(Hreltl_ptr h, const Fn &fn)
{
  for (node_ptr l : {Hreltl_get_state_vars(h), Hreltl_get_input_vars(h), Hreltl_get_frozen_vars(h),
                     Hreltl_get_defines(h)})
    for (; l != nullptr; l = cdr(l)) fn(car(l));
}

}  // namespace

TraceKestoData_ptr TraceKestoData_create(void) { return new TraceKestoData_TAG(); }
void TraceKestoData_destroy(TraceKestoData_ptr self) { delete self; }

node_ptr TraceKestoData_get_user_defined(TraceKestoData_ptr self) { return self->user_defined; }
void TraceKestoData_set_user_defined(TraceKestoData_ptr self, node_ptr component) { self->user_defined = component; }
void *TraceKestoData_get_kesto(TraceKestoData_ptr self) { return self->kesto; }
void TraceKestoData_set_kesto(TraceKestoData_ptr self, void *spec) { self->kesto = spec; }
bool TraceKestoData_is_discrete_time(TraceKestoData_ptr self) { return self->discrete; }
// Only the flag changes: tables filled earlier stay, and unsetting it brings the hybrid-time
// answers back.
void TraceKestoData_set_discrete_time(TraceKestoData_ptr self) { self->discrete = true; }
void TraceKestoData_unset_discrete_time(TraceKestoData_ptr self) { self->discrete = false; }

// Clears before the null test, so a null problem leaves no types and no symbol then counts as an
// event in hybrid time.
void TraceKestoData_flatten_type_hash(TraceKestoData_ptr self, TamrixEnv_ptr env, Hreltl_ptr built)
{
  self->types.clear();
  if (built == nullptr) return;
  SymbTable_ptr st = symbols_of(env);
  each_name(built, [&](node_ptr n) {
    node_ptr t = Hreltl_get_type(built, n);
    if (t != nullptr) self->types[flat(st, n)] = t;
  });
}

void TraceKestoData_flatten_model_symbol_set(TraceKestoData_ptr self, TamrixEnv_ptr env, Hreltl_ptr checked)
{
  self->model_symbols.clear();
  self->have_model_symbols = checked != nullptr;
  if (checked == nullptr) return;
  SymbTable_ptr st = symbols_of(env);
  // The symbols the check adds (time, steps) are in the lists but not
  // among the model symbols.
  each_name(checked, [&](node_ptr n) {
    if (Hreltl_is_symbol_model_symbol(checked, n)) self->model_symbols.insert(flat(st, n));
  });
}

// The set is consulted only in hybrid time with a captured problem; null data, as when the
// environment has no table, filters nothing out.
bool TraceKestoData_is_model_symbol(TraceKestoData_ptr self, node_ptr symbol)
{
  if (self == nullptr || self->discrete || !self->have_model_symbols) return true;
  return self->model_symbols.count(symbol) != 0;
}

bool TraceKestoData_is_symbol_event(TraceKestoData_ptr self, TamrixEnv_ptr env, node_ptr symbol)
{
  if (self == nullptr) return false;
  // If the hook, the specification or the component is absent the answer is false, so the text
  // explainer prints the symbol among the ports.
  if (self->discrete)
    return s_is_event != nullptr && self->kesto != nullptr && self->user_defined != nullptr &&
           s_is_event(self->kesto, self->user_defined, symbol);
  node_ptr t = TraceKestoData_get_symbol_type(self, env, symbol);
  return t != nullptr && node_get_type(t) == HRELTL_EVENT;
}

// The symbol must already be flattened, because it is looked up as given; the environment is not
// used.
node_ptr TraceKestoData_get_symbol_type(TraceKestoData_ptr self, TamrixEnv_ptr, node_ptr symbol)
{
  if (self == nullptr) return nullptr;
  auto it = self->types.find(symbol);
  return it != self->types.end() ? it->second : nullptr;
}

void TraceKestoData_set_hooks(TraceKestoData_SpecOf spec_of, TraceKestoData_PortIsEvent is_event)
{
  s_spec_of = spec_of;
  s_is_event = is_event;
}

TraceKestoData_ptr TraceKestoData_from_env(TamrixEnv_ptr env)
{
  TraceKestoData_ptr d = TraceKestoData_create();
  d->kesto = s_spec_of != nullptr ? s_spec_of(env) : nullptr;
  if (TamrixEnv_has_value(env, k_component)) d->user_defined = (node_ptr)TamrixEnv_get_value(env, k_component);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  // The option's value is read only once it is known to be registered; an unregistered option
  // means hybrid time. In discrete time both tables stay empty.
  if (OptsHandler_is_option_registered(opts, k_discrete) && OptsHandler_get_bool_option_value(opts, k_discrete)) {
    d->discrete = true;
  } else {
    TraceKestoData_flatten_type_hash(d, env, TamrixEnv_has_value(env, k_built) ? (Hreltl_ptr)TamrixEnv_get_value(env, k_built) : nullptr);
    TraceKestoData_flatten_model_symbol_set(
        d, env, TamrixEnv_has_value(env, k_checked) ? (Hreltl_ptr)TamrixEnv_get_value(env, k_checked) : nullptr);
  }
  return d;
}

// Trace numbers start at 1, and the cell is found by number, not by trace pointer. With an empty
// table and trace 3, two null cells are added first, then the new data is appended at index 2.
TraceKestoData_ptr TraceKestoData_of_trace(TamrixEnv_ptr env, Trace_ptr trace)
{
  if (!TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA)) return nullptr;
  array_t *table = (array_t *)TamrixEnv_get_value(env, ENV_KESTO_TRACE_DATA);
  const int id = Trace_get_id(trace);
  if (id <= 0) return nullptr;
  // Traces never printed leave empty cells: trace n stays at n - 1.
  while (array_size(table) < id - 1) array_insert_last(TraceKestoData_ptr, table, nullptr);
  // After the padding the cell either exists, perhaps still null, or is the very next one to
  // append.
  if (array_size(table) >= id) {
    TraceKestoData_ptr d = array_fetch(TraceKestoData_ptr, table, id - 1);
    if (d != nullptr) return d;
  }
  TraceKestoData_ptr d = TraceKestoData_from_env(env);
  // A null cell left by padding is filled in place, which keeps later traces at their indexes:
  // trace 2 in a table of 5 goes to index 1.
  if (array_size(table) >= id) array_insert(TraceKestoData_ptr, table, id - 1, d);
  else array_insert_last(TraceKestoData_ptr, table, d);
  return d;
}

void TraceKestoData_release_table(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_KESTO_TRACE_DATA)) return;
  array_t *table = (array_t *)TamrixEnv_remove_value(env, ENV_KESTO_TRACE_DATA);
  // Cells may be null for traces never asked for; deleting a null pointer does nothing.
  for (int i = 0; i < array_size(table); ++i) TraceKestoData_destroy(array_fetch(TraceKestoData_ptr, table, i));
  array_free(table);
}

void TraceKestoData_reset_table(TamrixEnv_ptr env)
{
  // The old table goes first: its entries are freed, and a new trace 1 cannot pick up the data
  // cached for an earlier trace 1.
  TraceKestoData_release_table(env);
  TamrixEnv_set_value(env, ENV_KESTO_TRACE_DATA, array_do_alloc(sizeof(TraceKestoData_ptr), 1));
}
