// The Horn-clause reader: each asserted formula of a HORN script becomes a
// clause by a polarity walk over its quantifier-free matrix.
#include <utility>

#include "zolv/ic3/hornclauses.h"
#include "zolv/utils/sort.h"

namespace zolv::ic3 {

// Reads assertions of a HORN script into clauses of the form constraint and body applications
// imply head; under other logics the overrides pass on to the base reader. Quantifiers are first
// built as applications of special forall symbols. make_horn_clauses then strips the outer ones,
// flattens the matrix into signed literals, splits conjunctions that mention relations, and hands
// each literal list to make_clause. That step sorts literals into head, body and constraint, makes
// relation arguments distinct variables and replaces floors. The logic must be set before the
// terms are read, because it decides how quantifiers are built.
static const char* const s_quantifier_error = "quantifiers found in the constraint part of a clause";

// The symbol id is compared first, so applications of the same relation end up next to each other
// in a sorted body.
bool symbol_term_lt(const Term* a, const Term* b)
{
  if (a->get_symbol()->id != b->get_symbol()->id) return a->get_symbol()->id < b->get_symbol()->id;
  return a->get_id() < b->get_id();
}

std::string HornClause::to_str(bool with_constraint) const
{
  std::string s;
  if (with_constraint) s += constraint ? constraint->to_str() : std::string("true");
  if (!body.empty()) {
    s += " AND [";
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i) s += " ";
      s += body[i]->to_str();
    }
    s += "]";
  }
  s += " => ";
  s += head ? head->to_str() : std::string("false");
  return s;
}

Smt2HornParser::Smt2HornParser(TermManager* mgr) : SmtLib2Parser(mgr, true) {}
Smt2HornParser::~Smt2HornParser() = default;

void Smt2HornParser::set_logic(const char* name)
{
  SmtLib2Parser::set_logic(name);
  if (get_logic() == "HORN") {
    horn_logic = true;
    // Relations over Bool and the quantifier symbols of Bool variables.
    mgr_->forbid_bool_function_args = false;
  }
}

const Term* Smt2HornParser::parse(std::istream& in)
{
  // Reset for each parse. The flag is needed because the base reader has already rewritten the
  // error by the time it is caught here, so the catch block cannot tell from the exception alone
  // which one it was.
  d_quantifier_error = false;
  try {
    return SmtLib2Parser::parse(in);
  } catch (const Exception&) {
    // The base reader appends the line to every error; this one is about
    // the clause, not about a place in the text.
    if (d_quantifier_error) throw error(s_quantifier_error);
    throw;
  }
}

std::string Smt2HornParser::next_symbol_name(const std::string& value)
{
  if (value.empty() || value[0] != '|') return value;
  // A lone bar or a missing closing bar is refused, while |x| gives x and an unquoted name is
  // returned unchanged above.
  if (value.size() < 2 || value.back() != '|') throw Exception("bad value for :next annotation: ") << value;
  return value.substr(1, value.size() - 2);
}

void Smt2HornParser::annotate_term(const Term* term, const Attributes& attrs)
{
  if (!horn_logic)
    for (const auto& [key, value] : attrs) {
      if (key != ":next") continue;
      const Symbol* s = mgr_->get_signature()->get_symbol(next_symbol_name(value));
      const DataType* want = term->get_symbol()->get_output_type();
      // A name without a symbol yet, or one that takes arguments, is passed over here and left to
      // the base reader.
      if (s && s->arity == 0 && s->get_output_type() != want)
        throw ParserInterface::error("next-state variable " + value + " has sort " + s->get_output_type()->to_str() +
                                     ", not the sort " + want->to_str() + " of its state variable");
    }
  SmtLib2Parser::annotate_term(term, attrs);
}

const Term* Smt2HornParser::make_fresh_variable(const DataType* type)
{
  if (!horn_logic) return SmtLib2Parser::make_fresh_variable(type);
  // Goes through new_variable because that records the term in d_known_vars, where make_clause
  // looks to tell a variable from other arguments.
  return new_variable(type);
}

const Term* Smt2HornParser::make_forall_term(const std::vector<const Term*>& vars, const Term* body)
{
  if (!horn_logic) return SmtLib2Parser::make_forall_term(vars, body);
  const Term* t = body;
  // Wraps from the last variable inwards to outwards, so the first one listed becomes the
  // outermost binder.
  for (std::size_t i = vars.size(); i-- > 0;) t = make_forall(vars[i], t);
  return t;
}

