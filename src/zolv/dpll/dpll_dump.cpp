// Diagnostic dumps of the engine: the trail level by level, the trail as an
// SMT-LIB 2 script, and the Boolean model in the log.
#include <iostream>
#include <sstream>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/termmanager.h"

namespace zolv {

using dpll::sign;
using dpll::var;

// Prints one trail entry on one line: sign, variable number, term and, after "<-", the clause that
// implied it. Decisions have a null reason and get no arrow. An entry looks like "~7: <NULL>" when
// variable 7 has no term.
void DpllSolver::literal_line(std::ostream& out, Lit l) const
{
  out << (sign(l) ? '~' : ' ') << var(l) << ": ";
  const Term* t = get_proxy_term(var(l));
  if (t && term_manager)
    out << term_manager->to_shallow_str_literal(t);
  else
    out << "<NULL>";
  if (const Clause* r = reasons[static_cast<std::size_t>(var(l))]) out << " <- " << *r;
  out << "\n";
}

// Section i holds the trail entries of decision level i. level_starts[i] is the trail size at
// which level i + 1 opened, so it ends section i and begins the next. With level_starts {2, 5} and
// 7 literals, level 0 prints entries 0-1, level 1 prints 2-4 and level 2 prints 5-6.
std::ostream& DpllSolver::dump_trail(std::ostream& out, bool only_atoms) const
{
  auto lines = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
      if (!only_atoms || get_proxy_term(var(trail[k]))) literal_line(out, trail[k]);
  };
  std::size_t levels_open = level_starts.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < levels_open; ++i) {
    std::size_t next = static_cast<std::size_t>(level_starts[i]);
    out << "----- " << i << " -----\n";
    lines(start, next);
    start = next;
  }
  // The deepest level has no successor in level_starts, so its end is the end of the trail. With
  // no level open this is the whole output, under heading 0.
  out << "----- " << levels_open << " -----\n";
  lines(start, trail.size());
  out << "\n";
  out.flush();
  return out;
}

void DpllSolver::dump_trail(bool only_atoms) const
{
  dump_trail(std::cout, only_atoms);
}

// Not const: it creates terms and fresh symbols in the term manager. The literals are gathered
// first, because the declarations must precede the first assertion and depend on all the formulas.
void DpllSolver::dump_trail_smtlib(std::ostream& out, bool theory_atoms_only, bool mark_ghosts)
{
  struct Selected {
    Lit lit;
    const Term* proxy;
    const Term* formula;
  };
  std::vector<Selected> selected;
  if (!term_manager) {
    // Without terms there is nothing to assert.
    out << "(check-sat)\n";
    return;
  }
  for (Lit l : trail) {
    const Term* t = get_proxy_term(var(l));
    if (!t) continue;
    const Term* rep = t;
    SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
    bool connective = tag == SymbolTag::TRUE || tag == SymbolTag::FALSE || tag == SymbolTag::NOT ||
                      tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::IFF;
    // A connective's proxy is written as a fresh Boolean constant, so the script asserts the value
    // of the variable and not the structure of the formula.
    if (t->get_symbol()->get_output_type() != term_manager->get_bool_type() || connective) {
      if (theory_atoms_only) continue;
      const Symbol* s = term_manager->make_unique_symbol("_v_", term_manager->get_bool_type());
      rep = term_manager->make_constant(s);
    } else if (theory_atoms_only && t->get_arity() == 0) {
      // A Boolean constant without arguments carries no theory content.
      continue;
    }
    selected.push_back({l, t, sign(l) ? term_manager->make_not(rep) : rep});
  }
  const Term* all = term_manager->make_true();
  // One conjunction of all the formulas lets a single print produce the declarations of every
  // symbol; of that text only the declaration lines are copied out.
  for (const Selected& s : selected) all = term_manager->make_and(all, s.formula);
  {
    SmtLib2TermPrinter printer(term_manager, nullptr, "", "", true, nullptr);
    std::ostringstream text;
    printer.print_formula(text, all);
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("(declare-fun ", 0) == 0 || line.rfind("(declare-sort ", 0) == 0) out << line << "\n";
  }
  SmtLib2TermPrinter printer(term_manager, nullptr, "", "", true, nullptr);
  for (const Selected& s : selected) {
    const Clause* r = reasons[static_cast<std::size_t>(var(s.lit))];
    // Only a literal implied by a learnt clause can be marked; a null reason ends the test before
    // it is dereferenced.
    bool ghost = mark_ghosts && config->ghost_filtering && ghost_filter && r && r->learnt() &&
                 ghost_filter->is_ghost(s.lit, true);
    out << ";; " << (ghost ? "GHOST" : "") << " id: " << s.proxy->get_id() << ", lit: " << (sign(s.lit) ? "~" : "")
        << var(s.lit) << "\n";
    if (ghost) out << ";; ";
    out << "(assert ";
    printer.print_atom(out, s.formula);
    out << ")\n";
  }
  out << "(check-sat)\n";
}

void DpllSolver::dump_trail_smtlib(bool theory_atoms_only, bool mark_ghosts)
{
  dump_trail_smtlib(std::cout, theory_atoms_only, mark_ghosts);
}

void DpllSolver::dump_bool_model()
{
  // Leaves early so that no term is turned into text when the log would not show it.
  if (logger->verbosity() < 4 || !logger->section_enabled(log_section.c_str())) return;
  log(4) << "BOOLEAN MODEL:" << endlog;
  for (int i = 0; i < num_vars(); ++i) {
    if (!decision[static_cast<std::size_t>(i)]) continue;
    lbool v = assigns[static_cast<std::size_t>(i)];
    Logger& l = log(4);
    l << (v == l_True ? "  " : " ~") << i << " : ";
    if (const Term* t = term_manager ? get_proxy_term(i) : nullptr) {
      std::string s = term_manager->to_shallow_str_literal(t);
      if (v == l_False)
        l << "(not " << s.c_str() << ")";
      else
        l << s.c_str();
    }
    l << endlog;
  }
}

}  // namespace zolv
