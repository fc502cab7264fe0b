// The SMT encoder's life cycle, layers, per-frame declarations, assertion
// stack and the global encoder. Each (variable, frame) pair is declared once
// and found again through two hash indexes.
#include "addons/zolvane/enc/ZolvEnc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "addons/zolvane/enc/ZolvEnc_private.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/dependency/dependency.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/assoc.h"
#include "core/utils/array.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/node.h"

// These three are installed by zolv_enc_init in the slots of the base object, so ZolvEnc_destroy
// and the BaseEnc commit and remove calls reach them through those slots and not by name.
static void zolv_enc_finalize(Object_ptr object, void *dummy);
static void zolv_enc_commit_layer(BaseEnc_ptr base, const char *layer_name);
static void zolv_enc_remove_layer(BaseEnc_ptr base, const char *layer_name);

TamrixEnv_ptr zolv_enc_tenv(ZolvEnc_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
ErrorMgr_ptr zolv_enc_errmgr(ZolvEnc_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_ERROR_MANAGER));
}
SymbTable_ptr zolv_enc_st(ZolvEnc_ptr self) { return BaseEnc_get_symb_table(BASE_ENC(self)); }

// Returns a std::string so that callers can use the text inside a log call without owning
// anything. The buffer from sprint_node is released here, and a null result becomes an empty
// string.
std::string zolv_enc_print(ZolvEnc_ptr self, node_ptr n)
{
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_WFF_PRINTER));
  char *text = sprint_node(wff, n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

bool zolv_enc_verbose(ZolvEnc_ptr self, int level)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_OPTS_HANDLER));
  return opt_verbose_level_ge(opts, level);
}

static Logger_ptr logger_of(ZolvEnc_ptr self)
{
  return LOGGER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_LOGGER));
}

static StreamMgr_ptr streams_of(ZolvEnc_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_STREAM_MANAGER));
}

// ---- Creation --------------------------------------------------------------

static void set_option(zolv_config cfg, const char *name, const char *value)
{
  // The solver's option table holds every name set here; a refusal would be
  // a mismatch between the two, which creation then reports.
  (void)zolv_set_option(cfg, name, value);
}

// Runs in a fixed order: client base, solver configuration, solver environment, theories, then the
// function slots. The environment is created from the configuration, so each option has to be set
// before zolv_create_env.
static void zolv_enc_init(ZolvEnc_ptr self, BddEnc_ptr bdd_enc, bool interpolation, bool frozen_opt,
                          const ZolvEncOption *options)
{
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  // The symbol table and Boolean encoder come from bdd_enc and are borrowed. zolv_enc_finalize
  // does not destroy them, so they have to outlive this encoder.
  bool_enc_client_init(BOOL_ENC_CLIENT(self), BaseEnc_get_symb_table(BASE_ENC(bdd_enc)), bool_enc);
  self->bdd_enc = bdd_enc;
  self->bool_enc = bool_enc;

  self->config = zolv_create_config();
  set_option(self->config, "theory.bv.enabled", "true");
  set_option(self->config, "model_generation", "true");
  const char *trace = zolv_get_tracing_filename();
  if (trace != nullptr) {
    set_option(self->config, "debug.api_call_trace", "1");
    set_option(self->config, "debug.api_call_trace_filename", trace);
    // Clearing the name makes the trace a one-shot request: the first encoder created after the
    // name is set writes to that file, and a later encoder does not write over it. The clearing
    // follows the option call because that call still reads the name.
    zolv_set_tracing_filename(nullptr);
  }
  set_option(self->config, "theory.la.pure_equality_filtering", "true");
  set_option(self->config, "preprocessor.simplification", "1");
  if (interpolation) set_option(self->config, "interpolation", "true");
  // Caller options come after the defaults above. The list ends at an entry with a null name, and
  // a null list means no extra options.
  for (const ZolvEncOption *o = options; o != nullptr && o->name != nullptr; ++o)
    set_option(self->config, o->name, o->value);

  self->env = zolv_create_env(self->config);
  // The finalizer is not installed yet, so the teardown is done by hand in reverse order. The
  // error manager is fetched through bdd_enc before self is deleted, because nothing may be read
  // from self once the error is raised.
  if (ZOLV_ERROR_ENV(self->env)) {
    zolv_destroy_config(self->config);
    bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
    ErrorMgr_ptr errmgr = ERROR_MGR(TamrixEnv_get_value(EnvObject_get_environment(ENV_OBJECT(bdd_enc)),
                                                        ENV_ERROR_MANAGER));
    delete self;
    ErrorMgr_internal_error(errmgr, "the SMT solver environment could not be created");
  }
  // ZolvEnc_reset_assertions adds the same three theories in the same order after it resets the
  // environment. A change to this list has to be made there too.
  zolv_add_theory(self->env, 0);
  zolv_add_theory(self->env, 5);
  zolv_add_theory(self->env, 3);
  // Minus one means that no time step has been declared yet. It makes
  // ZolvEnc_allocates_vars_upto_time start at step 0 and ZolvEnc_terms_from_untimed_var return
  // null. Committing the first layer raises it to 1.
  self->max_time = -1;
  self->depth = 0;
  self->encodable = NodeList_create();

  OBJECT(self)->finalize = zolv_enc_finalize;
  BASE_ENC(self)->commit_layer = zolv_enc_commit_layer;
  BASE_ENC(self)->remove_layer = zolv_enc_remove_layer;

  // zolv_enc_tenv works from here on because the client base was initialised above. When the
  // option is not registered, native words default to enabled.
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_OPTS_HANDLER));
  self->native_words = OptsHandler_is_option_registered(opts, "zolv_native_word_support")
                           ? OptsHandler_get_bool_option_value(opts, "zolv_native_word_support")
                           : true;
  if (zolv_enc_verbose(self, 5))
    Logger_log(logger_of(self), "Native word support is %s\n", self->native_words ? "enabled" : "disabled");
  self->pending_det = nullptr;
  self->frozen_opt = frozen_opt;
  self->normaliser = nullptr;
  self->booleanizable_memo = new_assoc();
}

