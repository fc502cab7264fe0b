// Sequential simplification of a model before a proof: constants and latch
// equivalences found by ternary simulation of the reachable states, the
// cone of influence, structural latch merging and temporal decomposition;
// and the way back, from a counterexample of the simplified model to one of
// the model it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "pelkor/modelsim.h"
#include "pelkor/opts.h"

namespace pelkor {

// Uncomplemented source literal -> literal.
typedef std::unordered_map<AigLit, AigLit> AigSubst;
typedef std::unordered_set<AigLit> AigLitSet;

// Copies src into the fresh, empty dst: state variables of subst are
// redirected (to a constant or another state variable), only the elements
// whose node is in keep are copied (all when keep is none), latches take
// their initial values from inits and properties come from props when given.
// Variable indices are kept.
void copy_with_subst(Model *src, Model *dst, AigSubst &subst, const AigLitSet *keep, const AigList *inits,
                     const std::vector<Property> *props);

// The cone of influence of the properties and the constraint.
class Coi {
 public:
  explicit Coi(Model *source) : source(source), model(new Model()) {}
  // The reduced model (owned by this object); the source's properties when
  // props is empty.
  Model *simplify(const std::vector<Property> &props);

  Model *source;
  std::unique_ptr<Model> model;
};

// Three-valued simulation from the initial states with unknown inputs,
// until the ternary state sequence repeats or becomes all unknown.
class TSim {
 public:
  struct ValInfo {
    uint8_t val : 7;
    uint8_t seen_x : 1;
    ValInfo() : val(2), seen_x(1) {}
    ValInfo(uint8_t v, bool x) : val(v & 0x7f), seen_x(x ? 1 : 0) {}
  };

  TSim(Model *model, int verbosity) : model(model), verbosity(verbosity) {}

  void simulate(int abstract_after);
  int get_cycle_start() const { return cycle_start; }
  AigLit is_const(AigLit lit) const;
  bool is_concrete(AigLit lit) const;
  void extract_concrete_states(std::vector<std::vector<bool>> *out);
  size_t abstract_cur_state(std::vector<xbool::value> &cur, const std::vector<xbool::value> &prev);

  Model *model;
  int verbosity;
  std::vector<std::vector<xbool::value>> states;
  std::unordered_map<AigLit, ValInfo> info;
  int32_t cycle_start = -1;
  // Past this many state entries the run stops and claims nothing.
  uint64_t max_entries = 20000000;
};

class SeqSimpl {
 public:
  SeqSimpl(const Options &opts, Model *input);

  Model *simplify();
  int get_td_depth() const { return td_depth; }
  Model *td();
  void get_trace(size_t prop_index, const std::vector<AigList> &trace, int loop, std::vector<AigList> &out,
                 int &out_loop);

  bool do_model_simplification(Model &in, Model &out, int *cycle_start);
  bool merge_equivalent_latches(Model *in, Model *out);
  int compute_td_depth(int cycle_start) const;
  bool check_td_factor(const Model &before, const Model &after) const;
  bool do_temporal_decomposition(Model &model, int depth_hint);

  Options opts;
  Model *input;
  std::unique_ptr<Model> model;
  int32_t verbosity;
  bool find_constants = true;
  bool find_equivalences = true;
  int32_t td_steps;  // "-simpl-td"
  int32_t td_min;
  bool simplified = false;
  bool found = false;
  int32_t td_depth = -1;
  bool td_applied = false;
  std::unordered_map<int32_t, std::pair<int32_t, int32_t>> td_vars;
};

}  // namespace pelkor
