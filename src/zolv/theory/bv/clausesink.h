// The receiver of what a bit-blaster produces: fresh variables, the proxy
// literal of a Boolean atom in the receiving solver, and clauses built in the
// pending clause. Bit-blasters never see a SAT solver, only a sink, so the
// same bit-blaster serves every solver that owns a sink.
#pragma once

#include "zolv/theory/bv/bvlit.h"

namespace zolv {

class Logger;
class Term;
class TerminationTest;

namespace bv {

class ClauseSink {
 public:
  virtual ~ClauseSink();
  virtual void set_logger(Logger* logger);
  virtual void set_termination_test(const TerminationTest* test);
  // A fresh variable of the receiving solver, as its positive literal.
  virtual BvLit new_atom() = 0;
  // When the sink can name the receiving solver's literal of the Boolean
  // term, writes it to out and answers true; otherwise out is left alone.
  virtual bool get_proxy(const Term* atom, BvLit* out) = 0;
  // Emits the pending clause and empties it: a clause holding l_true is
  // dropped, l_false literals are left out, duplicates are passed on.
  virtual void add_clause() = 0;

  void clause(BvLit a, BvLit b)
  {
    d_clause.clear();
    d_clause.push_back(a);
    d_clause.push_back(b);
    add_clause();
  }
  void clause(BvLit a, BvLit b, BvLit c)
  {
    d_clause.clear();
    d_clause.push_back(a);
    d_clause.push_back(b);
    d_clause.push_back(c);
    add_clause();
  }
  void clause(BvLit a, BvLit b, BvLit c, BvLit d)
  {
    d_clause.clear();
    d_clause.push_back(a);
    d_clause.push_back(b);
    d_clause.push_back(c);
    d_clause.push_back(d);
    add_clause();
  }

  // The pending clause, filled by the bit-blaster before add_clause.
  BvLits d_clause;
};

}  // namespace bv
}  // namespace zolv
