/*
 * Fills the information list in the background and runs imports on a thread of their own. A posted
 * request is stored under the request lock and counted; the debounce thread waits until the count
 * stands still and then signals the detail thread, which copies the request and writes its lines
 * to the dialog. Shutting down means stop, then wait_ended, and the quit event is never reset, so
 * a stopped object cannot be started again. An import runs from start_import through the raised
 * flag to finish_import.
 */
#include "workarea/selector/wa_workers.h"

#include "platform/ui/dialog.h"
#include "platform/ui/message_wait.h"
#include "platform/ui/window.h"
#include "store/base/errors.h"
#include "workarea/selector/wa_selector_ids.h"
#include "workarea/list/workarea_list.h"

#include <cstdio>
#include <cstring>

using namespace plat;

namespace {

std::mutex runner_lock;
wa_import_runner& runner() {
    // A function-local static is built on first use, so a runner can be installed even while other
    // static objects are still being set up.
    static wa_import_runner r;
    return r;
}

void add_line(hwnd dialog, const std::string& text) {
    send_dlg_item_message(dialog, WASL_INFO_LIST, lb_addstring, 0,
                          reinterpret_cast<intptr_t>(text.c_str()));
}

// The fields that follow an entry's TYPE field up to its FILENAME field, as
// lines "label<tab>value"; none without a TYPE field.
std::vector<std::string> head_lines(const std::string& entry) {
    std::vector<std::string> lines;
    size_t at = entry.find("TYPE:");
    if (at == std::string::npos) return lines;
    size_t pos = entry.find(wa_field_end, at);
    // Each round starts at the terminator of the previous field; a ']' right after it closes the
    // entry. A field without a colon before its own terminator ends the scan, and the FILENAME
    // line is still added before the loop stops.
    while (pos != std::string::npos && pos + 1 < entry.size() && entry[pos + 1] != ']') {
        size_t label_start = pos + 2; // after the terminator and the presence letter
        size_t colon = entry.find(':', label_start);
        size_t end = entry.find(wa_field_end, label_start);
        if (colon == std::string::npos || end == std::string::npos || colon > end) break;
        std::string label = entry.substr(label_start, colon + 1 - label_start);
        std::string value = entry.substr(colon + 1, end - colon - 1);
        char line[512];
        std::snprintf(line, sizeof line, "%-21s\t%s", label.c_str(), value.c_str());
        lines.emplace_back(line);
        if (wa_equal_nocase(label, "FILENAME:")) break;
        pos = end;
    }
    return lines;
}

} // namespace

void wasl_set_import_runner(wa_import_runner r) {
    std::lock_guard<std::mutex> hold(runner_lock);
    runner() = std::move(r);
}

bool wasl_import_runner_installed() {
    std::lock_guard<std::mutex> hold(runner_lock);
    return bool(runner());
}

wasl_workers::wasl_workers(int tab_unit, int debounce_ms)
    : tab_unit_(tab_unit), debounce_ms_(debounce_ms) {}

wasl_workers::~wasl_workers() {
    if (started()) {
        if (!stopping()) stop();
        wait_ended();
    }
    // The import worker's last step waits for this event, so it has to be set before the join. The
    // event is manual and stays set for a worker that gets there later.
    if (import_thread_.joinable()) {
        import_event_.set();
        import_thread_.join();
    }
}

void wasl_workers::start() {
    if (started()) return;
    debounce_ = std::thread([this] { wasl_debounce_thread(); });
    detail_thread_ = std::thread([this] { wasl_detail_thread(); });
}

void wasl_workers::wasl_post_request(hwnd dialog, const std::string* entry, int mode,
                                     const std::string& folder, int owner_edit) {
    {
        std::lock_guard<std::mutex> hold(request_lock_);
        pending_.dialog = dialog;
        pending_.has_entry = entry != nullptr;
        pending_.entry = entry ? *entry : std::string();
        pending_.mode = mode;
        pending_.folder = folder;
        pending_.owner_edit = owner_edit;
        pending_.tick = tick_count();
        // Counting inside the lock keeps the number and the stored texts together, so the detail
        // thread can tell exactly which request it read.
        ++generation_;
    }
    request_.set();
}

void wasl_workers::stop() {
    // Quit must be set first. A thread woken by one of the other events before that would find no
    // quit, carry on and wait again with nothing left to wake it.
    quit_.set();
    detail_.set();
    request_.set();
}

void wasl_workers::wait_ended() {
    if (!started()) return;
    // The detail thread sends messages to controls of the dialog, so a plain join on the dialog's
    // thread could leave each waiting for the other. Once the done events are in, the joins have
    // almost nothing left to wait for.
    wait_dispatching_sent(detail_done_);
    wait_dispatching_sent(debounce_done_);
    detail_thread_.join();
    debounce_.join();
}

// This turns true only when the debounce thread has passed a newer request on, not as soon as one
// is posted.
bool wasl_workers::newer() {
    if (!detail_.wait(0)) return false;
    detail_.set(); // leave it pending for the detail thread
    return true;
}

