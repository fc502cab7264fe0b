// Time-frame unrolling of a model's literals: state variables at frame k > 0
// become the unrolled next-state functions of frame k - 1 and inputs get a
// variable per frame, memoised per (node, frame).
#pragma once

#include <cstdint>
#include "pelkor/hashmap.h"

#include "pelkor/aig.h"
#include "pelkor/miscutils.h"
#include "pelkor/model.h"

namespace pelkor {

// A node (uncomplemented literal) at a time frame.
struct ModelUnrollKey {
  uint64_t node;
  int32_t frame;
  bool operator==(const ModelUnrollKey &o) const { return node == o.node && frame == o.frame; }
};

template <>
struct Hasher<ModelUnrollKey> {
  size_t operator()(const ModelUnrollKey &k) const
  {
    return static_cast<size_t>(k.node + static_cast<uint64_t>(static_cast<int64_t>(k.frame)));
  }
};

class ModelUnroll {
 public:
  typedef ModelUnrollKey Key;

  ModelUnroll(Model *model, bool use_own_aig);
  ~ModelUnroll() = default;
  ModelUnroll(const ModelUnroll &) = delete;
  ModelUnroll &operator=(const ModelUnroll &) = delete;

  // lit (over the model's inputs, state variables and constant) at time
  // frame (at least 0) as a literal of target_aig(). Variables that are
  // neither inputs nor state variables are treated like inputs. Throws
  // std::invalid_argument for a negative frame.
  AigLit unroll(unsigned long lit, int frame);
  AigManager *target_aig() { return use_own_aig ? &own_aig : model->aig_manager; }

  Model *model;
  AigManager own_aig;
  bool use_own_aig;
  // Not pointer-stable: entries may move when others are added.
  HashMap<Key, AigLit, Hasher<Key>> cache;
  int32_t fresh_var_index;

 private:
  std::vector<AigLit, BigAllocator<AigLit>> stack_nodes_;
  std::vector<int32_t, BigAllocator<int32_t>> stack_frames_;
};

}  // namespace pelkor
