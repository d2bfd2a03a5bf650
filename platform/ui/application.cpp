// The application of a program with windows.
#include "platform/ui/application.h"

#include "platform/ui/detail.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStringList>
#include <string>
#include <string_view>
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

namespace {

// The toolkit's platform that always starts, drawing nowhere: tried last, so
// that a program none of whose platforms starts learns it, where the
// toolkit would end the program instead.
constexpr const char* last_resort = "minimal";

// The platforms to try, in order: those QT_QPA_PLATFORM names, else the X
// display DISPLAY names, then the Wayland display WAYLAND_DISPLAY names;
// then the last resort.
std::string platforms_to_try() {
    std::string list = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    if (list.empty()) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) list = "xcb";
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) list += list.empty() ? "wayland" : ";wayland";
    }
    return list.empty() ? last_resort : list + ";" + last_resort;
}

// Whether the platforms asked for name the last resort themselves.
bool asked_for_last_resort(const std::string& list) {
    const QStringList names = QString::fromStdString(list).split(';');
    for (const QString& n : names.mid(0, names.size() - 1))
        if (n.section(':', 0, 0) == last_resort) return true;
    return false;
}

// While the platforms are tried: the toolkit's note that a platform it
// found did not start is left out (the platform's own reason is kept), as
// the program then says itself that no display can be reached.
QtMessageHandler passed_on = nullptr;
void leave_out_platform_notes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if ((type == QtWarningMsg || type == QtInfoMsg) && context.category &&
        std::string_view(context.category) == "qt.qpa.plugin")
        return;
    passed_on(type, context, text);
}

} // namespace

bool app_start(const char* name, bool headless) {
    if (QCoreApplication::instance()) return true;
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QString runtime = QDir::tempPath() + "/fenwold-runtime-" + QString::number(getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    static std::string program;
    static std::string option = "-platform";
    static std::string platforms;
    program = name && *name ? name : "fenwold";
    platforms = platforms_to_try();
    static int argc;
    static char* argv[4];
    argc = 3;
    argv[0] = program.data();
    argv[1] = option.data();
    argv[2] = platforms.data();
    argv[3] = nullptr;
    // Kept for the life of the process, as the windows made under it are.
    passed_on = qInstallMessageHandler(leave_out_platform_notes);
    auto* app = new QApplication(argc, argv);
    qInstallMessageHandler(passed_on);
    if (QGuiApplication::platformName() == last_resort && !asked_for_last_resort(platforms)) {
        delete app; // no display to draw on
        return false;
    }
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
