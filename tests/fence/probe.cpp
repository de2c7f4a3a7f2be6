// Compiled only by the fence tests, with a front end's include path: a header of the library's
// insides must not be found, one of the picture interface must.
#include FRC_PROBE_HEADER
