// The Boolean encoding. An enumerative variable of n values becomes a
// balanced decision tree over b = bitlen(n-1) fresh bits: at bit k the
// values at odd positions go to the then-branch and those at even
// positions to the else-branch, so that the first value is the all-zero
// assignment. Instances of one environment share the Boolean layers they
// create and count their owners in the environment.
#include "core/enc/bool/BoolEnc.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc_private.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Committing a scalar layer finds or creates its companion Boolean layer, then encodes the scalar
// layer's variables one by one, declaring their bits there and recording the result in var2enc.
// The lookups read that hash: bit lists are collected from the stored encoding, masks are built
// from it on demand and cached in var2mask, and an assignment to bits is turned back into a value
// by walking it. Removing a layer undoes both hashes before the layer goes. The environment
// carries state common to the instances: an instance counter, the owner counts of Boolean layers
// and the cached Boolean-type node, set up by the first instance and dropped by the last.
const char kCounterKey[] = "bool_enc_counter";
const char kOwnedLayersKey[] = "bool_enc_owned_layers";
const char kBooleanTypeKey[] = "bool_enc_boolean_type";

TamrixEnv_ptr env_of(const BoolEnc_ptr self) { return EnvObject_get_environment(ENV_OBJECT(self)); }
SymbTable_ptr table_of(const BoolEnc_ptr self) { return BASE_ENC(self)->symb_table; }

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
}

ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }

OptsHandler_ptr opts_of(TamrixEnv_ptr env)
{
  return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
}

string_ptr intern(TamrixEnv_ptr env, const char *text)
{
  return UStringMgr_find_string(USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR)), text);
}

void log_node(TamrixEnv_ptr env, const char *format, node_ptr n)
{
  Logger_nlog(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)),
              MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), format, n);
}

// Owners of a Boolean layer among this environment's instances, keyed by
// the interned layer name.
hash_ptr owned_layers(TamrixEnv_ptr env)
{
  return static_cast<hash_ptr>(TamrixEnv_get_value(env, kOwnedLayersKey));
}

// An environment without the table counts as no owners. Callers take a result above 0 as the sign
// that a layer was made by an encoding and may be removed by one.
int owners_of(TamrixEnv_ptr env, const char *bool_layer)
{
  hash_ptr owned = owned_layers(env);
  if (owned == nullptr) return 0;
  return NODE_TO_INT(static_cast<node_ptr>(find_assoc(owned, intern(env, bool_layer))));
}

// The key is the interned text, so that equal names held in different buffers, such as the local
// string in bool_enc_deinit, reach the same entry. A count of 0 deletes the entry instead of
// storing it.
void set_owners(TamrixEnv_ptr env, const char *bool_layer, int count)
{
  hash_ptr owned = owned_layers(env);
  if (count > 0) insert_assoc(owned, intern(env, bool_layer), NODE_FROM_INT(count));
  else (void)remove_assoc(owned, intern(env, bool_layer));
}

// Encodings are compared with this node by pointer to tell Boolean variables and bits from encoded
// ones, so callers must all receive the same node; it is kept in the environment for that.
node_ptr boolean_type(TamrixEnv_ptr env)
{
  auto t = static_cast<node_ptr>(TamrixEnv_get_value(env, kBooleanTypeKey));
  if (t == nullptr) {
    t = NodeMgr_find_node(nodes_of(env), BOOLEAN, nullptr, nullptr);
    TamrixEnv_set_or_replace_value(env, kBooleanTypeKey, t);
  }
  return t;
}

// Number of binary digits of n, with 0 counted as one digit: 0 and 1 give 1, 4 gives 3, 7 gives 3
// and 8 gives 4.
int bit_length(long n)
{
  int b = 0;
  while (n > 0) {
    ++b;
    n >>= 1;
  }
  return b == 0 ? 1 : b;
}

std::vector<node_ptr> list_to_vector(node_ptr list)
{
  std::vector<node_ptr> v;
  for (node_ptr l = list; l != nullptr; l = cdr(l)) v.push_back(car(l));
  return v;
}

