#include "shell/dialogs/FileDialogs.h"

#include "shell/core/Language.h"

#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The dialog's own model, as its list shows it, with the sizes and dates a French desktop writes
// ("1,5 Kio", "13/12/2026 14:05"). The types are Qt's texts, French through the translations.
class FrenchListing : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex at = mapToSource(index);
        switch (index.column()) {
        case 1: return files->isDir(at) ? QString() : FrenchLocale().formattedDataSize(files->size(at));
        case 3: return FrenchLocale().toString(files->lastModified(at), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }
};

QString Chosen(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

void ListInFrench(QFileDialog& dialog)
{
    // The proxy is used only by Qt's widget dialog; a desktop's dialog ignores it.
    if (!dynamic_cast<FrenchListing*>(dialog.proxyModel()))
        dialog.setProxyModel(new FrenchListing(&dialog));
}

QString OpenFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter)
{
    QFileDialog dialog(owner, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ListInFrench(dialog);
    return Chosen(dialog);
}

QString SaveFileDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                       QFileDialog::Options options)
{
    QFileDialog dialog(owner, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(options);
    ListInFrench(dialog);
    return Chosen(dialog);
}
