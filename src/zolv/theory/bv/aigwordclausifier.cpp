// The AIG bit-blaster's word lists, cache, walk, dispatch, leaves and the
// conversion of circuits into clauses.
#include "zolv/theory/bv/aigwordclausifier.h"

#include <cstdio>
#include <new>

#include "zolv/terms/aigcnf.h"

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/termination.h"

namespace zolv {
namespace bv {

// The solver starts with a logger of its own, which set_logger later swaps for the caller's. The
// synthesis flag is kept for convert, where it picks how circuits become clauses.
AigWordClausifier::AigWordClausifier(TermManager* m, bool synthesis)
    : tm(m),
      logger(new Logger()),
      owns_logger(true),
      termination_test(nullptr),
      fp_combination(false),
      logic_synthesis(synthesis),
      next_var(2)
{
  pool.d_next_chunk_size = 1024;
  pool.d_growth = 1.0f;
  pool.d_max_chunk_size = 0;
  typedef AigWordClausifier C;
  // A tag in this table counts as an operator: the walk converts the term's children first and
  // then calls the hook. Tags left out reach call_hook's leaf cases. BV_COMP and EQ share
  // word_equal, and the Boolean connectives have hooks of their own.
  const std::pair<SymbolTag::tag, Hook> table[] = {
      {SymbolTag::BV_NOT, &C::word_not},       {SymbolTag::BV_OR, &C::word_or},
      {SymbolTag::BV_AND, &C::word_and},       {SymbolTag::BV_XOR, &C::word_xor},
      {SymbolTag::BV_LSHR, &C::word_lsr},      {SymbolTag::BV_ASHR, &C::word_asr},
      {SymbolTag::BV_LSHL, &C::word_lsl},      {SymbolTag::BV_ROL, &C::word_rol},
      {SymbolTag::BV_ROR, &C::word_ror},       {SymbolTag::BV_EXTRACT, &C::word_sel},
      {SymbolTag::BV_CONCAT, &C::word_concat}, {SymbolTag::BV_ZEXT, &C::word_zext},
      {SymbolTag::BV_SEXT, &C::word_sext},     {SymbolTag::BV_NEG, &C::word_neg},
      {SymbolTag::BV_ADD, &C::word_add},       {SymbolTag::BV_SUB, &C::word_sub},
      {SymbolTag::BV_MUL, &C::word_mul},       {SymbolTag::BV_SDIV, &C::word_sdiv},
      {SymbolTag::BV_SREM, &C::word_srem},     {SymbolTag::BV_UDIV, &C::word_udiv},
      {SymbolTag::BV_UREM, &C::word_urem},     {SymbolTag::BV_ULT, &C::word_ult},
      {SymbolTag::BV_ULE, &C::word_ule},       {SymbolTag::BV_SLT, &C::word_slt},
      {SymbolTag::BV_SLE, &C::word_sle},       {SymbolTag::BV_COMP, &C::word_equal},
      {SymbolTag::EQ, &C::word_equal},         {SymbolTag::NOT, &C::bool_not},
      {SymbolTag::AND, &C::bool_and},          {SymbolTag::OR, &C::bool_or},
      {SymbolTag::IFF, &C::bool_iff},
  };
  for (const auto& [tag, hook] : table) register_hook(tag, hook);
}

AigWordClausifier::~AigWordClausifier()
{
  // The cache owns its lists, and they live in pool cells, so each needs its destructor run
  // through release_AigList.
  for (auto it = cache.begin(); it != cache.end(); ++it) release_AigList(it->second);
  if (owns_logger) delete logger;
}

void AigWordClausifier::set_logger(Logger* l)
{
  // The logger passed in stays the caller's. Clearing owns_logger keeps both the destructor and a
  // later set_logger from deleting it.
  if (owns_logger) delete logger;
  logger = l;
  owns_logger = false;
}

void AigWordClausifier::set_termination_test(const TerminationTest* test) { termination_test = test; }

Logger& AigWordClausifier::log(int level)
{
  Logger& l = (*logger)("BV");
  l << loglevel(level);
  // The prefix is written under the same conditions that let the message through, so a muted
  // message costs no prefix.
  if (level >= 0 && logger->verbosity() >= level && logger->section_enabled("BV")) l << "BV:AIG Word clausifier - ";
  return l;
}

// Builds "c ? t : e" from and-gates and negations as not(not(c and t) and not(not c and e)). With
// c = 1, t = 0, e = 1 both halves are 0, so the result is not(1 and 1) = 0, which is t.
AigManager::Lit AigWordClausifier::aig_ite(AigManager::Lit c, AigManager::Lit t, AigManager::Lit e)
{
  AigManager::Lit else_part = aig_manager.aig_and(AigManager::aig_not(c), e);
  AigManager::Lit then_part = aig_manager.aig_and(c, t);
  return AigManager::aig_not(
      aig_manager.aig_and(AigManager::aig_not(else_part), AigManager::aig_not(then_part)));
}

// ---------------------------------------------------------------------------
// Lists and cache

AigWordClausifier::AigList* AigWordClausifier::new_AigList(std::size_t n)
{
  // The pool hands out raw cells and the list is constructed in place. If that construction
  // throws, the cell must go back to the pool or it would be lost.
  void* cell = pool.allocate();
  try {
    return new (cell) AigList(n, 0);
  } catch (...) {
    pool.release(cell);
    throw;
  }
}

// The copy belongs to the caller until add_to_cache takes it over.
AigWordClausifier::AigList* AigWordClausifier::new_AigList(const AigList& v)
{
  AigList* l = new_AigList(v.size());
  std::copy(v.begin(), v.end(), l->begin());
  return l;
}

void AigWordClausifier::release_AigList(AigList* l)
{
  // The counterpart of the placement new in new_AigList: the destructor frees the vector's own
  // storage, then the cell returns to the pool. Plain delete would be wrong here.
  l->~AigList();
  pool.release(l);
}

std::size_t AigWordClausifier::pool_blocks() const
{
  std::size_t n = 0;
  for (auto* c = pool.d_chunks; c; c = c->next) ++n;
  return n;
}

// Takes ownership of l. The term goes on the trail at each call, even when it only replaces a
// list, so a term can stand there more than once; retract_upto copes with that.
void AigWordClausifier::add_to_cache(const Term* t, AigList* l)
{
  auto it = cache.find(t);
  if (it != cache.end()) {
    // Storing the same list again must not release it, or the cache would keep a dangling pointer.
    if (it->second != l) release_AigList(it->second);
    it->second = l;
  } else {
    cache[t] = l;
  }
  cache_trail.push_back(t);
}

// Returns null for an uncached term. The list stays the cache's own, so the pointer is good only
// until the term is retracted or its list replaced.
AigWordClausifier::AigList* AigWordClausifier::lookup(const Term* t) const
{
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

bool AigWordClausifier::is_cached(const Term* t) { return lookup(t) != nullptr; }

// Undoes caching from the newest entry back to t, t included. With the trail a, b, c, retracting
// up to b drops c and b and keeps a. A null t, or one that is not on the trail, empties the trail.
void AigWordClausifier::retract_upto(const Term* t)
{
  while (!cache_trail.empty()) {
    const Term* last = cache_trail.back();
    cache_trail.pop_back();
    auto it = cache.find(last);
    // An entry may have no list: an earlier duplicate already released it, or the walk put the
    // root on the trail and threw before converting it.
    if (it != cache.end()) {
      release_AigList(it->second);
      cache.erase(it);
    }
    if (t && last == t) return;
  }
}

bool AigWordClausifier::is_terminal(const Term* t) { return is_terminal_term(tm, t); }

// The circuits of floating-point terms are not built here yet, so the
// floating-point leaves stay unsupported whatever the flag says (a fresh
// word for them would leave their bits unconstrained).

bool AigWordClausifier::get_new_fp_terms(std::vector<const Term*>& out)
{
  // When there is nothing to report, out is left as it was.
  if (new_fp_terms.empty()) return false;
  // The swap moves the terms out without copying; the clear then drops whatever the caller had in
  // out, so the next call reports only terms added since.
  out.swap(new_fp_terms);
  new_fp_terms.clear();
  return true;
}

std::string AigWordClausifier::list_text(const AigList& l) const
{
  std::string s = "[";
  // Bit 0 is the lowest bit, so counting down prints the word with its highest bit first.
  for (std::size_t i = l.size(); i-- > 0;) {
    s += ' ';
    s += l[i] ? std::to_string(AigManager::aig_node(l[i])->id) : "<NULL>";
    s += ",";
  }
  return s + " ]";
}

// ---------------------------------------------------------------------------
// Walk and conversion

AigManager::Lit AigWordClausifier::bit_blast(const Term* root)
{
  // Walks the term bottom-up with an explicit stack, so deeply nested terms do not exhaust the
  // call stack. The trail's size is kept to tell at the end whether this call added entries.
  const std::size_t trail_size = cache_trail.size();
  // Putting the root ahead of its subterms lets retract_upto(root) drop them along with it.
  // Converting root over x and y gives the trail root, x, y, root, and the last entry is removed
  // below.
  if (!is_cached(root)) cache_trail.push_back(root);
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    const bool cached = is_cached(t);
    if (logs(4)) log(4) << "considering " << t << " s:" << cached << endlog;
    // A subterm shared by several parents can be on the stack more than once; later copies find it
    // cached and are dropped.
    if (cached) {
      stack.pop_back();
      continue;
    }
    SymbolTag::tag tag = tm->get_tag(t->get_symbol());
    std::size_t i = static_cast<std::size_t>(tag);
    const bool hooked = tag >= 0 && i < hooks.size() && hooks[i];
    // An operator stays on the stack until its children are cached, then is met again and
    // converted. A term without a hook is not descended into, whatever arguments it has.
    if (hooked && t->get_arity() > 0) {
      bool pushed = false;
      for (std::uint64_t k = 0; k < t->get_arity(); ++k)
        if (!is_cached(t->get_child(k))) {
          stack.push_back(t->get_child(k));
          pushed = true;
        }
      if (pushed) continue;
    }
    stack.pop_back();
    // The hook must cache a list for t or throw. Otherwise a parent would push t again without
    // end, and the lookup of the root below would dereference null.
    call_hook(t, tag);
  }
  // The root stands on the trail before its subterms; its second entry,
  // made when it was cached, goes.
  if (cache_trail.size() > trail_size && cache_trail.back() == root && cache_trail.size() > trail_size + 1)
    cache_trail.pop_back();
  // Gives bit 0 only, which is the whole value of a Boolean term. The other bits of a word are
  // read through lookup.
  return (*lookup(root))[0];
}

AigClauseSink AigWordClausifier::clause_sink(ClauseSink* sink)
{
  // The sinks share node_lits, so a node converted by an earlier call keeps its literal. With a
  // backtrack point open, new entries are also noted in the innermost list. The sink points into
  // that list, so it must not outlive the point.
  return AigClauseSink(tm, sink, &node_lits, backtrack_lists.empty() ? nullptr : &backtrack_lists.back());
}

int AigClauseSink::give(std::uint64_t node)
{
  // One chosen node can be given a literal fixed beforehand through pre_node and pre_lit; other
  // nodes get a new atom from the sink.
  BvLit l = pre_lit != l_undef && node == pre_node ? pre_lit : sink->new_atom();
  (*node_lits)[node] = l;
  // The record lets pop_backtrack_point forget this node's literal. Nodes given outside any
  // backtrack point are not recorded and keep theirs.
  if (backtrack) backtrack->push_back(node);
  return l.value();
}

void AigClauseSink::emit(const std::vector<int>& clause)
{
  sink->d_clause.clear();
  for (int l : clause) sink->d_clause.push_back(BvLit(l));
  sink->add_clause();
}

BvLit AigWordClausifier::convert(AigManager::Lit a, AigClauseSink& cs)
{
  if (logic_synthesis) {
    aig_manager.aig2cnf_ls(a, cs);
    d_last_cut_limit = cs.cut_limit;
    d_last_max_cuts = cs.max_cuts;
  } else {
    aig_manager.aig2cnf_tseitin(a, cs);
  }
  return cs.root;
}

BvLit AigWordClausifier::bit_blast(const Term* t, ClauseSink* sink)
{
  const AigManager::Lit a = bit_blast(t);
  AigClauseSink cs = clause_sink(sink);
  // A circuit that folded to a constant needs no clauses, and the sink is not asked for a proxy.
  if (a == aig_manager.aig_true()) return l_true;
  if (a == aig_manager.aig_false()) return l_false;
  BvLit proxy = l_undef, remembered = l_undef;
  if (sink->get_proxy(t, &proxy)) {
    // The lowest bit of an AIG literal is its sign; clearing it gives the node, which is the key
    // of node_lits.
    const std::uint64_t n = a & ~std::uint64_t(1);
    // A node without a literal can take the proxy directly, which saves the linking clauses. If a
    // is the negation of node n and the proxy is 7, n gets -7, so that a itself reads as 7.
    if (!cs.lit(n)) {
      cs.pre_node = n;
      cs.pre_lit = AigManager::aig_is_negated(a) ? -proxy : proxy;
    } else {
      // The node already has a literal that other clauses may use, so the proxy cannot replace it
      // and is tied to it after the conversion.
      remembered = proxy;
    }
  }
  if (logs(4)) log(4) << "bit blasting term: " << t->get_id() << endlog;
  const BvLit r = convert(a, cs);
  if (remembered == l_undef) return r;
  // The two clauses state that r and the proxy imply each other, so returning the proxy is as good
  // as returning r.
  sink->clause(-r, remembered);
  sink->clause(-remembered, r);
  return remembered;
}

AigWordClausifier::Lit AigWordClausifier::spelled_iff(Lit x, Lit y)
{
  // True when both bits are 1 or both are 0. For x = 1, y = 0 both inner ands are 0, giving not(1
  // and 1) = 0; for x = y = 0 the second is 1, giving not(1 and 0) = 1.
  return AigManager::aig_not(aig_manager.aig_and(AigManager::aig_not(aig_manager.aig_and(x, y)),
                                                 AigManager::aig_not(aig_manager.aig_and(AigManager::aig_not(x),
                                                                                         AigManager::aig_not(y)))));
}

// Makes lit equivalent to the equality of a and b, converting either side first if it has no
// circuit yet.
bool AigWordClausifier::bit_blast_theory_eq(BvLit lit, const Term* a, const Term* b, ClauseSink* sink)
{
  if (!is_cached(a)) bit_blast(a);
  if (!is_cached(b)) bit_blast(b);
  const AigList& x = *lookup(a);
  const AigList& y = *lookup(b);
  Lit e = aig_manager.aig_true();
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) e = aig_manager.aig_and(e, spelled_iff(x[i], y[i]));
  // The words can never be equal. No clause is added for lit here; the false result tells the
  // caller so.
  if (e == aig_manager.aig_false()) return false;
  // The words are equal whatever their variables are, so lit is asserted: with l_false as the
  // other literal the clause amounts to lit alone.
  if (e == aig_manager.aig_true()) {
    sink->clause(lit, l_false);
    return true;
  }
  AigClauseSink cs = clause_sink(sink);
  const std::uint64_t n = e & ~std::uint64_t(1);
  // As with a proxy, lit becomes the literal of the equality's node when that is still free, its
  // sign turned if e is negated. Otherwise the two clauses at the end link lit to the existing
  // literal.
  if (!cs.lit(n)) {
    cs.pre_node = n;
    cs.pre_lit = AigManager::aig_is_negated(e) ? -lit : lit;
    convert(e, cs);
    return true;
  }
  const BvLit r = convert(e, cs);
  sink->clause(-r, lit);
  sink->clause(-lit, r);
  return true;
}

bool AigWordClausifier::make_bits(const Term* t, BvLits& out, ClauseSink* sink)
{
  AigList* l = lookup(t);
  if (!l) throw error("make_bits of a term without circuit: ") << t->to_shallow_str();
  // Gives t's bits literals of their own: a fresh word is forced equal to t's circuit, and out
  // receives the fresh word's literals, lowest bit first. The term must have been converted
  // before.
  AigList fresh = fresh_word(l->size());
  const Lit q = word_equal(fresh, *l)[0];
  if (q != aig_manager.aig_true()) {
    AigClauseSink cs = clause_sink(sink);
    if (q == aig_manager.aig_false()) {
      // An equality that can never hold becomes a clause with no true literal, which makes the
      // clause set unsatisfiable.
      sink->clause(l_false, l_false);
    } else {
      sink->clause(convert(q, cs), l_false);
    }
  }
  out.assign(fresh.size(), l_undef);
  AigClauseSink cs = clause_sink(sink);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    // A fresh bit that the equality did not reach (its circuit folded) gets
    // its literal here.
    int v = cs.lit(fresh[i] & ~std::uint64_t(1));
    if (!v) v = cs.give(fresh[i] & ~std::uint64_t(1));
    out[i] = BvLit(AigManager::aig_is_negated(fresh[i]) ? -v : v);
  }
  return true;
}

