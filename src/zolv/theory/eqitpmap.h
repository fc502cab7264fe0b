// The splits of AB-mixed equalities of one interpolation: for each mixed
// equality a = b its A side a, its B side b and the shared term c it was
// split through; an attached theory classifier learns a = c as an A atom
// and c = b as a B atom. It sits beside the theory manager, which keeps
// maps of its own for theory-combination proofs; the interpolators above
// insert the splits.
#pragma once

#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class Term;
class TermManager;

namespace itp {

struct EqItpInfo {
  const Term* a_term;
  const Term* b_term;
  const Term* common_term;
};

class EqItpMap {
 public:
  typedef hsh::HashMap<const Term*, EqItpInfo> Entries;

  explicit EqItpMap(TermManager* tm) : manager(tm) {}

  // Replaces an earlier entry of the equality; registers the entry with
  // the attached classifier.
  void insert(const Term* eq, const EqItpInfo& info);
  // Attaching a classifier registers every stored entry; the same one
  // again does nothing, null detaches.
  void set_classifier(TheoryClassifier* c);
  TheoryClassifier* get_classifier() const { return classifier; }

  const EqItpInfo* find(const Term* eq) const
  {
    auto it = entries.find(eq);
    return it == entries.end() ? nullptr : &(*it).second;
  }
  void erase(const Term* eq) { entries.erase(eq); }
  std::size_t size() const { return entries.size(); }
  Entries::Iter begin() const { return entries.begin(); }
  Entries::Iter end() const { return entries.end(); }

  // "BEGING EQ ITP MAP", the entries, "END EQ ITP MAP" on standard output.
  void debug_dump() const;

 private:
  void register_entry(const EqItpInfo& info);

  TermManager* manager;
  TheoryClassifier* classifier = nullptr;
  Entries entries;
};

}  // namespace itp
}  // namespace zolv
