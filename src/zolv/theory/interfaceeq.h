// The canonical atom of an interface equality: built with a simplifier of
// its own, so that every pair of terms gives one term whichever way round
// it is asked.
#pragma once

#include "zolv/terms/termsimplifier.h"

namespace zolv {

class TermManager;

class InterfaceEqSimplifier : public TermSimplifier {
 public:
  explicit InterfaceEqSimplifier(TermManager* tm) : mgr(tm) {}
  const Term* operator()(const Symbol* symbol, const std::vector<const Term*>& args) override;

 private:
  TermManager* mgr;
};

// a = b with: equal terms true, two numerals true or false, an uninterpreted
// term before a numeral, otherwise the older term first.
const Term* make_interface_equality(TermManager* tm, const Term* a, const Term* b);

}  // namespace zolv
