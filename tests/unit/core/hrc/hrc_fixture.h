// A started framework with builders of hierarchy trees: atoms, private
// pairs and assignments, and nodes linked under a parent.
#ifndef QORVY_TESTS_UNIT_CORE_HRC_HRC_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_HRC_HRC_FIXTURE_H

#include <pthread.h>

#include <functional>
#include <string>

#include "../wff/expr_env.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {

class HrcEnv : public ExprEnv {
 protected:
  ErrorMgr_ptr errmgr() { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
  HrcNode_ptr root() { return HRC_NODE(TamrixEnv_get_value(env, ENV_HRC_HIERARCHY)); }

  node_ptr atom(const char *name) { return sym_intern(env, name); }
  // A private copy of a shared node (a name as a parser would make it).
  node_ptr fresh(node_ptr n) { return NodeMgr_new_node(nodes, node_get_type(n), car(n), cdr(n)); }
  node_ptr pair(node_ptr a, node_ptr b = nullptr) { return NodeMgr_cons(nodes, a, b); }
  node_ptr assign(node_ptr lhs, node_ptr rhs) { return NodeMgr_new_node(nodes, ASSIGN, lhs, rhs); }
  node_ptr dot(node_ptr prefix, const char *name) { return node(DOT, prefix, atom(name)); }

  // A node of the module, as instance name under parent (linked on top).
  HrcNode_ptr instance(HrcNode_ptr parent, const char *module, const char *name, int line = 0)
  {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(module));
    HrcNode_set_instance_name(n, atom(name));
    HrcNode_set_lineno(n, line);
    HrcNode_link_nodes(parent, n);
    return n;
  }

  std::string text(node_ptr n)
  {
    char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string t = s != nullptr ? s : "<null>";
    std::free(s);
    return t;
  }

  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(errmgr(), work);
  }
};

// Runs fn on a thread with a small stack, so that a walk that recursed over
// a deep tree would overflow it.
inline void run_on_small_stack(const std::function<void()> &fn, size_t bytes = 256 * 1024)
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto body = [](void *arg) -> void * {
    (*static_cast<const std::function<void()> *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()> *>(&fn)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace qorvy_test

#endif
