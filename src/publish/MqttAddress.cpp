#include "publish/MqttAddress.h"

#include <QFile>
#include <QRegularExpression>

QString TMqttTarget::Name() const {
    return QStringLiteral("%1:%2/%3").arg(Host).arg(Port).arg(Prefix);
}

bool ParseMqttAddress(const QString& url, TMqttTarget& target, QString& error) {
    static const QRegularExpression shape(QStringLiteral(
        R"(^mqtt://(?:([^@/:?]*)(?::([^@/?]*))?@)?(\[[0-9A-Fa-f:.]+\]|[^@/:?\[\]]+)(?::([^/?]*))?(/[^?]*)?(?:\?(.*))?$)"));
    const QRegularExpressionMatch m = shape.match(url);
    if (!m.hasMatch()) {
        error = QStringLiteral("'%1' is not an address of the form "
                               "mqtt://[user@]host[:port][/prefix].")
                    .arg(url);
        return false;
    }
    if (m.capturedStart(2) >= 0) {
        QString shown = url;
        shown.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("***"));
        error = QStringLiteral("'%1' holds a password; give it in a file with "
                               "--mqtt-password-file instead.")
                    .arg(shown);
        return false;
    }
    TMqttTarget t;
    t.User = m.captured(1);
    t.Host = m.captured(3);
    if (t.Host.startsWith(QLatin1Char('['))) t.Host = t.Host.mid(1, t.Host.size() - 2);
    if (m.capturedStart(4) >= 0) {
        bool ok = false;
        t.Port = m.captured(4).toInt(&ok);
        if (!ok || t.Port < 1 || t.Port > 65535) {
            error = QStringLiteral("'%1': the port must be a number from 1 to 65535.").arg(url);
            return false;
        }
    }
    QString prefix = m.captured(5);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (!prefix.isEmpty()) {
        prefix.remove(0, 1);
        // Wildcards and empty levels would make topics no broker takes for publishing.
        if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')) ||
            prefix.contains(QStringLiteral("//")) || prefix.startsWith(QLatin1Char('/'))) {
            error = QStringLiteral("'%1': the topic prefix may hold no '+', '#' or empty level.")
                        .arg(url);
            return false;
        }
        t.Prefix = prefix;
    }
    const QString query = m.captured(6);
    if (!query.isEmpty()) {
        bool ok = false;
        const int seconds = query.startsWith(QLatin1String("keepalive="))
                                ? query.mid(10).toInt(&ok)
                                : 0;
        if (!ok || seconds < 5 || seconds > 3600) {
            error = QStringLiteral("'%1': the only setting is keepalive=SECONDS (5 to 3600).")
                        .arg(url);
            return false;
        }
        t.KeepAlive = seconds;
    }
    target = t;
    return true;
}

bool ReadMqttPassword(const QString& path, QString& password, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray line = f.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Windows editors may start a UTF-8 file with its byte-order mark: no part of the password.
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    password = QString::fromUtf8(line);
    return true;
}