// An empty list answers false, so it is not mistaken for a pair of truth values.
bool only_truth_values(const std::vector<node_ptr> &values)
{
  for (node_ptr v : values) {
    if (node_get_type(v) != TRUE && node_get_type(v) != FALSE) return false;
  }
  return !values.empty();
}

// The tree of the values at bit index k. Its depth is the number of bits,
// at most about log2 of the number of values.
node_ptr set_encoding(const BoolEnc_ptr self, const std::vector<node_ptr> &values, node_ptr var, int k,
                      bool top, node_ptr values_list)
{
  // A single value ends the path at once, even when lower bit indices remain; those bits stay
  // untested on this path and mask_of later forces them to false.
  if (values.size() == 1) return values[0];
  TamrixEnv_ptr env = env_of(self);
  node_ptr cond;
  // A list of truth values is decided by the variable itself, so no bit is made for the first
  // test. The check is made at the root only; deeper levels use bits.
  if (top && (ExprMgr_is_boolean_range(exprs_of(env), values_list) || only_truth_values(values))) cond = var;
  else cond = BoolEnc_make_var_bit(self, var, k);
  std::vector<node_ptr> odd, even;
  // Five values a, b, c, d, e start at k = 2: b and d go to the then-branch, a, c and e to the
  // else-branch. At k = 1 the latter split into c against a and e, and bit 0 separates e from a.
  // So e is 001 and b is 1, 0 with bit 0 untested. With two or more values neither half is empty,
  // so the recursion does not meet an empty list.
  for (size_t i = 0; i < values.size(); ++i) (i % 2 == 1 ? odd : even).push_back(values[i]);
  node_ptr then_part = set_encoding(self, odd, var, k - 1, false, nullptr);
  node_ptr else_part = set_encoding(self, even, var, k - 1, false, nullptr);
  NodeMgr_ptr nodes = nodes_of(env);
  return NodeMgr_find_node(nodes, IFTHENELSE, NodeMgr_find_node(nodes, COLON, cond, then_part), else_part);
}

node_ptr values_encoding(const BoolEnc_ptr self, node_ptr values, node_ptr var)
{
  std::vector<node_ptr> v = list_to_vector(values);
  if (v.empty()) error_unreachable_code();
  // The index of the highest bit: five values give bit_length(4) - 1 = 2, so bits 2, 1 and 0 are
  // available. One value gives index 0, but no bit is made for it.
  return set_encoding(self, v, var, bit_length(static_cast<long>(v.size()) - 1) - 1, true, values);
}

// Appends the bits of e to a list the caller supplies, without clearing it. In a decision tree a
// condition comes before its branches, so the bits appear from the highest index down; mask_of
// depends on that order matching the order of the tests.
void collect_bits(const BoolEnc_ptr self, node_ptr e, NodeList_ptr bits)
{
  SymbTable_ptr table = table_of(self);
  node_ptr bool_type = boolean_type(env_of(self));
  // The else-branch is followed in the loop, the then-branch by recursion:
  // the recursion goes no deeper than the number of bits.
  while (e != nullptr) {
    switch (node_get_type(e)) {
      case IFTHENELSE: {
        node_ptr cond = car(car(e));
        // The same bit is tested in both subtrees of the level above, so it must be entered once
        // only.
        if (!NodeList_belongs_to(bits, cond)) NodeList_append(bits, cond);
        collect_bits(self, cdr(car(e)), bits);
        e = cdr(e);
        break;
      }
      case UNSIGNED_WORD:
      case SIGNED_WORD:
        for (node_ptr l = car(e); l != nullptr; l = cdr(l)) NodeList_append(bits, car(l));
        return;
      case NUMBER:
      case TRUE:
      case FALSE:
      case ATOM:
      case DOT:
        return;
      default:
        // The type node and declared constants are leaves without bits; a node of another kind
        // means that e is not an encoding.
        if (e == bool_type || SymbTable_is_symbol_constant(table, e)) return;
        error_unreachable_code();
    }
  }
}

