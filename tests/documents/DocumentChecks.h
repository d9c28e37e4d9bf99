#pragma once
// What the documents' tests ask of outside tools: xmllint's verdict on an N42 file against the
// standard's schema, and the text and fonts poppler finds in a PDF. A missing tool is a failure
// that names its package.
#include <QProcess>
#include <QString>
#include <QStringList>

// The tool's standard output; `error` says why there is none (exit status and its complaint).
inline QString ToolOutput(const QString& tool, const QStringList& arguments, QString& error,
                          const char* package, const QByteArray& input = {}) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForStarted()) {
        error = QStringLiteral("%1 is missing: install %2").arg(tool, QLatin1String(package));
        return {};
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        error = tool + QStringLiteral(" did not finish");
        return {};
    }
    if (p.exitCode() != 0)
        error =
            QStringLiteral("%1 failed: %2").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Empty when the N42 text is valid against the schema at `xsd`.
inline QString N42Problems(const QString& xsd, const std::string& xml) {
    QString error;
    ToolOutput(QStringLiteral("xmllint"), {"--noout", "--schema", xsd, "-"}, error, "libxml2-utils",
               QByteArray::fromStdString(xml));
    return error;
}
