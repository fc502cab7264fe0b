// The symbol-table package: the environment's main table, the shared
// parameterless types and the caches of shared parameterised types.
#include "core/compile/symb_table/symb_table.h"

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/SymbType_private.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"

namespace {

// Fills an environment with its main symbol table and a set of shared type instances, and hands
// those instances out by key. Init stores the fixed types listed in one table plus four empty
// hashes; getters of fixed types only look up their key, while getters of parameterised types
// search a hash and create the type on a miss. A second request with the same parameters therefore
// returns the same pointer. All state sits in the environment, so init has to run before the
// getters, and quit releases the types before the nodes that serve as their bodies.
struct SharedType {
  const char *key;
  SymbTypeTag tag;
};

// Creation and release order of the shared instances.
const SharedType kShared[] = {
    {"symb_table_no_type", SYMB_TYPE_NONE},
    {"symb_table_statement_type", SYMB_TYPE_STATEMENT},
    {"symb_table_boolean_type", SYMB_TYPE_BOOLEAN},
    {"symb_table_pure_symbol_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_int_sym_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_pure_int_enum_type", SYMB_TYPE_ENUM},
    {"symb_table_integer_type", SYMB_TYPE_INTEGER},
    {"symb_table_real_type", SYMB_TYPE_REAL},
    {"symb_table_continuous_type", SYMB_TYPE_CONTINUOUS},
    {"symb_table_string_type", SYMB_TYPE_STRING},
    {"symb_table_boolean_set_type", SYMB_TYPE_SET_BOOL},
    {"symb_table_integer_set_type", SYMB_TYPE_SET_INT},
    {"symb_table_symbolic_set_type", SYMB_TYPE_SET_SYMB},
    {"symb_table_integer_symbolic_set_type", SYMB_TYPE_SET_INT_SYMB},
    {"symb_table_error_type", SYMB_TYPE_ERROR},
};

// The position is the contract: cache() is called with 0 for words, 1 for word arrays, 2 for
// bounded arrays and 3 for integer arrays. Reordering the names is harmless only if those calls
// change too, and a fifth entry also needs the array and loop in quit enlarged.
const char *const kCaches[] = {
    "symb_table_width_to_word_type_hash",
    "symb_table_widths_to_wordarray_type_hash",
    "symb_table_subtypes",
    "symb_table_intarray_subtypes",
};

// The representative value list of the shared enumerations: nodes of the
// package that live as long as the types.
const char *const kEnumValuesKey = "symb_table_enum_values_private";

SymbType_ptr get(TamrixEnv_ptr env, const char *key)
{
  return SYMB_TYPE(TamrixEnv_get_value(env, key));
}

hash_ptr cache(TamrixEnv_ptr env, int i)
{
  return static_cast<hash_ptr>(TamrixEnv_get_value(env, kCaches[i]));
}

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
}

// Callback for clear_assoc_and_free_entries: destroys the cached type, and by returning ST_DELETE
// has the entry dropped, so the hash is left without pointers to freed types.
enum st_retval release_cached(void *key, void *value, void *arg)
{
  (void)key;
  (void)arg;
  SymbType_destroy_memory_sharing_type(SYMB_TYPE(value));
  return ST_DELETE;
}

}  // namespace

// The options handler, logger, node manager and expression manager must already be in the
// environment, since all four are fetched from it here.
void SymbTablePkg_init(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  NodeMgr_ptr nodes = nodes_of(env);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));

  if (opt_verbose_level_gt(opts, 4))
    Logger_log(logger, "Instantiating the SymbTable instance within the given environment...\n");
  TamrixEnv_set_value(env, ENV_SYMB_TABLE, SymbTable_create(env));

  // The atom has no text and is made with NodeMgr_new_node, so it is private to this package. Both
  // the symbolic and the mixed list point at this one node, which is why quit frees it once only.
  node_ptr atom = NodeMgr_new_node(nodes, ATOM, nullptr, nullptr);
  node_ptr zero = ExprMgr_number(exprs, 0);
  node_ptr symb_values = NodeMgr_new_node(nodes, CONS, atom, nullptr);
  // A separate cell from int_values below, although both hold just zero. Quit frees each list cell
  // by cell, so sharing one cell between the two lists would free it twice.
  node_ptr int_zero = NodeMgr_new_node(nodes, CONS, zero, nullptr);
  node_ptr mixed_values = NodeMgr_new_node(nodes, CONS, atom, int_zero);
  node_ptr int_values = NodeMgr_new_node(nodes, CONS, zero, nullptr);
  // Kept so that quit can free the private nodes.
  node_ptr keep = NodeMgr_new_node(nodes, CONS, symb_values,
                                   NodeMgr_new_node(nodes, CONS, mixed_values, int_values));
  TamrixEnv_set_value(env, kEnumValuesKey, keep);

  // Must follow the order of the SYMB_TYPE_ENUM rows in kShared: the first such row takes the
  // symbolic list, the second the mixed one, the third the integer one. A fourth enum row would
  // read past the end of this array.
  node_ptr enum_values[] = {symb_values, mixed_values, int_values};
  int next_enum = 0;
  for (const SharedType &s : kShared) {
    node_ptr body = s.tag == SYMB_TYPE_ENUM ? enum_values[next_enum++] : nullptr;
    TamrixEnv_set_value(env, s.key, SymbType_create_memory_sharing_type(env, s.tag, body));
  }
  for (const char *key : kCaches) TamrixEnv_set_value(env, key, new_assoc());
}