ZolvEnc_ptr ZolvEnc_create(BddEnc_ptr bdd_enc, bool frozen_var_optimization)
{
  return ZolvEnc_create_ext(bdd_enc, false, frozen_var_optimization, nullptr);
}

ZolvEnc_ptr ZolvEnc_create_ext(BddEnc_ptr bdd_enc, bool interpolation, bool frozen_var_optimization,
                               const ZolvEncOption *options)
{
  ZolvEnc_ptr self = new ZolvEnc_TAG();
  zolv_enc_init(self, bdd_enc, interpolation, frozen_var_optimization, options);
  return self;
}

void ZolvEnc_destroy(ZolvEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// Undoes creation. Layers made for determinisation go first, while the solver and both encoders
// still exist; the solver environment is destroyed before the configuration it was created from,
// and the client base is closed just before the memory is released.
static void zolv_enc_finalize(Object_ptr object, void *)
{
  ZolvEnc_ptr self = ZOLV_ENC(object);
  SymbTable_ptr st = zolv_enc_st(self);
  while (!self->det_layers.empty()) {
    SymbLayer_ptr layer = self->det_layers.back();
    self->det_layers.pop_back();
    // The name is copied because it is needed across several calls that remove the layer. Removal
    // reverses zolv_enc_flush_det_layer: this encoder first, then the Boolean encoder, which this
    // encoder still queries while dropping its variables, and last the symbol table.
    const std::string name = SymbLayer_get_name(layer);
    if (BaseEnc_layer_occurs(BASE_ENC(self), name.c_str())) BaseEnc_remove_layer(BASE_ENC(self), name.c_str());
    if (BaseEnc_layer_occurs(BASE_ENC(self->bool_enc), name.c_str()))
      BaseEnc_remove_layer(BASE_ENC(self->bool_enc), name.c_str());
    SymbTable_remove_layer(st, layer);
  }
  // A pending layer was never committed to an encoder, so removing it from the symbol table is
  // enough.
  if (self->pending_det != nullptr) SymbTable_remove_layer(st, self->pending_det);
  self->pending_det = nullptr;
  free_assoc(self->booleanizable_memo);
  if (self->normaliser != nullptr) PredicateNormaliser_destroy(self->normaliser);
  NodeList_destroy(self->encodable);
  zolv_destroy_env(self->env);
  zolv_destroy_config(self->config);
  bool_enc_client_deinit(BOOL_ENC_CLIENT(self));
  delete self;
}

// One slot for the whole process. Setting a hook replaces the previous one, and null turns it off.
static ZolvNewEncoderHook s_new_encoder_hook = nullptr;

// Builds an encoder that already holds the layers committed to the Boolean encoder, with the
// frozen variable optimisation switched on. The caller owns the result.
ZolvEnc_ptr zolv_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation, const ZolvEncOption *options)
{
  ZolvEnc_ptr self = ZolvEnc_create_ext(bdd_enc, interpolation, true, options);
  // A layer the encoder refuses abandons it: released on the way out.
  struct Release {
    ZolvEnc_ptr enc;
    ~Release()
    {
      if (enc != nullptr) ZolvEnc_destroy(enc);
    }
  } release{self};
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
  array_t *names = BaseEnc_get_committed_layer_names(BASE_ENC(bool_enc));
  // Copy the names first: committing may refresh the cached array.
  std::vector<std::string> list;
  for (int i = 0; i < names->num; ++i) list.emplace_back(array_fetch(const char *, names, i));
  // Layers that belong to the Boolean encoder itself are passed over. The bits of a scalar
  // variable are reached from the scalar, when ZolvEnc_get_encodable_vars expands it.
  for (const std::string &name : list)
    if (!BoolEnc_is_bool_layer(name.c_str())) BaseEnc_commit_layer(BASE_ENC(self), name.c_str());
  // Disarms the guard: from here the encoder belongs to the caller. The hook runs after this
  // point, so it sees an encoder with its layers in place.
  release.enc = nullptr;
  if (s_new_encoder_hook != nullptr) s_new_encoder_hook(self);
  return self;
}

void zolv_bmc_set_new_encoder_hook(ZolvNewEncoderHook hook) { s_new_encoder_hook = hook; }

ZolvEnc_ptr zolv_bmc_new_encoder(BddEnc_ptr bdd_enc) { return zolv_bmc_new_encoder_ext(bdd_enc, false, nullptr); }

