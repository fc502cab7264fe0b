// Which terms of other theories a bit-vector solver takes as leaves of
// fresh bits: applications (and array reads, with the array solver on)
// whose parts the equality solver takes as well, so that theory combination
// keeps the leaf's bits and its congruence class in step. Both bit-vector
// solvers ask it.
#pragma once

#include "zolv/terms/term.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
class TermManager;
namespace bv {

class SharedLeaves {
 public:
  // Read through the bit-vector record's parent at each call; without one
  // (a solver outside a configuration) nothing is shared.
  SharedLeaves(TermManager* manager, const Configuration::Theory::Bv* config) : d_mgr(manager), d_config(config) {}

  bool shared_with_euf(const Term* leaf);

 private:
  bool takes(const Configuration::Theory* theory, const Term* t) const;

  TermManager* d_mgr;
  const Configuration::Theory::Bv* d_config;
  hsh::HashMap<const Term*, char> d_shared;
};

}  // namespace bv
}  // namespace zolv
