// Base of every proof node: nodes are shared by the clauses and lemmas they
// justify, so each holder owns one reference and the last release deletes.
// The node classes themselves come with the engine's proof generation.
#pragma once

#include <cstdint>
#include <vector>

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

  // A scratch word for walks over the graph, a mark or the index of what
  // the walk computed for the node (no map per node). It is 0 between
  // walks: a walk clears every word it set before it returns.
  std::uint32_t get_scratch() const { return scratch_; }
  void set_scratch(std::uint32_t s) const { scratch_ = s; }

 private:
  int refcount_ = 1;
  mutable std::uint32_t scratch_ = 0;
};

// The nodes whose scratch words a walk set; they are cleared when the walk
// ends, by an error too.
class ScratchScope {
 public:
  ScratchScope() = default;
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;
  ~ScratchScope()
  {
    for (const Proof* n : nodes_) n->set_scratch(0);
  }
  // Sets the word of a node whose word is 0.
  void set(const Proof* n, std::uint32_t s)
  {
    nodes_.push_back(n);
    n->set_scratch(s);
  }
  // Marks a node not met before; false for one met before and for null.
  bool mark(const Proof* n)
  {
    if (!n || n->get_scratch()) return false;
    set(n, 1);
    return true;
  }

 private:
  std::vector<const Proof*> nodes_;
};

}  // namespace zolv::proof
