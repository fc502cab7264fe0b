// The record of the replacements preprocessing makes in asserted formulas:
// undone newest first when a backtrack point is popped, and read oldest
// first by the model store to give replaced terms their values.
#pragma once

#include <cstddef>
#include <vector>

namespace zolv {

class Term;

// One replacement. The stack keeps only heap copies made by new_copy.
class RewriteStep {
 public:
  virtual ~RewriteStep() = default;
  // Makes the stage that recorded the step forget it.
  virtual void undo() = 0;
  virtual const Term* src() const = 0;
  // Asked at the time of the call: a stage may answer from its tables.
  virtual const Term* dst() const = 0;
  virtual RewriteStep* new_copy() const = 0;
  virtual void destroy() { delete this; }
  // True when src is a fresh constant standing for dst, whose free inputs
  // the model must choose so that dst takes src's value.
  virtual bool is_adhoc() const = 0;
  virtual bool is_active() const { return true; }
};

class RewriteStack {
 public:
  class iterator {
   public:
    iterator(const std::vector<RewriteStep*>* seq, std::size_t pos) : d_seq(seq), d_pos(pos) { skip(); }
    RewriteStep* operator*() const { return (*d_seq)[d_pos]; }
    iterator& operator++()
    {
      ++d_pos;
      skip();
      return *this;
    }
    iterator operator++(int)
    {
      iterator r = *this;
      ++*this;
      return r;
    }
    bool operator==(const iterator& o) const { return d_seq == o.d_seq && d_pos == o.d_pos; }
    bool operator!=(const iterator& o) const { return !(*this == o); }

   private:
    void skip()
    {
      while (d_pos < d_seq->size() && !(*d_seq)[d_pos]) ++d_pos;
    }
    const std::vector<RewriteStep*>* d_seq;
    std::size_t d_pos;
  };

  RewriteStack() = default;
  // Releases the remaining steps oldest first without undoing them, so the
  // stack may outlive the stages that filled it.
  ~RewriteStack();
  RewriteStack(const RewriteStack&) = delete;
  RewriteStack& operator=(const RewriteStack&) = delete;

  void push_rewrite(const RewriteStep& step) { d_entries.push_back(step.new_copy()); }
  void push_backtrack_point() { d_entries.push_back(nullptr); }
  // Undoes and releases, newest first, the steps down to and including the
  // newest marker (all of them when there is none).
  void pop_backtrack_point();

  iterator begin() const { return iterator(&d_entries, 0); }
  iterator end() const { return iterator(&d_entries, d_entries.size()); }
  // Entries, markers included.
  std::size_t size() const { return d_entries.size(); }
  // The entry at a position below size(); null for a marker.
  RewriteStep* at(std::size_t i) const { return d_entries[i]; }

 private:
  // A null entry is a backtrack-point marker.
  std::vector<RewriteStep*> d_entries;
};

}  // namespace zolv