// Entries made under another stamp may name symbols since removed or retyped.
static void proved_lemmas_check_stamp(ZolvEnc_ptr self)
{
  const uint64_t stamp = SymbTable_get_stamp(zolv_enc_st(self));
  if (self->proved_lemmas_stamp == stamp) return;
  self->proved_lemmas.clear();
  self->proved_lemmas_stamp = stamp;
}

// Null means that nothing is stored for the key under the current symbol table stamp. The stamp is
// checked on reading as well as on writing, so a change to the symbol table empties the cache at
// the next use.
node_ptr ZolvEnc_get_proved_lemma(ZolvEnc_ptr self, node_ptr key)
{
  proved_lemmas_check_stamp(self);
  const auto it = self->proved_lemmas.find(key);
  return it == self->proved_lemmas.end() ? nullptr : it->second;
}

void ZolvEnc_set_proved_lemma(ZolvEnc_ptr self, node_ptr key, node_ptr lemma)
{
  proved_lemmas_check_stamp(self);
  self->proved_lemmas[key] = lemma;
}

zolv_env ZolvEnc_get_environment(const ZolvEnc_ptr self) { return self->env; }
BddEnc_ptr ZolvEnc_get_bdd_enc(const ZolvEnc_ptr self) { return self->bdd_enc; }
int ZolvEnc_get_max_time(const ZolvEnc_ptr self) { return self->max_time; }
int ZolvEnc_get_backtrack_count(const ZolvEnc_ptr self) { return self->depth; }
bool ZolvEnc_get_native_word_support(const ZolvEnc_ptr self) { return self->native_words; }
// Affects how ZolvEnc_get_encodable_vars chooses from now on. Variables already declared keep the
// form they were declared in, whole words or bits.
void ZolvEnc_set_native_word_support(ZolvEnc_ptr self, bool value) { self->native_words = value; }
bool ZolvEnc_get_frozen_var_optimization(const ZolvEnc_ptr self) { return self->frozen_opt; }

// ---- Types -----------------------------------------------------------------

static const char *const kWrongType = "Wrong type, or not supported type";
static const char *const kBoolElement =
    "Boolean as element type for an array is not supported, use word[1] instead";

// For a word[4]-indexed array of word[2]-indexed arrays of word[8], the walk down leaves indexes
// as {bv 4, bv 2} and t as word[8]. Building back takes bv 2 first, giving array(bv 2, bv 8), then
// array(bv 4, that). A plain Boolean is accepted; only a Boolean array element is refused.
zolv_type zolv_enc_type_to_zolv(ZolvEnc_ptr self, SymbType_ptr type)
{
  // Array element types nest; walk down to the scalar element, then build
  // the array types back up.
  std::vector<zolv_type> indexes;
  SymbType_ptr t = type;
  for (;;) {
    if (SymbType_is_wordarray(t)) {
      indexes.push_back(zolv_get_bv_type(self->env, (size_t)SymbType_get_wordarray_awidth(t)));
      t = SymbType_get_wordarray_subtype(t);
    } else if (SymbType_is_intarray(t)) {
      indexes.push_back(zolv_get_integer_type(self->env));
      t = SymbType_get_intarray_subtype(t);
    } else {
      break;
    }
    // The solver has no arrays of Booleans: refused here, not met later as
    // a term without a type.
    if (SymbType_is_boolean(t)) ErrorMgr_rpterr(zolv_enc_errmgr(self), "%s", kBoolElement);
  }
  zolv_type r;
  if (SymbType_is_boolean(t))
    r = zolv_get_bool_type(self->env);
  else if (SymbType_is_integer(t))
    r = zolv_get_integer_type(self->env);
  else if (SymbType_is_real(t) || SymbType_is_continuous(t))
    r = zolv_get_rational_type(self->env);
  else if (SymbType_is_word(t))
    r = zolv_get_bv_type(self->env, (size_t)SymbType_get_word_width(t));
  else
    ErrorMgr_internal_error(zolv_enc_errmgr(self), "%s", kWrongType);
  // The innermost index was pushed last, so taking from the back wraps the element type from the
  // inside out.
  while (!indexes.empty()) {
    r = zolv_get_array_type(self->env, indexes.back(), r);
    indexes.pop_back();
  }
  return r;
}

// Does the same as zolv_enc_type_to_zolv for a type given as an expression node. The two array
// kinds differ in shape: a word array keeps its index width in car and its element type in cdr,
// while an integer array keeps its element type in car.
zolv_type zolv_enc_type_node_to_zolv(ZolvEnc_ptr self, node_ptr type)
{
  std::vector<zolv_type> indexes;
  node_ptr t = type;
  for (;;) {
    const int k = t != nullptr ? node_get_type(t) : 0;
    if (k == WORDARRAY_TYPE) {
      indexes.push_back(zolv_get_bv_type(self->env, (size_t)node_get_int(car(t))));
      t = cdr(t);
    } else if (k == INTARRAY_TYPE) {
      indexes.push_back(zolv_get_integer_type(self->env));
      t = car(t);
    } else {
      break;
    }
    if (t != nullptr && node_get_type(t) == BOOLEAN) ErrorMgr_rpterr(zolv_enc_errmgr(self), "%s", kBoolElement);
  }
  // A null node is read as kind 0 and ends in the default case. That case relies on the error call
  // not returning, since r holds no type there.
  zolv_type r{nullptr};
  switch (t != nullptr ? node_get_type(t) : 0) {
    case BOOLEAN: r = zolv_get_bool_type(self->env); break;
    case UNSIGNED_WORD:
    case SIGNED_WORD: r = zolv_get_bv_type(self->env, (size_t)node_get_int(car(t))); break;
    case INTEGER: r = zolv_get_integer_type(self->env); break;
    case REAL:
    case CONTINUOUS: r = zolv_get_rational_type(self->env); break;
    default: ErrorMgr_internal_error(zolv_enc_errmgr(self), "%s", kWrongType);
  }
  while (!indexes.empty()) {
    r = zolv_get_array_type(self->env, indexes.back(), r);
    indexes.pop_back();
  }
  return r;
}