// The mask of e over the bits from pos on.
node_ptr mask_of(const BoolEnc_ptr self, node_ptr e, const std::vector<node_ptr> &bits, size_t pos)
{
  TamrixEnv_ptr env = env_of(self);
  ExprMgr_ptr exprs = exprs_of(env);
  // Each bit has been decided on this path and it ended in a value, so the assignment is accepted.
  if (pos == bits.size()) return ExprMgr_true(exprs);
  node_ptr bit = bits[pos];
  // The path tests this bit, so both of its values may lead to a legal assignment and each branch
  // gets its own mask. In the five-value tree above this leaves exactly five of the eight
  // assignments, one for each value: b is accepted as 100 but not as 101.
  if (node_get_type(e) == IFTHENELSE && car(car(e)) == bit) {
    return ExprMgr_ite(exprs, bit, mask_of(self, cdr(car(e)), bits, pos + 1),
                       mask_of(self, cdr(e), bits, pos + 1), table_of(self));
  }
  // A bit the path does not test must be false.
  return ExprMgr_ite(exprs, bit, ExprMgr_false(exprs), mask_of(self, e, bits, pos + 1), table_of(self));
}

void declare_bit(const BoolEnc_ptr self, SymbLayer_ptr bool_layer, node_ptr var, node_ptr bit)
{
  SymbTable_ptr table = table_of(self);
  // The bit is already there when another instance sharing the Boolean layer declared it, or when
  // the condition of the tree is the variable itself. The entry in var2enc is still needed below,
  // because that hash belongs to this instance.
  if (!SymbTable_is_symbol_declared(table, bit)) {
    SymbType_ptr type = SymbType_create(env_of(self), SYMB_TYPE_BOOLEAN, nullptr);
    // The bit takes the kind of its variable, with frozen as the remaining case, so that it
    // changes over time in the same way as the variable does.
    if (SymbTable_is_symbol_input_var(table, var)) SymbLayer_declare_input_var(bool_layer, bit, type);
    else if (SymbTable_is_symbol_state_var(table, var)) SymbLayer_declare_state_var(bool_layer, bit, type);
    else SymbLayer_declare_frozen_var(bool_layer, bit, type);
  }
  insert_assoc(self->var2enc, bit, boolean_type(env_of(self)));
}

// Gives var its entry in var2enc. The Boolean layer must already exist, since the bits are
// declared into it here.
void encode_var(BoolEnc_ptr self, SymbLayer_ptr layer, SymbLayer_ptr bool_layer, node_ptr var)
{
  TamrixEnv_ptr env = env_of(self);
  SymbTable_ptr table = table_of(self);
  SymbType_ptr type = SymbTable_get_var_type(table, var);
  if (opt_verbose_level_gt(opts_of(env), 4)) log_node(env, "BoolEnc: encoding variable '%N'...\n", var);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: insert_assoc(self->var2enc, var, boolean_type(env)); break;
    case SYMB_TYPE_ENUM: {
      node_ptr values = SymbType_get_enum_type_values(type);
      // The values are declared as constants before the tree is walked, because collect_bits
      // accepts a leaf of a less common kind only if the symbol table knows it as a constant.
      for (node_ptr l = values; l != nullptr; l = cdr(l)) {
        if (SymbLayer_can_declare_constant(layer, car(l))) SymbLayer_declare_constant(layer, car(l));
      }
      node_ptr enc = values_encoding(self, values, var);
      NodeList_ptr bits = NodeList_create();
      collect_bits(self, enc, bits);
      for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
        declare_bit(self, bool_layer, var, NodeList_get_elem_at(bits, it));
      }
      NodeList_destroy(bits);
      // Must follow the loop over the bits. When the tree tests the variable itself, declare_bit
      // has just entered the Boolean type for it, and this line replaces that with the tree.
      insert_assoc(self->var2enc, var, enc);
      break;
    }
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const int width = SymbType_get_word_width(type);
      NodeMgr_ptr nodes = nodes_of(env);
      node_ptr list = nullptr;
      // Built from bit 0 up, so that the list reads from bit w-1 down.
      for (int i = 0; i < width; ++i) list = NodeMgr_find_node(nodes, CONS, BoolEnc_make_var_bit(self, var, i), list);
      for (node_ptr l = list; l != nullptr; l = cdr(l)) declare_bit(self, bool_layer, var, car(l));
      // Signed words get the same UNSIGNED_WORD node; the sign is not part of the encoding and has
      // to be read from the variable's type.
      insert_assoc(self->var2enc, var,
                   NodeMgr_find_node(nodes, UNSIGNED_WORD, list, ExprMgr_number(exprs_of(env), width)));
      break;
    }
    // These types get no entry, so a later lookup of such a variable finds no encoding and its bit
    // list is empty.
    case SYMB_TYPE_INTEGER:
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS:
    case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_ARRAY:
    case SYMB_TYPE_STRING:
    case SYMB_TYPE_INTARRAY:
      break;
    default: error_unreachable_code();
  }
}

