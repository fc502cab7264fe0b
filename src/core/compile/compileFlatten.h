// Flattening entry points, define chains, constant evaluation and the
// word-to-integer rewrite: what the rest of the system asks of the
// flattener.
#ifndef QORVY_CORE_COMPILE_COMPILEFLATTEN_H
#define QORVY_CORE_COMPILE_COMPILEFLATTEN_H

typedef struct TamrixEnv_TAG *TamrixEnv_ptr;
typedef struct node_TAG *node_ptr;
typedef struct SymbTable_TAG *SymbTable_ptr;
typedef struct SymbType_TAG *SymbType_ptr;
typedef struct MasterCompileFlattener_TAG *MasterCompileFlattener_ptr;

// The expression written in context over flat names, defines kept by name
// (ExpandDefine: replaced by their flattened bodies). An error inside is
// passed on to the caller's error-manager region after the report.
node_ptr Compile_FlattenSexp(SymbTable_ptr st, node_ptr expr, node_ptr context);
node_ptr Compile_FlattenSexpExpandDefine(SymbTable_ptr st, node_ptr expr, node_ptr context);

// The definition of a resolved name (see MasterCompileFlattener_get_definition):
// with expand a define gives its flattened body, else its name.
node_ptr Flatten_GetDefinition(SymbTable_ptr st, node_ptr name, bool expand);
// Forgets what the flattener remembers of the name: a module of that name
// and the flattened body of a define of that name in the environment's
// table.
void Flatten_remove_symbol_info(TamrixEnv_ptr env, node_ptr name);

// The value of a constant expression: a NUMBER, NUMBER_UNSIGNED_WORD or
// NUMBER_SIGNED_WORD node, or NULL when it is not one of those.
node_ptr CompileFlatten_resolve_number(SymbTable_ptr st, node_ptr expr, node_ptr context);
// The expression evaluated through defines and parameters with constant
// operators folded (what CompileFlatten_resolve_number looks at).
node_ptr compile_flatten_eval_number(MasterCompileFlattener_ptr flattener, SymbTable_ptr st,
                                     node_ptr expr, node_ptr context);

// Follows defines and parameters from a name down to a variable, constant,
// array, array define or function (with next kept); anything else is
// flattened.
node_ptr CompileFlatten_resolve_define_chains(SymbTable_ptr st, node_ptr expr, node_ptr context);

// The integer value of a word expression as arithmetic over its bits
// (two's complement for signed words); NULL when type is not a word. A word
// too wide for an integer (31 bits unsigned, 32 signed) is a located error.
node_ptr compile_flatten_rewrite_word_toint_cast(TamrixEnv_ptr env, node_ptr expr,
                                                 SymbType_ptr type);
// The value of a NUMBER, or the unsigned value of a word constant; any other
// node stops the program (status 4).
int compile_flatten_get_int(node_ptr node);

// The located report of an assignment to a bit selection.
[[noreturn]] void error_bit_selection_assignment_not_supported(TamrixEnv_ptr env, node_ptr expr);

#endif /* QORVY_CORE_COMPILE_COMPILEFLATTEN_H */
