// Symbol types: creation, copy and destruction, predicates, the shared
// representatives, common types and conversions, printing and sizes.
#include "core/compile/symb_table/SymbType.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/NFunction.h"
#include "core/compile/symb_table/SymbType_private.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/WordNumberMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// Each type is a tag plus a body node whose layout depends on the tag: an enum wraps its value
// list, a word holds its width, an array holds element and bounds, and a function stores its
// record cast to a node. Creation funnels into alloc_type, which installs the finalize and copy
// hooks and records whether the instance is owned or shared. Ownership steers destruction:
// SymbType_destroy leaves shared instances alone, and SymbType_destroy_memory_sharing_type
// releases them. The conversion functions test sameness mostly by pointer, so they suit shared
// representatives from SymbType_make_memory_shared, while SymbType_equals compares structure.
static_assert(WORDARRAY_TYPE == 248 && INTARRAY_TYPE == 252,
              "type-declaration node codes");

namespace {

// These values are stored as the node type of an enum's wrapper cell and also index the names
// table in print_to, so renumbering them means reordering that table too.
enum EnumKind { ENUM_PURE_INT = 0, ENUM_PURE_SYMBOLIC = 1, ENUM_INT_SYMBOLIC = 2 };

NodeMgr_ptr nodes_of(TamrixEnv_ptr env)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
}

// A type carries its environment, which is how functions that take only a type reach the node
// manager and the shared instances.
TamrixEnv_ptr env_of(const SymbType_ptr t)
{
  return EnvObject_get_environment(ENV_OBJECT(t));
}

void symb_type_finalize(Object_ptr object, void *arg);

Object_ptr symb_type_copy(const Object_ptr object)
{
  return OBJECT(SymbType_copy(SYMB_TYPE(object)));
}

// Stores the body as given, without checking that it fits the tag. The accessors later read it by
// tag, so a wrong pairing shows up only there, as a misread node.
SymbType_ptr alloc_type(TamrixEnv_ptr env, int tag, node_ptr body, bool shared)
{
  SymbType_ptr self = ALLOC(struct SymbType_TAG, 1);
  env_object_init(ENV_OBJECT(self), env);
  // Object_destroy takes only an object, so the per-tag cleanup has to be reached through this
  // hook.
  OBJECT(self)->finalize = symb_type_finalize;
  OBJECT(self)->copy = symb_type_copy;
  self->tag = tag;
  self->body = body;
  self->is_memory_shared = shared;
  return self;
}

// The kind of an enumeration from its values. TRUE and FALSE cannot be
// enumeration values: a located error rather than a stop of the process.
int enum_kind(TamrixEnv_ptr env, node_ptr values)
{
  // Both flags are gathered over the whole list, since one value cannot settle the kind: 1, 2 is
  // pure integer, while 1, idle is mixed. An empty list sets neither flag and counts as pure
  // symbolic.
  bool has_int = false;
  bool has_symb = false;
  for (node_ptr it = values; it != nullptr; it = cdr(it)) {
    node_ptr v = car(it);
    // A null element is mapped to -1 so that it lands in the default branch instead of being
    // dereferenced.
    switch (v == nullptr ? -1 : node_get_type(v)) {
      case ATOM:
      case DOT:
      case BIT:
      case ARRAY: has_symb = true; break;
      case NUMBER: has_int = true; break;
      case TRUE:
      case FALSE:
        ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "TRUE and FALSE cannot be values of an enumeration");
      default: {
        StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
        MasterPrinter_ptr printer = MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
        StreamMgr_nprint_error(streams, printer, "%N", values);
        StreamMgr_print_error(streams, "\n\n");
        error_unreachable_code();
      }
    }
  }
  if (has_int && has_symb) return ENUM_INT_SYMBOLIC;
  if (has_int) return ENUM_PURE_INT;
  return ENUM_PURE_SYMBOLIC;
}

// Builds the cell pair (element . (lo . hi)). The element is a type pointer cast to a node and the
// bounds are integers packed into pointer slots, so generic code that walks nodes must not follow
// any of them.
node_ptr make_array_body(TamrixEnv_ptr env, SymbType_ptr subtype, int lo, int hi)
{
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr bounds = NodeMgr_new_node(nodes, CONS, NODE_FROM_INT(lo), NODE_FROM_INT(hi));
  return NodeMgr_new_node(nodes, CONS, reinterpret_cast<node_ptr>(subtype), bounds);
}

void free_array_body(TamrixEnv_ptr env, node_ptr body)
{
  NodeMgr_ptr nodes = nodes_of(env);
  // The bounds cell goes first because it is reachable only through the outer cell. The element
  // type is not touched here; each caller decides its fate.
  NodeMgr_free_node(nodes, cdr(body));
  NodeMgr_free_node(nodes, body);
}

