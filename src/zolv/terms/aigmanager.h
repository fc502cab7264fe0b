// And-inverter graphs of the solver: structurally hashed two-input AND nodes
// with negation on the edges, three levels of local two-level rewriting on
// construction (after Brummayer and Biere, "Local two-level and-inverter
// graph minimization without blowup"), the pieces of 4-input cut-based
// technology mapping used by the CNF conversions, and text and ASCII AIGER
// writers.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/utils/hashmap.h"

namespace zolv {

// A node: an AND node has two child literals (right never 0); a leaf has
// right = 0 and holds its variable index in left, index 0 being the
// constant node (true).
struct Aig_ {
  std::uint64_t id;
  std::uint64_t left;
  std::uint64_t right;
};

// A cut of a node: at most 4 leaves (node handles, by decreasing node id)
// and the node's function over them; leaf i is variable i of the table.
struct Cut {
  std::uint16_t truth;
  std::int16_t size;
  std::uint32_t signature;
  std::uint64_t leaves[4];
};

class AigManager {
 public:
  // A literal: the address of a node with the negation in bit 0.
  typedef std::uint64_t Lit;

  typedef hsh::HashMap<std::uint64_t, std::int32_t> ParentMap;
  typedef hsh::HashMap<std::uint64_t, std::vector<Cut>> CutMap;
  // Entry t: the cube codes of a sum-of-products cover of the 4-input
  // function with truth table t (code = d0*27 + d1*9 + d2*3 + d3, digit di
  // of variable i: 2 absent, 1 positive, 0 negative). Entries are found on
  // first reading: a conversion reads a few hundred of the 65,536, and
  // finding them all costs more than a small model's whole check.
  class SopTable {
   public:
    SopTable() : d_covers(65536), d_done(65536, 0) {}
    const std::vector<unsigned char>& operator[](std::size_t t) const
    {
      if (!d_done[t]) fill(t);
      return d_covers[t];
    }
    std::size_t size() const { return d_covers.size(); }

   private:
    void fill(std::size_t t) const;
    mutable std::vector<std::vector<unsigned char>> d_covers;
    mutable std::vector<char> d_done;
  };

  AigManager();
  ~AigManager();
  AigManager(const AigManager&) = delete;
  AigManager& operator=(const AigManager&) = delete;

  Lit aig_true() const { return d_true; }
  Lit aig_false() const { return d_false; }
  static Lit aig_not(Lit a) { return a ^ 1; }
  static bool aig_is_negated(Lit a) { return (a & 1) != 0; }
  static const Aig_* aig_node(Lit a) { return reinterpret_cast<const Aig_*>(a & ~std::uint64_t(1)); }
  static bool aig_is_leaf(Lit a) { return aig_node(a)->right == 0; }
  // The variable index of a leaf (0 for the constant node).
  static int aig_var_index(Lit a) { return static_cast<int>(static_cast<std::int32_t>(aig_node(a)->left)); }

  Lit aig_var(int v);
  Lit insert(const Aig_* n);
  Lit aig_nosimpl_and(Lit a, Lit b);
  Lit aig_and(Lit a, Lit b);
  Lit aig_or(Lit a, Lit b) { return aig_not(aig_and(aig_not(a), aig_not(b))); }
  Lit aig_iff(Lit a, Lit b);
  // A leaf reports itself as its first child and 0 (no node) as its second.
  static void aig_get_components(Lit a, bool* neg, const Aig_** node, Lit* c1, const Aig_** n1, bool* neg1, Lit* c2,
                                 const Aig_** n2, bool* neg2);

  // A result literal, or 0 when the level does not apply.
  Lit simplify_1(Lit a, Lit b) const;
  Lit simplify_2(Lit a, Lit b) const;
  // Rewrites one operand in place; true when it did.
  bool simplify_3(Lit& a, Lit& b) const;

  // Cuts.
  void init_cut(Lit a, Cut& cut) const;
  static bool merge_cuts(const Cut& c1, const Cut& c2, Cut& out);
  // True when cut is dominated by a cut of the list; removes the cuts of the
  // list that cut dominates.
  static bool filter_cut(const Cut& cut, std::vector<Cut>& cuts);
  static void cut_compute_truth_table(Cut& cut, const Cut& c1, bool neg1, const Cut& c2, bool neg2);
  static bool cut_minimize_support(Cut& cut, bool allow_empty);

  // Mapping support.
  static void find_parents(std::vector<Lit>& stack, Lit root, ParentMap& parents);
  static bool is_shared(Lit node, const ParentMap& parents);
  // Finds every entry of the table at once.
  static void cnf_init_sop_data(SopTable& table);
  // The table of this manager, built on first request.
  const SopTable& sop_table();
  static void compute_best_cuts(std::vector<Lit>& stack, Lit root, CutMap& cuts, ParentMap& parents,
                                const SopTable& table);
  static void get_nodes_in_mapping(std::vector<Lit>& stack, Lit root, CutMap& cuts, ParentMap& parents,
                                   std::vector<Lit>& out);

  // CNF of the cone of root for a sink (aigcnf.h): Tseitin over wide
  // and-gates, or one sum-of-products cover per selected cut of at most four
  // leaves. Nodes that already have a literal in the sink are inputs and
  // end the walk. The sink offers int lit(Lit node) (0: none), int give(Lit
  // node), void emit(const std::vector<int>&) and void set_root(int).
  template <class Sink>
  void aig2cnf_tseitin(Lit root, Sink& sink);
  template <class Sink>
  void aig2cnf_ls(Lit root, Sink& sink);
  // Cuts kept per node for a cone of the given number of nodes.
  static std::size_t cnf_cut_limit(std::size_t cone_size);

  // Output. Both walk the graph with explicit stacks.
  std::string aig2str(Lit a) const;
  // The cone of a as ASCII AIGER with one output; the constant node is
  // written as the AIGER constant, never as an input.
  void aig2aiger(Lit a, std::ostream& out) const;

  std::uint64_t num_nodes() const { return d_count; }
  // Room in the node table for n nodes in all, so that a graph of a size
  // known beforehand is built without growing the table step by step.
  void reserve(std::uint64_t n);

 private:
  // The nodes live in chunks (a literal is a node's address, so nodes never
  // move); an open-addressed table of (hash, node) slots finds them, so
  // that a lookup touches one slot line and the node only on a hash match.
  struct Slot {
    std::uint64_t hash;
    const Aig_* node;  // null: empty
  };
  void place(std::uint64_t h, const Aig_* n);
  std::vector<Slot> d_slots;
  std::vector<std::unique_ptr<Aig_[]>> d_chunks;
  std::size_t d_chunk_size = 0;
  std::size_t d_chunk_used = 0;
  std::uint64_t d_count = 0;
  std::uint64_t d_next_id;
  Lit d_true, d_false;
  std::unique_ptr<SopTable> d_sop;
};

}  // namespace zolv