void wasl_workers::wasl_debounce_thread() {
    // The request event may still be set by requests that came before the
    // generation was read; the one passed on last is never passed on again.
    uint64_t passed = 0;
    request_.wait();
    while (!quit()) {
        // With requests 1, 2 and 3 posted within one wait, the first round sees 1, finds 3
        // afterwards and passes nothing on. The next round sees 3 before and after the wait and
        // signals once. Counting starts at 1, so 0 can stand for nothing passed yet.
        uint64_t seen = generation_;
        sleep_ms(debounce_ms_);
        if (generation_ == seen && seen != passed) {
            if (quit()) break;
            passed = seen;
            detail_.set();
        } else {
            // A newer request came during the wait: it set the request
            // event, so the wait below returns at once and starts over.
        }
        request_.wait();
    }
    debounce_done_.set();
}

void wasl_workers::wasl_detail_thread() {
    for (;;) {
        detail_.wait();
        if (quit()) break;
        wasl_detail_request r;
        {
            std::lock_guard<std::mutex> hold(request_lock_);
            r = pending_;
            read_generation_ = generation_.load();
        }
        ++runs_;
        fill_details(r);
        if (quit()) break;
    }
    detail_done_.set();
}

void wasl_workers::fill_details(const wasl_detail_request& r) {
    send_dlg_item_message(r.dialog, WASL_INFO_LIST, lb_resetcontent, 0, 0);
    sleep_ms(5);
    if (quit()) return;
    if (!r.has_entry) {
        add_line(r.dialog, "No Workarea List");
        return;
    }
    int stop = 50 * tab_unit_ - 20;
    send_dlg_item_message(r.dialog, WASL_INFO_LIST, lb_settabstops, 1,
                          reinterpret_cast<intptr_t>(&stop));
    std::vector<std::string> lines = head_lines(r.entry);
    // An entry without head lines gets no further details either; mode 8 stops after the head
    // lines.
    if (lines.empty()) return;
    for (const std::string& line : lines)
        add_line(r.dialog, line);
    if (quit()) return;
    if (r.mode != 8) Put_detail(r);
}

void wasl_workers::Put_detail(const wasl_detail_request& r) {
    if (quit() || newer()) return;
    wasl_detail d;
    if (r.mode == 2)
        wasl_xsec_detail(r.entry, r.folder, &d, this);
    else
        wasl_well_detail(r.entry, r.folder, &d, this);
    // After quit the data is still released, but nothing more is sent to the dialog and a reading
    // error is dropped unseen.
    if (quit()) {
        wasl_free_data(&d);
        err_clear();
        return;
    }
    if (d.dict.header.field_count > 0 && !d.db.empty()) {
        if (!newer()) {
            wa_summary_text(r.dialog, d, r.owner_edit, this);
            if (err_code()) err_show_clear("Put_detail", ERR_PASS, nullptr, nullptr);
        }
    } else {
        // The freed dictionary is replaced by an empty one because both the summary and
        // wasl_free_data still use it below.
        dd_free(&d.dict);
        d.dict = data_dict{};
        if (!newer()) {
            if (err_code())
                err_show_clear("Put_detail", ERR_PASS, nullptr, nullptr);
            else
                wa_summary_text(r.dialog, d, r.owner_edit, this);
        }
    }
    err_clear();
    wasl_free_data(&d);
}

// ---- the import worker ------------------------------------------------------------------

bool wasl_workers::start_import(import_job job) {
    // A finished import also blocks a new one until finish_import has joined its thread.
    if (import_thread_.joinable()) return false;
    job_ = std::move(job);
    import_event_.reset();
    import_flag_ = 0;
    import_thread_ = std::thread([this] { wasl_import_thread(); });
    return true;
}

void wasl_workers::wasl_import_thread() {
    wa_import_runner run;
    {
        std::lock_guard<std::mutex> hold(runner_lock);
        // The runner is copied so that the lock is not held during the import, which would block
        // installing or querying a runner meanwhile.
        run = runner();
    }
    std::unique_ptr<wa_import_result> result;
    if (run) result = run(job_.dialog, job_.kind, job_.has_list, job_.folder, job_.type_filter);
    job_.result = std::move(result);
    err_clear();
    // The flag goes up only after the result is stored, since the dialog takes the result once it
    // sees 1. Without a runner the flag still rises, with no result.
    import_flag_ = 1;
    // Wake the dialog so it notices the flag even when nothing else arrives.
    post_message(job_.dialog, wm_null, 0, 0);
    import_event_.wait();
}

std::unique_ptr<wa_import_result> wasl_workers::finish_import() {
    // The result may be taken only after the flag reads 1; before that the worker may still be
    // writing it.
    std::unique_ptr<wa_import_result> result = std::move(job_.result);
    import_event_.set();
    if (import_thread_.joinable()) import_thread_.join();
    import_flag_ = 0;
    return result;
}
