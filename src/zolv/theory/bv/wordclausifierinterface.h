// What every bit-blaster offers its owner: bits of terms written as clauses
// into a sink, the bits read back, backtracking by the order of blasting, and
// the floating-point terms handed to the floating-point/bit-vector
// combination. The slot order is fixed.
#pragma once

#include <vector>

#include "zolv/theory/bv/clausesink.h"

namespace zolv {

class Logger;
class Symbol;
class Term;
class TermManager;
class TerminationTest;

namespace bv {

// What every bit-blaster treats as an opaque leaf: a term without
// arguments, an if-then-else, an array read or write, an application of an
// uninterpreted function.
bool is_terminal_term(const TermManager* tm, const Term* t);
// The code 0..4 of a rounding-mode constant (nearest-even, toward zero,
// toward positive, toward negative, nearest-away), -1 for another symbol.
int rounding_mode_code(const TermManager* tm, const Symbol* s);

class WordClausifierInterface {
 public:
  virtual ~WordClausifierInterface();
  virtual void set_logger(Logger* logger) = 0;
  // Polled while bit-blasting; may be null. Not owned.
  virtual void set_termination_test(const TerminationTest* test) = 0;
  virtual bool is_cached(const Term* t) = 0;
  // Replaces out by the term's bits and answers true; false when the
  // bit-blaster cannot give them.
  virtual bool get_bits(const Term* t, BvLits& out) = 0;
  // Gives t and its sub-terms bits, writing variables and clauses into the
  // sink; answers bit 0 of t (a Boolean atom's literal, maybe a constant).
  virtual BvLit bit_blast(const Term* t, ClauseSink* sink) = 0;
  // Forgets the bits of t and of every term that got bits after it; with
  // null, forgets all. Clauses already emitted stay.
  virtual void retract_upto(const Term* t) = 0;
  // Makes lit equivalent to a = b over the bits; false, adding nothing, when
  // the words can never be equal.
  virtual bool bit_blast_theory_eq(BvLit lit, const Term* a, const Term* b, ClauseSink* sink) = 0;
  virtual void notify_interface_term(const Term* t, ClauseSink* sink) = 0;
  // True for the terms treated as opaque leaves.
  virtual bool is_terminal(const Term* t) = 0;
  virtual void push_backtrack_point() {}
  virtual void pop_backtrack_point() {}
  virtual void set_fp_combination(bool on) = 0;
  // Moves the floating-point terms that got fresh bits since the last call
  // into out and answers true; false, out untouched, when there are none.
  virtual bool get_new_fp_terms(std::vector<const Term*>& out) = 0;
  // For a term with bits: a fresh variable per bit, equivalent to it.
  virtual bool make_bits(const Term* t, BvLits& out, ClauseSink* sink) = 0;
};

}  // namespace bv
}  // namespace zolv
