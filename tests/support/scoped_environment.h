#pragma once

#include <QByteArray>

namespace vantrel::test {

// Sets (or, given a null value, clears) an environment variable for the object's lifetime and
// then puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), saved_(qgetenv(name)) {
        set(value);
    }
    ~ScopedEnvironment() { set(saved_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name_.constData());
        else
            qputenv(name_.constData(), value);
    }

    const QByteArray name_;
    const QByteArray saved_;
};

}  // namespace vantrel::test
