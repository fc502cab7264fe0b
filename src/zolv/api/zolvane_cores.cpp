// Unsat cores (by the solver's own method or a caller's Boolean extractor),
// the responsible assumptions and the exported resolution proof.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/proof/unsatcore.h"
#include "zolv/proof/externalproof.h"

using namespace zolv;
using namespace zolv::api;

namespace zolv {

// The caller's extractor behind the core store's interface. The store
// gives clause groups; the caller gets them as assumption literals: each
// formula's clauses are extended by the negation of a fresh selector
// variable, and the selectors are the assumptions.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
 public:
  CBooleanUnsatCoreExtractor(zolv_unsat_core_extractor f, void* user) : d_func(f), d_user(user) {}

  // Returns true with the core as group numbers in result; on false, result is not to be used. For
  // clauses {1,-2} and {2} in groups 1 and 2, max_var is 2, so flat becomes 1 -2 -3 0 2 -4 0 and
  // the assumptions are 3 4 0. If the caller keeps only the literal 4, the result is group 2.
  bool operator()(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                  std::vector<int>& result) override
  {
    int max_var = 0;
    int max_group = 0;
    for (const auto& c : clauses)
      for (int l : c) max_var = std::max(max_var, l < 0 ? -l : l);
    for (int g : groups) max_group = std::max(max_group, g);
    std::vector<int> flat;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      flat.insert(flat.end(), clauses[i].begin(), clauses[i].end());
      // A clause of group 0 gets no selector, so it holds unconditionally and cannot be named in
      // the core.
      if (groups[i] > 0) flat.push_back(-(max_var + groups[i]));
      flat.push_back(0);
    }
    // With no clauses at all the caller still gets a readable, terminated array instead of a
    // possibly null data pointer.
    if (flat.empty()) flat.push_back(0);
    std::vector<int> assumptions;
    for (int g = 1; g <= max_group; ++g) assumptions.push_back(max_var + g);
    // Counted before the terminator goes in, so the size check below bounds the answer by the real
    // assumptions.
    const std::size_t given = assumptions.size();
    // Never an empty array: the caller may write to its start.
    assumptions.push_back(0);
    // In and out: goes in as the number of clauses and comes back as the number of core literals
    // at the start of assumptions.
    std::size_t size = clauses.size();
    if (d_func(flat.data(), assumptions.data(), &size, d_user) != 0 || size > given) return false;
    result.clear();
    for (std::size_t i = 0; i < size; ++i) {
      // Undoes the selector numbering: with max_var 2, literal 4 is group 2, while a terminating 0
      // gives -2 and is refused below.
      int g = assumptions[i] - max_var;
      // Only the literals handed over are a core.
      if (g < 1 || g > max_group) return false;
      result.push_back(g);
    }
    return true;
  }

 private:
  zolv_unsat_core_extractor d_func;
  void* d_user;
};

}  // namespace zolv

// What the proof manager handle points to. The record owns the manager, so both go when the handle
// is destroyed.
struct zolv_proof_manager_record {
  std::unique_ptr<ProofManager> manager;
};

namespace {

// Gathers the core before allocating: the array size is known only after the iteration, and a
// throw while iterating leaves no array behind. A null out_num just drops the count.
zolv_term* collect_core(zolv_env e, size_t* out_num)
{
  Environment* env = env_of(e);
  std::vector<const Term*> core;
  for (auto it = env->unsat_core_begin(), end = env->unsat_core_end(); it != end; ++it) core.push_back(*it);
  zolv_term* out = zolv_malloc<zolv_term>(core.size());
  for (std::size_t i = 0; i < core.size(); ++i) out[i] = mk_term(core[i]);
  if (out_num) *out_num = core.size();
  return out;
}

// Puts the solver's own method back on every way out.
struct ExtractorScope {
  Environment* env;
  ExtractorScope(Environment* e, BooleanUnsatCoreExtractor* x) : env(e) { env->set_external_core_extractor(x); }
  ~ExtractorScope()
  {
    // The destructor may run while another exception unwinds, and one escaping from here would end
    // the process.
    try {
      env->set_external_core_extractor(nullptr);
    } catch (...) {
    }
  }
};

// A null handle gives a null pointer, which the accessors below test before use.
ExternalProof* proof_of(zolv_proof p) { return static_cast<ExternalProof*>(p.repr); }

}  // namespace

