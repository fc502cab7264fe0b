go
check_invar
reset
go_zolv
zolv_check_invar_bmc -a dual -k 3
check_invar_ic3 -i
quit
