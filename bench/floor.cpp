// The floor of the start-up comparison: the least a Qt program showing the
// same window can cost. A plain window of the main window's size with two
// text panes at the panes' places and sizes and the two push buttons, nothing
// else: no settings, no icons, no menus, no network or print library.
#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(528, 545);
    auto *source = new QTextEdit(&window);
    source->setGeometry(8, 45, 478, 178);
    auto *result = new QTextEdit(&window);
    result->setGeometry(8, 249, 478, 178);
    result->setReadOnly(true);
    auto *help = new QPushButton(QStringLiteral("&Help"), &window);
    help->setGeometry(13, 489, 88, 25);
    auto *translate = new QPushButton(QStringLiteral("&Translate"), &window);
    translate->setGeometry(373, 489, 113, 25);
    translate->setDefault(true);
    window.show();
    return app.exec();
}
