// The SMV module of a nondeterministic automaton (every edge to one node):
// one enumerated state variable q, a define per node, Buchi acceptance on
// the accepting nodes.
#include <cstdio>

#include "addons/sugar/sugarSmv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/NodeList.h"

void Sugar_Automaton_SMVPrintModuleBuchi(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv, int ltl)
{
  if (smv == nullptr) return;
  auto pr = [&](node_ptr n) { print_node(printer, file, n); };
  Sugar_Automaton_SMVPrintMainHeader(file, printer, smv);
  std::fprintf(file, "--variable for states: \n");
  std::fprintf(file, "VAR q : { ");
  // An automaton without nodes still gets a well-formed declaration; its
  // INIT is FALSE, so the value is never taken.
  if (smv->L == nullptr) std::fprintf(file, "_none");
  for (node_ptr l = smv->L; l != nullptr; l = cdr(l)) {
    std::fprintf(file, "_");
    pr(car(l));
    if (cdr(l) != nullptr) std::fprintf(file, ", ");
  }
  std::fprintf(file, " };\n\n");
  std::fprintf(file, "--defines for state variables: \n");
  for (node_ptr l = smv->L; l != nullptr; l = cdr(l)) {
    std::fprintf(file, "DEFINE ");
    pr(car(l));
    std::fprintf(file, " := (q = _");
    pr(car(l));
    std::fprintf(file, ");\n");
  }
  std::fprintf(file, "\n\n");
  std::fprintf(file, "TRANS ");
  if (smv->T != nullptr) pr(smv->T);
  else std::fprintf(file, "TRUE");
  std::fprintf(file, "\n\nINIT ");
  if (smv->I != nullptr) pr(smv->I);
  else std::fprintf(file, "FALSE");
  std::fprintf(file, "\n\n");
  std::fprintf(file, ltl == 1 ? "LTLSPEC ! G F " : "FAIRNESS ");
  std::fprintf(file, "( ");
  if (smv->F == nullptr) std::fprintf(file, "FALSE");
  for (node_ptr f = smv->F; f != nullptr; f = cdr(f)) {
    pr(car(f));
    if (cdr(f) != nullptr) std::fprintf(file, " | ");
  }
  std::fprintf(file, " )\n\n");
}
