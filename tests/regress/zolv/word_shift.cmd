go
check_invar
reset
set zolv_native_word_support 0
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 6
reset
set zolv_native_word_support 1
go_zolv
zolv_check_invar_bmc -a een-sorensson -k 6
quit
