// Craig interpolants of interval proofs: equality inlining over the
// hypotheses first when asked, otherwise labelled interpolation over the
// resolution proof (McMillan's, the symmetric or the inverse McMillan
// system). Every walk uses an explicit stack: proofs can be deep.
#pragma once

#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/fp/fpintervalproof.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
namespace fp {

class FpIntervalInterpolator {
 public:
  enum Color : int { A = 0, B = 1, AB = 2 };
  // The numbering of the propositional interpolation systems.
  enum Algorithm : int { MCMILLAN = 0, SYMMETRIC = 1, INVERSE_MCMILLAN = 2 };

  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // "theory.fp.interpolation_mode": even values inline equalities first;
  // 0-1 McMillan, 2-3 symmetric, 4-5 inverse McMillan, above 5 McMillan.
  static void settings_of_mode(int mode, bool& eq_inlining, int& algorithm);

  // Without a backend equality inlining gives nothing.
  FpIntervalInterpolator(TermManager* tm, bool eq_inlining, int algorithm,
                         bv::lazy::EqSubstBackend eqsubst = nullptr);

  const Term* get_interpolant(itp::TheoryClassifier* classifier, FpIntervalProof* proof);

  // Inner steps, public for tests.
  const Term* get_eq_interpolant(FpIntervalProof* proof);
  void assign_colors(FpIntervalProof* proof);
  // The partial interpolant of the clause a rounding conflict proves.
  const Term* rounding_eq_interpolant(const FpRoundingEqProof* p);
  const Term* order_cycle_interpolant(const FpOrderCycleProof* p);

  // Debugging: the files a_impl_itp_N.smt2 and b_and__itp_N.smt2 (A and not
  // I, B and I), both unsatisfiable when I is an interpolant.
  void debug_dump_interpolation_check(FpIntervalProof* proof, const Term* interpolant);
  // Writes the hypotheses of proof, by the classifier of the last request,
  // as an interpolation query (group 1 A, group 2 B, shared ones in both)
  // to file through the registered writer.
  void debug_dump_interpolation_query(FpIntervalProof* proof, const std::string& file);
  // The exported interface registers its SMT-LIB 2 tracer here: this
  // package lies below it.
  typedef void (*QueryWriter)(TermManager* tm, const std::vector<const Term*>& a,
                              const std::vector<const Term*>& b, const std::string& file);
  static void set_query_writer(QueryWriter writer);

  bool eq_inlining() const { return d_eq_inlining; }
  int algorithm() const { return d_algorithm; }
  // Which route answered the last request: "eq", "labelled" or "rounding".
  const char* last_route() const { return d_last; }

 private:
  const Term* do_get_interpolant(FpIntervalProof* proof);
  const Term* rounding_lemma_interpolant(const FpRoundingLemma* p, bool top);
  void handle_hyp(FpIntervalHyp* h);
  void handle_lemma(FpIntervalLemma* l);
  void handle_res(FpIntervalRes* r);
  // Effective colours.
  Color proof_color(const FpIntervalProof* p) const;
  Color lit_color(const FpBoundLit& l);
  Color stored_lit_color(const FpBoundLit& l);
  Color effective_lit_color(Color stored) const;
  Color color_of_status(int status, const char* what) const;
  const Term* term_of(const FpBoundLit& l) const;
  const Term* term_of(TheoryLit l) const;
  void store_in_cache(const FpIntervalProof* p, const Term* t) { d_cache[p] = t; }
  const Term* find_in_cache(const FpIntervalProof* p) const;
  void reset();

  TermManager* d_tm;
  bool d_eq_inlining;
  int d_algorithm;
  bv::lazy::EqSubstBackend d_eqsubst;
  itp::TheoryClassifier* d_classifier = nullptr;
  hsh::HashMap<const FpIntervalProof*, const Term*> d_cache;
  std::vector<FpIntervalProof*> d_work_stack;
  hsh::HashMap<const Term*, Color> d_atom_colors;
  hsh::HashMap<std::uintptr_t, Color> d_plain_colors;
  hsh::HashMap<const Term*, Color> d_var_colors;
  hsh::HashMap<const FpIntervalProof*, Color> d_proof_colors;
  const char* d_last = "";
};

}  // namespace fp
}  // namespace zolv
