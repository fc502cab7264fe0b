// Equality propagation between theories: delivery order, holding, refusals
// shown by the next flush, propagation from inside a flush, and the copies
// the propagator and the combination chain own.
#include <gtest/gtest.h>

#include <string>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/theory/theorysolver.h"

namespace zolv {
namespace {

int live_copies = 0;

// Counts its live heap copies.
struct CountedEq : TheoryEq {
  CountedEq(const Term* a, const Term* b) : TheoryEq(a, b) {}
  TheoryEq* new_copy() const override
  {
    ++live_copies;
    return new CountedEq(left, right);
  }
  void destroy() override
  {
    --live_copies;
    delete this;
  }
};

struct Listener : TheorySolver {
  explicit Listener(TermManager* tm, std::string n) : TheorySolver(tm), name(std::move(n)) {}
  const char* get_name() const override { return name.c_str(); }
  bool assume(TheoryEq* eq) override
  {
    got.push_back(eq->to_str());
    if (relay && relay_left) {
      TheoryEq next(relay_left, relay_right);
      relay_left = nullptr;
      relay->propagate(this, &next);
    }
    return accept;
  }
  using TheorySolver::assume;
  std::string name;
  std::vector<std::string> got;
  bool accept = true;
  TheoryEqPropagator* relay = nullptr;
  const Term* relay_left = nullptr;
  const Term* relay_right = nullptr;
};

struct Propagation : ::testing::Test {
  TermManager tm;
  const Term* x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
  const Term* y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
  const Term* z = tm.make_constant(tm.make_symbol("z", tm.get_int_type()));
  Listener a{&tm, "a"}, b{&tm, "b"}, c{&tm, "c"};
};

TEST_F(Propagation, DeliveryAndRefusals)
{
  TheoryEqPropagator p;
  TheoryEq xy(y, x);
  EXPECT_EQ(xy.left, x);  // the older term first, whatever the order given
  EXPECT_EQ(xy.to_str(), "Teq(= x y)");
  EXPECT_TRUE(p.propagate(&a, &xy));
  p.subscribe(&a);
  EXPECT_TRUE(p.propagate(&a, &xy));
  EXPECT_TRUE(a.got.empty());

  p.subscribe(&b);
  p.subscribe(&c);
  b.accept = false;
  // At once: b refuses, so c does not receive it.
  EXPECT_FALSE(p.propagate(&a, &xy));
  EXPECT_EQ(b.got.size(), 1u);
  EXPECT_TRUE(c.got.empty());

  // Held: queued, true; the refusal shows in the flush, and everybody
  // other than the source still receives the equality.
  p.hold();
  EXPECT_TRUE(p.propagate(&a, &xy));
  EXPECT_EQ(b.got.size(), 1u);
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(b.got.size(), 2u);
  EXPECT_EQ(c.got.size(), 1u);
  EXPECT_TRUE(a.got.empty());

  // After a flush delivery is immediate again.
  b.accept = true;
  EXPECT_TRUE(p.flush());
  EXPECT_TRUE(p.propagate(&c, &xy));
  EXPECT_EQ(a.got.size(), 1u);
  EXPECT_EQ(b.got.size(), 3u);
  EXPECT_EQ(c.got.size(), 1u);

  // Subscribed twice, received twice; unsubscribe removes one.
  p.subscribe(&a);
  EXPECT_TRUE(p.propagate(&c, &xy));
  EXPECT_EQ(a.got.size(), 3u);
  p.unsubscribe(&a);
  p.unsubscribe(&a);
  p.unsubscribe(&a);
  EXPECT_TRUE(p.propagate(&c, &xy));
  EXPECT_EQ(a.got.size(), 3u);
}

TEST_F(Propagation, EqualitiesPropagatedDuringAFlushGoOutInTheSameFlush)
{
  TheoryEqPropagator p;
  p.subscribe(&a);
  p.subscribe(&b);
  p.subscribe(&c);
  b.relay = &p;
  b.relay_left = y;
  b.relay_right = z;
  p.hold();
  TheoryEq xy(x, y);
  EXPECT_TRUE(p.propagate(&a, &xy));
  EXPECT_TRUE(p.flush());
  // b relayed y = z while x = y was being delivered: c gets both, in order,
  // and a (not the relay's source) gets the relayed one.
  EXPECT_EQ(c.got, (std::vector<std::string>{"Teq(= x y)", "Teq(= y z)"}));
  EXPECT_EQ(a.got, (std::vector<std::string>{"Teq(= y z)"}));
  EXPECT_EQ(p.num_pending(), 0u);
}

TEST_F(Propagation, PendingCopiesDieWithThePropagator)
{
  live_copies = 0;
  {
    TheoryEqPropagator p;
    p.subscribe(&a);
    p.hold();
    CountedEq e(x, y);
    p.propagate(&b, &e);
    p.propagate(&b, &e);
    EXPECT_EQ(live_copies, 2);
  }
  EXPECT_EQ(live_copies, 0);
  EXPECT_TRUE(a.got.empty());
}

TEST_F(Propagation, TheChainOwnsItsStepsAndTheirProofs)
{
  live_copies = 0;
  auto* head = new dpll::proof::TheoryProof(&a, nullptr);
  auto* step = new dpll::proof::TheoryProof(&b, nullptr);
  step->incr_ref();  // one reference stays with the test
  auto* chain = new proof::TheoryCombinationChain(head);
  CountedEq e(x, y);
  chain->add_to_chain(e.new_copy(), step);
  EXPECT_EQ(live_copies, 1);
  dpll::proof::release(chain);
  EXPECT_EQ(live_copies, 0);
  EXPECT_EQ(step->get_refcount(), 1);
  dpll::proof::release(step);

  // Without steps only the head goes.
  auto* lone = new dpll::proof::TheoryProof(&a, nullptr);
  lone->incr_ref();
  dpll::proof::release(new proof::TheoryCombinationChain(lone));
  EXPECT_EQ(lone->get_refcount(), 1);
  dpll::proof::release(lone);
}

TEST_F(Propagation, TheManagerSubscribesItsSolversAndHoldsAroundBackjumps)
{
  Configuration cfg;
  {
    TheoryManager tm_on(&cfg.theory, &tm, nullptr);
    TheoryEqPropagator* p = tm_on.get_eq_propagator();
    ASSERT_NE(p, nullptr);
    std::size_t enabled = 0;
    for (int s = 0; s < TheoryManager::NUM_SLOTS; ++s) enabled += tm_on.is_enabled(s);
    EXPECT_EQ(p->get_subscribers().size(), enabled);
    tm_on.cancel_until(0);
    EXPECT_FALSE(p->is_held());
  }
  cfg.theory.eq_propagation = false;
  TheoryManager tm_off(&cfg.theory, &tm, nullptr);
  EXPECT_EQ(tm_off.get_eq_propagator(), nullptr);
}

}  // namespace
}  // namespace zolv

