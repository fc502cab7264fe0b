// Decision-diagram package entry points and the names of the reordering
// methods (used by the reorder_method option and its command).
#include "core/dd/dd.h"

#include <cstring>

#include "core/utils/utils.h"

namespace {
struct MethodName {
  int code;
  const char *name;
};

// The names the option reorder_method lists and accepts.
const MethodName kMethods[] = {
    {REORDER_SAME, "same"},
    {REORDER_NONE, ""},
    {REORDER_RANDOM, "random"},
    {REORDER_RANDOM_PIVOT, "random_pivot"},
    {REORDER_SIFT, "sift"},
    {REORDER_SIFT_CONV, "sift_converge"},
    {REORDER_SYMM_SIFT, "symmetry_sift"},
    {REORDER_SYMM_SIFT_CONV, "symmetry_sift_converge"},
    {REORDER_WINDOW2, "window2"},
    {REORDER_WINDOW3, "window3"},
    {REORDER_WINDOW4, "window4"},
    {REORDER_WINDOW2_CONV, "window2_converge"},
    {REORDER_WINDOW3_CONV, "window3_converge"},
    {REORDER_WINDOW4_CONV, "window4_converge"},
    {REORDER_GROUP_SIFT, "group_sift"},
    {REORDER_GROUP_SIFT_CONV, "group_sift_converge"},
    {REORDER_ANNEALING, "annealing"},
    {REORDER_GENETIC, "genetic"},
    {REORDER_LINEAR, "linear"},
    {REORDER_LINEAR_CONV, "linear_converge"},
    {REORDER_EXACT, "exact"},
};
}  // namespace

// The manager and its variable handler come with the decision-diagram
// library; until it is linked no model can be encoded, so there is nothing
// to hold under "+2_dd_manager" and "+3_dd_vars_hand".
void Dd_init(TamrixEnv_ptr env) { (void)env; }

void Dd_quit(TamrixEnv_ptr env) { (void)env; }

// Callers fetch the manager from the environment and skip these calls when
// there is none; since Dd_init makes no manager yet, a manager reaching
// here would be a pointer of unknown kind.
void dd_autodyn_enable(DDMgr_ptr dd, int method)
{
  (void)method;
  if (dd != nullptr) error_unreachable_code();
}

void dd_autodyn_disable(DDMgr_ptr dd)
{
  if (dd != nullptr) error_unreachable_code();
}

const char *DynOrderTypeConvertToString(int method)
{
  for (const MethodName &m : kMethods) {
    if (m.code == method) return m.name;
  }
  error_unreachable_code_msg("unrecognized method");
}

int StringConvertToDynOrderType(const char *name)
{
  if (name == nullptr) return REORDER_NONE;
  for (const MethodName &m : kMethods) {
    // The empty name stands for "no reordering" and is no name to match.
    if (m.name[0] != '\0' && std::strcmp(m.name, name) == 0) return m.code;
  }
  return REORDER_NONE;
}
