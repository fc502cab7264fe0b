bmc_simulate -k 5
