// The exported C interface of the transition-system engines. Every entry
// point that runs solver code catches every error at the boundary and keeps
// its text in the handle.
#include "zolv/ic3/zolvic3.h"
#include "zolv/ic3/zolvic3_internal.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "zolv/api/zolvane_internal.h"
#include "zolv/ic3/evidence.h"
#include "zolv/ic3/modelencoder.h"
#include "zolv/ic3/prover.h"
#include "zolv/ic3/smtmodelparser.h"
#include "zolv/utils/os.h"
#include "zolv/utils/strutils.h"

namespace {

using namespace zolv;
using namespace zolv::ic3;

// One switch for the whole process, not per handle. Turning it off skips the re-check of a
// verdict; the witness is still fetched and kept.
bool s_verdict_checks = true;

// Carries a C function and its user pointer to the engine's callback interface; the user pointer
// is passed on untouched.
class CSearchBoundCallback : public Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(zolv_ic3_search_bound_callback f, void* u) : func(f), user(u) {}
  void operator()(int bound) const override { func(bound, user); }
  zolv_ic3_search_bound_callback func;
  void* user;
};

// What a handle points to: the system as declared, the model and engine that zolv_ic3_init builds
// from it, and the outcome of the last prove. Terms are borrowed from the environment's term
// manager, which must outlive the record.
struct Ic3Record {
  TermManager* tm;
  std::unique_ptr<SmtModelManager> model;
  Logger logger;
  OptionsManager options;
  std::unique_ptr<Prover> prover;
  // Set as the last step of a successful zolv_ic3_init and not cleared again, so a handle is
  // initialised once, while a failed attempt leaves it false.
  bool initialized = false;
  std::vector<const Term*> statevars;
  TermMap next_of;
  std::unordered_set<const Term*> nexts;
  // The witness builder of the model keeps the address of this set and of statevars, so both may
  // be filled after the builder is registered.
  std::unordered_set<const Term*> visible;
  const Term* init = nullptr;
  const Term* trans = nullptr;
  std::vector<TermProperty> props;
  std::vector<const Term*> params;
  std::vector<const Term*> predicates;
  const Term* time_var = nullptr;
  // Pairs of a bound term and a property index, the reverse of the argument order of
  // zolv_ic3_set_kzeno_bound.
  std::vector<std::pair<const Term*, int>> bounds;
  lbool status = l_Undef;
  // Index of the property that the evidence belongs to, or -1 when there is no verdict to explain.
  int last_prop = -1;
  int mode = -1;
  Witness witness;
  // The witness of the last verdict, as the reader gets it.
  std::vector<std::vector<const Term*>> evidence;
  std::string error;
  double last_time = 0;
  std::uint64_t last_mem = 0;
  std::unique_ptr<CSearchBoundCallback> callback;

  explicit Ic3Record(TermManager* m) : tm(m)
  {
    logger.enable_section("IC3");
    fresh_model();
  }
  ~Ic3Record()
  {
    // The engine borrows the model.
    callback.reset();
    prover.reset();
  }

  // A model with its visible-variable witness builder; a model is loaded
  // once, so every initialisation starts from a fresh one.
  void fresh_model()
  {
    model = std::make_unique<SmtModelManager>(tm);
    model->add_witness_builder(new VisibleVarsWitnessBuilder(&visible, &statevars));
  }

  // The text of a refusal, or empty.
  std::string add_state_var(const Term* c, const Term* n)
  {
    if (!c || !n) return "Invalid state var arguments";
    // With (x, x') already present, the four tests refuse (x, y), (y, x'), (y, x) and (x', y) in
    // this order. Nothing is stored until all have passed.
    if (next_of.count(c)) return "State variable already present";
    if (nexts.count(n)) return "State variable already present";
    if (next_of.count(n)) return "Next-state variable conflicting with existing state variable";
    if (nexts.count(c)) return "State variable conflicting with existing next-state variable";
    next_of[c] = n;
    nexts.insert(n);
    statevars.push_back(c);
    return std::string();
  }

