go
check_invar
check_ltlspec
reset
go_zolv
zolv_check_invar_bmc -a dual -k 3
check_invar_ic3 -i
check_ltlspec_klive -i
quit
