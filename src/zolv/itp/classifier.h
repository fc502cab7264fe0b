// The interpolation groups of the DPLL engine's atoms and clauses, and the
// A/B questions the interpolation algorithms ask for a chosen set of A
// groups: is an atom or clause part of A, of B, or both; is a term made of
// A symbols only, of B symbols only, or mixed.
#pragma once

#include <string>
#include <vector>

#include "zolv/dpll/clause.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class DpllSolver;
class Symbol;
class Term;

namespace itp {

class AtomClassifier : public GroupClassifier {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct Group {
    hsh::HashSet<int> atoms;
    // One reference held per add_clause call.
    hsh::HashSet<const dpll::Clause*> clauses;
    // How many of the group's atoms contain each symbol.
    hsh::HashMap<const Symbol*, unsigned> symbols;
  };

  AtomClassifier() = default;
  ~AtomClassifier() override;
  AtomClassifier(const AtomClassifier&) = delete;
  AtomClassifier& operator=(const AtomClassifier&) = delete;

  // Groups.
  int new_group_index();
  std::size_t num_groups() const { return groups.size(); }
  void set_A_groups(const std::vector<int>& a_groups);
  void set_frontier(int f);
  void remove_group(int g);
  bool is_removed(int g) const { return removed_groups.find(g) != removed_groups.end(); }
  void gc(bool also_clauses);

  // Atoms and clauses; a negative group means current_group, and an error
  // when that is negative too.
  void add_atom(int atom, int group) override;
  void add_atom_to_same_groups(int atom, int other) override;
  void add_atom_by_symbols(int atom, const Term* t) override;
  // Atoms placed by their symbols where no group's symbols covered them
  // yet go where the groups' symbols now fit. Placement follows the
  // symbols of the moment, and formulas asserted later bring more: a
  // proof's atom in no group is taken for a mixed one, which it then is.
  void place_strays();
  void add_clause(const dpll::Clause* c, int group);
  void add_btpoint_atom(int atom) { btpoint_atoms.insert(atom); }
  void add_temporary_A_atom(int atom) { temporary_A_atoms.insert(atom); }
  void add_temporary_B_atom(int atom) { temporary_B_atoms.insert(atom); }
  void clear_temporary_atoms();
  void remove_atom(int atom);
  // Backtrack points of the owner: a pop takes out of their groups the
  // atoms and clauses added since the matching push, so that a group that
  // lives on (it has formulas from before the point) keeps exactly its
  // own.
  // With atoms_stay (shallow mode: the engine keeps the popped level's
  // atoms and lemmas) a theory's atom is placed again, by its symbols or
  // with its leader.
  void push_level();
  void pop_level(bool atoms_stay = false);

  bool atom_is_of_A(int atom) const;
  bool atom_is_of_B(int atom) const;
  bool atom_is_btpoint(int atom) const { return btpoint_atoms.find(atom) != btpoint_atoms.end(); }
  bool is_of_A(const dpll::Clause* c) const;
  bool is_of_B(const dpll::Clause* c) const;
  bool has_atom(int atom) const;
  bool has_atom(int atom, int group) const;
  bool has_atom(const Term* t) const;

  // Terms, over the symbol sets of the last rebuild.
  bool term_is_A_pure(const Term* t) { return term_is_pure(t, A_symbols, false); }
  bool term_is_B_pure(const Term* t) { return term_is_pure(t, B_symbols, false); }
  // 1 B-pure (also when A-pure), 0 A-pure, 2 neither.
  int get_term_status(const Term* t) override;
  bool term_is_AB_mixed(const Term* t) { return !term_is_A_pure(t) && !term_is_B_pure(t); }
  bool symbol_is_common(const Symbol* s, bool strict) const;
  bool term_is_mixed(const Term* t);
  std::vector<int> get_compatible_groups(const Term* t, bool strict) override;
  void debug_dump() const;

  int current_group = -1;
  DpllSolver* solver = nullptr;

 private:
  void ensure_group(int g);
  int resolve_group(int g) const { return g < 0 ? current_group : g; }
  void build_symbols_sets();
  void update_symbols(Group& g, int atom, bool adding);
  // A proxy of an atom the theories see (no connective, no constant, no
  // label).
  bool is_theory_atom(int atom) const;
  bool is_A_group(int g) const { return A_groups.find(g) != A_groups.end(); }
  template <class Symbols>
  bool term_is_pure(const Term* t, const Symbols& symbols, bool strict);
  static bool has_symbol(const hsh::HashSet<const Symbol*>& s, const Symbol* x) { return s.find(x) != s.end(); }
  static bool has_symbol(const hsh::HashMap<const Symbol*, unsigned>& s, const Symbol* x)
  {
    return s.find(x) != s.end();
  }

  std::vector<Group> groups;
  hsh::HashSet<int> btpoint_atoms;
  hsh::HashSet<int> temporary_A_atoms;
  hsh::HashSet<int> temporary_B_atoms;
  hsh::HashSet<int> A_groups;
  bool sets_built = false;
  hsh::HashSet<const Symbol*> A_symbols;
  hsh::HashSet<const Symbol*> B_symbols;
  std::vector<unsigned char> atom_colors;
  std::vector<const Term*> term_stack;
  hsh::HashSet<int> removed_groups;
  struct Added {
    int group;
    int atom;
    const dpll::Clause* clause;
  };
  // Entries with group -1 mark the levels.
  std::vector<Added> trail;
  // Atoms placed with add_atom_to_same_groups follow their leader into
  // every group it enters later: in shallow mode a pop takes both out of
  // the groups the popped level gave them, the engine keeps the follower
  // and its lemmas, and only the leader is met again.
  hsh::HashMap<int, std::vector<int>> followers;
  hsh::HashMap<int, int> leader;
  hsh::HashSet<int> by_symbols;
  // Atoms in no group that a proof may still meet: by-symbol atoms no
  // group's symbols covered when placed, a popped shallow level's atoms.
  hsh::HashSet<int> strays;
};

}  // namespace itp
}  // namespace zolv
