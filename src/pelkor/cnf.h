// Conversion of AIG literals into clauses of a CnfSink, on demand and
// incrementally: each node gets at most one SAT variable (its label) and
// its defining clauses once; labelled nodes are leaves of later
// conversions. The cut-based conversion (the default) maps cones onto
// 4-input functions and encodes each by the covers of its on- and off-set;
// the simple one is the collapsing Tseitin conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/satsolver.h"

namespace pelkor {

class CnfConv {
 public:
  // The sink of the conversion algorithms: it reads and sets the labels of
  // conv and passes finished clauses to conv's sink. Signs of the node
  // literals it is given are ignored.
  struct ClauseSink {
    CnfConv *conv;
    SatLit result = satLit_Undef;

    bool has_label(AigLit node) { return conv->labels[node] != 0; }
    void begin_clause() { conv->clause.clear(); }
    void add_literal(AigLit node, bool negate)
    {
      const SatLit v = conv->labels[node];
      conv->clause.push_back(negate ? -v : v);
    }
    void end_clause() { conv->sink->add_clause(conv->clause); }
    void set_label(AigLit node)
    {
      const SatLit v = conv->sink->new_var();
      if (conv->freeze) conv->sink->set_frozen(v, true);
      conv->labels[node] = v;
    }
    void set_label(AigLit node, int) { set_label(node); }
    SatLit toplevel_literal(AigLit node, bool negate)
    {
      const SatLit v = conv->labels[node];
      result = negate ? -v : v;
      return result;
    }
  };

  // Makes the constant's variable v and the clause (v).
  CnfConv(AigManager *aig, CnfSink *sink, bool simple, bool freeze);
  ~CnfConv();
  CnfConv(const CnfConv &) = delete;
  CnfConv &operator=(const CnfConv &) = delete;

  // The SAT literal of a, converting its cone as needed; never undefined.
  SatLit clausify(AigLit a);
  // The literal of a's label, or satLit_Undef; converts nothing.
  SatLit lookup(AigLit a);
  // Makes var the label of a's node (no clause); the node is a leaf from
  // then on.
  void set_label(AigLit a, SatLit var);
  // Gives the scratch memory back; labels stay.
  void gc();

  AigManager *aig;
  CnfSink *sink;
  AigManager::CnfData scratch;
  bool simple;
  bool freeze;
  AigIdMap<int32_t> labels;
  std::vector<SatLit> clause;
};

}  // namespace pelkor
