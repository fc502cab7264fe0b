/*
 * Runs the bounded search and, if it returns 2, turns its region clauses into a model constraint
 * and lets IC3 decide. Whether ic3 is set tells the other queries which stage answered.
 */
#include "pelkor/parambmcic3.h"

namespace pelkor {

ParamBMCIC3::ParamBMCIC3(const Options &o, Model *m, uint64_t idx)
    : opts(o),
      model(m),
      prop_index(idx),
      bmc(std::make_unique<ParamBMC>(o, m, static_cast<size_t>(idx))),
      orig_constraint(m->constraint()),
      region_constraint(m->aig_manager->aig_true())
{
}

ParamBMCIC3::~ParamBMCIC3()
{
  ic3.reset();
  bmc.reset();
}

int32_t ParamBMCIC3::prove()
{
  const int32_t r = bmc->prove();
  if (r != 2) return r;
  std::vector<AigList> regions;
  bmc->get_final_invariant(&regions);
  AigManager &g = *model->aig_manager;
  AigLit c = g.aig_true();
  for (const AigList &cl : regions) {
    AigLit d = g.aig_false();
    // De Morgan's form of d or l: clause {p, q} gives p, then p or q. An empty clause stays false.
    for (AigLit l : cl) d = aig_not(g.aig_and(aig_not(d), aig_not(l)));
    c = g.aig_and(c, d);
  }
  // Kept for the trace query, which runs after the guard has removed it from the model.
  region_constraint = c;
  // The model's constraint is the original one again on every way out.
  const RestoreConstraint restore{model, orig_constraint};
  model->add_aiger_constraint(c);
  // Built after the constraint is added, because its constructor reads the model's constraint.
  ic3 = std::make_unique<ParamIC3>(opts, model, prop_index);
  return ic3->prove();
}

int32_t ParamBMCIC3::get_counterexample_trace(std::vector<AigList> *trace)
{
  if (!ic3) return bmc->get_counterexample_trace(trace);
  const RestoreConstraint restore{model, orig_constraint};
  model->add_aiger_constraint(region_constraint);
  return ic3->get_counterexample_trace(trace);
}

bool ParamBMCIC3::get_final_invariant(std::vector<AigList> *out)
{
  if (!bmc->get_final_invariant(out)) return false;
  if (ic3) {
    // The IC3 engine overwrites the vector it is given, so its regions are collected apart and
    // appended.
    std::vector<AigList> more;
    if (!ic3->get_final_invariant(&more)) return false;
    out->insert(out->end(), more.begin(), more.end());
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> ParamBMCIC3::get_stats()
{
  std::vector<std::pair<std::string, std::string>> s;
  // Both engines report num_bad_regions; the prefixes keep them apart.
  for (const auto &p : bmc->get_stats()) s.emplace_back("bmc_" + p.first, p.second);
  if (ic3)
    for (const auto &p : ic3->get_stats()) s.emplace_back("ic3_" + p.first, p.second);
  return s;
}

}  // namespace pelkor
