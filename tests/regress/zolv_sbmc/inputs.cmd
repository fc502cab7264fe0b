go_zolv
build_model
build_boolean_model
bmc_setup
zolv_check_ltlspec_sbmc_inc -k 3 -n 0
check_ltlspec_sbmc_inc -k 3 -p "G (j = 0)"
execute_traces -e smt 1
execute_traces -e bdd 1
quit