bool AigWordClausifier::get_bits(const Term* t, BvLits& out)
{
  SymbolTag::tag tag = tm->get_tag(t->get_symbol());
  std::size_t i = static_cast<std::size_t>(tag);
  // Terms with a hook are refused even when they have a circuit; bits are handed out only for
  // cached leaves.
  if (tag >= 0 && i < hooks.size() && hooks[i]) return false;
  AigList* l = lookup(t);
  if (!l) return false;
  // A bit whose node has no literal yet stays l_undef, since this method creates none. A true
  // result therefore does not promise that every bit is defined.
  out.assign(l->size(), l_undef);
  for (std::size_t k = 0; k < l->size(); ++k) {
    const Lit h = (*l)[k];
    auto it = node_lits.find(h & ~std::uint64_t(1));
    if (it != node_lits.end())
      out[k] = AigManager::aig_is_negated(h) ? -it->second : it->second;
    else if (h == aig_manager.aig_false())
      out[k] = l_false;
    else if (h == aig_manager.aig_true())
      out[k] = l_true;
  }
  return true;
}

void AigWordClausifier::notify_interface_term(const Term* t, ClauseSink*)
{
  // Builds the circuit only; no clauses are added at this point.
  if (!is_cached(t)) bit_blast(t);
}

void AigWordClausifier::push_backtrack_point() { backtrack_lists.emplace_back(); }

