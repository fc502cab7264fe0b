// The annotated SMT-LIB 2 transition-system format: an ordinary script in
// which the formulas of the system carry attributes naming their roles
// (":init", ":trans", ":invar-property", ":live-property", ":predicate",
// ":param", ":next", ":kzeno-time-var", ":kzeno-bound"). The writer prints a
// declared system; the reader fills a description from a script.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

// A transition system as declared: the writer's input, the reader's result.
struct TransitionSystem {
  const Term* init = nullptr;
  const Term* trans = nullptr;
  std::vector<std::pair<const Term*, const Term*>> statevars;
  std::vector<TermProperty> props;
  std::vector<const Term*> params;
  std::vector<const Term*> predicates;
  const Term* time_var = nullptr;
  std::vector<std::pair<const Term*, int>> bounds;
};

// Writes the system over tm. Throws zolv::Exception ("init formula can't
// contain inputs", "invar property N can't contain inputs", printer
// errors) having written nothing.
void write_transition_system(TermManager* tm, const TransitionSystem& ts, std::ostream& out);

class Smt2HornParser;

class SmtModelParser {
 public:
  SmtModelParser(Logger* logger, TermManager* dest, OptionsManager* options);
  // Reads a whole script into the members; throws zolv::Exception on any
  // failure, the members then partly filled.
  void parse(std::istream& in);

  Logger* logger;
  TermManager* tm;
  OptionsManager* options;
  TransitionSystem ts;

 private:
  // A script of logic HORN: its clauses through the Horn front end.
  void read_horn(Smt2HornParser& reader);
};

// Raises "bad value for KEY annotation: VALUE" unless the value is "true".
void check_true_val(const std::string& key, const std::string& value);
// The value read as a decimal int (leading blanks skipped, trailing text
// ignored); "bad index value: VALUE" when no int can be read.
int getidx(const std::string& value);

}  // namespace zolv::ic3