// Releases what an owned type holds, then the type itself. For an enum only the wrapper cell is
// freed, since the value list belongs to whoever supplied it. Word bodies fall to the default
// branch and are left alone because they are shared nodes.
void symb_type_finalize(Object_ptr object, void *arg)
{
  (void)arg;
  SymbType_ptr self = SYMB_TYPE(object);
  // A shared instance passes through untouched, which is why SymbType_destroy_memory_sharing_type
  // clears the flag before it calls Object_destroy.
  if (self->is_memory_shared) return;
  TamrixEnv_ptr env = env_of(self);
  switch (self->tag) {
    case SYMB_TYPE_ENUM: NodeMgr_free_node(nodes_of(env), self->body); break;
    case SYMB_TYPE_NFUNCTION:
      NFunction_destroy(reinterpret_cast<NFunction_ptr>(self->body));
      break;
    case SYMB_TYPE_ARRAY:
      // The element pointer lives in the body's outer cell, so it must be read and destroyed
      // before free_array_body releases that cell. A shared element survives, because
      // SymbType_destroy ignores it.
      SymbType_destroy(SymbType_get_array_subtype(self));
      free_array_body(env, self->body);
      break;
    // An array element that is itself an array was made for this type
    // alone (a shared element is kept).
    case SYMB_TYPE_WORDARRAY: SymbType_destroy(SymbType_get_wordarray_subtype(self)); break;
    case SYMB_TYPE_INTARRAY: SymbType_destroy(SymbType_get_intarray_subtype(self)); break;
    default: break;
  }
  // This must follow the switch, whose branches still use the body and the environment taken from
  // the object.
  env_object_deinit(ENV_OBJECT(self));
  FREE(self);
}

// Common path for owned and shared creation. Only enums need preparation; for other tags the body
// is stored as it comes, for example the number node holding the width of a word.
SymbType_ptr create(TamrixEnv_ptr env, SymbTypeTag tag, node_ptr body, bool shared)
{
  if (tag == SYMB_TYPE_ENUM) {
    // The values are classified before the wrapper is allocated, so a rejected list leaves no cell
    // behind.
    int kind = enum_kind(env, body);
    node_ptr enum_body = NodeMgr_new_node(nodes_of(env), CONS, body, nullptr);
    // The wrapper's node type is overwritten with the kind, so later kind queries read one field
    // instead of scanning the values again. The cell is therefore no longer marked CONS.
    node_set_type(enum_body, kind);
    return alloc_type(env, tag, enum_body, shared);
  }
  return alloc_type(env, tag, body, shared);
}

int enum_kind_of(const SymbType_ptr t) { return node_get_type(t->body); }

// True when both tags lie in the pair t1, t2, in either order and also when they are the same one.
bool same_tag_any(const SymbType_ptr a, const SymbType_ptr b, int t1, int t2)
{
  return (a->tag == t1 || a->tag == t2) && (b->tag == t1 || b->tag == t2);
}

// Enumeration values compared structurally (names by text).
bool values_equal(node_ptr a, node_ptr b)
{
  for (;;) {
    // Identical pointers settle the question at once; this also covers two null ends, meaning both
    // lists finished together.
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    if (node_get_type(a) != node_get_type(b)) return false;
    switch (node_get_type(a)) {
      case ATOM: {
        string_ptr na = reinterpret_cast<string_ptr>(car(a));
        string_ptr nb = reinterpret_cast<string_ptr>(car(b));
        if (na == nullptr || nb == nullptr) return false;
        return std::strcmp(UStringMgr_get_string_text(na), UStringMgr_get_string_text(nb)) == 0;
      }
      case NUMBER: return node_get_int(a) == node_get_int(b);
      default:
        if (!values_equal(car(a), car(b))) return false;
        a = cdr(a);
        b = cdr(b);
    }
  }
}

