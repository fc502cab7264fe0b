// Interpolants of the lazy bit-vector solver's conflicts. The driver tries
// its engines in the order of its mode; the bit level, which bit-blasts the
// conflict into a private engine and reads a propositional interpolant off
// its resolution proof, always answers and always comes last.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/bv/atommap.h"
#include "zolv/theory/bv/bvliaencoder.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/proof.h"

namespace zolv {

class Term;
class TermManager;
class TermSimplifier;

namespace dpll::proof {
class ClauseHyp;
}

namespace dpll {
class Clause;
}

namespace bv {
namespace lazy {

// The printed form of a theory literal in the interpolators' messages.
std::string tlit_to_str(TermManager* tm, TheoryLit l);

class BitInterpolator {
 public:
  BitInterpolator(TermManager* tm, AtomMap* atoms, bool proof_simplification);
  ~BitInterpolator() = default;
  BitInterpolator(const BitInterpolator&) = delete;
  BitInterpolator& operator=(const BitInterpolator&) = delete;

  void set_logger(Logger* logger) { d_logger = logger; }
  // Never null.
  const Term* get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof);

  // Over the request's classifier and bit map; public for tests.
  const Term* get_bit_interpolant(proof::Proof* root);
  const Term* make_global(dpll::proof::ClauseHyp* hyp);
  void extract_toplevel_conjuncts(const Term* t, std::vector<const Term*>& out);
  const Term* find_in_cache(proof::Proof* p) const;
  void store_in_cache(proof::Proof* p, const Term* t) { d_cache[p] = t; }

  // The A/B sides of the private engine's variables and clauses; one
  // reference is held on each recorded clause.
  struct Sides {
    int current = -1;  // 0 A, 1 B
    hsh::HashSet<int> vars[2];
    hsh::HashSet<const dpll::Clause*> clauses[2];
    ~Sides();
    void add_var(int v);
    void add_clause(const dpll::Clause* c);
  };

  // For tests: sides and bits without a request.
  void set_request(Sides* s) { d_sides = s; }
  void map_bit(int var, const Term* leaf, unsigned bit) { d_bits[var] = {leaf, bit}; }

 private:
  bool var_in_B(int v) const { return d_sides->vars[1].find(v) != d_sides->vars[1].end(); }
  bool var_in_A(int v) const { return d_sides->vars[0].find(v) != d_sides->vars[0].end(); }
  void collect_leaves(const Term* atom, std::vector<const Term*>& out, hsh::HashSet<const Term*>& seen);
  const Term* one() const;
  const Term* zero() const;

  TermManager* d_tm;
  AtomMap* d_atoms;
  Sides* d_sides = nullptr;
  bool d_proof_simplification;
  hsh::HashMap<int, std::pair<const Term*, unsigned>> d_bits;
  hsh::HashMap<proof::Proof*, const Term*> d_cache;
  Logger* d_logger = nullptr;
};

// Equality substitution over the conflict's A and B literals.
class EqSubstInterpolator {
 public:
  EqSubstInterpolator(TermManager* tm, EqSubstBackend backend) : d_tm(tm), d_backend(backend) {}
  void set_logger(Logger* logger) { d_logger = logger; }
  void partition(itp::TheoryClassifier* classifier, BvProof* proof, std::vector<TheoryLit>& a_lits,
                 std::vector<TheoryLit>& b_lits);
  const Term* get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof);

 private:
  TermManager* d_tm;
  EqSubstBackend d_backend;
  Logger* d_logger = nullptr;
};

// Interpolation through linear integer arithmetic: both sides encoded,
// the integer refutation interpolated, the answer read back as bit-vectors
// and kept only when a bounded bit-level check confirms it.
class LiaInterpolator {
 public:
  LiaInterpolator(TermManager* tm, LiaItpBackend backend);
  ~LiaInterpolator();
  LiaInterpolator(const LiaInterpolator&) = delete;
  LiaInterpolator& operator=(const LiaInterpolator&) = delete;