void AigWordClausifier::pop_backtrack_point()
{
  if (backtrack_lists.empty()) return;
  // Literals given since the matching push are forgotten, so a later conversion asks the sink for
  // new atoms. The circuits and the term cache stay as they are.
  for (std::uint64_t n : backtrack_lists.back()) node_lits.erase(n);
  backtrack_lists.pop_back();
}

// ---------------------------------------------------------------------------
// Dispatch

void AigWordClausifier::register_hook(int tag, Hook h)
{
  std::size_t i = static_cast<std::size_t>(tag);
  // The table grows to reach the tag, with null for the gaps, which the lookups read as "no hook".
  // Registering a tag again replaces its hook. The tag must not be negative.
  if (hooks.size() <= i) hooks.resize(i + 1, nullptr);
  hooks[i] = h;
}

void AigWordClausifier::call_hook(const Term* t, SymbolTag::tag tag)
{
  // Polled once per converted term, so a long walk can be interrupted between terms.
  if (termination_test) (*termination_test)();
  if (logs(3)) log(3) << "calling a hook for " << t << endlog;
  std::size_t i = static_cast<std::size_t>(tag);
  if (tag >= 0 && i < hooks.size() && hooks[i]) {
    (this->*hooks[i])(t);
    return;
  }
  if (logs(1)) log(1) << "no hook for " << t << endlog;
  const Symbol* s = t->get_symbol();
  const DataType* type = s->get_output_type();
  // Numbers are tested ahead of the fresh-bit cases below, so that they get the bits of their
  // value and not unconstrained ones.
  if (tm->is_number(s, nullptr)) {
    word_constant(t);
    return;
  }
  if (tag == SymbolTag::TRUE || tag == SymbolTag::FALSE) {
    AigList* l = new_AigList(1);
    (*l)[0] = tag == SymbolTag::TRUE ? aig_manager.aig_true() : aig_manager.aig_false();
    add_to_cache(t, l);
    return;
  }
  // Only opaque leaves may become fresh bits: an operator term without a
  // circuit (a conversion from another theory, say) would lose its meaning.
  if ((tm->is_bv_type(type, nullptr) || type == tm->get_bool_type()) && is_terminal(t)) {
    generic_variable(t);
    return;
  }
  // Floating-point terms inside bit-vector terms: fresh words, whose bits
  // the floating-point side constrains through the combination.
  if (fp_combination && tm->is_fp_type(type, nullptr, nullptr)) {
    fp_variable(t);
    return;
  }
  if (fp_combination && tm->is_fprounding_type(type)) {
    fp_rounding_variable(t);
    return;
  }
  if (logs(1)) {
    log(1) << "Trying to bitblast the unsuported term " << t << " type:" << type->to_str() << " symbol:" << s->name
           << " number:" << tm->is_number(s, nullptr) << " function:" << tm->is_function_type(type)
           << " bv:" << tm->is_bv_type(type, nullptr) << " bool:" << (type == tm->get_bool_type()) << endlog;
    std::fflush(stdout);
  }
  // The operations that read the word would find none: refuse the term.
  fail(t);
}

