// The work-area selector's worker threads. Each open selector owns one
// wasl_workers: a debounce thread that passes a change of the current entry
// on only after 300 ms without a newer one, and a detail thread that fills
// the selector's information list with the entry's details and gives up as
// soon as a newer request is pending. A third worker runs an import of the
// suite's own files and hands its result back through a flag that the
// dialog notices (it is woken by a posted message) and command 800.
//
// What must stay true: the request texts the detail thread reads are its
// own copies, taken under the request's lock, so the dialog may refill its
// lists or change folder at any time; the threads end at their next quit
// test after stop(), and the dialog's wait for them keeps answering the
// messages they send to its controls, so closing never deadlocks.
#pragma once
#include "platform/sys/event.h"
#include "platform/types.h"
#include "workarea/selector/wa_detail.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The newest change of the selector's current entry.
struct wasl_detail_request {
    plat::hwnd dialog = 0;
    bool has_entry = false; // false: the folder has no work-area list
    std::string entry;
    int mode = 0;
    std::string folder;
    int owner_edit = 0;
    uint32_t tick = 0;
};

// What an import of the suite's own files hands back: the files imported
// and the name of the entry to select afterwards.
struct wa_import_result {
    int count = 0;
    std::vector<std::string> names;
    std::string select_name;
};

// The import of the suite's own files (the import utility): dialog, kind
// of item, the selector's list-present flag, folder and dictionary type
// filter; the result, or none when nothing was imported.
using wa_import_runner = std::function<std::unique_ptr<wa_import_result>(
    plat::hwnd dialog, int kind, int* has_list, const std::string& folder,
    const std::string& type_filter)>;
// Installed by the import utility; none: imports of the suite's own files
// are not available.
void wasl_set_import_runner(wa_import_runner runner);
bool wasl_import_runner_installed();

class wasl_workers : public wasl_cancel {
  public:
    // `tab_unit` is a quarter of the dialog's horizontal base unit; a
    // request is passed on once it stayed the newest for `debounce_ms`.
    explicit wasl_workers(int tab_unit, int debounce_ms = 300);
    ~wasl_workers() override;
    wasl_workers(const wasl_workers&) = delete;
    wasl_workers& operator=(const wasl_workers&) = delete;

    // Starts the debounce and detail threads unless they run.
    void start();
    bool started() const { return debounce_.joinable(); }
    // Stores the request (copies of the texts) and wakes the debounce thread.
    void wasl_post_request(plat::hwnd dialog, const std::string* entry, int mode,
                           const std::string& folder, int owner_edit);
    // Tells both threads to stop: quit, detail, request, in that order.
    void stop();
    bool stopping() { return quit_.wait(0); }
    // Waits for both threads to end, answering sent messages meanwhile.
    void wait_ended();

    // The cancel test of the detail readers.
    bool quit() override { return quit_.wait(0); }
    bool newer() override;

    // Detail readings started (for tests), and which request the last one
    // read: requests are counted from 1 in the order they were posted.
    int detail_runs() const { return runs_; }
    uint64_t detail_request_read() const { return read_generation_; }

    // The import worker. start_import hands the job to a new thread; the
    // dialog calls import_flag at every message: 1 means the result is in.
    struct import_job {
        plat::hwnd dialog = 0;
        int kind = 0;
        int* has_list = nullptr;
        std::string folder;
        std::string type_filter;
        std::unique_ptr<wa_import_result> result;
    };
    bool start_import(import_job job);
    std::atomic<int>& import_flag() { return import_flag_; }
    // Takes the result and releases the worker, which then ends.
    std::unique_ptr<wa_import_result> finish_import();
    bool import_running() const { return import_thread_.joinable(); }

  private:
    void wasl_debounce_thread();
    void wasl_detail_thread();
    void fill_details(const wasl_detail_request& r);
    void Put_detail(const wasl_detail_request& r);
    void wasl_import_thread();

    int tab_unit_;
    int debounce_ms_;
    plat::event request_{plat::event::automatic};
    plat::event detail_{plat::event::automatic};
    plat::event quit_{plat::event::manual};
    plat::event detail_done_{plat::event::automatic};
    plat::event debounce_done_{plat::event::automatic};
    std::mutex request_lock_;
    wasl_detail_request pending_;
    std::atomic<uint64_t> generation_{0};
    std::thread debounce_, detail_thread_;
    std::atomic<int> runs_{0};
    std::atomic<uint64_t> read_generation_{0};

    plat::event import_event_{plat::event::manual};
    std::atomic<int> import_flag_{0};
    import_job job_;
    std::thread import_thread_;
};
