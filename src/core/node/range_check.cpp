// Range checks of values computed over encodings against the range of the
// variable being assigned; the variable, range and mode live in the
// environment.
#include "core/node/range_check.h"

#include "core/utils/TamrixEnv.h"
#include "core/node/node.h"
#include "core/node/node_errors.h"
#include "core/utils/ErrorMgr.h"

#define RANGE_CHECK_VAR "eucrv"
#define RANGE_CHECK_RANGE "eucrr"
#define RANGE_CHECK_IS_ERROR "eucrif"

static ErrorMgr_ptr env_errmgr(TamrixEnv_ptr env)
{
  return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
}

void Utils_set_data_for_range_check(TamrixEnv_ptr env, node_ptr var,
                                    node_ptr range)
{
  TamrixEnv_set_value(env, RANGE_CHECK_VAR, var);
  TamrixEnv_set_value(env, RANGE_CHECK_RANGE, range);
}

void Utils_set_mode_for_range_check(TamrixEnv_ptr env, bool is_error)
{
  TamrixEnv_set_flag(env, RANGE_CHECK_IS_ERROR, is_error);
}

static void range_check_value(TamrixEnv_ptr env, node_ptr value,
                              node_ptr range, bool is_error)
{
  if (node_is_failure(value) || in_list(value, range)) return;
  node_ptr var = (node_ptr)TamrixEnv_get_value(env, RANGE_CHECK_VAR);
  if (is_error) ErrorMgr_range_error(env_errmgr(env), value, var);
  ErrorMgr_range_warning(env_errmgr(env), value, var);
}

void Utils_range_check(TamrixEnv_ptr env, node_ptr n)
{
  if (n == nullptr) {
    ErrorMgr_internal_error(env_errmgr(env), "Utils_range_check: n == Nil");
  }
  node_ptr range = (node_ptr)TamrixEnv_get_value(env, RANGE_CHECK_RANGE);
  // Never set means error mode.
  const bool is_error = !TamrixEnv_has_flag(env, RANGE_CHECK_IS_ERROR) ||
                        TamrixEnv_get_flag(env, RANGE_CHECK_IS_ERROR);
  if (node_get_type(n) == CONS) {
    for (node_ptr l = n; l != nullptr; l = cdr(l)) {
      range_check_value(env, car(l), range, is_error);
    }
  }
  else {
    range_check_value(env, n, range, is_error);
  }
}

void Utils_failure_node_check(TamrixEnv_ptr env, node_ptr n)
{
  if (n != nullptr && node_is_failure(n)) {
    ErrorMgr_report_failure_node(env_errmgr(env), n);
  }
}

bool Utils_is_in_range(node_ptr s, node_ptr d)
{
  if (d == nullptr) return false;
  if (s != nullptr && node_get_type(s) == CONS) {
    for (; s != nullptr; s = cdr(s)) {
      if (!in_list(car(s), d)) return false;
    }
    return true;
  }
  return in_list(s, d);
}

bool Utils_check_subrange(node_ptr subrange)
{
  const int lower = NODE_TO_INT(car(car(subrange)));
  const int upper = NODE_TO_INT(car(cdr(subrange)));
  return upper >= lower;
}

bool Utils_check_subrange_not_negative(node_ptr subrange)
{
  const int lower = NODE_TO_INT(car(car(subrange)));
  return lower >= 0 && Utils_check_subrange(subrange);
}
