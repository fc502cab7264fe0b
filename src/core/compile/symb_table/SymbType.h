// Types of declared symbols and of typed expressions: a tag with a body,
// owned instances for declarations and one shared instance per shape.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H

#include <cstdio>

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct NodeMgr_TAG *NodeMgr_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct NFunction_TAG *NFunction_ptr;

#define SYMB_TYPE(x) ((SymbType_ptr)(x))

typedef enum SymbTypeTag_TAG {
  SYMB_TYPE_NONE = 0,
  SYMB_TYPE_STATEMENT,
  SYMB_TYPE_BOOLEAN,
  SYMB_TYPE_ENUM,
  SYMB_TYPE_INTEGER,
  SYMB_TYPE_REAL,
  SYMB_TYPE_NFUNCTION,
  SYMB_TYPE_CONTINUOUS,
  SYMB_TYPE_SIGNED_WORD,
  SYMB_TYPE_UNSIGNED_WORD,
  SYMB_TYPE_WORDARRAY,
  SYMB_TYPE_ARRAY,
  SYMB_TYPE_STRING,
  SYMB_TYPE_SET_BOOL,
  SYMB_TYPE_SET_INT,
  SYMB_TYPE_SET_SYMB,
  SYMB_TYPE_SET_INT_SYMB,
  SYMB_TYPE_INTARRAY,
  SYMB_TYPE_ERROR
} SymbTypeTag;

// Widest word whose values SymbType_generate_all_word_values enumerates.
#define SYMB_TYPE_MAX_ENUMERABLE_WORD_WIDTH 20

// New owned types (destroyed with SymbType_destroy). For SYMB_TYPE_ENUM
// the body is the list of values, which stays with the caller; a TRUE or
// FALSE value is a located error.
SymbType_ptr SymbType_create(TamrixEnv_ptr env, SymbTypeTag tag, node_ptr body);
SymbType_ptr SymbType_create_memory_sharing_type(TamrixEnv_ptr env,
                                                 SymbTypeTag tag, node_ptr body);
// Takes ownership of the function record.
SymbType_ptr SymbType_create_nfunction(TamrixEnv_ptr env, NFunction_ptr nfunction);
// Takes ownership of the element type.
SymbType_ptr SymbType_create_array(SymbType_ptr subtype, int lower_bound,
                                   int upper_bound);
SymbType_ptr SymbType_create_memory_sharing_array_type(SymbType_ptr subtype,
                                                       int lower_bound,
                                                       int upper_bound);
SymbType_ptr SymbType_copy(const SymbType_ptr self);
// No effect on a shared type.
void SymbType_destroy(SymbType_ptr self);
void SymbType_destroy_memory_sharing_type(SymbType_ptr self);

SymbTypeTag SymbType_get_tag(const SymbType_ptr self);
bool SymbType_is_memory_shared(const SymbType_ptr self);
node_ptr SymbType_get_enum_type_values(const SymbType_ptr self);
int SymbType_get_word_width(const SymbType_ptr self);
int SymbType_get_word_line_number(const SymbType_ptr self);
NFunction_ptr SymbType_get_nfunction_type(const SymbType_ptr self);
SymbType_ptr SymbType_get_array_subtype(const SymbType_ptr self);
int SymbType_get_array_lower_bound(const SymbType_ptr self);
int SymbType_get_array_upper_bound(const SymbType_ptr self);
int SymbType_get_wordarray_awidth(const SymbType_ptr self);
SymbType_ptr SymbType_get_wordarray_subtype(const SymbType_ptr self);
SymbType_ptr SymbType_get_intarray_subtype(const SymbType_ptr self);

bool SymbType_is_statement(const SymbType_ptr self);
bool SymbType_is_boolean(const SymbType_ptr self);
bool SymbType_is_enum(const SymbType_ptr self);
bool SymbType_is_pure_int_enum(const SymbType_ptr self);
bool SymbType_is_pure_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_int_symbolic_enum(const SymbType_ptr self);
bool SymbType_is_single_value_enum(const SymbType_ptr self);
bool SymbType_is_integer(const SymbType_ptr self);
bool SymbType_is_real(const SymbType_ptr self);
bool SymbType_is_function(const SymbType_ptr self);
bool SymbType_is_continuous(const SymbType_ptr self);
bool SymbType_is_signed_word(const SymbType_ptr self);
bool SymbType_is_unsigned_word(const SymbType_ptr self);
bool SymbType_is_word(const SymbType_ptr self);
bool SymbType_is_word_1(const SymbType_ptr self);
bool SymbType_is_wordarray(const SymbType_ptr self);
bool SymbType_is_array(const SymbType_ptr self);
bool SymbType_is_string(const SymbType_ptr self);
bool SymbType_is_set(const SymbType_ptr self);
bool SymbType_is_intarray(const SymbType_ptr self);
// A word- or integer-indexed array (READ, WRITE): no Boolean encoding.
bool SymbType_is_memory(const SymbType_ptr self);
bool SymbType_is_error(const SymbType_ptr self);
bool SymbType_is_infinite_precision(const SymbType_ptr self);
bool SymbType_is_back_comp(const SymbType_ptr self);

bool SymbType_equals(SymbType_ptr a, SymbType_ptr b);
// The results below are an argument, a shared instance or NULL.
SymbType_ptr SymbType_make_memory_shared(const SymbType_ptr self);
SymbType_ptr SymbType_make_set_type(const SymbType_ptr self);
SymbType_ptr SymbType_make_from_set_type(const SymbType_ptr self);
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr a, SymbType_ptr b);
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right);
SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b);

void SymbType_print(const SymbType_ptr self, MasterPrinter_ptr printer, FILE *file);
// A new string (freed by the caller).
char *SymbType_sprint(const SymbType_ptr self, MasterPrinter_ptr printer);
node_ptr SymbType_to_node(const SymbType_ptr self, NodeMgr_ptr nodemgr);

int SymbType_calculate_type_size(const SymbType_ptr self);
// New cons list of all constants of a word type, in increasing order; a
// width above SYMB_TYPE_MAX_ENUMERABLE_WORD_WIDTH is a located error.
node_ptr SymbType_generate_all_word_values(const SymbType_ptr self);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMBTYPE_H */
