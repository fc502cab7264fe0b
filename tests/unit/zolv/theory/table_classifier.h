// Classifier doubles of the theory tests: answers from tables the test
// fills, and records of what the code under test added.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "zolv/theory/itpclassifier.h"

namespace zolv_test {

// Atoms by `status`, terms by `term_status`; UNKNOWN for anything else.
class TableClassifier : public zolv::itp::TheoryClassifier {
 public:
  void add_atom(int var) override { vars.push_back(var); }
  void add_A_atom(const zolv::Term* t) override { a_atoms.push_back(t); }
  void add_B_atom(const zolv::Term* t) override { b_atoms.push_back(t); }
  int classify_atom(const zolv::Term* t) override
  {
    auto it = status.find(t);
    return it == status.end() ? UNKNOWN : it->second;
  }
  int classify(const zolv::Term* t, bool) override
  {
    auto it = term_status.find(t);
    return it == term_status.end() ? UNKNOWN : it->second;
  }

  std::vector<int> vars;
  std::vector<const zolv::Term*> a_atoms, b_atoms;
  std::map<const zolv::Term*, int> status;
  std::map<const zolv::Term*, int> term_status;
};

// Groups of terms by `term_groups`, statuses by `term_status` (2 when
// absent); atoms added land in `atom_groups`.
class TableGroups : public zolv::itp::GroupClassifier {
 public:
  std::vector<int> get_compatible_groups(const zolv::Term* t, bool) override
  {
    auto it = term_groups.find(t);
    return it == term_groups.end() ? std::vector<int>() : it->second;
  }
  void add_atom(int var, int group) override { atom_groups[var].insert(group); }
  void add_atom_to_same_groups(int var, int other) override { atom_groups[var] = atom_groups[other]; }
  int get_term_status(const zolv::Term* t) override
  {
    auto it = term_status.find(t);
    return it == term_status.end() ? 2 : it->second;
  }

  std::map<const zolv::Term*, std::vector<int>> term_groups;
  std::map<const zolv::Term*, int> term_status;
  std::map<int, std::set<int>> atom_groups;
};

}  // namespace zolv_test
