go
check_invar
reset
set zolv_native_word_support 0
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 2
check_invar_ic3 -i
reset
set zolv_native_word_support 1
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 2
check_invar_ic3 -i
quit