  // A parameter keeps its value along a run, whatever the declarations
  // say: one declared as an input becomes a state variable, and every
  // parameter variable's next copy equals it.
  std::string freeze_params()
  {
    for (const Term* p : params) {
      // A parameter that is a compound term gets no next copy of its own.
      if (!tm->is_constant(p->get_symbol())) continue;
      // A parameter listed twice finds its own pair here the second time and creates no second
      // variable.
      auto it = next_of.find(p);
      const Term* n = nullptr;
      if (it != next_of.end()) {
        n = it->second;
      } else {
        if (nexts.count(p)) return "Parameter " + std::string(p->get_symbol()->name) + " is a next-state variable";
        const std::string base = ".{param-next}" + std::string(p->get_symbol()->name);
        std::string name = base;
        // Looks for a name the signature does not have yet: if the base name is taken, the suffix
        // .1 is tried, then .2 and so on. Reusing an existing symbol would tie the parameter to an
        // unrelated variable.
        for (int i = 1; tm->get_signature()->get_symbol(name); ++i) name = base + "." + std::to_string(i);
        n = tm->make_constant(tm->make_symbol(name, p->get_symbol()->get_output_type()));
        std::string refusal = add_state_var(p, n);
        if (!refusal.empty()) return refusal;
      }
      const bool boolean = p->get_symbol()->get_output_type() == tm->get_bool_type();
      // The equation goes into the transition relation, so the value chosen in the initial state
      // is kept in each step.
      trans = tm->make_and(trans, boolean ? tm->make_iff(n, p) : tm->make_equal(n, p));
    }
    return std::string();
  }

  // The witness of a verdict on property i, fetched and translated once;
  // then re-checked on the system: the empty text when it stands, else
  // why the verdict is not given.
  std::string confirm(int i, bool holds)
  {
    evidence.clear();
    witness.clear();
    if (holds ? !prover->get_final_invariant(witness) : !prover->get_counterexample_trace(witness))
      return holds ? "no invariant could be built" : "no counterexample could be built";
    // Must come before the conversion to terms: it carries the engine's witness back through the
    // model's witness builders.
    model->set_witness(i, holds ? Property::HOLDS : Property::VIOLATED, witness);
    // An empty list ends the witness for a reader, hiding what follows: an
    // empty clause is written as false, an empty state as true.
    AigManager* aig = model->get_aig_manager();
    // From here on the witness lives as terms, one list per clause of an invariant or per state of
    // a trace.
    for (Cube& c : witness) {
      if (c.empty()) c.push_back(holds ? aig->aig_false() : aig->aig_true());
      evidence.emplace_back();
      for (Expr e : c) evidence.back().push_back(model->term(e));
    }
    witness.clear();
    // Placed after the evidence is filled, so that zolv_ic3_witness works with the checks switched
    // off too.
    if (!s_verdict_checks) return std::string();
    const TermProperty& p = props[static_cast<std::size_t>(i)];
    // A liveness verdict's witness is over the k-liveness encoding (or a
    // lasso); parameter synthesis holds for a region, not an invariant.
    if (p.kind != Property::INVARIANT) return std::string();
    if (holds && (mode == ProverMode::PARAM || mode == ProverMode::PARAM_ABS)) return std::string();
    // The check runs on terms, against the formulas the record holds after initialisation, so it
    // does not rely on the engine's own model.
    EvidenceChecker check(tm);
    return holds ? check.check_invariant(description(), p.term, evidence)
                 : check.check_trace(description(), p.term, evidence);
  }

  // Snapshot for the writer and the evidence checker. The pairs follow the order of statevars,
  // since next_of serves lookup only.
  TransitionSystem description() const
  {
    TransitionSystem ts;
    ts.init = init;
    ts.trans = trans;
    for (const Term* c : statevars) ts.statevars.emplace_back(c, next_of.at(c));
    ts.props = props;
    ts.params = params;
    ts.predicates = predicates;
    ts.time_var = time_var;
    ts.bounds = bounds;
    return ts;
  }
};

// A null handle gives a null record, which the entry points test before anything else.
Ic3Record* rec(zolv_ic3 h) { return static_cast<Ic3Record*>(h.repr); }
const Term* term_of(zolv_term t) { return static_cast<const Term*>(t.repr); }
zolv_term mk(const Term* t) { return zolv_term{const_cast<Term*>(t)}; }

// Allocated with malloc so that a C caller can release it with free. The extra byte holds the
// terminator: "abc" takes four.
char* copy_text(const std::string& s)
{
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) throw Exception("malloc() failed");
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Runs body; a solver error (or anything else thrown) keeps its text and
// gives the failure value.
template <class R, class F>
R guarded(Ic3Record* r, R fail, F&& body) noexcept
{
  try {
    return body();
  } catch (const std::exception& e) {
    // Storing the text allocates and may itself throw. Since the function is noexcept, an
    // exception escaping from here would end the process; the message is given up instead and the
    // caller still gets the failure value.
    try {
      r->error = e.what();
    } catch (...) {
    }
  } catch (...) {
    try {
      r->error = "unknown error";
    } catch (...) {
    }
  }
  return fail;
}

