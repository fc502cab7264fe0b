// The term-level transition-system model.
#include "zolv/ic3/smtmodelmanager.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "zolv/terms/smtlibprinter.h"
#include "zolv/terms/symboltag.h"

namespace zolv::ic3 {

namespace {

// Keeps a transition system in two forms at once, graph edges for the relations and terms for the
// variables, and moves between them with expr and term. init_from_smt2 sets everything up and
// picks one of two modes. In Boolean mode the next and current images come from tables filled in
// advance, while in theory mode they are computed by substitution over the paired variable lists
// and cached. The later steps, fresh variables and the liveness counter, extend the same lists,
// maps and relations in place, so they need an initialised model. setup_klive also needs the time
// variable and the bound to be set before it when the k-zeno part is wanted.
bool by_id(const Term* a, const Term* b) { return a->id < b->id; }

// Every distinct subterm under root, once each; stops when f answers false.
template <class F>
void each_subterm(const Term* root, F&& f)
{
  TermIdSet seen;
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // A shared subterm can be pushed by several parents before it is first popped, so the test on
    // pushing is not enough and this one guarantees a single visit.
    if (!seen.insert(t)) continue;
    // A false answer ends the whole walk, not just the descent below t. Callers use this to stop
    // at the first hit.
    if (!f(t)) return;
    // Children are pushed last to first so that the leftmost is popped first.
    for (std::size_t i = t->get_arity(); i-- > 0;)
      if (!seen.contains(t->get_child(i))) stack.push_back(t->get_child(i));
  }
}

}  // namespace

SmtModelManager::SmtModelManager(TermManager* tm) : ModelManager(tm) {}

SmtModelManager::~SmtModelManager() = default;

bool SmtModelManager::has_tag(const Term* t, bool floors) const
{
  bool found = false;
  each_subterm(t, [&](const Term* s) {
    const SymbolTag::tag tag = d_tm->get_tag(s->get_symbol());
    found = (floors && tag == SymbolTag::FLOOR) || tag == SymbolTag::INT_MOD_CONGR;
    return !found;
  });
  return found;
}

// With m = 3, a = 7 and b = 1, d is 6, q is floor(6/3) = 2 and 6 = 3 * 2 holds. With a = 8, d is
// 7, q is still 2 and 7 = 6 fails, as the congruence does.
const Term* SmtModelManager::congruence_as_floor(const Term* t)
{
  QNumber m;
  if (!d_tm->is_int_modular_congruence(t->get_symbol(), &m)) return t;
  const Term* d = d_tm->make_plus(t->get_child(0), d_tm->make_times(d_tm->make_number(-1), t->get_child(1)));
  const Term* q = d_tm->make_floor(d_tm->make_times(d_tm->make_number(QNumber(1L) / m), d));
  return d_tm->make_equal(d, d_tm->make_times(d_tm->make_number(m), q));
}

void SmtModelManager::floor_bounds(const Term* t, std::unordered_set<const Term*>* done, std::vector<Expr>* out)
{
  std::vector<const Term*> floors;
  each_subterm(t, [&](const Term* s) {
    // The tag is tested before the insert, so done gains floors only. The walk goes on below a
    // floor, so nested floors get their bounds too.
    if (d_tm->get_tag(s->get_symbol()) == SymbolTag::FLOOR && done->insert(s).second) floors.push_back(s);
    return true;
  });
  for (const Term* f : floors) {
    const Term* u = f->get_child(0);
    // For u = 5/2 the two edges say f <= 5/2 and not f + 1 <= 5/2, which leaves 2 as the one
    // integer value for f.
    out->push_back(expr(d_tm->make_leq(f, u)));
    out->push_back(AigManager::aig_not(expr(d_tm->make_leq(d_tm->make_plus(f, d_tm->make_number(1)), u))));
  }
}

bool SmtModelManager::check_ite(const Term* t) const
{
  bool ok = true;
  each_subterm(t, [&](const Term* s) {
    const DataType* type = nullptr;
    if (d_tm->is_term_ite(s->get_symbol(), &type)) ok = false;
    return ok;
  });
  return ok;
}

