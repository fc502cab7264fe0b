// The one traversal of the DAG: depth first over an explicit stack, so that
// circuits as deep as the longest unrolling never touch the call stack.
#include "core/dag/dag.h"
#include "core/dag/dagInt.h"

namespace {

void dfs_run(Dag_Manager *m, Dag_Vertex *root, const Dag_DfsFunctions *f, void *data,
             std::vector<Dag_Manager::Frame> &stack)
{
  Dag_Vertex *n = Dag_VertexGetRef(root);
  int s = Dag_VertexIsSet(root);
  unsigned code = dag_next_dfs_code(m);
  if (f->Set(n, data, s) == 1) return;
  n->visit = code;
  f->FirstVisit(n, data, s);
  if (n->numSons == 0) {
    f->LastVisit(n, data, s);
    return;
  }
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Dag_Manager::Frame &top = stack.back();
    Dag_Vertex *p = Dag_VertexGetRef(top.edge);
    int ps = Dag_VertexIsSet(top.edge);
    if (top.next < p->numSons) {
      Dag_Vertex *e = p->outList[top.next++];
      Dag_Vertex *son = Dag_VertexGetRef(e);
      int t = Dag_VertexIsSet(e);
      int r = f->Set(son, data, t);
      if (r == -1 || (r == 0 && son->visit != code)) {
        son->visit = code;
        f->FirstVisit(son, data, t);
        if (son->numSons > 0) {
          stack.push_back({e, 0});  // top is not used past this point
          continue;
        }
        f->LastVisit(son, data, t);
      }
      f->BackVisit(p, data, ps);
    } else {
      f->LastVisit(p, data, ps);
      stack.pop_back();
      if (!stack.empty()) {
        Dag_Vertex *q = stack.back().edge;
        f->BackVisit(Dag_VertexGetRef(q), data, Dag_VertexIsSet(q));
      }
    }
  }
}

}  // namespace

void Dag_Dfs(Dag_Vertex *vertex, const Dag_DfsFunctions *dfsFunctions, void *data)
{
  if (vertex == nullptr) return;
  Dag_Manager *m = Dag_VertexGetRef(vertex)->dag;
  if (m->inDfs) {
    // A traversal started from a callback: give it a stack of its own so
    // the outer one stays intact.
    std::vector<Dag_Manager::Frame> stack;
    dfs_run(m, vertex, dfsFunctions, data, stack);
    return;
  }
  m->inDfs = true;
  m->stack.clear();
  try {
    dfs_run(m, vertex, dfsFunctions, data, m->stack);
  } catch (...) {
    // Errors raised by callbacks (the error manager's jump) pass on.
    m->inDfs = false;
    m->stack.clear();
    throw;
  }
  m->inDfs = false;
}
