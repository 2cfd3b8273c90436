// keyencode: scrambles a clear-text catalogue (ours, one record per line) into the .key file the
// stand-in server hands out. It refuses the whole file when a line holds a character that cannot be
// scrambled at its place, so a broken catalogue never reaches the server.

#include "shell/core/Catalogue.h"
#include "shell/core/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <cstdio>

namespace {

void Fail(const QString& text)
{
    std::fprintf(stderr, "keyencode: %s\n", text.toLocal8Bit().constData());
}

// Our sources are UTF-8; a source saved in Windows-1252 is read as such.
QString DecodeSource(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return FromAnsi(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        Fail(QStringLiteral("usage : keyencode <catalogue en clair .txt> <fichier .key>"));
        return 2;
    }
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("impossible de lire ") + args[1]);
        return 1;
    }
    QString text = DecodeSource(source.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QByteArray out;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (!IsAnsiEncodable(line)) {
            Fail(QStringLiteral("%1, ligne %2 : caractère hors de la page de code Windows-1252")
                     .arg(args[1])
                     .arg(n + 1));
            return 1;
        }
        QByteArray cipher;
        int failedAt = 0;
        if (!EncryptBytes(ToAnsi(line), KCatalogueShift, cipher, &failedAt)) {
            Fail(QStringLiteral("%1, ligne %2, position %3 : le caractère « %4 » ne peut pas être codé à "
                                "cette place ; changez la ligne (une espace de plus avant lui suffit).")
                     .arg(args[1])
                     .arg(n + 1)
                     .arg(failedAt)
                     .arg(line.mid(failedAt - 1, 1)));
            return 1;
        }
        out += cipher;
        out += "\r\n";
    }
    if (!WriteFileAtomically(args[2], out)) {
        Fail(QStringLiteral("impossible d'écrire ") + args[2]);
        return 1;
    }
    return 0;
}
