// The classic file dialog: a template dialog with a folder list, a file
// list, a name field and a file-type list, run by the procedure below, with
// the caller's hook in front of it. The dialog keeps the folder it shows;
// it never moves the process's working folder.
#include "platform/ui/common_dialogs.h"
#include "platform/ui/detail.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <map>
#include <vector>

namespace plat::detail {
namespace {

using namespace plat::ctl;

// The folder list has no lbs_sort, so it keeps the order in which enter adds its items and ".."
// stays on top. The procedure below reaches the controls by their ids, so a caller's own template
// has to use the same ones.
constexpr control_template default_controls[] = {
    ltext(-1, "File &name:", 6, 6, 76, 9),
    edit(fd_name_edit, 6, 16, 90, 12),
    listbox(fd_file_list, 6, 32, 90, 68, lbs_sort),
    ltext(-1, "&Folders:", 110, 6, 96, 9),
    ltext(fd_path_text, "", 110, 16, 96, 9),
    listbox(fd_folder_list, 110, 32, 92, 68),
    ltext(-1, "List files of &type:", 6, 104, 90, 9),
    combobox(fd_type_combo, 6, 114, 90, 60, cbs_dropdownlist),
    defpushbutton(idc_ok, "OK", 208, 6, 50, 14),
    pushbutton(idc_cancel, "Cancel", 208, 24, 50, 14),
};
// The margins match: the fields start at 6 and the buttons end at 208 + 50 = 258 of 264.
constexpr dialog_template default_template{"classic-file-dialog",
                                           "Open",
                                           0,
                                           0,
                                           264,
                                           134,
                                           ds_modalframe | ws_caption | ws_sysmenu | ws_visible,
                                           8,
                                           default_controls};

// What one open dialog works on. It lives on the stack of run_classic_file_dialog; ofn and its
// buffers stay the caller's and are filled by choose.
struct classic_state {
    open_file_name* ofn = nullptr;
    bool save = false;
    // Absolute and ending in '/' once enter has succeeded, so a name can be appended as it stands.
    QString folder;
    std::vector<QStringList> patterns; // by file type
    // A 0-based index into patterns, one less than the caller's filter_index.
    int type = 0;
};

// Leads from a window handle to its state. The pointers are not owned: initialise adds one and
// wm_destroy takes it out again.
std::map<hwnd, classic_state*>& states() {
    static std::map<hwnd, classic_state*> s;
    return s;
}

QString slashes(const char* p) {
    return QString::fromUtf8(p ? p : "").replace('\\', '/');
}

// Walks the caller's NUL-separated pairs of description and patterns up to an empty text. A
// description without patterns is dropped before it reaches the combo box, so that entry i there
// goes with patterns[i].
void fill_types(hwnd h, classic_state& s) {
    const char* f = s.ofn->filter;
    while (f && *f) {
        const char* description = f;
        f += std::strlen(f) + 1;
        if (!*f) break;
        send_dlg_item_message(h, fd_type_combo, cb_addstring, 0,
                              reinterpret_cast<intptr_t>(description));
        QStringList list;
        for (const QString& p : QString::fromUtf8(f).split(';', Qt::SkipEmptyParts))
            list << (p.trimmed() == "*.*" ? QString("*") : p.trimmed());
        s.patterns.push_back(list);
        f += std::strlen(f) + 1;
    }
    // Without a filter every file is listed, and patterns[type] has something to index.
    if (s.patterns.empty()) s.patterns.push_back({"*"});
    // With three types, a filter_index of 0 gives type 0 and one of 9 gives type 2.
    s.type = std::clamp(s.ofn->filter_index, 1, int(s.patterns.size())) - 1;
    send_dlg_item_message(h, fd_type_combo, cb_setcursel, uintptr_t(s.type), 0);
}

void add_items(hwnd h, int id, const QStringList& items) {
    send_dlg_item_message(h, id, lb_resetcontent, 0, 0);
    for (const QString& item : items) {
        // The message carries a bare pointer, so the bytes need a variable that lives until the
        // send returns.
        QByteArray b = item.toUtf8();
        send_dlg_item_message(h, id, lb_addstring, 0, reinterpret_cast<intptr_t>(b.constData()));
    }
}

// Leaves the chosen type alone, so wildcards typed by the user hold only until the folder or the
// type changes.
void list_files(hwnd h, classic_state& s, const QStringList& patterns) {
    QDir dir(s.folder);
    add_items(h, fd_file_list, dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Shows another folder and refills both lists. A path that is no existing folder changes nothing.
// Going up needs no case of its own: from "/home/a/" the item ".." gives "/home/a/..", which
// absolutePath turns into "/home".
void enter(hwnd h, classic_state& s, const QString& path) {
    QDir dir(path);
    if (!dir.exists()) return;
    s.folder = dir.absolutePath();
    if (!s.folder.endsWith('/')) s.folder += '/';
    QStringList folders;
    if (!dir.isRoot()) folders << "..";
    folders << dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    add_items(h, fd_folder_list, folders);
    set_dlg_item_text(h, fd_path_text, s.folder.toUtf8().constData());
    list_files(h, s, s.patterns[size_t(s.type)]);
}

// Asks for the length first to size the buffer, with one byte more for the NUL; a negative length,
// as for a bad index, gives an empty text.
QString list_item(hwnd h, int id, int index) {
    intptr_t n = send_dlg_item_message(h, id, lb_gettextlen, uintptr_t(index), 0);
    if (n < 0) return {};
    std::string buffer(size_t(n) + 1, '\0');
    send_dlg_item_message(h, id, lb_gettext, uintptr_t(index),
                          reinterpret_cast<intptr_t>(buffer.data()));
    return QString::fromUtf8(buffer.c_str());
}

// Acts on the name field: a folder is entered, wildcards filter the file list, and anything else
// is taken as the answer. Only this last case, or a buffer too small for it, ends the dialog.
void choose(hwnd h, classic_state& s) {
    QString name =
        QString::fromStdString(dlg_item_text(h, fd_name_edit)).trimmed().replace('\\', '/');
    if (name.isEmpty()) return;
    QString full = QFileInfo(name).isAbsolute() ? name : s.folder + name;
    // Comes before the file checks, since a folder also exists and would otherwise be returned as
    // the chosen file.
    if (QFileInfo(full).isDir()) {
        enter(h, s, full);
        set_dlg_item_text(h, fd_name_edit, "");
        return;
    }
    if (name.contains('*') || name.contains('?')) {
        list_files(h, s, name.split(';', Qt::SkipEmptyParts));
        return;
    }
    if ((s.ofn->flags & ofn_filemustexist) && !QFileInfo::exists(full)) {
        std::string text = name.toStdString() +
                           "\nFile not found.\nPlease verify the correct file name was given.";
        message_box(h, text.c_str(), window_text(h).c_str(), mb_ok | mb_iconwarning);
        return;
    }
    QByteArray b = full.toUtf8();
    // The NUL counts too: a path of 10 bytes needs a max_file of 11. The size is in UTF-8 bytes,
    // not characters.
    if (!s.ofn->file || size_t(b.size()) + 1 > s.ofn->max_file) {
        set_comm_dlg_error(fnerr_buffertoosmall);
        end_dialog(h, 0);
        return;
    }
    std::memcpy(s.ofn->file, b.constData(), size_t(b.size()) + 1);
    if (s.ofn->file_title)
        copy_window_text(QFileInfo(full).fileName().toStdString(), s.ofn->file_title,
                         int(s.ofn->max_file_title));
    s.ofn->filter_index = s.type + 1;
    end_dialog(h, 1);
}

// Fills the dialog. The types come before the first enter, which lists files by patterns[type].
intptr_t initialise(hwnd h, classic_state* s) {
    // Comes first because classic_proc ignores a handle it does not find here.
    states()[h] = s;
    if (s->ofn->title) set_window_text(h, s->ofn->title);
    fill_types(h, *s);
    QString name = slashes(s->ofn->file);
    QString folder = slashes(s->ofn->initial_dir);
    // A folder in the preset name wins over initial_dir: "/tmp/a.txt" opens "/tmp/" with "a.txt"
    // in the name field.
    if (int cut = int(name.lastIndexOf('/')); cut >= 0) {
        folder = name.left(cut + 1);
        name = name.mid(cut + 1);
    }
    enter(h, *s, folder.isEmpty() ? QDir::currentPath() : folder);
    set_dlg_item_text(h, fd_name_edit, name.toUtf8().constData());
    // The hook runs last, so it finds the controls filled and can change them. It gets the
    // caller's structure, not the state.
    if ((s->ofn->flags & ofn_enablehook) && s->ofn->hook)
        s->ofn->hook(h, wm_initdialog, 0, reinterpret_cast<intptr_t>(s->ofn));
    return 1;
}

intptr_t command(hwnd h, classic_state& s, unsigned id, unsigned code) {
    switch (id) {
    case idc_ok:
        choose(h, s);
        return 1;
    case idc_cancel:
    case idc_abort:
        end_dialog(h, 0);
        return 1;
    case fd_folder_list:
        if (code == lbn_dblclk) {
            int sel = int(send_dlg_item_message(h, fd_folder_list, lb_getcursel, 0, 0));
            if (sel >= 0) enter(h, s, s.folder + list_item(h, fd_folder_list, sel));
            return 1;
        }
        return 0;
    case fd_file_list: {
        int sel = int(send_dlg_item_message(h, fd_file_list, lb_getcursel, 0, 0));
        if (sel < 0) return 0;
        if (code == lbn_selchange)
            set_dlg_item_text(h, fd_name_edit,
                              list_item(h, fd_file_list, sel).toUtf8().constData());
        // choose reads the name field, not the list, so this relies on the selection change having
        // copied the name there.
        if (code == lbn_dblclk) choose(h, s);
        return 1;
    }
    case fd_type_combo:
        if (code == cbn_selchange) {
            int sel = int(send_dlg_item_message(h, fd_type_combo, cb_getcursel, 0, 0));
            if (sel >= 0 && size_t(sel) < s.patterns.size()) s.type = sel;
            list_files(h, s, s.patterns[size_t(s.type)]);
        }
        return 1;
    default:
        return 0;
    }
}

// Gives the caller's hook each message first; a nonzero answer from it ends the handling here.
intptr_t classic_proc(hwnd h, unsigned m, uintptr_t wp, intptr_t lp) {
    if (m == wm_initdialog) return initialise(h, reinterpret_cast<classic_state*>(lp));
    auto it = states().find(h);
    if (it == states().end()) return 0;
    classic_state& s = *it->second;
    // wm_destroy is held back from this call, since a nonzero answer would skip the erase below
    // and leave a dangling pointer in states.
    if ((s.ofn->flags & ofn_enablehook) && s.ofn->hook && m != wm_destroy)
        if (intptr_t r = s.ofn->hook(h, m, wp, lp)) return r;
    switch (m) {
    case wm_command:
        return command(h, s, loword(wp), hiword(wp));
    case cdm_getfolderpath: {
        QByteArray b = s.folder.toUtf8();
        copy_window_text(b.toStdString(), reinterpret_cast<char*>(lp), int(wp));
        // The length includes the NUL: "/tmp/" gives 6.
        return b.size() + 1;
    }
    case cdm_setfolder:
        enter(h, s, slashes(reinterpret_cast<const char*>(lp)));
        return 1;
    case wm_destroy:
        if (s.ofn->hook && (s.ofn->flags & ofn_enablehook)) s.ofn->hook(h, m, wp, lp);
        states().erase(h);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// Runs the dialog to its end and tells whether a file was chosen. A named template that is not
// found sets the error and shows nothing.
bool run_classic_file_dialog(open_file_name* ofn, bool save) {
    const dialog_template* t = &default_template;
    if (ofn->flags & ofn_enabletemplate) {
        t = find_dialog_template(ofn->instance, ofn->template_name);
        if (!t) {
            set_comm_dlg_error(cderr_findrestfailure);
            return false;
        }
    }
    classic_state state;
    state.ofn = ofn;
    state.save = save;
    intptr_t code = dialog_box_indirect(ofn->instance, *t, ofn->owner, classic_proc,
                                        reinterpret_cast<intptr_t>(&state));
    // choose ends the dialog with 1 on success alone; cancelling and a short buffer give 0.
    return code == 1;
}

} // namespace plat::detail
