// What theory combination uses of the interpolation framework: a table of
// the interpolation groups of terms and their A/B
// status, the per-query classifier of theory atoms, and the map of split
// AB-mixed equalities. The framework itself builds the real ones; these
// keep tables that it (or a test) fills.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace zolv {

class Term;
class TermManager;

namespace itp {

class GroupTable {
 public:
  virtual ~GroupTable() = default;
  // The sorted groups a term fits.
  virtual std::vector<int> get_compatible_groups(const Term* t, bool strict)
  {
    (void)strict;
    auto it = term_groups.find(t);
    return it == term_groups.end() ? std::vector<int>() : it->second;
  }
  virtual void add_atom(int var, int group) { atom_groups[var].insert(group); }
  virtual void add_atom_to_same_groups(int var, int other) { atom_groups[var] = atom_groups[other]; }
  // 1 B-pure, 0 A-pure, 2 neither.
  virtual int get_term_status(const Term* t)
  {
    auto it = term_status.find(t);
    return it == term_status.end() ? 2 : it->second;
  }

  std::map<const Term*, std::vector<int>> term_groups;
  std::map<const Term*, int> term_status;
  std::map<int, std::set<int>> atom_groups;
};

class TheoryAtomClassifier {
 public:
  enum Status : int { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

  virtual ~TheoryAtomClassifier() = default;
  virtual void add_atom(int var) { vars.push_back(var); }
  virtual void add_A_atom(const Term* t)
  {
    a_atoms.push_back(t);
  }
  virtual void add_B_atom(const Term* t)
  {
    b_atoms.push_back(t);
  }
  // The status recorded for an atom; UNKNOWN when it never was.
  virtual int classify_atom(const Term* t)
  {
    auto it = status.find(t);
    return it == status.end() ? UNKNOWN : it->second;
  }
  // The status of a term by the colours of its symbols; the table knows
  // only what was recorded.
  virtual int classify(const Term* t, bool atom)
  {
    (void)atom;
    auto it = term_status.find(t);
    return it == term_status.end() ? UNKNOWN : it->second;
  }
  static bool is_A_colorable(int s) { return s == 0 || s == 2; }
  static bool is_B_colorable(int s) { return s == 1 || s == 2; }

  // The propositional labelling the theory interpolants must agree with
  // ("dpll.interpolation_mode": 0 common atoms count as B, 2 as A, 1
  // either); -1 when the caller does not say.
  int labelling = -1;

  std::vector<int> vars;
  std::vector<const Term*> a_atoms, b_atoms;
  std::map<const Term*, int> status;
  std::map<const Term*, int> term_status;
};

struct EqItpInfo {
  const Term* first;
  const Term* second;
  const Term* middle;
};

// Split AB-mixed equalities (by term) with their two sides and the shared
// middle term.
class EqItpMap {
 public:
  explicit EqItpMap(TermManager* tm) : mgr(tm) {}
  void set_classifier(TheoryAtomClassifier* c) { classifier = c; }
  TheoryAtomClassifier* get_classifier() const { return classifier; }
  void insert(const Term* eq, const EqItpInfo& info) { entries.insert({eq, info}); }
  const EqItpInfo* find(const Term* eq) const
  {
    auto it = entries.find(eq);
    return it == entries.end() ? nullptr : &it->second;
  }
  void erase(const Term* eq) { entries.erase(eq); }
  std::size_t size() const { return entries.size(); }
  std::map<const Term*, EqItpInfo>::const_iterator begin() const { return entries.begin(); }
  std::map<const Term*, EqItpInfo>::const_iterator end() const { return entries.end(); }

 private:
  TermManager* mgr;
  TheoryAtomClassifier* classifier = nullptr;
  std::map<const Term*, EqItpInfo> entries;
};

}  // namespace itp
}  // namespace zolv
