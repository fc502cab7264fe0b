// Timed copies of graph expressions.
#include "zolv/ic3/unroller.h"

namespace zolv::ic3 {

// The cache is keyed by the node without its sign, so e and its negation share one copy.
Expr Unroller::at_time(Expr e, int k)
{
  Expr t = d_time.get(e & ~Expr(1), k);
  if (t) return (e & 1) ? AigManager::aig_not(t) : t;
  return do_at_time(e, k);
}

Expr Unroller::untime(Expr e)
{
  Expr u = d_untime.get(e & ~Expr(1), 0);
  if (u) return (e & 1) ? AigManager::aig_not(u) : u;
  return do_untime(e);
}

Expr Unroller::do_at_time(Expr e, int k) { return do_process(e, k, d_time, this, &Unroller::at_time_var); }

Expr Unroller::do_untime(Expr e) { return do_process(e, 0, d_untime, this, &Unroller::untime_var); }

Expr Unroller::at_time_var(Expr var, int k)
{
  // A next-state variable at step 2 is the current one at step 3: both must get the same copy, or
  // consecutive steps would not be linked.
  if (d_model->is_nextstatevar(var)) {
    var = d_model->cur(var);
    ++k;
  }
  Expr t = d_time.get(var, k);
  if (t) return t;
  t = d_model->fresh_graph_var();
  d_untime.put(t, 0, var);
  d_time.put(var, k, t);
  return t;
}

}  // namespace zolv::ic3
