/*
 * Formats printf-style directives over typed arguments. format walks the format string once: it
 * copies plain text, parses each directive into a Spec, picks an argument by position or by a
 * running counter, and hands both to the text, integer, real or character renderer. Each renderer
 * reads the argument through FormatArg's conversions and builds the sign, prefix and digits
 * separately; padNumber or pad then applies the width. Digits come from std::to_chars, so the
 * output never depends on the locale.
 */
#include "platform/foundation/Format.h"

#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

QString FormatArg::description() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text;
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Unsigned:
        return QString::number(m_uint);
    case Kind::Real:
        return numberText(m_real);
    case Kind::Bool:
        return m_int ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString();
}

qint64 FormatArg::toInteger() const
{
    switch (m_kind) {
    case Kind::Text:
        return integerValue(m_text);
    case Kind::Integer:
    case Kind::Bool:
        return m_int;
    case Kind::Unsigned:
        // Unsigned values above the qint64 range clamp to its maximum instead of wrapping
        // negative, so 2^63 gives 9223372036854775807.
        return m_uint > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                    : qint64(m_uint);
    case Kind::Real:
        return integerValue(m_real);
    }
    return 0;
}

quint64 FormatArg::toUnsigned() const
{
    switch (m_kind) {
    case Kind::Unsigned:
        return m_uint;
    default:
        // Every other kind goes through toInteger and reinterprets the bits, so an Integer of -1
        // becomes 18446744073709551615.
        return quint64(toInteger());
    }
}

double FormatArg::toReal() const
{
    switch (m_kind) {
    case Kind::Text:
        return doubleValue(m_text);
    case Kind::Integer:
    case Kind::Bool:
        return double(m_int);
    case Kind::Unsigned:
        return double(m_uint);
    case Kind::Real:
        return m_real;
    }
    return 0.0;
}

