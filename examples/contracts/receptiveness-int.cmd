set on_failure_script_quits 1
set kesto_discrete_time
kesto_check_receptiveness -i examples/contracts/pipeline.kzs -I examples/contracts/filter-int.smv -c Filter
quit
