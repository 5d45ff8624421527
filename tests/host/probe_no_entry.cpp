// A library without the application entry point, for the host's failure path.
extern "C" __attribute__((visibility("default"))) int tallora_probe_something_else() { return 0; }
