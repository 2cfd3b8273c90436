#pragma once

// The server's answer to the public-address request goes into every usage record: only an IPv4
// address ("203.0.113.7") or an IPv6 address ("2001:db8::1", "::ffff:192.0.2.1") is kept, the blanks
// and line end around it dropped; anything else (an error page, an error text, a forged line) gives
// an empty address.

#include <QString>

// The address in `reply`, or "" when the reply is not one address. Never throws.
QString AcceptedPublicAddress(const QString& reply);
