// A tiny library for the dynamic-library test: one exported function.
extern "C" __attribute__((visibility("default"))) int probe_answer() { return 42; }
