// The SMT preimage of IC3 modulo theories: from a lifted predecessor, its
// input literals and the target cube, a cube over current-state atoms that
// contains the predecessor and reaches the target in one step, by
// model-based projection of the inputs and next-state variables
// (Fourier-Motzkin, or Loos-Weispfenning virtual term substitution), or the
// predecessor's own values when elimination is off or over its budget.
#pragma once

#include <memory>
#include <vector>

#include "zolv/env/environment.h"
#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtmodelmanager.h"

namespace zolv::ic3 {

class SmtPreimage {
 public:
  SmtPreimage(SmtModelManager* model, OptionsManager* options);
  ~SmtPreimage();
  SmtPreimage(const SmtPreimage&) = delete;
  SmtPreimage& operator=(const SmtPreimage&) = delete;

  // Replaces out's contents. Environment and eliminator errors other than
  // the pivot limit pass out; the environment is left without assertions.
  void operator()(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out);
  std::int64_t get_fmelim_pivot_limit() const { return d_options->ic3smt.preimage.preimage_qelim_maxpivots; }

  // How the last call ended, for tests: 0 projected by Fourier-Motzkin, 1
  // by substitution, 2 the predecessor's values.
  int last_kind() const { return d_last_kind; }
  // The variables eliminated, sorted by identifier (after the first call).
  const std::vector<const Term*>& variables() const { return d_vars; }
  Environment* get_environment() const { return d_env.get(); }

  const Term* cube2term(const Cube& c, bool split);
  // Appends the literals of a conjunction of atoms; false at the first
  // other term.
  bool conj2cube(const Term* t, Cube* out);

 private:
  void initialize();
  void compute_fm(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out);
  void compute_lw(const Cube& lifted, const Cube& inputs, const Cube& target, Cube* out);
  // The predecessor's state from the environment's model of phi.
  void model_values(const Term* phi, Cube* out);

  Configuration d_config;
  SmtModelManager* d_model;
  OptionsManager* d_options;
  std::unique_ptr<Environment> d_env;
  std::vector<const Term*> d_vars;
  int d_last_kind = 2;
};

}  // namespace zolv::ic3