// Appends the text of a type to out, recursing into element, argument and return types. An array
// over 0..3 of unsigned words of width 8 gives "array 0..3 of unsigned word[8]".
void print_to(std::string &out, const SymbType_ptr t, MasterPrinter_ptr printer)
{
  switch (t->tag) {
    case SYMB_TYPE_NONE: out += "no-type"; break;
    case SYMB_TYPE_STATEMENT: out += "statement"; break;
    case SYMB_TYPE_BOOLEAN: out += "boolean"; break;
    case SYMB_TYPE_ENUM:
      // A shared enum stands for a whole class of enums, so its class name is printed; an owned
      // one lists its actual values in braces.
      if (t->is_memory_shared) {
        static const char *names[] = {"integer-enum", "symbolic-enum",
                                      "integer-and-symbolic-enum"};
        out += names[enum_kind_of(t)];
      }
      else {
        out += "{";
        for (node_ptr it = car(t->body); it != nullptr; it = cdr(it)) {
          // sprint_node hands back a heap string that this loop must release. Passing null to free
          // is harmless, so only the append needs the test.
          char *v = sprint_node(printer, car(it));
          if (v != nullptr) out += v;
          std::free(v);
          if (cdr(it) != nullptr) out += ", ";
        }
        out += "}";
      }
      break;
    case SYMB_TYPE_INTEGER: out += "integer"; break;
    case SYMB_TYPE_REAL: out += "real"; break;
    case SYMB_TYPE_NFUNCTION: {
      NFunction_ptr f = SymbType_get_nfunction_type(t);
      NodeList_ptr args = NFunction_get_args(f);
      for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
           it = ListIter_get_next(it)) {
        // The separator is written before each argument except the first, giving text such as
        // "boolean * integer -> boolean".
        if (it != NodeList_get_first_iter(args)) out += " * ";
        print_to(out, SYMB_TYPE(NodeList_get_elem_at(args, it)), printer);
      }
      out += " -> ";
      print_to(out, NFunction_get_return_type(f), printer);
      break;
    }
    case SYMB_TYPE_CONTINUOUS: out += "continuous"; break;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD:
      out += t->tag == SYMB_TYPE_SIGNED_WORD ? "signed word[" : "unsigned word[";
      out += std::to_string(SymbType_get_word_width(t));
      out += "]";
      break;
    case SYMB_TYPE_WORDARRAY:
      out += "array word[" + std::to_string(SymbType_get_wordarray_awidth(t)) + "] of ";
      print_to(out, SymbType_get_wordarray_subtype(t), printer);
      break;
    case SYMB_TYPE_ARRAY:
      out += "array " + std::to_string(SymbType_get_array_lower_bound(t)) + ".." +
             std::to_string(SymbType_get_array_upper_bound(t)) + " of ";
      print_to(out, SymbType_get_array_subtype(t), printer);
      break;
    case SYMB_TYPE_STRING: out += "string"; break;
    case SYMB_TYPE_SET_BOOL: out += "boolean-set"; break;
    case SYMB_TYPE_SET_INT: out += "integer-set"; break;
    case SYMB_TYPE_SET_SYMB: out += "symbolic-set"; break;
    case SYMB_TYPE_SET_INT_SYMB: out += "integer-symbolic-set"; break;
    case SYMB_TYPE_INTARRAY:
      out += "array integer of ";
      print_to(out, SymbType_get_intarray_subtype(t), printer);
      break;
    case SYMB_TYPE_ERROR: out += "error-type"; break;
    default: error_unreachable_code();
  }
}

}  // namespace

SymbType_ptr SymbType_create(TamrixEnv_ptr env, SymbTypeTag tag, node_ptr body)
{
  return create(env, tag, body, false);
}

SymbType_ptr SymbType_create_memory_sharing_type(TamrixEnv_ptr env, SymbTypeTag tag,
                                                 node_ptr body)
{
  return create(env, tag, body, true);
}

SymbType_ptr SymbType_create_nfunction(TamrixEnv_ptr env, NFunction_ptr nfunction)
{
  return alloc_type(env, SYMB_TYPE_NFUNCTION, reinterpret_cast<node_ptr>(nfunction), false);
}

// The environment comes from the element type, so subtype must not be null. The element must not
// be destroyed separately afterwards, since finalizing the array does that.
SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower_bound, int upper_bound)
{
  TamrixEnv_ptr env = env_of(subtype);
  return alloc_type(env, SYMB_TYPE_ARRAY,
                    make_array_body(env, subtype, lower_bound, upper_bound), false);
}

// Same layout as an owned array, but the element is never released through this type: both the
// finalizer and SymbType_destroy_memory_sharing_type leave it alone. The element must therefore
// outlive the array's uses.
SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr subtype,
                                                       int lower_bound, int upper_bound)
{
  TamrixEnv_ptr env = env_of(subtype);
  return alloc_type(env, SYMB_TYPE_ARRAY,
                    make_array_body(env, subtype, lower_bound, upper_bound), true);
}

// The result is marked owned even when the source is shared, so the caller has to destroy it.
// Arrays copy their element recursively and functions copy their record.
SymbType_ptr SymbType_copy(const SymbType_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  switch (self->tag) {
    case SYMB_TYPE_ARRAY:
      return SymbType_create_array(SymbType_copy(SymbType_get_array_subtype(self)),
                                   SymbType_get_array_lower_bound(self),
                                   SymbType_get_array_upper_bound(self));
    case SYMB_TYPE_NFUNCTION:
      return SymbType_create_nfunction(env, NFunction_copy(SymbType_get_nfunction_type(self)));
    case SYMB_TYPE_ENUM:
      // The copy gets its own wrapper cell but points at the same value list, so that list must
      // outlive both types.
      return SymbType_create(env, SYMB_TYPE_ENUM, SymbType_get_enum_type_values(self));
    default:
      // Word, word-array and integer-array bodies are shared nodes.
      return alloc_type(env, self->tag, self->body, false);
  }
}