const Term* Smt2HornParser::make_exists_term(const std::vector<const Term*>& vars, const Term* body)
{
  if (!horn_logic) return SmtLib2Parser::make_exists_term(vars, body);
  // With exists written as not forall not, the rest of the code has one kind of binder to
  // recognise. split_forall strips only foralls at the top, so an exists in a clause body reaches
  // the constraint and is refused as a quantifier.
  return mgr_->make_not(make_forall_term(vars, mgr_->make_not(body)));
}

void Smt2HornParser::assert_formula(const Term* t)
{
  if (!horn_logic) {
    SmtLib2Parser::assert_formula(t);
    return;
  }
  make_horn_clauses(t, clauses);
}

const Term* Smt2HornParser::new_variable(const DataType* type)
{
  // A user symbol may already carry a reserved-looking name: skip it, so
  // every variable is fresh.
  std::string name;
  do {
    name = ".x{" + std::to_string(d_counter++) + "}";
  } while (mgr_->get_signature()->get_symbol(name));
  const Term* v = mgr_->make_constant(mgr_->make_symbol(name, type));
  d_known_vars.insert(v);
  return v;
}

const Symbol* Smt2HornParser::make_forall_symbol(const DataType* type)
{
  // One symbol serves each variable type, so it is made once and reused. It takes the variable and
  // the Bool body and returns Bool.
  auto it = d_forall_cache.find(type);
  if (it != d_forall_cache.end()) return it->second;
  const DataType* bt = mgr_->get_bool_type();
  const Symbol* s = mgr_->make_symbol(".{forall}_" + type->to_str(), mgr_->get_function_type({type, bt}, bt));
  d_forall_cache[type] = s;
  d_forall_syms.insert(s);
  return s;
}

const Term* Smt2HornParser::make_forall(const Term* var, const Term* body)
{
  const Symbol* s = make_forall_symbol(var->get_symbol()->get_output_type());
  // The variable is child 0 and the body child 1; split_forall reads them back by these positions.
  return mgr_->make_uninterpreted_function(s, {var, body});
}

const Term* Smt2HornParser::make_equal(const Term* a, const Term* b)
{
  if (a->get_symbol()->get_output_type() == mgr_->get_bool_type()) return mgr_->make_iff(a, b);
  return mgr_->make_equal(a, b);
}

bool Smt2HornParser::is_relation(const Term* t) const
{
  // The result type is not checked, so functions of other sorts pass as well; callers for which
  // only Bool applications count test the type themselves.
  return mgr_->is_uninterpreted_function(t->get_symbol()) && !is_forall(t->get_symbol());
}

const Term* Smt2HornParser::split_forall(const Term* term, HornTermSet& vars)
{
  while (is_forall(term->get_symbol())) {
    vars.insert(term->get_child(0));
    term = term->get_child(1);
  }
  HornTermSet found, seen;
  std::vector<const Term*> stack{term};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (t->get_arity() == 0) {
      if (mgr_->is_constant(t->get_symbol()) && vars.find(t) != vars.end()) found.insert(t);
      continue;
    }
    for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  // Keeps only the stripped variables that occur in the matrix: for all x, y over P(x) leaves just
  // x. Whatever the caller had in the set is replaced.
  vars = found;
  return term;
}

bool Smt2HornParser::mentions_relation(const Term* root) const
{
  HornTermSet seen;
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // Terms share subterms, so without this check a shared one would be walked once for every path
    // that leads to it.
    if (!seen.insert(t).second) continue;
    if (is_relation(t) && t->get_symbol()->get_output_type() == mgr_->get_bool_type()) return true;
    for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  return false;
}

// The literals whose disjunction the matrix is: disjunctions (and negated
// conjunctions) flattened, negations pushed into the polarity.
void Smt2HornParser::flatten(const Term* m, bool neg, Literals& out) const
{
  const SymbolTag::tag t_and = SymbolTag::AND, t_or = SymbolTag::OR, t_not = SymbolTag::NOT;
  std::vector<std::pair<const Term*, bool>> work{{m, neg}};
  while (!work.empty()) {
    auto [t, n] = work.back();
    work.pop_back();
    SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
    // Anything else, such as a conjunction in positive polarity, is kept whole as one literal. For
    // not (P and not Q) the walk turns the polarity at the outer not, opens the conjunction, and
    // yields Q positive and P negated.
    if ((!n && tag == t_or) || (n && tag == t_and)) {
      for (std::size_t i = 0; i < t->get_arity(); ++i) work.emplace_back(t->get_child(i), n);
    } else if (tag == t_not) {
      work.emplace_back(t->get_child(0), !n);
    } else {
      out.emplace_back(t, n);
    }
  }
}