namespace {

struct Spec
{
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool alternate = false;
    int width = 0;
    int precision = -1; // -1: none given
    bool longLength = false; // l, ll, q, z, t, j: the value is 64-bit
    char conversion = 0;
};

// Width and precision are capped so that a directive cannot ask for a huge buffer.
constexpr int kMaxField = 512;

QString pad(const QString &body, const Spec &spec)
{
    if (body.size() >= spec.width)
        return body;
    const QString fill(spec.width - body.size(), QLatin1Char(' '));
    return spec.leftAlign ? body + fill : fill + body;
}

// Pads a number: zero padding goes between the sign/prefix and the digits.
QString padNumber(const QString &sign, const QString &digits, const Spec &spec, bool allowZeroPad)
{
    const int length = int(sign.size() + digits.size());
    if (length >= spec.width)
        return sign + digits;
    // Zero padding is skipped when the directive is left-aligned or the caller forbids it. For
    // example, %05d of -42 has sign "-" and digits "42", length 3, so two zeros give -0042.
    if (spec.zeroPad && !spec.leftAlign && allowZeroPad)
        return sign + QString(spec.width - length, QLatin1Char('0')) + digits;
    return pad(sign + digits, spec);
}

QString formatInteger(const FormatArg &arg, const Spec &spec)
{
    const char c = spec.conversion;
    QString sign;
    QString prefix;
    QString digits;
    char buffer[72];

    if (c == 'd' || c == 'i') {
        const qint64 value = arg.toInteger();
        // Negating in unsigned arithmetic keeps the most negative value exact: INT64_MIN gives a
        // magnitude of 9223372036854775808.
        const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
        digits = QString::fromLatin1(buffer, result.ptr - buffer);
        if (value < 0)
            sign = QStringLiteral("-");
        else if (spec.plusSign)
            sign = QStringLiteral("+");
        else if (spec.spaceSign)
            sign = QStringLiteral(" ");
        // Zero prints no digits here, but a + or space flag still adds its sign.
        if (spec.precision == 0 && value == 0)
            digits.clear();
    } else {
        quint64 value = arg.toUnsigned();
        // Without a long length modifier an int-sized value is read, as printf does.
        if (!spec.longLength && arg.kind() != FormatArg::Kind::Unsigned)
            value = quint32(value);
        const int base = (c == 'x' || c == 'X') ? 16 : (c == 'o' ? 8 : 10);
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
        digits = QString::fromLatin1(buffer, result.ptr - buffer);
        if (c == 'X')
            digits = digits.toUpper();
        if (spec.precision == 0 && value == 0)
            digits.clear();
        if (spec.alternate && value != 0) {
            if (c == 'x')
                prefix = QStringLiteral("0x");
            else if (c == 'X')
                prefix = QStringLiteral("0X");
            else if (c == 'o' && !digits.startsWith(QLatin1Char('0')))
                prefix = QStringLiteral("0");
        }
    }
    // Precision is a minimum digit count, so %.3d of 7 gives 007. Passing precision < 0 as
    // allowZeroPad drops the 0 flag whenever a precision is given, so %08.3d of 7 gives five
    // spaces and then 007.
    if (spec.precision > digits.size())
        digits = QString(spec.precision - digits.size(), QLatin1Char('0')) + digits;
    return padNumber(sign + prefix, digits, spec, spec.precision < 0);
}

QString formatReal(const FormatArg &arg, const Spec &spec)
{
    const double value = arg.toReal();
    const char c = spec.conversion;
    const bool upper = (c == 'F' || c == 'E' || c == 'G');
    const int precision = spec.precision < 0 ? 6 : spec.precision;

    QString sign;
    // The sign comes from signbit, so -0.0 prints as -0.000000. A NaN never gets a minus, even
    // with its sign bit set, but the + and space flags still apply.
    if (std::signbit(value) && !std::isnan(value))
        sign = QStringLiteral("-");
    else if (spec.plusSign)
        sign = QStringLiteral("+");
    else if (spec.spaceSign)
        sign = QStringLiteral(" ");

    const double magnitude = std::fabs(value);
    QString digits;
    // Non-finite values are spelled here; upper-case conversions turn them into NAN and INF below,
    // and std::isfinite keeps zeros out of their padding.
    if (std::isnan(value)) {
        digits = QStringLiteral("nan");
    } else if (std::isinf(value)) {
        digits = QStringLiteral("inf");
    } else {
        std::chars_format style = std::chars_format::fixed;
        if (c == 'e' || c == 'E')
            style = std::chars_format::scientific;
        else if (c == 'g' || c == 'G')
            style = std::chars_format::general;
        // Large enough for a fixed rendering of the largest double with the largest precision.
        char buffer[360 + kMaxField];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, style, precision);
        if (result.ec != std::errc())
            return QString();
        digits = QString::fromLatin1(buffer, result.ptr - buffer);
        // With %#.0f the decimal point stays, so 3.0 gives "3.".
        if (spec.alternate && precision == 0 && style == std::chars_format::fixed)
            digits += QLatin1Char('.');
    }
    if (upper)
        digits = digits.toUpper();
    return padNumber(sign, digits, spec, std::isfinite(value));
}

QString formatText(const FormatArg &arg, const Spec &spec)
{
    QString text = arg.description();
    // Only %s is truncated; %@ and %S always show the full text. For example, %.3s of "abcdef"
    // gives "abc".
    if (spec.conversion == 's' && spec.precision >= 0 && text.size() > spec.precision)
        text.truncate(spec.precision);
    return pad(text, spec);
}

QString formatChar(const FormatArg &arg, const Spec &spec)
{
    QString text;
    if (arg.kind() == FormatArg::Kind::Text) {
        // A text argument gives its first UTF-16 unit. A number is read as a code point; zero or
        // anything above 0x10FFFF gives empty text, which is still padded to the width.
        text = arg.description().left(1);
    } else {
        const quint64 code = arg.toUnsigned();
        if (code > 0 && code <= 0x10FFFF) {
            const char32_t point = char32_t(code);
            text = QString::fromUcs4(&point, 1);
        }
    }
    return pad(text, spec);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads decimal digits at pos; returns -1 when there are none. Large numbers are capped.
int readNumber(const QString &fmt, qsizetype &pos)
{
    if (pos >= fmt.size() || !isDigit(fmt.at(pos)))
        return -1;
    int value = 0;
    while (pos < fmt.size() && isDigit(fmt.at(pos))) {
        // Capping at each step keeps the int from overflowing on long digit runs; callers cap the
        // result again at kMaxField.
        value = qMin(value * 10 + (fmt.at(pos).unicode() - '0'), 100000);
        ++pos;
    }
    return value;
}

} // namespace