void SymbType_destroy(SymbType_ptr self)
{
  // Accepting null and shared types lets callers and the finalizer pass any element type without
  // first asking who owns it.
  if (self == nullptr || self->is_memory_shared) return;
  Object_destroy(OBJECT(self), nullptr);
}

// Releases a shared instance for good, so no one may still hold it; self must not be null.
// Array-like types bypass the finalizer because it would read the element's shared flag, and that
// element may already be gone.
void SymbType_destroy_memory_sharing_type(SymbType_ptr self)
{
  if (self->tag == SYMB_TYPE_ARRAY) {
    // The element type is shared and released through its own cache.
    free_array_body(env_of(self), self->body);
    env_object_deinit(ENV_OBJECT(self));
    FREE(self);
    return;
  }
  if (self->tag == SYMB_TYPE_WORDARRAY || self->tag == SYMB_TYPE_INTARRAY) {
    // Likewise (the cache may have released it already).
    env_object_deinit(ENV_OBJECT(self));
    FREE(self);
    return;
  }
  // Without this the finalizer would return at once and nothing would be freed.
  self->is_memory_shared = false;
  Object_destroy(OBJECT(self), nullptr);
}

// The accessors from here on do not check the tag. Calling one on another kind of type reads the
// body with the wrong layout, so test with the matching predicate first.
SymbTypeTag SymbType_get_tag(const SymbType_ptr self) { return static_cast<SymbTypeTag>(self->tag); }
bool SymbType_is_memory_shared(const SymbType_ptr self) { return self->is_memory_shared; }
// Returns the list itself and not a copy; the type does not own it.
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self) { return car(self->body); }
int SymbType_get_word_width(const SymbType_ptr self) { return node_get_int(self->body); }
int SymbType_get_word_line_number(const SymbType_ptr self) { return node_get_lineno(self->body); }

NFunction_ptr SymbType_get_nfunction_type(const SymbType_ptr self)
{
  return reinterpret_cast<NFunction_ptr>(self->body);
}

SymbType_ptr SymbType_get_array_subtype(const SymbType_ptr self)
{
  return reinterpret_cast<SymbType_ptr>(car(self->body));
}

// The bounds are packed straight into the cell and so are unpacked with NODE_TO_INT, unlike a word
// array's address width, which sits in a number node.
int SymbType_get_array_lower_bound(const SymbType_ptr self) { return NODE_TO_INT(car(cdr(self->body))); }
int SymbType_get_array_upper_bound(const SymbType_ptr self) { return NODE_TO_INT(cdr(cdr(self->body))); }
int SymbType_get_wordarray_awidth(const SymbType_ptr self) { return node_get_int(car(self->body)); }

// A word array keeps its address width on the left and its element on the right, whereas the other
// two array kinds keep the element on the left.
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType_ptr self)
{
  return reinterpret_cast<SymbType_ptr>(cdr(self->body));
}

SymbType_ptr SymbType_get_intarray_subtype(const SymbType_ptr self)
{
  return reinterpret_cast<SymbType_ptr>(car(self->body));
}

bool SymbType_is_statement(const SymbType_ptr self) { return self->tag == SYMB_TYPE_STATEMENT; }
bool SymbType_is_boolean(const SymbType_ptr self) { return self->tag == SYMB_TYPE_BOOLEAN; }
bool SymbType_is_enum(const SymbType_ptr self) { return self->tag == SYMB_TYPE_ENUM; }

// The tag has to be tested before the kind, because only an enum body has its kind stored as the
// node type. The next two predicates depend on the same order.
bool SymbType_is_pure_int_enum(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_ENUM && enum_kind_of(self) == ENUM_PURE_INT;
}

bool SymbType_is_pure_symbolic_enum(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_ENUM && enum_kind_of(self) == ENUM_PURE_SYMBOLIC;
}

bool SymbType_is_int_symbolic_enum(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_ENUM && enum_kind_of(self) == ENUM_INT_SYMBOLIC;
}

bool SymbType_is_single_value_enum(const SymbType_ptr self)
{
  if (self->tag != SYMB_TYPE_ENUM) return false;
  node_ptr values = car(self->body);
  // An empty value list gives false: there must be a first value and nothing after it.
  return values != nullptr && cdr(values) == nullptr;
}

