// Linked into GoogleTest where everything is linked statically. Its one call
// that resolves a name, for streaming results to a socket, is an option the
// tests never take; glibc's resolver would need glibc's shared libraries at
// run time, and the linker says so for every test. The call is routed here
// and fails as a resolver with no network would.
#include <netdb.h>

extern "C" int __wrap_getaddrinfo(const char *, const char *, const addrinfo *, addrinfo **) {
    return EAI_FAIL;
}
