bmc_inc_simulate -k 0
