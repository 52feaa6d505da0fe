/*
 * Keeps the settings in one Published created with a default record on first use; CurrentSettings
 * loads its snapshot and PublishSettings replaces it.
 */
#include "common/settings_record.h"

#include "common/published.h"

namespace vantrel {

namespace {

Published<TDataRec>& current() {
    static Published<TDataRec> record(TDataRec{});
    return record;
}

}  // namespace

std::shared_ptr<const TDataRec> CurrentSettings() {
    return current().load();
}

void PublishSettings(TDataRec record) {
    current().store(std::move(record));
}

}  // namespace vantrel
