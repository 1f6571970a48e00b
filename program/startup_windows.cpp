#include "startup.h"

namespace startup {

// The C runtime keeps descriptors 0 to 2 for the standard streams even when
// the process was started without a handle for one, so no file can take
// their place.
int open_standard_descriptors() {
    return 0;
}

} // namespace startup
