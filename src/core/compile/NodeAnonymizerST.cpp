// The symbol-table anonymiser: names resolved in the table and generated
// from the kind and type of the symbol (sb_0, iw8_0, dw16_1, c_2 ...).
#include "core/compile/NodeAnonymizerST.h"

#include <cstdio>
#include <string>

#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/node/anonymizers/NodeAnonymizerBase_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Produces replacement names for the symbols of a symbol table. A request first goes through the
// translate override, which resolves the name and hands the resolved form to the base anonymiser.
// When a new name is needed without a prefix, the build override classifies the symbol and numbers
// it from one of the counters below. The counters start at zero and only grow, so the name a
// symbol gets depends on how many of its group were named before it.
typedef struct NodeAnonymizerST_TAG {
  INHERITS_FROM(NodeAnonymizerBase);
  SymbTable_ptr st;
  size_t word_vars;
  size_t int_vars;
  size_t enum_vars;
  size_t bool_vars;
  size_t constants;
  size_t defines;
  size_t var_arrays;
  size_t array_defines;
  size_t wordarray_vars;
  size_t functions;
  size_t intarray_vars;
} NodeAnonymizerST;

// Keyed on the resolved name, so different spellings that resolve to one symbol share one
// translation. The lookup uses a null context; an identifier the table does not know comes back
// unchanged.
static node_ptr node_anonymizer_st_translate(NodeAnonymizerBase_ptr self, node_ptr id,
                                             const char *prefix)
{
  NodeAnonymizerST_ptr st_self = NODE_ANONYMIZER_ST(self);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st_self->st, id, nullptr);
  if (ResolveSymbol_is_undefined(rs)) return id;
  return node_anonymizer_base_translate(self, ResolveSymbol_get_resolved_name(rs), prefix);
}

// Uses the counter's value and then advances it: head "sb_" with the counter at 0 gives "sb_0" and
// leaves 1. The result is a util_strsav copy because the local string dies on return.
static char *numbered(const std::string &head, size_t *counter)
{
  const std::string text = head + std::to_string((*counter)++);
  return util_strsav(text.c_str());
}

static ErrorMgr_ptr st_errmgr(NodeAnonymizerBase_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

static char *node_anonymizer_st_build_anonymous(NodeAnonymizerBase_ptr self, node_ptr id,
                                                const char *prefix)
{
  // A non-empty prefix bypasses the naming by kind and type and leaves these counters untouched;
  // null and "" both mean no prefix.
  if (prefix != nullptr && prefix[0] != '\0') {
    return node_anonymizer_base_build_anonymous(self, id, prefix);
  }
  NodeAnonymizerST_ptr s = NODE_ANONYMIZER_ST(self);
  SymbTable_ptr st = s->st;

  if (SymbTable_is_symbol_var(st, id)) {
    // Input and frozen are tested first; the remaining variables count as state variables.
    std::string kind = SymbTable_is_symbol_input_var(st, id)    ? "i"
                       : SymbTable_is_symbol_frozen_var(st, id) ? "f"
                                                                : "s";
    SymbType_ptr type = SymbTable_get_var_type(st, id);
    if (SymbType_is_word(type)) {
      // State, input and frozen words of all widths share one counter: an 8-bit state word
      // followed by a 16-bit input word gives sw8_0 and iw16_1.
      return numbered(kind + "w" + std::to_string(SymbType_get_word_width(type)) + "_",
                      &s->word_vars);
    }
    if (SymbType_is_boolean(type)) return numbered(kind + "b_", &s->bool_vars);
    if (SymbType_is_enum(type)) return numbered(kind + "s_", &s->enum_vars);
    if (SymbType_is_infinite_precision(type)) return numbered(kind + "i_", &s->int_vars);
    if (SymbType_is_wordarray(type)) return numbered(kind + "wa_", &s->wordarray_vars);
    if (SymbType_is_intarray(type)) return numbered(kind + "ia_", &s->intarray_vars);
    ErrorMgr_rpterr(st_errmgr(self), "Unknown type for obfuscation.");
  }
  if (SymbTable_is_symbol_constant(st, id)) return numbered("c_", &s->constants);
  if (SymbTable_is_symbol_variable_array(st, id)) return numbered("a", &s->var_arrays);
  if (SymbTable_is_symbol_define(st, id)) {
    // A define has no declared type, so it is computed from the body, in the context where the
    // define was written.
    TypeChecker_ptr tc = SymbTable_get_type_checker(st);
    SymbType_ptr type = TypeChecker_get_expression_type(
        tc, SymbTable_get_define_body(st, id), SymbTable_get_define_context(st, id));
    // Appended, not assigned: assigning literals here trips a false
    // overlap warning of the optimiser.
    std::string head("d");
    // An unlisted type ends in "u" here instead of raising the error used for variables. All
    // defines share one counter, so a Boolean define followed by an integer one gives db_0 and
    // di_1.
    if (SymbType_is_word(type)) head.append("w").append(std::to_string(SymbType_get_word_width(type)));
    else if (SymbType_is_boolean(type)) head.append("b");
    else if (SymbType_is_enum(type)) head.append("s");
    else if (SymbType_is_infinite_precision(type)) head.append("i");
    else if (SymbType_is_wordarray(type)) head.append("wa");
    else if (SymbType_is_array(type)) head.append("a");
    else if (SymbType_is_intarray(type)) head.append("ia");
    else head.append("u");
    return numbered(head.append("_"), &s->defines);
  }
  if (SymbTable_is_symbol_array_define(st, id)) return numbered("m", &s->array_defines);
  if (SymbTable_is_symbol_function(st, id)) return numbered("f_", &s->functions);

  printf("Unsupported symbol category\n");
  error_unreachable_code();
}

NodeAnonymizerST_ptr NodeAnonymizerST_create(TamrixEnv_ptr env, const char *default_prefix,
                                             size_t size, SymbTable_ptr symb_table)
{
  NodeAnonymizerST_ptr self = ALLOC(NodeAnonymizerST, 1);
  // The overrides are installed after the dot initialiser, so they replace whatever it put in
  // those slots.
  node_anonymizer_dot_init(NODE_ANONYMIZER_BASE(self), env, default_prefix, size);
  NodeAnonymizerBase_ptr base = NODE_ANONYMIZER_BASE(self);
  base->translate = node_anonymizer_st_translate;
  base->build_anonymous = node_anonymizer_st_build_anonymous;
  self->st = symb_table;
  self->word_vars = self->int_vars = self->enum_vars = self->bool_vars = 0;
  self->constants = self->defines = self->var_arrays = self->array_defines = 0;
  self->wordarray_vars = self->functions = self->intarray_vars = 0;
  return self;
}

void NodeAnonymizerST_destroy(NodeAnonymizerST_ptr self)
{
  // The counters hold no memory and the table is borrowed, so the base release is enough.
  NodeAnonymizerBase_destroy(NODE_ANONYMIZER_BASE(self));
}