// Stores the message and hands back the failure code, so that a refusal is a single return
// statement. The record must not be null.
int fail(Ic3Record* r, const char* text, int value = -1)
{
  r->error = text;
  return value;
}

// The same numbers that zolv_ic3_add_property takes, with 0 for a kind that has no number in the C
// interface.
int to_external_kind(Property::kind k) { return k == Property::INVARIANT ? 1 : k == Property::LIVENESS ? 2 : 0; }

// Catches solver errors itself, so that both writers can tell a refusal, whose text is already in
// the handle, from a failure of their own.
bool write_to(Ic3Record* r, std::ostream& out)
{
  if (!r->init) {
    r->error = "init formula not set";
    return false;
  }
  if (!r->trans) {
    r->error = "trans formula not set";
    return false;
  }
  try {
    write_transition_system(r->tm, r->description(), out);
    out.flush();
    return true;
  } catch (const std::exception& e) {
    r->error = e.what();
    return false;
  }
}

int read_from(zolv_ic3 h, std::istream& in)
{
  Ic3Record* r = rec(h);
  r->options.update_options(0);
  SmtModelParser parser(&r->logger, r->tm, &r->options);
  // Parsing comes before any clearing: a script that fails to parse throws here and leaves the
  // declared system as it was.
  parser.parse(in);
  const TransitionSystem& ts = parser.ts;
  r->statevars.clear();
  r->next_of.clear();
  r->nexts.clear();
  r->init = r->trans = nullptr;
  r->props.clear();
  r->params.clear();
  r->predicates.clear();
  r->time_var = nullptr;
  r->bounds.clear();
  // The declarations go in through the public entry points, so a script is held to the same rules
  // as a caller. A refusal has already put its text into the handle.
  for (const auto& [c, n] : ts.statevars)
    if (zolv_ic3_add_state_var(h, mk(c), mk(n)) < 0) return -1;
  // A script without an initial or transition formula leaves a null term, which is refused here.
  if (zolv_ic3_set_init(h, mk(ts.init)) < 0 || zolv_ic3_set_trans(h, mk(ts.trans)) < 0) return -1;
  for (const TermProperty& p : ts.props)
    if (zolv_ic3_add_property(h, mk(p.term), p.kind == Property::LIVENESS ? 2 : 1) < 0) return -1;
  for (const Term* p : ts.params)
    if (zolv_ic3_add_param(h, mk(p)) < 0) return -1;
  for (const Term* p : ts.predicates)
    if (zolv_ic3_add_predicate(h, mk(p)) < 0) return -1;
  if (ts.time_var && zolv_ic3_set_kzeno_time_var(h, mk(ts.time_var)) < 0) return -1;
  for (const auto& [t, b] : ts.bounds)
    if (zolv_ic3_set_kzeno_bound(h, b, mk(t)) < 0) return -1;
  return 0;
}

}  // namespace

namespace zolv::ic3 {
Logger& handle_logger(zolv_ic3 h) { return rec(h)->logger; }
OptionsManager& handle_options(zolv_ic3 h) { return rec(h)->options; }
// The reference holds only until the next zolv_ic3_init, which replaces the model object.
SmtModelManager& handle_model(zolv_ic3 h) { return *rec(h)->model; }
Prover* handle_prover(zolv_ic3 h) { return rec(h)->prover.get(); }
void set_verdict_checks(bool on) { s_verdict_checks = on; }
}  // namespace zolv::ic3

