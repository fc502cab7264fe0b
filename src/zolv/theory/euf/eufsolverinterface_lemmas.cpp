// Dynamic Ackermann expansion (congruences that keep closing conflicts
// become Ackermann clauses), the EUF part of models and the export of
// E-graph proofs.
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolverinterface.h"
#include "zolv/proof/externalproof.h"

namespace zolv {

// Counts how often a congruence pair takes part in explanations and queues it when the count
// reaches dyn_ack_threshold. The test is for equality, so a pair is queued once: with a threshold
// of 3, uses one and two only count, the third queues it, and a fourth finds 4 and passes on.
// Pairs whose lemma is active are not counted. A dyn_ack_limit of 0 means no limit.
void EufSolverInterface::enqueue_dyn_ack_lemmas()
{
  if (d_config->dyn_ack_limit != 0 && d_active_lemmas >= d_config->dyn_ack_limit) return;
  const std::vector<TermPair>& used = d_egraph->get_used_congruences();
  std::size_t n = used.size();
  // In mode 1 only the first used congruence is considered, and only if the E-graph reports a
  // top-level one; other modes look at the whole list.
  if (d_config->dyn_ack == 1) n = (!used.empty() && d_egraph->get_top_level_congruence()) ? 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TermPair& p = used[i];
    DynAckInfo& info = d_dyn_ack_pairs[p];
    if (info.active) continue;
    ++info.count;
    if (info.count != d_config->dyn_ack_threshold) continue;
    const Symbol* s = p.first->get_symbol();
    if (d_mgr->is_uninterpreted_function(s) ||
        d_dyn_ack_tags.find(static_cast<int>(d_mgr->get_tag(s))) != d_dyn_ack_tags.end())
      d_dyn_ack_queue.push_back(p);
  }
}

// The second clause of a Boolean pair waits outside the queue, so an empty queue alone does not
// mean that nothing is pending.
bool EufSolverInterface::has_lemmas() { return !d_dyn_ack_queue.empty() || d_second_id != 0; }

// Call only while has_lemmas() holds, since front() on an empty queue is undefined. Pass an empty
// out: the queue branch appends to it, and for a Boolean pair the premises found there are also
// copied into the second clause.
TheorySolver::LemmaInfo EufSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
  std::uint64_t id;
  if (d_second_id != 0) {
    out = std::move(d_second_clause);
    // A moved-from vector has an unspecified content, so it is cleared explicitly; resetting the
    // id below marks the slot as free.
    d_second_clause.clear();
    id = d_second_id;
    d_second_id = 0;
  } else {
    TermPair p = d_dyn_ack_queue.front();
    d_dyn_ack_queue.pop_front();
    id = make_dyn_ack_lemma(p, out);
  }
  ++d_lemmas_generated;
  ++d_active_lemmas;
  // Reaching the limit drops the queued pairs but not a waiting second clause. With a limit of 10
  // and 9 active lemmas, the first clause of a Boolean pair makes 10 and its partner is still
  // handed out as number 11.
  if (d_config->dyn_ack_limit != 0 && d_active_lemmas >= d_config->dyn_ack_limit) d_dyn_ack_queue.clear();
  LemmaInfo info;
  info.id = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
  info.flags = LemmaInfo::NO_INTERFACE_TERMS;
  return info;
}

