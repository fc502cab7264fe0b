// Signatures of declared functions: argument and return types, owned as
// copies, and the main type that decides how arguments are encoded.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_NFUNCTION_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_NFUNCTION_H

typedef struct NFunction_TAG *NFunction_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct NodeList_TAG *NodeList_ptr;

// The record keeps copies of the argument types and of the return type;
// the caller keeps its own. Released with NFunction_destroy.
NFunction_ptr NFunction_create_uninterpreted(int num_args, SymbType_ptr *args,
                                             SymbType_ptr return_type);
NFunction_ptr NFunction_create_interpreted(int num_args, SymbType_ptr *args,
                                           SymbType_ptr return_type, void *body);
void NFunction_destroy(NFunction_ptr self);
NFunction_ptr NFunction_copy(const NFunction_ptr self);

NodeList_ptr NFunction_get_args(const NFunction_ptr self);
int NFunction_get_args_number(const NFunction_ptr self);
SymbType_ptr NFunction_get_return_type(const NFunction_ptr self);
// NULL when no argument is a word, number or boolean.
SymbType_ptr NFunction_get_main_type(const NFunction_ptr self);
bool NFunction_is_uninterpreted(const NFunction_ptr self);
void *NFunction_get_body(const NFunction_ptr self);
bool NFunction_equals(const NFunction_ptr a, const NFunction_ptr b);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_NFUNCTION_H */