// ---- Encodable variables and declarations ----------------------------------

NodeList_ptr ZolvEnc_get_encodable_vars(ZolvEnc_ptr self, NodeList_ptr vars)
{
  SymbTable_ptr st = zolv_enc_st(self);
  NodeList_ptr result = NodeList_create();
  // Two input variables can lead to the same entry, for instance a scalar and one of its own bits,
  // so membership is tested on what is added and not just on the input.
  std::unordered_map<node_ptr, bool> seen;
  auto add = [&](node_ptr v) {
    if (seen.emplace(v, true).second) NodeList_append(result, v);
  };
  auto add_bits = [&](node_ptr v) {
    NodeList_ptr bits = BoolEnc_get_var_bits(self->bool_enc, v);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it))
      add(NodeList_get_elem_at(bits, it));
    NodeList_destroy(bits);
  };
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (seen.count(v) != 0) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    if (SymbType_is_array(type)) continue;
    // With native words the solver receives the word itself. A bit of that word would be a second,
    // unconnected variable, so it is left out.
    if (self->native_words && BoolEnc_is_var_bit(self->bool_enc, v)) {
      node_ptr owner = BoolEnc_get_scalar_var_from_bit(self->bool_enc, v);
      if (SymbType_is_word(SymbTable_get_var_type(st, owner))) continue;
    }
    if (SymbType_is_word(type)) {
      if (self->native_words)
        add(v);
      else
        add_bits(v);
    } else if (SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_continuous(type) ||
               SymbType_is_intarray(type) || SymbType_is_wordarray(type) ||
               !BoolEnc_is_var_scalar(self->bool_enc, v)) {
      add(v);
    } else {
      add_bits(v);
    }
  }
  return result;
}

NodeList_ptr ZolvEnc_get_encodable_vars_st_iter(ZolvEnc_ptr self, SymbTableIterator iter)
{
  NodeList_ptr vars = SymbTable_iter_to_list(zolv_enc_st(self), iter);
  NodeList_ptr r = ZolvEnc_get_encodable_vars(self, vars);
  NodeList_destroy(vars);
  return r;
}

// Builds the solver name of one copy. x.y at step 3 gives x.y__AT3, while a[1] at step 2 needs
// quoting and gives "a[1]__AT2" with the quotes included. Double quotes in the text become colons,
// so they cannot end a quoted name early.
static std::string var_name_at_time(ZolvEnc_ptr self, node_ptr var, int t)
{
  std::string text = zolv_enc_print(self, var);
  bool quote = false;
  for (char &c : text) {
    if (c == '"') {
      c = ':';
      continue;
    }
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.';
    if (!plain) quote = true;
  }
  std::string name = quote ? "\"" : "";
  name += text + "__AT" + std::to_string(t);
  if (quote) name += "\"";
  return name;
}

// NodeMgr_find_node gives the same node for the same parts, so equal (variable, step) pairs have
// equal pointers. timed_index depends on this, as it is looked up by node pointer.
static node_ptr timed_key(ZolvEnc_ptr self, node_ptr var, int t)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, ATTIME, var, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(t), nullptr));
}

