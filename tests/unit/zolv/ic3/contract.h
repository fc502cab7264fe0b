/* Between the C contract test and the stub engine of the C++ side. */
#ifndef IC3_CONTRACT_H_INCLUDED
#define IC3_CONTRACT_H_INCLUDED

#ifdef __cplusplus
extern "C" {
#endif

enum { IC3_STUB_LISTS = 0, IC3_STUB_NO_LISTS = 1, IC3_STUB_WITNESS_FAILS = 2 };

/* The next prove answers: 0 violated, 1 holds, 2 unknown, 3 an engine error
 * with code -5; the witness is of the given shape. */
void ic3_stub_set(int answer, int witness);
/* The number of failed checks, each also reported on standard error. */
int ic3_c_contract(void);

#ifdef __cplusplus
}
#endif

#endif
