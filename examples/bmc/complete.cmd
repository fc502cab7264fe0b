go_bmc
check_ltlspec_sbmc_inc -c -k 30 -p "G F c = 0"
quit