void AigWordClausifier::fail(const Term* t) { throw error("not supported! ") << t->to_shallow_str(); }

// ---------------------------------------------------------------------------
// Leaves

AigWordClausifier::AigList AigWordClausifier::fresh_word(std::size_t n)
{
  AigList w(n);
  // Each bit takes the next variable number, so words do not share variables. With next_var at 10,
  // a word of three bits takes 10, 11 and 12 and leaves 13.
  for (std::size_t i = 0; i < n; ++i) w[i] = aig_manager.aig_var(next_var++);
  return w;
}

void AigWordClausifier::word_constant(const Term* t)
{
  QNumber v;
  tm->is_number(t->get_symbol(), &v);
  const DataType* type = t->get_symbol()->get_output_type();
  unsigned long n = 1, e = 0, s = 0;
  // A floating-point constant has its exponent and significand widths plus one sign bit: e = 8 and
  // s = 23 give 32 bits.
  if (!tm->is_bv_type(type, &n) && tm->is_fp_type(type, &e, &s)) n = e + s + 1;
  AigList* l = new_AigList(n);
  // Bit i of the value goes to position i, lowest first: 6 in four bits becomes false, true, true,
  // false.
  for (unsigned long i = 0; i < n; ++i) (*l)[i] = BVNumber::test_bit(v, i) ? aig_manager.aig_true() : aig_manager.aig_false();
  if (logs(3)) {
    log(3) << "word_constant " << t << endlog;
    log(3) << "Constant " << t << ": " << list_text(*l) << endlog;
  }
  add_to_cache(t, l);
}

