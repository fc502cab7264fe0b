// Maintenance services of the environment: garbage collection around the
// term manager's collection, the statistics print-out and the dumps of the
// assertion stack as text and as an SMT-LIB 2 script.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "zolv/env/environment.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv {

// Forwards to the two-argument overload with a default-constructed gc_hook that lives until that
// call returns.
void Environment::gc(const hsh::HashSet<const Term*>& keep)
{
  gc_hook none;
  gc(keep, none);
}

// Resets the environment, collects if allowed, then rebuilds it around the saved assertion stack.
// After a collection, a caller may rely only on terms reachable from keep, the saved stacks or
// what the hook adds.
void Environment::gc(const hsh::HashSet<const Term*>& keep, gc_hook& hook)
{
  log_line(2, "gc");
  // The stacks are moved out before do_reset, so their terms are still at hand as roots and can be
  // put back.
  std::vector<const Term*> saved = std::move(assertion_stack);
  std::vector<int> saved_groups = std::move(group_stack);
  std::vector<const Term*> saved_labels = std::move(shallow_labels);
  do_reset();
  // With a borrowed manager, or while tracing, no term is freed: the
  // tracer may still print them.
  if (owns_term_manager && !api_tracer) {
    std::vector<const Term*> terms;
    for (const Term* t : keep) terms.push_back(t);
    // Null entries mark backtrack points and are no terms, so they are not passed on as roots.
    for (const Term* t : saved)
      if (t) terms.push_back(t);
    // The labels serve as roots only; unlike the other two vectors they are not moved back below.
    for (const Term* t : saved_labels) terms.push_back(t);
    std::vector<const Symbol*> symbols;
    std::vector<const DataType*> types;
    // Symbols and types are empty up to here, so the hook is their only source of extra roots.
    hook(terms, symbols, types);
    term_manager->gc(terms, symbols, types);
    StdTermSimplifier* fresh = new StdTermSimplifier(term_manager);
    // The manager is switched to the new simplifier before the old one is deleted, so it is not
    // left pointing at freed memory.
    term_manager->set_simplifier(fresh);
    fresh->set_logger(&logger);
    delete simplifier;
    simplifier = fresh;
  }
  // Needed on both paths, since do_reset ran even when the collection was skipped.
  init();
  assertion_stack = std::move(saved);
  group_stack = std::move(saved_groups);
  recount_markers();
  // As after an interruption, the re-queued markers make the labels again.
}

Environment::stats Environment::get_stats() const
{
  // The values are matched to the fields by position, so reordering the struct breaks this line.
  // The last field starts empty and is filled by the loop, for enabled slots only.
  stats s{dpll->get_stats(), theory_manager->get_stats(), preprocessing_seconds, clause_seconds, search_seconds, {}};
  for (int k = 0; k < TheoryManager::NUM_SLOTS; ++k)
    if (theory_manager->is_enabled(k))
      s.theory_seconds.push_back({theory_manager->get_solver(k)->get_name(), theory_manager->get_slot_stats(k).seconds});
  return s;
}

// Every line starts with prefix, the blank separators too, so the whole block can be embedded as
// comments of another format.
void Environment::print_stats(const stats& s, std::ostream& out, const char* prefix)
{
  const DpllSolver::Stats& d = s.dpll;
  out << prefix << "DPLL\n";
  out << prefix << "checks: " << d.checks << "\n";
  out << prefix << "restarts: " << d.restarts << "\n";
  out << prefix << "decisions: " << d.decisions << " (" << d.random_decisions << " random)\n";
  out << prefix << "propagations: " << d.propagations << " (" << d.theory_propagations << " theory)\n";
  out << prefix << "watched clauses visited: " << d.watched_clauses << " (" << d.binary_watches << " binary)\n";
  out << prefix << "conflicts: " << d.conflicts << " (" << d.theory_conflicts << " theory)" << std::endl;
  if (!s.theory.empty()) {
    out << prefix << "\n";
    out << prefix << "THEORY\n";
  }
  for (const auto& entry : s.theory) {
    // A group without statistics prints nothing, not even its heading; one without a name prints
    // its lines with no heading.
    if (entry.second.empty()) continue;
    if (!entry.first.empty()) {
      out << prefix << "\n";
      out << prefix << "Theory Solver: " << entry.first << "\n";
    }
    for (const auto& stat : entry.second) out << prefix << stat.first << ": " << stat.second << "\n";
  }
  // A zero search time drops the whole block, even if preprocessing took time.
  if (s.search > 0) {
    char times[160];
    std::snprintf(times, sizeof times, "preprocessing %.3f, clauses and bit-blasting %.3f, search %.3f",
                  s.preprocessing, s.clauses, s.search);
    out << prefix << "\n" << prefix << "TIME (s)\n" << prefix << times << "\n";
    for (const auto& [name, seconds] : s.theory_seconds) {
      std::snprintf(times, sizeof times, "%.3f", seconds);
      out << prefix << "search in " << name << ": " << times << "\n";
    }
  }
  out.flush();
}

void Environment::print_stats(std::ostream& out, const char* prefix) const
{
  print_stats(get_stats(), out, prefix);
}

// The number in a separator is the marker's index in the stack, not its level: a, null, b prints
// a, then "----- 1 -----", then b.
void Environment::dump_assertion_stack(std::ostream& out) const
{
  for (std::size_t i = 0; i < assertion_stack.size(); ++i) {
    const Term* t = assertion_stack[i];
    if (t)
      out << t->to_str() << "\n";
    else
      out << "----- " << i << " -----\n";
  }
  out << "\n";
  out.flush();
}

void Environment::dump_assertion_stack() const
{
  dump_assertion_stack(std::cout);
}

void Environment::dump_assertion_stack_smtlib(const char* file_name) const
{
  std::ofstream file;
  if (file_name) {
    file.open(file_name, std::ios::out | std::ios::trunc);
    if (!file) throw error("can't open file `") << file_name << "' for writing";
  }
  // Starting from true gives an empty stack a formula too. Markers are skipped, so a, null, b
  // becomes one conjunction of a and b, and the levels are lost.
  const Term* f = term_manager->make_true();
  for (const Term* t : assertion_stack)
    if (t) f = term_manager->make_and(f, t);
  Configuration::Printer settings;
  SmtLib2TermPrinter printer(term_manager, &settings, "", "", true, nullptr);
  std::ostream& out = file_name ? static_cast<std::ostream&>(file) : std::cout;
  printer.print_formula(out, f);
  out.flush();
  if (file_name) {
    // Closing writes out what is still buffered, so the stream is tested only afterwards to catch
    // a late write error.
    file.close();
    if (!file) throw error("can't write file `") << file_name << "'";
  }
}

}  // namespace zolv