// Returns a new list that the caller must destroy.
NodeList_ptr layer_vars(SymbLayer_ptr layer)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  return SymbLayer_iter_to_list(layer, iter);
}

// The scalar layer is committed first, then the Boolean layer is found or made and committed, and
// the variables are encoded last, when there is a layer to hold their bits.
void bool_enc_commit_layer(BaseEnc_ptr base, const char *layer_name)
{
  BoolEnc_ptr self = BOOL_ENC(base);
  TamrixEnv_ptr env = env_of(self);
  SymbTable_ptr table = table_of(self);
  if (opt_verbose_level_ge(opts_of(env), 3)) {
    Logger_log(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)), "BoolEnc committing layer '%s'\n", layer_name);
  }
  base_enc_commit_layer(base, layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(table, layer_name);

  const char *bool_name = BoolEnc_scalar_layer_to_bool_layer(self, layer_name);
  SymbLayer_ptr bool_layer = SymbTable_get_layer(table, bool_name);
  const int owners = owners_of(env, bool_name);
  // A layer made by another instance gains one owner, and a missing one is created with this
  // instance as its owner. A layer that exists without owners is used but not counted, so removal
  // and destruction leave it in the symbol table.
  if (bool_layer != nullptr && owners > 0) {
    set_owners(env, bool_name, owners + 1);
  } else if (bool_layer == nullptr) {
    bool_layer = SymbTable_create_layer(table, bool_name, SymbLayer_get_insert_policy(layer));
    set_owners(env, bool_name, 1);
  }
  // The base function is called directly: going through the overridden commit would treat the
  // Boolean layer as a scalar one and create a companion for it in turn.
  base_enc_commit_layer(base, bool_name);

  NodeList_ptr vars = layer_vars(layer);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    encode_var(self, layer, bool_layer, NodeList_get_elem_at(vars, it));
  }
  NodeList_destroy(vars);
}

// The entries of the variables are dropped first, while the layer can still list them and their
// types can still be looked up. Then both layers leave the encoding, and last the owner count
// decides whether the Boolean layer is removed from the symbol table.
void bool_enc_remove_layer(BaseEnc_ptr base, const char *layer_name)
{
  BoolEnc_ptr self = BOOL_ENC(base);
  TamrixEnv_ptr env = env_of(self);
  SymbTable_ptr table = table_of(self);
  SymbLayer_ptr layer = SymbTable_get_layer(table, layer_name);
  if (layer != nullptr) {
    NodeList_ptr vars = layer_vars(layer);
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr var = NodeList_get_elem_at(vars, it);
      SymbType_ptr type = SymbTable_get_var_type(table, var);
      switch (SymbType_get_tag(type)) {
        case SYMB_TYPE_BOOLEAN:
        case SYMB_TYPE_ENUM:
        case SYMB_TYPE_SIGNED_WORD:
        case SYMB_TYPE_UNSIGNED_WORD: {
          if (opt_verbose_level_gt(opts_of(env), 4)) {
            log_node(env, "BoolEnc: removing encoding of variable '%N'...\n", var);
          }
          auto enc = static_cast<node_ptr>(find_assoc(self->var2enc, var));
          // Only an encoding made of bits has further entries to drop. They are found by
          // collecting the bits again, so the variable's own entry must still be present here.
          if (enc != nullptr && enc != boolean_type(env)) {
            NodeList_ptr bits = NodeList_create();
            collect_bits(self, enc, bits);
            for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b); b = ListIter_get_next(b)) {
              (void)remove_assoc(self->var2enc, NodeList_get_elem_at(bits, b));
            }
            NodeList_destroy(bits);
          }
          (void)remove_assoc(self->var2enc, var);
          // The cached mask is built from the dropped tree, so keeping it would hand out a stale
          // mask if the variable were encoded again.
          if (SymbType_get_tag(type) == SYMB_TYPE_ENUM) (void)remove_assoc(self->var2mask, var);
          break;
        }
        case SYMB_TYPE_WORDARRAY:
          StreamMgr_print_error(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)),
                                "Unable to booleanize WordArrays.\n");
          break;
        case SYMB_TYPE_INTEGER:
        case SYMB_TYPE_REAL:
        case SYMB_TYPE_CONTINUOUS:
        case SYMB_TYPE_STRING:
        case SYMB_TYPE_INTARRAY:
        case SYMB_TYPE_ARRAY:
          break;
        default: error_unreachable_code();
      }
    }
    NodeList_destroy(vars);
  }

  const char *bool_name = BoolEnc_scalar_layer_to_bool_layer(self, layer_name);
  base_enc_remove_layer(base, layer_name);
  base_enc_remove_layer(base, bool_name);
  const int owners = owners_of(env, bool_name);
  if (owners > 0) {
    set_owners(env, bool_name, owners - 1);
    SymbLayer_ptr bool_layer = SymbTable_get_layer(table, bool_name);
    // The count read before the update was 1, so this instance was the last owner.
    if (owners == 1 && bool_layer != nullptr) SymbTable_remove_layer(table, bool_layer);
  }
}