// Idempotent: a pair that is already declared is found and kept, so callers may loop over steps
// without checking.
void zolv_enc_declare_var_at_time(ZolvEnc_ptr self, node_ptr var, int t)
{
  SymbTable_ptr st = zolv_enc_st(self);
  // A frozen variable has the same value at every step, so one copy serves them all. With the
  // optimisation on, a request for step 3 is answered by the copy at step 0.
  // ZolvEnc_term_from_timed_var makes the same move, and the two must agree.
  if (self->frozen_opt && SymbTable_is_symbol_frozen_var(st, var)) t = 0;
  node_ptr key = timed_key(self, var, t);
  auto found = self->timed_index.find(key);
  if (found != self->timed_index.end()) {
    if (zolv_enc_verbose(self, 5)) {
      Logger_log(logger_of(self), "ZolvEnc: reusing variable '%s' zolvane id=%zu\n", zolv_enc_print(self, key).c_str(),
                 zolv_term_id(self->terms[found->second - 1]));
    }
    return;
  }
  const std::string name = var_name_at_time(self, var, t);
  zolv_type type = zolv_enc_type_to_zolv(self, SymbTable_get_var_type(st, var));
  zolv_decl d = zolv_declare_variable(self->env, name.c_str(), type);
  // A failed declaration is turned into a null term, so the single test below covers both a
  // refused declaration and a refused variable.
  zolv_term term = ZOLV_ERROR_DECL(d) ? zolv_term{nullptr} : zolv_make_variable(self->env, d);
  if (ZOLV_ERROR_TERM(term)) zolv_enc_maker_failed(self, var, "zolv_enc_declare_var_at_time");
  if (zolv_enc_verbose(self, 5))
    Logger_log(logger_of(self), "ZolvEnc: declaring variable '%s' (id = %zu)\n", name.c_str(), zolv_term_id(term));
  // terms and keys grow together and share positions. Both indexes store the position plus one:
  // the first variable sits at position 0 and is recorded as 1, which is why readers subtract 1.
  // Entries must not be erased or reordered, or the recorded positions would point to other
  // variables.
  self->terms.push_back(term);
  self->keys.push_back(key);
  self->timed_index[key] = self->terms.size();
  self->id_index[zolv_term_id(term)] = self->terms.size();
  if (zolv_enc_verbose(self, 5)) {
    Logger_log(logger_of(self), "ZolvEnc: added variable '%s' zolvane id=%zu\n", zolv_enc_print(self, key).c_str(),
               zolv_term_id(term));
  }
}

// The set guards the list, so a variable appears in the list once and keeps its place. The two
// must change together, as they do in zolv_enc_remove_layer.
void zolv_enc_add_encodable(ZolvEnc_ptr self, node_ptr var)
{
  if (self->encodable_set.emplace(var, true).second) NodeList_append(self->encodable, var);
}

static NodeList_ptr layer_vars(SymbLayer_ptr layer, unsigned mask)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, mask);
  return SymbLayer_iter_to_list(layer, iter);
}

// Declares the variables of a layer for the steps in use, then its functions. The Boolean encoder
// must already hold the layer, because finding the encodable variables may ask it for their bits.
static void zolv_enc_commit_layer(BaseEnc_ptr base, const char *layer_name)
{
  ZolvEnc_ptr self = ZOLV_ENC(base);
  SymbTable_ptr st = zolv_enc_st(self);
  if (zolv_enc_verbose(self, 5)) Logger_log(logger_of(self), "ZolvEnc committing layer '%s'\n", layer_name);
  bool_enc_client_commit_layer(base, layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
  NodeList_ptr vars = layer_vars(layer, STT_VAR);
  NodeList_ptr enc_vars = ZolvEnc_get_encodable_vars(self, vars);
  NodeList_destroy(vars);
  // Declaring can fail part way through, so the list is released by a destructor and not by a call
  // at the end.
  struct Release {
    NodeList_ptr list;
    ~Release() { NodeList_destroy(list); }
  } release{enc_vars};
  if (zolv_enc_verbose(self, 5)) {
    std::string list;
    for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it))
      list += zolv_enc_print(self, NodeList_get_elem_at(enc_vars, it)) + " ";
    Logger_log(logger_of(self), "ZolvEnc Encodable vars: %s\n", list.c_str());
  }
  // At least steps 0 and 1 exist once a layer is committed, enough for a current and a next state.
  // If the encoder already reaches step 4, the new variables get copies for 0 to 4, so they catch
  // up with those of earlier layers.
  if (self->max_time < 1) self->max_time = 1;
  for (int t = 0; t <= self->max_time; ++t)
    for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it))
      zolv_enc_declare_var_at_time(self, NodeList_get_elem_at(enc_vars, it), t);
  // Being on this list is what makes ZolvEnc_allocates_vars_upto_time declare the variables at
  // later steps.
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it))
    zolv_enc_add_encodable(self, NodeList_get_elem_at(enc_vars, it));

  NodeList_ptr funs = layer_vars(layer, STT_FUNCTION);
  for (ListIter_ptr it = NodeList_get_first_iter(funs); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr name = NodeList_get_elem_at(funs, it);
    NFunction_ptr fn = SymbType_get_nfunction_type(SymbTable_get_function_type(st, name));
    if (!NFunction_is_uninterpreted(fn))
      StreamMgr_print_error(streams_of(self), "Interpreted functions not supported yet\n");
    const std::string text = zolv_enc_print(self, name);
    SymbType_ptr ret = NFunction_get_return_type(fn);
    zolv_type rtype = zolv_enc_type_to_zolv(self, ret);
    std::vector<zolv_type> args;
    NodeList_ptr arg_types = NFunction_get_args(fn);
    for (ListIter_ptr a = NodeList_get_first_iter(arg_types); !ListIter_is_end(a); a = ListIter_get_next(a)) {
      SymbType_ptr at = SYMB_TYPE(NodeList_get_elem_at(arg_types, a));
      // A Boolean argument is not declared as Boolean: it is a 2-bit word when the function
      // returns a word and an integer otherwise. Code that builds a call to the function has to
      // convert the argument to match.
      if (SymbType_is_boolean(at))
        args.push_back(SymbType_is_word(ret) ? zolv_get_bv_type(self->env, 2) : zolv_get_integer_type(self->env));
      else
        args.push_back(zolv_enc_type_to_zolv(self, at));
    }
    if (zolv_enc_verbose(self, 5)) Logger_log(logger_of(self), "ZolvEnc: declaring NFunction '%s'\n", text.c_str());
    zolv_decl d = zolv_declare_uif(self->env, text.c_str(), rtype, (int)args.size(), args.data());
    if (ZOLV_ERROR_DECL(d)) zolv_enc_maker_failed(self, name, "zolv_enc_commit_layer");
    // Kept in both directions, from name to declaration and from declaration id back to name.
    self->functions[name] = d;
    self->function_names[zolv_decl_id(d)] = name;
  }
  NodeList_destroy(funs);
}

