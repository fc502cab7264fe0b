// Cube generalisation by interpolation for IC3 modulo theories: when a cube
// c is unreachable in one step from a frame, a Craig interpolant of
// (c in the next state) against (frame and transition relation) that is a
// conjunction of atoms gives a larger cube d, still unreachable (after
// Cimatti and Griggio, "Software model checking via IC3", CAV 2012).
#pragma once

#include <memory>

#include "zolv/env/environment.h"
#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtmodelmanager.h"

namespace zolv::ic3 {

class SmtGeneralizer {
 public:
  // Loads the transition relation into an environment of the
  // "zolvane-itpgen" role, with models of satisfiable checks when asked;
  // environment errors pass out.
  SmtGeneralizer(SmtModelManager* model, OptionsManager* options, bool with_models = false);
  virtual ~SmtGeneralizer();
  SmtGeneralizer(const SmtGeneralizer&) = delete;
  SmtGeneralizer& operator=(const SmtGeneralizer&) = delete;

  // begin_compute, then add_init or add_frame_cube any number of times, at
  // most one compute, then end_compute (which removes what was added).
  void begin_compute();
  void add_init();
  void add_frame_cube(const Cube& c);
  // True when out holds a new cube over current-state atoms that c implies
  // and that the frame cannot reach in one step; out untouched when the
  // query is satisfiable.
  bool compute(const Cube& c, Cube* out);
  void end_compute();

  const Term* cube2term(const Cube& c, bool negate, bool primed);
  // False (out keeps what was converted) when t is not a conjunction of
  // atoms, true or false included, or holds a floor or a congruence.
  bool term2cube(const Term* t, bool unprime, Cube* out);

  Environment* get_environment() const { return d_env.get(); }

 protected:
  Configuration d_config;
  SmtModelManager* d_model;
  OptionsManager* d_options;
  std::unique_ptr<Environment> d_env;
  const Term* d_trans;
  int d_trans_group = 0;
  int d_cur_group = 0;
};

}  // namespace zolv::ic3
