// Case distinctions lifted out of the arguments of function applications,
// so that every application the translation meets has case-free arguments:
// f(x, case c : u; TRUE : v; esac) becomes case c : f(x, u); TRUE : f(x, v);
// esac. Both walks are iterative: expressions and case chains are as deep as
// the user writes them.
#include <unordered_map>
#include <vector>

#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/enc/ZolvEnc_private.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_arith.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

bool is_case_node(node_ptr e)
{
  return e != nullptr && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE);
}

// Nodes whose operands are not rewritten: names, constants and the word
// constant makers (their operands are numbers).
bool kept_whole(node_ptr e)
{
  if (node_is_leaf(e)) return true;
  switch (node_get_type(e)) {
    case ATOM: case DOT: case ARRAY: case BIT: case FAILURE: case TWODOTS: case UWCONST: case SWCONST:
    case WSIZEOF:
      return true;
    default: return false;
  }
}

struct Lifter {
  ZolvEnc_ptr self;
  ExprMgr_ptr exprs;
  NodeMgr_ptr nodes;
  SymbTable_ptr st;
  StreamMgr_ptr streams;

  // A case whose last branch is a failure stands for its first value, as
  // the translation reads it.
  node_ptr drop_failure(node_ptr a)
  {
    while (is_case_node(a) && cdr(a) != nullptr && node_get_type(cdr(a)) == FAILURE) {
      node_ptr cond = car(car(a));
      if (cond == nullptr || node_get_type(cond) != TRUE)
        StreamMgr_print_error(streams, "at line %d CASE has no explicit default condition\n",
                              node_get_lineno(cdr(a)));
      a = cdr(car(a));
    }
    return a;
  }

  node_ptr make_app(node_ptr name, const std::vector<node_ptr> &args)
  {
    node_ptr list = nullptr;
    for (size_t i = args.size(); i-- > 0;) list = NodeMgr_find_node(nodes, CONS, args[i], list);
    return ExprMgr_function(exprs, name, list);
  }

  // The application of name to args with every case argument split off,
  // the last such argument outermost.
  node_ptr lift(node_ptr name, std::vector<node_ptr> args)
  {
    struct Frame {
      std::vector<node_ptr> args;
      size_t at;
      node_ptr cond;
      node_ptr then_value;
      int stage;
    };
    std::vector<Frame> stack;
    stack.push_back({std::move(args), 0, nullptr, nullptr, 0});
    node_ptr result = nullptr;
    while (!stack.empty()) {
      Frame &f = stack.back();
      if (f.stage == 0) {
        for (node_ptr &a : f.args) a = drop_failure(a);
        size_t at = f.args.size();
        for (size_t i = f.args.size(); i-- > 0;)
          if (is_case_node(f.args[i])) {
            at = i;
            break;
          }
        if (at == f.args.size()) {
          result = make_app(name, f.args);
          stack.pop_back();
          continue;
        }
        f.at = at;
        f.cond = car(car(f.args[at]));
        f.stage = 1;
        std::vector<node_ptr> branch = f.args;
        branch[at] = cdr(car(f.args[at]));
        stack.push_back({std::move(branch), 0, nullptr, nullptr, 0});
        continue;
      }
      if (f.stage == 1) {
        f.then_value = result;
        f.stage = 2;
        std::vector<node_ptr> branch = f.args;
        branch[f.at] = cdr(f.args[f.at]);
        stack.push_back({std::move(branch), 0, nullptr, nullptr, 0});
        continue;
      }
      result = ExprMgr_ite(exprs, f.cond, f.then_value, result, st);
      stack.pop_back();
    }
    return result;
  }

  node_ptr resolved_name(node_ptr name)
  {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, nullptr);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, zolv_enc_tenv(self));
    return ResolveSymbol_get_resolved_name(rs);
  }

  // The operands a node's rewriting needs, in order.
  std::vector<node_ptr> operands(node_ptr e)
  {
    std::vector<node_ptr> r;
    const int k = node_get_type(e);
    if (k == NFUNCTION) {
      if (self->normaliser == nullptr) self->normaliser = PredicateNormaliser_create_for_terms(st);
      for (node_ptr l = cdr(e); l != nullptr; l = cdr(l))
        r.push_back(PredicateNormaliser_normalise_expr_no_expand(self->normaliser, car(l)));
      return r;
    }
    if (k == CONSTARRAY) {  // the first operand is a type
      r.push_back(cdr(e));
      return r;
    }
    if (car(e) != nullptr) r.push_back(car(e));
    if (cdr(e) != nullptr) r.push_back(cdr(e));
    return r;
  }

  node_ptr rebuild(node_ptr e, const std::vector<node_ptr> &ops, const std::vector<node_ptr> &done)
  {
    const int k = node_get_type(e);
    if (k == NFUNCTION) return lift(resolved_name(car(e)), done);
    if (done == ops) return e;  // unchanged operands keep the node
    if (k == CONSTARRAY) return NodeMgr_find_node(nodes, CONSTARRAY, car(e), done[0]);
    size_t i = 0;
    node_ptr l = car(e) != nullptr ? done[i++] : nullptr;
    node_ptr r = cdr(e) != nullptr ? done[i] : nullptr;
    // A case chain, its branch pairs and the argument lists are rebuilt as
    // they are: the simplifying constructors do not take them apart.
    if (k == COLON || k == CONS || k == ATTIME || k == CONTEXT) return NodeMgr_find_node(nodes, k, l, r);
    return ExprMgr_resolve(exprs, st, k, l, r);
  }

  node_ptr run(node_ptr expr)
  {
    auto &memo = self->function_norm_memo;
    struct Job {
      node_ptr e;
      std::vector<node_ptr> ops;
      bool expanded;
    };
    std::vector<Job> stack;
    stack.push_back({expr, {}, false});
    auto known = [&](node_ptr x, node_ptr *out) {
      if (x == nullptr || kept_whole(x)) {
        *out = x;
        return true;
      }
      auto it = memo.find(x);
      if (it == memo.end()) return false;
      *out = it->second;
      return true;
    };
    node_ptr result = nullptr;
    while (!stack.empty()) {
      Job &job = stack.back();
      node_ptr out = nullptr;
      if (!job.expanded) {
        if (known(job.e, &out)) {
          result = out;
          stack.pop_back();
          continue;
        }
        job.expanded = true;
        job.ops = operands(job.e);
        std::vector<node_ptr> ops = job.ops;  // the push may move job
        for (size_t i = ops.size(); i-- > 0;)
          if (!known(ops[i], &out)) stack.push_back({ops[i], {}, false});
        continue;
      }
      std::vector<node_ptr> done;
      for (node_ptr x : job.ops) {
        node_ptr y = nullptr;
        if (!known(x, &y)) ErrorMgr_internal_error(zolv_enc_errmgr(self), "ZolvEnc: operand not normalised");
        done.push_back(y);
      }
      out = rebuild(job.e, job.ops, done);
      memo[job.e] = out;
      result = out;
      stack.pop_back();
    }
    return result;
  }
};

}  // namespace

node_ptr zolv_enc_normalize_uninterpreted_functions(ZolvEnc_ptr self, node_ptr expr)
{
  TamrixEnv_ptr tenv = zolv_enc_tenv(self);
  Lifter l{self, EXPR_MGR(TamrixEnv_get_value(tenv, ENV_EXPR_MANAGER)),
           static_cast<NodeMgr_ptr>(TamrixEnv_get_value(tenv, ENV_NODE_MGR)), zolv_enc_st(self),
           STREAM_MGR(TamrixEnv_get_value(tenv, ENV_STREAM_MANAGER))};
  return l.run(expr);
}
