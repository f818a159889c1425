// A tiny library for the module tests: one exported entry point.
extern "C" __attribute__((visibility("default"))) int KelbraTestEntry()
{
    return 42;
}