extern "C" {

zolv_ic3 zolv_create_ic3(zolv_env env)
{
  zolv_ic3 none{nullptr};
  if (!zolv::api::rec(env)) return none;
  // There is no handle yet to keep an error text in, so a null handle is all the caller learns. No
  // exception may cross into C code.
  try {
    return zolv_ic3{new Ic3Record(zolv::api::mgr_of(env))};
  } catch (...) {
    return none;
  }
}

// A null handle is accepted, as deleting a null pointer does nothing.
void zolv_destroy_ic3(zolv_ic3 h) { delete rec(h); }

// The pointer refers to text inside the handle: the caller must not free it, and the next error or
// the handle's destruction invalidates it. Successful calls do not clear the text, so it tells
// something only after a failure value.
const char* zolv_ic3_last_error_message(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  return r ? r->error.c_str() : nullptr;
}

int zolv_ic3_set_verbosity(zolv_ic3 h, int level)
{
  Ic3Record* r = rec(h);
  if (!r || level < 0) return -1;
  // Level 0 is silent at 0, level 1 gives 3, and 2 or more gives 4 in the logger's own scale.
  r->logger.set_verbosity(level == 0 ? 0 : level == 1 ? 3 : 4);
  return 0;
}

int zolv_ic3_setopt(zolv_ic3 h, const char* name, const char* value)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!name || !value) return fail(r, "Invalid argument");
  return guarded(r, -1, [&] {
    std::string key(name);
    // Only the first dot separates: "a.b.c" is option "b.c" of section "a", and a name without a
    // dot is passed with no section.
    std::string::size_type dot = key.find('.');
    std::string section = dot == std::string::npos ? std::string() : key.substr(0, dot);
    std::string option = dot == std::string::npos ? key : key.substr(dot + 1);
    r->options.set_option(section, option, value);
    return 0;
  });
}

int zolv_ic3_parse_opts(zolv_ic3 h, const char* text)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!text) return fail(r, "Invalid argument");
  return guarded(r, -1, [&] {
    std::istringstream in(text);
    if (!r->options.load(in)) return fail(r, "Error reading configuration");
    return 0;
  });
}

char* zolv_ic3_opthelp(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return nullptr;
  return guarded(r, static_cast<char*>(nullptr), [&] {
    std::ostringstream out;
    r->options.print_help(out, true, true, true);
    return copy_text(out.str());
  });
}

int zolv_ic3_add_state_var(zolv_ic3 h, zolv_term c, zolv_term n)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  return guarded(r, -1, [&] {
    std::string refusal = r->add_state_var(term_of(c), term_of(n));
    if (!refusal.empty()) {
      r->error = refusal;
      return -1;
    }
    return 0;
  });
}

// A later call replaces the formula. The term is only stored; it is examined when zolv_ic3_init
// encodes the system.
int zolv_ic3_set_init(zolv_ic3 h, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid init formula");
  r->init = term_of(t);
  return 0;
}

int zolv_ic3_set_trans(zolv_ic3 h, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid trans formula");
  r->trans = term_of(t);
  return 0;
}

// Returns the index of the new property, counted from 0, which zolv_ic3_prove and the getters
// take. Kind 2 is liveness, 0 is refused, and any other number is read as an invariant.
int zolv_ic3_add_property(zolv_ic3 h, zolv_term t, int kind)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (kind == 0) return fail(r, "Invalid property kind");
  if (!term_of(t)) return fail(r, "Invalid property formula");
  return guarded(r, -1, [&] {
    r->props.push_back(TermProperty{term_of(t), kind == 2 ? Property::LIVENESS : Property::INVARIANT});
    return static_cast<int>(r->props.size() - 1);
  });
}

int zolv_ic3_add_invar_property(zolv_ic3 h, zolv_term t) { return zolv_ic3_add_property(h, t, 1); }

int zolv_ic3_add_predicate(zolv_ic3 h, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid predicate formula");
  return guarded(r, -1, [&] {
    r->predicates.push_back(term_of(t));
    return 0;
  });
}

int zolv_ic3_add_param(zolv_ic3 h, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid param formula");
  return guarded(r, -1, [&] {
    r->params.push_back(term_of(t));
    return 0;
  });
}

int zolv_ic3_set_kzeno_time_var(zolv_ic3 h, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid kzeno time var");
  r->time_var = term_of(t);
  return 0;
}

int zolv_ic3_set_kzeno_bound(zolv_ic3 h, int property, zolv_term t)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!term_of(t)) return fail(r, "Invalid kzeno bound");
  return guarded(r, -1, [&] {
    r->bounds.emplace_back(term_of(t), property);
    return 0;
  });
}

int zolv_ic3_set_search_bound_callback(zolv_ic3 h, zolv_ic3_search_bound_callback cb, void* user)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  return guarded(r, -1, [&] {
    // A null function would be called through null: it removes the
    // callback instead.
    r->callback.reset(cb ? new CSearchBoundCallback(cb, user) : nullptr);
    return 0;
  });
}

