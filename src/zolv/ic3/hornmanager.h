// Horn problems as transition systems: the rewritten clauses over one
// relation are read as initial states (the fact), transition relation (the
// recursive rule) and bad states (the query), giving one invariant
// property that holds exactly when the clauses are satisfiable.
#pragma once

#include <istream>
#include <vector>

#include "zolv/ic3/hornclauses.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

class HornManager {
 public:
  HornManager(Logger* logger, SmtModelManager* model, OptionsManager* options);

  // tm: the term manager of the clauses. Fills the model; throws
  // zolv::Exception ("non-unary clause found", "multiple relations found",
  // "multiple init|facts|trans|bad not collapsed", "transition relation
  // not found") before filling it.
  void init(TermManager* tm, const std::vector<HornClause>& clauses);
  // Reads a Horn script by itself, then init.
  void parse(std::istream& in);

  void encode_constraints(TermManager* tm, const Term* facts, const Term*& init, const Term*& trans,
                          const Term*& bad);
  void add_extra_state_vars(TermManager* tm, TermMap& next_map, const Term* init, const Term* bad);

 private:
  Logger* d_logger;
  SmtModelManager* d_model;
  OptionsManager* d_options;
};

}  // namespace zolv::ic3
