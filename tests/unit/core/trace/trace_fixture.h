// A started framework with a model layer (from the compile fixture), the
// trace manager of start-up, captured output, and builders of traces.
#ifndef QORVY_TESTS_UNIT_CORE_TRACE_TRACE_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_TRACE_TRACE_FIXTURE_H

#include <initializer_list>
#include <string>
#include <vector>

#include "../compile/compile_fixture.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"

namespace qorvy_test {

class TraceEnv : public CompileEnv {
 protected:
  void SetUp() override
  {
    CompileEnv::SetUp();
    output = fw.capture_output();
    ASSERT_NE(output, nullptr);
  }

  std::string out() { return FrameworkEnv::read_file(output); }
  TraceMgr_ptr mgr() { return TRACE_MGR(TamrixEnv_get_value(env, ENV_TRACE_MGR)); }

  node_ptr range(const char *name, int lo, int hi)
  {
    node_ptr values = nullptr;
    for (int v = hi; v >= lo; --v) values = NodeMgr_cons(nodes, num(v), values);
    return declare(name, SYMB_TYPE_ENUM, values);
  }
  node_ptr input_range(const char *name, int lo, int hi)
  {
    node_ptr values = nullptr;
    for (int v = hi; v >= lo; --v) values = NodeMgr_cons(nodes, num(v), values);
    return input(name, SYMB_TYPE_ENUM, values);
  }

  NodeList_ptr symbols(std::initializer_list<node_ptr> items)
  {
    NodeList_ptr l = NodeList_create();
    for (node_ptr n : items) NodeList_append(l, n);
    lists.push_back(l);
    return l;
  }

  // A new trace over the symbols; released at tear-down unless given away.
  Trace_ptr make(std::initializer_list<node_ptr> items, bool is_volatile = true,
                 TraceType type = TRACE_TYPE_CNTEXAMPLE, const char *desc = "test")
  {
    Trace_ptr t = Trace_create(table(), desc, type, symbols(items), is_volatile);
    owned.push_back(t);
    return t;
  }
  // The trace belongs to someone else now (registered, concatenated).
  void disown(Trace_ptr t)
  {
    for (auto &o : owned)
      if (o == t) o = nullptr;
  }

  // Fills steps from rows of values for the symbols (null: unassigned);
  // row k is step k + 1, appended as needed.
  void fill(Trace_ptr t, std::initializer_list<node_ptr> syms, std::vector<std::vector<node_ptr>> rows)
  {
    TraceIter step = Trace_first_iter(t);
    for (size_t k = 0; k < rows.size(); ++k) {
      if (k > 0) step = TraceIter_get_next(step) != nullptr ? TraceIter_get_next(step) : Trace_append_step(t);
      size_t i = 0;
      for (node_ptr s : syms) {
        if (rows[k][i] != nullptr) {
          EXPECT_TRUE(Trace_step_put_value(t, step, s, rows[k][i])) << k << " " << i;
        }
        ++i;
      }
    }
  }

  void TearDown() override
  {
    for (Trace_ptr t : owned)
      if (t != nullptr) Trace_destroy(t);
    for (NodeList_ptr l : lists) NodeList_destroy(l);
    CompileEnv::TearDown();
  }

  FILE *output = nullptr;
  std::vector<Trace_ptr> owned;
  std::vector<NodeList_ptr> lists;
};

}  // namespace qorvy_test

#endif
