// What the theories and their interpolators ask of the interpolation
// framework's classifiers, which live above them (zolv/itp): the groups of
// engine atoms and of terms (itp::AtomClassifier implements it), and the
// A/B status of the terms of one theory lemma (itp::TheoryAtomClassifier).
#pragma once

#include <vector>

namespace zolv {

class Term;

namespace itp {

class GroupClassifier {
 public:
  virtual ~GroupClassifier() = default;
  // The sorted groups whose symbols cover the term.
  virtual std::vector<int> get_compatible_groups(const Term* t, bool strict) = 0;
  // A negative group means the current one.
  virtual void add_atom(int atom, int group) = 0;
  virtual void add_atom_to_same_groups(int atom, int other) = 0;
  // In every group whose symbols cover t, the atom's term.
  virtual void add_atom_by_symbols(int atom, const Term* t)
  {
    for (int g : get_compatible_groups(t, false)) add_atom(atom, g);
  }
  // 1 B-pure (also when A-pure), 0 A-pure, 2 neither.
  virtual int get_term_status(const Term* t) = 0;
};

class TheoryClassifier {
 public:
  enum Status : int { A_LOCAL = 0, B_LOCAL = 1, AB_COMMON = 2, AB_MIXED = 3, UNKNOWN = 4 };

  virtual ~TheoryClassifier() = default;
  virtual void add_atom(int var) = 0;
  virtual void add_A_atom(const Term* t) = 0;
  virtual void add_B_atom(const Term* t) = 0;
  // The status recorded for an atom: never AB_MIXED.
  virtual int classify_atom(const Term* t) = 0;
  // The status of a term by its symbols; strict tests interpreted symbols
  // too.
  virtual int classify(const Term* t, bool strict) = 0;

  static bool is_A_colorable(int s) { return s == A_LOCAL || s == AB_COMMON; }
  static bool is_B_colorable(int s) { return s == B_LOCAL || s == AB_COMMON; }
  static const char* to_str(int s)
  {
    switch (s) {
      case A_LOCAL: return "A_LOCAL";
      case B_LOCAL: return "B_LOCAL";
      case AB_COMMON: return "AB_COMMON";
      case AB_MIXED: return "AB_MIXED";
      default: return "UNKNOWN";
    }
  }

  // The propositional labelling the theory interpolants must agree with
  // ("dpll.interpolation_mode": 0 common atoms count as B, 2 as A, 1
  // either); -1 when the caller does not say.
  int labelling = -1;
};

// A view of a classifier with A and B exchanged (the interpolators' inverse
// labelling computes the negated interpolant of (B, A)); atoms added
// through it reach the viewed one on the other side.
class FlippedClassifier : public TheoryClassifier {
 public:
  explicit FlippedClassifier(TheoryClassifier* c) : inner(c) { labelling = c->labelling; }
  static int flip(int s) { return s == A_LOCAL ? B_LOCAL : s == B_LOCAL ? A_LOCAL : s; }
  void add_atom(int var) override { inner->add_atom(var); }
  void add_A_atom(const Term* t) override { inner->add_B_atom(t); }
  void add_B_atom(const Term* t) override { inner->add_A_atom(t); }
  int classify_atom(const Term* t) override { return flip(inner->classify_atom(t)); }
  int classify(const Term* t, bool strict) override { return flip(inner->classify(t, strict)); }

 private:
  TheoryClassifier* inner;
};

}  // namespace itp
}  // namespace zolv
