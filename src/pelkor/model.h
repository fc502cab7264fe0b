// The verification task of the library: a sequential circuit in one AIG
// manager with inputs, latches (initial value, next-state function and a
// next-state copy variable), one invariant constraint and numbered safety
// and liveness properties, built from an AIGER record.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pelkor/aig.h"

struct aiger;

namespace pelkor {

class Property {
 public:
  enum kind { SAFETY = 0, LIVENESS = 1 };

  Property(AigLit l, kind t) : lit(l), type(t) {}
  Property(const Property &o);
  Property &operator=(const Property &o);
  ~Property() = default;

  void set_witness(const std::vector<AigList> &steps);

  // For SAFETY, lit holds in every reachable state; for LIVENESS, lit
  // eventually holds forever on every infinite path.
  AigLit lit;
  kind type;
  int32_t status = 2;
  std::unique_ptr<std::vector<AigList>> witness;
};

class Model {
 public:
  struct Latch {
    AigLit init_fn;
    AigLit next_fn;
  };

  Model();
  ~Model();
  Model(const Model &) = delete;
  Model &operator=(const Model &) = delete;

  const AigList &inputs() const { return input_vars; }
  const AigList &statevars() const { return state_vars; }
  const std::vector<Property> &properties() const { return props; }
  std::vector<Property> &properties() { return props; }
  AigLit constraint() const { return constraint_lit; }

  bool is_inputvar(AigLit a) const { return input_set.count(a) != 0; }
  bool is_statevar(AigLit a) const { return next_of.count(a) != 0; }
  bool is_nextstatevar(AigLit a) const { return cur_of.count(a) != 0; }
  // 0 (no literal) when sv is no state variable.
  AigLit init_value(AigLit sv) const;
  AigLit next_value(AigLit sv) const;
  AigLit next(AigLit sv) const;
  AigLit cur(AigLit nv) const;

  void add_aiger_input(AigLit a);
  void add_aiger_latch(AigLit sv, AigLit init, AigLit next);
  void add_aiger_property(AigLit a, Property::kind type);
  void add_aiger_constraint(AigLit a);
  void set_aiger_constraint(AigLit a);
  // The variable of index next_var_index, which then grows by 1.
  AigLit fresh_var();

  AigLit init_relation();
  AigLit init_formula(AigLit sv);
  AigLit trans_relation();

  void copy_to(Model &dst) const;
  void transfer_to(Model &dst);

  // False when the record has a literal nothing defines or a cyclic gate.
  bool init_from_aiger(aiger *record);
  // False when the file cannot be read or is no valid AIGER file.
  bool init_from_aiger(const char *file_name);

  void debug_dump(bool brief);

  AigManager *aig_manager;
  AigList input_vars;
  AigList state_vars;
  std::vector<Property> props;
  std::unordered_map<AigLit, Latch> latches;
  std::unordered_map<AigLit, AigLit> next_of;
  std::unordered_map<AigLit, AigLit> cur_of;
  std::unordered_set<AigLit> input_set;
  AigLit constraint_lit;
  int32_t next_var_index;
  int32_t aiger_maxvar;
};

}  // namespace pelkor