// Installed as the finalizer that Object_destroy runs; the record's memory is released after its
// contents.
void bool_enc_finalize(Object_ptr object, void *)
{
  BoolEnc_ptr self = BOOL_ENC(object);
  bool_enc_deinit(self);
  MMfree(self);
}

}  // namespace

void bool_enc_init(BoolEnc_ptr self, SymbTable_ptr symb_table)
{
  base_enc_init(BASE_ENC(self), symb_table);
  TamrixEnv_ptr env = SymbTable_get_environment(symb_table);
  OBJECT(self)->finalize = bool_enc_finalize;
  BASE_ENC(self)->commit_layer = bool_enc_commit_layer;
  BASE_ENC(self)->remove_layer = bool_enc_remove_layer;
  if (TamrixEnv_has_value(env, kCounterKey)) {
    const intptr_t count = reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, kCounterKey));
    // The counter may be present with the value 0; an instance that starts from there is a first
    // one too and needs a new owner table.
    if (count == 0) TamrixEnv_set_or_replace_value(env, kOwnedLayersKey, new_assoc());
    TamrixEnv_set_or_replace_value(env, kCounterKey, reinterpret_cast<void *>(count + 1));
  } else {
    TamrixEnv_set_value(env, kCounterKey, reinterpret_cast<void *>(intptr_t{1}));
    TamrixEnv_set_or_replace_value(env, kOwnedLayersKey, new_assoc());
  }
  self->var2enc = new_assoc();
  self->var2mask = new_assoc();
}

// Gives up this instance's share of the common state. The layers are handled before
// base_enc_deinit, which takes down the list they are read from.
void bool_enc_deinit(BoolEnc_ptr self)
{
  // Both are fetched now because the counter is still to be updated after base_enc_deinit has
  // dismantled the base part of the record.
  TamrixEnv_ptr env = env_of(self);
  SymbTable_ptr table = table_of(self);
  free_assoc(self->var2enc);
  free_assoc(self->var2mask);
  self->var2enc = nullptr;
  self->var2mask = nullptr;

  // The Boolean layers this instance alone owns go with it.
  NodeList_ptr committed = BASE_ENC(self)->committed_layers;
  ListIter_ptr it = NodeList_get_first_iter(committed);
  while (!ListIter_is_end(it)) {
    SymbLayer_ptr layer = SYMB_LAYER(NodeList_get_elem_at(committed, it));
    // The successor is taken before the element may be removed from the list, after which the
    // current iterator can no longer be advanced.
    ListIter_ptr next = ListIter_get_next(it);
    const std::string name = SymbLayer_get_name(layer);
    const int owners = owners_of(env, name.c_str());
    if (owners == 1) {
      SymbLayer_removed_from_enc(layer);
      NodeList_remove_elem_at(committed, it);
      set_owners(env, name.c_str(), 0);
      // A layer listed twice is removed from the table once.
      if (!NodeList_belongs_to(committed, reinterpret_cast<node_ptr>(layer))) SymbTable_remove_layer(table, layer);
    } else if (owners > 1) {
      // Other instances still use the layer, so it stays in the symbol table with one owner fewer.
      set_owners(env, name.c_str(), owners - 1);
    }
    it = next;
  }
  base_enc_deinit(BASE_ENC(self));

  const intptr_t count = reinterpret_cast<intptr_t>(TamrixEnv_get_value(env, kCounterKey));
  // The last instance also clears the environment of the owner table and of the cached type node,
  // so that nothing made for the encodings stays behind.
  if (count <= 1) {
    hash_ptr owned = static_cast<hash_ptr>(TamrixEnv_remove_value(env, kOwnedLayersKey));
    if (owned != nullptr) free_assoc(owned);
    (void)TamrixEnv_remove_value(env, kCounterKey);
    if (TamrixEnv_has_value(env, kBooleanTypeKey)) (void)TamrixEnv_remove_value(env, kBooleanTypeKey);
  } else {
    TamrixEnv_set_or_replace_value(env, kCounterKey, reinterpret_cast<void *>(count - 1));
  }
}