int zolv_ic3_num_properties(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  return r ? static_cast<int>(r->props.size()) : -1;
}

int zolv_ic3_num_params(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  return r ? static_cast<int>(r->params.size()) : -1;
}

int zolv_ic3_num_predicates(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  return r ? static_cast<int>(r->predicates.size()) : -1;
}

// After initialisation this is the property as the encoder left it, which may differ from the term
// that was added.
zolv_term zolv_ic3_get_property(zolv_ic3 h, int i)
{
  Ic3Record* r = rec(h);
  if (!r) return mk(nullptr);
  if (i < 0 || static_cast<std::size_t>(i) >= r->props.size()) {
    r->error = "Invalid index for invar property";
    return mk(nullptr);
  }
  return mk(r->props[static_cast<std::size_t>(i)].term);
}

int zolv_ic3_get_property_kind(zolv_ic3 h, int i)
{
  Ic3Record* r = rec(h);
  if (!r) return 0;
  // The failure value is 0 here, which is not the number of any accepted kind.
  if (i < 0 || static_cast<std::size_t>(i) >= r->props.size()) return fail(r, "Invalid index for invar property", 0);
  return to_external_kind(r->props[static_cast<std::size_t>(i)].kind);
}

zolv_term zolv_ic3_get_predicate(zolv_ic3 h, int i)
{
  Ic3Record* r = rec(h);
  if (!r) return mk(nullptr);
  if (i < 0 || static_cast<std::size_t>(i) >= r->predicates.size()) {
    r->error = "Invalid index for predicate";
    return mk(nullptr);
  }
  return mk(r->predicates[static_cast<std::size_t>(i)]);
}

zolv_term zolv_ic3_get_param(zolv_ic3 h, int i)
{
  Ic3Record* r = rec(h);
  if (!r) return mk(nullptr);
  if (i < 0 || static_cast<std::size_t>(i) >= r->params.size()) {
    r->error = "Invalid index for param";
    return mk(nullptr);
  }
  return mk(r->params[static_cast<std::size_t>(i)]);
}

zolv_term zolv_ic3_get_init(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return mk(nullptr);
  if (!r->init) r->error = "init formula not set";
  return mk(r->init);
}

zolv_term zolv_ic3_get_trans(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return mk(nullptr);
  if (!r->trans) r->error = "trans formula not set";
  return mk(r->trans);
}

// Refused before initialisation because the list is not final until then: frozen parameters and
// the encoder may add variables to the declared ones.
int zolv_ic3_num_state_vars(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!r->initialized) return fail(r, "IC3 solver not initialized");
  return static_cast<int>(r->statevars.size());
}

int zolv_ic3_get_state_var(zolv_ic3 h, int i, zolv_term* c, zolv_term* n)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!r->initialized) return fail(r, "IC3 solver not initialized");
  if (i < 0 || static_cast<std::size_t>(i) >= r->statevars.size()) return fail(r, "Invalid index for state var");
  if (!c || !n) return fail(r, "Invalid argument");
  const Term* cur = r->statevars[static_cast<std::size_t>(i)];
  *c = mk(cur);
  *n = mk(r->next_of.at(cur));
  return 0;
}

