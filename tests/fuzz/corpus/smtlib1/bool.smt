(benchmark b
:logic QF_UF
:status sat
:extrapreds ((p) (q))
:formula (and p (not q))
)
