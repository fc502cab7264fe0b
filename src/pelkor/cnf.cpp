// The CNF converter: labels per node id, the two conversions instantiated
// for its clause sink.
#include "pelkor/cnf.h"

#include "pelkor/cnfmap.h"

namespace pelkor {

namespace {

// Nodes a conversion may visit before its scratch is dropped.
constexpr size_t kKeptScratchNodes = size_t(1) << 15;

}  // namespace

CnfConv::CnfConv(AigManager *a, CnfSink *s, bool simple_conv, bool freeze_vars)
    : aig(a), sink(s), scratch(AigManager::new_CnfData()), simple(simple_conv), freeze(freeze_vars)
{
  // The constant: aig_true is v, aig_false is -v. Not frozen.
  const SatLit v = sink->new_var();
  labels[aig->aig_true()] = v;
  sink->scratch.assign(1, v);
  sink->add_clause(sink->scratch);
}

CnfConv::~CnfConv() { AigManager::delete_CnfData(scratch); }

SatLit CnfConv::lookup(AigLit a)
{
  const SatLit v = labels[a];
  if (v == 0) return satLit_Undef;
  return aig_sign(a) ? -v : v;
}

SatLit CnfConv::clausify(AigLit a)
{
  const SatLit known = lookup(a);
  if (known != satLit_Undef) return known;
  ClauseSink cs{this};
  if (simple)
    aig->aig2cnf(a, cs, scratch);
  else
    aig->aig2cnf_ls(a, cs, scratch, 0, true);
  // The scratch of a conversion (parents, cut lists, areas by node id)
  // serves that conversion only: converted nodes are labelled leaves from
  // then on. After a large cone it is dropped, so that a converter costs
  // its labels, not a second copy of every cone it converted; the small
  // conversions that follow start a fresh scratch.
  if (scratch->seen.touched.size() > kKeptScratchNodes) gc();
  return cs.result;
}

void CnfConv::set_label(AigLit a, SatLit var) { labels[a] = var; }

void CnfConv::gc()
{
  AigManager::delete_CnfData(scratch);
  scratch = AigManager::new_CnfData();
}

}  // namespace pelkor
