#include "common/settings_record.h"

#include <atomic>

namespace vantrel {

namespace {

std::atomic<std::shared_ptr<const TDataRec>>& current() {
    static std::atomic<std::shared_ptr<const TDataRec>> record{std::make_shared<const TDataRec>()};
    return record;
}

}  // namespace

std::shared_ptr<const TDataRec> CurrentSettings() {
    return current().load();
}

void PublishSettings(TDataRec record) {
    current().store(std::make_shared<const TDataRec>(std::move(record)));
}

}  // namespace vantrel
