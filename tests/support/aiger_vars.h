// Dense slots for the variables an AIGER record defines (its inputs,
// latches and gates; slot 0 is the constant), so that the checkers' tables
// cost what the record defines, not its declared largest index, which a
// valid file may set far above everything it uses.
#ifndef QORVY_TESTS_SUPPORT_AIGER_VARS_H
#define QORVY_TESTS_SUPPORT_AIGER_VARS_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "aiger/aiger.h"

namespace qorvy_test {

class AigerVars {
 public:
  explicit AigerVars(const aiger *r)
  {
    const uint64_t defined = static_cast<uint64_t>(r->num_inputs) + r->num_latches + r->num_ands;
    dense_ = static_cast<uint64_t>(r->max_var) <= 4 * defined + 1024;
    if (dense_) {
      // The identity: a slot per index, as the record numbers them.
      count_ = static_cast<size_t>(r->max_var) + 1;
      return;
    }
    map_.reserve(static_cast<size_t>(defined) + 1);
    map_[0] = 0;
    auto add = [&](unsigned lit) { map_.emplace(lit >> 1, static_cast<uint32_t>(map_.size())); };
    for (unsigned i = 0; i < r->num_inputs; i++) add(r->inputs[i].literal);
    for (unsigned i = 0; i < r->num_latches; i++) add(r->latches[i].literal);
    for (unsigned i = 0; i < r->num_ands; i++) add(r->ands[i].lit);
    count_ = map_.size();
  }
  // Number of slots.
  size_t size() const { return count_; }
  // The slot of a defined variable index; size() for one nothing defines.
  size_t slot(unsigned var) const
  {
    if (dense_) return var < count_ ? var : count_;
    auto it = map_.find(var);
    return it == map_.end() ? count_ : it->second;
  }

 private:
  bool dense_ = true;
  size_t count_ = 0;
  std::unordered_map<unsigned, uint32_t> map_;
};

}  // namespace qorvy_test

#endif
