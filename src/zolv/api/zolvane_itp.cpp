// Interpolation groups and interpolants of the exported interface: thin
// forwards to the environment, which keeps the groups and the proof.
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

using namespace zolv;
using namespace zolv::api;

int zolv_create_itp_group(zolv_env e)
{
  return guarded(e, -1, [e] {
    need_idle(rec(e));
    return env_of(e)->new_interpolation_group();
  });
}

int zolv_set_itp_group(zolv_env e, int group)
{
  return guarded(e, -1, [=] {
    need_idle(rec(e));
    env_of(e)->set_interpolation_group(group);
    return 0;
  });
}

zolv_term zolv_get_interpolant(zolv_env e, const int *groups, size_t n)
{
  return guarded(e, zolv_term{nullptr}, [=] {
    need_idle(rec(e));
    if (n != 0 && groups == nullptr) throw Exception("null array of interpolation groups");
    std::vector<int> a(groups, groups + n);
    return mk_term(env_of(e)->get_interpolant(a));
  });
}
