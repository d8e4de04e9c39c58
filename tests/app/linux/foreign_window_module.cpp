// A window module of another build, for the test that the program refuses it: its build differs,
// and its entry, which the program must never call, would end the process with a code of its own.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char quorvelWindowBuildId[] =
    "0.9-Release--0000000000000000";

extern "C" __attribute__((visibility("default"))) int quorvelRunWindow(int, char**) {
    std::_Exit(77);
}
