// Flat hierarchies over Boolean variables for the scalar-machine tests,
// with a small evaluator of Boolean flat expressions (current and next
// values) and the conjuncts of a section as a multiset.
#ifndef QORVY_TESTS_UNIT_CORE_FSM_SEXP_SEXP_FSM_ENV_H
#define QORVY_TESTS_UNIT_CORE_FSM_SEXP_SEXP_FSM_ENV_H

#include <map>
#include <vector>

#include "../../compile/compile_fixture.h"
#include "core/compile/FlatHierarchy.h"
#include "core/fsm/sexp/SexpFsm.h"

namespace qorvy_test {

// Supplies the scalar-machine tests with hierarchies, variable sets, short node builders and two
// ways of judging an expression. Hierarchies and sets are recorded as they are made and released
// in TearDown, before the base class takes down the environment they were built on; machines are
// left to the tests. conjuncts() compares sections by structure without regard to order, and
// holds() compares them by meaning under given current and next values.
class SexpFsmEnv : public CompileEnv {
 protected:
  void TearDown() override
  {
    for (FlatHierarchy_ptr fh : hierarchies) FlatHierarchy_destroy(fh);
    hierarchies.clear();
    for (Set_t s : sets) Set_ReleaseSet(s);
    sets.clear();
    CompileEnv::TearDown();
  }

  FlatHierarchy_ptr hierarchy(std::initializer_list<node_ptr> vars)
  {
    FlatHierarchy_ptr fh = FlatHierarchy_create(table());
    for (node_ptr v : vars) FlatHierarchy_add_var(fh, v);
    hierarchies.push_back(fh);
    return fh;
  }
  Set_t set_of(std::initializer_list<node_ptr> vars)
  {
    Set_t s = Set_MakeEmpty();
    // Set_AddMember returns the set to go on with, so its result replaces s and the last one is
    // what gets recorded.
    for (node_ptr v : vars) s = Set_AddMember(s, v);
    sets.push_back(s);
    return s;
  }
  node_ptr next(node_ptr v) { return node(NEXT, v); }
  node_ptr init(node_ptr v) { return node(SMALLINIT, v); }
  node_ptr eqdef(node_ptr l, node_ptr r) { return node(EQDEF, l, r); }
  node_ptr andn(node_ptr a, node_ptr b) { return node(AND, a, b); }

  // The non-TRUE conjuncts of an AND tree (walked with a stack).
  std::multiset<node_ptr> conjuncts(node_ptr e)
  {
    // A multiset keeps repeats: a conjunct left twice in a section counts twice and breaks the
    // comparison. Nodes compare by pointer, so expected ones must come from the same shared nodes.
    std::multiset<node_ptr> out;
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == nullptr || node_get_type(n) == TRUE) continue;
      if (node_get_type(n) == AND) {
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        continue;
      }
      out.insert(n);
    }
    return out;
  }

  // Boolean flat expressions under current and next values.
  bool holds(node_ptr e, const std::map<node_ptr, bool> &cur, const std::map<node_ptr, bool> &nxt)
  {
    // A section that was never set is null and counts as TRUE.
    if (e == nullptr) return true;
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      // Variables are DOT nodes. at() throws for one missing from the map, so a forgotten value
      // cannot pass as false.
      case DOT: return cur.at(e);
      case NEXT: return nxt.at(car(e));
      case NOT: return !holds(car(e), cur, nxt);
      case AND: return holds(car(e), cur, nxt) && holds(cdr(e), cur, nxt);
      case OR: return holds(car(e), cur, nxt) || holds(cdr(e), cur, nxt);
      case IMPLIES: return !holds(car(e), cur, nxt) || holds(cdr(e), cur, nxt);
      case XOR: return holds(car(e), cur, nxt) != holds(cdr(e), cur, nxt);
      case IFF:
      case EQUAL:
      case EQDEF: return holds(car(e), cur, nxt) == holds(cdr(e), cur, nxt);
      case NOTEQUAL: return holds(car(e), cur, nxt) != holds(cdr(e), cur, nxt);
      case CASE:
      case IFTHENELSE:
        // The left child pairs a condition with its value and the right child is the rest, so a
        // chain of cases is evaluated by recursion into the right child.
        return holds(car(car(e)), cur, nxt) ? holds(cdr(car(e)), cur, nxt) : holds(cdr(e), cur, nxt);
      // ADD_FAILURE marks the test as failed without leaving the function, so a value still has to
      // be returned.
      default: ADD_FAILURE() << "unexpected node type " << node_get_type(e); return false;
    }
  }

  std::vector<FlatHierarchy_ptr> hierarchies;
  std::vector<Set_t> sets;
};

}  // namespace qorvy_test

#endif