void Smt2HornParser::make_horn_clauses(const Term* term, std::vector<HornClause>& out)
{
  if (term->get_symbol()->get_output_type() != mgr_->get_bool_type())
    throw Exception("make_horn_clause: term is not of Bool type");
  HornTermSet vars;
  const Term* m = split_forall(term, vars);
  // A head that is a conjunction of applications, (=> B (and (P x) (Q x))),
  // stands for one clause per conjunct with the same body; read as a
  // literal it would be a constraint over the relations, that is a query.
  std::vector<Literals> pending(1);
  flatten(m, false, pending.back());
  std::vector<Literals> done;
  while (!pending.empty()) {
    Literals lits = std::move(pending.back());
    pending.pop_back();
    std::size_t at = lits.size();
    for (std::size_t i = 0; i < lits.size() && at == lits.size(); ++i) {
      const SymbolTag::tag tag = mgr_->get_tag(lits[i].first->get_symbol());
      const bool conj = lits[i].second ? tag == SymbolTag::OR : tag == SymbolTag::AND;
      // Only conjunctions that mention a relation are split; a pure constraint stays one literal
      // and does not multiply the clauses. A negated disjunction counts too: (P or Q) implies R
      // holds the literal not (P or Q) and becomes P implies R and Q implies R.
      if (conj && mentions_relation(lits[i].first)) at = i;
    }
    if (at == lits.size()) {
      done.push_back(std::move(lits));
      continue;
    }
    const auto [conj, neg] = lits[at];
    for (std::size_t c = conj->get_arity(); c-- > 0;) {
      Literals split(lits.begin(), lits.begin() + static_cast<std::ptrdiff_t>(at));
      split.insert(split.end(), lits.begin() + static_cast<std::ptrdiff_t>(at) + 1, lits.end());
      // The child is flattened again, as it may be a disjunction or negation itself. The new list
      // goes back to pending because it can hold further conjunctions to split.
      flatten(conj->get_child(c), neg, split);
      pending.push_back(std::move(split));
    }
  }
  for (std::size_t i = done.size(); i-- > 0;) {
    out.emplace_back();
    make_clause(done[i], vars, out.back());
  }
}

void Smt2HornParser::make_horn_clause(const Term* term, HornClause& clause)
{
  // Inside a parse the base reader adds the line to the text.
  if (term->get_symbol()->get_output_type() != mgr_->get_bool_type())
    throw Exception("make_horn_clause: term is not of Bool type");
  HornTermSet vars;
  const Term* m = split_forall(term, vars);
  Literals lits;
  // No splitting here: a conjunction of applications as head ends up in the constraint, and
  // make_clause refuses it as not horn.
  flatten(m, false, lits);
  make_clause(lits, vars, clause);
}

