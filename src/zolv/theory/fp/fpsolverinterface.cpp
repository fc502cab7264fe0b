// The floating-point front: one solver chosen by mode, everything
// forwarded.
#include "zolv/theory/fp/fpsolverinterface.h"

#include <string>

#include "zolv/theory/fp/fpacdclsolver.h"
#include "zolv/theory/fp/fpbveagersolver.h"
#include "zolv/theory/fp/fpbvlazysolver.h"

namespace zolv {

// Builds the one solver that the configured mode selects and passes shared-bit traffic and
// environment settings on to it. The constructor keeps two pointers to that object: the owning one
// through which theory calls go, and, in modes 0 and 1, a listener view for the bit-vector
// combination. Mode 2 leaves the view null, and the combination methods below branch on that. The
// factory at the end places this front in the manager's floating-point slot.
FPSolverInterface::FPSolverInterface(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                                     bv::lazy::EqSubstBackend eqsubst)
    : FpSolverBase(manager)
{
  switch (config->mode) {
    case 1: {
      auto* s = new fp::FpBvEagerSolver(config, manager, dpll);
      d_solver.reset(s);
      d_listener = s;
      break;
    }
    case 0: {
      auto* s = new fp::FpBvLazySolver(config, manager);
      s->set_eqsubst_backend(eqsubst);
      d_solver.reset(s);
      d_listener = s;
      break;
    }
    case 2: {
      auto* s = new fp::FpAcdclSolver(config, manager);
      s->set_eqsubst_backend(eqsubst);
      d_solver.reset(s);
      break;
    }
    default:
      throw error("theory.fp.mode " + std::to_string(config->mode) + " is not a floating-point mode (0, 1 or 2)");
  }
}

FPSolverInterface::~FPSolverInterface() = default;

void FPSolverInterface::set_logger(Logger* logger)
{
  // Both the front's own base and the inner solver are told, since they are separate TheorySolver
  // objects.
  TheorySolver::set_logger(logger);
  d_solver->set_logger(logger);
}

void FPSolverInterface::set_termination_test(const TerminationTest* test)
{
  TheorySolver::set_termination_test(test);
  d_solver->set_termination_test(test);
}

void FPSolverInterface::set_fp_bv_combination(FpBvCombination* c)
{
  // Without a listener the call does nothing, so mode 2 accepts a combination and fails only when
  // a shared term is told.
  if (d_listener) d_listener->set_fp_bv_combination(c);
}

// A solver without the combination (the interval one) must not be left
// silent about a term the bit-vector side shares: it would decide without
// the bits.
void FPSolverInterface::fp_bv_comb_notify_tell(const Term* t)
{
  if (!d_listener)
    throw error("unimplemented: floating-point terms shared with bit-vectors in this mode: ") << t->to_shallow_str();
  d_listener->fp_bv_comb_notify_tell(t);
}

void FPSolverInterface::fp_bv_comb_get_bits_value(const Term* t, std::vector<lbool>& values)
{
  if (!d_listener)
    throw error("unimplemented: floating-point terms shared with bit-vectors in this mode: ") << t->to_shallow_str();
  d_listener->fp_bv_comb_get_bits_value(t, values);
}

TheorySolver* FpSolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                                    TheorySolver* euf) const
{
  if (slot == TheoryManager::FP) return new FPSolverInterface(&config->fp, manager, dpll, d_eqsubst);
  // The qualified call reaches the base class's own make; an unqualified one would dispatch back
  // to this override without end.
  return d_base ? d_base->make(slot, config, manager, dpll, euf) : SolverFactory::make(slot, config, manager, dpll, euf);
}

}  // namespace zolv
