go_zolv
zolv_check_ltlspec_sbmc_inc -c -k 4 -n 0
zolv_check_ltlspec_sbmc_inc -k 6 -n 1
zolv_check_ltlspec_sbmc_inc -k 6 -n 2
zolv_check_ltlspec_sbmc_inc -k 6 -n 3
zolv_check_ltlspec_sbmc_inc -k 6 -n 4
execute_traces -e smt 2
quit
