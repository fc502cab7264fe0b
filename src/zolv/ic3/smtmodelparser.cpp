// Writer and reader of the annotated SMT-LIB 2 transition-system format.
#include "zolv/ic3/smtmodelparser.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "zolv/ic3/hornclauses.h"
#include "zolv/ic3/hornmanager.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/smtlibprinter.h"

namespace zolv::ic3 {

namespace {

// The first uninterpreted constant under root outside allowed, or null;
// seen is shared across the formulas so each subterm is looked at once.
const Term* first_outside(const TermManager* tm, const Term* root, const std::unordered_set<const Term*>& allowed,
                          std::unordered_set<const Term*>& seen)
{
  // An explicit stack replaces recursion, so the depth of a formula does not load the call stack.
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // Skipping a term met in an earlier formula is right only while each call passes the same
    // allowed set, since the earlier verdict was made against that set.
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0) {
      if (tm->is_constant(t->get_symbol()) && !allowed.count(t)) return t;
      continue;
    }
    for (std::size_t i = t->get_arity(); i-- > 0;)
      if (!seen.count(t->get_child(i))) stack.push_back(t->get_child(i));
  }
  return nullptr;
}

}  // namespace

// Collects the terms to print and their annotations, checks that init and the properties mention
// current-state variables only, and then prints. The transition relation is not checked, as inputs
// and next copies belong there.
void write_transition_system(TermManager* tm, const TransitionSystem& ts, std::ostream& out)
{
  SmtLib2TermPrinter::TermAnnotations ann;
  std::vector<const Term*> items;
  // annotate only attaches a key to a term, while add also lists the term for printing. A term
  // with several roles gathers all its keys in one entry.
  auto annotate = [&](const Term* t, const std::string& k, const std::string& v) {
    auto it = ann.find(t);
    if (it == ann.end()) it = ann.insert({t, SmtLib2TermPrinter::Annotations()}).first;
    it->second.push_back({k, v});
  };
  auto add = [&](const Term* t, const std::string& k, const std::string& v) {
    annotate(t, k, v);
    items.push_back(t);
  };
  SmtLib2TermPrinter printer(tm, nullptr, "", "", true, &ann);
  add(ts.init, "init", "true");
  add(ts.trans, "trans", "true");
  std::unordered_set<const Term*> current;
  for (const auto& [c, n] : ts.statevars) {
    // The next copy is named in the annotation only: it must be declared
    // even when no formula mentions it.
    items.push_back(n);
    items.push_back(c);
    current.insert(c);
    // The name goes through the printer so that it is written in SMT-LIB form, with quoting where
    // the symbol needs it.
    annotate(c, "next", printer.to_smtlib(n->get_symbol()));
  }
  // The position is written as the index, and parse sorts by it, so the properties keep their
  // order when the text is read back.
  for (std::size_t i = 0; i < ts.props.size(); ++i)
    add(ts.props[i].term, ts.props[i].kind == Property::LIVENESS ? "live-property" : "invar-property",
        std::to_string(i));
  for (const Term* p : ts.params) add(p, "param", "true");
  for (const Term* p : ts.predicates) add(p, "predicate", "true");
  if (ts.time_var) annotate(ts.time_var, "kzeno-time-var", "true");
  for (const auto& [t, b] : ts.bounds) annotate(t, "kzeno-bound", std::to_string(b));

  // Only current-state variables are allowed, so a next copy in init or in a property is refused
  // just like an input.
  std::unordered_set<const Term*> seen;
  if (first_outside(tm, ts.init, current, seen)) throw Exception("init formula can't contain inputs");
  for (std::size_t i = 0; i < ts.props.size(); ++i)
    if (first_outside(tm, ts.props[i].term, current, seen))
      throw Exception("invar property ") << i << " can't contain inputs";

  // Printed into a buffer first, so that a failure writes nothing.
  std::ostringstream text;
  printer.print_terms(text, items);
  out << text.str();
}

void check_true_val(const std::string& key, const std::string& value)
{
  if (value != "true") throw Exception("bad value for ") << key << " annotation: " << value;
}

// The value is read as a long long first, so that a number such as 3000000000 is read correctly
// and then refused by the range test. Text that does not start with a number fails the read;
// negative numbers are accepted.
int getidx(const std::string& value)
{
  std::istringstream in(value);
  long long v = 0;
  in >> v;
  if (in.fail() || v < INT_MIN || v > INT_MAX) throw Exception("bad index value: ") << value;
  return static_cast<int>(v);
}

SmtModelParser::SmtModelParser(Logger* l, TermManager* dest, OptionsManager* o) : logger(l), tm(dest), options(o) {}