namespace zolv {
namespace {

// Propagates an equality while it backtracks; records when it hears one.
struct Backtracker : Listener {
  using Listener::Listener;
  TheoryEqPropagator* p = nullptr;
  std::vector<std::string>* events = nullptr;
  void set_eq_propagator(TheoryEqPropagator* prop) override { p = prop; }
  void cancel_until(int) override
  {
    events->push_back(name + " cancel");
    if (relay_left) {
      TheoryEq e(relay_left, relay_right);
      p->propagate(this, &e);
    }
  }
  bool assume(TheoryEq* eq) override
  {
    events->push_back(name + " hears " + eq->to_str());
    return true;
  }
  using Listener::assume;
};

struct BacktrackerFactory : TheoryManager::SolverFactory {
  mutable Backtracker* made[5] = {};
  std::vector<std::string>* events;
  TheorySolver* make(int slot, Configuration::Theory*, TermManager* m, DpllSolver*, TheorySolver*) const override
  {
    made[slot] = new Backtracker(m, std::to_string(slot));
    made[slot]->events = events;
    return made[slot];
  }
};

TEST_F(Propagation, EqualitiesFoundWhileBacktrackingWaitForEverySolver)
{
  Configuration cfg;
  cfg.theory.bv.enabled = cfg.theory.fp.enabled = cfg.theory.arr.enabled = false;
  std::vector<std::string> events;
  BacktrackerFactory f;
  f.events = &events;
  TheoryManager m(&cfg.theory, &tm, nullptr, &f);
  f.made[0]->relay_left = x;
  f.made[0]->relay_right = y;
  m.cancel_until(0);
  EXPECT_EQ(events, (std::vector<std::string>{"0 cancel", "1 cancel", "1 hears Teq(= x y)"}));
}

}  // namespace
}  // namespace zolv
