go_zolv
zolv_check_invar_bmc -a een-sorensson -k 12 -n 2
zolv_check_invar_bmc -a een-sorensson -k 12 -n 3
zolv_check_ltlspec_bmc -k 8 -n 0
zolv_check_ltlspec_bmc -k 8 -n 1
show_property
quit