void SymbTablePkg_quit(TamrixEnv_ptr env)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  NodeMgr_ptr nodes = nodes_of(env);

  // The caches leave the environment first, but the hashes and the types in them stay alive in
  // this local array until the table and the fixed types are gone.
  hash_ptr caches[4];
  for (int i = 0; i < 4; ++i) caches[i] = static_cast<hash_ptr>(TamrixEnv_remove_value(env, kCaches[i]));

  if (opt_verbose_level_gt(opts, 3)) Logger_log(logger, "Clearing the symbol table package...\n");

  SymbTable_ptr table = SYMB_TABLE(TamrixEnv_remove_value(env, ENV_SYMB_TABLE));
  if (opt_verbose_level_gt(opts, 4))
    Logger_log(logger, "Clearing the SymbTable instance in the given environment...\n");
  SymbTable_destroy(table);

  for (const SharedType &s : kShared)
    SymbType_destroy_memory_sharing_type(SYMB_TYPE(TamrixEnv_remove_value(env, s.key)));

  for (hash_ptr h : caches) {
    clear_assoc_and_free_entries(h, release_cached);
    free_assoc(h);
  }

  // Comes after the release of the types, because the enum types have these lists as their bodies.
  // The layout mirrors init: car is the symbolic list, then the mixed list, and the last cdr is
  // the integer list itself.
  node_ptr keep = static_cast<node_ptr>(TamrixEnv_remove_value(env, kEnumValuesKey));
  node_ptr symb_values = car(keep);
  node_ptr mixed_values = car(cdr(keep));
  node_ptr int_values = cdr(cdr(keep));
  // Each cell is freed only after its children have been read from it, so the order matters: the
  // atom before the list holding it, the tail of the mixed list before its head, and keep last.
  // The zero node came from the expression manager and is not freed here.
  NodeMgr_free_node(nodes, car(symb_values));  // the nameless atom
  NodeMgr_free_node(nodes, symb_values);
  NodeMgr_free_node(nodes, cdr(mixed_values));
  NodeMgr_free_node(nodes, mixed_values);
  NodeMgr_free_node(nodes, int_values);
  NodeMgr_free_node(nodes, cdr(keep));
  NodeMgr_free_node(nodes, keep);
}

// The getters below return the pointer stored by init and create nothing; the key has to match its
// kShared row letter by letter.
SymbType_ptr SymbTablePkg_no_type(TamrixEnv_ptr env) { return get(env, "symb_table_no_type"); }
SymbType_ptr SymbTablePkg_statement_type(TamrixEnv_ptr env) { return get(env, "symb_table_statement_type"); }
SymbType_ptr SymbTablePkg_boolean_type(TamrixEnv_ptr env) { return get(env, "symb_table_boolean_type"); }
// The key says "symbol" where the function says "symbolic"; the spelling in kShared is the one
// that counts.
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(TamrixEnv_ptr env) { return get(env, "symb_table_pure_symbol_enum_type"); }
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(TamrixEnv_ptr env) { return get(env, "symb_table_int_sym_enum_type"); }
SymbType_ptr SymbTablePkg_pure_int_enum_type(TamrixEnv_ptr env) { return get(env, "symb_table_pure_int_enum_type"); }
SymbType_ptr SymbTablePkg_integer_type(TamrixEnv_ptr env) { return get(env, "symb_table_integer_type"); }
SymbType_ptr SymbTablePkg_real_type(TamrixEnv_ptr env) { return get(env, "symb_table_real_type"); }
SymbType_ptr SymbTablePkg_continuous_type(TamrixEnv_ptr env) { return get(env, "symb_table_continuous_type"); }
SymbType_ptr SymbTablePkg_string_type(TamrixEnv_ptr env) { return get(env, "symb_table_string_type"); }
SymbType_ptr SymbTablePkg_boolean_set_type(TamrixEnv_ptr env) { return get(env, "symb_table_boolean_set_type"); }
SymbType_ptr SymbTablePkg_integer_set_type(TamrixEnv_ptr env) { return get(env, "symb_table_integer_set_type"); }
SymbType_ptr SymbTablePkg_symbolic_set_type(TamrixEnv_ptr env) { return get(env, "symb_table_symbolic_set_type"); }
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(TamrixEnv_ptr env) { return get(env, "symb_table_integer_symbolic_set_type"); }
SymbType_ptr SymbTablePkg_error_type(TamrixEnv_ptr env) { return get(env, "symb_table_error_type"); }

