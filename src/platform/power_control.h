#pragma once

#include <QString>
#include <functional>

namespace vantrel {

// What the program asks of the machine's power when the downloads are done. The answer comes
// through `done`: an empty text when the system took the request, else why it refused.
class PowerControl {
public:
    using Done = std::function<void(const QString& error)>;

    virtual ~PowerControl() = default;

    virtual void powerOff(Done done) = 0;
    // Hibernates; where the system cannot, suspends.
    virtual void hibernate(Done done) = 0;
};

}  // namespace vantrel
