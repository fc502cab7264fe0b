// Name resolution, first piece: the name joined onto its context and
// classified by the table. Ambiguity and undefined-name reports come with
// the full resolver.
#include "core/compile/symb_table/ResolveSymbol.h"

#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/utils/utils.h"

struct ResolveSymbol_TAG {
  node_ptr name;
  SymbKind kind;
};

ResolveSymbol_ptr ResolveSymbol_create(void)
{
  ResolveSymbol_ptr self = ALLOC(struct ResolveSymbol_TAG, 1);
  self->name = nullptr;
  self->kind = STT_NONE;
  return self;
}

void ResolveSymbol_destroy(ResolveSymbol_ptr self) { FREE(self); }

node_ptr ResolveSymbol_resolve(ResolveSymbol_ptr self, SymbTable_ptr table, node_ptr name,
                               node_ptr context)
{
  TamrixEnv_ptr env = SymbTable_get_environment(table);
  self->name = CompileFlatten_concat_contexts(env, context, name);
  SymbCache_ptr cache = SymbTable_get_symb_cache(table);
  self->kind = SymbCache_is_symbol_declared(cache, self->name)
                   ? SymbCache_get_symbol_type(cache, self->name)
                   : STT_NONE;
  return self->name;
}

node_ptr ResolveSymbol_get_resolved_name(ResolveSymbol_ptr self) { return self->name; }
bool ResolveSymbol_is_defined(ResolveSymbol_ptr self) { return self->kind != STT_NONE; }
bool ResolveSymbol_is_undefined(ResolveSymbol_ptr self) { return self->kind == STT_NONE; }
bool ResolveSymbol_is_var(ResolveSymbol_ptr self) { return (self->kind & STT_VAR) != 0; }
bool ResolveSymbol_is_define(ResolveSymbol_ptr self) { return self->kind == STT_DEFINE; }
bool ResolveSymbol_is_constant(ResolveSymbol_ptr self) { return self->kind == STT_CONSTANT; }
bool ResolveSymbol_is_parameter(ResolveSymbol_ptr self) { return self->kind == STT_PARAMETER; }
bool ResolveSymbol_is_function(ResolveSymbol_ptr self) { return self->kind == STT_FUNCTION; }
bool ResolveSymbol_is_array_def(ResolveSymbol_ptr self) { return self->kind == STT_ARRAY_DEFINE; }
bool ResolveSymbol_is_array(ResolveSymbol_ptr self) { return self->kind == STT_VARIABLE_ARRAY; }
