set zolv_native_word_support 0
go_zolv
zolv_check_invar_bmc -a falsification -k 210 -n 0
zolv_check_invar_bmc -a falsification -k 210 -n 1
reset
set zolv_native_word_support 1
go_zolv
zolv_check_invar_bmc -a falsification -k 210 -n 0
zolv_check_invar_bmc -a falsification -k 210 -n 1
quit
