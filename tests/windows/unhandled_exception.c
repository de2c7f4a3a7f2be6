/* Ends with an unhandled exception, as a crashing test program would. Wine must report that as
 * a failure; a debugger that catches it would let the program end with 0, and every crash in
 * the suites would pass unseen. */
#include <windows.h>

int main(void) {
    RaiseException(0xE0000001u, EXCEPTION_NONCONTINUABLE, 0, NULL);
    return 0;
}
