/*
 * The single process-wide instance, built on the first call.
 */
#include "protocols/connection_defaults.h"

namespace vantrel {

ConnectionDefaults& ConnectionDefaults::shared() {
    static ConnectionDefaults defaults;
    return defaults;
}

}  // namespace vantrel