BoolEnc_ptr BoolEnc_create(SymbTable_ptr symb_table)
{
  BoolEnc_ptr self = static_cast<BoolEnc_ptr>(MMalloc(sizeof(BoolEnc)));
  bool_enc_init(self, symb_table);
  return self;
}

void BoolEnc_destroy(BoolEnc_ptr self) { Object_destroy(OBJECT(self), nullptr); }

node_ptr BoolEnc_make_var_bit(const BoolEnc_ptr self, node_ptr var, int index)
{
  // The index is stored in the pointer field of the node. Equal arguments give the same node,
  // which is what lets bits serve as hash keys and be compared by pointer.
  return NodeMgr_find_node(nodes_of(env_of(self)), BIT, var, NODE_FROM_INT(index));
}

bool BoolEnc_is_var_bit(const BoolEnc_ptr, node_ptr node)
{
  return node != nullptr && node_get_type(node) == BIT;
}

node_ptr BoolEnc_get_scalar_var_from_bit(const BoolEnc_ptr, node_ptr bit) { return car(bit); }

int BoolEnc_get_index_from_bit(const BoolEnc_ptr, node_ptr bit) { return NODE_TO_INT(cdr(bit)); }

bool BoolEnc_is_bool_layer(const char *layer_name)
{
  static const size_t suffix = sizeof(BOOL_ENC_DEFAULT_LAYER_SUFFIX) - 1;
  // A null name is treated as empty and answers false. The bare suffix also answers false, since a
  // layer name must come before it: "model_bool" passes and "_bool" does not.
  const std::string name = layer_name != nullptr ? layer_name : "";
  return name.size() > suffix && name.compare(name.size() - suffix, suffix, BOOL_ENC_DEFAULT_LAYER_SUFFIX) == 0;
}

const char *BoolEnc_scalar_layer_to_bool_layer(const BoolEnc_ptr self, const char *layer_name)
{
  const std::string name = std::string(layer_name) + BOOL_ENC_DEFAULT_LAYER_SUFFIX;
  // The local string ends with this call, so the text of the interned copy is returned instead.
  return UStringMgr_get_string_text(intern(env_of(self), name.c_str()));
}

node_ptr BoolEnc_get_var_encoding(const BoolEnc_ptr self, node_ptr var)
{
  return static_cast<node_ptr>(find_assoc(self->var2enc, var));
}

bool BoolEnc_is_var_scalar(const BoolEnc_ptr self, node_ptr var)
{
  // A variable with no encoding at all answers true as well, because null differs from the type
  // node.
  return BoolEnc_get_var_encoding(self, var) != boolean_type(env_of(self));
}

NodeList_ptr BoolEnc_get_var_bits(const BoolEnc_ptr self, node_ptr var)
{
  NodeList_ptr bits = NodeList_create();
  node_ptr enc = BoolEnc_get_var_encoding(self, var);
  if (enc != nullptr) collect_bits(self, enc, bits);
  return bits;
}

