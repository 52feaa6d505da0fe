#pragma once

namespace vantrel {

class TAnStream;

// The root of every object that the record-stream files (the download list, the category
// list) save and load. Each subclass writes and reads its own key lines.
class TClass {
public:
    virtual ~TClass() = default;
    virtual void Load(TAnStream& /*stream*/) {}
    virtual void Save(TAnStream& /*stream*/) const {}
};

// A savable object with a kind number, so a list of mixed objects can tell them apart.
class TWDClass : public TClass {
public:
    static constexpr int kCategoryKind = 1;
    static constexpr int kDownloadJobKind = 102;

    explicit TWDClass(int kind) : Kind(kind) {}

    const int Kind;
};

}  // namespace vantrel
