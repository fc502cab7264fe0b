go_bmc
check_invar_ic3
check_ltlspec_klive -p "G F c = 0"
check_invar_ic3 -x -p "c != 5"
quit
