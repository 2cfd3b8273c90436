// pelvarion-server [--port N] [--root DIR] [--store DIR]: the local stand-in for the maker's web
// server, on 127.0.0.1 only.

#include "StandInServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

// Exit codes: 2 for an unusable port or a missing root folder, 1 when the port cannot be listened
// on, otherwise what the event loop returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelvarion-server"));

    // An installed server serves the files installed under its prefix, found from its own place; the
    // build tree's server root holds the encoded catalogues; the source folder is the last fallback.
    QString defaultRoot = QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                                          QStringLiteral(PELVARION_SERVER_ROOT_FROM_BIN));
    // Each fallback is taken only when the folder before it is missing. The last one is not tested
    // here: the check on the chosen root further down covers it, as it does a folder given with
    // --root.
    if (!QDir(defaultRoot).exists())
        defaultRoot = QStringLiteral(PELVARION_SERVER_BUILD_ROOT);
    if (!QDir(defaultRoot).exists())
        defaultRoot = QStringLiteral(PELVARION_SERVER_SOURCE_ROOT);
    // GenericDataLocation does not include the application's name, so the server's own folder is
    // appended by hand.
    const QString defaultStore = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/pelvarion-server");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serveur local de Pelvarion (127.0.0.1 seulement)."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port d'écoute (8417 par défaut)."),
                                  QStringLiteral("N"), QStringLiteral("8417"));
    QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Dossier des fichiers servis."),
                                  QStringLiteral("DIR"), defaultRoot);
    QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("Dossier des fichiers reçus."),
                                   QStringLiteral("DIR"), defaultStore);
    parser.addOptions({portOption, rootOption, storeOption});
    // Ends the process itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Text such as "abc" or "-1" clears ok. The range test must come before the cast to quint16,
    // which would turn 70000 into 4464. 0 passes and takes a free port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "pelvarion-server : port invalide « %s »\n",
                     qPrintable(parser.value(portOption)));
        return 2;
    }
    const QString root = parser.value(rootOption);
    if (!QDir(root).exists()) {
        std::fprintf(stderr, "pelvarion-server : dossier introuvable « %s »\n", qPrintable(root));
        return 2;
    }
    StandInServer server(root, parser.value(storeOption));
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "pelvarion-server : impossible d'écouter sur 127.0.0.1:%u (port occupé ?)\n",
                     port);
        return 1;
    }
    std::printf("pelvarion-server : %s (fichiers : %s, reçus : %s)\n", qPrintable(server.url()),
                qPrintable(server.root()), qPrintable(server.store()));
    // Output to a pipe is buffered, and exec() blocks: without the flush, a reader would wait for
    // the address, which it needs after --port 0.
    std::fflush(stdout);
    return app.exec();
}
