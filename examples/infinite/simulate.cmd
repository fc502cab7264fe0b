go_zolv
zolv_pick_state
zolv_simulate -k 3
show_traces -v
check_invar_ic3 -n 2
quit
