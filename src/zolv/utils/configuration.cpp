// Construction and copying of the solver configuration record.
#include "zolv/utils/configuration.h"

namespace zolv {

// Builds settings records whose sections point back to what encloses them, and keeps those
// pointers right across copies. Assigning a section brings the source's pointers along, so both
// copy paths repair them afterwards. A whole record is relinked by link_parents, while a DPLL
// section keeps the parent it had.
void Configuration::Dpll::copy_to(Dpll* dst) const
{
  if (dst == this) return;
  Configuration* keep = dst->parent;
  *dst = *this;
  dst->parent = keep;
  dst->preprocessor.parent = dst;
}

// Theory declares parent ahead of bv and fp, so p->parent is already set when this runs.
Configuration::Theory::Bv::Bv(Theory* p) : lazydpll(p->parent), parent(p)
{
  lazydpll.branching_random_frequency = 0.0;
}

Configuration::Theory::Fp::Fp(Theory* p) : bv(p), parent(p)
{
  // These override the Bv defaults for the nested section only; theory.bv keeps bit_blast_mode 0.
  bv.bit_blast_mode = 2;
  bv.lazydpll.restart_strategy = 3;
  bv.lazydpll.branching_random_frequency = 0.01;
  bv.lazydpll.branching_cache_phase = 1;
  bv.lazydpll.glucose_var_activity = true;
  bv.lazydpll.glucose_learnt_minimization = true;
}

Configuration::Configuration() : preprocessor(this), dpll(this), theory(this) {}

// Sections have no copy constructor, so a default record is built first and then assigned over.
Configuration::Configuration(const Configuration& o) : Configuration()
{
  o.copy_to(this);
}

Configuration& Configuration::operator=(const Configuration& o)
{
  o.copy_to(this);
  return *this;
}

void Configuration::copy_to(Configuration* dst) const
{
  if (dst == this) return;
  dst->verbosity = verbosity;
  dst->proof_generation = proof_generation;
  dst->interpolation = interpolation;
  dst->model_generation = model_generation;
  dst->bool_model_generation = bool_model_generation;
  dst->unsat_core_generation = unsat_core_generation;
  dst->shallow_incrementality = shallow_incrementality;
  dst->random_seed = random_seed;
  // Section assignment copies the source's back-references; they are set
  // to dst's own sections right after, also when a string copy fails.
  try {
    dst->debug = debug;
    dst->preprocessor = preprocessor;
    dst->dpll = dpll;
    dst->theory = theory;
    dst->printer = printer;
  } catch (...) {
    dst->link_parents();
    throw;
  }
  dst->link_parents();
}

void Configuration::link_parents()
{
  preprocessor.parent = this;
  dpll.parent = this;
  dpll.preprocessor.parent = &dpll;
  theory.parent = this;
  theory.euf.parent = &theory;
  theory.la.parent = &theory;
  theory.arr.parent = &theory;
  // fp.bv points to the theory, not to fp, just as its constructor set it.
  for (Theory::Bv* bv : {&theory.bv, &theory.fp.bv}) {
    bv->parent = &theory;
    bv->lazydpll.parent = this;
    bv->lazydpll.preprocessor.parent = &bv->lazydpll;
  }
  theory.fp.parent = &theory;
}

}  // namespace zolv
