/*
 * Writes each object with a type number chosen from its kind, and reads objects back through a map
 * from type numbers to factories. SetFactory adds or replaces an entry before reading.
 */
#include "engine/new_stream.h"

#include "engine/download_job.h"

namespace vantrel {

std::map<int, TNewStream::Factory> TNewStream::defaultFactories() {
    const Factory job = [] { return std::make_unique<TDClass>(); };
    return {
        {kDownloadJobType, job},
        {kAnyObjectType, job},
        {kBareObjectType, [] { return std::make_unique<TClass>(); }},
    };
}

void TNewStream::SetFactory(int type, Factory factory) {
    factories_[type] = std::move(factory);
}

void TNewStream::WriteObject(const TClass& object) {
    // An object without a kind, or with a kind other than the two known ones, is written as
    // kAnyObjectType.
    int type = kAnyObjectType;
    if (const auto* kinded = dynamic_cast<const TWDClass*>(&object)) {
        if (kinded->Kind == TWDClass::kDownloadJobKind) type = kDownloadJobType;
        if (kinded->Kind == TWDClass::kCategoryKind) type = kCategoryType;
    }
    writeObjectHead(type);
    object.Save(*this);
}

std::unique_ptr<TClass> TNewStream::ReadObject() {
    // Reset first, so that ObjectType() gives -1 when no object head was read.
    objectType_ = -1;
    if (!readObjectLines(Boundary::kMarker)) return nullptr;
    objectType_ = ReadInteger("Type", 0);
    const auto factory = factories_.find(objectType_);
    if (factory == factories_.end()) {
        RejectObject(QStringLiteral("no object has the type %1").arg(objectType_));
        return nullptr;
    }
    std::unique_ptr<TClass> object = factory->second();
    // An object that refused its record is discarded; the stream keeps the reason.
    if (!loadObject(*object)) return nullptr;
    return object;
}

}  // namespace vantrel
