set kesto_discrete_time
kesto_check_refinement -i examples/contracts/pipeline.kzs
reset
set kesto_discrete_time
kesto_check_refinement -i examples/contracts/pipeline-weak.kzs
quit