// The sort bits come from the output type of each subterm, so a Boolean subterm adds none itself
// and an equality shows its theory through its operands. A purely propositional term gives 0.
unsigned SmtModelManager::extract_features(const Term* t) const
{
  unsigned f = 0;
  each_subterm(t, [&](const Term* s) {
    const Symbol* sym = s->get_symbol();
    const DataType* type = sym->get_output_type();
    unsigned long w = 0;
    const DataType *i = nullptr, *e = nullptr;
    if (d_tm->is_bv_type(type, &w))
      f |= BV;
    else if (d_tm->is_array_type(type, &i, &e))
      f |= ARRAYS;
    else if (type == d_tm->get_real_type() || type == d_tm->get_int_type())
      f |= ARITH;
    // Tested apart from the chain above, since a function also has a result sort: an uninterpreted
    // function with an integer result sets ARITH and UF, 2 | 4 = 6.
    if (d_tm->is_uninterpreted_function(sym)) f |= UF;
    return true;
  });
  return f;
}

// Checks the terms, converts them to graph edges, then either hands a Boolean system to
// init_from_graphs and mirrors its variables as terms, or fills the term-level sets directly. The
// ITE checks run before any conversion, so a system refused there leaves the old relations and
// variable lists in place.
void SmtModelManager::init_from_smt2(const TermMap& statevars, const Term* init, const Term* trans,
                                     const std::vector<TermProperty>& props, const RelationScan* scan)
{
  d_boolean = true;
  d_functional = false;
  d_features = BOOLEAN;
  RelationScan own;
  // A caller that has already scanned the relation passes the result in; otherwise the scan is
  // made here and kept in own, which must live as long as scan points to it.
  if (!scan) {
    own = scan_relation(d_tm, init, trans, props);
    scan = &own;
  }
  // Boolean when the state is Boolean and every atom is a Boolean variable.
  bool boolean = scan->boolean;
  for (const auto& [c, n] : statevars)
    if (c->get_symbol()->get_output_type() != d_tm->get_bool_type()) boolean = false;
  // A Boolean system has no term-ITE, so only the others are searched.
  if (!boolean) {
    if (!check_ite(init)) throw error("init contains Term-ITEs");
    if (!check_ite(trans)) throw error("trans contains Term-ITEs");
    for (const TermProperty& p : props)
      if (!check_ite(p.term)) throw error("property contains Term-ITEs");
  }
  // A Boolean relation's graph has at most the scan's count of nodes.
  if (boolean) d_aig.reserve(d_aig.num_nodes() + scan->graph_nodes);
  // One cache serves init, trans and all properties, so a subterm they share is converted once and
  // maps to the same edge.
  hsh::HashMap<const Term*, Expr> cache;
  const Expr init_e = d_simpl.term2aig(init, cache), trans_e = d_simpl.term2aig(trans, cache);
  std::vector<Expr> props_e;
  std::vector<Property> local;
  for (const TermProperty& p : props) {
    props_e.push_back(d_simpl.term2aig(p.term, cache));
    local.emplace_back(props_e.back(), p.kind);
  }

  theory_statevars.clear();
  theory_nextstatevars.clear();
  theory_inputs.clear();
  d_state_set.clear();
  d_input_set.clear();
  d_next_set.clear();
  d_term_next.clear();
  d_term_cur.clear();

  if (boolean) {
    init_from_graphs(statevars, trans, props, init_e, trans_e, props_e, cache, *scan);
    // The base model knows these variables as edges only. The term lists, maps and sets are filled
    // from them so that the theory_ queries answer in Boolean mode too.
    for (Expr v : d_statevars) {
      const Term* c = term(v);
      const Term* n = term(next(v));
      theory_statevars.push_back(c);
      theory_nextstatevars.push_back(n);
      d_term_next[c] = n;
      d_term_cur[n] = c;
      d_state_set.insert(c);
      d_next_set.insert(n);
    }
    // Sorting the current list alone would break the pairing by position,
    // so the pairs are sorted together.
    std::vector<std::pair<const Term*, const Term*>> pairs;
    for (std::size_t i = 0; i < theory_statevars.size(); ++i)
      pairs.emplace_back(theory_statevars[i], theory_nextstatevars[i]);
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      theory_statevars[i] = pairs[i].first;
      theory_nextstatevars[i] = pairs[i].second;
    }
    for (Expr i : d_inputs) {
      theory_inputs.push_back(term(i));
      d_input_set.insert(term(i));
    }
    std::sort(theory_inputs.begin(), theory_inputs.end(), by_id);
    return;
  }

  d_boolean = false;
  // BOOLEAN is dropped here, and the theory bits are collected at the end, once the relations can
  // be read back as terms.
  d_features = 0;
  d_init = init_e;
  d_trans = trans_e;
  d_properties = local;
  // One empty record for each property, at the same index; set_kzeno_bound and setup_klive refuse
  // an index beyond this list.
  d_klive.assign(props.size(), KLiveData());

  for (const auto& [c, n] : statevars) {
    d_state_set.insert(c);
    d_next_set.insert(n);
  }
  check_init_prop_vars(
      trans, *scan, [&](const Term* v) { return d_state_set.count(v) != 0; },
      [&](const Term* v) { return d_next_set.count(v) != 0; });
  // Every variable under init and the properties is a current-state one,
  // so the inputs are the further variables of trans of neither kind.
  for (const Term* v : scan->more_trans_vars)
    if (!d_state_set.count(v) && !d_next_set.count(v)) d_input_set.insert(v);
  theory_statevars.assign(d_state_set.begin(), d_state_set.end());
  // The sets hold pointers in hash order, so sorting by term id gives the lists an order that does
  // not depend on addresses.
  std::sort(theory_statevars.begin(), theory_statevars.end(), by_id);
  theory_inputs.assign(d_input_set.begin(), d_input_set.end());
  std::sort(theory_inputs.begin(), theory_inputs.end(), by_id);
  // The next-state list follows the order of the current one and is not sorted itself: image
  // substitutes by position, so entry i of both lists must belong to the same variable.
  for (const Term* c : theory_statevars) {
    const Term* n = statevars.at(c);
    theory_nextstatevars.push_back(n);
    d_term_next[c] = n;
    d_term_cur[n] = c;
  }
  // No graph-level variables are listed in theory mode. next and cur fill d_next and d_cur on
  // demand, and entries from an earlier system would give wrong images.
  d_statevars.clear();
  d_inputs.clear();
  d_next.clear();
  d_cur.clear();
  d_features = extract_features(term(d_init)) | extract_features(term(d_trans));
  if (!d_properties.empty()) d_features |= extract_features(term(d_properties[0].expr));
}

