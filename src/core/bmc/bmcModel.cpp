// The unrolling of a BE machine (shifts of its untimed expressions).
#include "core/bmc/bmcModel.h"

#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"

namespace {

Be_Manager_ptr manager_of(const BeFsm_ptr fsm) { return BeEnc_get_be_manager(BeFsm_get_be_encoding(fsm)); }

// Still untimed: the callers shift the conjunction to a concrete time, so an initial state also
// has to satisfy the invariant.
be_ptr init_and_invar(const BeFsm_ptr fsm)
{
  return Be_And(manager_of(fsm), BeFsm_get_init(fsm), BeFsm_get_invar(fsm));
}

}  // namespace

be_ptr Bmc_Model_GetInit0(const BeFsm_ptr be_fsm) { return Bmc_Model_GetInitI(be_fsm, 0); }

be_ptr Bmc_Model_GetInitI(const BeFsm_ptr be_fsm, const int i)
{
  return BeEnc_untimed_expr_to_timed(BeFsm_get_be_encoding(be_fsm), init_and_invar(be_fsm), i);
}

be_ptr Bmc_Model_GetInvarAtTime(const BeFsm_ptr be_fsm, const int time)
{
  return BeEnc_untimed_expr_to_timed(BeFsm_get_be_encoding(be_fsm), BeFsm_get_invar(be_fsm), time);
}

be_ptr Bmc_Model_GetTransAtTime(const BeFsm_ptr be_fsm, const int time)
{
  return BeEnc_untimed_expr_to_timed(BeFsm_get_be_encoding(be_fsm), BeFsm_get_trans(be_fsm), time);
}

// The transitions from time j up to k, without the initial condition. With j = 0 and k = 2 the
// step is instantiated at times 0 and 1, which puts the invariant on states 0, 1 and 2. When j >=
// k there is no step and the result is true, so not even the invariant of state j is imposed.
be_ptr Bmc_Model_GetUnrolling(const BeFsm_ptr be_fsm, const int j, const int k)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = manager_of(be_fsm);
  if (j >= k) return Be_Truth(be);
  be_ptr invar = BeFsm_get_invar(be_fsm);
  // The last instance is at k - 1, so without the shifted copy the invariant would be missing at
  // state k.
  be_ptr step = Be_And(be, Be_And(be, BeFsm_get_trans(be_fsm), invar), BeEnc_shift_curr_to_next(enc, invar));
  return BeEnc_untimed_to_timed_and_interval(enc, step, j, k - 1);
}

be_ptr Bmc_Model_GetPathNoInit(const BeFsm_ptr be_fsm, const int k) { return Bmc_Model_GetUnrolling(be_fsm, 0, k); }

be_ptr Bmc_Model_GetPathWithInit(const BeFsm_ptr be_fsm, const int k)
{
  return Be_And(manager_of(be_fsm), Bmc_Model_GetPathNoInit(be_fsm, k), Bmc_Model_GetInit0(be_fsm));
}

// One layer of the forward unrolling, to be conjoined with the layers before it. For i = 3 it
// holds the transition at 2, the invariant at 3 and invarspec at 2; invarspec at i itself is left
// unasserted.
be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm_ptr be_fsm, const be_ptr invarspec, int i)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = manager_of(be_fsm);
  if (i == 0) return Bmc_Model_GetInvarAtTime(be_fsm, 0);
  be_ptr step = Be_And(be, Bmc_Model_GetTransAtTime(be_fsm, i - 1), Bmc_Model_GetInvarAtTime(be_fsm, i));
  return Be_And(be, step, BeEnc_untimed_expr_to_timed(enc, invarspec, i - 1));
}

// Conjoining the fragments 0 to k gives the same constraints as the path with init of length k.
be_ptr Bmc_Gen_UnrollingFragment(const BeFsm_ptr be_fsm, const int i)
{
  Be_Manager_ptr be = manager_of(be_fsm);
  if (i == 0) return Bmc_Model_GetInit0(be_fsm);
  return Be_And(be, Bmc_Model_GetInvarAtTime(be_fsm, i - 1),
                Be_And(be, Bmc_Model_GetTransAtTime(be_fsm, i - 1), Bmc_Model_GetInvarAtTime(be_fsm, i)));
}

be_ptr Bmc_Model_GetFairness(const BeFsm_ptr be_fsm, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr be = manager_of(be_fsm);
  node_ptr list = BeFsm_get_fairness_list(be_fsm);
  if (list == nullptr) return Be_Truth(be);
  // Tested after the empty list, so a path without a loop is refused only if there are fairness
  // constraints, which a finite prefix cannot show to hold infinitely often.
  if (Bmc_Utils_IsNoLoopback(l)) return Be_Falsity(be);
  be_ptr result = Be_Truth(be);
  for (; list != nullptr; list = cdr(list)) {
    be_ptr f = reinterpret_cast<be_ptr>(car(list));
    // State k repeats state l on a loop, so times l to k - 1 cover it: for l = 1 and k = 3, f must
    // hold at 1 or 2.
    result = Be_And(be, result, BeEnc_untimed_to_timed_or_interval(enc, f, l, k - 1));
  }
  return result;
}
