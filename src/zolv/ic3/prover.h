// The contract every transition-system engine keeps, the engine modes, the
// engines' error type with its result code, the statistics formatter and
// the factory that picks an engine for a mode and a model.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zolv/ic3/modelmanager.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/lbool.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

typedef std::vector<std::pair<std::string, std::string>> Stats;

class Prover {
 public:
  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void operator()(int bound) const = 0;
  };
  class error : public Exception {
   public:
    error(const std::string& msg, int code) : Exception(msg), d_code(code) {}
    int code() const { return d_code; }

   private:
    int d_code;
  };

  virtual ~Prover() = default;
  // True: holds; false: violated; undefined: gave up.
  virtual lbool prove(int prop) = 0;
  virtual bool get_counterexample_trace(Witness& out) = 0;
  virtual bool get_final_invariant(Witness& out) = 0;
  virtual Stats get_stats() = 0;
  // The caller keeps the callback alive; the base ignores it.
  virtual void set_search_bound_callback(const SearchBoundCallback* cb) { (void)cb; }
};

struct ProverMode {
  enum Mode { IC3 = 0, IC3ABS = 1, PARAM = 2, PARAM_ABS = 3, BMC = 4, CTIGAR = 5 };
};

void add_stat(Stats& stats, const std::string& name, double value);
void add_stat(Stats& stats, const std::string& name, int value);
void add_stat(Stats& stats, const std::string& name, unsigned int value);
void add_stat(Stats& stats, const std::string& name, unsigned long value);

// The engines the factory chooses among.
enum class Engine { IC3Sat, IC3Smt, IC3SmtAbs, IC3SmtParam, IC3SmtAbsParam, BmcProver, CTIGAR };
const char* engine_name(Engine e);

// Makes an engine of one class; registered by the engine's own code.
typedef Prover* (*ProverMaker)(Logger* logger, SmtModelManager* model, OptionsManager* options);
// Replaces the maker of the engine (null removes it).
void register_prover(Engine e, ProverMaker maker);

// The engine class of a mode on a model with these feature bits; throws
// zolv::Exception for a refused combination.
Engine choose_engine(unsigned features, int mode);

// A new engine owned by the caller; the options must be up to date for the
// model. Throws the refusal of choose_engine, or "engine " NAME " is not
// available" when that engine has no maker.
Prover* new_ic3_prover(Logger* logger, SmtModelManager* model, OptionsManager* options, ProverMode::Mode mode);

}  // namespace zolv::ic3