void Smt2HornParser::make_clause(const Literals& lits, const HornTermSet& vars, HornClause& clause)
{
  d_bound_vars = vars;
  clause.head = nullptr;
  clause.constraint = mgr_->make_true();
  clause.body.clear();
  clause.locals.clear();
  // The clause is a disjunction, so moving a literal to the left of the implication negates it.
  // From x <= 0 or not P(x) or Q(x) come the constraint not (x <= 0), the body P(x) and the head
  // Q(x). A second positive application has no place and is refused.
  for (const auto& [t, neg] : lits) {
    if (is_relation(t)) {
      if (!neg) {
        if (clause.head) throw Exception("make_horn_clause: clause is not horn");
        clause.head = t;
      } else {
        clause.body.push_back(t);
      }
    } else {
      clause.body.push_back(neg ? mgr_->make_not(t) : t);
    }
  }
  std::vector<const Term*> apps;
  for (const Term* b : clause.body) {
    if (is_relation(b))
      apps.push_back(b);
    else
      clause.constraint = mgr_->make_and(clause.constraint, mgr_->make_not(b));
  }
  clause.body = std::move(apps);
  for (const Term* v : d_bound_vars) clause.locals.insert(v);

  d_arg_vars.clear();
  auto normalise = [&](const Term* app) {
    std::vector<const Term*> args;
    bool changed = false;
    for (std::size_t i = 0; i < app->get_arity(); ++i) {
      const Term* e = app->get_child(i);
      // A variable stays in place only at its first use as an argument in the whole clause; any
      // other argument gets a new variable and an equation. P(x, x, x + 1) becomes P(x, v, w) with
      // v = x and w = x + 1. The body is done before the head, so in P(x) implies Q(x) it is the
      // head that is rewritten.
      if (d_known_vars.find(e) != d_known_vars.end() && d_arg_vars.insert(e).second) {
        clause.locals.erase(e);
        args.push_back(e);
        continue;
      }
      // The relation's own argument sort: a numeral 0 in a Real position
      // is an Int term, and an Int variable there would not substitute
      // for the Real ones of other clauses.
      const Term* v = new_variable(app->get_symbol()->type->get_component(i + 1));
      clause.constraint = mgr_->make_and(clause.constraint, make_equal(v, e));
      args.push_back(v);
      changed = true;
    }
    return changed ? mgr_->make_uninterpreted_function(app->get_symbol(), args) : app;
  };
  for (const Term*& b : clause.body) b = normalise(b);
  if (clause.head) clause.head = normalise(clause.head);
  // Sorting waits until the arguments are normalised, since a rewritten application is a new term
  // with its own id.
  zolv::sort(clause.body, symbol_term_lt);

  HornTermSet seen;
  // Walking the constraint is enough: arguments that were not plain variables have moved there
  // through their equations, so a quantifier or application nested in one is found as well.
  std::vector<const Term*> stack{clause.constraint};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (is_forall(t->get_symbol())) {
      d_quantifier_error = true;
      throw error(s_quantifier_error);
    }
    // An application below another operator (an ite, an equivalence, an
    // argument) is neither head nor body.
    if (is_relation(t) && t->get_symbol()->get_output_type() == mgr_->get_bool_type())
      throw Exception("make_horn_clause: clause is not horn");
    for (std::size_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_child(i));
  }
  // Comes last for the same reason: floors that stood in relation arguments are in the constraint
  // by now.
  purify_floors(clause);
}

// The engines know no floor (integer div and mod are floors): each one
// becomes a fresh local k with k <= t < k + 1, which defines it, so the
// clause keeps its meaning and its constraint stays linear.
void Smt2HornParser::purify_floors(HornClause& clause)
{
  std::vector<const Term*> floors;  // children before parents
  HornTermSet seen;
  std::vector<std::pair<const Term*, bool>> stack{{clause.constraint, false}};
  while (!stack.empty()) {
    auto [t, done] = stack.back();
    stack.pop_back();
    if (done) {
      if (mgr_->get_tag(t->get_symbol()) == SymbolTag::FLOOR) floors.push_back(t);
      continue;
    }
    if (!seen.insert(t).second) continue;
    // The term is pushed again below its children, so it comes back marked done after them. Inner
    // floors are thus listed before the floors that contain them.
    stack.emplace_back(t, true);
    for (std::size_t i = 0; i < t->get_arity(); ++i) stack.emplace_back(t->get_child(i), false);
  }
  if (floors.empty()) return;
  TermManager::TermMap subst;
  const Term* bounds = mgr_->make_true();
  for (const Term* f : floors) {
    TermManager::TermMap memo = subst;
    // Floors nested in the argument were handled earlier and are replaced by their variables here,
    // which keeps the bounds free of floors. The call gets a copy of the map, so subst holds just
    // the pairs entered below.
    const Term* arg = mgr_->substitute(f->get_child(0), memo, false, false);
    const Term* k = new_variable(mgr_->get_int_type());
    clause.locals.insert(k);
    bounds = mgr_->make_and(bounds, mgr_->make_leq(k, arg));
    // Together the bounds admit one integer: for t = 3.5, k <= 3.5 and not k + 1 <= 3.5 leave k =
    // 3, and for t = -3.5 they leave k = -4.
    bounds = mgr_->make_and(bounds, mgr_->make_not(mgr_->make_leq(mgr_->make_plus(k, mgr_->make_number(1)), arg)));
    subst[f] = k;
  }
  clause.constraint = mgr_->make_and(mgr_->substitute(clause.constraint, subst, false, false), bounds);
}

}  // namespace zolv::ic3
