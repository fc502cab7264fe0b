// The direct bit-blaster's structure: the list pool, the cache with its
// trail, the dispatch by operator tag, the leaves and backtracking.
#include "zolv/theory/bv/wordclausifier.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/termination.h"

namespace zolv {
namespace bv {

// Turns terms into lists of literals, one per bit, and emits through a sink the clauses that tie
// them together. bit_blast walks a term bottom up with an explicit stack, and call_hook picks the
// operator's handler or else makes a constant, fresh leaf bits or an error. store enters a result
// in the cache and on the trail together, and handlers read their operands from that cache, so
// children must come before parents. Nested two-argument additions are flattened into one sum
// instead. retract_upto undoes the trail from its end, without telling the sink.
WordClausifier::WordClausifier(TermManager* tm)
    : d_tm(tm),
      d_logger(new Logger()),
      d_owns_logger(true),
      d_termination(nullptr),
      d_fp_combination(false)
{
  d_pool.d_next_chunk_size = 1024;
  d_pool.d_growth = 1.0f;
  d_pool.d_max_chunk_size = 0;
  // A tag without an entry here falls through in call_hook to the constant, leaf or refusal cases.
  // The two floating-point conversions are absent because the combination starts switched off;
  // set_fp_combination adds them.
  register_hook(SymbolTag::TRUE, &WordClausifier::bool_true);
  register_hook(SymbolTag::FALSE, &WordClausifier::bool_false);
  register_hook(SymbolTag::AND, &WordClausifier::bool_and);
  register_hook(SymbolTag::OR, &WordClausifier::bool_or);
  register_hook(SymbolTag::NOT, &WordClausifier::bool_not);
  register_hook(SymbolTag::IFF, &WordClausifier::bool_iff);
  register_hook(SymbolTag::EQ, &WordClausifier::word_equal);
  register_hook(SymbolTag::BV_CONCAT, &WordClausifier::word_concat);
  register_hook(SymbolTag::BV_EXTRACT, &WordClausifier::word_sel);
  register_hook(SymbolTag::BV_NOT, &WordClausifier::word_not);
  register_hook(SymbolTag::BV_AND, &WordClausifier::word_and);
  register_hook(SymbolTag::BV_OR, &WordClausifier::word_or);
  register_hook(SymbolTag::BV_XOR, &WordClausifier::word_xor);
  register_hook(SymbolTag::BV_ULT, &WordClausifier::word_ult);
  register_hook(SymbolTag::BV_SLT, &WordClausifier::word_slt);
  register_hook(SymbolTag::BV_ULE, &WordClausifier::word_ule);
  register_hook(SymbolTag::BV_SLE, &WordClausifier::word_sle);
  register_hook(SymbolTag::BV_COMP, &WordClausifier::word_equal_noproxy);
  register_hook(SymbolTag::BV_NEG, &WordClausifier::word_neg);
  register_hook(SymbolTag::BV_ADD, &WordClausifier::word_add);
  register_hook(SymbolTag::BV_SUB, &WordClausifier::word_sub);
  register_hook(SymbolTag::BV_MUL, &WordClausifier::word_mul);
  register_hook(SymbolTag::BV_UDIV, &WordClausifier::word_udiv);
  register_hook(SymbolTag::BV_SDIV, &WordClausifier::word_sdiv);
  register_hook(SymbolTag::BV_UREM, &WordClausifier::word_urem);
  register_hook(SymbolTag::BV_SREM, &WordClausifier::word_srem);
  register_hook(SymbolTag::BV_LSHL, &WordClausifier::word_lsl);
  register_hook(SymbolTag::BV_LSHR, &WordClausifier::word_lsr);
  register_hook(SymbolTag::BV_ASHR, &WordClausifier::word_asr);
  register_hook(SymbolTag::BV_ROL, &WordClausifier::word_rol);
  register_hook(SymbolTag::BV_ROR, &WordClausifier::word_ror);
  register_hook(SymbolTag::BV_ZEXT, &WordClausifier::word_zext);
  register_hook(SymbolTag::BV_SEXT, &WordClausifier::word_sext);
}

WordClausifier::~WordClausifier()
{
  // The lists were built by placement new in pool cells, so their destructors have to be called by
  // hand while the pool still exists.
  for (auto it = d_cache.begin(); it != d_cache.end(); ++it) release(it->second);
  if (d_owns_logger) delete d_logger;
}

void WordClausifier::set_logger(Logger* logger)
{
  // An owned logger is replaced by a borrowed one, which the destructor then leaves alone.
  if (d_owns_logger) delete d_logger;
  d_logger = logger;
  d_owns_logger = false;
}

void WordClausifier::set_termination_test(const TerminationTest* test) { d_termination = test; }

Logger& WordClausifier::log(int level)
{
  Logger& l = (*d_logger)("BV");
  l << loglevel(level);
  if (level >= 0 && d_logger->verbosity() >= level && d_logger->section_enabled("BV"))
    l << "BV:Word clausifier - ";
  return l;
}

// ---------------------------------------------------------------------------
// Lists, cache and trail

WordClausifier::BvLitList* WordClausifier::new_BvLitList(std::size_t n)
{
  void* cell = d_pool.allocate();
  BvLitList* l;
  try {
    l = new (cell) BvLitList();
    l->lits.assign(n, l_undef);
  } catch (...) {
    // The list never reached a caller, so its cell has to go back to the pool here.
    d_pool.release(cell);
    throw;
  }
  return l;
}

WordClausifier::BvLitList* WordClausifier::new_BvLitList(const BvLits& lits)
{
  BvLitList* l = new_BvLitList(0);
  try {
    l->lits = lits;
  } catch (...) {
    release(l);
    throw;
  }
  return l;
}

// Placement new has no matching delete: the destructor call frees the vector inside, and the pool
// then takes back the bare cell. No cache entry may still point at the list.
void WordClausifier::release(BvLitList* l)
{
  l->~BvLitList();
  d_pool.release(l);
}

// Takes over l, even on failure, when it is released before the exception goes on. The trail entry
// is made first and taken back if the cache insertion throws, so no cached term is missing from
// the trail. t must not be cached yet, since an older list would be overwritten without being
// released.
void WordClausifier::store(const Term* t, BvLitList* l)
{
  try {
    d_trail.push_back(t);
  } catch (...) {
    release(l);
    throw;
  }
  try {
    d_cache[t] = l;
  } catch (...) {
    d_trail.pop_back();
    release(l);
    throw;
  }
  if (logs(4)) log(4) << "bits of " << t << ": " << l->lits << endlog;
}

WordClausifier::BvLitList* WordClausifier::lookup(const Term* t) const
{
  auto it = d_cache.find(t);
  return it == d_cache.end() ? nullptr : it->second;
}

// The reference points into the cached list and holds only until the term is retracted. An operand
// without bits raises an error that names it, so a handler never works on a missing word.
const BvLits& WordClausifier::arg_bits(const Term* t, std::size_t i) const
{
  const Term* a = t->get_child(i);
  BvLitList* l = lookup(a);
  if (!l) throw error("not supported! ") << a->to_shallow_str();
  return l->lits;
}

// The widths of the types are read off directly; a floating-point type adds one bit to its two
// fields, so e = 8 and s = 23 give 32. Whatever is left, such as a Boolean, counts as one bit.
unsigned long WordClausifier::width_of(const DataType* type) const
{
  unsigned long w = 0, e = 0, s = 0;
  if (d_tm->is_bv_type(type, &w)) return w;
  if (d_tm->is_fp_type(type, &e, &s)) return e + s + 1;
  if (d_tm->is_fprounding_type(type)) return 3;
  return 1;
}

bool WordClausifier::is_cached(const Term* t) { return lookup(t) != nullptr; }

// Hands out a copy, so the caller's bits survive a later retraction; out is left alone when the
// term has no bits.
bool WordClausifier::get_bits(const Term* t, BvLits& out)
{
  BvLitList* l = lookup(t);
  if (!l) return false;
  out = l->lits;
  return true;
}

// ---------------------------------------------------------------------------
// Dispatch

void WordClausifier::register_hook(int tag, Hook handler)
{
  // The tag is the index into the table, which grows on demand: tag 40 on an empty table makes 41
  // slots, the others null. Registering again replaces the handler, and a null one removes it.
  std::size_t i = static_cast<std::size_t>(tag);
  if (d_hooks.size() <= i) d_hooks.resize(i + 1, nullptr);
  d_hooks[i] = handler;
}

// Gives bits to root and to every sub-term its handlers need, and returns bit 0, which for a
// Boolean is its whole value. An explicit stack is used, so deep terms do not exhaust the call
// stack.
BvLit WordClausifier::bit_blast(const Term* root, ClauseSink* sink)
{
  std::vector<const Term*> stack, addends;
  stack.push_back(root);
  std::size_t mark;
  if (!is_cached(root)) {
    // The root goes on the trail ahead of its sub-terms. For a root r over leaves x and y the
    // trail grows to r, y, x, r; the last entry is dropped below, and retract_upto(r) then removes
    // x, y and r together.
    d_trail.push_back(root);
    mark = d_trail.size();
  } else {
    // A cached root adds nothing to the trail, so the size still equals mark at the end and no
    // entry is dropped.
    mark = d_trail.size();
  }
  while (!stack.empty()) {
    const Term* t = stack.back();
    // A term shared by several parents can be on the stack more than once; later copies are
    // dropped here.
    if (is_cached(t)) {
      if (logs(4)) log(4) << "considering " << t << " s:" << 1 << endlog;
      stack.pop_back();
      continue;
    }
    if (logs(4)) log(4) << "considering " << t << " s:" << 0 << endlog;
    int tag = d_tm->get_tag(t->get_symbol());
    if (tag == SymbolTag::BV_ADD && t->get_arity() == 2) {
      // Addends blasted meanwhile may have taken inner additions into their
      // own sums: the addends are read again on every visit.
      addends.clear();
      sum_addends(t, addends);
      std::size_t before = stack.size();
      for (const Term* a : addends)
        if (!is_cached(a)) stack.push_back(a);
      // t stays on the stack below its missing addends and is visited again once they have bits.
      if (stack.size() != before) continue;
      stack.pop_back();
      // The sum path bypasses call_hook, so it has to run the termination test itself.
      if (d_termination) (*d_termination)();
      word_sum(sink, t, addends);
      continue;
    }
    // Children are blasted only for operators with a handler. A term without one is treated as a
    // leaf, so the arguments of an uninterpreted application get no bits through it.
    if (has_hook(tag) && t->get_arity() > 0) {
      std::size_t before = stack.size();
      for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i)
        if (!is_cached(t->get_child(i))) stack.push_back(t->get_child(i));
      if (stack.size() != before) continue;
    }
    stack.pop_back();
    call_hook(sink, t, tag);
  }
  // The root's handler appended it a second time; its first entry, before
  // its sub-terms, is the one backtracking stops at.
  if (d_trail.size() > mark) d_trail.pop_back();
  return lookup(root)->lits[0];
}

// Collects the operands of a tree of additions: a + (b + c) gives a, b and c. Repeated operands
// are kept, as each one counts in the sum.
void WordClausifier::sum_addends(const Term* t, std::vector<const Term*>& out)
{
  std::vector<const Term*> stack{t};
  std::unordered_set<const Term*> expanded{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    for (std::uint64_t i = 0; i < 2; ++i) {
      const Term* c = u->get_child(i);
      // An inner addition is opened only if it has no bits, was not folded into an earlier sum and
      // was not opened before in this walk. In (x + y) + (x + y) the second occurrence therefore
      // becomes an addend; once it is blasted, the next visit finds both occurrences cached and
      // adds that word twice.
      bool inner = d_tm->get_tag(c->get_symbol()) == SymbolTag::BV_ADD && c->get_arity() == 2 && !is_cached(c) &&
                   !d_sum_inner.count(c) && expanded.insert(c).second;
      if (inner)
        stack.push_back(c);
      else
        out.push_back(c);
    }
  }
}

void WordClausifier::word_sum(ClauseSink* sink, const Term* t, std::vector<const Term*>& addends)
{
  if (logs(3)) log(3) << "word_sum of " << static_cast<unsigned long>(addends.size()) << " B.." << t << endlog;
  // Addition does not depend on order, so sorting by id gives a + (b + c) and (a + b) + c the same
  // key, and the second can reuse the first one's bits.
  std::sort(addends.begin(), addends.end(), [](const Term* a, const Term* b) { return a->id < b->id; });
  std::vector<std::uint64_t> key;
  key.reserve(addends.size());
  for (const Term* a : addends) key.push_back(a->id);
  auto it = d_sums.find(key);
  if (it != d_sums.end() && it->second != t) {
    // d_sums can outlast a partial retraction, so the recorded term may have lost its bits; the
    // sum is then built anew.
    if (BvLitList* l = lookup(it->second)) {
      // The literals are copied into a list of their own, because each cache entry is released
      // separately and a shared list would be released twice.
      store(t, new_BvLitList(l->lits));
      return;
    }
  }
  // A copy, because the running sum is overwritten below and the first addend's cached bits must
  // stay as they are. With n addends, n - 1 adders follow.
  BvLits acc = lookup(addends[0])->lits;
  for (std::size_t i = 1; i < addends.size(); ++i) word_add(sink, acc, acc, lookup(addends[i])->lits);
  store(t, new_BvLitList(acc));
  d_sums[key] = t;
  // The inner additions stay unblasted: a later sum takes them as addends
  // rather than folding them again.
  std::vector<const Term*> stack{t};
  while (!stack.empty()) {
    const Term* u = stack.back();
    stack.pop_back();
    for (std::uint64_t i = 0; i < 2; ++i) {
      const Term* c = u->get_child(i);
      if (d_tm->get_tag(c->get_symbol()) == SymbolTag::BV_ADD && c->get_arity() == 2 && !is_cached(c) &&
          d_sum_inner.insert(c).second)
        stack.push_back(c);
    }
  }
}

// The order of the cases matters: a handler comes first, then numerals, then leaves, so that a
// numeral is not given fresh bits, which could take any value.
void WordClausifier::call_hook(ClauseSink* sink, const Term* t, int tag)
{
  if (d_termination) (*d_termination)();
  if (logs(3)) log(3) << "calling a hook for " << t << endlog;
  if (has_hook(tag)) {
    (this->*d_hooks[static_cast<std::size_t>(tag)])(sink, t);
    return;
  }
  if (logs(1)) log(1) << "no hook for " << t << endlog;
  const Symbol* s = t->get_symbol();
  const DataType* type = s->get_output_type();
  if (d_tm->is_number(s, nullptr)) {
    word_constant(sink, t);
    return;
  }
  // Only opaque leaves may become fresh bits: a conversion without its
  // circuit (FP_TO_BV while the combination is off) would lose its meaning.
  if ((d_tm->is_bv_type(type, nullptr) || type == d_tm->get_bool_type()) && is_terminal(t)) {
    generic_variable(sink, t);
    return;
  }
  // Floating-point and rounding-mode terms get bits only while the combination is on; otherwise
  // they are refused below.
  if (d_fp_combination && d_tm->is_fp_type(type, nullptr, nullptr)) {
    fp_variable(sink, t);
    return;
  }
  if (d_fp_combination && d_tm->is_fprounding_type(type)) {
    fp_rounding_variable(sink, t);
    return;
  }
  unsupported(t);
}

void WordClausifier::unsupported(const Term* t)
{
  const Symbol* s = t->get_symbol();
  const DataType* type = s->get_output_type();
  if (logs(1)) {
    log(1) << "Trying to bitblast the unsuported term " << t << " type:" << type->to_str() << " symbol:" << s->name
           << " number:" << d_tm->is_number(s, nullptr) << " function:" << d_tm->is_function_type(type)
           << " bv:" << d_tm->is_bv_type(type, nullptr) << " bool:" << (type == d_tm->get_bool_type()) << endlog;
    std::fflush(stdout);
  }
  // Without bits the parent's handler would read a missing word: refuse the
  // term instead, so that the check fails with its name.
  throw error("not supported! ") << t->to_shallow_str();
}

// ---------------------------------------------------------------------------
// Leaves

void WordClausifier::word_constant(ClauseSink*, const Term* t)
{
  if (logs(3)) log(3) << "word_constant " << t << endlog;
  QNumber v;
  d_tm->is_number(t->get_symbol(), &v);
  unsigned long n = width_of(t->get_symbol()->get_output_type());
  BvLitList* l = new_BvLitList(n);
  // Bit i of the numeral goes to position i, lowest first: the value 5 at width 4 gives l_true,
  // l_false, l_true, l_false. No clause is needed.
  for (unsigned long i = 0; i < n; ++i) l->lits[i] = BVNumber::test_bit(v, i) ? l_true : l_false;
  if (logs(3)) log(3) << "Constant " << t << ": " << l->lits << endlog;
  store(t, l);
}

void WordClausifier::generic_variable(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "generic variable " << t << endlog;
  if (d_tm->is_bv_type(t->get_symbol()->get_output_type(), nullptr))
    word_variable(sink, t);
  else
    bool_variable(sink, t);
}

void WordClausifier::word_variable(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "word_variable " << t << endlog;
  unsigned long n = width_of(t->get_symbol()->get_output_type());
  BvLitList* l = new_BvLitList(n);
  // Until store takes it the list belongs to this method alone, so a failing sink must not leave
  // it behind. Variables already made stay in the sink.
  try {
    for (unsigned long i = 0; i < n; ++i) l->lits[i] = sink->new_atom();
  } catch (...) {
    release(l);
    throw;
  }
  store(t, l);
}

// The bit is a new atom; the sink's proxy for t is not asked for here.
void WordClausifier::bool_variable(ClauseSink* sink, const Term* t)
{
  if (logs(3)) log(3) << "bool variable " << t << endlog;
  BvLitList* l = new_BvLitList(1);
  try {
    l->lits[0] = sink->new_atom();
  } catch (...) {
    release(l);
    throw;
  }
  if (logs(4)) log(4) << "Variable " << t << ": " << l->lits << endlog;
  store(t, l);
}

// ---------------------------------------------------------------------------
// Backtracking and the other slots

void WordClausifier::retract_upto(const Term* t)
{
  // Removes entries from the newest back to the latest one for t, and t's own bits too. With a
  // null t, or one that is not on the trail, everything goes.
  while (!d_trail.empty()) {
    const Term* last = d_trail.back();
    d_trail.pop_back();
    auto it = d_cache.find(last);
    // An entry may have no bits: bit_blast records the root early, and an exception can end the
    // walk before the root is stored.
    if (it != d_cache.end()) {
      release(it->second);
      d_cache.erase(it);
    }
    if (t && last == t) return;
  }
  // Reached only when the whole trail was undone without meeting t. After a partial undo the two
  // tables stay, which is why word_sum looks up a recorded sum before using it.
  d_sum_inner.clear();
  d_sums.clear();
}

void WordClausifier::notify_interface_term(const Term* t, ClauseSink* sink)
{
  if (!is_cached(t)) bit_blast(t, sink);
}

// Ties lit to the equality of two words of the same width, blasting either one first if it has no
// bits.
bool WordClausifier::bit_blast_theory_eq(BvLit lit, const Term* a, const Term* b, ClauseSink* sink)
{
  if (!is_cached(a)) bit_blast(a, sink);
  if (!is_cached(b)) bit_blast(b, sink);
  const BvLits& x = lookup(a)->lits;
  const BvLits& y = lookup(b)->lits;
  if (x.size() != y.size()) throw error("bit_blast_theory_eq: words of different widths");
  // A bit that is the negation of its counterpart makes the words differ under every assignment.
  // The result is then false and no clause is emitted, so lit stays unconstrained and the caller
  // has to deal with it.
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] == -y[i]) return false;
  BvLit e = word_equal(sink, x, y, l_undef);
  // The two clauses say that e and lit imply each other, so deciding either one fixes the other.
  sink->clause(e, -lit);
  sink->clause(-e, lit);
  return true;
}

