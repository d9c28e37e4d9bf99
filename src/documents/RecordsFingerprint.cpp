/*
 * Hashes the records in a fixed order so the same set of records gives the same fingerprint
 * wherever it was gathered; each record's bytes go into the hash back to back, with nothing
 * between them.
 */
#include "documents/RecordsFingerprint.h"

#include <QCryptographicHash>
#include <algorithm>
#include <tuple>

std::vector<TStoredRecord> InReadOrder(std::vector<TStoredRecord> records) {
    // Stable, so records with equal read and slot keep the order they were given in.
    std::stable_sort(records.begin(), records.end(),
                     [](const TStoredRecord& a, const TStoredRecord& b) {
                         return std::tie(a.FirstRead, a.Slot) < std::tie(b.FirstRead, b.Slot);
                     });
    return records;
}

QString RecordsFingerprint(const std::vector<TStoredRecord>& records) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TStoredRecord& r : InReadOrder(records))
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(r.Bytes.data()),
                                    qsizetype(r.Bytes.size())));
    return QString::fromLatin1(hash.result().toHex());
}
