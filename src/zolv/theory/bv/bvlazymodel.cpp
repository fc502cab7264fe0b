// Model values of the lazy bit-vector solver: bit-blasted terms read from
// the inner engine's model, other terms rebuilt from their parts with the
// term manager's folding.
#include "zolv/rewriting/stdtermsimplifier.h"
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/theory/bv/bvlazyinterface.h"
#include "zolv/utils/bvnumber.h"

namespace zolv {
namespace bv {
namespace lazy {

namespace {


bool bit_true(const DpllSolver* inner, BvLit b)
{
  if (b == l_true) return true;
  if (b == l_false || b == l_undef) return false;
  const lbool v = inner->get_model_value(b.var());
  if (v & 2) return false;
  return (v == l_True) != b.is_negative();
}

class BVEvaluatorVisitor {
 public:
  BVEvaluatorVisitor(TermManager* tm, LazyBVSolverInterface* solver, hsh::HashMap<const Term*, const Term*>& cache)
      : d_tm(tm), d_solver(solver), d_cache(cache)
  {
  }

  int visit(const Term* u, bool pre)
  {
    if (!pre) {
      if (d_cache.find(u) != d_cache.end()) return TV_PROCESS;
      d_args.clear();
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) {
        auto it = d_cache.find(u->get_child(i));
        // A part without a value leaves its ancestors without one.
        if (it == d_cache.end()) return TV_ABORT;
        d_args.push_back(it->second);
      }
      d_cache[u] = d_tm->make_term(u->get_symbol(), d_args);
      return TV_PROCESS;
    }
    if (d_cache.find(u) != d_cache.end()) return TV_SKIP;
    if (const Term* v = d_solver->do_get_model_value(u, false)) {
      d_cache[u] = v;
      return TV_SKIP;
    }
    const DataType* type = u->get_symbol()->get_output_type();
    if (type == d_tm->get_bool_type()) {
      // A Boolean term (an if-then-else condition) has the truth the inner
      // model gives its literal; one the inner engine never saw is rebuilt
      // from its parts, and a Boolean leaf it never saw has no value here:
      // a bit-vector zero never stands for a truth value.
      if (const Term* v = d_solver->bool_model_value(u)) {
        d_cache[u] = v;
        return TV_SKIP;
      }
      if (u->get_arity() > 0) return TV_PROCESS;
      return TV_ABORT;
    }
    // An if-then-else without bits has the value of the branch its
    // condition picks.
    if (u->get_arity() > 0 && (d_tm->is_term_ite(u->get_symbol(), nullptr) || !d_solver->is_alien(u)))
      return TV_PROCESS;
    unsigned long w = 0;
    if (!d_tm->is_bv_type(type, &w)) return TV_ABORT;
    d_cache[u] = d_tm->make_bv_number(0, w);
    return TV_SKIP;
  }

 private:
  TermManager* d_tm;
  LazyBVSolverInterface* d_solver;
  hsh::HashMap<const Term*, const Term*>& d_cache;
  std::vector<const Term*> d_args;
};

}  // namespace

const Term* LazyBVSolverInterface::bool_model_value(const Term* t)
{
  BvLit x = d_atoms.literal_of(t);
  if (x == l_undef) {
    BvLits bits;
    if (!d_clausifier->get_bits(t, bits) || bits.size() != 1) return nullptr;
    x = bits[0];
  }
  if (x == l_undef) return nullptr;
  if (!x.is_const() && (d_inner->get_model_value(x.var()) & 2)) return nullptr;
  return bit_true(d_inner, x) ? d_mgr->make_true() : d_mgr->make_false();
}

const Term* LazyBVSolverInterface::do_get_model_value(const Term* t, bool evaluate)
{
  if (!d_mgr->is_bv_type(t->get_symbol()->get_output_type(), nullptr)) return nullptr;
  BvLits bits;
  if (d_clausifier->get_bits(t, bits)) {
    QNumber v;
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (bit_true(d_inner, bits[i])) BVNumber::set_bit(v, i, true);
    return d_mgr->make_bv_number(v, bits.size());
  }
  if (evaluate && !d_clausifier->is_terminal(t)) return evaluate_with_current_model(t);
  if (d_mgr->is_number(t->get_symbol(), nullptr)) return t;
  return nullptr;
}

const Term* LazyBVSolverInterface::evaluate_with_current_model(const Term* t)
{
  // Values are folded from their parts by the manager's simplifier; a
  // manager without one (borrowed from the caller) gets ours for the
  // evaluation, or x - 1 + 1 and x would have different values to theory
  // combination.
  struct Folder {
    TermManager* tm;
    bool installed;
    ~Folder()
    {
      if (installed) tm->set_simplifier(nullptr);
    }
  } folder{d_mgr, false};
  if (!d_mgr->get_simplifier()) {
    if (!d_folder) d_folder = std::make_unique<StdTermSimplifier>(d_mgr);
    d_mgr->set_simplifier(d_folder.get());
    folder.installed = true;
  }
  SimplificationsScope on(d_mgr, true);
  hsh::HashMap<const Term*, const Term*> cache;
  BVEvaluatorVisitor cb(d_mgr, this, cache);
  TermVisitor<BVEvaluatorVisitor> walk(&cb);
  walk.visit(t, true);
  auto it = cache.find(t);
  return it == cache.end() ? nullptr : it->second;
}

bool LazyBVSolverInterface::equal_in_model(const Term* a, const Term* b)
{
  const Term* va = do_get_model_value(a, true);
  const Term* vb = va ? do_get_model_value(b, true) : nullptr;
  if (d_logger->verbosity() >= 4) log(4) << "values in the model: " << a << " = " << va << ", " << b << " = " << vb << endlog;
  return va && va == vb;
}

TheorySolver::ModelKey LazyBVSolverInterface::model_key(const Term* term, std::uint64_t* key)
{
  // equal_in_model compares value terms; no value equals nothing.
  const Term* v = do_get_model_value(term, true);
  if (!v) return ModelKey::NONE;
  *key = v->get_id();
  return ModelKey::VALUE;
}

}  // namespace lazy
}  // namespace bv
}  // namespace zolv
