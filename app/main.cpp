#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.resize(390, 844);
    window.show();
    return app.exec();
}
