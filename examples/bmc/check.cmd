go_bmc
gen_ltlspec_bmc -k 3 -n 2 -o mutex_k@k
check_invar_bmc -a een-sorensson -k 12
check_ltlspec_bmc -k 6 -n 2
quit
