#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/an_stream.h"

namespace vantrel {

// The record stream of the list files: it writes each object with the type number of its class
// and, when reading, makes the object that a type number stands for.
class TNewStream : public TAnStream {
public:
    using Factory = std::function<std::unique_ptr<TClass>()>;

    using TAnStream::TAnStream;

    // Which object a type number makes. Download jobs (0 and 32767) and bare objects (65535)
    // are known from the start; the category list registers its own class for 1.
    void SetFactory(int type, Factory factory);

    // "[Object]", the type number of the object's class, then its keys.
    void WriteObject(const TClass& object) override;

    // Reads the next object, up to a line that is exactly "[Object]". Returns none when its type
    // makes no object or when the object refused its record (ObjectError() says why); check
    // Eof() for the end.
    std::unique_ptr<TClass> ReadObject();
    // The type number of the object last read.
    int ObjectType() const { return objectType_; }

private:
    std::map<int, Factory> factories_ = defaultFactories();
    int objectType_ = -1;

    static std::map<int, Factory> defaultFactories();
};

}  // namespace vantrel
