// The symbol table: layers ordered by insertion policy, layer classes,
// triggers and handled memo hashes over one symbol cache, and copies.
#include "core/compile/symb_table/SymbTable.h"

#include "core/compile/symb_table/SymbTable_private.h"

#include <atomic>

#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/anonymizers/NodeAnonymizerBase.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"


namespace {

// Ties a set of symbol layers to one shared symbol cache and keeps them in an ordered list, a hash
// by name and named classes. Creating, renaming or removing a layer updates the structures that
// mention it, and such changes give the table a new stamp by which stale derived data can be
// recognised. Symbols are declared through the layers, while queries and triggers go straight to
// the cache. Handled hashes hang on those triggers, so they can follow symbol changes. A copy is a
// new table into which the symbols of each layer are declared again, less a blacklist and with
// names mapped if wanted.
Logger_ptr logger_of(SymbTable_ptr self)
{
  return LOGGER(TamrixEnv_get_value(SymbTable_get_environment(self), ENV_LOGGER));
}

ErrorMgr_ptr errors_of(SymbTable_ptr self)
{
  return ERROR_MGR(TamrixEnv_get_value(SymbTable_get_environment(self), ENV_ERROR_MANAGER));
}

bool verbose(SymbTable_ptr self, int level) { return opt_verbose_level_gt(self->options, level); }

// Equal texts give the same pointer, so hashes keyed by pointer can be searched by name. The cast
// only makes the string usable as a key; it is not a node to be walked.
node_ptr intern(SymbTable_ptr self, const char *text)
{
  return reinterpret_cast<node_ptr>(UStringMgr_find_string(self->strings, text));
}

// A null class name stands for the default class throughout the class functions; with no default
// set, that is an internal error.
const char *class_key_name(SymbTable_ptr self, const char *class_name)
{
  if (class_name != nullptr) return class_name;
  if (self->default_class == nullptr)
    ErrorMgr_internal_error(errors_of(self), "No default layers class has been set");
  return self->default_class;
}

// Null if the class was never created. A class without layers still gives its array, so null and
// empty mean different things.
array_t *find_class(SymbTable_ptr self, const char *class_name)
{
  return static_cast<array_t *>(find_assoc(self->classes, intern(self, class_key_name(self, class_name))));
}

// Compares texts, since the array holds its own copies of the names; -1 if absent.
int find_in_class(array_t *names, const char *layer_name)
{
  for (int i = 0; i < array_size(names); ++i)
    if (std::strcmp(array_fetch(char *, names, i), layer_name) == 0) return i;
  return -1;
}

// Frees the name and closes the gap, keeping the order: removing index 0 from a, b, c leaves b, c
// with num at 2. The index must be valid.
void remove_at(array_t *names, int i)
{
  FREE(array_fetch(char *, names, i));
  char **data = reinterpret_cast<char **>(names->space);
  for (int j = i + 1; j < array_size(names); ++j) data[j - 1] = data[j];
  --names->num;
}

// Reached through Object_destroy. The type checker and the layers go before the cache, and the
// handled hashes go after it, because the cache's triggers hold pointers to those hashes.
void finalize_table(Object_ptr object, void *arg)
{
  (void)arg;
  SymbTable_ptr self = SYMB_TABLE(object);
  free_assoc(self->simplification);
  TypeChecker_destroy(self->checker);
  // The hash frees neither the arrays nor the names in them, so the list of class keys is used to
  // reach each one.
  for (ListIter_ptr it = NodeList_get_first_iter(self->class_names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    array_t *names = static_cast<array_t *>(find_assoc(self->classes, NodeList_get_elem_at(self->class_names, it)));
    for (int i = 0; i < array_size(names); ++i) FREE(array_fetch(char *, names, i));
    array_free(names);
  }
  NodeList_destroy(self->class_names);
  free_assoc(self->classes);
  FREE(self->default_class);

  // The raw form is enough here: the whole cache goes next, so there is no need to take symbols
  // out of it layer by layer.
  for (ListIter_ptr it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    SymbLayer_destroy_raw(SYMB_LAYER(NodeList_get_elem_at(self->layers, it)));
  NodeList_destroy(self->layers);

  SymbCache_destroy(self->cache);
  free_assoc(self->categories);
  free_assoc(self->layers_by_name);
  ResolveSymbol_destroy(self->resolver);

  st_generator *gen = st_init_gen(self->handled);
  void *key;
  void *value;
  while (st_gen(gen, &key, &value)) {
    Pair_ptr pair = static_cast<Pair_ptr>(value);
    hash_ptr h = static_cast<hash_ptr>(Pair_get_first(pair));
    // The entries a hash owns (its release function says how) go with it.
    auto release = reinterpret_cast<SymbTableHashEntryRelease>(Pair_get_second(pair));
    if (release != nullptr) clear_assoc_and_free_entries(h, release);
    free_assoc(h);
    Pair_destroy(pair);
  }
  st_free_gen(gen);
  free_assoc(self->handled);

  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

}  // namespace

namespace {
// Shared by all tables: a stamp names one table in one state.
std::atomic<uint64_t> stamp_counter{0};
}  // namespace

// The increment is atomic, so two tables never draw the same stamp, even from different threads.
// The first stamp is 1, which leaves 0 free to mean none.
void SymbTable_touch(SymbTable_ptr self) { self->stamp = ++stamp_counter; }

// Compare for equality only. The same stamp means the same table with no touch in between; the
// distance between two stamps says nothing, as other tables draw from the same counter.
uint64_t SymbTable_get_stamp(const SymbTable_ptr self) { return self->stamp; }

// Builds an empty table with its own cache, type checker and resolver, taking the shared managers
// from the environment.
SymbTable_ptr SymbTable_create(TamrixEnv_ptr env)
{
  SymbTable_register_wff_readers();
  SymbTable_ptr self = ALLOC(struct SymbTable_TAG, 1);
  // Both name counters thus start at 0, and default_class is null, which class_key_name reads as
  // not set.
  std::memset(static_cast<void *>(self), 0, sizeof(*self));
  env_object_init(ENV_OBJECT(self), env);
  // Object_destroy finds the cleanup through this pointer.
  OBJECT(self)->finalize = finalize_table;
  self->options = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  self->streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  self->nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  self->printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
  self->strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  self->cache = SymbCache_create(self, env);
  self->categories = new_assoc();
  self->layers = NodeList_create();
  self->classes = new_assoc();
  self->class_names = NodeList_create();
  self->layers_by_name = new_assoc();
  self->checker = TypeChecker_create_with_default_checkers(self);
  self->simplification = new_assoc();
  self->resolver = ResolveSymbol_create();
  self->handled = new_assoc();
  SymbTable_touch(self);
  return self;
}

void SymbTable_destroy(SymbTable_ptr self) { Object_destroy(OBJECT(self), nullptr); }

TamrixEnv_ptr SymbTable_get_environment(const SymbTable_ptr self)
{
  return EnvObject_get_environment(ENV_OBJECT(self));
}

TypeChecker_ptr SymbTable_get_type_checker(const SymbTable_ptr self) { return self->checker; }
// This is the table's own list, not a copy; change it only by creating and removing layers.
NodeList_ptr SymbTable_get_layers(const SymbTable_ptr self) { return self->layers; }
hash_ptr SymbTable_get_simplification_hash(SymbTable_ptr self) { return self->simplification; }
SymbCache_ptr SymbTable_get_symb_cache(const SymbTable_ptr self) { return self->cache; }

// The table owns the new layer. Its place follows from the policy: with a top layer a and a bottom
// layer b listed, a new top layer c gives c, a, b, and a further bottom layer d gives c, a, b, d.
SymbLayer_ptr SymbTable_create_layer(SymbTable_ptr self, const char *name,
                                     SymbLayerInsertPolicy policy)
{
  // Declared outside the branch because name may point into it until the layer has made its own
  // copy.
  std::string generated;
  if (name == nullptr) {
    // Nameless layers become __TempLayer_0, __TempLayer_1 and so on, counted for each table.
    generated = "__TempLayer_" + std::to_string(self->temp_layer_counter++);
    name = generated.c_str();
  }
  // A second layer of the same name would hide the first one for good.
  if (SymbTable_get_layer(self, name) != nullptr)
    ErrorMgr_internal_error(errors_of(self), "SymbTable: a layer named '%s' already exists", name);

  SymbLayer_ptr layer = SymbLayer_create(name, policy, self->cache);
  // Looks for the first listed layer that the new one must precede.
  ListIter_ptr it = NodeList_get_first_iter(self->layers);
  for (; !ListIter_is_end(it); it = ListIter_get_next(it)) {
    bool before;
    ErrorMgr_ptr errors = errors_of(self);
    // A refused policy must not leak the layer just made.
    ERRMGR_TRY(errors) {
      before = SymbLayer_must_insert_before(layer, SYMB_LAYER(NodeList_get_elem_at(self->layers, it)));
    }
    ERRMGR_FAIL {
      SymbLayer_destroy_raw(layer);
      ErrorMgr_tamrix_exit(errors, 1);
    }
    if (before) break;
  }
  // No such layer was found, so the new one goes last.
  if (ListIter_is_end(it)) NodeList_append(self->layers, reinterpret_cast<node_ptr>(layer));
  else NodeList_insert_before(self->layers, it, reinterpret_cast<node_ptr>(layer));
  // The key is the interned text, not the layer's own string, which a rename frees.
  insert_assoc(self->layers_by_name, intern(self, SymbLayer_get_name(layer)), layer);
  SymbTable_touch(self);
  if (verbose(self, 3))
    Logger_log(logger_of(self), "SymbTable: created new layer '%s'\n", SymbLayer_get_name(layer));
  return layer;
}

// Destroys the layer and takes its symbols out of the table, so neither the pointer nor its name
// may be used afterwards.
void SymbTable_remove_layer(SymbTable_ptr self, SymbLayer_ptr layer)
{
  // This is the layer's own text, so each use of it has to come before SymbLayer_destroy.
  const char *name = SymbLayer_get_name(layer);
  if (verbose(self, 3)) Logger_log(logger_of(self), "SymbTable: destroying layer '%s'\n", name);
  // Classes refer to layers by name, and a layer may be in several, so each class is searched.
  for (ListIter_ptr it = NodeList_get_first_iter(self->class_names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    array_t *names = static_cast<array_t *>(find_assoc(self->classes, NodeList_get_elem_at(self->class_names, it)));
    int i = find_in_class(names, name);
    if (i >= 0) remove_at(names, i);
  }
  ListIter_ptr it = NodeList_get_first_iter(self->layers);
  while (!ListIter_is_end(it) && SYMB_LAYER(NodeList_get_elem_at(self->layers, it)) != layer)
    it = ListIter_get_next(it);
  if (ListIter_is_end(it)) return;
  NodeList_remove_elem_at(self->layers, it);
  // A null value reads as no layer in SymbTable_get_layer, which makes the name free for a new
  // layer.
  insert_assoc(self->layers_by_name, intern(self, name), nullptr);
  SymbLayer_destroy(layer);
  // Remembered results may rest on symbols that have just gone.
  clear_assoc(self->simplification);
  SymbTable_touch(self);
}

// Changes the name in the classes, the layer and the name hash; the layer's place in the list and
// its symbols are untouched. An unknown old name or a new name already in use is an internal
// error.
void SymbTable_rename_layer(SymbTable_ptr self, const char *old_name, const char *new_name)
{
  SymbLayer_ptr layer = SymbTable_get_layer(self, old_name);
  if (layer == nullptr)
    ErrorMgr_internal_error(errors_of(self), "SymbTable: no layer named '%s'", old_name);
  // Must come before the next test, which would otherwise find the layer itself and report its
  // name as taken.
  if (std::strcmp(old_name, new_name) == 0) return;
  if (SymbTable_get_layer(self, new_name) != nullptr)
    ErrorMgr_internal_error(errors_of(self), "SymbTable: a layer named '%s' already exists", new_name);
  std::string old_copy = old_name;  // old_name may be the layer's own text
  for (ListIter_ptr it = NodeList_get_first_iter(self->class_names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    array_t *names = static_cast<array_t *>(find_assoc(self->classes, NodeList_get_elem_at(self->class_names, it)));
    int i = find_in_class(names, old_copy.c_str());
    if (i < 0) continue;
    // Replaced at the same index, so the order of names within the class stays as it was.
    FREE(array_fetch(char *, names, i));
    array_insert(char *, names, i, util_strsav(new_name));
  }
  // Frees the layer's old text; from here on only old_copy can be relied on for the old name.
  SymbLayer_set_name(layer, new_name);
  insert_assoc(self->layers_by_name, intern(self, old_copy.c_str()), nullptr);
  insert_assoc(self->layers_by_name, intern(self, new_name), layer);
  SymbTable_touch(self);
  if (verbose(self, 3))
    Logger_log(logger_of(self), "SymbTable: renamed layer '%s' to '%s'\n", old_copy.c_str(), new_name);
}

// Null for a null name and for a name that is unknown, removed or renamed away.
SymbLayer_ptr SymbTable_get_layer(const SymbTable_ptr self, const char *name)
{
  if (name == nullptr) return nullptr;
  return SYMB_LAYER(find_assoc(self->layers_by_name, intern(self, name)));
}

bool SymbTable_has_layer(const SymbTable_ptr self, const char *name)
{
  return SymbTable_get_layer(self, name) != nullptr;
}

// Sets which class a null class name stands for from now on. It does not create that class, and
// layers already in a class stay where they are.
void SymbTable_set_default_layers_class_name(SymbTable_ptr self, const char *name)
{
  FREE(self->default_class);
  self->default_class = util_strsav(name);
  SymbTable_touch(self);
  if (name != nullptr && verbose(self, 3))
    Logger_log(logger_of(self), "SymbTable: default layers class set to '%s'\n", name);
}

const char *SymbTable_get_default_layers_class_name(const SymbTable_ptr self)
{
  return self->default_class;
}

// Returns the existing array if the class is there, so repeated calls do no harm. The array
// belongs to the table.
array_t *SymbTable_create_layer_class(SymbTable_ptr self, const char *class_name)
{
  node_ptr key = intern(self, class_key_name(self, class_name));
  array_t *names = static_cast<array_t *>(find_assoc(self->classes, key));
  if (names == nullptr) {
    names = array_do_alloc(sizeof(char *), 3);
    insert_assoc(self->classes, key, names);
    // This list gives the classes a fixed order and is the only way the other functions walk them.
    // A class missing here would be skipped when layers are renamed or removed and when the table
    // is freed.
    NodeList_append(self->class_names, key);
    SymbTable_touch(self);
  }
  return names;
}

// Creates the class if needed, and a name already in it is not added twice. Only the name is
// stored, so the layer need not exist yet.
void SymbTable_layer_add_to_class(SymbTable_ptr self, const char *layer_name, const char *class_name)
{
  array_t *names = SymbTable_create_layer_class(self, class_name);
  if (find_in_class(names, layer_name) >= 0) return;
  // The class keeps its own copy, which remove_at, a rename or the table's cleanup frees.
  array_insert_last(char *, names, util_strsav(layer_name));
  SymbTable_touch(self);
  if (verbose(self, 3)) {
    Logger_ptr logger = logger_of(self);
    Logger_log(logger, "SymbTable: Added layer '%s' to class ", layer_name);
    Logger_log(logger, "'%s'\n", class_key_name(self, class_name));
  }
}

// The class must exist, but a layer that is not in it is accepted quietly.
void SymbTable_layer_remove_from_class(SymbTable_ptr self, const char *layer_name,
                                       const char *class_name)
{
  array_t *names = find_class(self, class_name);
  if (names == nullptr) ErrorMgr_internal_error(errors_of(self), "SymbTable: no layer class '%s'", class_key_name(self, class_name));
  int i = find_in_class(names, layer_name);
  if (i >= 0) remove_at(names, i);
  SymbTable_touch(self);
}

// An unknown class is an internal error, not false; use SymbTable_layer_class_exists when in
// doubt.
bool SymbTable_is_layer_in_class(SymbTable_ptr self, const char *layer_name, const char *class_name)
{
  array_t *names = find_class(self, class_name);
  if (names == nullptr) ErrorMgr_internal_error(errors_of(self), "SymbTable: no layer class '%s'", class_key_name(self, class_name));
  return find_in_class(names, layer_name) >= 0;
}

// Searches the classes in order of creation and gives the first that lists the layer, or null.
const char *SymbTable_get_class_of_layer(const SymbTable_ptr self, const char *layer_name)
{
  for (ListIter_ptr it = NodeList_get_first_iter(self->class_names); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr key = NodeList_get_elem_at(self->class_names, it);
    array_t *names = static_cast<array_t *>(find_assoc(self->classes, key));
    if (find_in_class(names, layer_name) >= 0)
      return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(key));
  }
  return nullptr;
}

// Hands out the table's own array, which later additions and removals change. Null if the class
// was never created.
array_t *SymbTable_get_class_layer_names(SymbTable_ptr self, const char *class_name)
{
  return find_class(self, class_name);
}

bool SymbTable_layer_class_exists(SymbTable_ptr self, const char *class_name)
{
  return find_class(self, class_name) != nullptr;
}

void SymbTable_add_trigger(const SymbTable_ptr self, SymbTriggerCallback trigger,
                           SymbTriggerKind action, void *arg, bool must_free_arg)
{
  SymbCache_add_trigger(self->cache, trigger, action, arg, must_free_arg);
}

void SymbTable_remove_trigger(const SymbTable_ptr self, SymbTriggerCallback trigger,
                              SymbTriggerKind action)
{
  SymbCache_remove_trigger(self->cache, trigger, action);
}

// Finds or makes the hash filed under key. The first call fixes its functions and actions; later
// calls with the same key get the same hash and their other arguments are ignored. The table frees
// the hash, so callers must not.
hash_ptr SymbTable_get_handled_hash_ptr(SymbTable_ptr self, const char *key, ST_PFICPCP compare,
                                        ST_PFICPI hash, SymbTableHashEntryRelease release,
                                        SymbTriggerCallback add_action,
                                        SymbTriggerCallback remove_action,
                                        SymbTriggerCallback redeclare_action)
{
  node_ptr k = intern(self, key);
  Pair_ptr pair = static_cast<Pair_ptr>(find_assoc(self->handled, k));
  if (pair != nullptr) return static_cast<hash_ptr>(Pair_get_first(pair));
  // If only one of the two functions is given, the usual assoc function fills in for the other.
  hash_ptr h = (compare != nullptr || hash != nullptr)
                   ? new_assoc_with_params(compare != nullptr ? compare : assoc_neq_fun,
                                           hash != nullptr ? hash : assoc_hash_fun)
                   : new_assoc();
  // The release function is stored beside the hash because the table's cleanup needs it to free
  // the entries.
  insert_assoc(self->handled, k, Pair_create(h, reinterpret_cast<void *>(release)));
  // The flag is false because the hash belongs to the table, not to the trigger.
  if (add_action != nullptr) SymbCache_add_trigger(self->cache, add_action, ST_TRIGGER_SYMBOL_ADD, h, false);
  if (remove_action != nullptr) {
    // The remove action gets this record as its argument, while the add and redeclare actions get
    // the hash itself. Emptying the hash also takes its release function, so a remove action has
    // to cast arg to the record type.
    auto *record = ALLOC(SymbTableHandledRemoveRecord, 1);
    record->hash = h;
    record->release = release;
    // True here: the record is made for this trigger alone and is to be freed with it.
    SymbCache_add_trigger(self->cache, remove_action, ST_TRIGGER_SYMBOL_REMOVE, record, true);
  }
  if (redeclare_action != nullptr)
    SymbCache_add_trigger(self->cache, redeclare_action, ST_TRIGGER_SYMBOL_REDECLARE, h, false);
  return h;
}

// Ready-made remove action for SymbTable_get_handled_hash_ptr. It empties the whole hash whichever
// symbol went, because nothing tells which entries were built from that symbol.
void SymbTable_clear_handled_remove_action_hash(SymbTable_ptr table, node_ptr sym,
                                                SymbTriggerKind action, void *arg)
{
  (void)table;
  (void)sym;
  (void)action;
  auto *record = static_cast<SymbTableHandledRemoveRecord *>(arg);
  // Removing many symbols in a row does the clearing once and then leaves here.
  if (record->hash->num_entries == 0) return;
  if (record->release != nullptr) clear_assoc_and_free_entries(record->hash, record->release);
  else clear_assoc(record->hash);
}

// Each call reuses the table's one resolver, so take what you need from the result before
// resolving another symbol, and do not destroy it.
ResolveSymbol_ptr SymbTable_resolve_symbol(SymbTable_ptr self, node_ptr expr, node_ptr context)
{
  ResolveSymbol_resolve(self->resolver, self, expr, context);
  return self->resolver;
}

namespace {

// Declares the values of an enumeration as constants of the target layer; other types need
// nothing.
void copy_enum_values(SymbTable_ptr source, SymbLayer_ptr layer, NodeMgr_ptr nodes, SymbType_ptr type)
{
  if (!SymbType_is_enum(type)) return;
  // The values form a list: car is one value, cdr the rest, and null ends it.
  for (node_ptr it = SymbType_get_enum_type_values(type); it != nullptr; it = cdr(it)) {
    node_ptr v = car(it);
    // A value that is a DOT expression is resolved against the source table to get its full name;
    // any other is looked up as an atom.
    node_ptr name = node_get_type(v) == DOT
                        ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(source, v, nullptr))
                        : NodeMgr_find_atom(nodes, v);
    // Enumerations may share values: after {a, b}, copying {b, c} into the same layer declares
    // only c.
    if (SymbLayer_can_declare_constant(layer, name)) SymbLayer_declare_constant(layer, name);
  }
}

}  // namespace

namespace {

// The copy and the anonymised copy share one walk; with an anonymiser
// every declared name (and the values of enumerations) is mapped.
SymbTable_ptr copy_table(SymbTable_ptr self, Set_t blacklist, NodeAnonymizerBase_ptr anonymizer)
{
  TamrixEnv_ptr env = SymbTable_get_environment(self);
  // The new table shares the environment but has its own cache. Triggers, handled hashes and
  // remembered simplifications of the source are not carried over.
  SymbTable_ptr copy = SymbTable_create(env);
  SymbTable_set_default_layers_class_name(copy, self->default_class);
  // Without an anonymiser names pass through unchanged.
  auto rename = [anonymizer](node_ptr name) {
    return anonymizer == nullptr ? name : NodeAnonymizerBase_map_expr(anonymizer, name);
  };
  for (ListIter_ptr it = NodeList_get_first_iter(self->layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr src = SYMB_LAYER(NodeList_get_elem_at(self->layers, it));
    SymbLayer_ptr dst = SymbTable_create_layer(copy, SymbLayer_get_name(src),
                                               SymbLayer_get_insert_policy(src));
    const char *cls = SymbTable_get_class_of_layer(self, SymbLayer_get_name(src));
    if (cls != nullptr) SymbTable_layer_add_to_class(copy, SymbLayer_get_name(dst), cls);

    SymbLayerIterator li;
    for (SymbLayer_gen_iter(src, &li, STT_ALL); !SymbLayer_iter_is_end(src, &li);
         SymbLayer_iter_next(src, &li)) {
      node_ptr sym = SymbLayer_iter_get_symbol(src, &li);
      // The blacklist is compared with the source name, before any mapping.
      if (Set_IsMember(blacklist, sym)) continue;
      SymbCache_ptr c = self->cache;
      node_ptr name = rename(sym);
      if (SymbCache_is_symbol_var(c, sym)) {
        SymbType_ptr type = SymbCache_get_var_type(c, sym);
        SymbType_ptr t;
        // The value list is mapped once and used for both the constants and the new type, so the
        // two agree on the names.
        if (anonymizer != nullptr && SymbType_is_enum(type)) {
          node_ptr values = NodeAnonymizerBase_map_expr(anonymizer, SymbType_get_enum_type_values(type));
          for (node_ptr v = values; v != nullptr; v = cdr(v))
            if (SymbLayer_can_declare_constant(dst, car(v))) SymbLayer_declare_constant(dst, car(v));
          t = SymbType_create(env, SYMB_TYPE_ENUM, values);
        }
        else {
          if (anonymizer == nullptr) copy_enum_values(self, dst, self->nodes, type);
          // Each table owns the types of its symbols, so the copy needs its own; a shared one
          // would be freed twice.
          t = SymbType_copy(type);
        }
        if (SymbCache_is_symbol_state_var(c, sym)) SymbLayer_declare_state_var(dst, name, t);
        else if (SymbCache_is_symbol_frozen_var(c, sym)) SymbLayer_declare_frozen_var(dst, name, t);
        else SymbLayer_declare_input_var(dst, name, t);
      }
      else if (SymbCache_is_symbol_constant(c, sym)) {
        // The constant may already be there, declared with an enumeration variable met earlier in
        // the layer.
        if (SymbLayer_can_declare_constant(dst, name)) SymbLayer_declare_constant(dst, name);
      }
      else if (SymbCache_is_symbol_variable_array(c, sym)) {
        SymbLayer_declare_variable_array(dst, name, SymbType_copy(SymbCache_get_variable_array_type(c, sym)));
      }
      else if (SymbCache_is_symbol_array_define(c, sym)) {
        // The body is fetched through the flattening call and then declared without a context,
        // unlike the plain defines below, which keep body and context as they are.
        node_ptr body = SymbTable_get_array_define_flatten_body(self, sym);
        Flatten_remove_symbol_info(env, sym);
        SymbLayer_declare_array_define(dst, name, nullptr, body);
      }
      else if (SymbCache_is_symbol_define(c, sym)) {
        Flatten_remove_symbol_info(env, sym);
        SymbLayer_declare_define(dst, name, SymbCache_get_define_context(c, sym),
                                 SymbCache_get_define_body(c, sym));
      }
      else if (SymbCache_is_symbol_parameter(c, sym)) {
        SymbLayer_declare_parameter(dst, name, SymbCache_get_actual_parameter_context(c, sym),
                                    SymbCache_get_actual_parameter(c, sym));
      }
      else if (SymbCache_is_symbol_function(c, sym)) {
        SymbLayer_declare_function(dst, name, SymbCache_get_function_context(c, sym),
                                   SymbType_copy(SymbCache_get_function_type(c, sym)));
      }
    }
  }
  return copy;
}

}  // namespace

// The source keeps its layers and symbols. The result is a separate table that the caller destroys
// with SymbTable_destroy.
SymbTable_ptr SymbTable_copy(SymbTable_ptr self, Set_t blacklist)
{
  return copy_table(self, blacklist, nullptr);
}

SymbTable_ptr SymbTable_anonymize(SymbTable_ptr self, Set_t blacklist, NodeAnonymizerBase_ptr anonymizer)
{
  return copy_table(self, blacklist, anonymizer);
}

namespace {

// Shared by all tables, so that no name is generated twice in one run.
int fresh_name_counter = 0;

// Builds a name with no context, a DOT node with a null left side, so that it can be looked up in
// the cache like a declared name.
node_ptr plain_name(SymbTable_ptr self, const std::string &text)
{
  TamrixEnv_ptr env = SymbTable_get_environment(self);
  return NodeMgr_find_node(self->nodes, DOT, nullptr, sym_intern(env, text.c_str()));
}

}  // namespace

// Tries prefix plus counter until the name is free: with prefix x and the counter at 5 it tries
// x5, then x6 if x5 is declared. The name is only returned, not declared, but since the counter
// has moved on, a second call gives a different one anyway.
node_ptr SymbTable_get_fresh_symbol_name(SymbTable_ptr self, const char *prefix)
{
  // The text grows with the prefix: no fixed buffer to overflow.
  std::string base = prefix != nullptr ? prefix : "__fresh_var_";
  for (;;) {
    node_ptr name = plain_name(self, base + std::to_string(fresh_name_counter++));
    if (!SymbCache_is_symbol_declared(self->cache, name)) return name;
  }
}

// Works like the fresh names, starting at __det_0, but the counter belongs to the table, so two
// tables may give the same name.
node_ptr SymbTable_get_determinization_var_name(SymbTable_ptr self)
{
  for (;;) {
    node_ptr name = plain_name(self, "__det_" + std::to_string(self->det_counter++));
    if (!SymbCache_is_symbol_declared(self->cache, name)) return name;
  }
}

// These queries cover the whole table, whichever layer holds the symbol; for a single layer use
// SymbLayer_is_symbol_in_layer.
bool SymbTable_is_symbol_declared(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_declared(self->cache, name); }
bool SymbTable_is_symbol_var(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_var(self->cache, name); }
bool SymbTable_is_symbol_state_var(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_state_var(self->cache, name); }
bool SymbTable_is_symbol_input_var(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_input_var(self->cache, name); }
bool SymbTable_is_symbol_frozen_var(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_frozen_var(self->cache, name); }
bool SymbTable_is_symbol_constant(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_constant(self->cache, name); }
bool SymbTable_is_symbol_define(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_define(self->cache, name); }
bool SymbTable_is_symbol_array_define(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_array_define(self->cache, name); }
bool SymbTable_is_symbol_parameter(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_parameter(self->cache, name); }
bool SymbTable_is_symbol_function(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_function(self->cache, name); }
bool SymbTable_is_symbol_variable_array(const SymbTable_ptr self, node_ptr name) { return SymbCache_is_symbol_variable_array(self->cache, name); }
// The type returned still belongs to the table and must not be destroyed by the caller.
SymbType_ptr SymbTable_get_var_type(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_var_type(self->cache, name); }
SymbType_ptr SymbTable_get_variable_array_type(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_variable_array_type(self->cache, name); }
// The body comes as it was declared, so read it together with the context from
// SymbTable_get_define_context.
node_ptr SymbTable_get_define_body(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_define_body(self->cache, name); }
node_ptr SymbTable_get_define_context(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_define_context(self->cache, name); }
node_ptr SymbTable_get_array_define_body(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_array_define_body(self->cache, name); }
node_ptr SymbTable_get_array_define_context(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_array_define_context(self->cache, name); }
node_ptr SymbTable_get_actual_parameter(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_actual_parameter(self->cache, name); }
node_ptr SymbTable_get_actual_parameter_context(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_actual_parameter_context(self->cache, name); }
node_ptr SymbTable_get_function_context(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_function_context(self->cache, name); }
SymbType_ptr SymbTable_get_function_type(const SymbTable_ptr self, node_ptr name) { return SymbCache_get_function_type(self->cache, name); }
// Asks the cache for its own count instead of adding up the layers.
uint32_t SymbTable_get_symbols_num(const SymbTable_ptr self) { return SymbCache_get_symbols_num(self->cache); }
