// The abstract incremental SAT solver: group operations and the solve frame
// of selective solves; the slots are abstract.
#include "core/sat/SatIncSolver.h"
#include "core/sat/SatIncSolver_private.h"

#include "core/utils/utils.h"

namespace {

// Placeholders that fill the slots until a concrete solver installs its own, so a forgotten slot
// ends in the unreachable-code report and not in a jump through a wild pointer.
SatSolverGroup abstract_create_group(const SatIncSolver_ptr) { error_unreachable_code(); }
// Serves both destroying a group and making it permanent, as the two slots have the same
// signature.
void abstract_group_op(const SatIncSolver_ptr, SatSolverGroup) { error_unreachable_code(); }
SatSolverResult abstract_solve_groups(const SatIncSolver_ptr, const Olist_ptr)
{
  error_unreachable_code();
}

// Releases the parts through the deinit chain first and the record itself last. A class with a
// longer record installs its own finalize.
void sat_inc_solver_finalize(Object_ptr object, void *)
{
  SatIncSolver_ptr self = SAT_INC_SOLVER(object);
  sat_inc_solver_deinit(self);
  FREE(self);
}

SatIncSolver_ptr inc_of(const SatSolver_ptr self) { return SAT_INC_SOLVER(self); }

// The solve frame expects a function on the base type. This adapter converts the pointer and then
// calls the slot, so the slot keeps its own signature.
SatSolverResult call_solve_groups(const SatSolver_ptr self, const Olist_ptr groups)
{
  return inc_of(self)->solve_groups(inc_of(self), groups);
}

SatSolverResult call_solve_without_groups(const SatSolver_ptr self, const Olist_ptr groups)
{
  return inc_of(self)->solve_without_groups(inc_of(self), groups);
}

}  // namespace

void sat_inc_solver_init(SatIncSolver_ptr self, TamrixEnv_ptr env, const char *name)
{
  // The base goes first: it installs its own finalize, which the next line replaces. In the other
  // order the base version would win.
  sat_solver_init(SAT_SOLVER(self), env, name);
  OBJECT(self)->finalize = sat_inc_solver_finalize;
  self->create_group = abstract_create_group;
  self->destroy_group = abstract_group_op;
  self->move_to_permanent_and_destroy_group = abstract_group_op;
  self->solve_groups = abstract_solve_groups;
  self->solve_without_groups = abstract_solve_groups;
}

void sat_inc_solver_deinit(SatIncSolver_ptr self) { sat_solver_deinit(SAT_SOLVER(self)); }

SatSolverGroup SatIncSolver_create_group(const SatIncSolver_ptr self)
{
  return self->create_group(self);
}

void SatIncSolver_destroy_group(const SatIncSolver_ptr self, SatSolverGroup group)
{
  self->destroy_group(self, group);
}

void SatIncSolver_move_to_permanent_and_destroy_group(const SatIncSolver_ptr self,
                                                      SatSolverGroup group)
{
  self->move_to_permanent_and_destroy_group(self, group);
}

SatSolverResult SatIncSolver_solve_groups(const SatIncSolver_ptr self, const Olist_ptr groups)
{
  // Going through the frame, and not straight to the slot, drops the old model and conflicts and
  // records the solving time as for any other solve.
  return sat_solver_solve_frame_groups(SAT_SOLVER(self), call_solve_groups, groups);
}

SatSolverResult SatIncSolver_solve_without_groups(const SatIncSolver_ptr self,
                                                  const Olist_ptr groups)
{
  return sat_solver_solve_frame_groups(SAT_SOLVER(self), call_solve_without_groups, groups);
}

// No separate teardown is needed, because the finalize slot stored in the object selects the right
// one.
void SatIncSolver_destroy(SatIncSolver_ptr self) { SatSolver_destroy(SAT_SOLVER(self)); }