bool SymbType_is_integer(const SymbType_ptr self) { return self->tag == SYMB_TYPE_INTEGER; }
bool SymbType_is_real(const SymbType_ptr self) { return self->tag == SYMB_TYPE_REAL; }
bool SymbType_is_function(const SymbType_ptr self) { return self->tag == SYMB_TYPE_NFUNCTION; }
bool SymbType_is_continuous(const SymbType_ptr self) { return self->tag == SYMB_TYPE_CONTINUOUS; }
bool SymbType_is_signed_word(const SymbType_ptr self) { return self->tag == SYMB_TYPE_SIGNED_WORD; }
bool SymbType_is_unsigned_word(const SymbType_ptr self) { return self->tag == SYMB_TYPE_UNSIGNED_WORD; }

bool SymbType_is_word(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_SIGNED_WORD || self->tag == SYMB_TYPE_UNSIGNED_WORD;
}

// Only the unsigned form qualifies; a signed word of width 1 gives false.
bool SymbType_is_word_1(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_UNSIGNED_WORD && SymbType_get_word_width(self) == 1;
}

bool SymbType_is_wordarray(const SymbType_ptr self) { return self->tag == SYMB_TYPE_WORDARRAY; }
bool SymbType_is_array(const SymbType_ptr self) { return self->tag == SYMB_TYPE_ARRAY; }
bool SymbType_is_string(const SymbType_ptr self) { return self->tag == SYMB_TYPE_STRING; }

bool SymbType_is_set(const SymbType_ptr self)
{
  // This range test relies on the four set tags being adjacent in SymbTypeTag. A tag inserted
  // between them would count as a set.
  return self->tag >= SYMB_TYPE_SET_BOOL && self->tag <= SYMB_TYPE_SET_INT_SYMB;
}

bool SymbType_is_intarray(const SymbType_ptr self) { return self->tag == SYMB_TYPE_INTARRAY; }
bool SymbType_is_memory(const SymbType_ptr self) { return SymbType_is_wordarray(self) || SymbType_is_intarray(self); }
bool SymbType_is_error(const SymbType_ptr self) { return self->tag == SYMB_TYPE_ERROR; }

bool SymbType_is_infinite_precision(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_INTEGER || self->tag == SYMB_TYPE_REAL ||
         self->tag == SYMB_TYPE_CONTINUOUS;
}

bool SymbType_is_back_comp(const SymbType_ptr self)
{
  return self->tag == SYMB_TYPE_BOOLEAN || self->tag == SYMB_TYPE_ENUM ||
         self->tag == SYMB_TYPE_INTEGER;
}

// Structural comparison that ignores whether either side is shared. For array-like types it checks
// the outer parameters, then replaces a and b by their elements and loops, so nested arrays need
// no recursion.
bool SymbType_equals(SymbType_ptr a, SymbType_ptr b)
{
  for (;;) {
    if (a == b) return true;
    // Beyond this point one switch serves both sides. It also separates signed from unsigned words
    // of equal width.
    if (a->tag != b->tag) return false;
    switch (a->tag) {
      case SYMB_TYPE_ENUM:
        return values_equal(SymbType_get_enum_type_values(a), SymbType_get_enum_type_values(b));
      case SYMB_TYPE_NFUNCTION:
        return NFunction_equals(SymbType_get_nfunction_type(a), SymbType_get_nfunction_type(b));
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD:
        return SymbType_get_word_width(a) == SymbType_get_word_width(b);
      case SYMB_TYPE_WORDARRAY:
        if (SymbType_get_wordarray_awidth(a) != SymbType_get_wordarray_awidth(b)) return false;
        a = SymbType_get_wordarray_subtype(a);
        b = SymbType_get_wordarray_subtype(b);
        break;
      case SYMB_TYPE_ARRAY:
        if (SymbType_get_array_lower_bound(a) != SymbType_get_array_lower_bound(b) ||
            SymbType_get_array_upper_bound(a) != SymbType_get_array_upper_bound(b))
          return false;
        a = SymbType_get_array_subtype(a);
        b = SymbType_get_array_subtype(b);
        break;
      case SYMB_TYPE_INTARRAY:
        a = SymbType_get_intarray_subtype(a);
        b = SymbType_get_intarray_subtype(b);
        break;
      default:
        // Parameterless types (no type, statement, sets, error included)
        // are equal when their tags are.
        return true;
    }
  }
}

