// Our help viewer: books of HTML pages found by topic id, shown in one
// text-browser window that stays open beside the dialogs.
#include "platform/ui/detail.h"
#include "platform/ui/help.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <string>

namespace plat {
namespace {

// Becomes null by itself when the window is deleted, which closing it does, so a null check is
// enough to see whether a window exists.
QPointer<QTextBrowser> window;

// "<folder>/<name>.<ext>" names the book folder "<folder>/<name>/"; a
// folder named directly is the book itself.
std::string book_of(const std::string& file) {
    QFileInfo info(QString::fromStdString(file));
    // Both forms end in a slash, so page names can be appended directly.
    if (info.isDir()) return QDir(info.absoluteFilePath()).absolutePath().toStdString() + "/";
    // Only the last extension is dropped: "/docs/reformat.chm" gives "/docs/reformat/", and
    // "/docs/a.b.chm" gives "/docs/a.b/".
    return (info.absolutePath() + "/" + info.completeBaseName()).toStdString() + "/";
}

// The page of a topic in the book's map, or empty.
std::string page_of_topic(const std::string& book, uint32_t topic) {
    // A map that cannot be opened yields no lines, so the topic counts as not found.
    std::ifstream map(book + "topics.map");
    std::string line;
    while (std::getline(map, line)) {
        // Maps with CR LF line ends would otherwise leave the carriage return at the end of the
        // page name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        char* end = nullptr;
        // Parsing stops at the equals sign: "12=edit.htm#size" gives id 12 and the page
        // "edit.htm#size". The first line with the id wins.
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        // No digit was read, so the line is skipped; without this test it would pass for topic 0.
        if (end == line.c_str() || uint32_t(id) != topic) continue;
        return line.substr(eq + 1);
    }
    return {};
}

bool page_exists(const std::string& page) {
    // The anchor is not part of the file name. Without a '#' the whole string is tested.
    return QFileInfo::exists(QString::fromStdString(page.substr(0, page.find('#'))));
}

void open_window(const std::string& page) {
    // While a modal dialog runs only its own windows take input: the help
    // window belongs to the dialog that asked, as a window of its own.
    QWidget* owner = QApplication::activeModalWidget();
    // Deleting the window clears the pointer, so the next test makes a new one under the right
    // owner.
    if (window && window->parentWidget() != owner) delete window.data();
    if (!window) {
        window = new QTextBrowser(owner);
        // A widget with a parent would otherwise be shown embedded in it, not as a window.
        window->setWindowFlags(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenExternalLinks(true);
        window->resize(640, 560);
        // The signal also comes when the reader follows a link, so the title keeps up with the
        // page.
        QObject::connect(window, &QTextBrowser::sourceChanged, window, [] {
            window->setWindowTitle(window->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                                     : window->documentTitle());
        });
    }
    const size_t hash = page.find('#');
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.substr(0, hash)));
    // The anchor is set separately because fromLocalFile would take a '#' as part of the file
    // name.
    if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    window->setSource(url);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// Exactly one of the two result fields is filled. Only the context command looks up a topic; all
// other commands lead to the book's index.htm.
help_target resolve_help(const help_call& call) {
    if (call.file.empty()) return {{}, "No help file is set up for this window."};
    const std::string book = book_of(call.file);
    if (!QFileInfo(QString::fromStdString(book)).isDir())
        return {{}, "The help file " + call.file + " is not installed (no folder " + book + ")."};
    std::string page = "index.htm";
    if (call.command == hh_help_context) {
        // Topic ids are compared as 32-bit numbers, here and in the map. An entry with nothing
        // after its equals sign is reported like a missing one.
        page = page_of_topic(book, uint32_t(call.data));
        if (page.empty())
            return {{}, "The help file " + call.file + " has no page for topic " +
                            std::to_string(uint32_t(call.data)) + "."};
    }
    page = book + page;
    if (!page_exists(page)) return {{}, "The help page " + page + " is missing."};
    return {page, {}};
}

void show_help(const help_call& call) {
    const help_target target = resolve_help(call);
    if (!target.problem.empty())
        message_box(0, target.problem.c_str(), "Help", mb_ok | mb_iconinformation);
    else if (ui_available())
        detail::on_ui([&] { open_window(target.page); });
}

std::string help_window_page() {
    std::string page;
    detail::on_ui([&] {
        // A hidden window counts as closed, as it does for the title.
        if (!window || !window->isVisible()) return;
        const QUrl url = window->source();
        page = url.toLocalFile().toStdString();
        // The local path leaves the anchor out, so it is put back in the form resolve_help gives.
        if (url.hasFragment()) page += "#" + url.fragment().toStdString();
    });
    return page;
}

std::string help_window_title() {
    std::string title;
    detail::on_ui([&] {
        if (window && window->isVisible()) title = window->windowTitle().toStdString();
    });
    return title;
}

namespace detail {
// Null while no help window exists.
QWidget* help_window_widget() { return window; }
} // namespace detail

} // namespace plat
