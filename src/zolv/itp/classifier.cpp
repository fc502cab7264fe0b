/*
 * Sorts a solver's atoms and clauses into numbered groups and divides those groups into an A side
 * and a B side for interpolation. Adding an atom also counts the symbols of its term in the group,
 * and set_A_groups or set_frontier then derives the symbol sets and per-atom colours of both
 * sides. Changes to the groups clear sets_built, after which atom lookups scan the groups until
 * the sets are built again. While a level is open, additions go on a trail that pop_level undoes.
 * Atoms that fit no group wait in strays until place_strays finds them one.
 */
#include "zolv/itp/classifier.h"

#include <algorithm>
#include <iostream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"

namespace zolv::itp {

AtomClassifier::~AtomClassifier()
{
  // Each group holds one reference of its own on each clause in its set, so a clause in two groups
  // is released twice here.
  for (Group& g : groups)
    for (const dpll::Clause* c : g.clauses) dpll::Clause::release(const_cast<dpll::Clause*>(c));
}

void AtomClassifier::ensure_group(int g)
{
  // Growing can move the groups, so a Group reference must be taken after this call. With one
  // group present, index 3 makes four, the new ones empty.
  if (static_cast<std::size_t>(g) >= groups.size()) groups.resize(static_cast<std::size_t>(g) + 1);
}

int AtomClassifier::new_group_index()
{
  groups.emplace_back();
  return static_cast<int>(groups.size()) - 1;
}

// Every group not listed counts as B. Listed groups that don't exist yet are created empty.
void AtomClassifier::set_A_groups(const std::vector<int>& a_groups)
{
  A_groups.clear();
  for (int g : a_groups) {
    A_groups.insert(g);
    ensure_group(g);
  }
  build_symbols_sets();
}

// Makes a prefix of the groups the A side: with five groups and f = 2, groups 0, 1 and 2 are A, 3
// and 4 are B.
void AtomClassifier::set_frontier(int f)
{
  A_groups.clear();
  for (int g = 0; g <= f; ++g) A_groups.insert(g);
  ensure_group(f);
  build_symbols_sets();
}

void AtomClassifier::build_symbols_sets()
{
  A_symbols.clear();
  B_symbols.clear();
  const int n = static_cast<int>(groups.size());
  for (int g = 0; g < n; ++g) {
    if (is_removed(g)) continue;
    hsh::HashSet<const Symbol*>& into = is_A_group(g) ? A_symbols : B_symbols;
    for (const auto& e : groups[static_cast<std::size_t>(g)].symbols) into.insert(e.first);
  }
  // One byte per solver variable: bit 1 for A, bit 2 for B, so an atom in groups of both sides
  // ends up with 3. Atoms in no group stay 0.
  atom_colors.assign(solver ? static_cast<std::size_t>(solver->num_vars()) : 0, 0);
  for (int g = 0; g < n; ++g) {
    if (is_removed(g)) continue;
    unsigned char bit = is_A_group(g) ? 1 : 2;
    for (int a : groups[static_cast<std::size_t>(g)].atoms)
      if (static_cast<std::size_t>(a) < atom_colors.size()) atom_colors[static_cast<std::size_t>(a)] |= bit;
  }
  clear_temporary_atoms();
  sets_built = true;
}

void AtomClassifier::remove_group(int g)
{
  removed_groups.insert(g);
  Group& grp = groups[static_cast<std::size_t>(g)];
  for (const dpll::Clause* c : grp.clauses) dpll::Clause::release(const_cast<dpll::Clause*>(c));
  // The slot stays, emptied, so the indices of the other groups don't shift. Trail entries that
  // still name this group find nothing to erase when popped.
  grp = Group();
  sets_built = false;
}

void AtomClassifier::gc(bool also_clauses)
{
  sets_built = false;
  A_symbols.clear();
  B_symbols.clear();
  atom_colors.clear();
  if (!also_clauses) return;
  for (Group& g : groups) {
    std::vector<const dpll::Clause*> dead;
    // A count of 1 means that this group's reference is the last one. A clause that two groups
    // hold has at least 2 and stays. The dead are collected first because erasing would disturb
    // the walk over the set.
    for (const dpll::Clause* c : g.clauses)
      if (c->refcount() == 1) dead.push_back(c);
    for (const dpll::Clause* c : dead) {
      g.clauses.erase(c);
      dpll::Clause::release(const_cast<dpll::Clause*>(c));
    }
  }
}

void AtomClassifier::add_atom(int atom, int group)
{
  int g = resolve_group(group);
  if (g < 0) {
    error e("No interpolation group for atom: ");
    e << atom;
    throw Exception(e);
  }
  ensure_group(g);
  if (followers.find(atom) == followers.end()) {
    // The common case, no followers: no work list.
    Group& grp = groups[static_cast<std::size_t>(g)];
    const bool fresh = grp.atoms.insert(atom).second;
    update_symbols(grp, atom, true);
    // An empty trail means that no level is open, so the atom is permanent. An atom already in the
    // group isn't recorded again, which keeps an inner pop from removing what an outer level
    // added.
    if (fresh && !trail.empty()) trail.push_back({g, atom, nullptr});
    sets_built = false;
    return;
  }
  std::vector<int> todo{atom};
  while (!todo.empty()) {
    const int a = todo.back();
    todo.pop_back();
    Group& grp = groups[static_cast<std::size_t>(g)];
    bool fresh = grp.atoms.insert(a).second;
    // The caller's atom counts its symbols again when it is known (it is
    // added once before the engine has its term); a follower once.
    if (fresh || a == atom) update_symbols(grp, a, true);
    // Followers can have followers, even in a cycle. Stopping at an atom the group already has is
    // what ends the walk.
    if (!fresh) continue;
    if (!trail.empty()) trail.push_back({g, a, nullptr});
    if (auto it = followers.find(a); it != followers.end())
      for (int f : (*it).second) todo.push_back(f);
  }
  sets_built = false;
}

// Ties atom to other: it joins the groups other is in now and, through the followers list, those
// other joins later. The first leader is kept; a later call with a different one only copies that
// one's present groups.
void AtomClassifier::add_atom_to_same_groups(int atom, int other)
{
  if (atom != other && leader.find(atom) == leader.end()) {
    leader[atom] = other;
    followers[other].push_back(atom);
  }
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (groups[g].atoms.find(other) != groups[g].atoms.end()) add_atom(atom, static_cast<int>(g));
  sets_built = false;
}

void AtomClassifier::add_clause(const dpll::Clause* c, int group)
{
  int g = resolve_group(group);
  if (g < 0) {
    error e("No interpolation group for clause: ");
    e << *c;
    throw Exception(e);
  }
  ensure_group(g);
  // Taken before the insert, so the set never holds a clause without a reference. For a duplicate,
  // the extra reference is given back and nothing goes on the trail.
  const_cast<dpll::Clause*>(c)->retain();
  if (!groups[static_cast<std::size_t>(g)].clauses.insert(c).second) {
    dpll::Clause::release(const_cast<dpll::Clause*>(c));
    return;
  }
  if (!trail.empty()) trail.push_back({g, -1, c});
  sets_built = false;
}

// Remembering the atom in by_symbols lets pop_level place it again by its symbols once its groups
// have shrunk.
void AtomClassifier::add_atom_by_symbols(int atom, const Term* t)
{
  by_symbols.insert(atom);
  GroupClassifier::add_atom_by_symbols(atom, t);
  if (!has_atom(atom)) strays.insert(atom);
}

void AtomClassifier::place_strays()
{
  if (!solver) return;
  std::vector<int> todo;
  // Copied because the loop erases from strays.
  for (int atom : strays) todo.push_back(atom);
  for (int atom : todo) {
    const Term* t = solver->get_proxy_term(atom);
    // An atom leaves the list once it has a group or its term is gone; one that fits no group
    // keeps waiting. Placing an atom clears sets_built, so the sets have to be built after this,
    // not before.
    if (t && !has_atom(atom))
      for (int g : get_compatible_groups(t, false)) add_atom(atom, g);
    if (!t || has_atom(atom)) strays.erase(atom);
  }
}

void AtomClassifier::push_level() { trail.push_back({-1, -1, nullptr}); }

void AtomClassifier::pop_level(bool atoms_stay)
{
  std::vector<int> again;
  while (!trail.empty()) {
    Added a = trail.back();
    trail.pop_back();
    // The marker from push_level ends the level. The whole level is undone before any atom is
    // placed again, so that placement sees only the remaining groups.
    if (a.group < 0) break;
    Group& g = groups[static_cast<std::size_t>(a.group)];
    if (a.clause) {
      if (g.clauses.erase(a.clause)) dpll::Clause::release(const_cast<dpll::Clause*>(a.clause));
    } else if (g.atoms.erase(a.atom)) {
      update_symbols(g, a.atom, false);
      if (atoms_stay) again.push_back(a.atom);
    }
  }
  // Over the groups as the pop leaves them, as if made now. The engine
  // keeps the popped formulas' atoms too, and the theories their lemmas
  // over them, which may enter a later proof: one that no later formula
  // places waits, in no group, to be placed by its symbols when a proof is
  // interpolated (place_strays).
  hsh::HashSet<int> seen;
  for (int atom : again) {
    if (!seen.insert(atom).second) continue;
    if (auto it = leader.find(atom); it != leader.end()) {
      // If an outer level is still open, atoms added again here are recorded on its trail, and
      // popping that level handles them once more.
      add_atom_to_same_groups(atom, (*it).second);
    } else if (by_symbols.find(atom) != by_symbols.end()) {
      if (const Term* t = solver ? solver->get_proxy_term(atom) : nullptr) add_atom_by_symbols(atom, t);
    } else if (is_theory_atom(atom) && !has_atom(atom)) {
      strays.insert(atom);
    }
  }
  sets_built = false;
}

void AtomClassifier::clear_temporary_atoms()
{
  temporary_A_atoms.clear();
  temporary_B_atoms.clear();
}

// Must run while the solver still has the atom's term: update_symbols reads the symbols from it
// and changes no counts without one.
void AtomClassifier::remove_atom(int atom)
{
  // The engine reuses the index: it leaves its leader and its followers.
  if (auto it = leader.find(atom); it != leader.end()) {
    std::vector<int>& of = followers[(*it).second];
    of.erase(std::remove(of.begin(), of.end(), atom), of.end());
    leader.erase(atom);
  }
  if (auto it = followers.find(atom); it != followers.end()) {
    // leader and followers mirror each other, so both sides of the link go. The followers keep the
    // groups they are already in.
    for (int f : (*it).second) leader.erase(f);
    followers.erase(atom);
  }
  by_symbols.erase(atom);
  strays.erase(atom);
  if (btpoint_atoms.erase(atom)) return;
  for (Group& g : groups)
    if (g.atoms.erase(atom)) update_symbols(g, atom, false);
}

// A Boolean term that is no connective: what a theory decides.
static bool is_theory_formula(TermManager* m, const Term* t)
{
  if (t->symbol->get_output_type() != m->get_bool_type()) return false;
  switch (m->get_tag(t->symbol)) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF: return false;
    default: return true;
  }
}

