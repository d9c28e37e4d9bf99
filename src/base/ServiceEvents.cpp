#include "base/ServiceEvents.h"

namespace {

std::function<void(const TServiceNote&)> Listener;

} // namespace

void SetServiceListener(std::function<void(const TServiceNote&)> listener) {
    Listener = std::move(listener);
}

void AnnounceService(const TServiceNote& note) {
    if (Listener) Listener(note);
}

TServiceNote ClockNote(bool ok, std::optional<int64_t> offset) {
    TServiceNote note{QStringLiteral("clock"), ok, {}, {}, {}, {}};
    if (offset) note.Details.insert(QStringLiteral("offset"), qint64(*offset));
    return note;
}

TServiceNote SettingsNote(const std::vector<std::pair<QString, QString>>& before,
                          const std::vector<std::pair<QString, QString>>& after, bool ok) {
    auto object = [](const std::vector<std::pair<QString, QString>>& values) {
        QJsonObject o;
        for (const auto& [key, value] : values)
            o.insert(key, value);
        return o;
    };
    return {QStringLiteral("settings"),
            ok,
            {{QStringLiteral("before"), object(before)}, {QStringLiteral("after"), object(after)}},
            {},
            {},
            {}};
}
