// Three-valued (false, true, unknown) simulation of a model, one time frame
// at a time, with a value for every AIG node of the model's manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"

namespace pelkor {

struct xbool {
  enum value : int32_t { F = 0, T = 1, X = 2 };
};

inline xbool::value xbool_not(xbool::value v) { return v == xbool::X ? v : static_cast<xbool::value>(1 - v); }

class ModelSim {
 public:
  // The model must outlive the simulator; nodes created after construction
  // are never evaluated.
  explicit ModelSim(Model *model);

  // Loads a state (one value per state variable).
  void init(const std::vector<xbool::value> &state);
  // Computes the initial state from state (for uninitialised latches) and
  // the input values.
  void init(const std::vector<xbool::value> &state, const std::vector<xbool::value> &inputs);
  // One time frame; inputs beyond the given ones keep their values.
  void step(const std::vector<xbool::value> &inputs);

  // The value of a literal after init or step.
  xbool::value value(AigLit a)
  {
    xbool::value v = node_value(a);
    return aig_sign(a) ? xbool_not(v) : v;
  }

  static std::string state2str(const std::vector<xbool::value> &values);

  Model *model;
  std::vector<xbool::value> cur_state;
  std::vector<xbool::value> node_values;
  AigList and_nodes;

 private:
  xbool::value &node_value(AigLit a)
  {
    uint64_t id = aig_id(a);
    if (id >= node_values.size()) node_values.resize(id + 1, xbool::F);
    return node_values[id];
  }
  void set_state_nodes();
  void evaluate();
};

}  // namespace pelkor