// Turns the declarations into a loaded model and an engine. The order matters: parameters are
// frozen first so that the scan and the encoder see their equations, the model is loaded from the
// encoded formulas, options are adjusted to the features found in it, and only then is the engine
// created.
int zolv_ic3_init(zolv_ic3 h, int mode)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (r->initialized) return fail(r, "Already initialized");
  if (!r->init) return fail(r, "Missing init formula");
  if (!r->trans) return fail(r, "Missing trans formula");
  return guarded(r, -1, [&] {
    {
      std::string refusal = r->freeze_params();
      if (!refusal.empty()) return fail(r, refusal.c_str());
    }
    // One walk over the formulas serves the encoder and, when it leaves
    // them as they are, the model.
    const RelationScan scan = scan_relation(r->tm, r->init, r->trans, r->props);
    SmtModelConstraintEncoder enc(r->tm, &r->next_of, r->init, r->trans, r->props, scan);
    // Copied before the encoding runs, so that variables it introduces stay out of the set that
    // witnesses are restricted to.
    r->visible = enc.vars;
    const bool encoded = enc();
    r->init = enc.init;
    r->trans = enc.trans;
    // Just the formula is replaced; the kind and the index of each property stay as declared.
    for (std::size_t i = 0; i < r->props.size(); ++i) r->props[i].term = enc.props[i].term;
    // Variables introduced by the encoding pass the same conflict tests as declared ones.
    for (const auto& [c, n] : enc.new_statevars) {
      std::string refusal = r->add_state_var(c, n);
      if (!refusal.empty()) return fail(r, refusal.c_str());
    }
    // The engine borrows the model, so it has to go before fresh_model destroys the old one.
    r->prover.reset();
    r->status = l_Undef;
    r->fresh_model();
    // The scan describes the formulas before encoding. Once the encoder has changed them it no
    // longer fits, and the model gets null instead.
    r->model->init_from_smt2(r->next_of, r->init, r->trans, r->props, encoded ? nullptr : &scan);
    // The cast lets one comparison cover both ends: -1 becomes a huge unsigned number and is
    // refused just like 6.
    if (static_cast<unsigned>(mode) > 5) return fail(r, "Unknown operating mode");
    r->model->params = r->params;
    // Declared predicates reach the model in modes 1, 3 and 5 only; in the others they stay in the
    // record unused by the engine.
    if (mode == 1 || mode == 3 || mode == 5) r->model->predicates = r->predicates;
    r->options.update_options(r->model->get_features());
    // Bounds have a meaning only together with a time variable and are passed over without one.
    if (r->time_var) {
      r->model->set_kzeno_time_var(r->time_var);
      for (const auto& [t, b] : r->bounds)
        r->model->set_kzeno_bound(static_cast<std::uint64_t>(static_cast<std::int64_t>(b)), t);
    }
    r->mode = mode;
    r->prover.reset(new_ic3_prover(&r->logger, r->model.get(), &r->options, static_cast<ProverMode::Mode>(mode)));
    if (!r->prover) return fail(r, "Error initializing IC3 solver");
    if (r->callback) r->prover->set_search_bound_callback(r->callback.get());
    r->initialized = true;
    return 0;
  });
}

// Gives 0 when the property holds and 1 when it is violated. Negative values are failures: -2 for
// a bad index, -3 before initialisation, -4 for an unknown or unconfirmed answer, the engine's own
// code for a Prover::error, and -1 for the rest.
int zolv_ic3_prove(zolv_ic3 h, int i)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (i < 0 || static_cast<std::size_t>(i) >= r->props.size()) return fail(r, "Invalid property index", -2);
  if (!r->prover) return fail(r, "IC3 solver not initialized", -3);
  try {
    double t0 = get_cpu_time_sec();
    std::uint64_t m0 = get_mem_used_bytes();
    lbool res = r->prover->prove(i);
    double t1 = get_cpu_time_sec();
    std::uint64_t m1 = get_mem_used_bytes();
    // Recorded before the answer is looked at, so zolv_ic3_stats also covers a run that ended
    // unknown. The time spent confirming the witness is not included.
    r->last_time = t1 - t0;
    // Both readings are unsigned: if memory use went down, the plain difference would wrap to an
    // enormous number.
    r->last_mem = m1 > m0 ? m1 - m0 : 0;
    if (res == l_Undef) {
      r->status = l_Undef;
      r->last_prop = -1;
      return fail(r, "selected algorithm returned unknown", -4);
    }
    std::string refusal;
    // A failure while building or checking the witness is turned into a refusal and ends as -4,
    // instead of reaching the outer handlers and their codes.
    try {
      refusal = r->confirm(i, res == l_True);
    } catch (const std::exception& e) {
      // A witness that cannot be built (a model that fails) is no evidence.
      refusal = e.what();
      // An empty refusal means the verdict stands, so an exception without a text must be given
      // one.
      if (refusal.empty()) refusal = "the witness could not be built";
    }
    // An unconfirmed answer is withdrawn completely: status, property index and evidence are
    // reset, so that zolv_ic3_witness has nothing to hand out.
    if (!refusal.empty()) {
      r->status = l_Undef;
      r->last_prop = -1;
      r->evidence.clear();
      r->error = std::string("unknown: the engine answered ") + (res == l_True ? "holds" : "violated") +
                 " without evidence (" + refusal + ")";
      return -4;
    }
    r->status = res;
    r->last_prop = i;
    return res == l_True ? 0 : 1;
  } catch (const Prover::error& e) {
    r->error = e.what();
    r->last_prop = -1;
    return e.code();
  } catch (const std::exception& e) {
    r->error = e.what();
    r->last_prop = -1;
    return -1;
  } catch (...) {
    r->error = "unknown error";
    r->last_prop = -1;
    return -1;
  }
}

