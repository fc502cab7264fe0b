// Three-valued simulation: one pass over the AND nodes sorted by id
// (children before parents), values indexed by node id.
#include "pelkor/modelsim.h"

#include <algorithm>

namespace pelkor {

// Takes a snapshot of the gates and sizes the value table by the current ids, so the circuit must
// be complete before the simulator is made.
ModelSim::ModelSim(Model *m) : model(m)
{
  AigManager &aig = *m->aig_manager;
  and_nodes.assign(aig.ands_begin(), aig.ands_end());
  // The manager lists its nodes in creation order, which is id order.
  if (!std::is_sorted(and_nodes.begin(), and_nodes.end(), aig_lt))
    std::sort(and_nodes.begin(), and_nodes.end(), aig_lt);
  node_values.assign(aig.get_next_id(), xbool::X);
}

void ModelSim::set_state_nodes()
{
  const AigList &sv = model->statevars();
  for (size_t i = 0; i < cur_state.size() && i < sv.size(); i++) node_value(sv[i]) = cur_state[i];
}

// A short state leaves the remaining state variables at their earlier node values, and cur_state
// is as long as the part used.
void ModelSim::init(const std::vector<xbool::value> &state)
{
  cur_state.clear();
  node_value(model->aig_manager->aig_true()) = xbool::T;
  const AigList &sv = model->statevars();
  for (size_t i = 0; i < state.size() && i < sv.size(); i++) {
    node_value(sv[i]) = state[i];
    cur_state.push_back(state[i]);
  }
}

void ModelSim::evaluate()
{
  for (AigLit n : and_nodes) {
    xbool::value a = value(aig_left(n)), b = value(aig_right(n));
    // One false input decides the gate: F and X give F, while T and X give X.
    xbool::value r = (a == xbool::F || b == xbool::F) ? xbool::F
                     : (a == xbool::T && b == xbool::T) ? xbool::T
                                                        : xbool::X;
    node_values[aig_id(n)] = r;
  }
}

void ModelSim::init(const std::vector<xbool::value> &state, const std::vector<xbool::value> &inputs)
{
  init(state);
  const AigList &in = model->inputs();
  for (size_t i = 0; i < inputs.size() && i < in.size(); i++) node_value(in[i]) = inputs[i];
  evaluate();
  const AigList &sv = model->statevars();
  // Initial functions are evaluated over the given state, so a latch that is its own initial value
  // keeps the value passed in.
  for (size_t i = 0; i < cur_state.size(); i++) cur_state[i] = value(model->init_value(sv[i]));
  set_state_nodes();
}

void ModelSim::step(const std::vector<xbool::value> &inputs)
{
  node_value(model->aig_manager->aig_true()) = xbool::T;
  set_state_nodes();
  const AigList &in = model->inputs();
  // Inputs beyond the end of a short list keep their values from the step before.
  for (size_t i = 0; i < inputs.size() && i < in.size(); i++) node_value(in[i]) = inputs[i];
  evaluate();
  const AigList &sv = model->statevars();
  for (size_t i = 0; i < cur_state.size(); i++) cur_state[i] = value(model->next_value(sv[i]));
  // Written after the loop, so each next-state function reads the old state. Gate values still
  // belong to the state before the step, while the state nodes already show the one after.
  set_state_nodes();
}

std::string ModelSim::state2str(const std::vector<xbool::value> &values)
{
  std::string s;
  s.reserve(values.size());
  for (xbool::value v : values) s.push_back(v == xbool::F ? '0' : v == xbool::T ? '1' : 'x');
  return s;
}

}  // namespace pelkor
