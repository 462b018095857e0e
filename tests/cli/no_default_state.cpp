// Every run of this test program, in-process or spawned, keeps state only in
// a file its test names: never the user's, and never one that an earlier run
// on a reused loopback port left behind.
#include <cstdlib>

namespace {

const bool kNoDefaultStateFile = [] {
    setenv("XDG_STATE_HOME", "", 1);
    unsetenv("HOME");
    return true;
}();

}  // namespace
