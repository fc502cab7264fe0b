(assert (and true
