// The engine factory and the statistics formatter.
#include "zolv/ic3/prover.h"

#include "zolv/ic3/bmc.h"
#include "zolv/ic3/ctigar.h"
#include "zolv/ic3/ic3satprover.h"
#include "zolv/ic3/ic3smt.h"
#include "zolv/ic3/ic3smtabs.h"
#include "zolv/ic3/ic3smtparam.h"

#include <iomanip>
#include <sstream>

namespace zolv::ic3 {

namespace {

// Picks an engine for a mode and a model's feature bits, makes it through a table of maker
// functions, and formats statistics as text. new_ic3_prover asks choose_engine for the engine and
// calls its table entry, which register_prover may have replaced or set to null. The table is
// indexed by the integer value of Engine, so its entries must keep the order of that enum and its
// size must grow with it.
ProverMaker s_makers[7] = {&new_ic3sat_prover, &new_ic3smt_prover, &new_ic3smtabs_prover, &new_ic3smtparam_prover, &new_ic3smtabsparam_prover, &new_bmc_prover, &new_ctigar_prover};

template <class T>
void add_stat_text(Stats& stats, const std::string& name, T value)
{
  std::ostringstream out;
  // The precision affects floating-point values only: 1.5 becomes 1.500, while the integer 7 stays
  // 7.
  out << std::fixed << std::setprecision(3) << value;
  stats.emplace_back(name, out.str());
}

}  // namespace

void add_stat(Stats& stats, const std::string& name, double value) { add_stat_text(stats, name, value); }
void add_stat(Stats& stats, const std::string& name, int value) { add_stat_text(stats, name, value); }
void add_stat(Stats& stats, const std::string& name, unsigned int value) { add_stat_text(stats, name, value); }
void add_stat(Stats& stats, const std::string& name, unsigned long value) { add_stat_text(stats, name, value); }

const char* engine_name(Engine e)
{
  switch (e) {
    case Engine::IC3Sat: return "IC3Sat";
    case Engine::IC3Smt: return "IC3Smt";
    case Engine::IC3SmtAbs: return "IC3SmtAbs";
    case Engine::IC3SmtParam: return "IC3SmtParam";
    case Engine::IC3SmtAbsParam: return "IC3SmtAbsParam";
    case Engine::BmcProver: return "BmcProver";
    case Engine::CTIGAR: return "CTIGAR";
  }
  return "";
}

// The cast value is used as the index directly, so e has to be one of the enumerators.
void register_prover(Engine e, ProverMaker maker) { s_makers[static_cast<int>(e)] = maker; }

Engine choose_engine(unsigned features, int mode)
{
  const bool boolean = (features & SmtModelManager::BOOLEAN) != 0;
  const bool rich = (features & (SmtModelManager::UF | SmtModelManager::BV | SmtModelManager::ARRAYS)) != 0;
  switch (mode) {
    case ProverMode::IC3ABS: return boolean ? Engine::IC3Sat : Engine::IC3SmtAbs;
    case ProverMode::PARAM:
      if (rich) throw Exception("model features incompatible with parameter synthesis");
      return Engine::IC3SmtParam;
    case ProverMode::PARAM_ABS: return boolean ? Engine::IC3SmtParam : Engine::IC3SmtAbsParam;
    case ProverMode::BMC: return Engine::BmcProver;
    case ProverMode::CTIGAR: return boolean ? Engine::IC3Sat : Engine::CTIGAR;
    default:
      // Tested before rich, so a model with both kinds of bits gets IC3Sat here, whereas PARAM
      // refuses it.
      if (boolean) return Engine::IC3Sat;
      if (rich) throw Exception("model features incompatible with concrete ic3");
      return Engine::IC3Smt;
  }
}

Prover* new_ic3_prover(Logger* logger, SmtModelManager* model, OptionsManager* options, ProverMode::Mode mode)
{
  Engine e = choose_engine(model->get_features(), static_cast<int>(mode));
  ProverMaker maker = s_makers[static_cast<int>(e)];
  // Reached only for a combination that choose_engine accepts, since its refusal is thrown
  // earlier.
  if (!maker) throw Exception("engine ") << engine_name(e) << " is not available";
  return maker(logger, model, options);
}

}  // namespace zolv::ic3