// The image goes through terms: read the edge back, exchange the variables of one list for those
// at the same positions in the other, and convert the result. An atom x <= y thus becomes the atom
// over the next copies of x and y.
Expr SmtModelManager::image(Expr v, bool to_next) const
{
  const Term* t = term(v);
  const Term* r = to_next ? d_tm->substitute(t, theory_statevars, theory_nextstatevars)
                          : d_tm->substitute(t, theory_nextstatevars, theory_statevars);
  return expr(r);
}

// Images are stored for the even edge and the sign is put back at the end, so next(7) looks up 6
// and negates what it finds. In Boolean mode the table is complete, and an edge that is not in it
// gives 0.
Expr SmtModelManager::next(Expr e) const
{
  Expr v = e & ~Expr(1);
  auto it = d_next.find(v);
  Expr img;
  if (it != d_next.end()) {
    img = it->second;
  } else {
    if (d_boolean) return 0;
    img = image(v, true);
    d_next[v] = img;
  }
  if (!img) return 0;
  return (e & 1) ? AigManager::aig_not(img) : img;
}

// The cache key is the whole edge, sign bit included. In theory mode an edge and its negation are
// therefore substituted and stored separately.
Expr SmtModelManager::cur(Expr e) const
{
  auto it = d_cur.find(e);
  if (it != d_cur.end()) return it->second;
  if (d_boolean) return 0;
  Expr img = image(e, false);
  d_cur[e] = img;
  return img;
}

