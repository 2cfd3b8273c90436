#pragma once

// The local server run in-process for a test: its own served folder and store, a free port on
// 127.0.0.1, and the program pointed at it through PELVARION_SERVER_ROOT.

#include "StandInServer.h"
#include "shell/core/Catalogue.h"
#include "shell/core/TextCodec.h"
#include "shell/net/Transfers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct StandInFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<StandInServer> server;

    QString root() const { return dir->path() + QStringLiteral("/root"); }
    QString store() const { return dir->path() + QStringLiteral("/store"); }

    bool start()
    {
        dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(root());
        QDir().mkpath(store());
        server = std::make_unique<StandInServer>(root(), store());
        if (!server->start())
            return false;
        qputenv("PELVARION_SERVER_ROOT", server->url().toLatin1());
        return true;
    }

    void stop()
    {
        server.reset();
        dir.reset();
        qputenv("PELVARION_SERVER_ROOT", "http://127.0.0.1:9");
        SetTransferTimeout(30000);
    }

    // Takes the server off the air: the next requests find nobody listening.
    void goDown() { server->stop(); }

    void serve(const QString& name, const QByteArray& bytes) const
    {
        QFile f(root() + u'/' + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    // Every file of the store (uploads, messages), relative to it.
    QStringList storedFiles() const
    {
        QStringList files;
        QDirIterator it(store(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(store()).relativeFilePath(it.next());
        files.sort();
        return files;
    }
};

// Scrambles clear lines into catalogue bytes (CR LF after each line), as the build does.
inline QByteArray EncodeCatalogue(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        QByteArray cipher;
        EncryptBytes(ToAnsi(line), KCatalogueShift, cipher);
        out += cipher + "\r\n";
    }
    return out;
}
