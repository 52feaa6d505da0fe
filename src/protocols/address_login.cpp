/*
 * Splits an address's login out through TURLRec; an address TURLRec cannot parse, or one with no
 * login, comes back unchanged, and the login parts are trimmed.
 */
#include "protocols/address_login.h"

#include "protocols/url_rec.h"

namespace vantrel {

AddressLogin SplitLogin(const QString& address) {
    TURLRec url;
    if (!url.SetURL(address) || (url.UserName().isEmpty() && url.Password().isEmpty()))
        return {address, {}, {}};
    return {url.GetURL(), url.UserName().trimmed(), url.Password().trimmed()};
}

}  // namespace vantrel