// Maps a type to its shared representative and loses detail on purpose for enums: {1, 2} becomes
// integer and {idle, busy} becomes the general symbolic enum. Functions, sets, statement, no-type
// and error have no mapping here and end in error_unreachable_code.
SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return SymbTablePkg_boolean_type(env);
    case SYMB_TYPE_ENUM:
      switch (enum_kind_of(self)) {
        case ENUM_PURE_INT: return SymbTablePkg_integer_type(env);
        case ENUM_PURE_SYMBOLIC: return SymbTablePkg_pure_symbolic_enum_type(env);
        default: return SymbTablePkg_int_symbolic_enum_type(env);
      }
    case SYMB_TYPE_INTEGER: return SymbTablePkg_integer_type(env);
    case SYMB_TYPE_REAL: return SymbTablePkg_real_type(env);
    case SYMB_TYPE_CONTINUOUS: return SymbTablePkg_continuous_type(env);
    case SYMB_TYPE_STRING: return SymbTablePkg_string_type(env);
    case SYMB_TYPE_SIGNED_WORD:
      return SymbTablePkg_signed_word_type(env, (unsigned)SymbType_get_word_width(self));
    case SYMB_TYPE_UNSIGNED_WORD:
      return SymbTablePkg_unsigned_word_type(env, (unsigned)SymbType_get_word_width(self));
    case SYMB_TYPE_WORDARRAY:
      // The element is converted first, so that a shared type never refers to an owned element
      // that could be destroyed under it. An array 0..3 of {1, 2} thus becomes the shared array
      // 0..3 of integer.
      return SymbTablePkg_wordarray_type(
          env, SymbType_get_wordarray_awidth(self),
          SymbType_make_memory_shared(SymbType_get_wordarray_subtype(self)));
    case SYMB_TYPE_ARRAY:
      return SymbTablePkg_array_type(SymbType_make_memory_shared(SymbType_get_array_subtype(self)),
                                     SymbType_get_array_lower_bound(self),
                                     SymbType_get_array_upper_bound(self));
    case SYMB_TYPE_INTARRAY:
      return SymbTablePkg_intarray_type(
          env, SymbType_make_memory_shared(SymbType_get_intarray_subtype(self)));
    case SYMB_TYPE_NFUNCTION:
      std::printf("Uninterpreted functions should be not converted to a memory shared type");
      error_unreachable_code();
    default: error_unreachable_code();
  }
}

// Gives the set type over the values of a type. A set is returned unchanged, and types without a
// set form, such as reals and words, give null, which the caller must check.
SymbType_ptr SymbType_make_set_type(const SymbType_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return SymbTablePkg_boolean_set_type(env);
    case SYMB_TYPE_INTEGER: return SymbTablePkg_integer_set_type(env);
    case SYMB_TYPE_ENUM:
      if (enum_kind_of(self) == ENUM_PURE_SYMBOLIC) return SymbTablePkg_symbolic_set_type(env);
      if (enum_kind_of(self) == ENUM_INT_SYMBOLIC) return SymbTablePkg_integer_symbolic_set_type(env);
      // A pure integer enum has no set type of its own here; its shared representative is integer,
      // which does have one.
      return nullptr;
    default: return SymbType_is_set(self) ? self : nullptr;
  }
}

// Maps a set type back to its element class and returns other types untouched, so a caller need
// not test for a set first. Boolean goes to boolean-set and back to boolean.
SymbType_ptr SymbType_make_from_set_type(const SymbType_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  switch (self->tag) {
    case SYMB_TYPE_SET_BOOL: return SymbTablePkg_boolean_type(env);
    case SYMB_TYPE_SET_INT: return SymbTablePkg_integer_type(env);
    case SYMB_TYPE_SET_SYMB: return SymbTablePkg_pure_symbolic_enum_type(env);
    case SYMB_TYPE_SET_INT_SYMB: return SymbTablePkg_int_symbolic_enum_type(env);
    default: return self;
  }
}

namespace {

// Pure integer enums are left out, so they must already have been replaced by integer, as
// SymbType_make_memory_shared does.
bool is_int_or_symb_enum(const SymbType_ptr t)
{
  return t->tag == SYMB_TYPE_INTEGER || SymbType_is_pure_symbolic_enum(t) ||
         SymbType_is_int_symbolic_enum(t);
}

}  // namespace

