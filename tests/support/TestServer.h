#pragma once

// The stand-in server on a free loopback port, in its own temporary folders, with the program's
// "ServerRoot" pointing at it for the rest of the test.

#include <StandInServer.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

struct TestServer {
    QTemporaryDir dir;
    StandInServer server{dir.path() + QStringLiteral("/root"), dir.path() + QStringLiteral("/store")};

    bool Start()
    {
        if (!server.start())
            return false;
        QSettings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"))
            .setValue(QStringLiteral("ServerRoot"), server.url());
        return true;
    }
    // The files uploads placed in a folder, by name.
    QStringList Stored(const QString& folder) const
    {
        return QDir(server.store() + u'/' + folder).entryList(QDir::Files, QDir::Name);
    }
};
