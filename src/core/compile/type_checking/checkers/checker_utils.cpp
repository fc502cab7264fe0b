// Evaluation of the constant widths, indices and amounts the type rules
// need: numbers, word constants, unary minus, and the names of defines and
// parameters that stand for them.
#include "core/compile/type_checking/checkers/checker_utils.h"

#include "core/cinit/TamrixEnv.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"

namespace {

node_ptr resolve(SymbTable_ptr table, node_ptr e, node_ptr ctx, int depth)
{
  // Defines may refer to each other; a cycle is not a constant.
  if (e == nullptr || depth > 64) return nullptr;
  switch (node_get_type(e)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: return e;
    case CONTEXT: return resolve(table, cdr(e), car(e), depth + 1);
    case UMINUS: {
      node_ptr v = resolve(table, car(e), ctx, depth + 1);
      if (v == nullptr || node_get_type(v) != NUMBER || cdr(e) != nullptr) return nullptr;
      NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(
          TamrixEnv_get_value(SymbTable_get_environment(table), ENV_NODE_MGR));
      return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(-node_get_int(v)), nullptr);
    }
    case ATOM:
    case DOT: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(table, e, ctx);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_define(rs)) {
        return resolve(table, SymbTable_get_define_body(table, name),
                       SymbTable_get_define_context(table, name), depth + 1);
      }
      if (ResolveSymbol_is_parameter(rs)) {
        return resolve(table, SymbTable_get_actual_parameter(table, name),
                       SymbTable_get_actual_parameter_context(table, name), depth + 1);
      }
      return nullptr;
    }
    default: return nullptr;
  }
}

}  // namespace

node_ptr checker_resolve_number(SymbTable_ptr table, node_ptr expr, node_ptr context)
{
  return resolve(table, expr, context, 0);
}
