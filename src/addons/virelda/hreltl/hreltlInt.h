// Inside of the HRELTL package: the specification record, shared helpers
// of its rewritings and an iterative expression rewriter.
#ifndef QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_INT_H
#define QORVY_ADDONS_VIRELDA_HRELTL_HRELTL_INT_H

#include <deque>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "addons/virelda/hreltl/hreltl.h"
#include "addons/virelda/hreltl/hreltlNodes.h"
#include "core/node/node.h"

typedef struct ExprMgr_TAG *ExprMgr_ptr;
typedef struct MasterPrinter_TAG *MasterPrinter_ptr;
typedef struct StreamMgr_TAG *StreamMgr_ptr;
typedef struct ErrorMgr_TAG *ErrorMgr_ptr;
typedef struct OptsHandler_TAG *OptsHandler_ptr;

struct Hreltl_TAG {
  TamrixEnv_ptr env;
  std::deque<node_ptr> state_vars, input_vars, frozen_vars, defines;
  std::deque<node_ptr> inits, trans, invars, fairness, constraints;
  std::unordered_map<node_ptr, node_ptr> types;    // normalised name -> type
  std::unordered_map<node_ptr, node_ptr> bodies;   // normalised define name -> body
  std::unordered_set<node_ptr> model_symbols;      // names the witness traces show
  HreltlStatus status = HRELTL_STATUS_NOT_CHECKED;
  // Every transition a discrete step: no time elapse between them.
  bool discrete_time = false;
};

namespace hreltl {

NodeMgr_ptr nodes(TamrixEnv_ptr env);
ExprMgr_ptr exprs(TamrixEnv_ptr env);
MasterPrinter_ptr printer(TamrixEnv_ptr env);
StreamMgr_ptr streams(TamrixEnv_ptr env);
ErrorMgr_ptr errmgr(TamrixEnv_ptr env);
OptsHandler_ptr opts(TamrixEnv_ptr env);
node_ptr shared(TamrixEnv_ptr env, int kind);
node_ptr mk(TamrixEnv_ptr env, int kind, node_ptr l, node_ptr r);
node_ptr normalize(TamrixEnv_ptr env, node_ptr n);
// Identifiers and constants: nothing below them is an expression to walk.
bool is_name(node_ptr n);
bool is_constant(node_ptr n);
bool is_relation_kind(int k);
// Whether the children of n are expressions (not names' strings or
// numbers' values).
bool walkable(node_ptr n);
// The printed expression as one quoted identifier: its own double quotes
// dropped, newlines made blanks.
node_ptr quoted_name(TamrixEnv_ptr env, node_ptr expr);
// Logs at verbose level `level` or more.
bool verbose(TamrixEnv_ptr env, int level);

// Bottom-up rewriting without recursion, memoised on (node, context).
// pre(n, ctx) either gives the result at once (done) or the contexts in
// which the two children are rewritten; post(n, ctx, left, right) builds
// the result from the rewritten children. Null rewrites to null.
struct Visit {
  bool done;
  node_ptr result;
  int left_ctx;
  int right_ctx;
};
node_ptr rewrite(node_ptr root, int ctx, const std::function<Visit(node_ptr, int)> &pre,
                 const std::function<node_ptr(node_ptr, int, node_ptr, node_ptr)> &post);
// Whether some node of the expression satisfies test; descends only where
// enter says so (both children).
bool occurs(node_ptr root, const std::function<bool(node_ptr)> &test,
            const std::function<bool(node_ptr)> &enter);

// Writes spec as one SMV module (with the property as its only LTLSPEC
// when given, instead of the constraints) to a private temporary file,
// reads it with read_model and runs the commands, their output out of
// sight: 0 when all came through, else 1 after their error lines. The file
// stays open until release_models.
int build_model(TamrixEnv_ptr env, Hreltl_ptr spec, node_ptr property, std::initializer_list<const char *> commands);
// Runs the commands as above on the model state as it is.
int run_quiet(TamrixEnv_ptr env, std::initializer_list<std::initializer_list<const char *>> commands);
// Runs fn with the output and error streams out of sight; the error text
// is shown when fn answers non-zero or leaves by an error.
int sunk(TamrixEnv_ptr env, const std::function<int()> &fn);
void release_models();

}  // namespace hreltl

#endif