bool AtomClassifier::is_theory_atom(int atom) const
{
  if (!solver || atom_is_btpoint(atom)) return false;
  const Term* t = solver->get_proxy_term(atom);
  if (!t || t->get_arity() == 0) return false;
  return is_theory_formula(solver->get_term_manager(), t);
}

// g.symbols maps a symbol to a use count, which rises by one per call however often the symbol
// occurs in the term. With x < y and x < z in a group, x counts 2; taking out x < y leaves x at 1
// and drops y.
void AtomClassifier::update_symbols(Group& g, int atom, bool adding)
{
  if (!solver) return;
  const Term* t = solver->get_proxy_term(atom);
  if (!t) return;
  if (!is_theory_formula(solver->get_term_manager(), t)) return;
  // The distinct symbols of the term, interpreted ones included.
  hsh::HashSet<const Symbol*> symbols;
  hsh::HashSet<const Term*> seen;
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* s = stack.back();
    stack.pop_back();
    if (!seen.insert(s).second) continue;
    symbols.insert(s->symbol);
    for (std::uint64_t i = 0; i < s->get_arity(); ++i) stack.push_back(s->get_child(i));
  }
  for (const Symbol* s : symbols) {
    if (adding) {
      ++g.symbols[s];
      continue;
    }
    auto it = g.symbols.find(s);
    if (it == g.symbols.end()) continue;
    if ((*it).second <= 1)
      g.symbols.erase(it);
    else
      --(*it).second;
  }
}

