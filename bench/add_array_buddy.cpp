// The BuDDy side of bench_add_array: the same relations with the peer's
// bit-vector operations (its public C++ interface).
#include <bdd.h>
#include <bvec.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
int gVars = 0;

// This version's variable shifts raise BDD_BREAK internally and go on to
// a result (whose minterm count the benchmark checks); any other error
// ends the run.
void on_error(int code)
{
  if (code == BDD_BREAK) return;
  std::fprintf(stderr, "BuDDy error %d: %s\n", code, bdd_errstring(code));
  std::exit(1);
}
}  // namespace

void buddy_init(int nvars)
{
  bdd_init(1 << 20, 262144);
  bdd_error_hook(on_error);
  bdd_disable_reorder();
  bdd_setvarnum(nvars);
  gVars = nvars;
}

void buddy_done() { bdd_done(); }

const char *buddy_version() { return bdd_versionstr(); }

// Relations in the order of the benchmark's: a*b=c, a/b=q,r, a+b<c,
// a<<s=c; bit i of vector j of k is variable i * k + j.
double buddy_build(int relation, int n)
{
  const int k = relation == 1 ? 4 : 3;
  std::vector<bvec> v;
  for (int j = 0; j < k; ++j) v.push_back(bvec_varpp(n, j, k));
  bdd result;
  switch (relation) {
    case 0:
      // The product has the width of both operands; the relation is on its
      // low n bits, as for words of width n.
      result = bvec_equ(v[2], bvec_coerce(n, bvec_mul(v[0], v[1])));
      break;
    case 1: {
      bvec q, r;
      bvec_div(v[0], v[1], q, r);
      result = bvec_neq(v[1], bvec_conpp(n, 0)) & bvec_equ(v[2], q) & bvec_equ(v[3], r);
      break;
    }
    case 2:
      result = bvec_lth(bvec_add(v[0], v[1]), v[2]);
      break;
    default:
      result = bvec_lte(v[1], bvec_conpp(n, n)) & bvec_equ(v[2], bvec_shl(v[0], v[1], bddfalse));
      break;
  }
  // BuDDy counts over all declared variables.
  return bdd_satcount(result) / std::ldexp(1.0, gVars - k * n);
}
