// The application of a program with windows.
#include "platform/ui/application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <string>
#include <unistd.h>

namespace plat {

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
    return new QApplication(argc, argv) != nullptr;
}

int app_run() {
    return QCoreApplication::instance() ? QCoreApplication::exec() : -1;
}

void app_quit(int code) {
    if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

} // namespace plat