node_ptr BoolEnc_get_var_mask(const BoolEnc_ptr self, node_ptr var)
{
  TamrixEnv_ptr env = env_of(self);
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  // Variables that are not enumerative are answered directly and leave no entry in the cache.
  if (type == nullptr || !SymbType_is_enum(type) || SymbType_is_boolean(type)) return ExprMgr_true(exprs_of(env));
  auto mask = static_cast<node_ptr>(find_assoc(self->var2mask, var));
  if (mask != nullptr) return mask;
  NodeList_ptr bits = BoolEnc_get_var_bits(self, var);
  std::vector<node_ptr> v;
  for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    v.push_back(NodeList_get_elem_at(bits, it));
  }
  NodeList_destroy(bits);
  mask = mask_of(self, BoolEnc_get_var_encoding(self, var), v, 0);
  insert_assoc(self->var2mask, var, mask);
  return mask;
}

// Builds a tree as for an enumerative variable, but over a new variable name, and leaves the
// declaration of the bits to the caller. *bits must already hold a set, since members are added to
// what it contains.
node_ptr BoolEnc_get_values_bool_encoding(const BoolEnc_ptr self, node_ptr values, Set_t *bits)
{
  node_ptr var = SymbTable_get_determinization_var_name(table_of(self));
  node_ptr enc = values_encoding(self, values, var);
  NodeList_ptr used = NodeList_create();
  collect_bits(self, enc, used);
  for (ListIter_ptr it = NodeList_get_first_iter(used); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    *bits = Set_AddMember(*bits, NodeList_get_elem_at(used, it));
  }
  NodeList_destroy(used);
  return enc;
}

// For an enumerative variable the tree is followed from the root to a leaf; for a word the bits
// are gathered into a number. Variables of other types stop at the end.
node_ptr BoolEnc_get_value_from_var_bits(const BoolEnc_ptr self, const BitValues_ptr bit_values)
{
  TamrixEnv_ptr env = env_of(self);
  node_ptr var = BitValues_get_scalar_var(bit_values);
  SymbType_ptr type = SymbTable_get_var_type(table_of(self), var);
  if (type != nullptr && SymbType_is_enum(type)) {
    node_ptr e = BoolEnc_get_var_encoding(self, var);
    for (;;) {
      switch (node_get_type(e)) {
        case IFTHENELSE: {
          node_ptr cond = car(car(e));
          if (!BoolEnc_is_var_bit(self, cond)) error_unreachable_code();
          const int value = BitValues_get(bit_values, BoolEnc_get_index_from_bit(self, cond));
          if (value < 0 || value > 2) error_unreachable_code();
          // A 0 takes the else-branch; 1 and don't care both take the then-branch. Bits that the
          // path does not test are not looked at.
          e = value == 0 ? cdr(e) : cdr(car(e));
          break;
        }
        case FALSE:
        case TRUE:
        case ATOM:
        case NUMBER:
        case DOT:
          return e;
        default: error_unreachable_code();
      }
    }
  }
  if (type != nullptr && SymbType_is_word(type)) {
    WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
    const int width = SymbType_get_word_width(type);
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, 0, width);
    WordNumber_ptr one = WordNumberMgr_integer_to_word_number(words, 1, width);
    NodeList_ptr bits = BitValues_get_bits(bit_values);
    for (ListIter_ptr it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      const int value = BitValues_get(bit_values, BoolEnc_get_index_from_bit(self, NodeList_get_elem_at(bits, it)));
      if (value < 0 || value > 2) error_unreachable_code();
      // The list runs from the highest bit down, so each step shifts what has been read and puts
      // the new bit lowest. With width 3 and the values 1, 0, don't care, w goes 1, 2, 5.
      w = WordNumberMgr_left_shift(words, w, 1);
      if (value != 0) w = WordNumberMgr_or(words, w, one);
    }
    // The stored encoding has the same shape for both kinds of word, so the type decides which
    // constant is made.
    return NodeMgr_find_node(nodes_of(env), SymbType_is_unsigned_word(type) ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD,
                             reinterpret_cast<node_ptr>(w), nullptr);
  }
  error_unreachable_code();
}
