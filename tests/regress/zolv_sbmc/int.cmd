go_zolv
zolv_check_ltlspec_sbmc_inc -c -k 12 -n 0
zolv_check_ltlspec_sbmc_inc -c -k 12 -n 1
zolv_check_ltlspec_sbmc_inc -c -N -k 12 -n 2
execute_traces -e smt 1
execute_traces -e smt 2
quit
