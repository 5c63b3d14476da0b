#include "shell/style/CannotOpenNotice.h"

#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "platform/services/Workspace.h"

#include <QMessageBox>

namespace CannotOpenNotice {

void openLink(Workspace &workspace, const QUrl &url, QWidget *parent)
{
    if (workspace.openUrl(url))
        return;
    tell(QStringLiteral("Auf diesem Rechner ist kein Browser eingerichtet, der „%1“ öffnen könnte.")
             .arg(url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2)),
         parent);
}

void tell(const QString &text, QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Information, Brand::productName, text, QMessageBox::Ok, parent);
    box->setObjectName(QLatin1String(objectName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QString logLocationText(const QString &reason, const QString &path)
{
    return reason + QStringLiteral(" Das Protokoll liegt hier: ") + path;
}

void openLog(Workspace &workspace, const QString &finished, QWidget *parent)
{
    const QString path = DiagnosticsLog::filePath();
    if (workspace.openFile(path))
        return;
    const QString reason = QStringLiteral("Kein Programm ist eingerichtet, das das Protokoll öffnen könnte.");
    tell(logLocationText(finished.isEmpty() ? reason : finished + QLatin1Char(' ') + reason, path), parent);
}

} // namespace CannotOpenNotice
