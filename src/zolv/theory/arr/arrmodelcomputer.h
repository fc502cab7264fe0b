// Array values of a model: each E-graph class of arrays is either another
// class's value written at one index (the class writes into that class, or
// that class writes into it) or a base value (a constant array) with one
// write per index value the reads carried down to it give.
#pragma once

#include <utility>
#include <vector>

#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TermManager;

namespace arr {

class ModelBuilder {
 public:
  // computer may be null (every query then answers null); nothing is owned.
  ModelBuilder(TermManager* mgr, ModelComputer* computer, euf::Solver* egraph);
  ModelBuilder(const ModelBuilder&) = delete;
  ModelBuilder& operator=(const ModelBuilder&) = delete;

  // The same read may be registered twice; both count.
  void add_read(const Term* read, const Term* array);
  // Rebuilds the classes from the E-graph and the registered reads.
  void build_model();
  // The array value of t, or null.
  const Term* get_value(const Term* t);
  // The constant array a class stands on, or null.
  const Term* get_base_value(const std::vector<const Term*>& members);

  std::size_t num_classes() const { return classes.size(); }

 private:
  bool is_array(const Term* t) const;
  // The value of class k; arrays of arrays are walked with an explicit
  // stack, so nesting depth costs no native stack.
  const Term* class_value(std::size_t k);
  // Picks each class's defining write (a forest over the classes) and
  // carries every read down to the root it says something about.
  void build_structure();
  // The value of an index or element term that is no array: the theories'
  // value, else one folded from its parts' values (i + 1, which the
  // arithmetic values only through i, was kept as the term and never met
  // a read at the index value it equals); the theories' answer where the
  // parts fold to no number.
  const Term* scalar_value(const Term* t);
  // The value of an element term: its class's value for arrays.
  const Term* element_value(const Term* e, hsh::HashMap<std::uint64_t, const Term*>& done);
  // The base value of a tree's root and its default element (null when the
  // base is no constant array).
  const Term* root_base(std::size_t root);
  const Term* default_element(std::size_t root);
  const Term* assemble(std::size_t k, hsh::HashMap<std::uint64_t, const Term*>& done);

  TermManager* mgr;
  ModelComputer* computer;
  euf::Solver* egraph;
  hsh::HashMap<const Term*, std::uint64_t> class_of;
  std::vector<std::vector<const Term*>> classes;
  std::vector<const Term*> base_values;
  hsh::HashMap<const Term*, const Term*> scalar_values;
  hsh::HashMap<std::uint64_t, const Term*> class_values;
  bool structured = false;
  // Per class: the write that ties it to its parent (null for a root),
  // the parent, the value of the write's index, whether the write is the
  // parent's (into this class) and then the read that says what this
  // class holds at the index, or null; per root its entries in order.
  std::vector<const Term*> def_write;
  std::vector<std::uint64_t> parent;
  std::vector<const Term*> def_index;
  std::vector<char> reverse_edge;
  std::vector<const Term*> edge_read;
  std::vector<std::uint64_t> tree_root;
  std::vector<std::vector<std::pair<const Term*, const Term*>>> root_entries;
  hsh::HashMap<const Term*, std::vector<const Term*>> reads_of;
  std::vector<const Term*> read_arrays;  // keys of reads_of in registration order
};

}  // namespace arr
}  // namespace zolv