extern "C" {

zolv_term* zolv_get_unsat_core(zolv_env e, size_t* out_num)
{
  return guarded(e, static_cast<zolv_term*>(nullptr), [=] {
    need_idle(rec(e));
    return collect_core(e, out_num);
  });
}

zolv_term* zolv_get_unsat_core_ext(zolv_env e, size_t* out_num, zolv_unsat_core_extractor extractor,
                                   void* user_data)
{
  return guarded(e, static_cast<zolv_term*>(nullptr), [=] {
    need_idle(rec(e));
    if (!extractor) throw Exception("null unsat core extractor");
    CBooleanUnsatCoreExtractor adapter(extractor, user_data);
    // Declared after the adapter and so destroyed first: the environment drops its pointer while
    // the adapter still exists. The core must be collected inside this scope, since the iteration
    // may call the extractor.
    ExtractorScope scope(env_of(e), &adapter);
    return collect_core(e, out_num);
  });
}

zolv_term* zolv_get_unsat_assumptions(zolv_env e, size_t* out_num)
{
  return guarded(e, static_cast<zolv_term*>(nullptr), [=] {
    need_idle(rec(e));
    Environment* env = env_of(e);
    TermManager* m = env->get_term_manager();
    std::vector<const Term*> terms;
    for (auto it = env->unsat_assumptions_begin(), end = env->unsat_assumptions_end(); it != end; ++it) {
      const TheoryLit& l = *it;
      // An assumption is stored as an atom with a sign, so a negated one is turned back into a
      // term with make_not.
      terms.push_back(l.is_negated() ? m->make_not(l.atom()) : l.atom());
    }
    zolv_term* out = zolv_malloc<zolv_term>(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) out[i] = mk_term(terms[i]);
    if (out_num) *out_num = terms.size();
    return out;
  });
}

zolv_proof_manager zolv_get_proof_manager(zolv_env e)
{
  zolv_env_record* r = rec(e);
  if (!r) return zolv_proof_manager{nullptr};
  // No proof is no error: the message stays what it was.
  std::string saved = r->last_error;
  zolv_proof_manager pm = guarded(e, zolv_proof_manager{nullptr}, [=] {
    need_idle(r);
    Environment* env = r->env;
    // Only a last result of 0 leads on to a proof; other results give a null handle.
    if (env->get_last_result() != 0) return zolv_proof_manager{nullptr};
    proof::Proof* p = env->get_dpll_solver()->get_unsat_proof();
    if (!p) return zolv_proof_manager{nullptr};
    // Held by a unique_ptr until release, so a throw from the ProofManager constructor frees the
    // record.
    auto pr = std::make_unique<zolv_proof_manager_record>();
    pr->manager = std::make_unique<ProofManager>(env->get_theory_manager(), env->get_dpll_solver(), p);
    return zolv_proof_manager{pr.release()};
  });
  // Covers the early returns as well as a throw inside guarded: whenever the handle is null, the
  // earlier message is put back.
  if (!pm.repr) r->last_error = saved;
  return pm;
}

void zolv_destroy_proof_manager(zolv_proof_manager pm) { delete static_cast<zolv_proof_manager_record*>(pm.repr); }

zolv_proof zolv_get_proof(zolv_proof_manager pm)
{
  auto* r = static_cast<zolv_proof_manager_record*>(pm.repr);
  if (!r) return zolv_proof{nullptr};
  // A proof manager handle leads to no environment that could hold a message, so a failure shows
  // only as a null proof.
  return quiet(zolv_proof{nullptr}, [r] { return zolv_proof{r->manager->get()}; });
}

size_t zolv_proof_id(zolv_proof p) { return proof_of(p) ? proof_of(p)->get_id() : 0; }

int zolv_proof_is_term(zolv_proof p) { return proof_of(p) && proof_of(p)->is_term() ? 1 : 0; }

// Only term nodes have a term to give; other nodes and a null handle answer a null term.
zolv_term zolv_proof_get_term(zolv_proof p)
{
  return proof_of(p) && proof_of(p)->is_term() ? mk_term(proof_of(p)->get_term()) : zolv_term{nullptr};
}

// The counterpart of zolv_proof_get_term: a term node has no rule name and answers null.
const char* zolv_proof_get_name(zolv_proof p)
{
  if (!proof_of(p) || proof_of(p)->is_term()) return nullptr;
  return proof_of(p)->get_name().c_str();
}

size_t zolv_proof_get_arity(zolv_proof p) { return proof_of(p) ? proof_of(p)->get_arity() : 0; }

zolv_proof zolv_proof_get_child(zolv_proof p, size_t index)
{
  if (!proof_of(p)) return zolv_proof{nullptr};
  // The index is passed on without a comparison to the arity, so callers keep it below
  // zolv_proof_get_arity.
  return zolv_proof{proof_of(p)->get_child(index)};
}

}  // extern "C"
