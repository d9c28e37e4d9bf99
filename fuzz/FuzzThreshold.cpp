// The threshold fields' parser on any text, against the rule: an optional sign, digits with at
// most one decimal separator (a point or a comma, whatever the locale), an optional exponent,
// spaces around it, or the words nan/inf/infinity; the value is what strtod makes of it, and the
// refusal follows the value.
#include "fuzz/FuzzTargets.h"
#include "settings/SettingsCompose.h"

#include <QString>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

int FuzzThreshold(const uint8_t* data, size_t size) {
    if (size > 256) return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The oracle reads the text with a comma turned into a point; two separators of either kind
    // are then two points, which the pattern refuses.
    std::string trimmed = text.trimmed().toStdString();
    for (char& c : trimmed)
        if (c == ',') c = '.';
    static const std::regex number("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    static const std::regex word("[+-]?(nan|inf|infinity)", std::regex::icase);
    const bool isNumber = std::regex_match(trimmed, number);
    const bool isWord = std::regex_match(trimmed, word);

    const double untouched = 12345.5;
    double value = untouched;
    const bool parsed = ParseThreshold(text, value);
    FuzzCheck(parsed == (isNumber || isWord),
              "a threshold is accepted exactly when it is a number");
    if (!parsed) {
        FuzzCheck(value == untouched, "a refused text leaves the value alone");
        return 0;
    }
    if (isNumber) {
        const double want = std::strtod(trimmed.c_str(), nullptr);
        FuzzCheck(value == want || (std::isinf(value) && std::isinf(want) &&
                                    std::signbit(value) == std::signbit(want)),
                  "a threshold converts to the nearest double");
    }
    const bool sendable = std::isfinite(value) && value >= 0 && value <= ThresholdMax;
    FuzzCheck(ThresholdRefusal(value).has_value() == !sendable,
              "a threshold is refused exactly when it is outside 0..1e7 or no finite number");
    return 0;
}