// Takes the layer's variables off the encodable list, so they are not declared at further steps.
// The variables are worked out before the base class lets go of the layer, and while the Boolean
// encoder can still give their bits.
static void zolv_enc_remove_layer(BaseEnc_ptr base, const char *layer_name)
{
  ZolvEnc_ptr self = ZOLV_ENC(base);
  SymbLayer_ptr layer = SymbTable_get_layer(zolv_enc_st(self), layer_name);
  NodeList_ptr vars = layer_vars(layer, STT_VAR);
  NodeList_ptr enc_vars = ZolvEnc_get_encodable_vars(self, vars);
  NodeList_destroy(vars);
  for (ListIter_ptr it = NodeList_get_first_iter(enc_vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(enc_vars, it);
    // A variable that is not in the set is not in the list either, so the search is skipped.
    if (self->encodable_set.erase(v) == 0) continue;
    ListIter_ptr at = NodeList_search(
        self->encodable, [](node_ptr e, void *arg) { return e == static_cast<node_ptr>(arg); }, v);
    if (at != nullptr && !ListIter_is_end(at)) NodeList_remove_elem_at(self->encodable, at);
  }
  NodeList_destroy(enc_vars);
  bool_enc_client_remove_layer(base, layer_name);
}

// Extends the declared range and never shrinks it. With max_time at 1, a call with 3 declares
// steps 2 and 3, and a call with 1 does nothing. max_time moves after the loop, so if a
// declaration fails, a later call covers the same steps again and reuses the copies already made.
void ZolvEnc_allocates_vars_upto_time(ZolvEnc_ptr self, int t)
{
  for (int k = self->max_time + 1; k <= t; ++k)
    for (ListIter_ptr it = NodeList_get_first_iter(self->encodable); !ListIter_is_end(it); it = ListIter_get_next(it))
      zolv_enc_declare_var_at_time(self, NodeList_get_elem_at(self->encodable, it), k);
  if (t > self->max_time) self->max_time = t;
}

// Looks up and does not declare. A null term means that the variable has no copy at that step, so
// the range must first be extended with ZolvEnc_allocates_vars_upto_time.
zolv_term ZolvEnc_term_from_timed_var(ZolvEnc_ptr self, node_ptr var, int t)
{
  if (self->frozen_opt && SymbTable_is_symbol_frozen_var(zolv_enc_st(self), var)) t = 0;
  auto found = self->timed_index.find(timed_key(self, var, t));
  if (found == self->timed_index.end()) return zolv_term{nullptr};
  return self->terms[found->second - 1];
}

// The reverse lookup, by solver term id. A term that was not declared as a variable here gives
// null and step -1. For a frozen variable under the optimisation the step is 0, whatever step was
// asked for when the term was obtained.
node_ptr ZolvEnc_timed_var_from_term(ZolvEnc_ptr self, zolv_term term, int *time)
{
  auto found = ZOLV_ERROR_TERM(term) ? self->id_index.end() : self->id_index.find(zolv_term_id(term));
  if (found == self->id_index.end()) {
    if (time != nullptr) *time = -1;
    return nullptr;
  }
  node_ptr key = self->keys[found->second - 1];
  if (time != nullptr) *time = node_get_int(cdr(key));
  return car(key);
}

// Slot t holds the copy at step t, or a null term where that pair was not declared. The array has
// max_time + 1 entries, comes from malloc, and the caller releases it with free. Null is returned
// when no step exists or memory runs out.
zolv_term *ZolvEnc_terms_from_untimed_var(ZolvEnc_ptr self, node_ptr var)
{
  if (self->max_time < 0) return nullptr;
  zolv_term *r = static_cast<zolv_term *>(std::malloc(sizeof(zolv_term) * (size_t)(self->max_time + 1)));
  if (r == nullptr) return nullptr;
  for (int t = 0; t <= self->max_time; ++t) {
    auto found = self->timed_index.find(timed_key(self, var, t));
    r[t] = found == self->timed_index.end() ? zolv_term{nullptr} : self->terms[found->second - 1];
  }
  return r;
}

node_ptr ZolvEnc_expr_to_timed_expr(ZolvEnc_ptr self, node_ptr expr, int t)
{
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_NODE_MGR));
  return NodeMgr_find_node(nodes, ATTIME, expr, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(t), nullptr));
}

node_ptr ZolvEnc_expr_to_untimed_expr(ZolvEnc_ptr self, node_ptr expr)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_EXPR_MANAGER));
  return ExprMgr_untimed(exprs, zolv_enc_st(self), expr);
}

