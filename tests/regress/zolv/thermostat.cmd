go_zolv
zolv_check_invar_bmc -a falsification -k 30 -n 0
zolv_check_invar_bmc -a een-sorensson -k 30 -n 1
execute_traces -e smt 1
execute_traces -e smt 2
quit
