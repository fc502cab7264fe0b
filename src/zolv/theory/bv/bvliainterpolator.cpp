// The integer route of the bit-vector interpolation driver.
#include <memory>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/bv/bvinterpolator.h"
#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/wordclausifier.h"
#include "zolv/utils/configuration.h"

namespace zolv {
namespace bv {
namespace lazy {

namespace {

const char* status_text(int s)
{
  switch (s) {
    case itp::TheoryClassifier::A_LOCAL: return "A_LOCAL";
    case itp::TheoryClassifier::B_LOCAL: return "B_LOCAL";
    case itp::TheoryClassifier::AB_COMMON: return "AB_COMMON";
    case itp::TheoryClassifier::AB_MIXED: return "AB_MIXED";
    default: return "UNKNOWN";
  }
}

// Clauses straight into a private engine.
class PlainSink : public ClauseSink {
 public:
  // The engine is borrowed: the sink never deletes it, so it has to outlive the sink.
  explicit PlainSink(DpllSolver* s) : d_solver(s) {}
  // Engine variable v travels as literal v + 2, so variable 0 is literal 2 and the constants keep
  // magnitude 1. add_clause undoes the shift through var().
  BvLit new_atom() override { return bvlit_of_var(d_solver->new_var()); }
  bool get_proxy(const Term*, BvLit*) override { return false; }
  // Consumes d_clause and leaves it empty on each path, so the next clause starts clean. A true
  // literal drops the whole clause and false literals are left out: (F, 2, -3) reaches the engine
  // as variable 0 or not variable 1.
  void add_clause() override
  {
    d_lits.clear();
    for (BvLit a : d_clause) {
      if (a == l_true) {
        d_clause.clear();
        return;
      }
      // Constants must not get as far as var(), which would turn magnitude 1 into index -1.
      if (a == l_false) continue;
      d_lits.push_back(dpll::make_lit(a.var(), a.is_negative()));
    }
    d_clause.clear();
    // A clause with no literal left is a contradiction. It is recorded here and not passed to the
    // engine, so callers have to ask has_empty() before they solve.
    if (d_lits.empty()) {
      d_empty = true;
      return;
    }
    d_solver->add_clause_inplace(d_lits, false, true);
  }
  bool has_empty() const { return d_empty; }

