go
compute_fmea_table -N 2 "!flow"
quit
