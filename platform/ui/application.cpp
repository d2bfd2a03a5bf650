#include "platform/ui/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace plat {
namespace {
std::unique_ptr<QApplication> app;
}

bool start_application(int& argc, char** argv, const char* name) {
    if (QCoreApplication::instance()) return qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a display the toolkit would end the process: say no instead.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    bool headless = platform && *platform;
    if (!headless && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
    if (name) QCoreApplication::setApplicationName(QString::fromUtf8(name));
    app = std::make_unique<QApplication>(argc, argv);
    return QGuiApplication::primaryScreen() != nullptr;
}

void stop_application() {
    app.reset();
}

} // namespace plat