// In theory mode a state variable of the graph may be any predicate over current-state variables,
// not just a listed variable. An edge the simplifier did not make raises an error in term, which
// counts as no.
bool SmtModelManager::is_statevar(Expr e) const
{
  if (ModelManager::is_statevar(e)) return true;
  if (d_boolean) return false;
  const Term* t = nullptr;
  try {
    t = term(e);
  } catch (const Exception&) {
    return false;
  }
  return t && is_state_predicate(t, false);
}

// With make_next the copy is made by a second call with make_next false, which ends the recursion.
// Only such a pair is entered in the state sets, lists and maps; a lone variable is made but
// registered nowhere. Each variable made advances d_fresh, so a pair advances it by two.
const Term* SmtModelManager::theory_newvar(const DataType* type, const std::string& name, bool make_next)
{
  ++d_fresh;
  const Term* v = d_tm->make_constant(d_tm->make_symbol(name, type));
  if (!make_next) return v;
  const Term* n = theory_newvar(type, name + ".next", false);
  d_state_set.insert(v);
  d_next_set.insert(n);
  theory_statevars.insert(std::upper_bound(theory_statevars.begin(), theory_statevars.end(), v, by_id), v);
  theory_nextstatevars.insert(std::upper_bound(theory_nextstatevars.begin(), theory_nextstatevars.end(), n, by_id),
                              n);
  d_term_next[v] = n;
  d_term_cur[n] = v;
  return v;
}

const Term* SmtModelManager::theory_newvar(const Term* like, bool make_next, const std::string& suffix)
{
  const Symbol* s = like->get_symbol();
  return theory_newvar(s->get_output_type(), std::string(s->name) + suffix, make_next);
}

// Looks up variables, not predicates: a compound term gives null even when all its variables have
// next copies. The image of a predicate comes from next on its edge.
const Term* SmtModelManager::theory_next(const Term* t) const
{
  auto it = d_term_next.find(t);
  return it == d_term_next.end() ? nullptr : it->second;
}

const Term* SmtModelManager::theory_cur(const Term* t) const
{
  auto it = d_term_cur.find(t);
  return it == d_term_cur.end() ? nullptr : it->second;
}

Expr SmtModelManager::fresh_graph_var()
{
  std::string name = ".{at}" + std::to_string(d_fresh);
  return expr(theory_newvar(d_tm->get_bool_type(), name, false));
}

// The number is read before the variables are made. If d_fresh is 1, the pair is named .{sv}1 and
// .{sv}1.next and the counter stands at 3 afterwards.
Expr SmtModelManager::new_state_var()
{
  std::string name = ".{sv}" + std::to_string(d_fresh);
  const Term* v = theory_newvar(d_tm->get_bool_type(), name, true);
  Expr c = expr(v), n = expr(theory_next(v));
  // Entering the pair in the graph tables is what makes next and cur work for it in Boolean mode,
  // where no image is computed on demand.
  d_statevars.push_back(c);
  d_next[c] = n;
  d_cur[n] = c;
  return c;
}

bool SmtModelManager::is_state_predicate(const Term* t, bool inputs_allowed) const
{
  auto key = std::make_pair(t, inputs_allowed);
  auto it = d_statepred_memo.find(key);
  if (it != d_statepred_memo.end()) return it->second;
  bool res;
  // In Boolean mode this asks is_statevar, and in theory mode is_statevar asks this method. The
  // two modes exclude each other, so the calls cannot go round in a circle.
  if (d_boolean) {
    Expr e = expr(t);
    res = is_statevar(e) || (inputs_allowed && is_inputvar(e));
  } else {
    res = true;
    each_subterm(t, [&](const Term* s) {
      // Only uninterpreted constants are judged, so a term without them, such as true, passes.
      if (s->get_arity() == 0 && d_tm->is_constant(s->get_symbol()) && !d_state_set.count(s) &&
          !(inputs_allowed && d_input_set.count(s)))
        res = false;
      return res;
    });
  }
  d_statepred_memo[key] = res;
  return res;
}

