go_zolv
zolv_check_invar_bmc -a dual -k 5 -p "x < 3"
zolv_check_invar_bmc -a zigzag -k 5 -p "x < 3"
zolv_check_invar_bmc -a falsification -i -K 2 -k 5 -p "x < 3"
zolv_check_invar_bmc -a falsification -i -K 1 -k 5 -p "x < 3"
zolv_check_invar_bmc -a falsification -i -K 5 -k 2 -p "x >= 0"
zolv_check_invar_bmc -a dual -k 3 -p "x >= 0"
zolv_check_invar_bmc -a zigzag -k 3 -p "x >= 0"
zolv_check_invar_bmc -a dual -k 0 -p "x != -6"
zolv_check_invar_bmc -a zigzag -k 0 -p "x != -6"
zolv_check_invar_bmc -a zigzag -k 0 -p "x != -1"
zolv_check_invar_bmc -a falsification -k 5 -p "x < 3"
execute_traces -e smt 1
execute_traces -e smt 2
execute_traces -e smt 3
execute_traces -e smt 4
zolv_check_invar_bmc -a dual -u -p "x >= 0"
quit
