#include "zolv/dpll/clause.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "zolv/utils/exception.h"

namespace zolv::dpll {

Clause* Clause_new(bool pp, int id, const Lit* lits, std::size_t n, bool learnt, bool theory_lemma)
{
  if (n > Clause::MAX_SIZE)
    throw Exception("max clause size exceeded (size: ") << n << ", max: " << Clause::MAX_SIZE << ")";
  std::uint32_t* w = xmalloc<std::uint32_t>(n + (pp ? 6 : 4));
  Clause* c = new (w) Clause();
  w[0] = static_cast<std::uint32_t>(n);
  if (n) std::memcpy(w + 1, lits, n * sizeof(Lit));
  std::uint32_t sig = 0;
  if (!learnt)
    for (std::size_t i = 0; i < n; ++i) sig |= 1u << (var(lits[i]) % 32);
  w[n + 1] = static_cast<std::uint32_t>(id) * 2u + (pp ? 1u : 0u);
  w[n + 2] = 1u | (learnt ? 1u << 30 : 0u) | (theory_lemma ? 1u << 31 : 0u);
  w[n + 3] = learnt ? std::bit_cast<std::uint32_t>(0.0f) : sig;
  if (pp) {
    w[n + 4] = 0;
    w[n + 5] = static_cast<std::uint32_t>(-1);
  }
  return c;
}

void Clause::remove_literal(std::size_t i)
{
  std::size_t n = size();
  std::size_t tail = has_preprocessor_words() ? 5 : 3;
  for (std::size_t k = 1 + i; k < n + tail; ++k) word(k) = word(k + 1);
  word(0) = (word(0) & ~MAX_SIZE) | static_cast<std::uint32_t>(n - 1);
  if (!learnt()) recompute_signature();
}

void Clause::recompute_signature()
{
  int skip = has_preprocessor_words() ? pp_btpoint_var() : -1;
  std::uint32_t sig = 0;
  for (std::size_t k = 0; k < size(); ++k)
    if (var((*this)[k]) != skip) sig |= 1u << (var((*this)[k]) % 32);
  set_signature(sig);
}

void Clause::release(Clause* c)
{
  std::uint32_t& rc = c->word(c->size() + 2);
  if ((rc & 0x3FFFFFFFu) > 1) {
    --rc;
    return;
  }
  c->~Clause();
  std::free(c);
}

std::ostream& operator<<(std::ostream& out, const Clause& c)
{
  out << 'C' << c.id();
  if (c.learnt()) out << 'L';
  if (c.theory_lemma()) out << 'T';
  out << '(';
  for (std::uint32_t i = 0; i < c.size(); ++i) {
    if (i) out << ' ';
    if (sign(c[i])) out << '~';
    out << var(c[i]);
  }
  out << " S:";
  if (c.has_preprocessor_words()) {
    static const char letters[] = "ANILD";
    if (c.pp_state() < 5) out << letters[c.pp_state()];
    out << " L:" << c.pp_btpoint_var();
  } else {
    out << "A L:-1";
  }
  out << " lrnt:" << (c.learnt() ? 1 : 0) << ')';
  return out;
}

}  // namespace zolv::dpll
