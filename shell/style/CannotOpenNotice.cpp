#include "shell/style/CannotOpenNotice.h"

#include "base/Brand.h"
#include "base/DiagnosticsLog.h"
#include "platform/services/Workspace.h"

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QPointer>

namespace {

// The opening is awaited (the desktop's helper names the program); the notice goes to the window
// that asked only while it is still there.
QCoro::Task<> openOrTell(QCoro::Task<bool> opening, QString text, QPointer<QWidget> parent, bool parented)
{
    const bool opened = co_await opening;
    if (opened || (parented && !parent))
        co_return;
    CannotOpenNotice::tell(text, parent);
}

} // namespace

namespace CannotOpenNotice {

void openLink(Workspace &workspace, const QUrl &url, QWidget *parent)
{
    QCoro::Task<bool> opening = workspace.openUrl(url);
    openOrTell(std::move(opening),
               QStringLiteral("Auf diesem Rechner ist kein Browser eingerichtet, der „%1“ öffnen könnte.")
                   .arg(url.toDisplayString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2)),
               parent, parent != nullptr);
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
    QCoro::Task<bool> opening = workspace.openFile(path);
    const QString reason = QStringLiteral("Kein Programm ist eingerichtet, das das Protokoll öffnen könnte.");
    openOrTell(std::move(opening), logLocationText(finished.isEmpty() ? reason : finished + QLatin1Char(' ') + reason, path),
               parent, parent != nullptr);
}

void revealLog(Workspace &workspace, const QString &finished)
{
    const QString path = DiagnosticsLog::filePath();
    QCoro::Task<bool> revealing = workspace.revealFile(path);
    openOrTell(std::move(revealing),
               logLocationText(finished + QStringLiteral(" Kein Dateimanager ist eingerichtet, der es zeigen könnte."), path),
               nullptr, false);
}

} // namespace CannotOpenNotice
