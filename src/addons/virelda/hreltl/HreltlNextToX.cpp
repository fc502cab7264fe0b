// Rewriting next of Boolean expressions into the LTL X operator, so that
// formulas with Boolean next speak the pure LTL fragment.
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "addons/virelda/hreltl/hreltl.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

bool is_leaf_kind(node_ptr n)
{
  const int t = node_get_type(n);
  return node_is_leaf(n) || t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// Whether x has the Boolean type class; an expression the checker refuses
// is not Boolean (its report goes to quiet: nothing is refused here).
bool is_boolean(Hreltl_ptr spec, TypeCheckerHreltl_ptr checker, node_ptr x, FILE *quiet)
{
  TamrixEnv_ptr env = Hreltl_get_environment(spec);
  StreamMgr_ptr s = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  node_ptr boolean = NodeMgr_find_node(nm, BOOLEAN, nullptr, nullptr);
  FILE *saved = nullptr;
  if (quiet != nullptr) {
    std::fflush(StreamMgr_get_error_stream(s));
    saved = StreamMgr_reset_error_stream(s);
    StreamMgr_set_error_stream(s, quiet);
  }
  node_ptr t = nullptr;
  const bool ok = ErrorMgr_protect((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER),
                                   [&] { t = TypeCheckerHreltl_check_expr(checker, x); });
  if (quiet != nullptr) {
    (void)StreamMgr_reset_error_stream(s);
    StreamMgr_set_error_stream(s, saved);
  }
  return ok && t == boolean;
}

}  // namespace

node_ptr hreltl_utils_rewrite_next_to_X(Hreltl_ptr spec, node_ptr expr, bool *ok)
{
  if (expr == nullptr || !*ok) return expr;
  TamrixEnv_ptr env = Hreltl_get_environment(spec);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  TypeCheckerHreltl_ptr checker = TypeCheckerHreltl_create(spec);
  // One sink for the checker's messages over the whole walk.
  FILE *quiet = std::fopen("/dev/null", "w");
  struct Guard {
    TypeCheckerHreltl_ptr c;
    FILE *q;
    ~Guard()
    {
      TypeCheckerHreltl_destroy(c);
      if (q != nullptr) std::fclose(q);
    }
  } guard{checker, quiet};
  // Post-order over an explicit stack: formulas are as deep as the user
  // writes them. Shared subterms are rewritten once.
  std::unordered_map<node_ptr, node_ptr> done;
  std::vector<std::pair<node_ptr, bool>> stack{{expr, false}};
  auto get = [&](node_ptr n) { return n == nullptr ? nullptr : done.at(n); };
  while (!stack.empty() && *ok) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == nullptr || done.count(n) != 0) continue;
    if (is_leaf_kind(n)) {
      done[n] = n;
      continue;
    }
    const int t = node_get_type(n);
    if (t == NEXT) {
      if (!is_boolean(spec, checker, car(n), quiet)) {
        *ok = false;
        break;
      }
      done[n] = NodeMgr_find_node(nm, X, car(n), nullptr);
      continue;
    }
    if (!expanded) {
      stack.push_back({n, true});
      stack.push_back({cdr(n), false});
      stack.push_back({car(n), false});
      continue;
    }
    node_ptr l = get(car(n)), r = get(cdr(n));
    const bool over_next = (car(n) != nullptr && node_get_type(car(n)) == NEXT) ||
                           (cdr(n) != nullptr && node_get_type(cdr(n)) == NEXT);
    if ((t == EQUAL || t == NOTEQUAL) && over_next)
      done[n] = NodeMgr_find_node(nm, IFF, l, t == EQUAL ? r : NodeMgr_find_node(nm, NOT, r, nullptr));
    else if (l == car(n) && r == cdr(n))
      done[n] = n;
    else
      done[n] = NodeMgr_find_node(nm, t, l, r);
  }
  return *ok ? done.at(expr) : expr;
}
