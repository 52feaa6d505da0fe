#pragma once

#include <QString>

namespace vantrel {

// An address as a user or another program hands it over, with the login it may carry
// ("http://user:pw@host/x") taken out: the login travels in the job's own fields, never
// inside an address that is saved, shown, logged or sent as a referer.
struct AddressLogin {
    QString address;  // as given when it carried no login, else its plain form
    QString userName;
    QString password;
};

AddressLogin SplitLogin(const QString& address);

}  // namespace vantrel
