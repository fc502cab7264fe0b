go_zolv
zolv_check_invar_bmc -a een-sorensson -k 12 -n 2
quit
