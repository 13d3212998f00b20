#pragma once
// PDF files read back with poppler's tools (pdftotext, pdfinfo, pdffonts), which the
// build's set-up installs: a missing tool fails the test.
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace test_support {

// Runs a poppler tool on a PDF file and gives its output.
inline QString runPoppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << tool.toStdString() << " could not be started: install poppler-utils";
        return {};
    }
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The PDF's text with every run of white space made one space.
inline QString pdfText(const QString& pdf) {
    return runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                   QStringLiteral("-")})
        .simplified();
}

// The PDF's text as laid out on the page (items on one line read as one line), with every
// run of white space made one space.
inline QString pdfLayoutText(const QString& pdf) {
    return runPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                   QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
        .simplified();
}

// The first page's width and height in points.
inline QSizeF pdfPageSize(const QString& pdf) {
    const QString info = runPoppler(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    EXPECT_TRUE(m.hasMatch()) << info.toStdString();
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

}  // namespace test_support
