// Base of every proof node: nodes are shared by the clauses and lemmas they
// justify, so each holder owns one reference and the last release deletes.
// The node classes themselves come with the engine's proof generation.
#pragma once

namespace zolv::proof {

class Proof {
 public:
  Proof() = default;
  Proof(const Proof&) = delete;
  Proof& operator=(const Proof&) = delete;
  virtual ~Proof() = default;

  void incr_ref() { ++refcount_; }
  // Returns true when this call deleted the node.
  bool decr_ref()
  {
    if (--refcount_ > 0) return false;
    delete this;
    return true;
  }
  int get_refcount() const { return refcount_; }

 private:
  int refcount_ = 1;
};

}  // namespace zolv::proof