QString format(const QString &fmt, const QList<FormatArg> &args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    qsizetype next = 0; // next sequential argument
    const qsizetype size = fmt.size();
    qsizetype i = 0;

    while (i < size) {
        const QChar ch = fmt.at(i);
        if (ch != QLatin1Char('%')) {
            out.append(ch);
            ++i;
            continue;
        }
        if (i + 1 < size && fmt.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i += 2;
            continue;
        }

        // Parse %[N$][flags][width][.precision][length]conversion
        const qsizetype start = i;
        qsizetype pos = i + 1;
        Spec spec;
        int position = -1;
        {
            qsizetype probe = pos;
            const int n = readNumber(fmt, probe);
            // Only a positive number followed by '$' is a position. Otherwise the probe is dropped
            // and the digits are read again below as the 0 flag and the width, as in %05d.
            if (n > 0 && probe < size && fmt.at(probe) == QLatin1Char('$')) {
                // Positional directives do not advance the sequential counter, so in "%2$@ %@" the
                // second directive takes the first argument.
                position = n - 1;
                pos = probe + 1;
            }
        }
        for (; pos < size; ++pos) {
            const QChar f = fmt.at(pos);
            if (f == QLatin1Char('-'))
                spec.leftAlign = true;
            else if (f == QLatin1Char('+'))
                spec.plusSign = true;
            else if (f == QLatin1Char(' '))
                spec.spaceSign = true;
            else if (f == QLatin1Char('0'))
                spec.zeroPad = true;
            else if (f == QLatin1Char('#'))
                spec.alternate = true;
            else
                break;
        }
        spec.width = qMin(qMax(readNumber(fmt, pos), 0), kMaxField);
        if (pos < size && fmt.at(pos) == QLatin1Char('.')) {
            ++pos;
            spec.precision = qMin(qMax(readNumber(fmt, pos), 0), kMaxField);
        }
        // h and hh are skipped; any of l q z t j L sets longLength, and a repeat such as ll just
        // sets it again.
        while (pos < size) {
            const QChar l = fmt.at(pos);
            if (l == QLatin1Char('h')) {
                ++pos;
            } else if (l == QLatin1Char('l') || l == QLatin1Char('q') || l == QLatin1Char('z')
                       || l == QLatin1Char('t') || l == QLatin1Char('j') || l == QLatin1Char('L')) {
                spec.longLength = true;
                ++pos;
            } else {
                break;
            }
        }

        // toLatin1 gives 0 for a character outside Latin-1, so such a character after % is treated
        // as unknown.
        const char conversion = pos < size ? fmt.at(pos).toLatin1() : 0;
        static constexpr char kKnown[] = "@sSdiuxXofFeEgGc";
        if (conversion == 0 || !std::char_traits<char>::find(kKnown, sizeof kKnown - 1, conversion)) {
            // Not a directive of ours: keep the percent sign and carry on after it.
            out.append(fmt.at(start));
            // Only the percent sign is emitted here, and the characters after it are then copied
            // as plain text, so "%y" and a trailing "%" come out unchanged.
            i = start + 1;
            continue;
        }
        spec.conversion = conversion;
        i = pos + 1;

        const qsizetype index = position >= 0 ? position : next++;
        // The counter has already advanced, so format("%@-%@", {x}) gives "x-".
        if (index >= args.size())
            continue; // a missing argument gives empty text

        const FormatArg &arg = args.at(index);
        switch (conversion) {
        case '@':
        case 's':
        case 'S':
            out += formatText(arg, spec);
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            out += formatInteger(arg, spec);
            break;
        case 'c':
            out += formatChar(arg, spec);
            break;
        // Only f F e E g G reach this case, since unknown conversions were filtered out above.
        default:
            out += formatReal(arg, spec);
            break;
        }
    }
    return out;
}

QString format(const QString &fmt, std::initializer_list<FormatArg> args)
{
    return format(fmt, QList<FormatArg>(args));
}

} // namespace platform