// For f(a, b) and f(c, d) the clause is a != c or b != d or f(a, b) = f(c, d). Boolean
// applications have no equality as conclusion; their equivalence is split into two clauses, one
// returned now and one kept for the next get_lemma call.
std::uint64_t EufSolverInterface::make_dyn_ack_lemma(const TermPair& pair, std::vector<TheoryLit>& out)
{
  const Term* x = pair.first;
  const Term* y = pair.second;
  std::uint64_t id = new_dyn_ack_id();
  d_dyn_ack_pairs[pair].active = true;
  d_dyn_ack_lemmas[id] = pair;
  for (std::uint64_t i = 0; i < x->get_arity(); ++i) {
    const Term* e = d_mgr->make_equal(x->get_child(i), y->get_child(i));
    // An equality that simplifies to true would give a false literal, so it is left out: f(a, b)
    // and f(a, c) need only the premise b = c.
    if (e->get_symbol() != d_mgr->make_true()->get_symbol()) out.push_back(TheoryLit(e, true));
  }
  if (x->get_symbol()->get_output_type() != d_mgr->get_bool_type()) {
    out.push_back(TheoryLit(d_mgr->make_equal(x, y)));
    return id;
  }
  // The copy has to be taken here, while out holds just the premises both clauses share.
  d_second_clause = out;
  d_second_id = new_dyn_ack_id();
  out.push_back(TheoryLit(x, true));
  out.push_back(TheoryLit(y));
  d_second_clause.push_back(TheoryLit(y, true));
  d_second_clause.push_back(TheoryLit(x));
  // The second clause is registered under the swapped pair with its own id, so the two clauses can
  // be retracted independently and neither direction is counted again while active.
  TermPair reversed(y, x);
  DynAckInfo& r = d_dyn_ack_pairs[reversed];
  r.active = true;
  r.count = d_dyn_ack_pairs[pair].count;
  d_dyn_ack_lemmas[d_second_id] = reversed;
  return id;
}

// The id must belong to a lemma that is still registered, because the lookup result is used
// without a test. For a second Boolean clause the stored pair is already swapped, which gives the
// proof its direction.
proof::Proof* EufSolverInterface::get_lemma_proof(void* id)
{
  const TermPair& p = d_dyn_ack_lemmas.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id)))->second;
  return new euf::EqDynAck(p.first, p.second);
}

// Erasing the pair also forgets its count, so it must be used dyn_ack_threshold times again before
// it is requeued. An unknown id is ignored, which keeps a repeated call from lowering
// d_active_lemmas twice.
void EufSolverInterface::retract_lemma(void* id)
{
  auto it = d_dyn_ack_lemmas.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(id)));
  if (it == d_dyn_ack_lemmas.end()) return;
  d_dyn_ack_pairs.erase(it->second);
  d_dyn_ack_lemmas.erase(it);
  --d_active_lemmas;
  ++d_lemmas_deleted;
}

// Picks one term per congruence class as its value: a numeral if there is one, else a relevant
// member, else the simplest member found. Classes with neither a numeral nor a relevant member are
// also stored whole.
void EufSolverInterface::build_model(const hsh::HashSet<const Term*>& relevant)
{
  d_model_values.clear();
  d_model_classes.clear();
  std::vector<const Term*> reps, members;
  d_egraph->get_all_representatives(&reps);
  log(2, "EUF") << "build_model - CONGRUENCE CLASSES:" << endlog;
  for (const Term* r : reps) {
    log(2, "EUF") << "---" << outshallowterm{d_mgr, r} << "---\n" << endlog;
    d_egraph->get_congruence_class(r, members);
    const Term* c = r;
    bool has_relevant = false;
    // A numeral is the class's value; the first interface member may be one
    // no theory values (a read over a write at its own index, joined with
    // 15 by the cardinality repair, stood as an array's element).
    for (const Term* m : members)
      if (d_mgr->is_number(m->get_symbol(), nullptr)) {
        c = m;
        has_relevant = true;
        break;
      }
    for (const Term* m : members) {
      if (has_relevant) break;
      if (relevant.find(m) != relevant.end()) {
        c = m;
        has_relevant = true;
        break;
      }
      bool c_app = c->get_arity() > 0;
      bool c_ite = d_mgr->is_term_ite(c->get_symbol(), nullptr);
      bool m_ite = d_mgr->is_term_ite(m->get_symbol(), nullptr);
      // Leaves are preferred to applications, and an ite to other applications. From f(a) the
      // choice can move to an ite and then to a constant k, where it stays, as a leaf is never
      // replaced.
      if (c_app && (m->get_arity() == 0 || (m_ite && !c_ite))) c = m;
    }
    for (const Term* m : members) d_model_values[m] = c;
    // The key is the representative alone, so get_model_congruence_class returns null for other
    // members and for classes that have a numeral or relevant member.
    if (!has_relevant) d_model_classes[r] = members;
    log(2, "EUF") << "\n-------------------------" << endlog;
  }
}

