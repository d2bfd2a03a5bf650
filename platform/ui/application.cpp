// The application of a program with windows.
#include "platform/ui/application.h"

#include "platform/ui/detail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <string>
#include <unistd.h>

namespace plat {

namespace detail {

// Disabled text stays readable: the style's own grey stands at under 2:1
// against the window; this one at about 4.5:1, still plainly lighter than
// the black of enabled text.
void use_readable_disabled_text() {
    static bool done = false;
    if (done || !QCoreApplication::instance()) return;
    done = true;
    constexpr int grey = 0x6D;
    QPalette palette = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(grey, grey, grey));
    QApplication::setPalette(palette);
}

} // namespace detail

bool app_start(const char* name, bool headless) {
    if (QCoreApplication::instance()) return true;
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString runtime = QDir::tempPath() + "/fenwold-runtime-" + QString::number(getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    static std::string program = name && *name ? name : "fenwold";
    static int argc = 1;
    static char* argv[] = {program.data(), nullptr};
    // Kept for the life of the process, as the windows made under it are.
    if (!new QApplication(argc, argv)) return false;
    detail::use_readable_disabled_text();
    return true;
}

int app_run() {
    return QCoreApplication::instance() ? QCoreApplication::exec() : -1;
}

void app_quit(int code) {
    if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

} // namespace plat