 private:
  DpllSolver* d_solver;
  std::vector<dpll::Lit> d_lits;
  bool d_empty = false;
};

// The literal of a Boolean combination of bit-vector atoms, by Tseitin
// definitions over the bit-blaster's atom literals; iterative.
BvLit tseitin(TermManager* tm, WordClausifier& blaster, PlainSink& sink, const Term* root)
{
  hsh::HashMap<const Term*, BvLit> lit;
  std::vector<std::pair<const Term*, bool>> stack{{root, false}};
  auto connective = [tm](const Term* t) {
    const SymbolTag::tag g = tm->get_tag(t->get_symbol());
    return g == SymbolTag::AND || g == SymbolTag::OR || g == SymbolTag::NOT || g == SymbolTag::IFF;
  };
  while (!stack.empty()) {
    auto [t, left] = stack.back();
    stack.pop_back();
    // A subterm with several parents can be on the stack more than once; the later copies stop
    // here, so it gets one literal and one set of clauses.
    if (lit.find(t) != lit.end()) continue;
    if (t == tm->make_true() || t == tm->make_false()) {
      lit[t] = t == tm->make_true() ? l_true : l_false;
      continue;
    }
    if (!connective(t)) {
      // Whatever is not one of the four connectives goes to the bit-blaster whole, which writes
      // its own clauses into the same sink.
      lit[t] = blaster.bit_blast(t, &sink);
      continue;
    }
    if (!left) {
      // The term goes back below its children, so each child has its literal by the time the term
      // is popped with the flag set.
      stack.push_back({t, true});
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back({t->get_child(i), false});
      continue;
    }
    const SymbolTag::tag g = tm->get_tag(t->get_symbol());
    if (g == SymbolTag::NOT) {
      // Negation costs no variable or clause; it also turns l_true into l_false and back.
      lit[t] = -lit[t->get_child(0)];
      continue;
    }
    const BvLit v = sink.new_atom();
    if (g == SymbolTag::IFF) {
      const BvLit a = lit[t->get_child(0)], b = lit[t->get_child(1)];
      sink.clause(-v, -a, b);
      sink.clause(-v, a, -b);
      sink.clause(v, a, b);
      sink.clause(v, -a, -b);
    } else {
      const bool is_and = g == SymbolTag::AND;
      // and: v -> k for each k, and all k -> v; or dually.
      sink.d_clause.clear();
      // For v = k1 and k2 this gives (v, -k1, -k2), then (-v, k1) and (-v, k2). For an or, all the
      // signs flip.
      sink.d_clause.push_back(is_and ? v : -v);
      std::vector<BvLit> ks;
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) ks.push_back(lit[t->get_child(i)]);
      for (BvLit k : ks) sink.d_clause.push_back(is_and ? -k : k);
      sink.add_clause();
      for (BvLit k : ks) is_and ? sink.clause(-v, k) : sink.clause(v, -k);
    }
    lit[t] = v;
  }
  return lit[root];
}

}  // namespace

LiaInterpolator::LiaInterpolator(TermManager* tm, LiaItpBackend backend) : d_tm(tm), d_backend(backend) {}

LiaInterpolator::~LiaInterpolator()
{
  // The encoder and the simplifier were both built on the integer manager, so they go before it.
  delete d_encoder;
  delete d_simplifier;
  delete d_lia_tm;
}

unsigned long LiaInterpolator::get_width(const Term* t) const
{
  unsigned long w = 0;
  d_tm->is_bv_type(t->get_symbol()->get_output_type(), &w);
  return w;
}

void LiaInterpolator::init(itp::TheoryClassifier* classifier, BvProof* proof)
{
  delete d_encoder;
  // The early return below may leave no new encoder, so the pointer must not keep its old value;
  // the other two are reassigned at once.
  d_encoder = nullptr;
  delete d_simplifier;
  delete d_lia_tm;
  d_lia_tm = new TermManager();
  d_simplifier = new StdTermSimplifier(d_lia_tm);
  d_lia_tm->set_simplifier(d_simplifier);
  d_lia_tm->enable_simplifications(true);
  d_classifier = classifier;
  d_ready = d_a = d_b = d_enc_a = d_enc_b = nullptr;

  const Term* a = d_tm->make_true();
  const Term* b = d_tm->make_true();
  // Splits the literals into conjunctions a and b. B is tested first, so a literal that fits both
  // sides lands in b.
  for (TheoryLit l : proof->get_lits()) {
    const Term* t = l.is_negated() ? d_tm->make_not(l.atom()) : l.atom();
    const int s = classifier->classify_atom(l.atom());
    if (itp::TheoryClassifier::is_B_colorable(s))
      b = d_tm->make_and(b, t);
    else if (itp::TheoryClassifier::is_A_colorable(s))
      a = d_tm->make_and(a, t);
    else
      throw Exception("Bad classification for lit " + tlit_to_str(d_tm, l) + ": " + status_text(s));
  }
  // Cases that need no integer search, given that a and b contradict each other. An empty a gives
  // true, an empty b gives false, and a side the other may speak of serves directly: a itself, or
  // the negation of b.
  if (a == d_tm->make_true()) {
    d_ready = d_tm->make_true();
  } else if (b == d_tm->make_true()) {
    d_ready = d_tm->make_false();
  } else if (itp::TheoryClassifier::is_B_colorable(classifier->classify(a, false))) {
    d_ready = a;
  } else if (itp::TheoryClassifier::is_A_colorable(classifier->classify(b, false))) {
    d_ready = d_tm->make_not(b);
  }
  if (d_ready) return;
  d_a = a;
  d_b = b;
  d_encoder = new BvLiaEncoder(d_tm, d_lia_tm, false);
  encode_into_lia(a, b);
  if (d_enc_a == d_lia_tm->make_true())
    d_ready = d_tm->make_true();
  else if (d_enc_b == d_lia_tm->make_true())
    d_ready = d_tm->make_false();
}

void LiaInterpolator::encode_into_lia(const Term* a, const Term* b)
{
  BvLiaEncoder& enc = *d_encoder;
  // Only the word-level part is kept. The integer problem may therefore be weaker than the
  // bit-vector one, and a satisfiable answer there does not show that a and b are consistent.
  d_enc_a = enc(a).first;
  // Compound words over common symbols get names of their own on both
  // sides, so that an interpolant can speak of them.
  std::vector<std::pair<const Term*, const Term*>> shared;
  for (auto& [t, e] : enc.cache()) {
    // Constants and numerals are skipped because their encodings survive the clearing below and so
    // are the same on both sides. Width 0 marks a term that is no bit-vector.
    if (t->get_arity() < 1 || get_width(t) == 0) continue;
    if (d_classifier->classify(t, false) != itp::TheoryClassifier::AB_COMMON) continue;
    const Term* v = d_lia_tm->make_constant(d_lia_tm->make_unique_symbol(".shared", d_lia_tm->get_int_type()));
    shared.push_back({t, v});
    d_enc_a = d_lia_tm->make_and(d_enc_a, d_lia_tm->make_equal(v, e));
  }
  // Must come after the loop, which reads a's encodings, and before b is encoded, so that b's
  // compound words are encoded anew instead of reusing a's.
  enc.clear_nonconst_cache();
  d_enc_b = enc(b).first;
  // A word that b does not contain has no encoding here, and its name then stays on a's side only.
  for (auto& [t, v] : shared)
    if (const Term* e = enc.get(t)) d_enc_b = d_lia_tm->make_and(d_enc_b, d_lia_tm->make_equal(v, e));
  // Lets make_bv turn a shared name in the interpolant back into the bit-vector term it stands
  // for.
  for (auto& [t, v] : shared) enc.reverse_map()[v] = t;
}

const Term* LiaInterpolator::make_bv_interpolant(const Term* lia) { return d_encoder->make_bv(lia, true); }

// Null means that this route found no interpolant: the integer problem had no refutation, the
// result could not be read back, or the check did not confirm it.
const Term* LiaInterpolator::get_interpolant(bool)
{
  if (d_ready) return d_ready;
  if (!d_encoder || !d_backend) return nullptr;
  const bool logging = d_logger && d_logger->verbosity() >= 4 && d_logger->section_enabled("BV");
  const Term* lia = d_backend(d_lia_tm, d_enc_a, d_enc_b);
  if (!lia) {
    if (logging) (*d_logger)("BV") << loglevel(4) << "integer encoding is satisfiable" << endlog;
    return nullptr;
  }
  const Term* bv = make_bv_interpolant(lia);
  if (!bv) {
    if (logging) (*d_logger)("BV") << loglevel(4) << "integer interpolant has no bit-vector reading" << endlog;
    return nullptr;
  }
  TermAigSimplifier simp(d_tm, nullptr);
  // Simplified before the check, so the formula that is checked is the one returned.
  bv = simp(bv);
  if (!check_bv_interpolant(bv)) {
    if (logging) (*d_logger)("BV") << loglevel(4) << "integer interpolant rejected by the bit-level check" << endlog;
    return nullptr;
  }
  return bv;
}

bool LiaInterpolator::check_bv_interpolant(const Term* candidate)
{
  // Declared before the solver, which is given a pointer into it, so it is destroyed after the
  // solver.
  Configuration config;
  auto solver = std::make_unique<DpllSolver>(&config.dpll, d_tm);
  PlainSink sink(solver.get());
  WordClausifier blaster(d_tm);
  // Unsatisfiable exactly when a implies the candidate and the candidate contradicts b. With a: x
  // = 3, b: x = 5 and candidate x = 3, both disjuncts are false.
  const Term* f = d_tm->make_or(d_tm->make_and(d_a, d_tm->make_not(candidate)), d_tm->make_and(d_b, candidate));
  const BvLit root = tseitin(d_tm, blaster, sink, f);
  sink.d_clause.clear();
  sink.d_clause.push_back(root);
  sink.add_clause();
  if (sink.has_empty()) return true;
  // Only a refutation within the budget accepts the candidate; a run that ends undecided rejects
  // it just as a model does.
  return solver->solve_limited({}, 0, check_budget, 0) == l_False;
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
