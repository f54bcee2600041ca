// Entry of the photo-ordering client.
#include "foundation/log/log.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("photoorder"));
    woc::LogMessage("photoorder started");
    return 0;
}
