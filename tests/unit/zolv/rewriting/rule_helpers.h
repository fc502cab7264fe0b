// Rewrite rules made of lambdas, counting their calls, for the frame tests.
#pragma once

#include <functional>
#include <string>

#include "zolv/rewriting/termnormalizer.h"

namespace zolv_test {

using zolv::SymbolTag;
using zolv::Term;
using zolv::TermManager;
using zolv::TermNormalizer;

// Returns true after storing the new term in *out, or false to leave the term alone.
typedef std::function<bool(TermManager*, const Term*, const Term**)> RuleBody;

class LambdaRule : public TermNormalizer::norm_fun {
 public:
  LambdaRule(SymbolTag::tag tag, std::string text, RuleBody body) : tag(tag), text(std::move(text)), body(std::move(body)) {}
  SymbolTag::tag get_applicant() const override { return tag; }
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override
  {
    ++calls;
    return body(tm, t, out);
  }
  std::string get_signature() const override { return text; }
  // Counts refused terms as well as rewritten ones, since it rises before the body runs. Mutable
  // because the call operator is const.
  mutable int calls = 0;

 private:
  SymbolTag::tag tag;
  std::string text;
  RuleBody body;
};

// Like LambdaRule but with no symbol tag to report, so the body itself must decide which terms it
// handles.
class LambdaGlobalRule : public TermNormalizer::global_norm_fun {
 public:
  explicit LambdaGlobalRule(RuleBody body) : body(std::move(body)) {}
  bool operator()(TermManager* tm, const Term* t, const Term** out) const override
  {
    ++calls;
    return body(tm, t, out);
  }
  std::string get_signature() const override { return "global"; }
  mutable int calls = 0;

 private:
  RuleBody body;
};

// A rule that rewrites exactly `from` into `to`.
inline LambdaRule* rewrite_rule(SymbolTag::tag tag, const Term* from, const Term* to, std::string text = "rule")
{
  // Matches by pointer, so an equal-looking term from another manager is refused. Both terms must
  // outlive the rule, which is allocated here for the caller to hand on or delete.
  return new LambdaRule(tag, std::move(text), [from, to](TermManager*, const Term* t, const Term** out) {
    if (t != from) return false;
    *out = to;
    return true;
  });
}

}  // namespace zolv_test
