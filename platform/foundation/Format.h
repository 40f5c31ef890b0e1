#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <type_traits>

namespace platform {

// One typed argument of format(). Implicitly built from the usual value types so that call
// sites read like a printf call: format(u"%@ of %i"_s, name, count).
class FormatArg
{
public:
    enum class Kind { Text, Integer, Unsigned, Real, Bool };

    FormatArg(const QString &text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(QStringView text) : m_kind(Kind::Text), m_text(text.toString()) {}
    FormatArg(QLatin1StringView text) : m_kind(Kind::Text), m_text(text) {}
    FormatArg(const char *utf8) : m_kind(Kind::Text), m_text(QString::fromUtf8(utf8)) {}
    FormatArg(QChar c) : m_kind(Kind::Text), m_text(c) {}
    FormatArg(bool value) : m_kind(Kind::Bool), m_int(value ? 1 : 0) {}
    FormatArg(int value) : m_kind(Kind::Integer), m_int(value) {}
    FormatArg(long value) : m_kind(Kind::Integer), m_int(value) {}
    FormatArg(long long value) : m_kind(Kind::Integer), m_int(value) {}
    FormatArg(unsigned value) : m_kind(Kind::Unsigned), m_uint(value) {}
    FormatArg(unsigned long value) : m_kind(Kind::Unsigned), m_uint(value) {}
    FormatArg(unsigned long long value) : m_kind(Kind::Unsigned), m_uint(value) {}
    FormatArg(double value) : m_kind(Kind::Real), m_real(value) {}
    FormatArg(float value) : m_kind(Kind::Real), m_real(value) {}

    Kind kind() const { return m_kind; }

    // The argument as %@ shows it: text verbatim, numbers in their plain shortest form,
    // booleans as "1" / "0" (as a boxed BOOL describes itself).
    QString description() const;
    // The argument read as a signed / unsigned integer or as a double (text by the value rules).
    qint64 toInteger() const;
    quint64 toUnsigned() const;
    double toReal() const;

private:
    Kind m_kind;
    QString m_text;
    qint64 m_int = 0;
    quint64 m_uint = 0;
    double m_real = 0.0;
};

// printf-style formatting that is safe with any argument: the format is always the program's
// own text; arguments are inserted verbatim and never scanned again.
//
// Directives: %@ (object description), %d %i (signed), %u (unsigned), %x %X %o, %f %e %g
// (and upper-case forms), %c, %s (treated as %@), %% (a percent sign); positional forms like
// %1$@ and %2$d; flags "-+ 0#", a width and a precision (%.1f, %05d, %0.3f); length modifiers
// h hh l ll q z t j are accepted and ignored (every integer is 64-bit here).
// A directive without a matching argument becomes empty text, extra arguments are ignored and
// an unknown directive is left in the output as it stands. Numbers never depend on the process
// or Qt locale: the decimal point is always '.', there is no grouping.
QString format(const QString &fmt, const QList<FormatArg> &args);
QString format(const QString &fmt, std::initializer_list<FormatArg> args);

template <typename... Args>
    requires(sizeof...(Args) > 0 && (std::is_constructible_v<FormatArg, const Args &> && ...))
QString format(const QString &fmt, const Args &...args)
{
    return format(fmt, QList<FormatArg>{FormatArg(args)...});
}

inline QString format(const QString &fmt)
{
    return format(fmt, QList<FormatArg>{});
}

} // namespace platform
