go_zolv
zolv_check_invar_bmc -a een-sorensson -k 12 -n 2
zolv_check_invar_bmc -a een-sorensson -k 12 -n 3
zolv_check_ltlspec_bmc -k 8 -n 0
zolv_check_ltlspec_bmc -k 8 -n 1
build_model
check_invar -p "i <= 10"
check_invar -p "i < 5"
check_ltlspec -p "G (i < 3)"
check_ltlspec -p "G F (i = 0)"
execute_traces -e bdd 1
execute_traces -e bdd 2
quit