void AigWordClausifier::generic_variable(const Term* t)
{
  if (tm->is_bv_type(t->get_symbol()->get_output_type(), nullptr)) {
    word_variable(t);
    return;
  }
  if (logs(3)) log(3) << "generic variable " << t << endlog;
  // A Boolean leaf is a word of one fresh bit.
  add_to_cache(t, new_AigList(fresh_word(1)));
}

void AigWordClausifier::word_variable(const Term* t)
{
  if (logs(3)) log(3) << "word_variable " << t << endlog;
  unsigned long n = 1;
  tm->is_bv_type(t->get_symbol()->get_output_type(), &n);
  add_to_cache(t, new_AigList(fresh_word(n)));
}

void AigWordClausifier::fp_variable(const Term* t)
{
  unsigned long e = 0, s = 0;
  tm->is_fp_type(t->get_symbol()->get_output_type(), &e, &s);
  AigList* l = new_AigList(fresh_word(e + s + 1));
  // Queued for get_new_fp_terms, through which the combination learns of the word it has to
  // constrain.
  new_fp_terms.push_back(t);
  add_to_cache(t, l);
}

// A rounding-mode variable is reported with the floating-point terms, so
// that the combination ties its three bits to the floating-point solver's
// mode of the same term (which keeps them to the five codes).
void AigWordClausifier::fp_rounding_variable(const Term* t)
{
  const Symbol* s = t->get_symbol();
  int code = rounding_mode_code(tm, s);
  // A fixed rounding mode gets the constant bits of its code and is not reported, as nothing about
  // it is left open. A negative code means the mode is a variable.
  if (code >= 0) {
    add_to_cache(t, new_AigList(fp_rounding(code)));
    return;
  }
  AigList* l = new_AigList(fresh_word(3));
  new_fp_terms.push_back(t);
  add_to_cache(t, l);
}

}  // namespace bv
}  // namespace zolv
