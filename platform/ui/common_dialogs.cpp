// The Explorer-style file dialogs over QFileDialog, the font dialog over
// QFontDialog and the print dialog over QPrintDialog. Each is registered as
// a window while it runs, so that hooks and tests can address it.
#include "platform/ui/common_dialogs.h"

#include "platform/ui/detail.h"
#include "platform/ui/window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <cstring>
#include <vector>

namespace plat {
using namespace detail;

namespace {

// The reason the last file dialog failed. Both file calls clear it first, so after a false return
// 0 means that the user cancelled. The font and print dialogs leave it as it is.
std::atomic<unsigned> last_error{0};

struct filter_entry {
    std::string description, patterns;
};

// Reads pairs of texts, each ending in NUL, until an empty text: "Text", "*.txt", "" gives one
// entry. A last description without patterns is dropped. A null filter gives an empty list.
std::vector<filter_entry> parse_filter(const char* f) {
    std::vector<filter_entry> out;
    while (f && *f) {
        filter_entry e;
        e.description = f;
        f += std::strlen(f) + 1;
        if (!*f) break;
        e.patterns = f;
        f += std::strlen(f) + 1;
        out.push_back(e);
    }
    return out;
}

// "Template File (*.tpl)" with "*.tpl" becomes a filter the toolkit reads;
// "*.*" means every file here.
QString qt_filter(const filter_entry& e) {
    QStringList patterns;
    for (const QString& p : QString::fromStdString(e.patterns).split(';', Qt::SkipEmptyParts))
        patterns << (p.trimmed() == "*.*" ? QString("*") : p.trimmed());
    QString description = QString::fromStdString(e.description).trimmed();
    QString shown = "(" + QString::fromStdString(e.patterns) + ")";
    // The toolkit's filter gets its own bracketed patterns below, so the caller's are cut off
    // first: "Logs (*.txt;*.log)" with "*.txt;*.log" becomes "Logs (*.txt *.log)" instead of
    // showing both.
    if (description.endsWith(shown)) description.chop(shown.size());
    return description.trimmed() + " (" + patterns.join(' ') + ")";
}

QString slashes(const char* path) {
    return QString::fromUtf8(path ? path : "").replace('\\', '/');
}

// Copies the whole text with its NUL or nothing at all, so a path is never cut short. Ten bytes of
// UTF-8 need a size of 11.
bool copy_out(const QString& text, char* buffer, unsigned size) {
    QByteArray b = text.toUtf8();
    if (!buffer || size_t(b.size()) + 1 > size) return false;
    std::memcpy(buffer, b.constData(), size_t(b.size()) + 1);
    return true;
}

// Several chosen files: their folder, then each name, each text ending in
// NUL and the whole in a second NUL.
bool copy_out_multiple(const QStringList& paths, char* buffer, unsigned size) {
    // The folder is taken from the first path alone, so the list must not be empty and its files
    // must share one folder. "/d/a" and "/d/b" give "/d", "a", "b" and the closing NUL, 3 + 2 + 2
    // + 1 = 8 bytes.
    QByteArray out = QFileInfo(paths.front()).absolutePath().toUtf8();
    out.append('\0');
    for (const QString& p : paths) {
        out.append(QFileInfo(p).fileName().toUtf8());
        out.append('\0');
    }
    out.append('\0');
    if (!buffer || size_t(out.size()) > size) return false;
    std::memcpy(buffer, out.constData(), size_t(out.size()));
    return true;
}

// Enters a toolkit dialog among the windows, so that a handle stands for it. The record points at
// a dialog on the caller's stack, so the caller takes it out with remove_window as soon as exec
// returns. `native` answers messages sent to the handle; the font and print dialogs pass none.
hwnd register_common(QDialog* dlg, std::function<intptr_t(unsigned, uintptr_t, intptr_t)> native,
                     hwnd owner) {
    install_event_filter();
    auto rec = std::make_shared<window_record>();
    rec->kind = window_kind::common_dialog;
    rec->widget = dlg;
    rec->parent = owner;
    // The class name Windows gives its dialogs.
    rec->class_name = "#32770";
    rec->native = std::move(native);
    return add_window(rec);
}

// Reports the dialog once its own event loop runs. It is called before exec, which blocks, and the
// timer fires inside it. By then the window may be gone, hence the test.
void announce(hwnd h) {
    QTimer::singleShot(0, [h] {
        if (is_window(h)) dialog_opened(h);
    });
}

// The file list in detail, the dialog large enough that the name, size,
// type and date columns show whole.
void show_columns_whole(QFileDialog& dlg) {
    dlg.setViewMode(QFileDialog::Detail);
    auto* tree = dlg.findChild<QTreeView*>();
    const QFontMetrics fm(tree ? tree->font() : dlg.font());
    const int widths[] = {fm.horizontalAdvance(QString(36, 'n')),
                          fm.horizontalAdvance("  999.99 KiB  "),
                          fm.horizontalAdvance("  plain text document  "),
                          fm.horizontalAdvance("  31 December 2026 23:59:59  ")};
    int list_width = 0;
    if (tree) {
        for (int i = 0; i < 4; ++i) {
            tree->header()->resizeSection(i, widths[i]);
            list_width += widths[i];
        }
    }
    // The places list beside the file list, the margins and the scroll bar.
    dlg.resize(list_width + fm.horizontalAdvance(QString(24, 'n')), fm.height() * 30);
}

// Sets up the toolkit's dialog from the caller's structure, runs it under a handle that hooks and
// tests can use, and writes the choice back. Cancelling leaves the structure untouched.
bool run_explorer(open_file_name* ofn, bool save) {
    QWidget* owner = widget_of(ofn->owner);
    QFileDialog dlg(owner ? owner->window() : nullptr,
                    QString::fromUtf8(ofn->title ? ofn->title : (save ? "Save As" : "Open")));
    // Set before the rest, because the tree view and the file model looked up below belong to the
    // toolkit's own dialog.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    show_columns_whole(dlg);
    dlg.setFileMode(save || !(ofn->flags & ofn_filemustexist) ? QFileDialog::AnyFile
                                                              : QFileDialog::ExistingFile);
    const bool multiple = !save && (ofn->flags & ofn_allowmultiselect);
    // Replaces the mode set above, so a multiple choice accepts only files that exist, even
    // without ofn_filemustexist.
    if (multiple) dlg.setFileMode(QFileDialog::ExistingFiles);
    if (!(ofn->flags & ofn_overwriteprompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    auto entries = parse_filter(ofn->filter);
    QStringList filters;
    for (auto& e : entries)
        filters << qt_filter(e);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The caller counts from 1: of three filters, 0 selects the first and 9 the last.
        int index = std::clamp(ofn->filter_index, 1, int(filters.size())) - 1;
        dlg.selectNameFilter(filters[index]);
    }
    QString name = slashes(ofn->file);
    QString folder = slashes(ofn->initial_dir);
    // A folder in the preset name wins over initial_dir, as in the classic dialog.
    if (int cut = int(name.lastIndexOf('/')); cut >= 0) {
        folder = name.left(cut + 1);
        name = name.mid(cut + 1);
    }
    if (!folder.isEmpty()) dlg.setDirectory(folder);
    if (!name.isEmpty()) dlg.selectFile(name);

    QFileDialog* d = &dlg;
    // The function given here keeps a pointer to dlg, valid until remove_window below.
    hwnd h = register_common(
        &dlg,
        [d](unsigned m, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (m == cdm_getfolderpath || m == cdm_getfilepath) {
                QString path =
                    m == cdm_getfolderpath
                        ? d->directory().absolutePath()
                        : (d->selectedFiles().isEmpty() ? QString() : d->selectedFiles().front());
                QByteArray b = path.toUtf8();
                copy_window_text(b.toStdString(), reinterpret_cast<char*>(lp), int(wp));
                // The length includes the NUL. Unlike the classic dialog's, the folder has no '/'
                // at its end: "/tmp" gives 5.
                return b.size() + 1;
            }
            return 0;
        },
        ofn->owner);
    bool hooked = (ofn->flags & ofn_enablehook) && ofn->hook;
    auto folder_changed = [ofn, h, hooked] {
        // A folder change can still arrive after remove_window, when the handle no longer stands
        // for a window.
        if (!hooked || !is_window(h)) return;
        of_notify n{{h, 0, cdn_folderchange}, ofn, nullptr};
        ofn->hook(h, wm_notify, 0, reinterpret_cast<intptr_t>(&n));
    };
    if (hooked) {
        // The hook hears of the dialog before it hears of any folder, since the folder reports are
        // connected only afterwards.
        ofn->hook(h, wm_initdialog, 0, reinterpret_cast<intptr_t>(ofn));
        // Every way into a folder (a double click, a typed path, the parent
        // button, the program) ends in the model taking a new root.
        if (auto* model = dlg.findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::rootPathChanged, &dlg, folder_changed);
        // The starting folder was set before the connection, so it is reported once by hand when
        // the loop runs. With dlg as its context the call is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, &dlg, folder_changed);
    }
    announce(h);
    bool ok = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    remove_window(h);
    if (!ok) return false;
    QString path = dlg.selectedFiles().front();
    // A single file from a multiple choice is returned as a plain path below, not as a folder and
    // a name. For several files file_title is not written.
    if (multiple && dlg.selectedFiles().size() > 1) {
        if (!copy_out_multiple(dlg.selectedFiles(), ofn->file, ofn->max_file)) {
            last_error = fnerr_buffertoosmall;
            return false;
        }
        if (!filters.isEmpty()) ofn->filter_index = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    }
    if (!copy_out(path, ofn->file, ofn->max_file)) {
        last_error = fnerr_buffertoosmall;
        return false;
    }
    // A title that does not fit is left out without failing the call, as the full path has already
    // been delivered.
    if (ofn->file_title) copy_out(QFileInfo(path).fileName(), ofn->file_title, ofn->max_file_title);
    if (!filters.isEmpty()) ofn->filter_index = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return true;
}

} // namespace

// Runs the dialog on the user-interface thread and waits: ok and ofn are used by reference, so
// on_ui has to finish before this returns.
bool get_open_file_name(open_file_name* ofn) {
    last_error = 0;
    if (!ofn || !ui_available()) {
        last_error = cderr_noapp;
        return false;
    }
    bool ok = false;
    on_ui([&] {
        // A hook or template without ofn_explorer is written for the classic dialog's controls and
        // messages. Every other call gets the Explorer style.
        bool classic =
            (ofn->flags & (ofn_enabletemplate | ofn_enablehook)) && !(ofn->flags & ofn_explorer);
        ok = classic ? run_classic_file_dialog(ofn, false) : run_explorer(ofn, false);
    });
    return ok;
}

bool get_save_file_name(open_file_name* ofn) {
    last_error = 0;
    if (!ofn || !ui_available()) {
        last_error = cderr_noapp;
        return false;
    }
    bool ok = false;
    on_ui([&] {
        bool classic =
            (ofn->flags & (ofn_enabletemplate | ofn_enablehook)) && !(ofn->flags & ofn_explorer);
        ok = classic ? run_classic_file_dialog(ofn, true) : run_explorer(ofn, true);
    });
    return ok;
}

unsigned comm_dlg_extended_error() {
    return last_error;
}

// Lets the classic dialog, which lives in another file, report through the same error code.
void detail::set_comm_dlg_error(unsigned code) {
    last_error = code;
}

// The font passed in preselects one only with cf_initlogfontstruct; otherwise it is just where the
// answer goes. Cancelling changes nothing in params.
bool choose_font(choose_font_params* params) {
    if (!params || !params->font || !ui_available()) return false;
    bool ok = false;
    on_ui([&] {
        QWidget* owner = widget_of(params->owner);
        QFontDialog dlg(owner ? owner->window() : nullptr);
        dlg.setOption(QFontDialog::DontUseNativeDialog);
        if (params->flags & cf_fixedpitchonly) dlg.setOption(QFontDialog::MonospacedFonts);
        if (params->flags & cf_initlogfontstruct)
            dlg.setCurrentFont(font_from_logfont(*params->font));
        hwnd h = register_common(&dlg, nullptr, params->owner);
        announce(h);
        ok = dlg.exec() == QDialog::Accepted;
        remove_window(h);
        if (!ok) return;
        QFont f = dlg.selectedFont();
        *params->font = logfont_from_font(f);
        // In tenths of a point, rounded to the nearest: 8.25 points give 82.5 + 0.5 = 83.
        params->point_size = int(f.pointSizeF() * 10 + 0.5);
    });
    return ok;
}

bool print_dlg(print_dialog_params* params) {
    if (!params || !ui_available()) return false;
    bool ok = false;
    on_ui([&] {
        // Made before the dialog, which holds a plain pointer to it, and so destroyed after it. It
        // is on the heap so that it can be handed on to a device context.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        if (!params->output_file.empty())
            printer->setOutputFileName(QString::fromStdString(params->output_file));
        printer->setFromTo(params->from_page, params->to_page);
        QWidget* owner = widget_of(params->owner);
        QPrintDialog dlg(printer.get(), owner ? owner->window() : nullptr);
        dlg.setMinMax(params->min_page, params->max_page);
        hwnd h = register_common(&dlg, nullptr, params->owner);
        announce(h);
        ok = dlg.exec() == QDialog::Accepted;
        remove_window(h);
        if (!ok) return;
        // Read back only after acceptance, so a cancelled dialog leaves the caller's pages, copies
        // and file as they were.
        params->from_page = printer->fromPage();
        params->to_page = printer->toPage();
        params->copies = printer->copyCount();
        params->output_file = printer->outputFileName().toStdString();
        if (params->flags & pd_returndc) {
            std::string out = params->output_file;
            // The device context takes over the printer, which must not be used here afterwards.
            // Without pd_returndc the printer ends with this call and only the settings are
            // returned.
            params->dc = make_printer_dc(std::move(printer), out);
        }
    });
    return ok;
}

} // namespace plat