bool SmtModelManager::is_input_predicate(const Term* t) const
{
  // A listed input is answered at once. Otherwise Boolean mode accepts only input variables, while
  // theory mode accepts a term whose uninterpreted constants are all inputs.
  if (d_input_set.count(t)) return true;
  if (d_boolean) return is_inputvar(expr(t));
  bool res = true;
  each_subterm(t, [&](const Term* s) {
    if (s->get_arity() == 0 && d_tm->is_constant(s->get_symbol()) && !d_input_set.count(s)) res = false;
    return res;
  });
  return res;
}

bool SmtModelManager::dump_smt2(const std::string& file_name)
{
  SmtLib2TermPrinter::TermAnnotations ann;
  std::vector<const Term*> items;
  auto add = [&](const Term* t, const std::string& k, const std::string& v) {
    auto it = ann.find(t);
    if (it == ann.end()) it = ann.insert({t, SmtLib2TermPrinter::Annotations()}).first;
    it->second.push_back({k, v});
    items.push_back(t);
  };
  // The printer is given a pointer to ann, which is still empty here; the entries must all be
  // added before print_terms runs.
  SmtLib2TermPrinter printer(d_tm, nullptr, "", "", true, &ann);
  add(term(d_init), "init", "true");
  add(term(d_trans), "trans", "true");
  if (!d_properties.empty()) add(term(d_properties[0].expr), "invar-property", "0");
  for (std::size_t i = 0; i < theory_statevars.size(); ++i)
    add(theory_statevars[i], "next", printer.to_smtlib(theory_nextstatevars[i]->get_symbol()));
  if (file_name == "-") {
    printer.print_terms(std::cout, items);
    return true;
  }
  std::ofstream out(file_name, std::ios::trunc);
  if (!out) return false;
  printer.print_terms(out, items);
  return true;
}

void SmtModelManager::set_kzeno_time_var(const Term* t)
{
  if (!is_theory_statevar(t)) throw error("time var should be a state variable");
  kzeno_time_var = t;
}

void SmtModelManager::set_kzeno_bound(std::uint64_t index, const Term* bound)
{
  // The index tests come first because the last one reads d_properties at that index.
  if (index >= d_klive.size() || index >= d_properties.size() ||
      d_properties[index].prop_kind != Property::LIVENESS)
    throw error("bad property index");
  KLiveData& k = d_klive[index];
  // setup_klive builds the bound into the relations, so a bound set afterwards would have no
  // effect on them.
  if (k.initialized) throw error("property already initialized, can't set kzeno bound");
  k.bound = bound;
}

SmtModelManager::KLiveData SmtModelManager::get_klive_data(std::size_t index) const
{
  return index < d_klive.size() ? d_klive[index] : KLiveData();
}

