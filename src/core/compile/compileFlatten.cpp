// The definitions the symbol table asks of the flattener: a define's body
// with its names qualified in the define's context and the defines in it
// expanded, memoised per table and forgotten when symbols are removed.
#include "core/compile/compileFlatten.h"

#include "core/cinit/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"

namespace {

const char *const kDefinitionHash = "compile_flatten_def_hash";
// Stored while a define's body is being expanded, to catch circularity.
const node_ptr kInProgress = reinterpret_cast<node_ptr>(1);

hash_ptr definitions(SymbTable_ptr table)
{
  return SymbTable_get_handled_hash_ptr(table, kDefinitionHash, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

node_ptr expand(SymbTable_ptr table, node_ptr expr, node_ptr ctx, bool expand_defines);

node_ptr define_body(SymbTable_ptr table, node_ptr name, bool expand_defines)
{
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(SymbTable_get_environment(table), ENV_ERROR_MANAGER));
  hash_ptr memo = definitions(table);
  node_ptr known = static_cast<node_ptr>(find_assoc(memo, name));
  if (known == kInProgress) ErrorMgr_error_circular(errors, name);
  if (known != nullptr && expand_defines) return known;
  insert_assoc(memo, name, kInProgress);
  ErrorMgr_io_atom_push(errors, name);
  // An error below unwinds through here: the define must not stay marked
  // as being expanded, nor on the definition stack.
  struct Unmark {
    hash_ptr memo;
    ErrorMgr_ptr errors;
    node_ptr name;
    bool done = false;
    ~Unmark()
    {
      if (done) return;
      remove_assoc(memo, name);
      if (!ErrorMgr_io_atom_is_empty(errors)) ErrorMgr_io_atom_pop(errors);
    }
  } unmark{memo, errors, name};
  node_ptr body = expand(table, SymbTable_get_define_body(table, name),
                         SymbTable_get_define_context(table, name), expand_defines);
  unmark.done = true;
  ErrorMgr_io_atom_pop(errors);
  if (expand_defines) insert_assoc(memo, name, body);
  else remove_assoc(memo, name);
  return body;
}

node_ptr expand(SymbTable_ptr table, node_ptr expr, node_ptr ctx, bool expand_defines)
{
  if (expr == nullptr) return nullptr;
  TamrixEnv_ptr env = SymbTable_get_environment(table);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  switch (node_get_type(expr)) {
    case ATOM:
    case DOT: {
      node_ptr name = CompileFlatten_concat_contexts(env, ctx, expr);
      // A constant may be written as a bare atom.
      if (node_get_type(expr) == ATOM && SymbTable_is_symbol_constant(table, NodeMgr_find_atom(nodes, expr)) &&
          !SymbTable_is_symbol_declared(table, name))
        return NodeMgr_find_atom(nodes, expr);
      if (!SymbTable_is_symbol_declared(table, name)) {
        ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
        ErrorMgr_error_undefined(errors, name);
      }
      if (SymbTable_is_symbol_define(table, name) && expand_defines)
        return define_body(table, name, true);
      return name;
    }
    case CONTEXT: return expand(table, cdr(expr), car(expr), expand_defines);
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return NodeMgr_find_atom(nodes, expr);
    default:
      return NodeMgr_find_node(nodes, node_get_type(expr), expand(table, car(expr), ctx, expand_defines),
                               expand(table, cdr(expr), ctx, expand_defines));
  }
}

}  // namespace

node_ptr Flatten_GetDefinition(SymbTable_ptr table, node_ptr symbol, bool expand_defines)
{
  if (SymbTable_is_symbol_define(table, symbol)) return define_body(table, symbol, expand_defines);
  if (SymbTable_is_symbol_declared(table, symbol)) return symbol;
  TamrixEnv_ptr env = SymbTable_get_environment(table);
  ErrorMgr_error_undefined(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)), symbol);
}

void Flatten_remove_symbol_info(TamrixEnv_ptr env, node_ptr symbol)
{
  if (!TamrixEnv_has_value(env, ENV_SYMB_TABLE)) return;
  SymbTable_ptr table = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
  remove_assoc(definitions(table), symbol);
}