bool AtomClassifier::atom_is_of_A(int atom) const
{
  if (temporary_A_atoms.find(atom) != temporary_A_atoms.end()) return true;
  // While the sets are current, the colour answers without a search. An atom beyond the table was
  // not a variable when the table was built and belongs to neither side.
  if (sets_built)
    return static_cast<std::size_t>(atom) < atom_colors.size() && (atom_colors[static_cast<std::size_t>(atom)] & 1);
  for (int g : A_groups)
    if (!is_removed(g) && static_cast<std::size_t>(g) < groups.size() &&
        groups[static_cast<std::size_t>(g)].atoms.find(atom) != groups[static_cast<std::size_t>(g)].atoms.end())
      return true;
  return false;
}

bool AtomClassifier::atom_is_of_B(int atom) const
{
  if (temporary_B_atoms.find(atom) != temporary_B_atoms.end()) return true;
  if (sets_built)
    return static_cast<std::size_t>(atom) < atom_colors.size() && (atom_colors[static_cast<std::size_t>(atom)] & 2);
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!is_A_group(static_cast<int>(g)) && !is_removed(static_cast<int>(g)) &&
        groups[g].atoms.find(atom) != groups[g].atoms.end())
      return true;
  return false;
}

bool AtomClassifier::is_of_A(const dpll::Clause* c) const
{
  for (int g : A_groups)
    if (!is_removed(g) && static_cast<std::size_t>(g) < groups.size() &&
        groups[static_cast<std::size_t>(g)].clauses.find(c) != groups[static_cast<std::size_t>(g)].clauses.end())
      return true;
  return false;
}

