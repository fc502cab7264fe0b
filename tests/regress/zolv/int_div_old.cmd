go_zolv
zolv_check_invar_bmc -a falsification -k 4
quit
