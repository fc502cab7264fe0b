// The defaults of the theory-solver interface.
#include "zolv/theory/theorysolver.h"

#include "zolv/terms/termmanager.h"

namespace zolv {

// The solver starts with a logger of its own, which d_owns_logger (initially true) marks for
// deletion; set_logger ends that ownership.
TheorySolver::TheorySolver(TermManager* manager) : d_mgr(manager), d_logger(new Logger()) {}

TheorySolver::~TheorySolver()
{
  if (d_owns_logger) delete d_logger;
}

const char* TheorySolver::get_name() const { return ""; }

// With false, the model computer may choose this solver to handle array reads and tells it
// interface terms; it passes over extensions for both.
bool TheorySolver::is_euf_extension() const { return false; }

void TheorySolver::set_logger(Logger* logger)
{
  if (d_owns_logger) delete d_logger;
  // Cleared so that neither the destructor nor a later set_logger deletes a logger that belongs to
  // the caller.
  d_owns_logger = false;
  d_logger = logger;
}

void TheorySolver::set_termination_test(const TerminationTest* test) { d_termination = test; }

void TheorySolver::set_eq_propagator(TheoryEqPropagator*) {}

void TheorySolver::set_polarity_checker(const PolarityChecker* checker) { d_polarity = checker; }

std::pair<bool, bool> TheorySolver::tell_atom(const Term*) { return {false, false}; }

bool TheorySolver::is_fp_operator(int tag)
{
  switch (tag) {
    case SymbolTag::FP_NEG:
    case SymbolTag::FP_ADD:
    case SymbolTag::FP_SUB:
    case SymbolTag::FP_MUL:
    case SymbolTag::FP_DIV:
    case SymbolTag::FP_CAST:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
    case SymbolTag::FP_FROM_IEEEBV: return true;
    // Any tag not listed counts as no shared operator, so a new one has to be added above.
    default: return false;
  }
}

// A solver that claims atoms in tell_atom must override this if they can be retracted.
void TheorySolver::retract_atom(const Term* atom)
{
  throw error("can't retract atom: ") << atom->to_shallow_str();
}

void TheorySolver::new_decision_level() {}

void TheorySolver::cancel_until(int) {}

void TheorySolver::push_backtrack_point() {}

// The cautious answer: the engine then gives the open levels' assumptions again.
bool TheorySolver::pop_keeps_open_levels() const { return false; }

void TheorySolver::pop_backtrack_point() {}

bool TheorySolver::assume(TheoryLit) { return true; }

bool TheorySolver::assume(TheoryEq*) { return true; }

bool TheorySolver::check(bool) { return true; }

// The default assume and check never return false, so only a solver that overrides one of them to
// report conflicts needs this.
void TheorySolver::get_conflict(std::vector<TheoryLit>&) { throw error("can't be in conflict"); }

proof::Proof* TheorySolver::get_conflict_proof() { throw error("can't produce proofs"); }

// tlit_Undef means nothing is implied, so the defaults never create a literal that get_explanation
// would have to justify.
TheoryLit TheorySolver::get_next_implied() { return tlit_Undef; }

bool TheorySolver::get_explanation(TheoryLit, bool, std::vector<TheoryLit>&) { throw error("can't explain"); }

proof::Proof* TheorySolver::get_implied_proof(TheoryLit) { throw error("can't produce proofs"); }

bool TheorySolver::has_lemmas() { return false; }

TheorySolver::LemmaInfo TheorySolver::get_lemma(std::vector<TheoryLit>&) { throw error("can't generate lemmas"); }

proof::Proof* TheorySolver::get_lemma_proof(void*) { throw error("can't produce proofs"); }

void TheorySolver::retract_lemma(void*) { throw error("can't retract lemmas"); }

void TheorySolver::build_model() {}

// Null makes TheoryManager go on to the next solver, or in the end fall back to a term.
const Term* TheorySolver::get_model_value(const Term*) { return nullptr; }

int TheorySolver::get_model_value_hint(const Term*) { return -1; }

void TheorySolver::build_abstract_model() { throw error("can't build abstract model"); }

bool TheorySolver::equal_in_model(const Term* a, const Term* b)
{
  throw error("can't check equality of ") << a->to_shallow_str() << " and " << b->to_shallow_str();
}

// ANY promises nothing about equal_in_model and leaves key unwritten.
TheorySolver::ModelKey TheorySolver::model_key(const Term*, std::uint64_t*) { return ModelKey::ANY; }

// The model computer asks this of enabled solvers that are not EUF extensions, so such a solver
// must override it.
bool TheorySolver::is_alien(const Term*) { throw error("can't detect alien terms"); }

void TheorySolver::notify_interface_term(const Term*) {}

void TheorySolver::retract_interface_term(const Term*) {}

bool TheorySolver::is_interesting_interface_equality(const Term*, const Term*) { return false; }
bool TheorySolver::may_be_interesting(const Term*) { return false; }
void TheorySolver::notify_eager_interface_equality(const Term*) {}

TheorySolver::Stats TheorySolver::get_stats() const { return Stats(); }

void TheorySolver::set_classifier(itp::GroupClassifier* classifier) { d_classifier = classifier; }

const Term* TheorySolver::get_theory_interpolant(itp::TheoryClassifier*, proof::Proof*)
{
  // get_name is virtual, so the message starts with the derived solver's name.
  throw error(get_name()) << ": interpolation not supported";
}

std::pair<proof::Proof*, proof::Proof*> TheorySolver::split_mixed_proof(itp::TheoryClassifier*, proof::Proof*,
                                                                        itp::EqItpMap*)
{
  throw error(get_name()) << ": proof splitting not supported";
}

ExternalProof* TheorySolver::get_external_proof(ProofManager*, proof::Proof*) { return nullptr; }

Logger& TheorySolver::log(int level, const char* section)
{
  Logger& l = (*d_logger)(section);
  l << loglevel(level);
  // The prefix obeys the same limits as the text: at verbosity 2, level 2 in an enabled section
  // gets it, while level 3 or a negative level does not.
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled(section)) {
    d_logger->clear_interactive_progress();
    l << section << " - ";
  }
  return l;
}

}  // namespace zolv