  void set_logger(Logger* logger) { d_logger = logger; }
  unsigned long get_width(const Term* t) const;
  void init(itp::TheoryClassifier* classifier, BvProof* proof);
  // Null when the integer route has no confirmed answer.
  const Term* get_interpolant(bool);
  void encode_into_lia(const Term* a, const Term* b);
  const Term* make_bv_interpolant(const Term* lia);
  // Whether (A & !I) | (B & I) is refuted within the propagation budget.
  bool check_bv_interpolant(const Term* candidate);

  // For tests: the request's private manager and encodings.
  TermManager* private_manager() const { return d_lia_tm; }
  const Term* encoded_a() const { return d_enc_a; }
  const Term* encoded_b() const { return d_enc_b; }
  BvLiaEncoder* encoder() const { return d_encoder; }
  static constexpr std::uint64_t check_budget = 10000000;

 private:
  TermManager* d_tm;
  LiaItpBackend d_backend;
  Logger* d_logger = nullptr;
  itp::TheoryClassifier* d_classifier = nullptr;
  TermManager* d_lia_tm = nullptr;
  TermSimplifier* d_simplifier = nullptr;
  BvLiaEncoder* d_encoder = nullptr;
  const Term* d_enc_a = nullptr;
  const Term* d_enc_b = nullptr;
  const Term* d_ready = nullptr;
  const Term* d_a = nullptr;
  const Term* d_b = nullptr;
};

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // The engine orders; see mode_from_option for the option's numbering.
  enum Mode : int { EQSUBST_LIA_BIT = 0, LIA_EQSUBST_BIT = 1, EQSUBST_BIT = 2, LIA_BIT = 3, BIT_ONLY = 4 };
  static Mode mode_from_option(int option);

  // Without an equality-substitution or integer backend that engine is
  // left out.
  Interpolator(TermManager* tm, AtomMap* atoms, Mode mode, bool proof_simplification,
               EqSubstBackend eqsubst = nullptr, LiaItpBackend lia = nullptr);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  void set_logger(Logger* logger);
  const Term* get_interpolant(itp::TheoryClassifier* classifier, BvProof* proof);
  // A new proof (one reference, the caller's) with every AB-mixed equality
  // of the map replaced by its two halves.
  BvProof* split_mixed_proof(itp::TheoryClassifier* classifier, BvProof* proof, const itp::EqItpMap& map);

  // Debugging dumps into the current directory; a file that cannot be
  // opened is reported on the log and skipped.
  void dump_interpolation_problem(itp::TheoryClassifier* classifier, BvProof* proof);
  void dump_interpolation_check(itp::TheoryClassifier* classifier, BvProof* proof, const Term* interpolant);

  Mode get_mode() const { return d_mode; }
  bool has_eqsubst() const { return d_eqsubst != nullptr; }
  bool has_lia() const { return d_lia != nullptr; }
  LiaInterpolator* get_lia_interpolator() const { return d_lia; }
  // Debugging: when set, every answered request also writes its check dump.
  static bool dump_checks;
  // Requests answered in this process by equality substitution, the
  // integer route and the bit level (for benches).
  static std::uint64_t answered[3];
  BitInterpolator* get_bit_interpolator() const { return d_bit; }
  // Which engine answered the last request: "eqsubst", "lia" or "bit".
  const char* last_engine() const { return d_last; }

 private:
  void split_lits(itp::TheoryClassifier* classifier, BvProof* proof, std::vector<const Term*>& a,
                  std::vector<const Term*>& b);

  TermManager* d_tm;
  BitInterpolator* d_bit;
  LiaInterpolator* d_lia = nullptr;
  EqSubstInterpolator* d_eqsubst = nullptr;
  Logger d_own_logger;
  Logger* d_logger;
  Mode d_mode;
  const char* d_last = "";
};

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