node_ptr ZolvEnc_expr_to_untimed_expr_explicit_time(ZolvEnc_ptr self, node_ptr expr, int t)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_EXPR_MANAGER));
  return ExprMgr_untimed_explicit_time(exprs, zolv_enc_st(self), expr, t);
}

// Joins the expression with the Boolean encoder's mask of each variable it depends on. The mask is
// moved to where the variable is read: an expression over v and next(v) gets both mask(v) and
// next(mask(v)), and a variable at step 2 gets its mask at step 2. Constants are collected too but
// add nothing.
node_ptr ZolvEnc_get_expr_with_mask(ZolvEnc_ptr self, node_ptr expr)
{
  SymbTable_ptr st = zolv_enc_st(self);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_EXPR_MANAGER));
  Set_t deps = Formula_GetDependenciesByType(st, expr, nullptr, STT_CONSTANT | STT_VAR, true);
  node_ptr mask = ExprMgr_true(exprs);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr d = static_cast<node_ptr>(Set_GetMember(deps, it));
    const int k = node_get_type(d);
    if (k == ATTIME) {
      node_ptr m = BoolEnc_get_var_mask(self->bool_enc, car(d));
      mask = ExprMgr_and(exprs, mask, ExprMgr_attime(exprs, m, node_get_int(cdr(d)), st));
    } else if (k == NEXT) {
      mask = ExprMgr_and(exprs, mask, ExprMgr_next(exprs, BoolEnc_get_var_mask(self->bool_enc, car(d)), st));
    } else if (SymbTable_is_symbol_var(st, d)) {
      mask = ExprMgr_and(exprs, mask, BoolEnc_get_var_mask(self->bool_enc, d));
    }
  }
  Set_ReleaseSet(deps);
  return ExprMgr_and(exprs, expr, mask);
}

// ---- Determinisation layers ------------------------------------------------

SymbLayer_ptr zolv_enc_get_det_layer(ZolvEnc_ptr self)
{
  if (self->pending_det != nullptr) return self->pending_det;
  TamrixEnv_ptr env = zolv_enc_tenv(self);
  SymbTable_ptr st = zolv_enc_st(self);
  // The stored value is one more than the next number to try. With nothing stored, n is 1 and
  // ZOLV_determ_001 is made; 3 is then stored, so the next layer starts from 2. The counter lives
  // in the environment, so encoders sharing that environment share it.
  long n = TamrixEnv_has_value(env, ENV_ZOLV_DET_LAYER_NUM)
               ? (long)(intptr_t)TamrixEnv_get_value(env, ENV_ZOLV_DET_LAYER_NUM) - 1
               : 1;
  // Names grow with the number: no fixed buffer to overflow.
  auto name_of = [](long k) {
    std::string digits = std::to_string(k);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "ZOLV_determ_" + digits;
  };
  while (SymbTable_has_layer(st, name_of(n).c_str())) ++n;
  self->pending_det = SymbTable_create_layer(st, name_of(n).c_str(), SYMB_LAYER_POS_BOTTOM);
  TamrixEnv_set_or_replace_value(env, ENV_ZOLV_DET_LAYER_NUM, (void *)(intptr_t)(n + 2));
  return self->pending_det;
}

// Commits the pending layer, so that its variables get solver declarations. An empty layer stays
// pending and is used again, which avoids spending a layer and a number on nothing.
void zolv_enc_flush_det_layer(ZolvEnc_ptr self)
{
  SymbLayer_ptr layer = self->pending_det;
  if (layer == nullptr) return;
  if (SymbLayer_get_state_vars_num(layer) + SymbLayer_get_input_vars_num(layer) +
          SymbLayer_get_frozen_vars_num(layer) ==
      0)
    return;
  const std::string name = SymbLayer_get_name(layer);
  // The Boolean encoder goes first because committing here asks it for the bits of the layer's
  // scalars.
  BaseEnc_commit_layer(BASE_ENC(self->bool_enc), name.c_str());
  BaseEnc_commit_layer(BASE_ENC(self), name.c_str());
  self->det_layers.push_back(layer);
  self->pending_det = nullptr;
}

// ---- Assertion stack -------------------------------------------------------

void zolv_enc_maker_failed(ZolvEnc_ptr self, node_ptr expr, const char *where)
{
  StreamMgr_ptr streams = streams_of(self);
  MasterPrinter_ptr wff = MASTER_PRINTER(TamrixEnv_get_value(zolv_enc_tenv(self), ENV_WFF_PRINTER));
  StreamMgr_nprint_error(streams, wff,
                         "\nZolvEnc: expr_to_term failure.\nMay be related to the linked zolvane version\n"
                         "Expression was:\n%N\n",
                         expr);
  zolv_print_last_error(StreamMgr_get_error_stream(streams), self->env);
  // The solver refused its operands: abandon the operation, not the process.
  ErrorMgr_internal_error(zolv_enc_errmgr(self), "%s:%d:%s: reached invalid code", "addons/zolvane/enc/ZolvEnc",
                          __LINE__, where);
}

int ZolvEnc_assert_expr(ZolvEnc_ptr self, node_ptr expr) { return ZolvEnc_assert_term(self, ZolvEnc_expr_to_term(self, expr)); }

