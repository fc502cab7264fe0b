// Small parts of the IC3 engine: proof obligations and their queue, cubes
// stored in frames with a subsumption signature (as in Een, Mishchenko and
// Brayton, "Efficient implementation of property directed reachability",
// 2011), cached structural supports, and the counter circuit of
// k-liveness (Claessen and Soerensson, "A liveness checking algorithm that
// counts", 2012).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"

namespace pelkor {

// A cube to block at a frame; its parent is the cube it reaches in one step
// (null for the bad cube). The cube belongs to the blocking call.
class ProofObligation {
 public:
  ProofObligation(const AigList *c, int32_t lvl, int32_t stmp) : cube(c), level(lvl), stamp(stmp) {}

  // 1 plus the number of obligations up to the root.
  uint64_t length() const;

  const AigList *cube;
  AigList inputs;
  int32_t level;
  int32_t stamp;
  ProofObligation *parent = nullptr;
};

// Lowest level first, the newest among equal levels. Owns nothing.
class ProofObligationQueue {
 public:
  void push(ProofObligation *o);
  ProofObligation *top() const { return heap_.front(); }
  void pop();
  bool empty() const { return heap_.empty(); }
  size_t size() const { return heap_.size(); }
  void clear() { heap_.clear(); }

 private:
  std::vector<ProofObligation *> heap_;
};

class FrameCube {
 public:
  FrameCube() = default;
  explicit FrameCube(const AigList &c) : lits(c) { calc_abstraction(); }

  void calc_abstraction();
  // Every literal of this cube occurs in other (this clause implies other's).
  bool subsumes(const FrameCube &other) const;

  AigList lits;
  uint32_t signature = 0;
  bool active = true;
};

// Supports of literals (their state and input variables, node-id order),
// computed once per literal.
class COIManager {
 public:
  explicit COIManager(Model *m) : model(m) {}

  const AigList &get_trans_coi(AigLit lit);

  Model *model;
  std::unordered_map<AigLit, AigList> cache;
};

class KLivenessCounter {
 public:
  void init(Model *model, AigLit lit);
  // Adds one counter stage (a latch, initially true) to the model and
  // returns its variable; signal then fails at the (k+1)-th failure of the
  // counted literal.
  AigLit increment(Model *model);

  int32_t k = 0;
  AigLit signal = 0;
};

}  // namespace pelkor
