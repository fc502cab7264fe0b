go
pick_state -c "sched = run0"
simulate -k 3 -c "sched = run0"
show_traces -v
print_reachable_states
quit