// Returns the solver's own result code without examining it, so testing it is left to the caller.
// The text form is built only at verbosity 6 and is released with the solver's own function, not
// with free.
int ZolvEnc_assert_term(ZolvEnc_ptr self, zolv_term t)
{
  if (zolv_enc_verbose(self, 6)) {
    char *text = zolv_term_repr(t);
    Logger_log(logger_of(self), "Asserted term:\n%s\n\n", text != nullptr ? text : "");
    zolv_free(text);
  }
  return zolv_assert_formula(self->env, t);
}

// Callers see just the two definite answers, ZOLV_SAT or ZOLV_UNSAT. Any other reply raises an
// error and does not return.
int ZolvEnc_solve(ZolvEnc_ptr self)
{
  const int r = zolv_solve(self->env);
  if (r == ZOLV_SAT || r == ZOLV_UNSAT) return r;
  ErrorMgr_internal_error(zolv_enc_errmgr(self), "%s:%d:%s: Solver replied UNKNOWN", "addons/zolvane/enc/ZolvEnc",
                          __LINE__, "ZolvEnc_solve");
}

// Logs the depth before the increment, while the pop logs it after the decrement, so a matching
// push and pop show the same number in the log.
void ZolvEnc_push_backtrack_point(ZolvEnc_ptr self)
{
  if (zolv_enc_verbose(self, 5))
    Logger_log(logger_of(self), "ZolvEnc: saving backtrack point (depth = %d)\n", self->depth);
  zolv_push_backtrack_point(self->env);
  ++self->depth;
}

void ZolvEnc_pop_backtrack_point(ZolvEnc_ptr self)
{
  // Tested before anything changes, so depth cannot go below zero and the solver is not asked for
  // a point it does not have.
  if (self->depth == 0) {
    ErrorMgr_internal_error(zolv_enc_errmgr(self), "%s:%d:%s: no backtrack point to restore",
                            "addons/zolvane/enc/ZolvEnc", __LINE__, "ZolvEnc_pop_backtrack_point");
  }
  --self->depth;
  zolv_pop_backtrack_point(self->env);
  if (zolv_enc_verbose(self, 5))
    Logger_log(logger_of(self), "ZolvEnc: restoring backtrack point (depth = %d)\n", self->depth);
}

void ZolvEnc_reset_assertions(ZolvEnc_ptr self)
{
  zolv_reset_env(self->env);
  zolv_add_theory(self->env, 0);
  zolv_add_theory(self->env, 5);
  zolv_add_theory(self->env, 3);
  // No backtrack point is counted after the reset, so pops that would have matched earlier pushes
  // must not follow it.
  self->depth = 0;
}

// ---- The global encoder ----------------------------------------------------

ZolvEnc_ptr Zolv_get_zolv_encoding(TamrixEnv_ptr env)
{
  return TamrixEnv_has_value(env, ENV_ZOLV_ENCODER) ? ZOLV_ENC(TamrixEnv_get_value(env, ENV_ZOLV_ENCODER))
                                                    : nullptr;
}

// Builds the new encoder before the old one is destroyed, so if building fails the environment
// still holds the old one. Pointers obtained earlier from Zolv_get_zolv_encoding are invalid once
// this returns.
void Zolv_init_zolv_encoding(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global zolvane encoding...\n");
  ZolvEnc_ptr enc = zolv_bmc_new_encoder(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)));
  // A second build replaces the first encoder, which nothing else holds.
  ZolvEnc_ptr old = ZOLV_ENC(TamrixEnv_set_or_replace_value(env, ENV_ZOLV_ENCODER, enc));
  if (old != nullptr && old != enc) ZolvEnc_destroy(old);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global zolvane encoding initialized.\n");
}

// Here the old encoder goes first, which leaves the environment slot empty for the plain set
// below. If creation then fails, the environment is left with no encoder. The returned pointer is
// owned by the environment, not by the caller.
ZolvEnc_ptr Zolv_init_zolv_encoding_with_itp_modelgen_proofgen(TamrixEnv_ptr env)
{
  Zolv_quit_encodings(env);
  static const ZolvEncOption opts[] = {{"model_generation", "true"},
                                       {"interpolation", "true"},
                                       {"proof_generation", "true"},
                                       {nullptr, nullptr}};
  ZolvEnc_ptr enc = zolv_bmc_new_encoder_ext(BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), true, opts);
  TamrixEnv_set_value(env, ENV_ZOLV_ENCODER, enc);
  return enc;
}

// Does nothing when no encoder is registered, so it can be called repeatedly. The value leaves the
// environment before it is destroyed, so the environment never offers an encoder that is already
// gone.
void Zolv_quit_encodings(TamrixEnv_ptr env)
{
  if (!TamrixEnv_has_value(env, ENV_ZOLV_ENCODER)) return;
  ZolvEnc_ptr enc = ZOLV_ENC(TamrixEnv_remove_value(env, ENV_ZOLV_ENCODER));
  if (enc != nullptr) ZolvEnc_destroy(enc);
}

// With 1 stored, the next search starts at ZOLV_determ_000 and moves past names still present in
// the symbol table.
void zolv_enc_reset_det_layers_counter(TamrixEnv_ptr env)
{
  TamrixEnv_set_or_replace_value(env, ENV_ZOLV_DET_LAYER_NUM, (void *)(intptr_t)1);
}
