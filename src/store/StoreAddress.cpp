// A server's address as the operator may see it: never with its password.
#include "store/Store.h"

#include <QRegularExpression>

namespace {

// The three places libpq takes a password from an address: the user info of a URI
// (postgresql://user:secret@host), its parameter (?password=secret) and the keyword form
// (host=h password=secret or password='a secret').
const QRegularExpression& UserInfoPassword() {
    static const QRegularExpression re(QStringLiteral("^(\\s*postgres(?:ql)?://[^/?#@]*?:)([^@/?#]*)(@)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& ParameterPassword() {
    static const QRegularExpression re(QStringLiteral("([?&]password=)([^&#]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& KeywordPassword() {
    static const QRegularExpression re(
        QStringLiteral("(^|\\s)(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool IsUri(const QString& address) {
    const QString start = address.trimmed();
    return start.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           start.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

} // namespace

bool AddressHasPassword(const QString& address) {
    if (IsUri(address))
        return UserInfoPassword().match(address).hasMatch() ||
               ParameterPassword().match(address).hasMatch();
    return KeywordPassword().match(address).hasMatch();
}

QString MaskedAddress(QString address) {
    if (IsUri(address)) {
        address.replace(UserInfoPassword(), QStringLiteral("\\1***\\3"));
        address.replace(ParameterPassword(), QStringLiteral("\\1***"));
    } else {
        address.replace(KeywordPassword(), QStringLiteral("\\1\\2***"));
    }
    return address;
}

TProblem PasswordInAddressProblem(const QString& address) {
    const QString shown = MaskedAddress(address);
    return {QStringLiteral("Адрес %1 содержит пароль: он не используется и нигде не "
                           "сохраняется. Уберите пароль из адреса и запишите его в файл паролей "
                           "(PGPASSFILE, ~/.pgpass, в Windows %APPDATA%\\postgresql\\pgpass.conf).")
                .arg(shown),
            QStringLiteral("The address %1 holds a password: it is not used and not kept "
                           "anywhere. Take the password out of the address and put it in a "
                           "password file (PGPASSFILE, ~/.pgpass, on Windows "
                           "%APPDATA%\\postgresql\\pgpass.conf).")
                .arg(shown)};
}

QString AddressHex(uint32_t address) {
    return QStringLiteral("%1").arg(address & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}
