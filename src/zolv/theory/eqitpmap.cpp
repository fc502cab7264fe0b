/*
 * Keeps one split per mixed equality and hands it to the classifier as two interface equalities,
 * at once if one is attached and otherwise on attachment, so insert and set_classifier may come in
 * either order.
 */
#include "zolv/theory/eqitpmap.h"

#include <iostream>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"

namespace zolv::itp {

void EqItpMap::register_entry(const EqItpInfo& info)
{
  classifier->add_A_atom(make_interface_equality(manager, info.a_term, info.common_term));
  classifier->add_B_atom(make_interface_equality(manager, info.b_term, info.common_term));
}

void EqItpMap::insert(const Term* eq, const EqItpInfo& info)
{
  // Replacing a split registers the new one as well; nothing here withdraws the atoms registered
  // for the old one.
  entries[eq] = info;
  if (classifier) register_entry(info);
}

void EqItpMap::set_classifier(TheoryClassifier* c)
{
  if (c == classifier) return;
  classifier = c;
  if (!c) return;
  for (const auto& e : entries) register_entry(e.second);
}

void EqItpMap::debug_dump() const
{
  std::cout << "BEGING EQ ITP MAP\n";
  for (const auto& e : entries) {
    const EqItpInfo& i = e.second;
    std::cout << manager->to_shallow_str_literal(e.first) << " ->"
              << "\n    A: " << manager->to_shallow_str_literal(i.a_term)
              << "\n    B: " << manager->to_shallow_str_literal(i.b_term)
              << "\n    C: " << manager->to_shallow_str_literal(i.common_term) << "\n";
  }
  std::cout << "END EQ ITP MAP" << std::endl;
}

}  // namespace zolv::itp
