// The depth-first walk over expressions that the framework's tree walks run
// on: an explicit stack of visits instead of nested calls, so that the depth
// of an expression (the user's, or a generated chain's) never costs the
// machine stack. A recursive walk turns into a step function per node kind
// the way a recursion turns into a continuation: each call of the step is
// one resumption of the node's visit, told what its sub-visits gave.
#ifndef QORVY_CORE_NODE_NODEDFS_H
#define QORVY_CORE_NODE_NODEDFS_H

#include <cstddef>
#include <utility>
#include <vector>

#include "core/node/node.h"

// What a walk that only visits gives for each visit.
struct NodeDfsNone {};

// One walk. Task is what a visit is (a node and the context the walk
// carries with it), Value what a visit gives. The visitor provides
//
//   bool known(const Task &t, Value *v)
//     the memo: true when t was answered before, its answer in *v (t is then
//     not visited again);
//   void step(NodeDfs<Task, Value> &dfs, const Task &t, unsigned stage,
//             const Value *results, size_t count)
//     the visit of t, called with stage 0 and no results; it either answers
//     (dfs.answer) or asks for sub-visits (dfs.visit, in the order they are
//     to run), and then is called again with stage + 1 (or the stage given
//     by dfs.resume_at) and the results of every sub-visit asked for so
//     far, in the order asked;
//   void remember(const Task &t, const Value &v)
//     the memo store of an answer.
//
// Sub-visits run in the order asked, each to its end before the next starts,
// as the calls of the recursion would: a memo filled by one is seen by the
// next. A step that neither answers nor asks answers Value() (what a walk
// that only visits does). A step may start other walks, each with a NodeDfs
// of its own (run is not re-entrant); an exception thrown by a step leaves
// the walk, which may run again.
template <class Task, class Value>
class NodeDfs {
 public:
  void visit(const Task &t) { d_asked.push_back(t); }
  // The stage the node resumes at once what it asked for is done (stage + 1
  // when not said): a step that took one of several ways says which.
  void resume_at(unsigned stage)
  {
    d_next = stage;
    d_next_set = true;
  }
  void answer(Value v)
  {
    d_answer = std::move(v);
    d_answered = true;
  }

  template <class Visitor>
  Value run(Visitor &visitor, const Task &root)
  {
    // What a walk cut short by an exception left behind.
    d_stack.clear();
    d_results.clear();
    d_asked.clear();
    d_stack.push_back(Item{root, 0, 0, false});
    while (!d_stack.empty()) {
      Item item = std::move(d_stack.back());
      d_stack.pop_back();
      if (!item.resumed) {
        Value v;
        if (visitor.known(item.task, &v)) {
          d_results.push_back(std::move(v));
          continue;
        }
        item.base = d_results.size();
      }
      d_answered = false;
      d_next_set = false;
      visitor.step(*this, item.task, item.stage, d_results.data() + item.base, d_results.size() - item.base);
      if (d_answered || d_asked.empty()) {
        d_asked.clear();
        d_results.resize(item.base);
        visitor.remember(item.task, d_answer);
        d_results.push_back(std::move(d_answer));
        d_answer = Value();
        continue;
      }
      // The node resumes once everything it asked for has given its result.
      d_stack.push_back(Item{item.task, d_next_set ? d_next : item.stage + 1, item.base, true});
      for (size_t i = d_asked.size(); i-- > 0;) d_stack.push_back(Item{std::move(d_asked[i]), 0, 0, false});
      d_asked.clear();
    }
    Value top = std::move(d_results.back());
    d_results.clear();
    return top;
  }

 private:
  struct Item {
    Task task;
    unsigned stage;
    size_t base;  // where the node's results start
    bool resumed;
  };
  std::vector<Item> d_stack;
  std::vector<Value> d_results;
  std::vector<Task> d_asked;
  Value d_answer = Value();
  bool d_answered = false;
  unsigned d_next = 0;
  bool d_next_set = false;
};

// Groups of operator codes that the expression walks treat alike, so that a
// walk's case table names a group once (ranges of the codes of node.h).
// NOT and the CTL and LTL operators of one operand, in car (EBF to ABG
// carry their bounds in cdr, X to O an optional bound).
inline bool node_kind_is_unary_logic(int t) { return t == NOT || (t >= EX && t <= AG) || (t >= EBF && t <= O); }
// EU, AU and S, U, T, V.
inline bool node_kind_is_binary_temporal(int t) { return t == EU || t == AU || (t >= S && t <= V); }
// IMPLIES, IFF, OR, XOR, XNOR, AND.
inline bool node_kind_is_connective(int t) { return t >= IMPLIES && t <= AND; }
// EQUAL, NOTEQUAL, LT, GT, LE, GE.
inline bool node_kind_is_comparison(int t) { return t >= EQUAL && t <= GE; }
// UNION, SETIN, MOD, PLUS, MINUS, TIMES, DIVIDE.
inline bool node_kind_is_set_or_arithmetic(int t) { return t >= UNION && t <= DIVIDE; }
// LSHIFT, RSHIFT, LROTATE, RROTATE.
inline bool node_kind_is_shift(int t) { return t >= LSHIFT && t <= RROTATE; }
// The binary groups above: two operands, car and cdr.
inline bool node_kind_is_binary_operator(int t)
{
  return node_kind_is_binary_temporal(t) || node_kind_is_connective(t) || node_kind_is_comparison(t) ||
         node_kind_is_set_or_arithmetic(t) || node_kind_is_shift(t);
}
// NUMBER and the word, fraction, real and exponent constants.
inline bool node_kind_is_number(int t) { return t == NUMBER || (t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP); }

// The walk from root with a walk of its own.
template <class Task, class Value, class Visitor>
Value node_dfs(Visitor &visitor, const Task &root)
{
  NodeDfs<Task, Value> dfs;
  return dfs.run(visitor, root);
}

#endif
