#pragma once

#include <QFileDevice>
#include <QString>

// German descriptions of failed file operations, for the log lines that end in one.
namespace FileErrorText {

QString folderNotCreated(const QString &path);
QString notRead(const QString &path, const QFileDevice &file);
QString notWritten(const QString &path, const QFileDevice &file);
QString notCopied(const QString &source, const QString &target, const QFileDevice &file);
QString notMoved(const QString &source, const QString &target, const QFileDevice &file);
QString missing(const QString &path);

} // namespace FileErrorText
