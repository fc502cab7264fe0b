// CNF records of Boolean expressions: conversion through the circuit layer,
// duplicate-literal removal and statistics.
#include "core/be/be.h"
#include "core/be/beInt.h"

#include "core/utils/TamrixEnv.h"
#include "core/opt/opt.h"
#include "core/rbc/rbc.h"
#include "core/utils/Logger.h"
#include "core/utils/Slist.h"
#include "core/utils/utils.h"

#include <cstdlib>
#include <vector>

Be_Cnf_ptr Be_Cnf_Create(be_ptr be)
{
  // Starts with two empty lists that Be_Cnf_Delete will free, and zeros for the numbers until the
  // conversion fills them in. The expression is only remembered, not owned.
  Be_Cnf_ptr self = new Be_Cnf_TAG();
  self->originalProblem = be;
  self->varsList = Slist_create();
  self->clausesList = Slist_create();
  self->maxVarIndex = 0;
  self->formulaLiteral = 0;
  return self;
}

void Be_Cnf_Delete(Be_Cnf_ptr self)
{
  if (self == nullptr) return;
  while (!Slist_is_empty(self->clausesList)) FREE(Slist_pop(self->clausesList));
  Slist_destroy(self->clausesList);
  Slist_destroy(self->varsList);
  delete self;
}

// Creates the record, lets the circuit layer fill its two lists directly, then tidies the clauses
// and stores the two numbers. The environment must hold an options handler and a logger, since
// both are fetched up front.
Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr m, be_ptr f, int polarity)
{
  TamrixEnv_ptr env = Be_Manager_GetEnvironment(m);
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(logger, "\nConverting the BE problem into CNF problem...\n");
  Be_Cnf_ptr cnf = Be_Cnf_Create(f);
  int literal = 0;
  int maxVar = 0;
  try {
    maxVar = Rbc_Convert2Cnf((Rbc_Manager *)Be_Manager_GetSpecManager(m),
                             (Rbc)Be_Manager_Be2Spec(m, f), polarity, cnf->clausesList,
                             cnf->varsList, &literal);
  } catch (...) {
    // The lists may be partly filled when the conversion throws. Deleting the record frees them,
    // and the exception goes on to the caller.
    Be_Cnf_Delete(cnf);
    throw;
  }
  // Runs before the statistics, though it shortens clauses only and never removes one, so the
  // clause count logged below is the same either way.
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  cnf->maxVarIndex = maxVar;
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, " Conversion returned maximum variable index = %d\n", maxVar);
    Logger_log(logger, " Length of list of clauses = %lu\n",
               (unsigned long)Slist_get_size(cnf->clausesList));
    Logger_log(logger, " Length of list of variables = %lu\n",
               (unsigned long)Slist_get_size(cnf->varsList));
  }
  cnf->formulaLiteral = literal;
  return cnf;
}

be_ptr Be_Cnf_GetOriginalProblem(const Be_Cnf_ptr self) { return self->originalProblem; }
int Be_Cnf_GetFormulaLiteral(const Be_Cnf_ptr self) { return self->formulaLiteral; }
Slist_ptr Be_Cnf_GetVarsList(const Be_Cnf_ptr self) { return self->varsList; }
Slist_ptr Be_Cnf_GetClausesList(const Be_Cnf_ptr self) { return self->clausesList; }
int Be_Cnf_GetMaxVarIndex(const Be_Cnf_ptr self) { return self->maxVarIndex; }
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr self, int lit) { self->formulaLiteral = lit; }
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr self, int idx) { self->maxVarIndex = idx; }
int Be_Cnf_GetClausesNumber(const Be_Cnf_ptr self) { return Slist_get_size(self->clausesList); }
int Be_Cnf_GetVarsNumber(const Be_Cnf_ptr self) { return Slist_get_size(self->varsList); }

void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr self)
{
  // Literals seen in the current clause, by variable: bit 0 positive, bit 1
  // negative; cleared again after each clause, so it is all zero between
  // calls and kept: a fresh one per call would be zeroed up to the highest
  // variable for every (often tiny) formula converted.
  static thread_local std::vector<unsigned char> seen;
  for (Siter it = Slist_first(self->clausesList); !Siter_is_end(it); it = Siter_next(it)) {
    int *clause = (int *)Siter_element(it);
    int out = 0;
    for (int in = 0; clause[in] != 0; ++in) {
      int lit = clause[in];
      // Widening to long before abs keeps the most negative int in range where long is wider than
      // int.
      size_t var = (size_t)std::abs((long)lit);
      // Each sign has its own bit, so a variable and its negation are both kept. For the clause 4,
      // -2, 4, -4 the second 4 is skipped and the result is 4, -2, -4.
      unsigned char bit = lit > 0 ? 1 : 2;
      // Grows by half as much again to avoid a resize for each new variable: variable 100 gives a
      // size of 151.
      if (var >= seen.size()) seen.resize(var + 1 + var / 2, 0);
      if (seen[var] & bit) continue;
      seen[var] |= bit;
      // Compacts in place. The write position never passes the read position, so no unread literal
      // is overwritten.
      clause[out++] = lit;
    }
    clause[out] = 0;
    // Walking the kept literals is enough to clear every mark, since a mark is only set when its
    // literal is kept. This costs the clause length, not the table size.
    for (int i = 0; i < out; ++i) seen[(size_t)std::abs((long)clause[i])] = 0;
  }
}

void Be_Cnf_PrintStat(const Be_Cnf_ptr self, FILE *outFile, const char *prefix)
{
  long literals = 0;
  int maxSize = 0;
  int clauses = 0;
  // Clauses carry no stored length, so each is scanned to its closing zero. Clauses of 2 and 3
  // literals give an average of 2.50 and a maximum of 3.
  for (Siter it = Slist_first(self->clausesList); !Siter_is_end(it); it = Siter_next(it)) {
    const int *clause = (const int *)Siter_element(it);
    int n = 0;
    while (clause[n] != 0) ++n;
    literals += n;
    if (n > maxSize) maxSize = n;
    clauses += 1;
  }
  // An empty clause list reports 0 instead of dividing by zero.
  float average = clauses > 0 ? (float)literals / (float)clauses : 0.0f;
  std::fprintf(outFile,
               "%s Clause number: %i\n%s Var number: %i\n%s Max var index: %i\n"
               "%s Average clause size: %.2f\n%s Max clause size: %i\n",
               prefix, clauses, prefix, Slist_get_size(self->varsList), prefix,
               self->maxVarIndex, prefix, (double)average, prefix, maxSize);
}
