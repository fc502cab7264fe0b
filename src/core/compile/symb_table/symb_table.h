// The symbol-table package: the environment's main symbol table and the
// shared type instances and caches kept per environment.
#ifndef QORVY_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H
#define QORVY_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct SymbType_TAG *SymbType_ptr;

#define ENV_SYMB_TABLE "+-_symb_table"

// Needs the expression manager; creates the table, the shared types and
// the caches. SymbTablePkg_quit releases all of them.
void SymbTablePkg_init(TamrixEnv_ptr env);
void SymbTablePkg_quit(TamrixEnv_ptr env);

// Shared instances: never destroyed by their users.
SymbType_ptr SymbTablePkg_no_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_statement_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_boolean_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_symbolic_enum_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_int_symbolic_enum_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_pure_int_enum_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_real_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_continuous_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_string_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_boolean_set_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_set_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_symbolic_set_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_integer_symbolic_set_type(TamrixEnv_ptr env);
SymbType_ptr SymbTablePkg_error_type(TamrixEnv_ptr env);

SymbType_ptr SymbTablePkg_unsigned_word_type(TamrixEnv_ptr env, unsigned width);
SymbType_ptr SymbTablePkg_signed_word_type(TamrixEnv_ptr env, unsigned width);
SymbType_ptr SymbTablePkg_wordarray_type(TamrixEnv_ptr env, int awidth,
                                         SymbType_ptr subtype);
SymbType_ptr SymbTablePkg_intarray_type(TamrixEnv_ptr env, SymbType_ptr subtype);
SymbType_ptr SymbTablePkg_array_type(SymbType_ptr subtype, int lower_bound,
                                     int upper_bound);

#endif /* QORVY_CORE_COMPILE_SYMB_TABLE_SYMB_TABLE_H */
