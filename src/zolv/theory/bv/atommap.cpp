// The lazy bit-vector atom map.
#include "zolv/theory/bv/atommap.h"

#include <iostream>

#include "zolv/terms/term.h"

namespace zolv {
namespace bv {
namespace lazy {

void AtomMap::add_atom(const Term* atom, BvLit lit)
{
  auto it = d_lits.find(atom);
  if (it != d_lits.end()) {
    if (it->second != lit)
      std::cout << "Atom : " << atom->to_shallow_str() << ": already seen with a different clausification"
                << std::endl;
    return;
  }
  const int v = var_of(lit);
  // Constant atoms share variable -1; only the last one is found there,
  // and nothing reads a conflict variable of -1.
  if (v >= 0) {
    auto owner = d_atoms.find(v);
    if (owner != d_atoms.end() && owner->second != atom)
      throw error("internal error: inner variable " + std::to_string(v) + " of atom " + atom->to_shallow_str() +
                  " already belongs to " + owner->second->to_shallow_str());
  }
  d_lits[atom] = lit;
  d_atoms[v] = atom;
}

void AtomMap::remove_atom(const Term* atom)
{
  auto it = d_lits.find(atom);
  if (it == d_lits.end()) return;
  auto owner = d_atoms.find(var_of(it->second));
  if (owner != d_atoms.end() && owner->second == atom) d_atoms.erase(owner);
  d_lits.erase(it);
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