// Adds a counter of the steps on which the property fails. With use_kzeno a pulse variable comes
// in between, so that the counter grows only when enough time has passed since the last pulse. The
// relations are strengthened by conjunction and never rebuilt.
void SmtModelManager::setup_klive(std::size_t index, bool use_kzeno, bool fixed_bound)
{
  if (index >= d_klive.size()) throw error("invalid klive property index");
  if (use_kzeno && !d_klive[index].bound) throw error("no kzeno bound for the property");
  if (d_klive[index].initialized) throw error("klive data already initialized for property");
  if (use_kzeno && !kzeno_time_var) throw error("no kzeno time var in the model");
  const Expr prop = d_properties.at(index).expr;
  // The node number of the property keeps the names of different properties apart: for node 12 the
  // counter is .{kz-K}12.
  const std::string number = std::to_string(AigManager::aig_node(prop)->id);
  auto piece = [&](const std::string& p) { return "." + p + number; };
  const Term* live_term = term(AigManager::aig_not(prop));
  KLiveData rec;
  auto conj_init = [&](const Term* t) { d_init = d_aig.aig_and(d_init, expr(t)); };
  auto conj_trans = [&](const Term* t) { d_trans = d_aig.aig_and(d_trans, expr(t)); };
  Expr live = expr(live_term);

  if (use_kzeno) {
    const Term* time = kzeno_time_var;
    const DataType* ttype = time->get_symbol()->get_output_type();
    const Term* T = theory_newvar(ttype, piece("{kz-T}"), true);
    const Term *S = nullptr, *B = nullptr;
    if (!fixed_bound) {
      S = theory_newvar(d_tm->get_bool_type(), piece("{kz-T-set}"), true);
      B = theory_newvar(ttype, piece("{kz-B}"), true);
    }
    std::vector<const Term*> vars;
    TermIdSet seen;
    collect_vars(d_tm, d_klive[index].bound, vars, seen);
    for (const Term* v : vars) {
      if (!is_theory_statevar(v)) throw error("non-state var found in kzeno bound");
      if (v->get_symbol()->get_output_type() == d_tm->get_bool_type()) throw error("Boolean var found in kzeno bound");
    }
    // E says that the snapshot equals the present values, T for the time and one frozen copy for
    // each variable of the bound. H says that the snapshot stays unchanged over the step.
    const Term* E = d_tm->make_equal(time, T);
    const Term* H = d_tm->make_equal(T, theory_next(T));
    std::vector<const Term*> frozen;
    for (const Term* v : vars) {
      const Term* f = theory_newvar(v->get_symbol()->get_output_type(),
                                    ".{kz-" + std::string(v->get_symbol()->name) + "}" + number, true);
      frozen.push_back(f);
      E = d_tm->make_and(E, d_tm->make_equal(v, f));
      H = d_tm->make_and(H, d_tm->make_equal(f, theory_next(f)));
    }
    const Term* bound = d_klive[index].bound;
    // The bound is read over the frozen copies, so it keeps the value it had at the snapshot while
    // the original variables move on.
    if (!vars.empty()) bound = d_tm->substitute(bound, vars, frozen);
    const Term* used = B ? B : bound;
    if (!fixed_bound) {
      // When the bound may grow, holding the snapshot is forced only while S is true, and S is
      // what the record hands out. With a fixed bound H is used directly and S does not exist.
      conj_trans(d_tm->make_or(d_tm->make_not(S), H));
      rec.time_hold = expr(S);
    } else {
      rec.time_hold = expr(H);
    }
    // X asks that the property fails and that time is strictly beyond T + used. With T = 3 and a
    // bound of 2, time 5 is not enough and time 6 is.
    const Term* X = d_tm->make_and(live_term, d_tm->make_not(d_tm->make_leq(time, d_tm->make_plus(T, used))));
    Expr c = new_state_var();
    d_init = d_aig.aig_and(d_init, AigManager::aig_not(c));
    const Term* cn = term(next(c));
    // Must come after T and the frozen copies are made, because the substitution only reaches
    // variables already in the lists.
    const Term* next_e = d_tm->substitute(E, theory_statevars, theory_nextstatevars);
    // The two clauses drive the pulse. If c is false in the next state, the snapshot is held; if
    // it is true, X held in this state and the snapshot is retaken from the next-state values.
    conj_trans(d_tm->make_or(cn, H));
    conj_trans(d_tm->make_or(d_tm->make_not(cn), d_tm->make_and(X, next_e)));
    // From here on the counter counts pulses of c instead of single failures of the property.
    live = c;
    rec.time_copy = T;
    rec.bound_var = B;
    rec.bound = bound;
    rec.live_var = c;
  }

  const Term* K = theory_newvar(d_tm->get_real_type(), piece("{kz-K}"), true);
  const Term* K1 = theory_next(K);
  conj_init(d_tm->make_equal(K, d_tm->make_number(0)));
  const Term* lt = term(live);
  // K steps by one on leaving a state where lt holds and keeps its value otherwise. If lt holds in
  // the first and third states of a run, K reads 0, 1, 1, 2.
  conj_trans(d_tm->make_or(d_tm->make_and(d_tm->make_not(lt), d_tm->make_equal(K1, K)),
                           d_tm->make_and(lt, d_tm->make_equal(K1, d_tm->make_plus(K, d_tm->make_number(1))))));
  rec.counter = K;
  // From now on set_kzeno_bound and a second setup_klive for this index throw, so the counter is
  // added to the relations only once.
  rec.initialized = true;
  d_klive[index] = rec;
}

}  // namespace zolv::ic3
