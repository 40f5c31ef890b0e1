#pragma once

#include "tests/support/TestSupport.h" // also teaches gtest to print QString

#include <QLocale>
#include <QString>

#include <cctype>
#include <clocale>
#include <ostream>
#include <string>

// Switches Qt's default locale to German and, when the system has it, the C library's locale
// too (',' as decimal point, '.' for grouping), and restores both when it goes out of scope.
class GermanLocale
{
public:
    GermanLocale()
        : m_previousQt(QLocale())
    {
        if (const char *current = std::setlocale(LC_ALL, nullptr))
            m_previousC = current;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_cSwitched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr
                      || std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
    }
    ~GermanLocale()
    {
        QLocale::setDefault(m_previousQt);
        std::setlocale(LC_ALL, m_previousC.empty() ? "C" : m_previousC.c_str());
    }
    GermanLocale(const GermanLocale &) = delete;
    GermanLocale &operator=(const GermanLocale &) = delete;

    // Whether the C library's locale is German too (de_DE.UTF-8 is generated on this system).
    bool cLocaleSwitched() const { return m_cSwitched; }

private:
    QLocale m_previousQt;
    std::string m_previousC;
    bool m_cSwitched = false;
};

// Names a parameterised test row after its `name` field, keeping only characters gtest allows.
struct RowName
{
    template <typename Info>
    std::string operator()(const Info &info) const
    {
        std::string out;
        for (char c : std::string(info.param.name))
            out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
        return out;
    }
};
