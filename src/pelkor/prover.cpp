// The engine factory. Engines are added to the table as they are built;
// until then their names give none, like a rejected name.
#include "pelkor/prover.h"

#include <algorithm>

#include "pelkor/aic3.h"
#include "pelkor/bmc.h"
#include "pelkor/ic3.h"
#include "pelkor/kinduction.h"
#include "pelkor/l2s.h"
#include "pelkor/parambmc.h"
#include "pelkor/parambmcic3.h"
#include "pelkor/paramic3.h"
#include "pelkor/itpdar.h"
#include "pelkor/itpmc.h"
#include "pelkor/itpseq.h"
#include "pelkor/kivu.h"

namespace pelkor {

// Turns an algorithm name into a new engine and a solver name into a SAT solver. create() relies
// on get() and turns its null into an exception. get() compares plain names one by one, but checks
// names with the "l2s-" prefix against the list here, so a new prefixed engine must be added to
// this list to be accepted.
std::vector<std::string> Prover::getnames()
{
  return {"ic3",         "aic3",    "bmc",     "ind",      "itp",      "itps",     "dar",
          "kivu",        "paramic3", "parambmc", "parambmcic3", "l2s-ic3", "l2s-ind", "l2s-itp",
          "l2s-kivu",    "l2s-aic3", "l2s-itps", "l2s-dar"};
}

Prover *Prover::get(const std::string &name, const Options &opts, Model *model, uint64_t prop_index)
{
  // Comparing at most four characters is fine for shorter names: "ic3" or an empty name just does
  // not match. For "l2s-ic3" the wrapper L2S receives "ic3" as its inner engine. "l2s-bmc" is not
  // in the list and gives null, although "bmc" alone is known.
  if (name.compare(0, 4, "l2s-") == 0) {
    std::vector<std::string> known = getnames();
    if (std::find(known.begin(), known.end(), name) == known.end()) return nullptr;
    return new L2S(name.substr(4), opts, model, static_cast<size_t>(prop_index));
  }
  if (name == "ic3") return new IC3(opts, model, prop_index);
  if (name == "bmc") return new BMC(opts, model, static_cast<size_t>(prop_index));
  if (name == "aic3") return new AbsIC3(opts, model, prop_index);
  if (name == "paramic3") return new ParamIC3(opts, model, prop_index);
  if (name == "parambmc") return new ParamBMC(opts, model, static_cast<size_t>(prop_index));
  if (name == "parambmcic3") return new ParamBMCIC3(opts, model, prop_index);
  if (name == "ind") return new KInduction(opts, model, static_cast<size_t>(prop_index));
  if (name == "itp") return new ItpMc(opts, model, prop_index);
  if (name == "itps") return new ItpSeq(opts, model, prop_index);
  if (name == "dar") return new ItpDar(opts, model, static_cast<size_t>(prop_index));
  if (name == "kivu") return new Kivu(opts, model, prop_index);
  return nullptr;
}

// Never returns null: an unknown name throws, which prove_explained() reports as -1 with this
// text. The caller owns the engine.
Prover *Prover::create(const std::string &name, const Options &opts, Model *model, uint64_t prop_index)
{
  Prover *p = get(name, opts, model, prop_index);
  if (p == nullptr) throw error("unknown algorithm `" + name + "'");
  return p;
}

SatSolver *Prover::new_satsolver(const Options &opts, bool with_proofs)
{
  SatSolverFactory *f = SatSolverFactory::get(opts.solver);
  if (f == nullptr) throw error("unknown solver `" + opts.solver + "'");
  SatSolver *s = f->new_satsolver(with_proofs);
  // The factory exists here, so a null means it could not supply the requested solver, unlike the
  // unknown name above.
  if (s == nullptr) throw error("no proof generation available for solver " + opts.solver);
  return s;
}

}  // namespace pelkor
