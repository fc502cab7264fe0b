go_zolv
zolv_check_invar_bmc -a een-sorensson -k 12 -P le10
zolv_check_invar_bmc -a een-sorensson -k 12 -P lt5
zolv_check_ltlspec_bmc -k 8 -P g3
zolv_check_ltlspec_bmc -k 8 -P gf0
execute_traces -e smt 1
zolv_check_invar_bmc -a falsification -k 12 -P lt5b
zolv_check_invar_bmc -a classic -P lt5c
set zolv_dump_frac_as_float 1
zolv_check_invar_bmc -a een-sorensson -k 12 -P lt5d
quit