// Finds a type that can hold the values of both arguments, or null. Apart from the numeric, enum,
// array and set rules below, sameness is pointer identity, so two separate boolean objects give
// null and callers should pass shared instances. Order of the arguments does not affect which
// class results.
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr a, SymbType_ptr b)
{
  TamrixEnv_ptr env = env_of(a);
  if (a == b) return a;
  // Two integer objects have the common type integer, not real.
  if (a->tag == SYMB_TYPE_INTEGER && b->tag == SYMB_TYPE_INTEGER) return a;
  // The both-integer case has already returned, so at least one side is real here.
  if (same_tag_any(a, b, SYMB_TYPE_INTEGER, SYMB_TYPE_REAL)) return SymbTablePkg_real_type(env);
  if ((a->tag == SYMB_TYPE_CONTINUOUS && SymbType_is_infinite_precision(b)) ||
      (b->tag == SYMB_TYPE_CONTINUOUS && SymbType_is_infinite_precision(a)))
    return SymbTablePkg_continuous_type(env);
  // Neither side needs to contain the other: integer and a symbolic enum meet in the mixed enum.
  if (is_int_or_symb_enum(a) && is_int_or_symb_enum(b))
    return SymbTablePkg_int_symbolic_enum_type(env);
  // Arrays need identical bounds and a common element type. For 0..3 of integer and 0..3 of real
  // the result is 0..3 of real, while 0..3 against 1..4 gives null. Since this precedes the set
  // rule, an array paired with a set also gives null.
  if (SymbType_is_array(a) || SymbType_is_array(b)) {
    if (!SymbType_is_array(a) || !SymbType_is_array(b)) return nullptr;
    int lo = SymbType_get_array_lower_bound(a), hi = SymbType_get_array_upper_bound(a);
    if (lo != SymbType_get_array_lower_bound(b) || hi != SymbType_get_array_upper_bound(b))
      return nullptr;
    SymbType_ptr sub = SymbType_get_minimal_common(SymbType_get_array_subtype(a),
                                                   SymbType_get_array_subtype(b));
    return sub == nullptr ? nullptr : SymbTablePkg_array_type(sub, lo, hi);
  }
  if (SymbType_is_set(a) || SymbType_is_set(b)) return SymbTablePkg_integer_symbolic_set_type(env);
  return nullptr;
}

// One-way test of whether right can be used where left is expected. Integer fits real, integer and
// real fit continuous, and integer or a symbolic enum fits the mixed enum; the reverse directions
// give null. Each wider type tests the other tag only, so equal types must be the same object to
// succeed.
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right)
{
  if (left == right) return left;
  if (left->tag == SYMB_TYPE_REAL) return right->tag == SYMB_TYPE_INTEGER ? left : nullptr;
  if (SymbType_is_int_symbolic_enum(left))
    return right->tag == SYMB_TYPE_INTEGER || SymbType_is_pure_symbolic_enum(right) ? left
                                                                                     : nullptr;
  if (left->tag == SYMB_TYPE_CONTINUOUS)
    return right->tag == SYMB_TYPE_INTEGER || right->tag == SYMB_TYPE_REAL ? left : nullptr;
  if (SymbType_is_array(left) || SymbType_is_array(right)) {
    if (!SymbType_is_array(left) || !SymbType_is_array(right)) return nullptr;
    int lo = SymbType_get_array_lower_bound(left), hi = SymbType_get_array_upper_bound(left);
    if (lo != SymbType_get_array_lower_bound(right) || hi != SymbType_get_array_upper_bound(right))
      return nullptr;
    // The conversion applies element by element, so an array of integer fits an array of real with
    // the same bounds.
    SymbType_ptr sub = SymbType_convert_right_to_left(SymbType_get_array_subtype(left),
                                                      SymbType_get_array_subtype(right));
    return sub == nullptr ? nullptr : SymbTablePkg_array_type(sub, lo, hi);
  }
  if (left->tag == SYMB_TYPE_SET_INT_SYMB) return SymbType_is_set(right) ? left : nullptr;
  return nullptr;
}

// Returns whichever argument can absorb the other, trying a first, or null. This is stricter than
// SymbType_get_minimal_common: integer and a symbolic enum have the mixed enum in common, yet
// neither converts to the other, so the result here is null.
SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b)
{
  SymbType_ptr r = SymbType_convert_right_to_left(a, b);
  return r != nullptr ? r : SymbType_convert_right_to_left(b, a);
}

void SymbType_print(const SymbType_ptr self, MasterPrinter_ptr printer, FILE *file)
{
  std::string text;
  print_to(text, self, printer);
  std::fputs(text.c_str(), file);
}

char *SymbType_sprint(const SymbType_ptr self, MasterPrinter_ptr printer)
{
  std::string text;
  print_to(text, self, printer);
  // The local string dies on return, so the caller receives a separate heap copy.
  return util_strsav(text.c_str());
}

