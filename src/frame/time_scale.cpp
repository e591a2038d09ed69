#include "frame/time_scale.h"

#include <cctype>

namespace frame {

namespace {

int StepByRange(int length) {
    if (length > 60 && length <= 600)
        return 60;
    if (length > 600 && length <= 3600)
        return 300;
    // So short a window gets no label inside it; so long a one, one label an hour.
    return 3600;
}

} // namespace

TimeScale ChooseTimeScale(int length, int sampleCount) {
    switch (length) {
    case -1:
        return {sampleCount, LabelStyle::Minutes, StepByRange(sampleCount)};
    case 60:
        return {60, LabelStyle::Seconds, 10};
    case 600:
    case 1800:
        return {length, LabelStyle::Minutes, 60};
    case 3600:
        return {3600, LabelStyle::Minutes, 300};
    default:
        return {length, LabelStyle::Minutes, StepByRange(length)};
    }
}

ScaleButton MarkedScaleButton(int length) {
    switch (length) {
    case 60:
        return ScaleButton::OneMinute;
    case 600:
        return ScaleButton::TenMinutes;
    case 3600:
        return ScaleButton::OneHour;
    default:
        return ScaleButton::Manual;
    }
}

namespace {

// A whole field of up to two characters as a base-10 number (leading blanks and a sign allowed).
int ReadField(const std::u16string& text, size_t pos) {
    if (pos >= text.size())
        return 0;
    const std::u16string field = text.substr(pos, 2);
    size_t i = 0;
    while (i < field.size() && (field[i] == u' ' || field[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-'))
        negative = field[i++] == u'-';
    if (i == field.size())
        return 0;
    int value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < u'0' || field[i] > u'9')
            return 0;
        value = value * 10 + (field[i] - u'0');
    }
    return negative ? -value : value;
}

} // namespace

int TimeOffsetFromStartText(const std::u16string& startText) {
    return ReadField(startText, 9) * 3600 + ReadField(startText, 12) * 60 +
           ReadField(startText, 15);
}

} // namespace frame
