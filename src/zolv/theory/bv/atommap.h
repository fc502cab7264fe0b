// The two-way table of the lazy bit-vector solver between the atoms it has
// bit-blasted and the literals of its inner DPLL engine: atom to bit literal
// for assumptions, inner variable to atom for reading conflicts back.
#pragma once

#include "zolv/theory/bv/bvlit.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class Logger;
class Term;

namespace bv {
namespace lazy {

class AtomMap {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  AtomMap() = default;
  AtomMap(const AtomMap&) = delete;
  AtomMap& operator=(const AtomMap&) = delete;

  void set_logger(Logger* logger) { d_logger = logger; }
  Logger* get_logger() const { return d_logger; }

  // Records atom with lit (an atom with a constant literal lives under
  // variable -1). An atom already present keeps its first literal (a
  // different one is reported on standard output). Raises error when lit's
  // variable already belongs to another atom: the map would lose it.
  void add_atom(const Term* atom, BvLit lit);
  // The atom must be present.
  void remove_atom(const Term* atom);

  // l_undef when the atom is absent.
  BvLit literal_of(const Term* atom) const
  {
    auto it = d_lits.find(atom);
    return it == d_lits.end() ? l_undef : it->second;
  }
  bool has_atom(const Term* atom) const { return d_lits.find(atom) != d_lits.end(); }
  // Null when the variable belongs to no atom.
  const Term* atom_of_var(int var) const
  {
    auto it = d_atoms.find(var);
    return it == d_atoms.end() ? nullptr : it->second;
  }
  bool empty() const { return d_lits.empty(); }
  std::size_t size() const { return d_lits.size(); }

 private:
  static int var_of(BvLit lit) { return lit.is_const() ? -1 : lit.var(); }

  hsh::HashMap<const Term*, BvLit> d_lits;
  hsh::HashMap<int, const Term*> d_atoms;
  Logger* d_logger = nullptr;
};

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