// Gives the caller a second set of variables for a term that already has bits, each forced equal
// to the original by two clauses. The new literals are not cached, so another call makes another
// set.
bool WordClausifier::make_bits(const Term* t, BvLits& out, ClauseSink* sink)
{
  BvLitList* l = lookup(t);
  if (!l) throw error("make_bits: the term has no bits: ") << t->to_shallow_str();
  const BvLits& p = l->lits;
  out.resize(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    BvLit c = sink->new_atom();
    out[i] = c;
    sink->clause(-c, p[i]);
    sink->clause(c, -p[i]);
  }
  return true;
}

bool WordClausifier::is_terminal(const Term* t) { return is_terminal_term(d_tm, t); }

void WordClausifier::set_fp_combination(bool on)
{
  // The flag and the two handlers change together: with the handlers gone, the conversions reach
  // the leaf test in call_hook instead of a circuit.
  if (on == d_fp_combination) return;
  d_fp_combination = on;
  if (on) {
    register_hook(SymbolTag::FP_TO_BV, &WordClausifier::fp_to_bv);
    register_hook(SymbolTag::FP_AS_IEEEBV, &WordClausifier::fp_as_ieeebv);
  } else {
    register_hook(SymbolTag::FP_TO_BV, nullptr);
    register_hook(SymbolTag::FP_AS_IEEEBV, nullptr);
  }
}

// Hands over the terms collected since the last call and empties the list, so each batch is
// delivered once. When there are none, out keeps its contents; otherwise its old contents are
// discarded.
bool WordClausifier::get_new_fp_terms(std::vector<const Term*>& out)
{
  if (d_new_fp_terms.empty()) return false;
  out.swap(d_new_fp_terms);
  d_new_fp_terms.clear();
  return true;
}

}  // namespace bv
}  // namespace zolv
