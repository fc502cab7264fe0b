#include "zolv/theory/interfaceeq.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/qnumber.h"

namespace zolv {

// Gives an equality one canonical form by settling the trivial cases and ordering the two sides,
// and installs that rule in the term manager only while one equality is built.
const Term* InterfaceEqSimplifier::operator()(const Symbol* symbol, const std::vector<const Term*>& args)
{
  if (!mgr->is_equality(symbol, nullptr) || args.size() != 2) return mgr->do_make_term(symbol, args);
  if (args[0] == args[1]) return mgr->make_true();
  QNumber q0, q1;
  bool n0 = mgr->is_number(args[0]->get_symbol(), &q0), n1 = mgr->is_number(args[1]->get_symbol(), &q1);
  if (n0 && n1) return q0 == q1 ? mgr->make_true() : mgr->make_false();
  bool swap;
  // Both 3 = x and x = 3 become x = 3 for an uninterpreted x, whatever the ids.
  if (n0 && !mgr->is_interpreted(args[1]->get_symbol()))
    swap = true;
  else if (n1 && !mgr->is_interpreted(args[0]->get_symbol()))
    swap = false;
  else
    swap = args[1]->get_id() < args[0]->get_id();
  if (!swap) return mgr->do_make_term(symbol, args);
  return mgr->do_make_term(symbol, {args[1], args[0]});
}

const Term* make_interface_equality(TermManager* tm, const Term* a, const Term* b)
{
  InterfaceEqSimplifier simplifier(tm);
  TermSimplifier* previous = tm->get_simplifier();
  bool was_on = tm->simplifications_enabled();
  tm->set_simplifier(&simplifier);
  tm->enable_simplifications(true);
  const Term* e = nullptr;
  try {
    e = tm->make_equal(a, b);
  } catch (...) {
    // The simplifier is a local object, so the manager must not keep its address when the
    // exception leaves.
    tm->set_simplifier(previous);
    tm->enable_simplifications(was_on);
    throw;
  }
  tm->set_simplifier(previous);
  tm->enable_simplifications(was_on);
  return e;
}

}  // namespace zolv
