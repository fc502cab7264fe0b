go_zolv
zolv_check_invar_bmc -a een-sorensson -k 6 -P nonneg
zolv_check_invar_bmc -a een-sorensson -k 6 -P w1
execute_traces -e smt 1
quit