// Returns one flat array that the caller frees: every list is followed by a null term, and two
// more nulls close the array. The lists {a, b} and {c} need 2 + 3 + 2 = 7 entries: a, b, null, c,
// null, null, null.
zolv_term* zolv_ic3_witness(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return nullptr;
  // A prove that ended with an error leaves no property to attach a witness
  // to, whatever an earlier prove left as the status.
  if (r->status == l_Undef || !r->prover || r->last_prop < 0) {
    r->error = "status of IC3 solver is undef";
    return nullptr;
  }
  // The prove that gave the verdict fetched its witness.
  return guarded(r, static_cast<zolv_term*>(nullptr), [&]() -> zolv_term* {
    std::size_t n = 2;
    for (const auto& c : r->evidence) n += c.size() + 1;
    zolv_term* arr = static_cast<zolv_term*>(std::malloc(n * sizeof(zolv_term)));
    if (!arr) throw Exception("malloc() failed");
    std::size_t k = 0;
    for (const auto& c : r->evidence) {
      for (const Term* t : c) arr[k++] = mk(t);
      arr[k++] = mk(nullptr);
    }
    arr[k++] = mk(nullptr);
    arr[k++] = mk(nullptr);
    return arr;
  });
}

// Returns name and value strings in turn, closed by a null pointer. The caller owns the strings as
// well as the array.
char** zolv_ic3_stats(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return nullptr;
  if (!r->prover) {
    r->error = "status of IC3 solver is undef";
    return nullptr;
  }
  return guarded(r, static_cast<char**>(nullptr), [&]() -> char** {
    Stats stats = r->prover->get_stats();
    std::ostringstream t;
    t << std::fixed << std::setprecision(3) << r->last_time;
    stats.emplace_back("total_time", t.str());
    // Whole mebibytes, rounded down: 1572864 bytes are reported as 1.
    stats.emplace_back("mem_used_mb", std::to_string(r->last_mem / 1048576));
    std::size_t n = 2 * stats.size() + 1;
    // The zeroed array provides the closing null, and lets the cleanup below free every slot even
    // if only some were filled, as free ignores null.
    char** arr = static_cast<char**>(std::calloc(n, sizeof(char*)));
    if (!arr) throw Exception("malloc() failed");
    try {
      for (std::size_t i = 0; i < stats.size(); ++i) {
        arr[2 * i] = copy_text(stats[i].first);
        arr[2 * i + 1] = copy_text(stats[i].second);
      }
    } catch (...) {
      for (std::size_t i = 0; i < n; ++i) std::free(arr[i]);
      std::free(arr);
      throw;
    }
    return arr;
  });
}

char* zolv_ic3_to_smtlib2(zolv_ic3 h)
{
  Ic3Record* r = rec(h);
  if (!r) return nullptr;
  std::ostringstream out;
  if (!write_to(r, out)) return nullptr;
  // The copy is made under its own guard, since running out of memory here must not throw into the
  // C caller.
  return guarded(r, static_cast<char*>(nullptr), [&] { return copy_text(out.str()); });
}

int zolv_ic3_to_smtlib2_file(zolv_ic3 h, FILE* f)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!f) return fail(r, "Invalid argument");
  return guarded(r, -1, [&] {
    // Written whole into memory first, so that a refusal writes nothing.
    std::ostringstream text;
    if (!write_to(r, text)) return -1;
    file_ostream out(f);
    out << text.str();
    // Buffered text reaches the file only with the flush, so the stream's state is tested after
    // it; otherwise a failing write could be reported as success.
    out.flush();
    return out ? 0 : fail(r, "error writing the model file");
  });
}

int zolv_ic3_from_smtlib2(zolv_ic3 h, const char* text)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!text) return fail(r, "Invalid argument");
  // The guard also takes the exceptions of the parser, whose text becomes the handle's error
  // message.
  return guarded(r, -1, [&] {
    std::istringstream in(text);
    return read_from(h, in);
  });
}

int zolv_ic3_from_smtlib2_file(zolv_ic3 h, FILE* f)
{
  Ic3Record* r = rec(h);
  if (!r) return -1;
  if (!f) return fail(r, "Invalid argument");
  return guarded(r, -1, [&] {
    file_istream in(f);
    return read_from(h, in);
  });
}

}  // extern "C"