bool AtomClassifier::is_of_B(const dpll::Clause* c) const
{
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!is_A_group(static_cast<int>(g)) && !is_removed(static_cast<int>(g)) &&
        groups[g].clauses.find(c) != groups[g].clauses.end())
      return true;
  return false;
}

bool AtomClassifier::has_atom(int atom) const
{
  if (atom == -1) return false;
  for (const Group& g : groups)
    if (g.atoms.find(atom) != g.atoms.end()) return true;
  return false;
}

bool AtomClassifier::has_atom(int atom, int group) const
{
  if (atom == -1) return false;
  // The index is used as given, so the group must exist.
  const Group& g = groups[static_cast<std::size_t>(group)];
  return g.atoms.find(atom) != g.atoms.end();
}

bool AtomClassifier::has_atom(const Term* t) const
{
  return solver && has_atom(solver->proxy_for_term(t));
}

// Tests whether the symbols of t all occur in the given set; interpreted ones are exempt unless
// strict. The work list is a member shared between calls, so it is emptied on an early exit too.
template <class Symbols>
bool AtomClassifier::term_is_pure(const Term* t, const Symbols& symbols, bool strict)
{
  TermManager* m = solver->get_term_manager();
  term_stack.clear();
  term_stack.push_back(t);
  // Shared subterms once: a term is a DAG.
  hsh::HashSet<const Term*> seen;
  while (!term_stack.empty()) {
    const Term* s = term_stack.back();
    term_stack.pop_back();
    if (!seen.insert(s).second) continue;
    if ((strict || !m->is_interpreted(s->symbol)) && !has_symbol(symbols, s->symbol)) {
      term_stack.clear();
      return false;
    }
    for (std::uint64_t i = 0; i < s->get_arity(); ++i) term_stack.push_back(s->get_child(i));
  }
  return true;
}

// The header's inline callers need both forms emitted here: an optimised
// build may inline every local use and drop the implicit instances.
template bool AtomClassifier::term_is_pure(const Term*, const hsh::HashSet<const Symbol*>&, bool);
template bool AtomClassifier::term_is_pure(const Term*, const hsh::HashMap<const Symbol*, unsigned>&, bool);

// Gives 1 for B, 0 for A and 2 for neither. B is asked first, so a term pure on both sides, such
// as a shared variable, gives 1.
int AtomClassifier::get_term_status(const Term* t)
{
  if (term_is_B_pure(t)) return 1;
  if (term_is_A_pure(t)) return 0;
  return 2;
}

bool AtomClassifier::symbol_is_common(const Symbol* s, bool strict) const
{
  // Interpreted symbols such as arithmetic operators belong to both sides unless strict asks for
  // actual occurrences.
  if (!strict && solver->get_term_manager()->is_interpreted(s)) return true;
  return has_symbol(A_symbols, s) && has_symbol(B_symbols, s);
}

bool AtomClassifier::term_is_mixed(const Term* t)
{
  int v = solver->proxy_for_term(t);
  // An atom that already has a group is not mixed, whatever its symbols are.
  if (v != -1 && has_atom(v)) return false;
  int impure = 0;
  for (const Group& g : groups)
    if (!term_is_pure(t, g.symbols, false) && ++impure > 1) return true;
  return false;
}

// A term with only interpreted symbols fits every group when strict is off.
std::vector<int> AtomClassifier::get_compatible_groups(const Term* t, bool strict)
{
  std::vector<int> out;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (term_is_pure(t, groups[g].symbols, strict)) out.push_back(static_cast<int>(g));
  return out;
}

void AtomClassifier::debug_dump() const
{
  std::cout << "BEGIN CLASSIFIER DUMP\n";
  std::cout << "A INDICES: ";
  for (int g : A_groups) std::cout << g << " ";
  std::cout << "\nGROUPS:\n";
  for (std::size_t j = 0; j < groups.size(); ++j) {
    std::vector<int> atoms;
    for (int a : groups[j].atoms) atoms.push_back(a);
    // The hash set has no useful order; sorting makes dumps comparable.
    std::sort(atoms.begin(), atoms.end());
    std::cout << "#" << j << ": ";
    for (int a : atoms) std::cout << a << " ";
    std::cout << "\n";
  }
  std::cout << "END CLASSIFIER DUMP" << std::endl;
}

}  // namespace zolv::itp
