go_zolv
zolv_check_invar_bmc -a een-sorensson -k 6 -P pin
zolv_check_invar_bmc -a een-sorensson -k 6 -P pfun
show_traces -v 1
zolv_check_invar_bmc -a falsification -k 6 -P pbig
zolv_check_invar_bmc -a een-sorensson -k 6 -P pnext
quit
