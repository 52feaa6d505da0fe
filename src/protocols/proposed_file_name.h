#pragma once

#include <QString>

#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "protocols/link_file_name.h"

namespace vantrel {

// The name a new download of `address` is saved under unless it is given one: the link's
// own file name, or the settings' default name when the link yields none.
inline QString proposedFileName(const QString& address) {
    return safeFileName(LinkFileName(address, true), CurrentSettings()->DefFileName);
}

}  // namespace vantrel