// Rebuilds the declaration form of a type as a node tree, recursing into element, argument and
// return types. Set, string and statement types end in error_unreachable_code, while no-type and
// error give null.
node_ptr SymbType_to_node(const SymbType_ptr self, NodeMgr_ptr nodemgr)
{
  auto find = [nodemgr](int type, node_ptr l, node_ptr r) {
    return NodeMgr_find_node(nodemgr, type, l, r);
  };
  // Bounds and address widths are wrapped as NUMBER nodes because the tree needs real nodes, not
  // the packed integers stored in an array body.
  auto num = [&find](int v) { return find(NUMBER, NODE_FROM_INT(v), nullptr); };
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return find(BOOLEAN, nullptr, nullptr);
    case SYMB_TYPE_ENUM: return find(SCALAR, SymbType_get_enum_type_values(self), nullptr);
    case SYMB_TYPE_INTEGER: return find(INTEGER, nullptr, nullptr);
    case SYMB_TYPE_REAL: return find(REAL, nullptr, nullptr);
    case SYMB_TYPE_CONTINUOUS: return find(CONTINUOUS, nullptr, nullptr);
    // A word body already is the width node, so it can serve directly as the child.
    case SYMB_TYPE_SIGNED_WORD: return find(SIGNED_WORD, self->body, nullptr);
    case SYMB_TYPE_UNSIGNED_WORD: return find(UNSIGNED_WORD, self->body, nullptr);
    case SYMB_TYPE_WORDARRAY:
      return find(WORDARRAY_TYPE, num(SymbType_get_wordarray_awidth(self)),
                  SymbType_to_node(SymbType_get_wordarray_subtype(self), nodemgr));
    case SYMB_TYPE_ARRAY:
      return find(ARRAY_TYPE,
                  find(TWODOTS, num(SymbType_get_array_lower_bound(self)),
                       num(SymbType_get_array_upper_bound(self))),
                  SymbType_to_node(SymbType_get_array_subtype(self), nodemgr));
    case SYMB_TYPE_INTARRAY:
      return find(INTARRAY_TYPE, SymbType_to_node(SymbType_get_intarray_subtype(self), nodemgr),
                  nullptr);
    case SYMB_TYPE_NFUNCTION: {
      NFunction_ptr f = SymbType_get_nfunction_type(self);
      NodeList_ptr args = NFunction_get_args(f);
      node_ptr list = nullptr;
      for (ListIter_ptr it = NodeList_get_first_iter(args); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        list = NodeMgr_cons(nodemgr, SymbType_to_node(SYMB_TYPE(NodeList_get_elem_at(args, it)),
                                                      nodemgr),
                            list);
      // Consing onto the front leaves the arguments backwards, so the list is reversed to restore
      // their declared order.
      return find(NFUNCTION_TYPE, reverse(list),
                  SymbType_to_node(NFunction_get_return_type(f), nodemgr));
    }
    case SYMB_TYPE_STATEMENT:
    case SYMB_TYPE_STRING:
    case SYMB_TYPE_SET_BOOL:
    case SYMB_TYPE_SET_INT:
    case SYMB_TYPE_SET_SYMB:
    case SYMB_TYPE_SET_INT_SYMB:
      std::printf("Not implemented yet");
      error_unreachable_code();
    default: return nullptr;
  }
}

// Number of bits needed to encode a value of the type. Only booleans, words and enums have such a
// size; other tags end in error_unreachable_code, so callers must filter them out beforehand.
int SymbType_calculate_type_size(const SymbType_ptr self)
{
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return 1;
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: return SymbType_get_word_width(self);
    case SYMB_TYPE_ENUM: {
      int n = llength(SymbType_get_enum_type_values(self));
      // An enum with a single value, or none, still takes one bit; the loop below would give zero.
      if (n <= 1) return 1;
      int bits = 0;
      // Counts the binary digits of the largest index, n - 1. Five values give index 4, binary
      // 100, hence 3 bits; four values give index 3, binary 11, hence 2.
      for (unsigned v = (unsigned)(n - 1); v != 0; v >>= 1) ++bits;
      return bits;
    }
    default: error_unreachable_code();
  }
}

node_ptr SymbType_generate_all_word_values(const SymbType_ptr self)
{
  TamrixEnv_ptr env = env_of(self);
  int width = SymbType_get_word_width(self);
  // The limit comes before the shift and the loop below because the list doubles with each extra
  // bit: 20 bits already mean 1,048,576 constants, and a shift by 64 or more would be undefined.
  if (width > SYMB_TYPE_MAX_ENUMERABLE_WORD_WIDTH) {
    ErrorMgr_rpterr(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                    "cannot enumerate the values of a word of width %d "
                    "(at most %d bits)",
                    width, SYMB_TYPE_MAX_ENUMERABLE_WORD_WIDTH);
  }
  NodeMgr_ptr nodes = nodes_of(env);
  WordNumberMgr_ptr words = WORD_NUMBER_MGR(TamrixEnv_get_value(env, ENV_WORD_NUMBER_MGR));
  node_ptr list = nullptr;
  // Built from the largest value down so that the list is increasing.
  for (uint64_t v = (uint64_t{1} << width); v-- > 0;) {
    WordNumber_ptr w = WordNumberMgr_integer_to_word_number(words, v, width);
    list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                                 reinterpret_cast<node_ptr>(w), nullptr),
                        list);
  }
  return list;
}
