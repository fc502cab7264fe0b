set kesto_discrete_time
kesto_check_implementation -i examples/contracts/pipeline.kzs -I examples/contracts/filter.smv -c Filter
reset
set kesto_discrete_time
kesto_check_implementation -i examples/contracts/pipeline.kzs -I examples/contracts/stuck-filter.smv -c Filter
quit