void SmtModelParser::read_horn(Smt2HornParser& reader)
{
  // The model is only a workspace: horn.init fills it from the clauses, and the results are copied
  // into ts as terms of tm, which outlive it.
  SmtModelManager model(tm);
  HornManager horn(logger, &model, options);
  horn.init(reader.get_term_manager(), reader.clauses);
  ts = TransitionSystem();
  ts.init = model.term(model.init_relation());
  ts.trans = model.term(model.trans_relation());
  for (std::size_t i = 0; i < model.theory_statevars.size(); ++i)
    ts.statevars.emplace_back(model.theory_statevars[i], model.theory_nextstatevars[i]);
  ts.params = model.params;
  ts.predicates = model.predicates;
  for (const Property& p : model.properties()) ts.props.push_back(TermProperty{model.term(p.expr), p.prop_kind});
}

// Reads the text into a local term manager, then copies the annotated terms into tm and sorts them
// by annotation key into ts. Horn input takes another way, through read_horn. An error can leave
// ts partly filled.
void SmtModelParser::parse(std::istream& in)
{
  TermManager local;
  StdTermSimplifier simplifier(&local);
  local.set_simplifier(&simplifier);
  local.enable_simplifications(true);
  // The simplifier goes before the manager: unhook it on every way out.
  struct Unhook {
    TermManager& m;
    ~Unhook()
    {
      m.enable_simplifications(false);
      m.set_simplifier(nullptr);
    }
  } unhook{local};

  Smt2HornParser reader(&local);
  reader.parse(in);
  // Known only after the whole input is read, because the reader sets it while parsing.
  if (reader.horn_logic) {
    read_horn(reader);
    return;
  }

  ts = TransitionSystem();
  // Both relations start from true and each annotated term is conjoined, so several :init or
  // :trans terms add up and a missing one leaves the relation unconstrained.
  ts.init = tm->make_true();
  ts.trans = tm->make_true();
  struct Keyed {
    const Term* term;
    Property::kind kind;
    int key;
  };
  std::vector<Keyed> props;
  std::vector<const Term*> annotated;
  reader.get_annotated_terms(annotated);
  // One copy for all of them, so shared subterms are copied once.
  std::vector<const Term*> copies;
  // copies runs parallel to annotated. Both are needed below, since the annotations are looked up
  // by the local term and the result is built from its copy.
  tm->copy_terms(local, annotated, copies, false);
  for (std::size_t ai = 0; ai < annotated.size(); ++ai) {
    const Term* lt = annotated[ai];
    const Term* t = copies[ai];
    const auto* attrs = reader.get_annotations(lt);
    if (!attrs) continue;
    for (const auto& [key, value] : *attrs) {
      if (key == ":init") {
        check_true_val(key, value);
        ts.init = tm->make_and(ts.init, t);
      } else if (key == ":trans") {
        check_true_val(key, value);
        ts.trans = tm->make_and(ts.trans, t);
      } else if (key == ":invar-property") {
        props.push_back({t, Property::INVARIANT, getidx(value)});
      } else if (key == ":live-property") {
        props.push_back({t, Property::LIVENESS, getidx(value)});
      } else if (key == ":predicate") {
        check_true_val(key, value);
        ts.predicates.push_back(t);
      } else if (key == ":param") {
        check_true_val(key, value);
        ts.params.push_back(t);
      } else if (key == ":next") {
        const std::string name = Smt2HornParser::next_symbol_name(value);
        const Symbol* s = local.get_signature()->get_symbol(name);
        // The next copy may be named in the annotation without being declared. It is then made
        // here with the sort of its state variable.
        if (!s) s = local.make_symbol(name, lt->get_symbol()->get_output_type());
        if (s->arity != 0) throw Exception("bad value for :next annotation: ") << value;
        // The reader refuses this where it stands; a copy declared after
        // its annotation is met only here.
        if (s->get_output_type() != lt->get_symbol()->get_output_type())
          throw Exception("next-state variable ") << value << " has sort " << s->get_output_type()->to_str()
                                                  << ", not the sort "
                                                  << lt->get_symbol()->get_output_type()->to_str()
                                                  << " of its state variable";
        // The next copy need not be among the annotated terms, so it is copied on its own here.
        const Term* n = tm->copy_term(local, local.make_constant(s));
        ts.statevars.emplace_back(t, n);
      } else if (key == ":kzeno-time-var") {
        check_true_val(key, value);
        if (ts.time_var) throw Exception("model can contain at most one time var");
        ts.time_var = t;
      } else if (key == ":kzeno-bound") {
        ts.bounds.emplace_back(t, getidx(value));
      }
    }
  }
  // Sorting by the ids of both terms makes the order independent of where the annotations stand in
  // the text.
  std::sort(ts.statevars.begin(), ts.statevars.end(), [](const auto& a, const auto& b) {
    return a.first->id != b.first->id ? a.first->id < b.first->id : a.second->id < b.second->id;
  });
  // Properties go by index, then by term id; entries equal in both keep the order in which they
  // were met.
  std::stable_sort(props.begin(), props.end(), [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key < b.key : a.term->id < b.term->id;
  });
  // The keys serve only for sorting and are dropped here: properties numbered 9 and 5 end up at
  // positions 1 and 0.
  for (const Keyed& k : props) ts.props.push_back(TermProperty{k.term, k.kind});
}

}  // namespace zolv::ic3
