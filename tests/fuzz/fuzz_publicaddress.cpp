// The public-address reply, which goes into every usage record: whatever the server sends, what is
// kept is empty or one address that the network library reads too, with nothing around it.

#include "FuzzSupport.h"

#include "shell/core/PublicAddress.h"
#include "shell/core/TextCodec.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& reply : {FromAnsi(bytes), QString::fromUtf8(bytes)}) {
        const QString kept = AcceptedPublicAddress(reply);
        if (kept.isEmpty())
            continue;
        Require(kept == reply.trimmed() && kept.size() <= 45, "an address is kept as sent, less blanks",
                kept);
        for (QChar c : kept)
            Require((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
                        c == u':' || c == u'.',
                    "an address holds digits, colons and dots only", kept);
        Require(AcceptedPublicAddress(kept) == kept, "a kept address is kept again", kept);
        QHostAddress address;
        Require(address.setAddress(kept), "a kept address is one for the network library", kept);
        const auto family =
            kept.contains(u':') ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
        Require(address.protocol() == family, "an address is of the family it looks", kept);
    }
    return 0;
}