namespace {

// Finds or creates the word type of a width. For width 8 the unsigned type is stored under 8 and
// the signed one under -8, so one hash serves both.
SymbType_ptr word_type(TamrixEnv_ptr env, unsigned width, bool is_signed)
{
  hash_ptr h = cache(env, 0);
  // Signed widths are keyed by 2^32 - width, in the same hash.
  uint32_t key = is_signed ? (uint32_t)(0u - width) : width;
  node_ptr k = NODE_FROM_INT((int32_t)key);
  SymbType_ptr t = SYMB_TYPE(find_assoc(h, k));
  if (t == nullptr) {
    // The body holds the plain width for both signs; only the tag tells them apart. The width is
    // not range-checked here: TypeChecker_is_type_wellformed does that for declarations.
    node_ptr body = NodeMgr_find_node(nodes_of(env), NUMBER, NODE_FROM_INT((int)width), nullptr);
    t = SymbType_create_memory_sharing_type(
        env, is_signed ? SYMB_TYPE_SIGNED_WORD : SYMB_TYPE_UNSIGNED_WORD, body);
    insert_assoc(h, k, t);
  }
  return t;
}

}  // namespace

SymbType_ptr SymbTablePkg_unsigned_word_type(TamrixEnv_ptr env, unsigned width)
{
  return word_type(env, width, false);
}

SymbType_ptr SymbTablePkg_signed_word_type(TamrixEnv_ptr env, unsigned width)
{
  return word_type(env, width, true);
}

// One interned cell, the address width paired with the subtype, serves as both cache key and type
// body. The subtype is compared by address, so callers need to pass a shared instance to get the
// same array type back.
SymbType_ptr SymbTablePkg_wordarray_type(TamrixEnv_ptr env, int awidth, SymbType_ptr subtype)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // The right child is a type pointer cast to a node, so code walking the body must not treat it
  // as a real node.
  node_ptr key = NodeMgr_find_node(nodes, CONS,
                                   NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(awidth), nullptr),
                                   reinterpret_cast<node_ptr>(subtype));
  hash_ptr h = cache(env, 1);
  SymbType_ptr t = SYMB_TYPE(find_assoc(h, key));
  if (t == nullptr) {
    t = SymbType_create_memory_sharing_type(env, SYMB_TYPE_WORDARRAY, key);
    insert_assoc(h, key, t);
  }
  return t;
}

// Like the word array, the key cell doubles as the body, here with the subtype on the left and
// nothing on the right.
SymbType_ptr SymbTablePkg_intarray_type(TamrixEnv_ptr env, SymbType_ptr subtype)
{
  node_ptr key = NodeMgr_find_node(nodes_of(env), CONS, reinterpret_cast<node_ptr>(subtype), nullptr);
  hash_ptr h = cache(env, 3);
  SymbType_ptr t = SYMB_TYPE(find_assoc(h, key));
  if (t == nullptr) {
    t = SymbType_create_memory_sharing_type(env, SYMB_TYPE_INTARRAY, key);
    insert_assoc(h, key, t);
  }
  return t;
}

// Takes no environment because it reads it from the subtype. Bounds 0..3 and 1..4 over one subtype
// give two different types, although both have four elements.
SymbType_ptr SymbTablePkg_array_type(SymbType_ptr subtype, int lower_bound, int upper_bound)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(subtype));
  NodeMgr_ptr nodes = nodes_of(env);
  // The bounds go in as integers packed into node pointers, not as NUMBER nodes. This cell is used
  // here as the lookup key only; the type is built from the three arguments.
  node_ptr key = NodeMgr_find_node(
      nodes, CONS, reinterpret_cast<node_ptr>(subtype),
      NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(lower_bound), NODE_FROM_INT(upper_bound)));
  hash_ptr h = cache(env, 2);
  SymbType_ptr t = SYMB_TYPE(find_assoc(h, key));
  if (t == nullptr) {
    t = SymbType_create_memory_sharing_array_type(subtype, lower_bound, upper_bound);
    insert_assoc(h, key, t);
  }
  return t;
}