const Term* EufSolverInterface::get_model_value(const Term* t)
{
  auto it = d_model_values.find(t);
  return it == d_model_values.end() ? nullptr : it->second;
}

const std::vector<const Term*>* EufSolverInterface::get_model_congruence_class(const Term* t) const
{
  auto it = d_model_classes.find(t);
  return it == d_model_classes.end() ? nullptr : &it->second;
}

ExternalProof* EufSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* root)
{
  // Depth first over the proof DAG with an explicit stack; the manager's
  // cache makes a shared node export once.
  std::vector<proof::Proof*> stack{root};
  std::vector<proof::Proof*> kids;
  std::vector<ExternalProof*> children;
  while (!stack.empty()) {
    proof::Proof* p = stack.back();
    if (pm->find_in_cache(p)) {
      stack.pop_back();
      continue;
    }
    kids.clear();
    auto* hyp = dynamic_cast<euf::EqHyp*>(p);
    auto* trans = dynamic_cast<euf::EqTrans*>(p);
    auto* congr = dynamic_cast<euf::EqCongr*>(p);
    auto* neq = dynamic_cast<euf::EqNeq*>(p);
    auto* num = dynamic_cast<euf::EqNumericNeq*>(p);
    // A null or unsupported node ends the export, and the caller gets whatever the cache holds for
    // root.
    if (!p || !(hyp || trans || congr || neq || num)) break;
    if (trans)
      kids.assign(trans->get_steps().begin(), trans->get_steps().end());
    else if (congr)
      for (euf::EqProof* a : congr->get_args()) {
        if (a) kids.push_back(a);
      }
    else if (neq)
      kids.push_back(neq->get_proof());
    else if (num)
      kids.push_back(num->get_proof());
    bool ready = true;
    for (proof::Proof* k : kids)
      if (!pm->find_in_cache(k)) {
        if (!k) return pm->find_in_cache(root);
        stack.push_back(k);
        ready = false;
      }
    // The node stays on the stack below its premises and is looked at again once they are
    // exported. A transitivity node t with steps s1 and s2 gives the stack t, s1, s2; t is built
    // last, with its children in step order.
    if (!ready) continue;
    stack.pop_back();
    children.clear();
    const char* rule;
    if (hyp) {
      rule = "euf-hyp";
      children.push_back(pm->get_term_proof(hyp->get_atom()));
    } else if (trans) {
      rule = "euf-trans";
      for (euf::EqProof* k : trans->get_steps()) children.push_back(pm->find_in_cache(k));
    } else if (congr) {
      rule = "euf-congr";
      // A null argument proof stands for a position without a derivation; the proof term of true
      // fills it so that the children still line up with the argument positions.
      for (euf::EqProof* a : congr->get_args())
        children.push_back(a ? pm->find_in_cache(a) : pm->get_term_proof(d_mgr->make_true()));
    } else if (neq) {
      rule = "euf-neq";
      children.push_back(pm->get_term_proof(neq->get_atom()));
      children.push_back(pm->find_in_cache(neq->get_proof()));
    } else {
      rule = "euf-numneq";
      children.push_back(pm->get_term_proof(num->get_left()));
      children.push_back(pm->get_term_proof(num->get_right()));
      children.push_back(pm->find_in_cache(num->get_proof()));
    }
    pm->add_to_cache(p, pm->new_ExternalProof(rule, children.size(), children.data()));
  }
  return pm->find_in_cache(root);
}

}  // namespace zolv
