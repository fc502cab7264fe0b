help help
quit
